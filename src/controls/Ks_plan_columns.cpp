/*
 * Keeps a chart's columns laid out side by side and tells the chart when that layout changes. A
 * setter on a column stores its value and, through Changed, calls the collection's Update, which
 * works out Left for the visible columns and the shared total, then notifies the owner. Caption
 * and mask changes reach that path by way of restoreWidth, and only when the resulting width
 * differs. Before columns are destroyed the owner is told first, while its references to them
 * still point to live objects.
 */
#include "controls/Ks_plan_columns.h"

#include <algorithm>

namespace KS {

namespace {

// A column of no chart: measured in the system's font on the screen.
int measureOnScreen(const std::wstring& text)
{
    if (text.empty())
        return 0;
    HDC dc = GetDC(nullptr);
    if (!dc)
        return 0;
    HGDIOBJ old = SelectObject(dc, GetStockObject(DEFAULT_GUI_FONT));
    RECT r{0, 0, 32767, 0};
    // DT_CALCRECT draws nothing and writes the needed size into r. The limit of 32767 leaves
    // ordinary lines unwrapped, so the result is the width of the widest line.
    DrawTextW(dc, text.c_str(), static_cast<int>(text.size()), &r, DT_CALCRECT | DT_WORDBREAK);
    // The previous font has to be selected again before the DC is released; the stock font needs
    // no deletion.
    SelectObject(dc, old);
    ReleaseDC(nullptr, dc);
    return r.right - r.left;
}

} // namespace

void TColumn::setCaption(const std::wstring& text)
{
    if (text == m_caption)
        return;
    m_caption = text;
    restoreWidth();
}

void TColumn::setMask(const std::wstring& text)
{
    if (text == m_mask)
        return;
    m_mask = text;
    restoreWidth();
}

void TColumn::setWidth(int width)
{
    if (width == m_width)
        return;
    // Only a visible column counts in total; a hidden one just remembers its width until it is
    // shown.
    if (m_visible && m_collection)
        m_collection->total += width - m_width;
    m_width = width;
    Changed();
}

void TColumn::setVisible(bool visible)
{
    if (visible == m_visible)
        return;
    if (m_collection)
        m_collection->total += visible ? m_width : -m_width;
    m_visible = visible;
    Changed();
}

void TColumn::setDrawTree(bool value)
{
    if (value == m_drawTree)
        return;
    m_drawTree = value;
    Changed();
}

void TColumn::restoreWidth()
{
    // A non-zero DefaultWidth wins over the texts. Otherwise a caption of 40 pixels and a mask of
    // 62 give 66. Either way a width set earlier is overwritten, even when only the caption
    // changed.
    if (DefaultWidth != 0) {
        setWidth(DefaultWidth);
        return;
    }
    TColumnsOwner* owner = m_collection ? m_collection->owner() : nullptr;
    const auto measure = [owner](const std::wstring& text) { return owner ? owner->measureText(text) : measureOnScreen(text); };
    setWidth(std::max(measure(m_caption), measure(m_mask)) + 4);
}

int TColumn::index() const { return m_collection ? m_collection->indexOf(this) : -1; }

void TColumn::setIndex(int index)
{
    if (m_collection)
        m_collection->move(this, index);
}

TColumn* TColumn::nextVisible() const
{
    if (!m_collection)
        return nullptr;
    for (int i = index() + 1; i < static_cast<int>(m_collection->count()); ++i)
        if ((*m_collection)[i].Visible())
            return &(*m_collection)[i];
    return nullptr;
}

TColumn* TColumn::prevVisible(bool toFixed) const
{
    if (!m_collection)
        return nullptr;
    const int stop = toFixed ? std::max(m_collection->FixedCount, 0) : 0;
    for (int i = index() - 1; i >= stop; --i)
        if ((*m_collection)[i].Visible())
            return &(*m_collection)[i];
    return nullptr;
}

void TColumn::Changed()
{
    if (m_collection)
        m_collection->Update();
}

TColumns& TColumns::operator=(const TColumns& other)
{
    // Without this check, clearing m_items would destroy the very columns about to be copied.
    if (this == &other)
        return *this;
    if (m_owner)
        m_owner->columnsReplaced();
    m_items.clear();
    for (const auto& source : other.m_items) {
        TColumn& c = add();
        // The fields are written directly instead of through the setters: the copied width is not
        // replaced by a measured one, and the layout runs once, in the Update at the end.
        c.m_caption = source->m_caption;
        c.m_mask = source->m_mask;
        c.m_width = source->m_width;
        c.m_drawTree = source->m_drawTree;
        c.m_visible = source->m_visible;
        c.DefaultWidth = source->DefaultWidth;
        c.DefaultVisible = source->DefaultVisible;
        c.Editor = source->Editor;
        c.LinkedColumn = source->LinkedColumn;
        // The same layout: the stored layout finds the columns by these.
        c.m_id = source->m_id;
    }
    // add numbered the copies from this collection's counter before their IDs were overwritten.
    // Taking the source's counter keeps the next added column from repeating a copied ID.
    m_nextId = other.m_nextId;
    HeaderHeight = other.HeaderHeight;
    MinWidth = other.MinWidth;
    FixedCount = other.FixedCount;
    Update();
    return *this;
}

void TColumns::clear()
{
    if (m_owner)
        m_owner->columnsReplaced();
    // m_nextId is left as it is, so columns added after a clear do not reuse the old IDs.
    m_items.clear();
    Update();
}

TColumn& TColumns::add()
{
    // Each column is a heap object of its own, so references to it survive growth and reordering
    // of m_items. Nothing is laid out here; Left and total wait for the next Update.
    m_items.push_back(std::make_unique<TColumn>(this));
    m_items.back()->m_id = m_nextId++;
    return *m_items.back();
}

TColumn* TColumns::findItemID(int id) const
{
    for (const auto& column : m_items)
        if (column->m_id == id)
            return column.get();
    return nullptr;
}

void TColumns::move(TColumn* column, int index)
{
    const int from = indexOf(column);
    if (from < 0 || m_items.empty())
        return;
    index = std::max(0, std::min(index, static_cast<int>(m_items.size()) - 1));
    if (index == from)
        return;
    // The index means the final place, after the removal: moving A to 2 in A B C D leaves B C D,
    // and the insertion gives B C A D.
    std::unique_ptr<TColumn> item = std::move(m_items[static_cast<size_t>(from)]);
    m_items.erase(m_items.begin() + from);
    m_items.insert(m_items.begin() + index, std::move(item));
    Update();
}

int TColumns::indexOf(const TColumn* column) const
{
    for (size_t i = 0; i < m_items.size(); ++i)
        if (m_items[i].get() == column)
            return static_cast<int>(i);
    return -1;
}

void TColumns::Update()
{
    int left = 0;
    for (auto& column : m_items) {
        // A hidden column keeps its old Left, so that value must not be used until the column is
        // shown again.
        if (!column->Visible())
            continue;
        column->Left = left;
        left += column->Width();
    }
    total = left;
    if (m_owner)
        m_owner->columnsLaidOut();
}

TColumn* TColumns::firstVisible(bool fromFixed) const
{
    // A negative FixedCount is raised to 0 before the cast, which would otherwise turn it into a
    // huge index and skip every column.
    for (size_t i = fromFixed ? static_cast<size_t>(std::max(FixedCount, 0)) : 0; i < m_items.size(); ++i)
        if (m_items[i]->Visible())
            return m_items[i].get();
    return nullptr;
}

TColumn* TColumns::lastVisible(bool toFixed) const
{
    const int stop = toFixed ? std::max(FixedCount, 0) : 0;
    for (int i = static_cast<int>(m_items.size()) - 1; i >= stop; --i)
        if (m_items[static_cast<size_t>(i)]->Visible())
            return m_items[static_cast<size_t>(i)].get();
    return nullptr;
}

} // namespace KS
