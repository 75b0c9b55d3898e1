// The library's combo box on real windows.
#include "Control_fixture.h"

#include "controls/Ks_combo.h"
#include "platform/vcl/Bitmap.h"

using namespace vcl;
using testing_controls::ControlTest;
using testing_controls::pressKey;
using testing_controls::pumpMessages;
using testing_controls::typeText;

namespace {

// Exposes the item painting on a canvas of the test's choosing.
class PaintedCombo : public KS_combo {
public:
    using KS_combo::KS_combo;
    // Lends the given device context to the combo's canvas for one DrawItem call with no state
    // flags, then detaches it so that the canvas does not keep a handle belonging to the caller.
    void paintItem(HDC dc, int index, const RECT& rect)
    {
        Canvas().setHandle(dc);
        Canvas().Brush.setColor(clWhite);
        Canvas().Font.Assign(Font());
        DrawItem(index, rect, 0);
        Canvas().setHandle(nullptr);
    }
};

// Walks the size of the first bitmap, so the second must be at least as large. The mask drops the
// top byte of each pixel and leaves the three colour bytes to compare.
bool samePixels(TBitmap& a, TBitmap& b)
{
    for (int y = 0; y < a.Height(); ++y)
        for (int x = 0; x < a.Width(); ++x)
            if ((a.ScanLine(y)[x] & 0xFFFFFF) != (b.ScanLine(y)[x] & 0xFFFFFF))
                return false;
    return true;
}

} // namespace

class ComboTest : public ControlTest {
protected:
    // The type parameter lets a test put a derived class such as PaintedCombo through the same
    // setup. A test may call this more than once, giving other bounds to keep the combos apart.
    template <class T = KS_combo>
    T* combo(TComboBoxStyle style, RECT bounds = {10, 10, 150, 21})
    {
        auto* c = add<T>(nullptr, bounds);
        c->setStyle(style);
        c->setItems({L"red", L"green", L"blue"});
        form->Handle();
        return c;
    }
};

TEST_F(ComboTest, ItemsAreDrawnOnOneLineWithAnEllipsisAndAPlainAmpersand)
{
    auto* c = combo<PaintedCombo>(csDropDownList);
    c->setItems({L"A&B", L"a very long item text that cannot fit in the narrow list at all"});
    const RECT rect{0, 0, 60, 16};
    for (int index : {0, 1}) {
        TBitmap drawn(60, 16);
        TBitmap expected(60, 16);
        TBitmap prefixed(60, 16);
        c->paintItem(drawn.Canvas().Handle(), index, rect);
        // The second format works out to 0, a deliberate counterexample: there "A&B" loses its
        // ampersand and underlines the B, and the long text is clipped without an ellipsis.
        for (auto [bitmap, format] : {std::make_pair(&expected, UINT{DT_NOPREFIX | DT_END_ELLIPSIS}),
                                      std::make_pair(&prefixed, UINT{DT_END_ELLIPSIS & 0})}) {
            TCanvas& canvas = bitmap->Canvas();
            canvas.Brush.setColor(clWhite);
            canvas.FillRect(rect);
            canvas.Font.Assign(c->Font());
            SetBkMode(canvas.Handle(), TRANSPARENT);
            // The text starts 3 pixels in, and the combo has to use the same inset for the pixels
            // to match.
            RECT text{3, 0, 60, 16};
            canvas.DrawText(c->Items()[static_cast<size_t>(index)], text, DT_SINGLELINE | DT_VCENTER | format);
        }
        EXPECT_TRUE(samePixels(drawn, expected)) << index;
        EXPECT_FALSE(samePixels(drawn, prefixed)) << index; // "&" kept; the long one cut
    }
}

TEST_F(ComboTest, EscRestoresTheItemOfTheEntry)
{
    auto* c = combo(csDropDownList);
    // Set before the combo gets the focus, so item 0 is the one Esc has to return to.
    c->setItemIndex(0);
    ASSERT_TRUE(c->SetFocus());
    pressKey(c, VK_DOWN);
    EXPECT_EQ(c->ItemIndex(), 1);
    EXPECT_EQ(c->Text(), L"green");
    pressKey(c, VK_ESCAPE);
    EXPECT_EQ(c->ItemIndex(), 0);
    EXPECT_EQ(c->Text(), L"red");
}

