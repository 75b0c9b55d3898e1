// The snapshot editor window driven as a user would: shortcuts and clicks on
// its tool bar, drags on its canvas, typed characters, its two buttons, all
// posted while it runs modally.
#include "Control_fixture.h"
#include "Language_keys.h"
#include "Modal_steps.h"
#include "Png_fixture.h"
#include "Scripted_ui.h"
#include "Waiting.h"

#include "controls/Interactive_canvas.h"
#include "framework/Host_api.h"
#include "gui/editor/Editor_view.h"
#include "platform/Text_helpers.h"
#include "platform/dx/Dx_bar.h"
#include "platform/png/Png_image.h"
#include "platform/vcl/Bitmap.h"
#include "platform/vcl/Hint_window.h"
#include "platform/vcl/Image_list.h"
#include "platform/vcl/Std_controls.h"

#include <algorithm>
#include <functional>
#include <memory>
#include <set>

namespace {

using testing_controls::HeldKeys;
using testing_controls::pumpMessages;
using testing_controls::runInLoop;

// MAKELPARAM keeps the low 16 bits of each number, the packing mouse messages use for client
// coordinates: x in the low word, y in the high one.
LPARAM at(int x, int y) { return MAKELPARAM(x, y); }

vcl::MemoryStream streamOf(const std::vector<uint8_t>& bytes) { return vcl::MemoryStream(bytes); }

// Each test opens an editor, hands run() a list of steps and checks what is left afterwards. The
// helpers post real window messages and mostly pump them at once, so a step can read the editor's
// state right after calling one; press() is the exception.
class SnapshotEditorTest : public GdiplusTest {
protected:
    // The two pictures share a size but not a colour: the current one is grey by default, the
    // pre-edit one white, so a single pixel tells which of them lies under the shapes. output is
    // not emptied here, so a test that opens twice and looks at output again must reset it itself.
    void open(int width, int height, uint32_t colour = 0xff808080)
    {
        current = streamOf(makePng(width, height, colour));
        preEdit = streamOf(makePng(width, height, 0xffffffff));
        // The editor is given the addresses of the two streams, so they are filled before it is
        // built. On a second open() the old editor is destroyed only after the new one exists.
        editor = std::make_unique<TEditorView>(nullptr, &preEdit, &current);
    }

    // An image pixel's place on the canvas, through the shown rectangle.
    POINT onCanvas(int x, int y) const
    {
        // The half aims at the middle of the image pixel, so cutting off the fraction stays inside
        // it. At full size pixel 10 gives 10.5 and lands 10 from the left edge; at half size it
        // gives 5.25 and lands on 5.
        const RECT d = editor->displayRect();
        const double sx = double(d.right - d.left) / imageWidth();
        const double sy = double(d.bottom - d.top) / imageHeight();
        return POINT{d.left + static_cast<LONG>((x + 0.5) * sx), d.top + static_cast<LONG>((y + 0.5) * sy)};
    }
    // Decodes the stream on each call and uses the result unchecked, so onCanvas() and drag() need
    // a current picture that decodes. The test with junk bytes posts its mouse messages directly
    // for that reason.
    int imageWidth() const { return png::PngImage::fromBytes(current.data(), current.bytes().size())->width(); }
    int imageHeight() const { return png::PngImage::fromBytes(current.data(), current.bytes().size())->height(); }

    // A drag between two image pixels.
    void drag(POINT from, POINT to)
    {
        // Both ends are mapped before anything is posted, so the whole drag uses one layout even
        // if handling the press were to change it.
        const POINT a = onCanvas(from.x, from.y), b = onCanvas(to.x, to.y);
        HWND canvas = editor->canvasView->Handle();
        PostMessageW(canvas, WM_LBUTTONDOWN, MK_LBUTTON, at(a.x, a.y));
        // One move halfway, with the button still marked as down, makes this a drag and not just a
        // press and a release. The release carries 0 because its flags tell what is still held
        // afterwards.
        PostMessageW(canvas, WM_MOUSEMOVE, MK_LBUTTON, at((a.x + b.x) / 2, (a.y + b.y) / 2));
        PostMessageW(canvas, WM_LBUTTONUP, 0, at(b.x, b.y));
        pumpMessages();
    }

    void shortcut(char letter)
    {
        // Ctrl is held for the life of this object, and the key messages are handled inside
        // pumpMessages(), so the pump must come before the end of the scope. Without it the letter
        // would be handled with Ctrl already up.
        HeldKeys ctrl({VK_CONTROL});
        PostMessageW(editor->canvasView->Handle(), WM_KEYDOWN, static_cast<WPARAM>(letter), 1);
        // The top two bits mark a key that was down and is now released, as Windows sends it for
        // WM_KEYUP; the low word is a repeat count of 1.
        PostMessageW(editor->canvasView->Handle(), WM_KEYUP, static_cast<WPARAM>(letter), 0xC0000001);
        pumpMessages();
    }

    void type(const std::wstring& text)
    {
        // The characters go straight to the canvas, with no key press and no translation, and
        // whatever has the focus. Each message carries one UTF-16 unit, so an emoji arrives as two
        // messages.
        for (wchar_t c : text)
            PostMessageW(editor->canvasView->Handle(), WM_CHAR, c, 1);
        pumpMessages();
    }

