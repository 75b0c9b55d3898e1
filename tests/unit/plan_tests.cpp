// The schedule chart in a real window: its scroll bars, and the pixels it
// paints (read back through WM_PRINTCLIENT) for the table, the time axis,
// works, links and the feedback of drags.
#include "Control_fixture.h"

#include "controls/Ks_plan.h"
#include "platform/vcl/Bitmap.h"
#include "platform/vcl/Image_list.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

using namespace KS;
using testing_controls::ControlTest;
using testing_controls::pumpMessages;
using testing_controls::Rendered;

constexpr vcl::TColor background = 0xE0E0E0;
constexpr vcl::TColor belowRows = 0xCCFFCC;
constexpr vcl::TColor barColour = 0x20A020;
constexpr vcl::TColor linkGrey = 0x505050;

uint32_t rgb(vcl::TColor colour) { return vcl::colorToRgb(colour) & 0xFFFFFF; }

// A chart of `rows` plain rows under one root, each with the works the test
// put in `works` for its index.
class PlanTest : public ControlTest {
protected:
    void SetUp() override
    {
        ControlTest::SetUp();
        plan = add<TPlan>(nullptr, RECT{0, 0, 380, 260});
        plan->Colors().setColor(KS_Colors::Background, background);
        plan->setColor(belowRows);
        TColumn& column = plan->Columns().add();
        column.setWidth(100);
        plan->Columns().FixedCount = 0;
        plan->Days.setMax(1000);
        plan->OnGetWorks = [this](TPlan*, TRow& row) {
            const size_t i = static_cast<size_t>(row.index);
            if (i < works.size())
                row.works = works[i];
        };
        plan->OnGetLinks = [this](TPlan* sender, TLinks& list) {
            for (const TLink& wanted : links) {
                TLink& link = list.add();
                link = wanted;
                link.plan = sender;
                auto workOf = [sender](int row) {
                    return row < 0 ? nullptr : &sender->Rows[static_cast<size_t>(row)]->works[0];
                };
                link.work1 = workOf(wanted.row1);
                link.work2 = workOf(wanted.row2);
            }
        };
        pumpMessages();
    }

    void build(int count)
    {
        root = std::make_unique<Smp_Tree>();
        auto* top = new Smp_Node_Ex;
        top->setExpanded(true);
        root->addRoot(top);
        for (int i = 1; i < count; ++i)
            top->appendChild(new Smp_Node_Ex);
        plan->setRoot(top);
        pumpMessages();
    }

    std::unique_ptr<Rendered> render()
    {
        pumpMessages();
        return std::make_unique<Rendered>(plan->Handle(), plan->ClientWidth(), plan->ClientHeight());
    }

    int rowMiddle(int index) const { return plan->rowToY(index) + plan->Rows.RowHeight / 2; }

    TPlan* plan = nullptr;
    std::unique_ptr<Smp_Tree> root;
    std::vector<std::vector<TWork>> works;
    std::vector<TLink> links;
};

TEST_F(PlanTest, ScrollBarsShowBothRanges)
{
    build(20);
    SCROLLINFO info{};
    info.cbSize = sizeof info;
    info.fMask = SIF_ALL;
    ASSERT_TRUE(GetScrollInfo(plan->Handle(), SB_HORZ, &info));
    EXPECT_EQ(info.nMin, 0);
    EXPECT_EQ(info.nMax, 1000);
    EXPECT_EQ(info.nPos, 0);
    EXPECT_EQ(static_cast<int>(info.nPage), plan->Days.Last - plan->Days.Position + 1);
    EXPECT_TRUE(plan->Days.BarNeeded);
    // The days that fit the chart, after the margin.
    EXPECT_EQ(plan->Days.Last, (plan->ClientWidth() - 100 - 20) / 19);

    ASSERT_TRUE(GetScrollInfo(plan->Handle(), SB_VERT, &info));
    EXPECT_EQ(info.nMax, 20);
    EXPECT_EQ(static_cast<int>(info.nPage), plan->Rows.Last - plan->Rows.Position + 1);
    EXPECT_EQ(plan->Rows.Last, (plan->ClientHeight() - 50) / 24);

    // Pages down stop where the last row stays at the bottom.
    for (int i = 0; i < 5; ++i)
        plan->Rows.scroll(SB_PAGEDOWN, 0);
    EXPECT_EQ(plan->Rows.Last, 20);
    EXPECT_EQ(plan->Rows.Position, 20 - (plan->ClientHeight() - 50) / 24);
    ASSERT_TRUE(GetScrollInfo(plan->Handle(), SB_VERT, &info));
    EXPECT_EQ(info.nPos, plan->Rows.Position);

    // A last day before the page's end: the axis stays at the first day.
    plan->Days.scroll(SB_THUMBTRACK, 30);
    EXPECT_EQ(plan->Days.Position, 30);
    plan->Days.setMin(2);
    plan->Days.setMax(5);
    EXPECT_EQ(plan->Days.Position, 2);
    EXPECT_FALSE(plan->Days.BarNeeded);
    ASSERT_TRUE(GetScrollInfo(plan->Handle(), SB_HORZ, &info));
    EXPECT_EQ(info.nPos, 2);
}