TEST_F(ComboTest, EscRestoresTheTextOfAnEditableComboAndOverwriteTypingUsesItsEditPart)
{
    auto* c = combo(csDropDown);
    auto* list = combo(csDropDownList, {10, 50, 150, 21});
    c->setText(L"start");
    ASSERT_TRUE(c->SetFocus());
    ASSERT_NE(c->EditHandle(), nullptr);
    typeText(c, L"xy"); // the edit part's keys reach the combo
    // The typed letters replace the whole of "start" and are not added to it.
    EXPECT_EQ(c->Text(), L"xy");
    pressKey(c, VK_ESCAPE);
    EXPECT_EQ(c->Text(), L"start");

    c->set_insert_mode(false);
    // Puts the caret after the "s" with nothing selected. With insert mode off, Q then takes the
    // place of the "t", so "start" becomes "sQart" and keeps its length.
    SendMessageW(c->EditHandle(), EM_SETSEL, 1, 1);
    typeText(c, L"Q");
    EXPECT_EQ(c->Text(), L"sQart");

    // The drop-down list style has no edit part to overwrite in, so the same setting must leave
    // its search by letter alone: "b" goes from red to blue.
    list->set_insert_mode(false);
    list->setItemIndex(0);
    ASSERT_TRUE(list->SetFocus());
    typeText(list, L"b"); // the list's own search, no overwrite
    EXPECT_EQ(list->Text(), L"blue");
}

TEST_F(ComboTest, AutoDropDownOpensTheListOnTypingOnly)
{
    // Each round makes a new combo, so the setting and text of the first do not carry over to the
    // second.
    for (const bool autoDropDown : {false, true}) {
        SCOPED_TRACE(autoDropDown);
        auto* c = combo(csDropDown);
        c->AutoDropDown = autoDropDown;
        ASSERT_TRUE(c->SetFocus());
        pressKey(c, VK_SHIFT);
        EXPECT_FALSE(c->DroppedDown()) << "a key that types nothing";
        typeText(c, L"g");
        EXPECT_EQ(c->DroppedDown(), autoDropDown);
        // Closes the list that the second round opens, so that it does not stay open after the
        // check.
        c->setDroppedDown(false);
    }
}

TEST_F(ComboTest, DropdownMinWidthOnlyWidens)
{
    auto* c = combo(csDropDownList);
    const LRESULT before = SendMessageW(c->Handle(), CB_GETDROPPEDWIDTH, 0, 0);
    // The control itself is 150 wide, so a minimum of 100 changes nothing, while 300 below exceeds
    // the current width and is taken exactly.
    c->SetDropdownMinWidth(100);
    EXPECT_EQ(SendMessageW(c->Handle(), CB_GETDROPPEDWIDTH, 0, 0), before);
    c->SetDropdownMinWidth(300);
    EXPECT_EQ(SendMessageW(c->Handle(), CB_GETDROPPEDWIDTH, 0, 0), 300);
}

TEST_F(ComboTest, ColoursFollowEntryAndExitAndEnterMovesOn)
{
    auto* c = combo(csDropDown);
    auto* next = combo(csDropDownList, {10, 50, 150, 21});
    // As the checks below show, colour 3 is worn while the combo has the focus and colour 1 once
    // it has left.
    c->set_color(1, 0x00EEEEEE);
    c->set_color(3, 0x0000FFFF);
    ASSERT_TRUE(c->SetFocus());
    EXPECT_EQ(c->Color(), 0x0000FFFFu);
    c->set_color(1, 0x00DDDDDD); // shows at the next exit
    EXPECT_EQ(c->Color(), 0x0000FFFFu);
    // Enter moves the focus to the next combo, and that exit is what brings in the colour changed
    // meanwhile.
    pressKey(c, VK_RETURN);
    EXPECT_EQ(c->FocusedControl(), next);
    EXPECT_EQ(c->Color(), 0x00DDDDDDu);
}

TEST_F(ComboTest, ComboHeightSetsTheSelectionField)
{
    auto* c = combo(csDropDownList);
    c->set_combo_height(24);
    // An item index of -1 asks for the height of the selection field and not of a list row. Just
    // the difference is compared, 30 - 24 = 6, so the test does not depend on how much of the
    // height the border takes.
    const LRESULT at24 = SendMessageW(c->Handle(), CB_GETITEMHEIGHT, static_cast<WPARAM>(-1), 0);
    c->set_combo_height(30);
    EXPECT_EQ(SendMessageW(c->Handle(), CB_GETITEMHEIGHT, static_cast<WPARAM>(-1), 0) - at24, 6);
    EXPECT_EQ(c->ComboHeight, 30);
}