    void clickItem(TdxBarItem* item)
    {
        const RECT r = editor->bar->itemRect(item);
        // A failed ASSERT leaves only this helper: nothing is clicked, the test is marked as
        // failed, and the calling step goes on.
        ASSERT_LT(r.left, r.right) << "the item is not shown";
        // The middle of the item, in the bar's own coordinates. A disabled item gets the same two
        // messages, so it is the bar that has to ignore them.
        const LPARAM p = at((r.left + r.right) / 2, (r.top + r.bottom) / 2);
        PostMessageW(editor->bar->Handle(), WM_LBUTTONDOWN, MK_LBUTTON, p);
        PostMessageW(editor->bar->Handle(), WM_LBUTTONUP, 0, p);
        pumpMessages();
    }

    // Posted but not pumped: the step that presses runs to its end before the click is handled, so
    // the window does not close under code that still reads it. It is therefore the last call in a
    // step.
    void press(vcl::TButton* button) { PostMessageW(button->Handle(), BM_CLICK, 0, 0); }

    // Runs the steps inside the modal loop; the last must close the window.
    bool run(std::initializer_list<std::function<void()>> steps)
    {
        // The steps are handed over before execute(), which blocks until the window closes. That
        // blocking is also what lets the steps capture a test's local variables by reference.
        runInLoop(steps);
        return editor->execute(&output);
    }

    // The pixel of the rendered output, 0xAARRGGBB premultiplied.
    uint32_t outputPixel(int x, int y)
    {
        // Decodes again only when the bytes have changed, since the tests call this for thousands
        // of pixels of one picture. With nothing saved yet both sides are empty, nothing is
        // decoded and each pixel reads as 0.
        if (decodedFrom != output.bytes()) {
            decodedFrom = output.bytes();
            const auto png = png::PngImage::fromBytes(output.data(), output.bytes().size());
            // An output that does not decode fails the test here and leaves the cache empty, so
            // the reads that follow give 0 instead of stale pixels from an earlier picture.
            EXPECT_TRUE(png);
            decoded = png ? png->premultipliedPixels() : std::vector<uint32_t>();
            decodedWidth = png ? png->width() : 0;
        }
        // Rows follow each other: in a picture 200 wide, (70, 20) is entry 20 * 200 + 70 = 4070.
        // An index past the end, or a negative one turned huge by the cast, gives 0. An x beyond
        // the width is not caught and reads from a later row.
        const size_t i = static_cast<size_t>(y * decodedWidth + x);
        return i < decoded.size() ? decoded[i] : 0;
    }
    std::vector<uint8_t> decodedFrom;
    std::vector<uint32_t> decoded;
    int decodedWidth = 0;