TEST_F(PlanTest, SelectingScrollsTheRowAndTheWorkIntoView)
{
    works.assign(30, {TWork{200, 210, barColour, 0, 1}});
    build(30);
    TRow* row = plan->Rows[25];
    ASSERT_TRUE(plan->selectCell(row, nullptr));
    EXPECT_EQ(plan->Rows.Last, 26); // the next row down is partly visible
    EXPECT_LE(plan->Rows.Position, 25);
    ASSERT_TRUE(plan->selectCell(plan->Rows[1], nullptr));
    EXPECT_EQ(plan->Rows.Position, 1);

    ASSERT_TRUE(plan->selectWork(&row->works[0]));
    EXPECT_EQ(plan->Days.Position, 200 + 0 - (plan->ClientWidth() - 120) / 19 + 1);
    EXPECT_LE(plan->Days.Position, 200);
    EXPECT_GE(plan->Days.Last, 200);
}

TEST_F(PlanTest, DayColumnsAndTheEndOfTheList)
{
    build(3);
    auto picture = render();
    const int y = rowMiddle(1);
    const int dw = plan->Days.DayWidth;
    // Monday to Friday white, the weekend shaded, a strong line after Sunday.
    EXPECT_EQ(picture->colour(plan->dayToX(0) + 5, y), rgb(vcl::clWhite));
    EXPECT_EQ(picture->colour(plan->dayToX(4) + 5, y), rgb(vcl::clWhite));
    EXPECT_EQ(picture->colour(plan->dayToX(5) + 5, y), rgb(shiftColor(background, 5)));
    EXPECT_EQ(picture->colour(plan->dayToX(6) + 5, y), rgb(shiftColor(background, 5)));
    EXPECT_EQ(picture->colour(plan->dayToX(0) + dw - 1, y), rgb(plan->lineColour()));
    EXPECT_EQ(picture->colour(plan->dayToX(6) + dw - 1, y), rgb(plan->strongLineColour()));
    EXPECT_NE(plan->lineColour(), plan->strongLineColour());

    // Below the last row: the control's colour, the axis closed by a strong line.
    const int bottom = 3 * 24 + 50 - 1;
    EXPECT_EQ(picture->colour(50, bottom + 10), rgb(belowRows));
    EXPECT_EQ(picture->colour(plan->dayToX(1) + 5, bottom + 10), rgb(belowRows));
    EXPECT_EQ(picture->colour(plan->dayToX(1) + 5, bottom), rgb(plan->strongLineColour()));
}

TEST_F(PlanTest, ANarrowControlPaintsOnlyTheTable)
{
    plan->Columns().add().setWidth(400);
    build(2);
    auto picture = render();
    ASSERT_LT(plan->ClientWidth(), plan->Columns().total);
    // The second column's cells run to the right edge, in the cell colour.
    EXPECT_EQ(picture->colour(plan->ClientWidth() - 3, rowMiddle(1)), rgb(background));
}

