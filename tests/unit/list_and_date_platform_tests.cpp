// The platform's list box, date-time picker and month calendar on real
// windows, and the cancel-mode notice a press sends to the focused control.
#include "Control_fixture.h"

#include "platform/vcl/Date_pickers.h"

#include <commctrl.h>
#include "platform/vcl/List_box.h"
#include "platform/vcl/Std_controls.h"

using namespace vcl;
using testing_controls::ControlTest;
using testing_controls::pumpMessages;

using PlatformListTest = ControlTest;

TEST_F(PlatformListTest, ItemsSelectionAndTopIndexSurviveANewWindow)
{
    // The box is far too low for 30 items, so it can scroll and a top index of 10 is possible.
    auto* list = add<TListBox>(nullptr, {10, 10, 120, 60});
    std::vector<std::wstring> items;
    for (int i = 0; i < 30; ++i)
        items.push_back(L"item " + std::to_wstring(i));
    list->setItems(items);
    form->Handle();
    // Selecting comes before scrolling because a list box may scroll to bring the selected item
    // into view, which would spoil a top index set earlier.
    list->setItemIndex(12);
    list->setTopIndex(10);
    ASSERT_EQ(list->TopIndex(), 10);
    // A window made anew starts empty, so the control has to put back the items, the selection and
    // the scroll position itself.
    list->setStyle(lbOwnerDrawFixed); // a new window
    EXPECT_EQ(list->ItemCount(), 30);
    EXPECT_EQ(list->ItemIndex(), 12);
    EXPECT_EQ(list->TopIndex(), 10);
    wchar_t text[32]{};
    // The question goes to the window, not to the control. That shows the items are stored in the
    // new window, which must keep strings although it is owner-drawn.
    SendMessageW(list->Handle(), LB_GETTEXT, 5, reinterpret_cast<LPARAM>(text));
    EXPECT_STREQ(text, L"item 5");
    list->ClearItems();
    EXPECT_EQ(list->ItemCount(), 0);
}

TEST_F(PlatformListTest, OwnerDrawnItemsAreMeasuredAndDrawnByTheControl)
{
    auto* list = add<TListBox>(nullptr, {10, 10, 120, 100});
    list->setStyle(lbOwnerDrawVariable);
    std::vector<int> measured;
    std::vector<int> drawn;
    // The handlers are set before the items are added, since a list box with variable heights asks
    // for the height of an item as it goes in.
    list->OnMeasureItem = [&](TWinControl*, int index, int& height) {
        measured.push_back(index);
        // Each item gets a height of its own, 20, 21 and 22, so a height given to the wrong item
        // would show.
        height = 20 + index;
    };
    list->OnDrawItem = [&](TWinControl*, int index, const RECT&, TOwnerDrawState) { drawn.push_back(index); };
    form->Handle();
    list->setItems({L"a", L"b", L"c"});
    EXPECT_EQ(measured, (std::vector<int>{0, 1, 2}));
    EXPECT_EQ(list->ItemRect(2).bottom - list->ItemRect(2).top, 22);
    // This paints without waiting for the message loop. Which items are drawn, and how often, is
    // left open.
    UpdateWindow(list->Handle());
    EXPECT_FALSE(drawn.empty());
}

TEST_F(PlatformListTest, PressOnAnotherControlTellsTheFocusedOneWhichWasPressed)
{
    // An edit that notes every control named in a CM_CANCELMODE message and then handles the
    // message as usual.
    struct Listening : TCustomEdit {
        using TCustomEdit::TCustomEdit;
        std::vector<TControl*> pressed;
        void WndProc(TMessage& message) override
        {
            // LParam carries the pressed control as a pointer, which is compared by address below.
            if (message.Msg == CM_CANCELMODE)
                pressed.push_back(reinterpret_cast<TControl*>(message.LParam));
            TCustomEdit::WndProc(message);
        }
    };
    auto* edit = add<Listening>(nullptr, {10, 10, 100, 21});
    auto* list = add<TListBox>(nullptr, {10, 50, 100, 80});
    list->setItems({L"one", L"two"});
    form->Handle();
    ASSERT_TRUE(edit->SetFocus());
    SendMessageW(edit->Handle(), WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(5, 5));
    SendMessageW(edit->Handle(), WM_LBUTTONUP, 0, MAKELPARAM(5, 5));
    EXPECT_TRUE(edit->pressed.empty()); // a press on itself is no notice
    // Press and release are both queued before either is handled, so the release is already
    // waiting when the list reacts to the press.
    PostMessageW(list->Handle(), WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(5, 5));
    PostMessageW(list->Handle(), WM_LBUTTONUP, 0, MAKELPARAM(5, 5));
    pumpMessages();
    // The count must hold before the first entry is read; it also shows that one press gives one
    // notice.
    ASSERT_EQ(edit->pressed.size(), 1u);
    EXPECT_EQ(edit->pressed[0], list);
}

