// The check list box, and the check-list and date-time dialogs as the topics
// window opens them: real modal windows answered by posted clicks and keys.
#include "Control_fixture.h"
#include "Modal_steps.h"
#include "Plugin_fixture.h"
#include "Scripted_ui.h"

#include "gui/dialogs/Gui_date_time_picker.h"
#include "gui/dialogs/Gui_edit_checklist.h"
#include "model/Comments.h"
#include "platform/dx/Dx_check_list_box.h"
#include "platform/dx/Dx_pack.h"
#include "platform/vcl/Date_pickers.h"
#include "platform/vcl/Std_controls.h"

#include <commctrl.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

namespace {

using testing_controls::pressKey;
using testing_controls::pumpMessages;
using testing_controls::runInLoop;

// Rounds down to whole pixels and keeps the rectangle's own coordinates, so the client rectangles
// of the list yield points that clickAt can use as they are.
POINT centre(const RECT& r) { return POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2}; }

// The point must be in client coordinates of the window, because that is what button messages
// carry in their packed position.
void clickAt(HWND window, POINT at)
{
    // Both messages are posted, so they go through the queue like real input, and only the pumping
    // below delivers them. The release carries no MK_LBUTTON because the button is no longer held
    // by then.
    PostMessageW(window, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(at.x, at.y));
    PostMessageW(window, WM_LBUTTONUP, 0, MAKELPARAM(at.x, at.y));
    pumpMessages();
}

// The texts of the list, each with "+" when checked and "-" when not.
std::vector<std::wstring> shownItems(TcxCheckListBox& list)
{
    std::vector<std::wstring> shown;
    for (int i = 0; i < list.ItemCount(); ++i) {
        // LB_GETTEXT takes no buffer length, so a test item must stay below 256 characters, its
        // terminating null included.
        wchar_t text[256]{};
        SendMessageW(list.Handle(), LB_GETTEXT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(text));
        // The mark comes from the control's own state and the text from the list window, so one
        // comparison covers both, also after the window has been recreated.
        shown.push_back((list.Checked(i) ? L"+" : L"-") + std::wstring(text));
    }
    return shown;
}

template <class Form>
Form* activeForm()
{
    // The cast gives null when the active window belongs to another class of form. The tests use
    // that both ways: not null once a dialog is up, null again after it has closed.
    return dynamic_cast<Form*>(vcl::TWinControl::fromHandle(GetActiveWindow()));
}

} // namespace

// ---- The control

using CheckListBoxTest = testing_controls::ControlTest;

// Follows three items through mouse and keyboard and records each OnClickCheck, so that a toggle
// too many or too few shows in the list of indexes at the end.
TEST_F(CheckListBoxTest, ABoxTogglesByClickOnItOrBySpaceAndTheTextOnlySelects)
{
    auto* list = add<TcxCheckListBox>(nullptr, {10, 10, 200, 120});
    std::vector<int> toggled;
    list->OnClickCheck = [&](TcxCheckListBox*, int index) { toggled.push_back(index); };
    list->addItem(L"Architecture", false);
    list->addItem(L"Structure", true);
    list->addItem(L"MEP", false);
    form->Handle();
    ASSERT_TRUE(list->SetFocus());

    clickAt(list->Handle(), centre(list->checkRect(0)));
    EXPECT_TRUE(list->Checked(0));
    EXPECT_EQ(list->ItemIndex(), 0) << "the pressed item becomes the current one";
    const RECT second = list->ItemRect(1);
    // Ten pixels in from the right end of the row lies over the text part, well away from the
    // check box at mid height.
    clickAt(list->Handle(), POINT{second.right - 10, centre(second).y});
    EXPECT_TRUE(list->Checked(1)) << "a click on the text leaves the box";
    EXPECT_EQ(list->ItemIndex(), 1);
    pressKey(list, VK_SPACE);
    EXPECT_FALSE(list->Checked(1));
    EXPECT_EQ(list->ItemIndex(), 1) << "Space is no search for an item";
    // Down moves the current item from 1 to 2, so the next Space has to act on item 2.
    pressKey(list, VK_DOWN);
    pressKey(list, VK_SPACE);
    EXPECT_TRUE(list->Checked(2));
    // One event for each real toggle: the box of 0, Space on 1, Space on 2. Had the click on the
    // text counted as well, the list would read 0, 1, 1, 2.
    EXPECT_EQ(toggled, (std::vector<int>{0, 1, 2}));

    // Set by the program: no event; the states outlive a new window.
    list->setChecked(0, false);
    // Before this the states are off, off, on: item 0 was just cleared by setChecked and item 1 by
    // Space. The new window has to show the same three, and the event count must stay at 3.
    list->RecreateWnd();
    EXPECT_EQ(shownItems(*list), (std::vector<std::wstring>{L"-Architecture", L"-Structure", L"+MEP"}));
    EXPECT_EQ(toggled.size(), 3u);
    list->ClearItems();
    list->addItem(L"new", false);
    EXPECT_FALSE(list->Checked(0)) << "the old states go with the old items";
}

