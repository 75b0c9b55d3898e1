// The page "chart": the schedule chart in the day scale, with day names,
// week boxes, shaded weekends, every kind of work and link, date labels,
// the marked range and the pin on the selected row.
#include "Chart_fixture.h"

namespace {

void build(vcl::TForm& form) { chart_page::build(form, 1, 15, 1); }

const gallery::PageRegistration page("chart", &build);

} // namespace