using PlatformDateTest = ControlTest;

TEST_F(PlatformDateTest, PickerValueGoesThroughTheWindowAndSurvivesKindChange)
{
    auto* picker = add<TDateTimePicker>(nullptr, {10, 10, 150, 21});
    int changes = 0;
    picker->OnChange = [&](TComponent*) { ++changes; };
    TDateTime date = 0;
    ASSERT_TRUE(tryEncodeDateTime({2024, 2, 29, 13, 45, 10, 0}, date));
    // The value is set before the form's handle is first asked for, so it has to be handed over
    // when the picker's window is made.
    picker->setDateTime(date);
    form->Handle();
    SYSTEMTIME st{};
    // Reading the window directly shows that it holds the leap day. GDT_VALID means that a date is
    // set at all.
    ASSERT_EQ(SendMessageW(picker->Handle(), DTM_GETSYSTEMTIME, 0, reinterpret_cast<LPARAM>(&st)), GDT_VALID);
    EXPECT_EQ(st.wYear, 2024);
    EXPECT_EQ(st.wMonth, 2);
    EXPECT_EQ(st.wDay, 29);
    EXPECT_DOUBLE_EQ(picker->DateTime(), date);
    // A TDateTime counts days, with the time as a fraction. Cutting 13:45:10 off leaves the whole
    // number that Date() should give.
    EXPECT_DOUBLE_EQ(picker->Date(), static_cast<double>(static_cast<long long>(date)));
    // A time picker shows no date, yet both the day and the time have to come through the change
    // of kind.
    picker->setKind(dtkTime);
    EXPECT_NE(GetWindowLongW(picker->Handle(), GWL_STYLE) & DTS_TIMEFORMAT, 0);
    EXPECT_DOUBLE_EQ(picker->DateTime(), date);

    // The user's change arrives as the picker's notification.
    ASSERT_TRUE(picker->SetFocus());
    for (WORD key : {WORD{VK_RIGHT}, WORD{VK_UP}}) { // the next field, then one step up
        PostMessageW(picker->Handle(), WM_KEYDOWN, key, 1);
        // The two top bits and the repeat count of 1 are what a real key release carries.
        PostMessageW(picker->Handle(), WM_KEYUP, key, 0xC0000001);
    }
    pumpMessages();
    // Which field the arrows reach depends on the time format of the system, so the test asks for
    // a different value, not for a certain one.
    EXPECT_NE(picker->DateTime(), date);
    // More than one notification for a single step is accepted.
    EXPECT_GE(changes, 1);
}

TEST_F(PlatformDateTest, MonthCalendarKeepsTheDayOnly)
{
    auto* calendar = add<TMonthCalendar>(nullptr, {10, 40, 230, 170});
    TDateTime date = 0;
    // The time of 18:00 adds 0.75 of a day, which the calendar is expected to drop.
    ASSERT_TRUE(tryEncodeDateTime({2025, 7, 14, 18, 0, 0, 0}, date));
    calendar->setDate(date);
    form->Handle();
    SYSTEMTIME st{};
    SendMessageW(calendar->Handle(), MCM_GETCURSEL, 0, reinterpret_cast<LPARAM>(&st));
    EXPECT_EQ(st.wDay, 14);
    EXPECT_DOUBLE_EQ(calendar->Date(), static_cast<double>(static_cast<long long>(date)));
}
