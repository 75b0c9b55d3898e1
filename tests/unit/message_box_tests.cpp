// The library's message box, shown for real under its modal loop and driven
// from inside it: what it shows, where, and what each way of closing it answers.
#include "Control_fixture.h"
#include "Modal_steps.h"
#include "Scripted_ui.h"

#include "base/Ks_localization.h"
#include "controls/Messagedialog.h"
#include "platform/vcl/Work_area.h"

#include <gtest/gtest.h>

#include <oleacc.h>

#include <functional>
#include <string>
#include <vector>

using testing_controls::pumpMessages;
using testing_controls::runInLoop;

namespace {

// Runs `step` on the box once it is up in its modal loop; the step ends it.
class BoxDriver : public ScriptedUi {
public:
    std::function<void(Tdlg_message&)> step;

    int showModal(vcl::TForm& form) override
    {
        auto* box = dynamic_cast<Tdlg_message*>(&form);
        // A form of another type, or a driver without a step, gets mrCancel at once; entering the
        // loop with no step to end it would leave the test hanging.
        if (!box || !step)
            return vcl::mrCancel;
        // The step is handed over before the loop is entered, because runModalLoop does not return
        // until the box is ended. The lambda holds the box by pointer, so it must run while the
        // form is still up.
        runInLoop({[this, box] { step(*box); }});
        return form.runModalLoop();
    }
};

enum class Ending { Enter, Esc, CloseBox, Click };

// Enter, Esc and the close message are posted, so the modal loop fetches them and the keys pass
// through its keyboard handling. The click is sent, so its handler has run by the time this
// returns. clickIndex matters to Click alone, and at() throws if it is out of range.
void end(Tdlg_message& box, Ending how, int clickIndex)
{
    // GetFocus sees the calling thread's focus, so this must run on the box's own thread with the
    // focus inside the box.
    HWND focused = GetFocus();
    switch (how) {
    case Ending::Enter:
        PostMessageW(focused, WM_KEYDOWN, VK_RETURN, 1);
        // For a key-up, the two top bits of the last argument mean that the key was down and is
        // now released; the low 1 is the repeat count.
        PostMessageW(focused, WM_KEYUP, VK_RETURN, 0xC0000001);
        break;
    case Ending::Esc:
        PostMessageW(focused, WM_KEYDOWN, VK_ESCAPE, 1);
        PostMessageW(focused, WM_KEYUP, VK_ESCAPE, 0xC0000001);
        break;
    case Ending::CloseBox:
        PostMessageW(box.Handle(), WM_CLOSE, 0, 0);
        break;
    case Ending::Click:
        SendMessageW(box.buttons.at(static_cast<size_t>(clickIndex))->Handle(), BM_CLICK, 0, 0);
        break;
    }
}

// Measures on a memory DC, so no window is needed. The inner scope ends the canvas before its DC
// is deleted.
int textWidth(const vcl::TFont& font, const std::wstring& text)
{
    HDC dc = CreateCompatibleDC(nullptr);
    int width = 0;
    {
        vcl::TCanvas canvas(dc);
        canvas.Font.Assign(font);
        width = canvas.TextWidth(text);
    }
    DeleteDC(dc);
    return width;
}

struct ShownButton {
    std::wstring caption;
    int left, top, width;
    bool isDefault, isCancel, shield;
};

// Plain values copied out of the live box, because the expectations run after showLibraryMessage
// has returned and the box is gone.
struct Shown {
    std::vector<ShownButton> buttons;
    std::vector<int> expectedWidths;
    bool iconShown = false;
    bool defaultFocused = false;
    int labelCount = 0;
};

Shown look(Tdlg_message& box)
{
    Shown shown;
    for (vcl::TButton* b : box.buttons) {
        shown.buttons.push_back({b->Caption(), b->Left(), b->Top(), b->Width(), b == box.defaultButton,
                                 b == box.cancelButton, Tdlg_message::shieldShown(b)});
        // The width rule the tests expect: text plus 8, but at least 100. A 60-pixel caption gives
        // 68 and so 100; a 150-pixel one gives 158. Measuring here with the box's own font keeps
        // the expectation independent of the machine's font.
        shown.expectedWidths.push_back(std::max(100, textWidth(box.Font(), b->Caption()) + 8));
    }
    shown.iconShown = box.pnl_icon->Visible();
    shown.defaultFocused = GetFocus() == box.defaultButton->Handle();
    shown.labelCount = box.labelCount;
    return shown;
}

// Puts one monitor of the test's own width under the box for its life.
class ScreenWidth {
public:
    explicit ScreenWidth(int width)
    {
        // The width is set before the source is installed, so the source can't report an old one.
        s_width = width;
        m_saved = vcl::setWorkAreasSource([] { return std::vector<RECT>{RECT{0, 0, s_width, 1024}}; });
    }
    // Puts the previous source back even when a failed ASSERT leaves the test early.
    ~ScreenWidth() { vcl::setWorkAreasSource(m_saved); }

private:
    // Static because the lambda captures nothing. Two objects alive together would share one
    // width, so use one at a time.
    static inline int s_width = 0;
    vcl::WorkAreasSource m_saved;
};

} // namespace

