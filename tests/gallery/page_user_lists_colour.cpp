// The pages "value-list", "user-dialog" and "colour-dialog": the value list
// editor over a status list, the user dialog and the colour dialog with its
// editor open, in the host's English texts.
#include "Gallery.h"
#include "Gallery_plugin.h"

#include "controls/Ks_common_grid.h"
#include "framework/Plugin_base.h"
#include "gui/dialogs/Gui_edit_lists.h"
#include "gui/dialogs/Gui_user.h"
#include "model/Comments.h"
#include "plugin/Plugin.h"
#include "platform/dx/Dx_color_dialog.h"
#include "platform/dx/Dx_pack.h"

#include <string>

namespace {

using gallery::pagePlugin;

// The list and its default go into the shared document before the dialog is constructed, so its
// constructor already finds four values. The default "Open" is one of them.
vcl::TForm* makeValueList()
{
    Plugin& plugin = pagePlugin();
    plugin.document()->valueLists[0] = {L"Open", L"In progress", L"Resolved", L"Closed"};
    plugin.document()->defaults[0] = L"Open";
    return new Tfrm_edit_lists(nullptr, 0, &plugin);
}

// The designed client size at the page's place.
void placeAt(vcl::TForm& form, int clientWidth, int clientHeight)
{
    RECT frame{0, 0, clientWidth, clientHeight};
    // Grows the client rectangle by the frame that the form's own styles give it, with no menu.
    // Left and top turn negative, hence the differences below: borders of 8 and a caption of 31 in
    // all would make 366 × 270 into 382 × 309.
    AdjustWindowRectEx(&frame, GetWindowLongW(form.Handle(), GWL_STYLE), FALSE, GetWindowLongW(form.Handle(), GWL_EXSTYLE));
    form.setBounds(20, 20, frame.right - frame.left, frame.bottom - frame.top);
}

void showValueList(vcl::TForm& form)
{
    placeAt(form, 366, 270);
    form.Show();
    // The cast is unchecked; it holds because the registration below pairs this function with
    // makeValueList.
    static_cast<Tfrm_edit_lists&>(form).selectPosition(1);
}

vcl::TForm* makeUserDialog() { return new Tfrm_user(&pagePlugin()); }

void showUserDialog(vcl::TForm& form)
{
    form.Show();
    placeAt(form, 262, 252);
}

dx::TdxColorDialog& pageColorDialog()
{
    // Static, so the dialog outlives the form made from it; the settings below are applied again
    // on each call.
    static dx::TdxColorDialog dialog;
    dialog.Options.ColorPicker.ShowHSLEditors = false;
    dialog.Options.ColorPicker.ShowRGBHexEditor = false;
    dialog.Color = 0xFF3070D0u;
    dialog.CustomColors = {L"ColorA=FF2E8B3A", L"ColorB=80C03030", L"ColorC=FFD09020"};
    return dialog;
}

vcl::TForm* makeColorDialog()
{
    dx::initialize();
    // release() hands the form to the caller, who then owns it.
    return dx::makeColorDialogForm(pageColorDialog(), nullptr, true).release();
}

void showColorDialog(vcl::TForm& form)
{
    form.Show();
    placeAt(form, 390, 320);
}

gallery::PageRegistration valueListPage("value-list", &showValueList, &makeValueList);
gallery::PageRegistration userDialogPage("user-dialog", &showUserDialog, &makeUserDialog);
gallery::PageRegistration colorDialogPage("colour-dialog", &showColorDialog, &makeColorDialog);

} // namespace
