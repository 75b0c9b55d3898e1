// The page "chart-week": the same project in the week scale, weeks of the
// year below and months above.
#include "Chart_fixture.h"

namespace {

void build(vcl::TForm& form) { chart_page::build(form, 2, 70, 7); }

const gallery::PageRegistration page("chart-week", &build);

} // namespace
