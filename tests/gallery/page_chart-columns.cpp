// The page "chart-columns": the chart of the page "chart" with its column
// dialog open beside it, owned by the page's form and inside it, a column
// moved and one hidden.
#include "Chart_fixture.h"

#include "controls/Ks_column_dialog.h"

#include <memory>

namespace {

// Frees the dialog with the page's form, before the form's window goes.
class DialogHolder : public vcl::TComponent {
public:
    using vcl::TComponent::TComponent;
    std::unique_ptr<KS::TColumnDialog> dialog;
};

void build(vcl::TForm& form)
{
    using namespace KS;
    TPlan* plan = chart_page::build(form, 1, 15, 1);
    auto* holder = new DialogHolder(&form);
    holder->dialog = std::make_unique<TColumnDialog>();
    TColumnDialog& dialog = *holder->dialog;
    dialog.setButtonImages(plan->Images());
    dialog.setStateImages(plan->CheckImages());
    dialog.fill(plan->Columns());
    dialog.listColumns->setSelected(2);
    dialog.moveUp();
    vcl::TListItem done = *dialog.listColumns->item(2);
    done.StateIndex = 0;
    dialog.listColumns->setItem(2, done);
    dialog.Position = vcl::poDesigned;
    // Owned by the page's form and inside it, so that the page's picture shows it.
    SetWindowLongPtrW(dialog.Handle(), GWLP_HWNDPARENT, reinterpret_cast<LONG_PTR>(form.Handle()));
    dialog.setBounds(form.Left() + 380, form.Top() + 120, 260, dialog.Height());
    ShowWindow(dialog.Handle(), SW_SHOWNOACTIVATE);
    dialog.Show();
}

const gallery::PageRegistration page("chart-columns", &build);

} // namespace
