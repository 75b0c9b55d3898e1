/*
 * Shows each visible title and text pair as two labels on a line of its own. Item setters store
 * the value, hand it to labels that exist and report to the collection; layout creates missing
 * labels, measures the titles, places the lines and ends in AdjustSize, which gets its height from
 * CanAutoSize. The total must therefore be stored before that call.
 */
#include "controls/Ks_label_group.h"

#include <algorithm>

// ---- LabelItem

LabelItem::~LabelItem() = default;

void LabelItem::changed()
{
    if (m_collection)
        m_collection->Update();
}

void LabelItem::setTitle(const std::wstring& title)
{
    if (title == m_title)
        return;
    m_title = title;
    if (m_titleLabel)
        m_titleLabel->setCaption(title);
    changed();
}

void LabelItem::setText(const std::wstring& text)
{
    if (text == m_text)
        return;
    m_text = text;
    if (m_textLabel)
        m_textLabel->setCaption(text);
    changed();
}

void LabelItem::setVisible(bool value)
{
    if (value == m_visible)
        return;
    m_visible = value;
    if (m_titleLabel)
        m_titleLabel->setVisible(value);
    if (m_textLabel)
        m_textLabel->setVisible(value);
    changed();
}

const vcl::PropertyList& LabelItem::publishedProperties() const
{
    static const vcl::PropertyList list{
        vcl::published("Title", &LabelItem::Title, &LabelItem::setTitle),
        vcl::published("Text", &LabelItem::Text, &LabelItem::setText),
        vcl::published("Visible", &LabelItem::Visible, &LabelItem::setVisible).withDefault(1),
    };
    return list;
}

// ---- LabelCollection

void LabelItem::copySettings(const LabelItem& source)
{
    // The labels and the collection stay the item's own. No label is told here, so a layout has to
    // follow to show the copied values.
    m_title = source.m_title;
    m_text = source.m_text;
    m_visible = source.m_visible;
}

void LabelCollection::Assign(const LabelCollection& source)
{
    if (&source == this)
        return;
    assignItems(source);
    Update();
}

// ---- KS_label_group

KS_label_group::KS_label_group(vcl::TComponent* owner) : KS_GroupBox(owner)
{
    m_acceptsControls = false;
    fontChanged();
}

KS_label_group::~KS_label_group()
{
    // Detached first, so that emptying the list finds no group to go back to.
    m_labels.group = nullptr;
    m_labels.clear();
}

void KS_label_group::setMaxTitleWidth(int width)
{
    if (width == m_maxTitleWidth)
        return;
    m_maxTitleWidth = width;
    layout();
}

void KS_label_group::fontChanged()
{
    m_itemHeight = groupTextExtent(Font(), L"Wy").cy + 4;
    layout();
}

void KS_label_group::WndProc(vcl::TMessage& message)
{
    KS_GroupBox::WndProc(message);
    if (message.Msg == vcl::CM_FONTCHANGED)
        fontChanged();
}

void KS_label_group::setBounds(int left, int top, int width, int height)
{
    // Compared before the inherited call changes the size. A mere move needs no layout, as the
    // labels lie relative to the group.
    const bool resized = width != Width() || height != Height();
    KS_GroupBox::setBounds(left, top, width, height);
    if (resized)
        layout();
}

void KS_label_group::layout()
{
    // AdjustSize at the end may resize the group and come back through setBounds; the flag stops
    // that inner pass.
    if (m_laying)
        return;
    m_laying = true;
    // Clears the flag on every way out, an exception included; left set, it would block all later
    // layouts.
    struct Reset {
        bool& flag;
        ~Reset() { flag = false; }
    } reset{m_laying};

    LabelCollection& c = m_labels;
    vcl::TFont bold;
    bold.Assign(Font());
    bold.setStyle(static_cast<vcl::TFontStyles>(Font().Style() | vcl::fsBold));
    c.visibleCount = 0;
    int widest = 0;
    for (size_t i = 0; i < c.count(); ++i) {
        LabelItem& item = c[i];
        if (!item.m_titleLabel) {
            item.m_titleLabel = std::make_unique<vcl::TLabel>();
            item.m_titleLabel->setParent(this);
            item.m_textLabel = std::make_unique<vcl::TLabel>();
            item.m_textLabel->setParent(this);
        }
        vcl::TLabel& title = *item.m_titleLabel;
        title.setAutoSize(false);
        title.setColor(titleColor);
        title.Transparent = false;
        title.Font().Assign(bold);
        title.setCaption(item.m_title);
        title.setVisible(item.m_visible);
        vcl::TLabel& text = *item.m_textLabel;
        text.setAutoSize(false);
        text.setColor(textColor);
        text.Transparent = false;
        text.Font().Assign(Font());
        text.setCaption(item.m_text);
        text.setVisible(item.m_visible);
        // Hidden items keep their labels but take no line and do not widen the title column.
        if (item.m_visible) {
            ++c.visibleCount;
            widest = std::max(widest, static_cast<int>(groupTextExtent(bold, item.m_title).cx) + 2);
        }
    }
    c.titleWidth = c.visibleCount ? std::min(m_maxTitleWidth, widest) : 0;

    const int a = m_itemHeight;
    // With a text height of 13, a is 17 and top 16: two visible items stand at 16 and 33, and
    // totalHeight is 34 + 16 + 12 = 62.
    const int top = a / 2 + 8;
    int line = 0;
    for (size_t i = 0; i < c.count(); ++i) {
        LabelItem& item = c[i];
        if (!item.m_visible)
            continue;
        item.m_titleLabel->setBounds(12, a * line + top, c.titleWidth, a);
        // The text ends 12 pixels short of the right edge: in a group 300 wide with titles of 120
        // it starts at 144 and is 144 wide.
        item.m_textLabel->setBounds(c.titleWidth + 24, a * line + top, Width() - c.titleWidth - 36, a);
        ++line;
    }
    c.totalHeight = a * c.visibleCount + top + 12;
    AdjustSize();
}

bool KS_label_group::CanAutoSize(int&, int& newHeight)
{
    newHeight = m_labels.totalHeight;
    return true;
}