TEST_F(PlanTest, CellsDisabledAndChecked)
{
    TColumn& text = plan->Columns().add();
    text.setWidth(60);
    text.Editor = etText;
    TColumn& check = plan->Columns().add();
    check.setWidth(40);
    check.Editor = etBool;
    plan->OnCellSetData = [&](TPlan*, TCell& cell) {
        cell.disabled = cell.row->index == 1;
        cell.checked = true;
    };
    build(3);
    auto plain = render();
    // A text column's cells are white unless disabled.
    EXPECT_EQ(plain->colour(text.Left + 30, rowMiddle(2)), rgb(vcl::clWhite));
    EXPECT_EQ(plain->colour(text.Left + 30, rowMiddle(1)), rgb(background));
    // No images: no check box.
    const int cx = check.Left + 20, cy = plan->rowToY(2) + plan->Rows.Pad + (24 - plan->Rows.Pad) / 2;
    EXPECT_EQ(plain->colour(cx, cy), rgb(vcl::clWhite));

    auto* images = new vcl::TImageList(form.get());
    std::vector<uint32_t> red(16 * 16, 0xFFFF0000u);
    images->addPremultiplied(red.data(), 16, 16);
    plan->setImages(images);
    plan->setImageIndex(iiChecked, 0);
    plan->invalidate();
    auto withImages = render();
    EXPECT_EQ(withImages->colour(cx, cy), rgb(vcl::clRed));

    // The list's end clears the property: nothing is drawn with it.
    delete images;
    EXPECT_EQ(plan->Images(), nullptr);
    plan->invalidate();
    auto after = render();
    EXPECT_EQ(after->colour(cx, cy), rgb(vcl::clWhite));
}

TEST_F(PlanTest, WorksBarsMilestonesAndSummaries)
{
    works = {
        {TWork{2, 12, barColour, 0, 1}},        // starts before the first visible day
        {TWork{0, 3, barColour, 0, 2}},         // ends before it
        {TWork{9, 9, barColour, 0, 3}},         // a milestone
        {TWork{6, 14, clNone, 1, 4}},           // a summary of no colour
        {TWork{6, 6, barColour, 1, 5}},         // a summary of no length
    };
    build(5);
    plan->Days.setPosition(5);
    auto picture = render();
    const int margin = plan->Columns().total + 5; // inside the left margin: day 4
    EXPECT_EQ(plan->dayAt(margin), 4);
    EXPECT_EQ(picture->colour(margin, rowMiddle(0)), rgb(barColour));
    EXPECT_EQ(picture->colour(margin, rowMiddle(1)), rgb(vcl::clWhite));
    // Day 5 is a Saturday: the bar is paler there.
    EXPECT_EQ(picture->colour(plan->dayToX(5) + 5, rowMiddle(0)), rgb(mixColors(barColour, vcl::clWhite, 0)));

    const RECT m = plan->barRect(plan->Rows[2]->works[0], 0);
    const int my = (m.top + m.bottom) / 2;
    EXPECT_EQ(picture->colour(m.left, my), rgb(0x808080));
    EXPECT_EQ(picture->colour(m.left + 3, my - 10), rgb(vcl::clWhite));

    // The summary is a grey hatch on what lies below it.
    const RECT s = plan->barRect(plan->Rows[3]->works[0], 0);
    int grey = 0, white = 0;
    for (int x = s.left + 2; x < s.left + 30; ++x)
        for (int yy = s.top + 4; yy < s.bottom - 6; ++yy) {
            const uint32_t c = picture->colour(x, yy);
            grey += c == rgb(0xD2D2D2);
            white += c == rgb(vcl::clWhite);
        }
    EXPECT_GT(grey, 5);
    EXPECT_GT(white, 10);
    // The summary of no length draws nothing.
    const RECT z = plan->barRect(plan->Rows[4]->works[0], 0);
    EXPECT_EQ(picture->colour(z.left + 3, (z.top + z.bottom) / 2), rgb(shiftColor(background, 5))); // a Sunday
}