    // Declared before the editor, which holds pointers to the first two: members are destroyed in
    // reverse order, so the editor goes first and the streams outlive it.
    vcl::MemoryStream current, preEdit, output;
    std::unique_ptr<TEditorView> editor;
};

// The default colour of open(). Both constants are opaque, so their premultiplied form is the same
// number and can be compared directly with outputPixel().
constexpr uint32_t kGrey = 0xff808080;
constexpr uint32_t kRed = 0xffff0000;

TEST_F(SnapshotEditorTest, UndoThenANewShapeDropsTheRedoTail)
{
    open(300, 200);
    ScriptedUi ui;
    // The starting values are the opposite of what is expected, or impossible, so a step that
    // never ran makes the checks below fail.
    int history = -1, applied = -1;
    bool redo = true, undoToZeroSave = true;
    const bool saved = run({
        [&] { shortcut('R'); },
        [&] { drag({10, 10}, {40, 40}); },
        [&] { drag({50, 10}, {80, 40}); },
        [&] { drag({90, 10}, {120, 40}); },
        [&] { shortcut('Z'); shortcut('Z'); },
        [&] { drag({130, 100}, {200, 150}); },
        [&] {
            // Three rectangles and two undos leave 1 applied out of 3. The fourth drag drops the
            // two undone ones and adds itself, which gives 2 and 2 and leaves nothing to redo.
            history = editor->historySize();
            applied = editor->appliedCount();
            redo = editor->buttonRedo->Enabled;
            shortcut('Z');
            shortcut('Z');
            shortcut('Z'); // clamped at 0
            // The three undos go 2, 1, 0 and stay at 0. With no shape applied there is nothing to
            // save, and Cancel closes without asking.
            undoToZeroSave = editor->buttonSave->Enabled();
            press(editor->buttonCancel);
        },
    });
    EXPECT_EQ(history, 2);
    EXPECT_EQ(applied, 2);
    EXPECT_FALSE(redo);
    EXPECT_FALSE(undoToZeroSave);
    EXPECT_FALSE(saved);
    EXPECT_TRUE(ui.boxes.empty()) << "nothing applied: no question";
    EXPECT_EQ(output.size(), 0);
    // Undo only moves the applied count: both shapes are still in the history. The second starts
    // at x 130, so it is the last rectangle drawn and not one of the undone pair that started at
    // 50 and 90.
    ASSERT_EQ(editor->historySize(), 2);
    EXPECT_EQ(editor->historyAt(0)->x1, 10);
    EXPECT_EQ(editor->historyAt(1)->x1, 130);
}

TEST_F(SnapshotEditorTest, CancelAfterDrawingAsksAndFollowsTheAnswer)
{
    const struct {
        int answer;
        bool saved;
    } cases[] = {{IDYES, true}, {IDNO, false}, {IDCANCEL, true}};
    // Yes saves and closes, No closes without a result, and Cancel returns to the editor, where
    // the Save press then ends the run. That is why the IDCANCEL case also expects a saved
    // picture.
    for (const auto& c : cases) {
        open(200, 100);
        ScriptedUi ui;
        ui.answers = {c.answer};
        bool openAfterAnswer = false;
        const bool saved = run({
            [&] { shortcut('E'); },
            [&] { drag({20, 20}, {100, 80}); },
            [&] { PostMessageW(editor->canvasView->Handle(), WM_KEYDOWN, VK_ESCAPE, 1); },
            [&] {
                // Read after Escape has been answered. Save is pressed only in a window that is
                // still up; after Yes or No it has already closed.
                openAfterAnswer = IsWindowVisible(editor->Handle()) != 0;
                if (openAfterAnswer)
                    press(editor->buttonSave); // Cancel kept it open; Save asks nothing
            },
        });
        EXPECT_EQ(saved, c.saved) << c.answer;
        // Exactly one question in each case, so the Save press that follows the answer Cancel did
        // not ask a second one.
        ASSERT_EQ(ui.boxes.size(), 1u) << c.answer;
        EXPECT_EQ(ui.boxes[0].flags & MB_TYPEMASK, static_cast<UINT>(MB_YESNOCANCEL));
        EXPECT_EQ(openAfterAnswer, c.answer == IDCANCEL) << c.answer;
        EXPECT_EQ(output.size() > 0, c.saved) << c.answer;
        // open() does not empty the output. Without this, the picture saved for Yes would make the
        // No case look saved too.
        output = vcl::MemoryStream();
    }
}

TEST_F(SnapshotEditorTest, ClearThenUndoBringsTheShapesBack)
{
    open(200, 100);
    ScriptedUi ui;
    ui.answers = {IDYES};
    editor->colorCombo->setColor(vcl::clRed);
    std::vector<uint8_t> cleared;
    run({
        [&] { shortcut('R'); },
        [&] { drag({20, 20}, {120, 80}); },
        [&] {
            shortcut('N');
            // The cleared picture has to be rendered and copied inside the step, between Clear and
            // Undo, because Save later puts the final picture into the same stream.
            editor->render(output);
            cleared = output.bytes();
            shortcut('Z');
            press(editor->buttonSave);
        },
    });
    const auto clearedPng = png::PngImage::fromBytes(cleared.data(), cleared.size());
    ASSERT_TRUE(clearedPng);
    // Row 20, column 70 is the middle of the rectangle's top edge. White there shows two things at
    // once: the red line is gone, and the picture underneath is the pre-edit one, not the grey
    // current one.
    EXPECT_EQ(clearedPng->premultipliedPixels()[20 * 200 + 70], 0xffffffffu) << "the pre-edit picture after Clear";
    EXPECT_EQ(outputPixel(70, 20), kRed) << "the rectangle back after Undo";
    // Inside the rectangle: it is an outline with no filling, and the grey picture is back under
    // it in place of the white one.
    EXPECT_EQ(outputPixel(70, 50), kGrey);
    // Clear is an entry in the history like a shape, so there are two. Undo left only the first
    // applied, and the undone Clear stays there for Redo.
    EXPECT_EQ(editor->historySize(), 2);
    EXPECT_EQ(editor->appliedCount(), 1);
}

TEST_F(SnapshotEditorTest, TypedTextIsSavedAndPressingTextAgainDropsIt)
{
    open(300, 200);
    ScriptedUi ui;
    editor->colorCombo->setColor(vcl::clRed);
    // Save is pressed while the text is still being typed, with no Enter before it, so the editor
    // has to finish the text itself before it writes the result.
    bool saved = run({
        [&] { shortcut('T'); },
        [&] { drag({20, 20}, {200, 40}); },
        [&] { type(L"Hello"); },
        [&] { press(editor->buttonSave); },
    });
    EXPECT_TRUE(saved);
    ASSERT_EQ(editor->historySize(), 1) << "the typed text finished before the result was read";
    // The cast is unchecked. It relies on the size check above: the only thing drawn in this test
    // was a text.
    EXPECT_EQ(static_cast<const TextShape*>(editor->historyAt(0))->text, L"Hello");
    EXPECT_EQ(editor->historyAt(0)->width, 24.0f);
    int red = 0;
    // Smoothed letter edges mix red with the grey behind, so a pixel counts when its red is above
    // 0x80 and its blue below 0x60. Plain grey has 0x80 in both and fails both tests. The rows run
    // to 59, past the drag's end at 40.
    for (int y = 20; y < 60; ++y)
        for (int x = 20; x < 200; ++x)
            red += (outputPixel(x, y) & 0xff0000) > 0x800000 && (outputPixel(x, y) & 0xff) < 0x60;
    EXPECT_GT(red, 20) << "the text is in the picture";

    open(300, 200);
    output = vcl::MemoryStream();
    int afterSecondPress = -1;
    saved = run({
        [&] { clickItem(editor->buttonText); },
        [&] { drag({20, 20}, {200, 40}); },
        [&] { type(L"Gone"); },
        [&] {
            // The first click chose the tool; this one, made while a text is open, drops the text
            // instead of finishing it. The history stays empty, yet the tool is still chosen, as
            // the last check shows.
            clickItem(editor->buttonText);
            afterSecondPress = editor->historySize();
            press(editor->buttonCancel);
        },
    });
    EXPECT_EQ(afterSecondPress, 0);
    EXPECT_FALSE(saved);
    EXPECT_TRUE(editor->buttonText->Down());
}

TEST_F(SnapshotEditorTest, KeysTypedWhereTheFocusIsGoToTheText)
{
    open(300, 200);
    ScriptedUi ui;
    std::wstring typed;
    bool stillOpen = false;
    const bool saved = run({
        [&] { shortcut('T'); },
        [&] { drag({20, 20}, {200, 40}); },
        [&] {
            // Keys alone: the modal loop's translation makes the characters.
            HWND focus = GetFocus();
            // The text goes "a", "a ", "a b", back to "a ", then "a c"; the letters are small
            // because Shift is not held. The keys go to the window with the focus, so if a button
            // had it, Space would press that button and the text would come out wrong.
            for (const WORD key : {WORD('A'), WORD(VK_SPACE), WORD('B'), WORD(VK_BACK), WORD('C')}) {
                PostMessageW(focus, WM_KEYDOWN, key, 1);
                PostMessageW(focus, WM_KEYUP, key, 0xC0000001);
            }
        },
        [&] {
            stillOpen = IsWindowVisible(editor->Handle()) != 0;
            // The cast gives null when another tool is active, and textShape() is null when no
            // text is open. In both cases typed stays empty and the comparison below fails without
            // a crash.
            if (auto* text = dynamic_cast<ToolText*>(editor->tool()); text && text->textShape())
                typed = text->textShape()->text;
            PostMessageW(GetFocus(), WM_KEYDOWN, VK_RETURN, 1);
            PostMessageW(GetFocus(), WM_KEYUP, VK_RETURN, 0xC0000001);
        },
        [&] { press(editor->buttonSave); },
    });
    EXPECT_TRUE(stillOpen) << "Space pressed no button";
    EXPECT_EQ(typed, L"a c");
    EXPECT_TRUE(saved);
    ASSERT_EQ(editor->historySize(), 1) << "Enter finished the text";
    EXPECT_EQ(static_cast<const TextShape*>(editor->historyAt(0))->text, L"a c");
}

// While a text is typed, Undo and Redo (by key or button) are the text's:
// Undo takes the typing back and Redo brings it back, never reaching the
// shape drawn before it, and finishing nothing drops that shape.
TEST_F(SnapshotEditorTest, UndoAndRedoWhileTypingActOnTheText)
{
    struct Way {
        const char* name;
        std::function<void()> undo, redo;
    };
    // The same two scenarios run once with Ctrl+Z and Ctrl+Y and once with clicks on the bar, so
    // both ways have to reach the text that is being typed.
    const Way ways[] = {
        {"keys", [this] { shortcut('Z'); }, [this] { shortcut('Y'); }},
        {"buttons", [this] { clickItem(editor->buttonUndo); }, [this] { clickItem(editor->buttonRedo); }},
    };
    // Enter goes to the window with the focus, as a user's would, and is handled before the step
    // ends.
    const auto enter = [] {
        PostMessageW(GetFocus(), WM_KEYDOWN, VK_RETURN, 1);
        PostMessageW(GetFocus(), WM_KEYUP, VK_RETURN, 0xC0000001);
        pumpMessages();
    };
    for (const Way& way : ways) {
        SCOPED_TRACE(way.name);
        // A rectangle, then "ab" typed and undone, Enter, Redo, Save: both.
        open(300, 200);
        output = vcl::MemoryStream();
        ScriptedUi ui;
        int appliedAfterUndo = -1;
        bool saved = run({
            [&] { shortcut('R'); },
            [&] { drag({10, 10}, {40, 40}); },
            [&] { shortcut('T'); },
            [&] { drag({60, 20}, {200, 40}); },
            [&] { type(L"ab"); },
            [&] {
                way.undo();
                // The typing is taken back, but the applied count stays at 1: the rectangle is
                // untouched. After Enter, Redo brings "ab" back, so Save ends with 2 entries, both
                // applied.
                appliedAfterUndo = editor->appliedCount();
            },
            [&] { enter(); },
            [&] { way.redo(); },
            [&] { press(editor->buttonSave); },
        });
        EXPECT_TRUE(saved);
        EXPECT_EQ(appliedAfterUndo, 1) << "the rectangle stays";
        ASSERT_EQ(editor->historySize(), 2);
        EXPECT_EQ(editor->appliedCount(), 2);
        EXPECT_EQ(editor->historyAt(0)->x1, 10);
        EXPECT_EQ(static_cast<const TextShape*>(editor->historyAt(1))->text, L"ab");

        // Undo in a text with nothing typed yet, and Redo while typing after
        // an undone rectangle: neither reaches the rectangle.
        open(300, 200);
        output = vcl::MemoryStream();
        // The applied count goes like this: the rectangle makes 1; Undo in the empty text leaves
        // 1; choosing the rectangle tool leaves the text, so the next Undo reaches the rectangle
        // and makes 0; Redo while "c" is typed leaves 0. Each count is read before the following
        // step changes it.
        int appliedEmpty = -1, appliedRedo = -1;
        std::wstring typing;
        saved = run({
            [&] { shortcut('R'); },
            [&] { drag({10, 10}, {40, 40}); },
            [&] { shortcut('T'); },
            [&] { drag({60, 20}, {200, 40}); },
            [&] {
                way.undo();
                appliedEmpty = editor->appliedCount();
            },
            [&] { shortcut('R'); },
            [&] { way.undo(); },
            [&] { shortcut('T'); },
            [&] { drag({60, 20}, {200, 40}); },
            [&] { type(L"c"); },
            [&] {
                way.redo();
                appliedRedo = editor->appliedCount();
                if (auto* text = dynamic_cast<ToolText*>(editor->tool()); text && text->textShape())
                    typing = text->textShape()->text;
            },
            [&] { press(editor->buttonSave); },
        });
        EXPECT_EQ(appliedEmpty, 1) << "an empty text has nothing to undo";
        EXPECT_EQ(appliedRedo, 0) << "Redo did not bring the rectangle back while typing";
        EXPECT_EQ(typing, L"c");
        EXPECT_TRUE(saved);
        // The text, begun after the rectangle was undone, is the new end.
        ASSERT_EQ(editor->historySize(), 1);
        EXPECT_EQ(static_cast<const TextShape*>(editor->historyAt(0))->text, L"c");
    }
}

// Backspace and Ctrl+Backspace by real keys edit the text as an edit does:
// a surrogate pair goes whole, and Ctrl+Backspace takes the word before the
// caret (with the blanks after it) instead of typing a character.
TEST_F(SnapshotEditorTest, BackspaceAndCtrlBackspaceEditTheTextAsAnEditDoes)
{
    // One character made of two UTF-16 units. Deleting only the last unit would leave half a pair
    // behind, which the comparisons with the expected text would show.
    const std::wstring smile = L"\xD83D\xDE00";
    struct Case {
        const char* name;
        std::wstring typed;
        bool ctrl;
        std::wstring left;
    };
    // Blanks at the caret go together with the word before them: "ab cd" followed by two blanks
    // becomes "ab " and not "ab cd". An emoji joined to letters belongs to their word, so "ab"
    // with an emoji goes as a whole.
    const Case cases[] = {
        {"Ctrl+Backspace after a word", L"ab cd", true, L"ab "},
        {"Ctrl+Backspace after blanks", L"ab cd  ", true, L"ab "},
        {"Ctrl+Backspace after an emoji", L"ab " + smile, true, L"ab "},
        {"Ctrl+Backspace of the only word", L"ab" + smile, true, L""},
        {"Backspace after an emoji", L"ab " + smile, false, L"ab "},
        {"Backspace after two emoji", smile + smile, false, smile},
        {"Backspace after a letter", L"ab", false, L"a"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        open(300, 200);
        output = vcl::MemoryStream();
        ScriptedUi ui;
        std::wstring typing;
        const bool saved = run({
            [&] { shortcut('T'); },
            [&] { drag({20, 20}, {200, 40}); },
            [&] { type(c.typed); },
            [&] {
                // The key alone: the modal loop's translation makes the character.
                std::unique_ptr<HeldKeys> ctrl(c.ctrl ? new HeldKeys({VK_CONTROL}) : nullptr);
                PostMessageW(GetFocus(), WM_KEYDOWN, VK_BACK, 1);
                PostMessageW(GetFocus(), WM_KEYUP, VK_BACK, 0xC0000001);
                pumpMessages();
            },
            [&] {
                if (auto* text = dynamic_cast<ToolText*>(editor->tool()); text && text->textShape())
                    typing = text->textShape()->text;
                // Typed after the result was read: it shows that the text is still open and the
                // caret still at its end, since the saved text must be the remainder followed by
                // this mark.
                type(L"!");
            },
            [&] { press(editor->buttonSave); },
        });
        EXPECT_TRUE(typing == c.left) << "left: " << wideToUtf8(typing);
        EXPECT_TRUE(saved);
        ASSERT_EQ(editor->historySize(), 1);
        EXPECT_TRUE(static_cast<const TextShape*>(editor->historyAt(0))->text == c.left + L"!");
    }
}

TEST_F(SnapshotEditorTest, TextSizeStopsAt8And48)
{
    open(100, 100);
    bool increaseAtTop = true, decreaseAtBottom = true, shownWithText = false, hiddenWithEllipse = true;
    std::wstring topCaption;
    // Everything fits into one step because clickItem() and shortcut() pump their own messages, so
    // each property can be read straight after the action before it.
    run({
        [&] {
            shortcut('T');
            shownWithText = editor->textSizeNumber->Visible;
            // More clicks than are needed, so the limit and not the count ends the climb. The same
            // holds on the way down: 48 to 8 is 40 single steps, and 45 are made.
            for (int i = 0; i < 30; ++i)
                clickItem(editor->buttonTextSizeIncrease);
            increaseAtTop = editor->buttonTextSizeIncrease->Enabled;
            topCaption = editor->textSizeNumber->Caption;
            clickItem(editor->buttonTextSizeIncrease); // disabled: nothing
            for (int i = 0; i < 45; ++i)
                editor->buttonTextSizeDecrease->Click();
            // Calls the item directly instead of through the mouse, so the size must also stop at
            // 8 when Click() goes on after the item is disabled.
            decreaseAtBottom = editor->buttonTextSizeDecrease->Enabled;
            shortcut('E');
            hiddenWithEllipse = editor->textSizeNumber->Visible;
            press(editor->buttonCancel);
        },
    });
    EXPECT_TRUE(shownWithText);
    EXPECT_FALSE(increaseAtTop);
    EXPECT_EQ(topCaption, L"48");
    EXPECT_FALSE(decreaseAtBottom);
    EXPECT_EQ(editor->textSize(), 8);
    EXPECT_FALSE(hiddenWithEllipse);
}

TEST_F(SnapshotEditorTest, ShapesLandOnImagePixelsForLargeAndSmallPictures)
{
    for (const SIZE size : {SIZE{2400, 1800}, SIZE{160, 120}}) {
        open(size.cx, size.cy);
        ScriptedUi ui;
        editor->colorCombo->setColor(vcl::clRed);
        RECT shown{}, canvas{};
        // A rectangle over the middle half of the picture: for 2400 by 1800 it runs from (600,
        // 450) to (1800, 1350), for 160 by 120 from (40, 30) to (120, 90).
        const int x1 = size.cx / 4, y1 = size.cy / 4, x2 = size.cx * 3 / 4, y2 = size.cy * 3 / 4;
        const bool saved = run({
            [&] { clickItem(editor->buttonRectangle); },
            [&] {
                // Read inside the modal loop, when the window is up, so these are the same
                // measures the drag below is mapped with.
                shown = editor->displayRect();
                canvas = editor->canvasView->ClientRect();
                drag({x1, y1}, {x2, y2});
            },
            [&] { press(editor->buttonSave); },
        });
        ASSERT_TRUE(saved);
        const auto png = png::PngImage::fromBytes(output.data(), output.bytes().size());
        ASSERT_TRUE(png);
        EXPECT_EQ(png->width(), size.cx);
        EXPECT_EQ(png->height(), size.cy);
        // A client rectangle starts at 0, so its right side is the canvas width. A picture wider
        // than that must be shrunk; a smaller one must not be enlarged and has equal margins left
        // and right.
        if (size.cx > canvas.right) {
            EXPECT_LT(shown.right - shown.left, size.cx) << "scaled down";
        } else {
            EXPECT_EQ(shown.right - shown.left, size.cx) << "shown at its own size";
            EXPECT_EQ(shown.left, (canvas.right - size.cx) / 2) << "centred";
        }
        ASSERT_EQ(editor->historySize(), 1);
        const RECT r = editor->historyAt(0)->bounds();
        // One canvas pixel covers several image pixels when the picture is shrunk, so a point can
        // be off by that many, plus one for rounding. Were 2400 shown in 800, this would be 2400 /
        // 800 + 1 = 4; at full size it is 2. The max keeps an empty rectangle from dividing by
        // zero.
        const int tolerance = size.cx / std::max<int>(1, shown.right - shown.left) + 1;
        EXPECT_NEAR(r.left, x1, tolerance);
        EXPECT_NEAR(r.top, y1, tolerance);
        EXPECT_NEAR(r.right, x2, tolerance);
        EXPECT_NEAR(r.bottom, y2, tolerance);
        // The points come from the shape's own bounds and not from the asked corners, which may
        // differ by the tolerance and miss the line. The middle of the top edge is red, the middle
        // of the shape still the picture.
        EXPECT_EQ(outputPixel((r.left + r.right) / 2, r.top), kRed);
        EXPECT_EQ(outputPixel((r.left + r.right) / 2, (r.top + r.bottom) / 2), kGrey);
    }
}

// Save writes the annotated picture as a PNG that our decoder and GDI+ both
// read: the shape where it was drawn, every other pixel as it was opened,
// a photo's noise and a translucent picture's alpha alike.
TEST_F(SnapshotEditorTest, SavedPictureIsAPngEveryReaderReads)
{
    const struct {
        const char* name;
        std::vector<uint8_t> picture;
    } pictures[] = {
        {"a photo's noise", makeNoisyPicture(640, 480, false)},
        {"a translucent picture", makePng(320, 240, 0x80ff8000)},
    };
    for (const auto& picture : pictures) {
        SCOPED_TRACE(picture.name);
        // The same picture serves as current and as pre-edit. open() is not used because it only
        // makes pictures of a single colour.
        current = streamOf(picture.picture);
        preEdit = streamOf(picture.picture);
        editor = std::make_unique<TEditorView>(nullptr, &preEdit, &current);
        const auto opened = png::PngImage::fromBytesDecoded(picture.picture.data(), picture.picture.size());
        ASSERT_TRUE(opened);
        const int w = opened->width(), h = opened->height();
        editor->colorCombo->setColor(vcl::clRed);
        // The rectangle stays in the lower right part, from the middle to three quarters of each
        // side, which keeps the upper left free for the comparison below.
        ASSERT_TRUE(run({
            [&] { clickItem(editor->buttonRectangle); },
            [&] { drag({w / 2, h / 2}, {w * 3 / 4, h * 3 / 4}); },
            [&] { press(editor->buttonSave); },
        }));
        const std::vector<uint8_t> saved = output.bytes();
        ASSERT_EQ(png::pictureFormat(saved.data(), saved.size()), png::PictureFormat::png);
        const auto ours = png::PngImage::fromBytesDecoded(saved.data(), saved.size());
        ASSERT_TRUE(ours);
        ASSERT_EQ(std::make_pair(ours->width(), ours->height()), std::make_pair(w, h));
        const std::vector<uint32_t> pixels = ours->premultipliedPixels(), before = opened->premultipliedPixels();
        int gw = 0, gh = 0;
        // Two decoders may round a colour multiplied by its alpha differently, so each channel may
        // be off by one. gw and gh are only there to receive the size GDI+ reports.
        EXPECT_LE(worstChannelDifference(gdiplusPixels(saved, gw, gh), pixels), 1);
        ASSERT_EQ(editor->historySize(), 1);
        const RECT shape = editor->historyAt(0)->bounds();
        EXPECT_EQ(outputPixel((shape.left + shape.right) / 2, shape.top), kRed);
        // The upper left quarter, far from the shape, as it was opened.
        int worst = 0;
        // For 640 by 480 this covers 120 rows of 160 pixels, while the shape starts near (320,
        // 240). Each row is cut out of both pictures and compared, and the largest difference of
        // all rows is kept.
        for (int y = 0; y < h / 4; ++y) {
            const auto row = [&](const std::vector<uint32_t>& p) {
                return std::vector<uint32_t>(p.begin() + y * w, p.begin() + y * w + w / 4);
            };
            worst = std::max(worst, worstChannelDifference(row(pixels), row(before)));
        }
        EXPECT_LE(worst, 1);
    }
}

TEST_F(SnapshotEditorTest, PicturesThatDoNotDecodeLeaveAnInertWindow)
{
    const std::vector<uint8_t> junk{1, 2, 3, 4};
    vcl::MemoryStream broken(junk);
    // open() cannot be used, as it makes pictures that decode. Here both streams are the same four
    // bytes, which are no picture, and the window must still open, take input and close.
    editor = std::make_unique<TEditorView>(nullptr, &broken, &broken);
    EXPECT_FALSE(editor->hasPicture());
    const bool saved = run({
        [&] {
            // A tool is chosen and the mouse pressed and released on the canvas, which would draw
            // in a normal editor. Here it must add nothing, so the history is empty and Cancel
            // returns false.
            shortcut('R');
            HWND canvas = editor->canvasView->Handle();
            PostMessageW(canvas, WM_LBUTTONDOWN, MK_LBUTTON, at(10, 10));
            PostMessageW(canvas, WM_LBUTTONUP, 0, at(90, 90));
            pumpMessages();
            press(editor->buttonCancel);
        },
    });
    EXPECT_FALSE(saved);
    EXPECT_EQ(editor->historySize(), 0);

    POINT p{};
    // An empty rectangle has no scale to divide by, so mapping a point through it is refused with
    // false. A canvas without width gives such an empty rectangle in turn.
    EXPECT_FALSE(editorMapPoint(RECT{}, 100, 100, 5, 5, p));
    const RECT none = editorDisplayRect(100, 100, 0, 300);
    EXPECT_EQ(none.right - none.left, 0);
}

// The tool bar's items say what they do in a tip over the resting mouse, as
// a tool bar does: after the pause; from one item to the next at once; never
// over a label or the bar's empty part; put away by a press.
// Each of the tool bar's pictures is an icon of its own: none blank, no two
// alike.
TEST_F(SnapshotEditorTest, EveryToolBarPictureIsAnIconOfItsOwn)
{
    open(300, 200);
    vcl::TImageList& list = *editor->imageList;
    ASSERT_EQ(list.Count(), 14);
    // Holds all pixels of each picture seen so far, so two pictures count as alike only when every
    // one of their 400 pixels agrees.
    std::set<std::vector<COLORREF>> seen;
    for (int i = 0; i < list.Count(); ++i) {
        vcl::TBitmap bitmap(20, 20);
        // The background is painted white first, so a picture that draws nothing leaves exactly
        // 400 white pixels. Fewer than 400 means that something was drawn.
        bitmap.Canvas().Brush.setColor(RGB(255, 255, 255));
        bitmap.Canvas().FillRect(RECT{0, 0, 20, 20});
        list.Draw(bitmap.Canvas(), 0, 0, i);
        std::vector<COLORREF> pixels;
        for (int y = 0; y < 20; ++y)
            for (int x = 0; x < 20; ++x)
                pixels.push_back(bitmap.Canvas().Pixel(x, y));
        EXPECT_LT(std::count(pixels.begin(), pixels.end(), RGB(255, 255, 255)), 400) << "picture " << i;
        // insert() reports false in second when the same pixels are already in the set, which is
        // how a repeated icon is found.
        EXPECT_TRUE(seen.insert(pixels).second) << "picture " << i << " repeats another";
    }
}

TEST_F(SnapshotEditorTest, ToolBarItemsShowTheirHintsAsTips)
{
    // The order counts: the host's state is cleared first, then the bindings are dropped and made
    // anew, and only then are the texts filled in. A reset after filling would lose them. The
    // editor takes its texts later, in setTexts().
    host::reset();
    resetHostApiForTests();
    bindHostApi(host::lookup);
    const auto english = englishTexts();
    for (const auto& [key, text] : english)
        host::state().texts[key] = utf8ToWide(text);
    auto englishText = [&](const char* key) { return utf8ToWide(english.at(key)); };
    open(300, 200);
    editor->setTexts(1);
    vcl::HintManager& hints = vcl::HintManager::instance();
    // The test moves the real mouse cursor, so its place is kept here and given back at the end.
    POINT savedCursor{};
    GetCursorPos(&savedCursor);
    // Filled in by the first step; moveTo() and hover() use it by reference and must not be called
    // before that.
    HWND bar = nullptr;

    // Moves the real cursor as well as posting the message, so code that asks Windows for the
    // cursor's position gets the same place the message names.
    auto moveTo = [&](POINT p) {
        POINT screen = p;
        ClientToScreen(bar, &screen);
        SetCursorPos(screen.x, screen.y);
        PostMessageW(bar, WM_MOUSEMOVE, 0, at(p.x, p.y));
        pumpMessages();
    };
    auto hover = [&](TdxBarItem* item) {
        const RECT r = editor->bar->itemRect(item);
        ASSERT_LT(r.left, r.right) << "the item is not shown";
        moveTo(POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2});
    };
    // An empty string stands for no tip, so the checks can compare text alone.
    auto tip = [&] { return hints.showing() ? hints.hintWindow()->Caption() : std::wstring(); };
    // The tip the pause brings, once it shows.
    auto tipOnceShown = [&](const char* over) {
        testing_waits::pumpUntil(std::string("the tip over ") + over, [&] { return hints.showing(); });
        return tip();
    };
    // The tip, if any, when the pause ends: the manager's show timer fired
    // at once rather than waited for.
    auto tipWhenThePauseEnds = [&] {
        // Used where no tip is expected: waiting could not prove that, as a slow tip would look
        // like none. Firing the timer makes the manager decide now. A tip that must appear is
        // waited for in tipOnceShown(), which tests the real pause.
        SendMessageW(hints.Handle(), WM_TIMER, vcl::HintManager::kShowTimer, 0);
        pumpMessages();
        return tip();
    };

    std::wstring beforePause, afterPause, afterPress, afterPressAndPause, overLabel, afterLabel, overNothing;
    HWND tipOwner = nullptr;
    struct Followed {
        TdxBarItem* item;
        const char* key;
        std::wstring shown;
    };
    std::vector<Followed> followed;
    run({
        [&] {
            bar = editor->bar->Handle();
            hover(editor->buttonEllipse);
            // Read right after the mouse arrives, before the pause can end, so a tip here would
            // have come too early.
            beforePause = tip();
            afterPause = tipOnceShown("the ellipse");
            // The owner can only be asked while the tip window is up, so it is read here and
            // compared after the run.
            tipOwner = hints.showing() ? GetWindow(hints.hintWindow()->Handle(), GW_OWNER) : nullptr;
            followed = {
                {editor->buttonRectangle, "image_editor.hint_rectangle", {}},
                {editor->buttonArrow, "image_editor.hint_arrow", {}},
                {editor->buttonDoubleArrow, "image_editor.hint_double_arrow", {}},
                {editor->buttonText, "image_editor.hint_text", {}},
                {editor->sizeDropDown, "image_editor.hint_size", {}},
                {editor->buttonUndo, "image_editor.hint_undo", {}}, // disabled: still explained
                {editor->buttonRedo, "image_editor.hint_redo", {}},
                {editor->buttonClear, "image_editor.hint_clear", {}},
                {editor->colorCombo, "image_editor.hint_color", {}},
            };
            // No waiting and no timer between the items: a tip is already up from the ellipse, so
            // moving on must change its text within the pump that hover() does.
            for (Followed& f : followed) {
                hover(f.item);
                f.shown = tip();
            }
            const RECT clear = editor->bar->itemRect(editor->buttonClear);
            // The bar's empty part, 40 pixels to the right of the Clear item and level with its
            // middle.
            moveTo(POINT{clear.right + 40, (clear.top + clear.bottom) / 2});
            overNothing = tipWhenThePauseEnds();
        },
        [&] {
            // The empty part left no tip showing, so this one has to wait for the pause again
            // before the press can put it away.
            hover(editor->buttonText);
            tipOnceShown("the text tool");
            clickItem(editor->buttonText);
            afterPress = tip();
            // The mouse still rests on the pressed item, so even the end of a new pause must not
            // bring the tip back.
            afterPressAndPause = tipWhenThePauseEnds();
            hover(editor->textSizeNumber);
            overLabel = tipWhenThePauseEnds();
            hover(editor->buttonTextSizeIncrease);
            // The label showed nothing, so the next item starts from no tip and its own has to be
            // waited for; it proves that the tips still work after the press.
            afterLabel = tipOnceShown("the text size increase");
        },
        [&] { press(editor->buttonCancel); },
    });
    EXPECT_EQ(beforePause, L"");
    EXPECT_EQ(afterPause, englishText("image_editor.hint_ellipse"));
    EXPECT_EQ(tipOwner, editor->Handle()) << "the tip belongs to the editor";
    for (const Followed& f : followed)
        EXPECT_EQ(f.shown, englishText(f.key)) << f.key << ": the tip follows at once";
    EXPECT_EQ(overNothing, L"");
    EXPECT_EQ(afterPress, L"") << "a press puts the tip away";
    EXPECT_EQ(afterPressAndPause, L"") << "and it stays away over the pressed item";
    EXPECT_EQ(overLabel, L"") << "the text size label explains nothing";
    EXPECT_EQ(afterLabel, englishText("image_editor.hint_text_increase"));
    SetCursorPos(savedCursor.x, savedCursor.y);
    hints.release();
}

TEST(EditorDisplay, ScaledCentredAndMapped)
{
    // A picture that fits keeps its size and is centred: (600 - 200) / 2 = 200 from the left and
    // (400 - 100) / 2 = 150 from the top.
    RECT r = editorDisplayRect(200, 100, 600, 400);
    EXPECT_EQ(r.left, 200);
    EXPECT_EQ(r.top, 150);
    EXPECT_EQ(r.right, 400);
    // The width is the tighter side: 600 / 1200 = 0.5 against 400 / 300, so both sides are halved
    // to 600 by 150, and the top margin is (400 - 150) / 2 = 125.
    r = editorDisplayRect(1200, 300, 600, 400);
    EXPECT_EQ(r.right - r.left, 600);
    EXPECT_EQ(r.bottom - r.top, 150);
    EXPECT_EQ(r.top, 125);
    POINT p{};
    // The way back takes off the margin and divides by the scale: x is 300 / 0.5 = 600, y is (200
    // - 125) / 0.5 = 150.
    ASSERT_TRUE(editorMapPoint(r, 1200, 300, 300, 200, p));
    EXPECT_EQ(p.x, 600);
    EXPECT_EQ(p.y, 150);
    // A point outside the picture is still mapped and not clamped: -10 becomes about -20, and the
    // call returns true. Only an empty rectangle makes it fail.
    ASSERT_TRUE(editorMapPoint(r, 1200, 300, -10, 0, p));
    EXPECT_LT(p.x, 0) << "outside maps outside";
}

} // namespace
