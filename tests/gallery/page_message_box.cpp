// The page "message-box": the library's message box with four buttons, an
// icon, two lines of text and the "don't show again" check box, shown
// modeless over the page, which owns it.
#include "Gallery.h"

#include "controls/Messagedialog.h"

#include <memory>

namespace {

// Deletes the box with the page form.
class BoxKeeper : public vcl::TComponent {
public:
    using vcl::TComponent::TComponent;
    std::unique_ptr<Tdlg_message> box;
};

void buildMessageBox(vcl::TForm& form)
{
    auto* keeper = new BoxKeeper(&form);
    keeper->box.reset(vcl::create<Tdlg_message>());
    Tdlg_message& box = *keeper->box;
    box.Position = vcl::poDesigned;
    box.check_dont_show->Show();
    box.prepare(L"The file \"totals.xlsx\" cannot be written.\nIt may be open in another program.", L"Export", 0x33,
                L"Help", L"Retry|Skip|", Tdlg_message::noColor);
    SetWindowLongPtrW(box.Handle(), GWLP_HWNDPARENT, reinterpret_cast<LONG_PTR>(form.Handle()));
    box.setBounds(form.Left() + 80, form.Top() + 120, box.Width(), box.Height());
    ShowWindow(box.Handle(), SW_SHOWNOACTIVATE);
}

gallery::PageRegistration messageBoxPage("message-box", &buildMessageBox);

} // namespace