TEST(LibraryMessageBox, ButtonsTheirPlacesAndWhatEachWayOfClosingAnswers)
{
    // The index fields count from 0 in the order of the buttons, and shieldIndex -1 means no
    // shield. Built-in buttons answer 6, 7 or 2, and an extra answers minus its place among the
    // extras counted from 1: the fifth of seven gives -5. Esc and the close box share the esc
    // field.
    struct Case {
        const char* what;
        int flags;
        std::wstring extras, captions, message;
        std::vector<std::wstring> shown;
        std::vector<int> lefts, tops;
        int defaultIndex, cancelIndex;
        int enter, esc, clickIndex, click;
        int shieldIndex;
    };
    const std::wstring seven = L"a|b|c|d|e|f|g";
    // Positions follow from 100-pixel buttons with gaps of 8: columns at 8, 116 and 224, rows 33
    // apart at 8, 41 and 74. They hold while each caption fits the minimum width. An empty piece
    // in the captions keeps the built-in text, so "Save|" changes the first button alone. Cancel
    // answers 7 in set 1 but 2 in set 3. The order of the marks counts: "#$" is read as two marks,
    // while "$#" leaves the # in the caption.
    const Case cases[] = {
        {"error icon, OK", 16, L"", L"", L"Short", {L"OK"}, {8}, {8}, 0, 0, 6, 6, 0, 6, -1},
        {"OK/Cancel with a replaced first caption", 1, L"", L"Save|", L"Short", {L"Save", L"Anuluj"}, {8, 116},
         {8, 8}, 0, 1, 6, 7, 1, 7, -1},
        {"Yes/No/Cancel and one extra: two rows of two", 3, L"Help", L"", L"Short",
         {L"Tak", L"Nie", L"Anuluj", L"Help"}, {8, 116, 8, 116}, {8, 8, 41, 41}, 0, 2, 6, 2, 3, -1, -1},
        {"seven extras: the seventh alone in the middle", 2, seven, L"", L"Short",
         {L"a", L"b", L"c", L"d", L"e", L"f", L"g"}, {8, 116, 224, 8, 116, 224, 116}, {8, 8, 8, 41, 41, 41, 74}, 0,
         6, -1, -7, 4, -5, -1},
        {"#$ makes one button cancel and default", 0, L"#$Close", L"", L"Short", {L"OK", L"Close"}, {8, 116},
         {8, 8}, 1, 1, -1, -1, 0, 6, -1},
        {"$# is only default; the # stays", 0, L"$#Close", L"", L"Short", {L"OK", L"#Close"}, {8, 116}, {8, 8}, 1,
         0, -1, 6, 1, -1, -1},
        {"~# shows the shield; the # stays", 0, L"~#Close", L"", L"Short", {L"OK", L"#Close"}, {8, 116}, {8, 8}, 0,
         0, 6, 6, 1, -1, 1},
        {"a set above 5 is set 0", 9, L"", L"", L"Short", {L"OK"}, {8}, {8}, 0, 0, 6, 6, 0, 6, -1},
        {"set 2 without #: the last button cancels", 2, L"Retry|Skip", L"", L"Short", {L"Retry", L"Skip"},
         {8, 116}, {8, 8}, 0, 1, -1, -2, 0, -1, -1},
        {"set 5 without buttons gets an OK", 5, L"", L"", L"Short", {L"OK"}, {8}, {8}, 0, 0, 6, 6, 0, 6, -1},
        {"an empty message", 4, L"", L"", L"", {L"Tak", L"Nie"}, {8, 116}, {8, 8}, 0, 1, 6, 7, 0, 6, -1},
    };
    BoxDriver driver;
    for (const Case& c : cases) {
        for (Ending how : {Ending::Enter, Ending::Esc, Ending::CloseBox, Ending::Click}) {
            Shown shown;
            // The step refers to locals of this pass, so it has to be assigned anew before each
            // box is shown.
            driver.step = [&](Tdlg_message& box) {
                shown = look(box);
                end(box, how, c.clickIndex);
            };
            const int answer = showLibraryMessage(c.message, L"Box", c.flags, c.extras, c.captions);
            // Empties the queue, since the box may close on the key-down and leave the posted
            // key-up behind for the next box.
            pumpMessages();
            const int expected = how == Ending::Enter ? c.enter : how == Ending::Click ? c.click : c.esc;
            EXPECT_EQ(answer, expected) << c.what << ", ending " << static_cast<int>(how);
            // The ending doesn't change the layout, so it is checked once per case.
            if (how != Ending::Enter)
                continue;
            // Stops the test here on a wrong count, as the loop below indexes the shown buttons by
            // the expected ones.
            ASSERT_EQ(shown.buttons.size(), c.shown.size()) << c.what;
            for (size_t i = 0; i < c.shown.size(); ++i) {
                const ShownButton& b = shown.buttons[i];
                EXPECT_EQ(b.caption, c.shown[i]) << c.what << " button " << i;
                EXPECT_EQ(b.left, c.lefts[i]) << c.what << " button " << i;
                EXPECT_EQ(b.top, c.tops[i]) << c.what << " button " << i;
                EXPECT_EQ(b.width, shown.expectedWidths[i]) << c.what << " button " << i;
                EXPECT_EQ(b.isDefault, static_cast<int>(i) == c.defaultIndex) << c.what << " button " << i;
                EXPECT_EQ(b.isCancel, static_cast<int>(i) == c.cancelIndex) << c.what << " button " << i;
                EXPECT_EQ(b.shield, static_cast<int>(i) == c.shieldIndex) << c.what << " button " << i;
            }
            // The icon is chosen by the second hex digit of the flags, apart from the button set
            // in the lowest: 16 shows an icon with set 0.
            EXPECT_EQ(shown.iconShown, (c.flags & 0xF0) != 0) << c.what;
            EXPECT_TRUE(shown.defaultFocused) << c.what;
            EXPECT_EQ(shown.labelCount, 1) << c.what;
        }
    }
}

