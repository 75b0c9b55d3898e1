// The column table of the schedule chart: its columns in display order,
// their widths, visibility and editors, and where each one starts. The chart
// that owns the collection answers through TColumnsOwner.
#pragma once

#include "controls/Ks_plan_core.h"
#include "platform/vcl/Published.h"

#include <memory>
#include <string>
#include <vector>

namespace KS {

class TColumns;

// What the column collection asks of the chart that shows it.
class TColumnsOwner {
public:
    // The columns were laid out anew: a width, a visibility or the order changed.
    virtual void columnsLaidOut() = 0;
    // The columns are about to be replaced: any reference to one goes.
    virtual void columnsReplaced() = 0;
    // The widest line of the text in the owner's font.
    virtual int measureText(const std::wstring& text) = 0;

protected:
    ~TColumnsOwner() = default;
};

class TColumn : public vcl::TCollectionItem {
public:
    explicit TColumn(TColumns* collection = nullptr) : m_collection(collection) {}

    std::wstring GetDisplayName() const { return m_caption; }

    const std::wstring& Caption() const { return m_caption; }
    void setCaption(const std::wstring& text);
    const std::wstring& Mask() const { return m_mask; }
    void setMask(const std::wstring& text);
    int Width() const { return m_width; }
    void setWidth(int width);
    bool Visible() const { return m_visible; }
    // Shown and wide enough for an editor over its cells (one pixel less
    // than the column): a column narrowed to nothing takes no edit unseen.
    bool holdsEditor() const { return m_visible && m_width > 1; }
    void setVisible(bool visible);
    bool DrawTree() const { return m_drawTree; }
    void setDrawTree(bool value);

    // DefaultWidth, or the wider of Caption and Mask plus 4.
    virtual void restoreWidth();

    int index() const;
    // Moves the column to that place in the collection.
    void setIndex(int index);
    // Given once by the collection, in the order the columns were added.
    int ID() const { return m_id; }
    TColumn* nextVisible() const;
    // Down to index 0, or only down to FixedCount.
    TColumn* prevVisible(bool toFixed = false) const;

    int Left = 0;
    int DefaultWidth = 0;
    bool DefaultVisible = true;
    TEditorType Editor = etNone;
    int LinkedColumn = -1;

private:
    friend class TColumns;
    void Changed();

    TColumns* m_collection;
    int m_id = 0;
    std::wstring m_caption;
    std::wstring m_mask;
    int m_width = 0;
    bool m_drawTree = false;
    bool m_visible = true;
};

class TColumns : public vcl::TCollection {
public:
    explicit TColumns(TColumnsOwner* owner) : m_owner(owner) {}
    TColumns(const TColumns&) = delete;
    // Copies the columns' settings; the owner stays.
    TColumns& operator=(const TColumns& other);

    size_t count() const override { return m_items.size(); }
    vcl::TCollectionItem& itemAt(size_t index) override { return *m_items.at(index); }
    vcl::TCollectionItem& addItem() override { return add(); }
    void clear() override;

    TColumn& add();
    TColumn& operator[](int index) { return *m_items.at(static_cast<size_t>(index)); }
    const TColumn& operator[](int index) const { return *m_items.at(static_cast<size_t>(index)); }
    int indexOf(const TColumn* column) const;
    TColumnsOwner* owner() const { return m_owner; }
    // The column with that ID; none when no column has it.
    TColumn* findItemID(int id) const;
    // Moves the column to the index (clamped) and lays the columns out again.
    void move(TColumn* column, int index);

    // Lays the visible columns side by side and sums their widths.
    virtual void Update();
    TColumn* firstVisible(bool fromFixed = false) const;
    TColumn* lastVisible(bool toFixed = false) const;

    int total = 0;
    int HeaderHeight = 50;
    int MinWidth = 15;
    int FixedCount = 1;

private:
    TColumnsOwner* m_owner;
    std::vector<std::unique_ptr<TColumn>> m_items;
    int m_nextId = 0;
};

} // namespace KS
