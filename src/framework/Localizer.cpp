/*
 * Replaces text keys held in controls and bar items by the host's texts, in place. The two
 * translate methods pick out the supported classes and pass each text through translateText, which
 * asks the host with the stored handle. Since the key is overwritten, the control no longer knows
 * it afterwards.
 */
#include "framework/Localizer.h"

#include "framework/Helpfunctions.h"
#include "framework/Host_api.h"
#include "platform/dx/Dx_controls.h"
#include "platform/vcl/Std_controls.h"

namespace vcl_ks {

std::wstring Localizer::translateText(const std::wstring& text) const
{
    std::string key;
    // A Greek caption on a system whose ANSI code page has no Greek letters fails the round trip
    // and is returned unchanged, without asking the host.
    if (!ansiRoundTrip(text, key))
        return text;
    const wchar_t* translated = HostApi::get_text(m_handle, key.c_str());
    return translated ? translated : L"";
}

void Localizer::translate(vcl::TControl* control) const
{
    using vcl::isExactly;
    // The match is on the exact class, so a class derived from a listed one needs its own branch
    // to be translated.
    if (isExactly<TcxTabControl>(control)) {
        for (std::wstring& tab : static_cast<TcxTabControl*>(control)->Properties.Tabs)
            tab = translateText(tab);
    } else if (isExactly<TdxRibbon>(control)) {
        auto* ribbon = static_cast<TdxRibbon*>(control);
        for (TdxRibbonTab& tab : ribbon->Tabs)
            tab.Caption = translateText(tab.Caption);
        for (TdxRibbonContext& context : ribbon->Contexts)
            context.Caption = translateText(context.Caption);
        ribbon->ApplicationButton.Text = translateText(ribbon->ApplicationButton.Text);
    } else if (isExactly<vcl::TComboBox>(control)) {
        auto* combo = static_cast<vcl::TComboBox*>(control);
        std::vector<std::wstring> items = combo->Items();
        for (std::wstring& item : items)
            item = translateText(item);
        // Replacing the items can lose the selection, so the index is read before and set after.
        // Count and order stay the same: with three items, index 2 still means the third.
        const int index = combo->ItemIndex();
        combo->setItems(items);
        combo->setItemIndex(index);
    } else if (isExactly<TcxColorComboBox>(control)) {
        if (!control->Hint().empty())
            control->setHint(translateText(control->Hint()));
    }
}

void Localizer::translateBars(vcl::TComponent* component) const
{
    using vcl::isExactly;
    // These classes share the base TdxBarItem, where Caption and Hint live, so one cast serves
    // them all. An empty text is left alone and not looked up.
    if (isExactly<TdxBarLargeButton>(component) || isExactly<TdxBarButton>(component) ||
        isExactly<TdxBarSubItem>(component) || isExactly<TdxBarStatic>(component) ||
        isExactly<TdxBarSeparator>(component)) {
        auto* item = static_cast<TdxBarItem*>(component);
        if (!item->Caption.empty())
            item->Caption = translateText(item->Caption);
        if (!item->Hint.empty())
            item->Hint = translateText(item->Hint);
    } else if (isExactly<TdxBarManager>(component)) {
        for (TdxBar& bar : static_cast<TdxBarManager*>(component)->Bars)
            bar.Caption = translateText(bar.Caption);
    }
}

} // namespace vcl_ks
