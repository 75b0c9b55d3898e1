// The page "chart-month": the same project in the month scale, quarters
// above and month lines below.
#include "Chart_fixture.h"

namespace {

void build(vcl::TForm& form) { chart_page::build(form, 3, 150, 28); }

const gallery::PageRegistration page("chart-month", &build);

} // namespace