TEST_F(PlanTest, LinksTailsAndButtons)
{
    works = {{TWork{1, 3, barColour, 0, 1}}, {TWork{10, 12, barColour, 0, 2}}, {TWork{3, 5, barColour, 0, 3}}};
    TLink shortOne;
    shortOne.type1 = ltStop;
    shortOne.day1 = 3;
    shortOne.row1 = 0;
    shortOne.type2 = ltStart;
    shortOne.day2 = 10;
    shortOne.row2 = 1;
    shortOne.span = 4; // three days short of day2
    shortOne.colour = linkGrey;
    TLink exact = shortOne;
    exact.row2 = 2;
    exact.day2 = 3;
    exact.span = 0;
    TLink hidden = shortOne;
    hidden.row1 = -1;
    hidden.colour = vcl::clRed;
    links = {shortOne, exact, hidden};
    build(3);
    auto picture = render();

    // The tail: dots from the arrow's end to day2, three days long.
    const int y = rowMiddle(1);
    const int from = plan->dayToX(7) - 1, to = plan->dayToX(10);
    int dots = 0, gaps = 0;
    for (int x = from + 2; x < to; ++x) {
        const uint32_t c = picture->colour(x, y);
        dots += c == rgb(linkGrey);
        gaps += c != rgb(linkGrey);
    }
    EXPECT_GT(dots, 10);
    EXPECT_GT(gaps, 10);
    EXPECT_NE(picture->colour(to + 3, y), rgb(linkGrey));
    EXPECT_EQ(to - from - 1, 3 * 19);
    // A link with a hidden end draws nothing in its colour.
    for (int x = plan->Columns().total; x < plan->ClientWidth(); ++x)
        EXPECT_NE(picture->colour(x, rowMiddle(0) + 1), rgb(vcl::clRed));

    // Highlighted links get buttons only when there are images.
    ASSERT_TRUE(plan->selectWork(&plan->Rows[0]->works[0]));
    EXPECT_TRUE(plan->Links[0].highlighted);
    render();
    EXPECT_TRUE(plan->LinkButtons().empty());
    auto* images = new vcl::TImageList(form.get());
    std::vector<uint32_t> blue(16 * 16, 0xFF0000FFu);
    images->addPremultiplied(blue.data(), 16, 16);
    plan->setImages(images);
    plan->setImageIndex(iiLink, 0);
    auto withButtons = render();
    ASSERT_EQ(plan->LinkButtons().size(), 2u);
    const RECT b = plan->LinkButtons()[0].rect;
    EXPECT_EQ(b.right - b.left, 16);
    EXPECT_EQ(withButtons->colour(b.left + 8, b.top + 8), rgb(vcl::clBlue));
}

TEST_F(PlanTest, DragFeedbackByMode)
{
    works = {{TWork{2, 5, barColour, 0, 1}}, {TWork{7, 7, barColour, 0, 2}}};
    build(3);
    ASSERT_TRUE(plan->selectWork(&plan->Rows[0]->works[0]));
    auto still = render();

    // A move by 0 days shows nothing over the picture.
    plan->mouseMode = 2;
    plan->drag.offset = 0;
    {
        auto same = render();
        for (int x = plan->Columns().total; x < plan->ClientWidth(); x += 3)
            for (int y = 50; y < plan->ClientHeight(); y += 3)
                ASSERT_EQ(same->colour(x, y), still->colour(x, y)) << x << "," << y;
    }
    // A move by 3 days: a black frame where the bar would go.
    plan->drag.offset = 3;
    const RECT moved = plan->barRect(plan->Rows[0]->works[0], 3);
    auto move = render();
    EXPECT_EQ(move->colour(moved.left, moved.top + 4), rgb(vcl::clBlack));
    EXPECT_EQ(move->colour(moved.right - 1, moved.bottom - 2), rgb(vcl::clBlack));
    EXPECT_NE(still->colour(moved.right - 1, moved.bottom - 2), rgb(vcl::clBlack));

    // A link drag: a line down from the start, across to the target.
    plan->mouseMode = 1;
    plan->drag = TDragState{};
    plan->drag.startDay = 5;
    plan->drag.startRow = 0;
    plan->drag.day = 12;
    plan->drag.row = 2;
    plan->drag.dropValid = true;
    auto link = render();
    EXPECT_EQ(link->colour(plan->dayToX(5), rowMiddle(1)), rgb(vcl::clBlack));
    EXPECT_EQ(link->colour(plan->dayToX(9), rowMiddle(2)), rgb(vcl::clBlack));
    EXPECT_EQ(link->colour(plan->dayToX(12) - 2, rowMiddle(2) + 2), rgb(vcl::clBlack));

    // Column borders: dotted for a resize, three pixels for a move.
    plan->mouseMode = 3;
    plan->drag.lineX = 60;
    auto resize = render();
    int black = 0;
    for (int y = 0; y < 50 + 24 * 3; ++y)
        black += resize->colour(60, y) == rgb(vcl::clBlack);
    EXPECT_GT(black, 20);
    EXPECT_LT(black, 50 + 24 * 3 - 20);
    plan->mouseMode = 4;
    auto insert = render();
    for (int x = 59; x <= 61; ++x)
        EXPECT_EQ(insert->colour(x, 70), rgb(vcl::clBlack)) << x;
    EXPECT_NE(insert->colour(63, 70), rgb(vcl::clBlack));
}