TEST(LibraryMessageBox, AWideButtonPushesTheNextOneAlong)
{
    BoxDriver driver;
    std::vector<RECT> places;
    driver.step = [&](Tdlg_message& box) {
        for (vcl::TButton* b : box.buttons)
            places.push_back(b->BoundsRect());
        end(box, Ending::Esc, 0);
    };
    // Has no separator, so it replaces the first caption and the other two stay built in.
    const std::wstring wide = L"Yes, replace the file that is already there";
    EXPECT_EQ(showLibraryMessage(L"Short", L"Box", 3, L"", wide), 2);
    ASSERT_EQ(places.size(), 3u);
    // Makes sure the button really outgrew the 100-pixel minimum; otherwise the two checks below
    // would also pass with fixed columns.
    EXPECT_GT(places[0].right - places[0].left, 108);
    EXPECT_EQ(places[1].left, places[0].right + 8);
    EXPECT_EQ(places[2].left, places[1].right + 8);
}

// Whichever button reaches furthest right, the box is wide enough for it
// and a margin, and the buttons keep clear of the check box.
TEST(LibraryMessageBox, TheBoxHoldsItsWidestButtonAndTheCheckBoxBesideIt)
{
    const std::wstring wide = L"Replace the file that is already there with this one";
    struct Case {
        const char* what;
        int flags;
        std::wstring extras, captions;
        bool check;
    };
    // A leading separator keeps the first built-in caption and widens the second button. With
    // "Help" added, the four buttons form two rows of two, so the widest one is neither the last
    // button nor in the last row.
    const Case cases[] = {
        {"a wide last column", 1, L"", L"|" + wide, false},
        {"a wide button in the first row of two", 3, L"Help", L"|" + wide, false},
        {"wide buttons beyond the text's limit", 3, L"", wide + L"|" + wide, false},
        {"three buttons beside the check box", 3, L"", L"", true},
        {"a wide button beside the check box", 1, L"", L"|" + wide, true},
    };
    BoxDriver driver;
    for (const Case& c : cases) {
        int clientWidth = 0, panelWidth = 0, right = 0, left = 0, checkRight = 0;
        driver.step = [&](Tdlg_message& box) {
            clientWidth = box.ClientWidth();
            panelWidth = box.pnl_btns->ClientWidth();
            right = 0;
            left = clientWidth;
            // Takes the extremes over all the buttons, because the one furthest right need not be
            // the last.
            for (vcl::TButton* b : box.buttons) {
                right = std::max(right, b->Left() + b->Width());
                left = std::min(left, b->Left());
            }
            checkRight = box.check_dont_show->Left() + box.check_dont_show->Width();
            end(box, Ending::Esc, 0);
        };
        bool dontShow = false;
        // Passing a pointer is what asks for the check box; null leaves it out.
        showLibraryMessage(L"Short", L"Box", c.flags, c.extras, c.captions, c.check ? &dontShow : nullptr);
        EXPECT_EQ(panelWidth, clientWidth) << c.what;
        EXPECT_LE(right + 8, panelWidth) << c.what << ": the right edge and its margin are inside";
        if (c.check)
            EXPECT_GE(left, checkRight + 8) << c.what << ": a gap from the check box";
    }
}