TEST_F(CheckListBoxTest, CheckedAndUncheckedBoxesArePaintedDifferently)
{
    auto* list = add<TcxCheckListBox>(nullptr, {10, 10, 200, 80});
    list->addItem(L"on", true);
    list->addItem(L"off", false);
    form->Handle();
    const RECT on = list->checkRect(0);
    const RECT off = list->checkRect(1);
    // The pixel loop below applies the same offsets to both boxes, which means something only if
    // they are equally wide.
    ASSERT_EQ(on.right - on.left, off.right - off.left);
    // The picture has the size of the control: 200 - 10 = 190 wide and 80 - 10 = 70 high.
    testing_controls::Rendered shot(list->Handle(), 190, 70);
    int differing = 0;
    // Compares the boxes pixel by pixel at equal offsets; each comparison adds 1 where the colours
    // differ. More than four differing pixels are asked for, so a stray one is not taken for a
    // check mark.
    for (int y = 0; y < on.bottom - on.top; ++y)
        for (int x = 0; x < on.right - on.left; ++x)
            differing += shot.at(on.left + x, on.top + y) != shot.at(off.left + x, off.top + y);
    EXPECT_GT(differing, 4) << "the check mark shows";
    // The right edge of a RECT is exclusive, so on.right + 1 lies outside the box, and the corner
    // pixel must differ from that background.
    EXPECT_NE(shot.at(on.left, on.top), shot.at(on.right + 1, on.top)) << "the box has a frame";
}

// ---- The dialogs

class ChecklistDateDialogs : public LoadedPluginTest {
protected:
    // Runs once, before the first test of the suite, and not again for each test.
    static void SetUpTestSuite() { dx::initialize(); }

    void SetUp() override
    {
        LoadedPluginTest::SetUp();
        auto& texts = host::state().texts;
        texts["caption.edit_labels"] = L"Labels";
        texts["caption.edit_related_topic"] = L"Related topics";
        // This text and the one for button.Ok.caption differ on purpose: the check list must show
        // "OK" and the date picker "Okay", which proves which key each dialog reads.
        texts["btn_ok"] = L"OK";
        texts["btn_cancel"] = L"Cancel";
        texts["form.DateTimePicker.caption"] = L"Date and time";
        texts["button.Clear.caption"] = L"Clear";
        texts["button.Ok.caption"] = L"Okay";
        texts["button.Cancel.caption"] = L"Cancel";
        hostWindow = CreateWindowExW(0, L"STATIC", L"host", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 100, 50, 900, 700,
                                     nullptr, nullptr, nullptr, nullptr);
        // The texts above are in place before the plugin loads, and it is given a real top-level
        // window as its host.
        plugin->on_plugin_load(kHandle, 0, hostWindow);
        loaded = true;
        // The host hears of changes only while there are topics.
        plugin->openCommentFile(L"C:\\dialogs-test.bcf");
        plugin->document()->newTopic();
        // Loading, opening the file and adding the topic may all record host calls. They are
        // dropped here so that changesReported counts only what the test itself causes.
        host::state().calls.clear();
    }

    // The base tears down first, while the window handed to the plugin still exists; the window
    // goes last.
    void TearDown() override
    {
        LoadedPluginTest::TearDown();
        DestroyWindow(hostWindow);
    }

    // Counts the recorded calls with either of the two names since the calls were last cleared.
    static size_t changesReported() { return host::callNames({"need_save_vlf", "need_save_changes"}).size(); }

    HWND hostWindow = nullptr;
    ScriptedUi ui;
};

namespace {

// What the user does in the check list: a click on the box of an item, or
// Space on it.
struct Toggle {
    // Position in the list as shown, where offered texts come before chosen ones no longer
    // offered. With "A" offered and "Gone" chosen, index 1 is "Gone".
    int index;
    bool bySpace;
};

} // namespace