TEST_F(PlanTest, CaptionsAreMeasuredBeforeAndAfterTheWindowAlike)
{
    auto* loose = new TPlan(form.get());
    loose->Font().Assign(plan->Font());
    ASSERT_FALSE(loose->HandleAllocated());
    TColumn& before = loose->Columns().add();
    before.setCaption(L"Planned start\nof the work");
    TColumn& shown = plan->Columns().add();
    shown.setCaption(L"Planned start\nof the work");
    EXPECT_GT(before.Width(), 40);
    EXPECT_EQ(before.Width(), shown.Width());
    // The mask wins when it is wider; a default width wins over both.
    shown.setMask(L"WWWWWWWWWWWWWWWWWWWWWWWW");
    EXPECT_GT(shown.Width(), before.Width());
    shown.DefaultWidth = 33;
    shown.restoreWidth();
    EXPECT_EQ(shown.Width(), 33);
    // Widths add up to the table's width, hidden columns left out.
    EXPECT_EQ(plan->Columns().total, 100 + 33);
    shown.setVisible(false);
    EXPECT_EQ(plan->Columns().total, 100);
}

TEST_F(PlanTest, WidthsBelowOneNeverDivideByZero)
{
    works = {{TWork{1, 4, barColour, 0, 1}}};
    build(4);
    plan->Days.DayWidth = 0;
    plan->Days.Step = 0;
    plan->Rows.RowHeight = 0;
    plan->Days.recalc();
    plan->Rows.recalc();
    auto picture = render();
    EXPECT_GE(plan->dayAt(plan->ClientWidth()), 0);
    EXPECT_GE(plan->rowAt(plan->ClientHeight()), 0);
}

} // namespace

