/*
 * Keeps a group's check boxes in step with a collection of items. An item holds its settings
 * itself and can be filled in before any control exists; layout creates the missing controls,
 * copies the settings into them and places them. Afterwards the item's setters pass changes on
 * directly, and a click travels back through checkBoxClick into the item and then to
 * OnCheckBoxClick. Changes of font, size, column count or visibility all end in layout, which
 * finishes by fitting the group's height.
 */
#include "controls/Ks_check_group.h"

// ---- CheckBoxItem

CheckBoxItem::~CheckBoxItem() = default;

void CheckBoxItem::setCaption(const std::wstring& caption)
{
    if (caption == m_caption)
        return;
    m_caption = caption;
    if (m_checkBox)
        m_checkBox->setCaption(caption);
}

void CheckBoxItem::setChecked(bool value)
{
    if (value == m_checked)
        return;
    // Stored before the box is told, so that if the box answers with OnClick, checkBoxClick reads
    // back the same value.
    m_checked = value;
    if (m_checkBox)
        m_checkBox->setChecked(value);
}

void CheckBoxItem::setEnabled(bool value)
{
    if (value == m_enabled)
        return;
    m_enabled = value;
    if (m_checkBox)
        m_checkBox->setEnabled(value);
}

void CheckBoxItem::setVisible(bool value)
{
    if (value == m_visible)
        return;
    m_visible = value;
    if (m_checkBox)
        m_checkBox->setVisible(value);
    if (m_collection)
        m_collection->Update();
}

const vcl::PropertyList& CheckBoxItem::publishedProperties() const
{
    // Built once and shared by all items. The defaults of 1 match the initial true of m_enabled
    // and m_visible.
    static const vcl::PropertyList list{
        vcl::published("Caption", &CheckBoxItem::Caption, &CheckBoxItem::setCaption),
        vcl::published("Checked", &CheckBoxItem::Checked, &CheckBoxItem::setChecked),
        vcl::published("Enabled", &CheckBoxItem::Enabled, &CheckBoxItem::setEnabled).withDefault(1),
        vcl::published("Visible", &CheckBoxItem::Visible, &CheckBoxItem::setVisible).withDefault(1),
    };
    return list;
}

// ---- CheckBoxCollection

void CheckBoxItem::copySettings(const CheckBoxItem& source)
{
    // Copies the fields without the setters, so nothing reaches a control here; the next layout
    // does that. The check box and the owning collection stay the target's own.
    m_caption = source.m_caption;
    m_checked = source.m_checked;
    m_enabled = source.m_enabled;
    m_visible = source.m_visible;
}

void CheckBoxCollection::Assign(const CheckBoxCollection& source)
{
    if (&source == this)
        return;
    assignItems(source);
    ColumnCount = source.ColumnCount;
    // Comes last, so that the layout sees both the new items and the new column count.
    Update();
}

// ---- KS_check_group

KS_check_group::KS_check_group(vcl::TComponent* owner) : KS_GroupBox(owner)
{
    m_acceptsControls = false;
    // m_itemHeight is still 0 and the computed height is at least 7, so this also runs the first
    // layout.
    fontChanged();
}

KS_check_group::~KS_check_group()
{
    // The items' check boxes go while the group can still let them go.
    m_checkBoxes.group = nullptr;
    m_checkBoxes.clear();
}

void KS_check_group::setColumnCount(int count)
{
    if (count < 1 || count == m_checkBoxes.ColumnCount)
        return;
    m_checkBoxes.ColumnCount = count;
    layout();
}

void KS_check_group::fontChanged()
{
    const int height = groupTextExtent(Font(), L"Wy").cy + 7;
    if (height == m_itemHeight)
        return;
    m_itemHeight = height;
    layout();
}

void KS_check_group::WndProc(vcl::TMessage& message)
{
    KS_GroupBox::WndProc(message);
    if (message.Msg == vcl::CM_FONTCHANGED)
        fontChanged();
}

void KS_check_group::setBounds(int left, int top, int width, int height)
{
    // Compared before the inherited call, after which Width() and Height() would already give the
    // new size. A mere move needs no layout.
    const bool resized = width != Width() || height != Height();
    KS_GroupBox::setBounds(left, top, width, height);
    if (resized)
        layout();
}

void KS_check_group::checkBoxClick(CheckBoxItem& item)
{
    // The item is updated first, so that the handler finds the new state in it.
    item.m_checked = item.m_checkBox->Checked();
    if (OnCheckBoxClick)
        OnCheckBoxClick(this, item);
}

void KS_check_group::layout()
{
    // AdjustSize below can change the group's height and so come back here through setBounds; the
    // flag stops that inner call. Reset clears it on every way out, exceptions included.
    if (m_laying)
        return;
    m_laying = true;
    struct Reset {
        bool& flag;
        ~Reset() { flag = false; }
    } reset{m_laying};

    CheckBoxCollection& c = m_checkBoxes;
    const int columns = c.ColumnCount;
    c.visibleCount = 0;
    for (size_t i = 0; i < c.count(); ++i)
        if (c[i].m_visible)
            ++c.visibleCount;
    // Rounds up: 7 visible items in 3 columns give 2 + 1 = 3 rows. The division relies on a column
    // count of at least 1.
    c.layoutRows = c.visibleCount / columns + (c.visibleCount % columns ? 1 : 0);

    const int a = m_itemHeight;
    // For a width of 300 and 3 columns, w is 100 - 12 = 88, and the columns start at x = 12, 100
    // and 188.
    const int w = Width() / columns - 12;
    const int top = a / 2 + 8;
    int place = 0;
    for (size_t i = 0; i < c.count(); ++i) {
        CheckBoxItem& item = c[i];
        if (!item.m_checkBox) {
            item.m_checkBox.reset(vcl::create<vcl::TCheckBox>());
            // Set before OnClick is attached, so that creating a checked box is not reported as a
            // click.
            item.m_checkBox->setChecked(item.m_checked);
            item.m_checkBox->setParent(this);
            item.m_checkBox->OnClick = [this, &item](vcl::TComponent*) { checkBoxClick(item); };
        }
        vcl::TCheckBox& box = *item.m_checkBox;
        box.setCaption(item.m_caption);
        box.setVisible(item.m_visible);
        box.setChecked(item.m_checked);
        box.setEnabled(item.m_enabled);
        // A hidden item keeps its box but takes no place, so the visible ones close up.
        if (!item.m_visible || c.layoutRows == 0)
            continue;
        // With 3 rows, place 4 falls in column 1, row 1; at an item height of 20, top is 18 and
        // the box sits at y = 38.
        const int column = place / c.layoutRows;
        const int row = place % c.layoutRows;
        box.setBounds(column * w + 12, row * a + top, w, a);
        ++place;
    }
    // The same figures give 20 * 3 + 18 + 12 = 90. It must be set before AdjustSize, because
    // CanAutoSize reports it as the wanted height.
    c.totalHeight = a * c.layoutRows + top + 12;
    AdjustSize();
}

bool KS_check_group::CanAutoSize(int&, int& newHeight)
{
    newHeight = m_checkBoxes.totalHeight;
    return true;
}