// The built-in captions are library texts: a host that speaks English
// shows English buttons, and a translation short of a caption keeps the
// built-in one.
TEST(LibraryMessageBox, BuiltInCaptionsComeFromTheLibraryTexts)
{
    struct Case {
        int flags;
        std::vector<std::wstring> captions;
    };
    // The set of three keeps "Anuluj" because the callback below supplies just two captions for
    // it.
    const Case cases[] = {
        {0, {L"OK"}},
        {1, {L"OK", L"Cancel"}},
        {3, {L"Yes", L"No", L"Anuluj"}},
        {4, {L"Yes", L"No"}},
    };
    setLibraryTranslateCallback([](const char* key) -> const wchar_t* {
        const std::string k = key;
        return k == "warning.ok"          ? L"OK"
               : k == "warning.ok_cancel" ? L"OK|Cancel"
               : k == "warning.yes_no_cancel" ? L"Yes|No" // one short
               : k == "warning.yes_no"    ? L"Yes|No"
                                          : L"";
    });
    BoxDriver driver;
    for (const Case& c : cases) {
        std::vector<std::wstring> shown;
        driver.step = [&](Tdlg_message& box) {
            for (vcl::TButton* b : box.buttons)
                shown.push_back(b->Caption());
            end(box, Ending::Esc, 0);
        };
        showLibraryMessage(L"Short", L"Box", c.flags);
        EXPECT_EQ(shown, c.captions) << c.flags;
    }
    // The callback outlives the test unless it is cleared, and other tests here expect the
    // built-in captions. The checks above are EXPECTs, so a failure still reaches this line.
    setLibraryTranslateCallback(nullptr);
}

