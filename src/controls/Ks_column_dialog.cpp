#include "controls/Ks_column_dialog.h"

#include "base/Ks_localization.h"
#include "controls/Control_building.h"
#include "controls/Ks_plan.h"
#include "controls/Shown_text.h"
#include "platform/vcl/Ui_service.h"

#include <algorithm>
#include <cstdint>
#include <vector>

namespace KS {

namespace {

constexpr int kLocked = KS_column_chooser_list::Locked;

// Text ids of the dialog in the library table.
constexpr int kTextOk = 18;
constexpr int kTextCancel = 19;
constexpr int kTextName = 1;
constexpr int kTextCaption = 88;
constexpr int kTextUp = 89;
constexpr int kTextDown = 90;
constexpr int kTextDefaults = 91;

vcl::TButton* button(vcl::TWinControl* parent, vcl::TComponent* owner, int left, const std::wstring& caption)
{
    auto* b = new vcl::TButton(owner);
    b->setBounds(left, 0, 90, 25);
    b->setCaption(caption);
    b->setParent(parent);
    return b;
}

// RAII for a registry key.
class RegistryKey {
public:
    RegistryKey(HKEY root, const wchar_t* path)
    {
        if (RegCreateKeyExW(root, path, 0, nullptr, 0, KEY_SET_VALUE, nullptr, &m_key, nullptr) != ERROR_SUCCESS)
            m_key = nullptr;
    }
    ~RegistryKey()
    {
        if (m_key)
            RegCloseKey(m_key);
    }
    RegistryKey(const RegistryKey&) = delete;
    RegistryKey& operator=(const RegistryKey&) = delete;
    HKEY handle() const { return m_key; }

private:
    HKEY m_key = nullptr;
};

void putInt32(std::vector<uint8_t>& bytes, int32_t value)
{
    const auto v = static_cast<uint32_t>(value);
    for (int shift = 0; shift < 32; shift += 8)
        bytes.push_back(static_cast<uint8_t>(v >> shift));
}

} // namespace

TColumnDialog::TColumnDialog(vcl::TComponent* owner) : TSizeForm(owner)
{
    BorderIcons = vcl::biSystemMenu;
    Position = vcl::poMainFormCenter;
    setCaption(getLibraryText(kTextCaption));

    panelBottom = sidePanel(this, this, nullptr, vcl::alBottom, 33);
    panelBottom->Tag = 2;
    panelBottom->setBorderWidth(4);
    panelBottom->setParentColor(true);
    panelButtons = sidePanel(this, panelBottom, nullptr, vcl::alRight, 195);
    panelButtons->Tag = -1;
    panelButtons->setParentColor(true);
    buttonOk = button(panelButtons, this, 0, getLibraryText(kTextOk));
    buttonOk->Default = true;
    buttonOk->ModalResult = vcl::mrOk;
    buttonCancel = button(panelButtons, this, 100, getLibraryText(kTextCancel));
    buttonCancel->Cancel = true;
    buttonCancel->ModalResult = vcl::mrCancel;
    panelLine = sidePanel(this, this, nullptr, vcl::alBottom, 2);
    panelLine->setBevelOuter(vcl::bvLowered);
    panelTools = sidePanel(this, this, nullptr, vcl::alRight, 32);
    panelTools->Tag = 1;
    panelTools->setBorderWidth(2);
    panelTools->setShowHint(true);
    panelToolsLine = sidePanel(this, this, nullptr, vcl::alRight, 2);
    panelToolsLine->setBevelOuter(vcl::bvLowered);
    panelList = sidePanel(this, this, nullptr, vcl::alClient, 0);
    panelList->Tag = 1;

    listColumns = new KS_column_chooser_list(this);
    listColumns->setAlign(vcl::alClient);
    listColumns->DoubleBuffered = true;
    listColumns->setParentColor(false);
    listColumns->Columns = {vcl::TListColumn{L"", 25, false}, vcl::TListColumn{getLibraryText(kTextName), 100, true}};
    listColumns->setParent(panelList);
    listColumns->showStateImages(nullptr); // until the owner gives its own
    listColumns->OnSelectItem = [this](vcl::TListView*, int item, bool selected) {
        if (selected)
            updateButtons(item);
    };
    setActiveControl(listColumns);
    listColumns->OnToggled = [this](int item) { toggleLinked(item); };
    listColumns->OnMoved = [this](int, int to) { updateButtons(to); };

    // Made top to bottom: each new alTop button goes below the last.
    auto tool = [this](int height, int image, KS_BUTTON_POS position, int hint) {
        auto* b = new KS_custom_button(this);
        b->setBounds(0, 1000, 28, height);
        b->setAlign(vcl::alTop);
        b->setImageIndex(image);
        b->Position = position;
        b->Vertical = true;
        if (hint >= 0)
            b->setHint(getLibraryText(hint));
        b->setParent(panelTools);
        return b;
    };
    buttonUp = tool(28, 2, BP_LEFT, kTextUp);
    buttonUp->OnClick = [this](vcl::TComponent*) { moveUp(); };
    buttonDown = tool(28, 3, BP_RIGHT, kTextDown);
    buttonDown->OnClick = [this](vcl::TComponent*) { moveDown(); };
    buttonSeparator = tool(8, -1, BP_NONE, -1);
    buttonSeparator->setEnabled(false);
    buttonSeparator->setSeparator(true);
    buttonDefaults = tool(28, 4, BP_NONE, kTextDefaults);
    buttonDefaults->OnClick = [this](vcl::TComponent*) { restoreDefaults(); };
}

bool TColumnDialog::execute() { return ui::uiService().showModal(*this) == vcl::mrOk; }

TColumn* TColumnDialog::columnOf(int item) const
{
    const vcl::TListItem* entry = listColumns->item(item);
    return entry ? reinterpret_cast<TColumn*>(entry->Data) : nullptr;
}

void TColumnDialog::fill(TColumns& columns)
{
    m_columns = &columns;
    m_restoreWidths = false;
    listColumns->clearItems();
    for (int i = 0; i < static_cast<int>(columns.count()); ++i) {
        const int item = addItem(columns[i]);
        if (i == 0) {
            vcl::TListItem entry = *listColumns->item(item);
            entry.StateIndex += kLocked;
            listColumns->setItem(item, entry);
        }
        if (listColumns->Selected() < 0)
            listColumns->setSelected(item);
    }
    updateButtons(listColumns->Selected());
    Handle(); // the frame is known once the window is made
    setHeight(Height() - ClientHeight() + static_cast<int>(columns.count()) * 21 + 60);
}

int TColumnDialog::addItem(TColumn& column, int position)
{
    vcl::TListItem entry;
    entry.SubItem = oneLine(column.Caption());
    entry.StateIndex = column.Visible() ? 1 : 0;
    entry.Data = reinterpret_cast<intptr_t>(&column);
    if (position < 0 || position >= listColumns->itemCount())
        return listColumns->addItem(entry);
    // The list view appends only: the items from the position on move down.
    std::vector<vcl::TListItem> items;
    for (int i = 0; i < listColumns->itemCount(); ++i)
        items.push_back(*listColumns->item(i));
    items.insert(items.begin() + position, entry);
    const int selected = listColumns->Selected();
    listColumns->clearItems();
    for (const vcl::TListItem& item : items)
        listColumns->addItem(item);
    if (selected >= 0)
        listColumns->setSelected(selected >= position ? selected + 1 : selected);
    return position;
}

void TColumnDialog::updateButtons(int item)
{
    const int count = listColumns->itemCount();
    buttonUp->setEnabled(item >= 0 && item > 1);
    buttonDown->setEnabled(item > 0 && item < count - 1);
}

// The item keeps its state image in its new place; the first stays first.
void TColumnDialog::moveUp() { listColumns->moveSelected(-1); }

void TColumnDialog::moveDown() { listColumns->moveSelected(1); }

void TColumnDialog::restoreDefaults()
{
    std::vector<vcl::TListItem> items;
    for (int i = 0; i < listColumns->itemCount(); ++i)
        items.push_back(*listColumns->item(i));
    std::stable_sort(items.begin(), items.end(), [](const vcl::TListItem& a, const vcl::TListItem& b) {
        return reinterpret_cast<TColumn*>(a.Data)->ID() < reinterpret_cast<TColumn*>(b.Data)->ID();
    });
    for (int i = 0; i < static_cast<int>(items.size()); ++i) {
        vcl::TListItem& entry = items[static_cast<size_t>(i)];
        entry.StateIndex = reinterpret_cast<TColumn*>(entry.Data)->DefaultVisible ? 1 : 0;
        if (i == 0)
            entry.StateIndex += kLocked;
        listColumns->setItem(i, entry);
    }
    // The widths follow only when the dialog is confirmed, like the rest.
    m_restoreWidths = true;
    updateButtons(listColumns->Selected());
}

// The column that a toggled one names follows it.
void TColumnDialog::toggleLinked(int item)
{
    const vcl::TListItem& entry = *listColumns->item(item);
    const int linked = reinterpret_cast<TColumn*>(entry.Data)->LinkedColumn;
    if (linked == -1)
        return;
    for (int i = 0; i < listColumns->itemCount(); ++i) {
        vcl::TListItem other = *listColumns->item(i);
        if (reinterpret_cast<TColumn*>(other.Data)->ID() != linked)
            continue;
        other.StateIndex = entry.StateIndex;
        listColumns->setItem(i, other);
        break;
    }
}

void TColumnDialog::apply()
{
    for (int k = 0; k < listColumns->itemCount(); ++k) {
        const vcl::TListItem& entry = *listColumns->item(k);
        TColumn* column = reinterpret_cast<TColumn*>(entry.Data);
        column->setIndex(k);
        column->setVisible(entry.StateIndex % 2 == 1);
        if (m_restoreWidths)
            column->restoreWidth();
    }
}

void TColumnDialog::setButtonImages(vcl::TImageList* images)
{
    if (images == buttonImages)
        return;
    buttonImages = images;
    for (KS_custom_button* b : {buttonUp, buttonDown, buttonDefaults})
        b->setImageList(images);
}

void TColumnDialog::setStateImages(vcl::TImageList* images)
{
    if (images == stateImages)
        return;
    stateImages = images;
    listColumns->showStateImages(images);
}

void TColumnDialog::beforeShow()
{
    TSizeForm::beforeShow();
    keepOnWorkArea(*this); // a long list scrolls
    listColumns->setColor(vcl::clWhite);
    listColumns->Font().setSize(listColumns->Font().Size() + 1);
}

// ---- The stored layout

void saveColumnLayout(TColumns& columns, const std::wstring& name)
{
    try {
        std::vector<uint8_t> bytes;
        for (int id = 0; id < static_cast<int>(columns.count()); ++id) {
            const TColumn* column = columns.findItemID(id);
            if (!column)
                return; // a gap in the IDs: the stored value stays as it was
            putInt32(bytes, column->index());
            putInt32(bytes, column->Width());
            putInt32(bytes, column->Visible() ? 1 : 0);
        }
        RegistryKey key(HKEY_CURRENT_USER, L"Software\\Kestrane\\Common");
        if (!key.handle())
            return;
        RegSetValueExW(key.handle(), name.c_str(), 0, REG_BINARY, bytes.empty() ? nullptr : bytes.data(),
                       static_cast<DWORD>(bytes.size()));
    } catch (...) {
        // Nothing is reported: a layout is a convenience, not the user's data.
    }
}

// ---- The chart's side

void TPlan::chooseColumns()
{
    // Owned by the chart: a chart freed inside the dialog's loop (its window
    // going as the plugin unloads) frees the dialog first, which ends the loop.
    const AliveToken::Watch alive = aliveWatch();
    auto dialog = vcl::hold<TColumnDialog>(this);
    dialog->setButtonImages(Images());
    dialog->setStateImages(CheckImages());
    dialog->fill(Columns());
    const bool ok = dialog->execute();
    if (!alive || !dialog || !ok)
        return;
    dialog->apply();
    invalidateColumns();
    invalidateChart();
    invalidate();
}

void TPlan::writeColumnLayout() { saveColumnLayout(Columns(), RegistryName); }

} // namespace KS