// Each case opens the dialog through editChecklist. The step queued beforehand runs inside the
// modal loop, notes what is shown, toggles and closes; the checks follow once the call has
// returned.
TEST_F(ChecklistDateDialogs, CheckListShowsOfferedThenChosenTextsAndAnswersEveryChange)
{
    struct Case {
        const char* name;
        std::vector<std::wstring> all;
        std::vector<std::wstring> selected;
        std::vector<Toggle> toggles;
        WORD closeKey; // Enter: OK, Esc: Cancel, 0: the window's close box
        // Taken as the dialog opens, before any toggle.
        std::vector<std::wstring> shown;
        bool result;
        std::vector<std::wstring> after;
        bool changed; // what the caller sees by comparing with its copy
    };
    // The first case chooses {Gone, B} while the list shows B before Gone. An untouched OK must
    // return true and still leave {Gone, B}, so the order is rewritten only after a real change.
    // In the list order case A and B are checked on top of C and X, giving A, B, C, X.
    const Case cases[] = {
        {"chosen texts no longer offered come last, checked; OK alone changes nothing",
         {L"A", L"B"}, {L"Gone", L"B"}, {}, VK_RETURN,
         {L"-A", L"+B", L"+Gone"}, true, {L"Gone", L"B"}, false},
        {"a text differing only in case shows twice",
         {L"wall", L"Roof"}, {L"Wall"}, {}, VK_RETURN,
         {L"-wall", L"-Roof", L"+Wall"}, true, {L"Wall"}, false},
        {"unchecking alone is a change",
         {L"A", L"B"}, {L"A", L"B"}, {{0, false}}, VK_RETURN,
         {L"+A", L"+B"}, true, {L"B"}, true},
        {"an extra unchecked goes",
         {L"A"}, {L"Gone"}, {{1, true}}, VK_RETURN,
         {L"-A", L"+Gone"}, true, {}, true},
        {"the result is in list order",
         {L"A", L"B", L"C"}, {L"C", L"X"}, {{0, true}, {1, false}}, VK_RETURN,
         {L"-A", L"-B", L"+C", L"+X"}, true, {L"A", L"B", L"C", L"X"}, true},
        {"checked and unchecked again is no change",
         {L"A", L"B"}, {L"B"}, {{0, false}, {0, true}}, VK_RETURN,
         {L"-A", L"+B"}, true, {L"B"}, false},
        {"each checked duplicate adds its text",
         {L"A", L"A"}, {}, {{0, false}, {1, true}}, VK_RETURN,
         {L"-A", L"-A"}, true, {L"A", L"A"}, true},
        {"nothing offered shows the chosen texts",
         {}, {L"P", L"Q"}, {}, VK_RETURN,
         {L"+P", L"+Q"}, true, {L"P", L"Q"}, false},
        {"Cancel keeps the chosen texts",
         {L"A", L"B"}, {L"B"}, {{0, false}, {1, true}}, VK_ESCAPE,
         {L"-A", L"+B"}, false, {L"B"}, false},
        {"closing the window keeps them too",
         {L"A", L"B"}, {L"B"}, {{0, false}}, 0,
         {L"-A", L"+B"}, false, {L"B"}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        host::state().calls.clear();
        // editChecklist changes this copy in place; the case keeps the original, so both can be
        // compared afterwards.
        std::vector<std::wstring> selected = c.selected;
        std::vector<std::wstring> shown;
        // Must be queued before editChecklist, which does not return until the dialog is closed.
        // The step holds references to locals of this loop pass, and they stay alive through that
        // call.
        runInLoop({[&] {
            auto* dialog = activeForm<Tfrm_edit_checklist>();
            ASSERT_NE(dialog, nullptr);
            TcxCheckListBox& list = *dialog->checkList;
            shown = shownItems(list);
            EXPECT_EQ(GetFocus(), list.Handle());
            for (const Toggle& t : c.toggles) {
                if (t.bySpace) {
                    // Space acts on the current item, so the item is made current first; a click
                    // needs no such step because it selects the item it hits.
                    list.setItemIndex(t.index);
                    pressKey(&list, VK_SPACE);
                } else {
                    clickAt(list.Handle(), centre(list.checkRect(t.index)));
                }
            }
            // WM_CLOSE is posted, not sent, so the step finishes first and the modal loop handles
            // the closing afterwards.
            if (c.closeKey)
                pressKey(&list, c.closeKey);
            else
                PostMessageW(dialog->Handle(), WM_CLOSE, 0, 0);
        }});
        const bool result = editChecklist(nullptr, plugin.get(), c.all, selected, false);
        EXPECT_EQ(shown, c.shown);
        EXPECT_EQ(result, c.result);
        EXPECT_EQ(selected, c.after);
        // Vectors compare by order as well as content, so a mere reordering of the chosen texts
        // would count as a change here.
        EXPECT_EQ(selected != c.selected, c.changed);
        EXPECT_EQ(changesReported(), 0u) << "the caller tells the host once it has stored the choice";
        EXPECT_EQ(activeForm<Tfrm_edit_checklist>(), nullptr) << "the dialog is gone";
    }
}

// Opens the dialog once in each mode, reads captions and geometry while it is up, and leaves with
// Esc. The values are checked only after the dialog is gone, from the copies taken in the step.
TEST_F(ChecklistDateDialogs, CheckListCaptionFollowsTheModeAndTheFormKeepsItsSize)
{
    for (const bool related : {false, true}) {
        std::wstring caption, ok, cancel;
        RECT client{}, list{};
        runInLoop({[&] {
            auto* dialog = activeForm<Tfrm_edit_checklist>();
            ASSERT_NE(dialog, nullptr);
            caption = dialog->Caption();
            ok = dialog->buttonOk->Caption();
            cancel = dialog->buttonCancel->Caption();
            GetClientRect(dialog->Handle(), &client);
            GetWindowRect(dialog->checkList->Handle(), &list);
            // GetWindowRect answers in screen coordinates. Mapping from the null window treats the
            // RECT as two points and turns both into client coordinates of the dialog, which the
            // margins below need.
            MapWindowPoints(nullptr, dialog->Handle(), reinterpret_cast<POINT*>(&list), 2);
            pressKey(dialog->checkList, VK_ESCAPE);
        }});
        std::vector<std::wstring> selected;
        editChecklist(nullptr, plugin.get(), {L"A"}, selected, related);
        EXPECT_EQ(caption, related ? L"Related topics" : L"Labels");
        EXPECT_EQ(ok, L"OK");
        EXPECT_EQ(cancel, L"Cancel");
        // With a client width of 396 and margins of 12 on both sides, the list runs from 12 to 384
        // and is 372 wide.
        EXPECT_EQ(client.right, 396);
        EXPECT_EQ(client.bottom, 305);
        EXPECT_EQ(list.left, 12);
        EXPECT_EQ(list.top, 12);
        EXPECT_EQ(client.right - list.right, 12);
    }
}

namespace {

// A date that cannot be encoded fails the test but does not stop it; the value handed back then
// starts from 0, which the picker cases use for "no date".
vcl::TDateTime dateTime(int year, int month, int day, int hour, int minute, int second, int millisecond)
{
    vcl::TDateTime value = 0;
    EXPECT_TRUE(vcl::tryEncodeDateTime({year, month, day, hour, minute, second, millisecond}, value));
    return value;
}

// A point of the calendar that shows the day, found by asking the calendar.
bool pointOfDay(vcl::TMonthCalendar& calendar, int day, POINT& found)
{
    RECT r{};
    GetClientRect(calendar.Handle(), &r);
    // Steps of two pixels are fine enough, since a day cell is larger than that, and they save
    // three quarters of the messages.
    for (int y = r.top; y < r.bottom; y += 2)
        for (int x = r.left; x < r.right; x += 2) {
            MCHITTESTINFO hit{};
            // The size names the first version of the structure, which already holds the point,
            // the hit code and the date, so the control is not asked for the later fields.
            hit.cbSize = MCHITTESTINFO_V1_SIZE;
            hit.pt = POINT{x, y};
            SendMessageW(calendar.Handle(), MCM_HITTEST, 0, reinterpret_cast<LPARAM>(&hit));
            // The hit code is compared whole, not by bits: the days of the neighbouring months
            // also shown carry extra flags, and a 15 from one of them must not match.
            if (hit.uHit == MCHT_CALENDARDATE && hit.st.wDay == day) {
                found = hit.pt;
                return true;
            }
        }
    return false;
}

// The clear action also ends the dialog, so no closing key follows it.
enum class DateAction { none, nextDay, hourUp, clear };

} // namespace

// Runs each case through pickDateTime with a step acting inside its modal loop. The answer must be
// true only if the value differs afterwards: Clear gives true on a date but false where there was
// none.
TEST_F(ChecklistDateDialogs, DatePickerAnswersWhetherTheValueChanged)
{
    // The 589 milliseconds matter: an untouched value must keep them, while a picked day or hour
    // gives a value with 0 milliseconds.
    const vcl::TDateTime due = dateTime(2025, 3, 14, 9, 26, 53, 589);
    struct Case {
        const char* name;
        vcl::TDateTime value;
        DateAction action;
        WORD closeKey; // Enter: OK, Esc: Cancel, 0: the window's close box
        bool result;
        vcl::TDateTime after; // -1: now, to the second
    };
    const Case cases[] = {
        {"untouched OK on a value with milliseconds", due, DateAction::none, VK_RETURN, false, due},
        {"another day keeps the time, to the second", due, DateAction::nextDay, VK_RETURN, true,
         dateTime(2025, 3, 15, 9, 26, 53, 0)},
        {"another hour keeps the day", due, DateAction::hourUp, VK_RETURN, true, dateTime(2025, 3, 14, 10, 26, 53, 0)},
        {"Clear on a date", due, DateAction::clear, 0, true, 0},
        {"Cancel whatever was picked", due, DateAction::nextDay, VK_ESCAPE, false, due},
        {"closing the window", due, DateAction::nextDay, 0, false, due},
        {"no date: OK takes today and now", 0, DateAction::none, VK_RETURN, true, -1},
        {"no date: Clear", 0, DateAction::clear, 0, false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        vcl::TDateTime value = c.value;
        vcl::TDateTime shownTime = 0, shownDay = 0;
        std::wstring caption, clearText, okText;
        // Taken just before opening. Where no date was set, the shown and the returned time are
        // measured against it with five seconds of leeway.
        const vcl::TDateTime opened = vcl::now();
        runInLoop({[&] {
            auto* dialog = activeForm<TFormDateTimePicker>();
            ASSERT_NE(dialog, nullptr);
            caption = dialog->Caption();
            clearText = dialog->buttonClear->Caption();
            okText = dialog->buttonOk->Caption();
            // Both pickers are read before the action, so these values tell what the dialog opened
            // with.
            shownTime = dialog->timePicker->DateTime();
            shownDay = dialog->datePicker->Date();
            switch (c.action) {
            case DateAction::none:
                break;
            case DateAction::nextDay: {
                POINT at{};
                // The literal 15 is the day after the 14th in due, the value of all the cases that
                // use this action.
                ASSERT_TRUE(pointOfDay(*dialog->datePicker, 15, at));
                clickAt(dialog->datePicker->Handle(), at);
                break;
            }
            case DateAction::hourUp:
                // The hour is the first field of the time.
                clickAt(dialog->timePicker->Handle(), POINT{6, dialog->timePicker->ClientHeight() / 2});
                // Up raises the field chosen by the click, so 09:26:53 becomes 10:26:53 on the
                // same day.
                pressKey(dialog->timePicker, VK_UP);
                break;
            case DateAction::clear:
                // BM_CLICK is sent, so the button's handler has run when this returns. The step
                // then leaves at once, because a closing key would go to a dialog already ending.
                SendMessageW(dialog->buttonClear->Handle(), BM_CLICK, 0, 0);
                return;
            }
            // The key goes to whichever control has the focus, since the clicks above may have
            // moved it, and to the form itself when none has.
            if (c.closeKey)
                pressKey(dialog->FocusedControl() ? dialog->FocusedControl() : dialog, c.closeKey);
            else
                PostMessageW(dialog->Handle(), WM_CLOSE, 0, 0);
        }});
        const bool result = pickDateTime(plugin.get(), nullptr, value);
        EXPECT_EQ(caption, L"Date and time");
        EXPECT_EQ(clearText, L"Clear");
        EXPECT_EQ(okText, L"Okay");
        EXPECT_EQ(result, c.result);
        if (c.value == 0) {
            // Today and the time of opening.
            EXPECT_EQ(shownDay, std::floor(opened));
            // A date value counts days and its fraction is the time, so 5.0 / 86400 is five
            // seconds.
            EXPECT_NEAR(shownTime, opened, 5.0 / 86400);
        } else {
            EXPECT_EQ(vcl::isoText(shownDay), L"2025-03-14T00:00:00.000Z");
            // In "2025-03-14T09:26:53" the T is at index 10, so eight characters from index 11 are
            // the time without its milliseconds.
            EXPECT_EQ(vcl::isoText(shownTime).substr(11, 8), L"09:26:53");
        }
        // A negative expectation stands for the current time. The others are compared as text down
        // to the millisecond, which avoids comparing fractions of a day for exact equality.
        if (c.after < 0)
            EXPECT_NEAR(value, opened, 5.0 / 86400);
        else
            EXPECT_EQ(vcl::isoText(value), vcl::isoText(c.after));
        EXPECT_EQ(activeForm<TFormDateTimePicker>(), nullptr) << "the dialog is gone";
    }
}