TEST(LibraryMessageBox, TextWidthLimitsAndLines)
{
    vcl::TFont font;
    ASSERT_TRUE(applyMessageFont(font));
    // Grown word by word with the message font, so the line is at least 600 pixels wide on any
    // machine and has spaces to break at.
    std::wstring wide;
    while (textWidth(font, wide) < 600)
        wide += L"word ";
    const int lineHeight = [&] {
        HDC dc = CreateCompatibleDC(nullptr);
        int h = 0;
        {
            vcl::TCanvas canvas(dc);
            canvas.Font.Assign(font);
            h = canvas.TextHeight(L"Wy");
        }
        DeleteDC(dc);
        return h;
    }();

    struct Case {
        const char* what;
        int screen;
        std::wstring message;
        bool check;
        int clientWidth; // 0: not checked
        int labels;
        bool wrapped;
    };
    // The text limit is half the screen, but at most 520: 1280 gives 640 and so 520, 700 gives
    // 350. With the check box the width is at least 400, although half of 500 is 250. Line feeds
    // at the end add no label, an empty line inside does, and a message of line feeds alone still
    // gets one.
    const Case cases[] = {
        {"a 600-pixel line on a 1280 screen", 1280, wide, false, 520, 1, true},
        {"the same on a 700 screen: half of it", 700, wide, false, 350, 1, true},
        {"the check box keeps 400 even on a small screen", 500, wide, true, 400, 1, true},
        {"a line and two line feeds", 1280, L"One line\n\n", false, 0, 1, false},
        {"three lines, an empty one inside", 1280, L"One\n\nThree", false, 0, 3, false},
        {"only line feeds", 1280, L"\n\n", false, 0, 1, false},
    };
    BoxDriver driver;
    for (const Case& c : cases) {
        // Must exist before the box is shown, so that the box is laid out for this width.
        ScreenWidth screen(c.screen);
        int clientWidth = 0, textWidthSeen = 0, labels = 0, firstHeight = 0, mainHeight = 0, lastBottom = 0;
        driver.step = [&](Tdlg_message& box) {
            clientWidth = box.ClientWidth();
            textWidthSeen = box.textWidth;
            labels = box.labelCount;
            firstHeight = box.labels.front()->Height();
            mainHeight = box.pnl_main->Height();
            lastBottom = box.labels.back()->Top() + box.labels.back()->Height();
            end(box, Ending::Esc, 0);
        };
        bool dontShow = false;
        showLibraryMessage(c.message, L"Box", 0, L"", L"", c.check ? &dontShow : nullptr);
        if (c.clientWidth) {
            EXPECT_EQ(clientWidth, c.clientWidth) << c.what;
            EXPECT_EQ(textWidthSeen, c.clientWidth) << c.what;
        }
        EXPECT_EQ(labels, c.labels) << c.what;
        // Together with the next check, this pins an unwrapped label to exactly one line's height,
        // and a wrapped one to more.
        EXPECT_EQ(firstHeight > lineHeight, c.wrapped) << c.what;
        EXPECT_GE(firstHeight, lineHeight) << c.what;
        EXPECT_GT(mainHeight, lastBottom) << c.what << ": the text fits its panel";
    }
}

TEST(LibraryMessageBox, DontShowAgainCheckBoxIsCentredAndWrittenBack)
{
    BoxDriver driver;
    int clientWidth = 0, checkTop = -1, panelHeight = 0, okLeft = 0;
    bool shown = false;
    std::wstring caption;
    driver.step = [&](Tdlg_message& box) {
        clientWidth = box.ClientWidth();
        // Checks both the control's property and the real window, since a window also counts as
        // hidden when a parent is.
        shown = box.check_dont_show->Visible() && IsWindowVisible(box.check_dont_show->Handle());
        checkTop = box.check_dont_show->Top();
        panelHeight = box.pnl_btns->Height();
        caption = box.check_dont_show->Caption();
        okLeft = box.buttons.front()->Left();
        // Sent, not posted, so the box is ticked before the click on OK closes the dialog.
        SendMessageW(box.check_dont_show->Handle(), BM_CLICK, 0, 0);
        end(box, Ending::Click, 0);
    };
    bool dontShow = false;
    EXPECT_EQ(showLibraryMessage(L"Short", L"Box", 0x40, L"", L"", &dontShow), 6);
    EXPECT_TRUE(dontShow);
    EXPECT_TRUE(shown);
    EXPECT_EQ(clientWidth, 400);
    EXPECT_EQ(checkTop, (panelHeight - 20) / 2);
    EXPECT_EQ(caption, getLibraryText(50));
    // That is 292: a 100-pixel button then ends at 392, 8 short of the 400-pixel edge.
    EXPECT_EQ(okLeft, 8 + 400 - 116) << "the buttons keep to the right edge";

    driver.step = [&](Tdlg_message& box) { end(box, Ending::Esc, 0); };
    // dontShow comes in as true from the first box, so false afterwards shows that the box starts
    // unticked and writes its state back on Esc as well.
    EXPECT_EQ(showLibraryMessage(L"Short", L"Box", 0, L"", L"", &dontShow), 6);
    EXPECT_FALSE(dontShow) << "the unchecked state is written back too";
}

namespace {

struct Event {
    DWORD event;
    HWND window;
};
// Global because a WinEvent callback receives no pointer of the caller's; the test clears it
// before hooking.
std::vector<Event> g_boxEvents;

void CALLBACK recordBoxEvent(HWINEVENTHOOK, DWORD event, HWND window, LONG object, LONG child, DWORD, DWORD)
{
    if (object == OBJID_CLIENT && child == CHILDID_SELF)
        g_boxEvents.push_back({event, window});
}

} // namespace

