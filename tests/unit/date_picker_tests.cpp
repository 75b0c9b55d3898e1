// The library's date picker on real windows: Esc back to the entry date, the
// field height, and its keys as an editor of an editors grid.
#include "Control_fixture.h"

#include "controls/Ks_date_picker.h"
#include "controls/Ks_editors_grid.h"
#include "controls/Ks_line_edit.h"

using namespace vcl;
using testing_controls::ControlTest;
using testing_controls::pressKey;
using testing_controls::pumpMessages;

namespace {

// Midnight at the start of that day. The success flag of tryEncodeDateTime is dropped, so pass
// only dates the calendar has.
TDateTime day(int year, int month, int d)
{
    TDateTime result = 0;
    tryEncodeDateTime({year, month, d, 0, 0, 0, 0}, result);
    return result;
}

} // namespace

using DatePickerTest = ControlTest;

TEST_F(DatePickerTest, EscBringsBackTheEntryDateAndSetsAborted)
{
    auto* picker = add<KS_date_picker>(nullptr, {10, 10, 150, 21});
    auto* other = add<KS_line_edit>(nullptr, {10, 50, 100, 21});
    picker->setDateTime(day(2024, 3, 15));
    // The windows must exist before the focus can move to one.
    form->Handle();
    ASSERT_TRUE(picker->SetFocus());
    EXPECT_FALSE(picker->Aborted());
    // Changed after the focus came in, so the picker holds 2030 while its entry date is still 15
    // March 2024.
    picker->setDateTime(day(2030, 1, 1)); // as the user's change would
    pressKey(picker, VK_ESCAPE);
    EXPECT_DOUBLE_EQ(picker->Date(), day(2024, 3, 15));
    EXPECT_TRUE(picker->Aborted());
    // Aborted stays set until the picker is entered anew, so the focus has to leave first.
    other->SetFocus();
    picker->SetFocus();
    EXPECT_FALSE(picker->Aborted());
}

TEST_F(DatePickerTest, ComboHeightIsTheFieldsHeight)
{
    auto* picker = add<KS_date_picker>(nullptr, {10, 10, 150, 30});
    form->Handle();
    RECT client{};
    GetClientRect(picker->Handle(), &client);
    // 15 although the control was placed 30 high: the bounds do not set the field's height.
    EXPECT_EQ(client.bottom, 15);
    picker->set_combo_height(22);
    GetClientRect(picker->Handle(), &client);
    EXPECT_EQ(client.bottom, 22);
    EXPECT_EQ(picker->ComboHeight(), 22);
}

TEST_F(DatePickerTest, InAGridUpAndDownStepTheDateAndExitKeysLeave)
{
    auto* grid = add<KS_editors_grid>(nullptr, {10, 10, 370, 200});
    grid->setColCount(2);
    grid->setRowCount(4);
    grid->setOptions(grid->Options() | goEditing);
    grid->setColWidths(1, 160);
    // The form owns the picker, yet the test deletes it itself below, to see the grid drop its
    // pointer.
    auto* picker = new KS_date_picker(form.get());
    grid->setColEditors(1, picker);
    std::wstring stored;
    grid->OnCellData = [](KS_standard_grid*, GridCellData& cell) {
        if (cell.column == 1)
            cell.text = L"2024-03-15";
    };
    grid->UpdateView();
    // Each key gets a fresh edit of the cell, because the key before it ended the last edit.
    for (WORD key : {WORD{VK_TAB}, WORD{VK_RETURN}, WORD{VK_ESCAPE}}) {
        grid->setCol(1);
        grid->setRow(1);
        ASSERT_TRUE(grid->SetFocus());
        pressKey(grid, VK_F2);
        ASSERT_TRUE(picker->Focused()) << key;
        EXPECT_DOUBLE_EQ(picker->Date(), day(2024, 3, 15)) << "filled from the cell";
        pressKey(picker, VK_RIGHT);
        const TDateTime before = picker->DateTime();
        // One step up and two down end one step below the start; equal numbers would bring the
        // date back and hide keys that did nothing.
        pressKey(picker, VK_UP);
        pressKey(picker, VK_DOWN);
        pressKey(picker, VK_DOWN);
        EXPECT_TRUE(picker->Focused()) << "Up and Down stay with the picker";
        EXPECT_NE(picker->DateTime(), before);
        pressKey(picker, key);
        pumpMessages();
        EXPECT_FALSE(picker->Focused()) << key;
        EXPECT_TRUE(grid->Focused()) << key;
    }
    delete picker;
    EXPECT_EQ(grid->getColEditors(1), nullptr);
}
