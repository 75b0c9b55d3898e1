// The page "menus": a pack popup menu in the style of the topics window's,
// open below its button with its sub-menu open: captioned group headers, check
// marks, a radio group and an edit item, in the ribbon skin of the theme.
#include "Gallery.h"

#include "controls/Ks_captionpanel.h"
#include "controls/Ks_custom_button.h"
#include "framework/Host_api.h"
#include "framework/Ks_window.h"
#include "framework/Update_design.h"

#include <memory>

namespace {

std::unique_ptr<vcl_ks::UpdateDesign> g_design;
TdxPopup* g_popup = nullptr;
KS_custom_button* g_button = nullptr;

template <class T>
T* item(TdxBarManager* manager, const wchar_t* caption)
{
    auto* result = new T(manager);
    result->Caption = caption;
    return result;
}

TdxBarButton* check(TdxBarManager* manager, const wchar_t* caption, bool down, int group = 0)
{
    auto* button = item<TdxBarButton>(manager, caption);
    button->ButtonStyle = bsChecked;
    button->CloseSubMenuOnClick = false;
    button->GroupIndex = group;
    button->setDown(down);
    return button;
}

// Opens the menu once the page shows, then its sub-menu as the keys would.
void CALLBACK openMenu(HWND, UINT, UINT_PTR timer, DWORD)
{
    KillTimer(nullptr, timer);
    if (!g_popup || !g_button || !g_popup->menu())
        return;
    // A press on the button, as the user's: the menu opens below it.
    HWND bar = g_button->Parent()->Handle();
    const LPARAM on = MAKELPARAM(g_button->Left() + 10, g_button->Top() + 10);
    SendMessageW(bar, WM_LBUTTONDOWN, MK_LBUTTON, on);
    SendMessageW(bar, WM_LBUTTONUP, 0, on);
    const std::vector<HWND> windows = g_popup->menu()->openWindows();
    if (windows.empty())
        return;
    SendMessageW(windows.front(), WM_KEYDOWN, VK_UP, 0); // the last item: the sub-menu
    SendMessageW(windows.front(), WM_KEYDOWN, VK_RIGHT, 0); // opens it on the edit
}

void buildMenus(vcl::TForm& form)
{
    auto* bar = new KS_Panel(&form);
    bar->setBounds(0, 0, 680, 34);
    bar->setAlign(vcl::alTop);
    bar->setParent(&form);
    g_button = new KS_custom_button(&form);
    g_button->setBounds(150, 5, 96, 24);
    g_button->setCaption(L"View");
    g_button->WholeBtnDropDown = true;
    g_button->setParent(bar);
    auto* ribbon = new TdxRibbon(&form);
    ribbon->setBounds(0, 0, 0, 0);
    ribbon->setVisible(false);
    ribbon->setParent(&form);

    auto* manager = new TdxBarManager(&form);
    auto* menu = new TdxRibbonPopupMenu(&form);
    menu->setBarManager(manager);
    menu->setRibbon(ribbon);
    menu->ItemLinks.Add(item<TdxBarSeparator>(manager, L"Show"));
    menu->ItemLinks.Add(check(manager, L"Only images", false));
    bool first = true;
    for (const wchar_t* caption : {L"Description", L"Type", L"Author", L"Status", L"Date"}) {
        menu->ItemLinks.Add(check(manager, caption, caption[0] != L'T'), first);
        first = false;
    }
    menu->ItemLinks.Add(check(manager, L"Hide closed topics", true), true);
    menu->ItemLinks.Add(item<TdxBarSeparator>(manager, L"Sort by"));
    for (const wchar_t* caption : {L"Title", L"Creation date", L"Priority"})
        menu->ItemLinks.Add(check(manager, caption, caption[0] == L'C', 1));
    auto* sub = item<TdxBarSubItem>(manager, L"Label");
    menu->ItemLinks.Add(sub, true);
    sub->ItemLinks.Add(item<TdxBarSeparator>(manager, L"Custom text"));
    auto* edit = item<TdxBarEdit>(manager, L"Text");
    edit->Width = 150;
    edit->MaxLength = 25;
    edit->setText(L"Check the railing");
    sub->ItemLinks.Add(edit);
    sub->ItemLinks.Add(check(manager, L"Bottom", false));
    sub->ItemLinks.Add(item<TdxBarButton>(manager, L"Remove label"), true);

    g_popup = new TdxPopup(g_button, ribbon, menu);

    g_design = std::make_unique<vcl_ks::UpdateDesign>(0);
    g_design->applyToChildren(&form);
    form.setColor(static_cast<vcl::TColor>(HostApi::get_gui_color(0, 0)));
    SetTimer(nullptr, 0, 10, &openMenu);
}

gallery::PageRegistration menusPage("menus", &buildMenus);

} // namespace