TEST(LibraryMessageBox, ScreenReadersGetTheWholeTextAndTheActivationEvents)
{
    g_boxEvents.clear();
    // The two event codes are neighbours, so the range covers just focus and selection.
    // Out-of-context events reach this thread through its message queue, so they are recorded only
    // once messages are pumped.
    HWINEVENTHOOK hook = SetWinEventHook(EVENT_OBJECT_FOCUS, EVENT_OBJECT_SELECTION, nullptr, &recordBoxEvent,
                                         GetCurrentProcessId(), 0, WINEVENT_OUTOFCONTEXT);
    ASSERT_NE(hook, nullptr);
    BoxDriver driver;
    HWND window = nullptr;
    IAccessible* object = nullptr;
    std::wstring name;
    LRESULT otherObject = -1;
    size_t eventsBeforeRequest = 0;
    bool sameObjectTwice = false;
    driver.step = [&](Tdlg_message& box) {
        window = box.Handle();
        // Delivers the activation events first, so the count below excludes those raised by making
        // the accessible object.
        pumpMessages();
        eventsBeforeRequest = g_boxEvents.size();
        otherObject = SendMessageW(window, WM_GETOBJECT, 0, static_cast<LPARAM>(OBJID_WINDOW));
        const LRESULT handed = SendMessageW(window, WM_GETOBJECT, 0, static_cast<LPARAM>(OBJID_CLIENT));
        // The reference obtained here belongs to the test and is kept past the end of the box for
        // the checks at the bottom.
        if (ObjectFromLresult(handed, IID_IAccessible, 0, reinterpret_cast<void**>(&object)) == S_OK) {
            VARIANT self;
            VariantInit(&self);
            self.vt = VT_I4;
            self.lVal = CHILDID_SELF;
            BSTR text = nullptr;
            if (object->get_accName(self, &text) == S_OK && text) {
                name = text;
                SysFreeString(text);
            }
        }
        MessageBoxAccessible* first = box.accessible();
        IAccessible* again = nullptr;
        // Needs a fresh WM_GETOBJECT, as a result handed to ObjectFromLresult can be used just
        // once.
        if (ObjectFromLresult(SendMessageW(window, WM_GETOBJECT, 0, static_cast<LPARAM>(OBJID_CLIENT)),
                              IID_IAccessible, 0, reinterpret_cast<void**>(&again)) == S_OK) {
            sameObjectTwice = box.accessible() == first;
            again->Release();
        }
        end(box, Ending::Enter, 0);
    };
    EXPECT_EQ(showLibraryMessage(L"The file cannot be written.\nIt may be open elsewhere.", L"Box", 0x30), 6);
    // Collects events still queued before the hook goes.
    pumpMessages();
    UnhookWinEvent(hook);

    EXPECT_EQ(otherObject, 0);
    EXPECT_EQ(name, L"The file cannot be written.\nIt may be open elsewhere.");
    EXPECT_TRUE(sameObjectTwice);
    // Keeps the box's own events; focus moving to its buttons is reported for their windows.
    std::vector<DWORD> ofBox;
    for (const Event& e : g_boxEvents)
        if (e.window == window)
            ofBox.push_back(e.event);
    ASSERT_GE(eventsBeforeRequest, 2u);
    ASSERT_GE(ofBox.size(), 4u);
    EXPECT_EQ(std::vector<DWORD>(ofBox.begin(), ofBox.begin() + 4),
              (std::vector<DWORD>{EVENT_OBJECT_SELECTION, EVENT_OBJECT_FOCUS, EVENT_OBJECT_SELECTION,
                                  EVENT_OBJECT_FOCUS}))
        << "on activation, then when the object is made";

    // The box is gone: the reference the reader kept answers, but no more.
    ASSERT_NE(object, nullptr);
    VARIANT self;
    VariantInit(&self);
    self.vt = VT_I4;
    self.lVal = CHILDID_SELF;
    BSTR text = nullptr;
    // The object outlives its window while a reader holds it, so it must answer with an error and
    // not touch the destroyed box.
    EXPECT_EQ(object->get_accName(self, &text), E_FAIL);
    EXPECT_EQ(object->Release(), 0u) << "the box released its own reference";
}