namespace {

TEST_F(PlanTest, RepaintsOfTheBufferAndWindowMessages)
{
    build(3);
    render();
    EXPECT_FALSE(plan->isDirty());
    // Row, span and point invalidations only refresh the window.
    plan->invalidateRow(*plan->Rows[1]);
    plan->invalidateRowChart(*plan->Rows[1]);
    plan->invalidateSpan(POINT{150, 60}, POINT{200, 90});
    plan->invalidateAround(POINT{150, 60}, 8);
    EXPECT_FALSE(plan->isDirty());
    plan->invalidateChart();
    EXPECT_TRUE(plan->isDirty());
    render();
    EXPECT_FALSE(plan->isDirty());
    plan->invalidateColumns();
    EXPECT_TRUE(plan->isDirty());

    // During a drag the buffer is copied as it is until something marks it.
    render();
    plan->mouseMode = 4;
    plan->drag.lineX = -10;
    plan->setColor(0x00FFFF);
    auto stale = render();
    EXPECT_EQ(stale->colour(50, plan->ClientHeight() - 5), rgb(belowRows));
    plan->invalidateColumns();
    auto fresh = render();
    EXPECT_EQ(fresh->colour(50, plan->ClientHeight() - 5), rgb(0x00FFFF));

    EXPECT_EQ(SendMessageW(plan->Handle(), WM_GETDLGCODE, 0, 0), DLGC_WANTARROWS | DLGC_WANTTAB | DLGC_WANTCHARS);
    {
        // The frame: dark top and left edges, light bottom and right ones.
        plan->Colors().setColor(KS_Colors::BorderLo, 0x102030);
        plan->Colors().setColor(KS_Colors::BorderHi, 0x405060);
        const int w = plan->Width(), h = plan->Height();
        vcl::TBitmap whole(w, h);
        SendMessageW(plan->Handle(), WM_PRINT, reinterpret_cast<WPARAM>(whole.Canvas().Handle()),
                     PRF_NONCLIENT | PRF_CLIENT);
        auto at = [&](int x, int y) {
            const uint32_t p = whole.ScanLine(y)[x];
            return (p >> 16 & 0xFF) | (p & 0xFF00) | (p & 0xFF) << 16;
        };
        EXPECT_EQ(at(0, h / 2), 0x102030u);
        EXPECT_EQ(at(w / 2, 0), 0x102030u);
        EXPECT_EQ(at(w - 1, h / 2), 0x405060u);
        EXPECT_EQ(at(w / 2, h - 1), 0x405060u);
    }

    // The back buffer grows with the window and never shrinks.
    const int width = plan->backBuffer().Width(), height = plan->backBuffer().Height();
    EXPECT_GE(width, plan->ClientWidth());
    plan->setBounds(0, 0, 200, 150);
    pumpMessages();
    EXPECT_EQ(plan->backBuffer().Width(), width);
    EXPECT_EQ(plan->backBuffer().Height(), height);
    plan->setBounds(0, 0, 390, 290);
    pumpMessages();
    EXPECT_GE(plan->backBuffer().Height(), plan->ClientHeight());
    EXPECT_GT(plan->backBuffer().Height(), height);
}

TEST_F(PlanTest, HeaderBalloonDateLabelsAndRangeMarker)
{
    build(3);
    plan->mouseMode = 5;
    plan->headerHoverDay = 3;
    plan->headerHoverText = L"";
    plan->balloonColour = 0x00FFFF;
    plan->DateLabels = {{vcl::clRed, 9}};
    plan->RangeMarker.shown = true;
    plan->RangeMarker.first = 1;
    plan->RangeMarker.last = 4;
    plan->invalidate();
    auto picture = render();
    // The balloon covers the week box of the hovered day.
    EXPECT_EQ(picture->colour(plan->dayToX(0) + 3, 5), rgb(0x00FFFF));
    EXPECT_EQ(picture->colour(plan->dayToX(6) + 10, 5), rgb(0x00FFFF));
    // The date label runs down from below the middle line.
    EXPECT_EQ(picture->colour(plan->dayToX(9), rowMiddle(1)), rgb(vcl::clRed));
    // The range marker on the middle line between its two ends.
    EXPECT_EQ(picture->colour(plan->dayToX(2) + 5, 25), rgb(0x4FD091));
    EXPECT_NE(picture->colour(plan->dayToX(6) + 5, 25), rgb(0x4FD091));
}

TEST_F(PlanTest, ReferencesEndWithTheirComponents)
{
    auto* work = new vcl::TPopupMenu(form.get());
    auto* shared = new vcl::TPopupMenu(form.get());
    plan->setPopup(piWork, work);
    plan->setPopup(piLink, shared);
    plan->setPopup(piPlan, shared);
    // Replacing one slot's menu keeps the other slot's notification.
    plan->setPopup(piLink, nullptr);
    delete shared;
    EXPECT_EQ(plan->Popup(piPlan), nullptr);
    delete work;
    EXPECT_EQ(plan->Popup(piWork), nullptr);

    auto* checks = new vcl::TImageList(form.get());
    plan->setCheckImages(checks);
    delete checks;
    EXPECT_EQ(plan->CheckImages(), nullptr);
}

} // namespace

namespace {

TEST_F(PlanTest, LinksAreDashedOverNonWorkingDays)
{
    works = {{TWork{1, 3, barColour, 0, 1}}, {TWork{8, 10, barColour, 0, 2}}};
    TLink across;
    across.type1 = ltStop;
    across.day1 = 3;
    across.row1 = 0;
    across.type2 = ltStop;
    across.day2 = 10;
    across.row2 = 1;
    across.span = 7; // across the weekend of days 5 and 6, then down
    across.colour = linkGrey;
    links = {across};
    for (bool dashed : {false, true}) {
        SCOPED_TRACE(dashed);
        links[0].dashNonWorking = dashed;
        build(2);
        auto picture = render();
        const int y = rowMiddle(0);
        auto count = [&](int firstDay, int lastDay) {
            int grey = 0;
            for (int x = plan->dayToX(firstDay) + 1; x < plan->dayToX(lastDay + 1) - 1; ++x)
                grey += picture->colour(x, y) == rgb(linkGrey);
            return grey;
        };
        const int weekend = plan->dayToX(7) - plan->dayToX(5) - 2;
        EXPECT_EQ(count(4, 4), 19 - 2); // a working day: solid
        if (dashed) {
            EXPECT_GT(count(5, 6), 5);
            EXPECT_LT(count(5, 6), weekend - 5);
        } else {
            EXPECT_EQ(count(5, 6), weekend);
        }
    }
}

} // namespace
