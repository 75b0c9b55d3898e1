// The page "chart-link": the chart of the page "chart" with a link being
// drawn from the end of "Foundations" to the start of "Services", held over
// its target (pressed and dragged by sent mouse messages, not released).
#include "Chart_fixture.h"

namespace {

void build(vcl::TForm& form)
{
    using namespace KS;
    TPlan* plan = chart_page::build(form, 1, 15, 1);
    TRow* from = plan->Rows[2];
    TRow* to = plan->Rows[8];
    plan->selectCell(from, nullptr);
    plan->selectWork(&from->works[0]);
    plan->Days.scroll(SB_THUMBTRACK, -1);
    const int half = plan->Rows.RowHeight / 2;
    const POINT start{plan->dayToX(from->works[0].stop) - 1, plan->rowToY(from->index) + half};
    const POINT target{plan->dayToX(to->works[0].start) + 2, plan->rowToY(to->index) + half};
    HWND window = plan->Handle();
    SendMessageW(window, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(start.x, start.y));
    SendMessageW(window, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM((start.x + target.x) / 2, target.y));
    SendMessageW(window, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(target.x, target.y));
}

const gallery::PageRegistration page("chart-link", &build);

} // namespace
