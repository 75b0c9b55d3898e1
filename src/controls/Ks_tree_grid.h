// The tree grid: a common grid whose rows are the visible nodes of one or more
// trees of Smp_Node. The grid does not own the nodes: it keeps pointers to its
// roots, rebuilds the row list from them on every ForceRedraw, and maps rows
// to nodes and back. One column (the tree column) is indented by the node's
// depth and carries the tree lines and the expand sign. Without a root the
// grid is a flat list.
#pragma once

#include "controls/Ks_common_grid.h"

#include <cstdint>
#include <functional>
#include <unordered_map>
#include <vector>

class KS_tree_grid;

enum TreeLinesType { tlSilver, tlGray };

// Clearing `show` leaves the node out of the rows.
using TTreeNodeCountEvent = std::function<void(KS_tree_grid* sender, Smp_Node* node, bool& show)>;
// Answers the expanded state the node gets.
using TNodeExpandCollapseEvent = std::function<bool(KS_tree_grid* sender, Smp_Node* node, bool expanded)>;

// A cell of the tree column (a flag of GridCellData).
constexpr int gcfTreeCell = 0x0200;

class KS_tree_grid : public KS_common_grid {
public:
    explicit KS_tree_grid(vcl::TComponent* owner = nullptr);
    ~KS_tree_grid() override;

    // ---- Properties and events

    // At most this many top-level nodes over all roots; 0 is no limit.
    int RootCount() const { return m_rootCount; }
    void setRootCount(int count);
    TreeLinesType TreeLines() const { return m_treeLines; }
    void setTreeLines(TreeLinesType lines);
    // The additional empty rows stand above the nodes instead of below.
    bool AdditionalRowsOnTop() const { return m_additionalRowsOnTop; }
    void setAdditionalRowsOnTop(bool onTop);
    int treeColumnId() const { return m_treeColumnId; }
    void setTreeColumnId(int columnId);
    // The column that shows the tree: the tree column, or the first visible
    // one after it while it is hidden.
    int realTreeColumnId() const { return m_realTreeColumnId; }

    TTreeNodeCountEvent OnNodeCount;
    TNodeExpandCollapseEvent OnTreeSignClick;
    TNodeExpandCollapseEvent OnExpandCollapse;

    // ---- Definition and roots

    // The column grid's definition, then the tree column, the root and the
    // toggle-check mode; the tree menu items show only with a root.
    void init_grid(INIT_GRID* def, GRID_COLUMN* cols, bool toggleCheck, Smp_Node* root);
    // The same over columns already in Columns.
    void init_grid(INIT_GRID* def, Smp_Node* root);

    int AddRoot(Smp_Node* node);
    void ClearRoots();
    // One root (null allowed) in place of all.
    void setRoot(Smp_Node* node);
    Smp_Node* getRoot() const { return m_roots.empty() ? nullptr : m_roots.front(); }
    // Takes the node out of the roots, so that a freed node is never walked.
    void RemoveRoot(Smp_Node* node);
    const std::vector<Smp_Node*>& roots() const { return m_roots; }

    // ---- Rows and nodes

    int countGridRows() override;
    // The node of a row after the blocked-first-row adjustment; null outside.
    Smp_Node* getNode(int row);
    Smp_Node* get_current_node() const { return getItem(Row()); }
    // -1 when the node has no row.
    int getRowFromNodesMap(const Smp_Node* node) const;
    // The indent of the node's cell text in pixels; 0 without node or root.
    int GetNodeOffset(const Smp_Node* node, bool withSign) const;
    // The node's subtree, the node included, whatever the nodes' state.
    static int countVisibleNodes(const Smp_Node* node);
    // The node or the first following sibling that is not hidden.
    static Smp_Node* getFirstVisibleNode(Smp_Node* node);

    // ---- Expanding and selecting

    // OnExpandCollapse decides, then the node takes the state.
    void expandWithEvent(Smp_Node* node, bool expand);
    // The node and every deeper node after it, where they have children.
    void ChangeNodeState(Smp_Node* node, bool expand);
    void change_all_state(bool expand);
    // Expands the collapsed ancestors (and the node with `includeSelf`);
    // true when anything was expanded.
    bool expandParentNodes(Smp_Node* node, bool includeSelf);
    // Shows the node's row and selects (or check-adds) it; true when the
    // rows were rebuilt.
    bool select_node(Smp_Node* node, bool expand, bool addCheck);
    void select_and_redraw(Smp_Node* node, bool expand);

    // ---- Checks, mirrored into the nodes

    bool getChecks(int row) override;
    bool checkRow(int row, bool checked) override;
    bool setChecksBeyondRows(bool checked) override;
    bool anyCheckBeyondRows() override;
    bool uncheckRows() override;
    void SetChecksFromNodes();
    // The row and the following rows whose node is deeper than its node.
    void check_branch(int row, bool checked);
    void check_current_branch(bool checked) { check_branch(Row(), checked); }

    // ---- Sorting through the nodes

    using KS_common_grid::sort;
    // The common sort state, then the root's nodes ordered by it.
    void sort() override;

protected:
    bool initCellDrawing(int col, int row, const RECT& rect, TGridDrawState state) override;
    void invokeCellDataEvent() override;
    void drawCellBackground() override;
    void setEditorRect(RECT rect) override;
    void ColWidthsChanged() override;
    void MouseDown(vcl::TMouseButton button, vcl::TShiftState shift, int x, int y) override;
    void WndProc(vcl::TMessage& message) override;

private:
    using NodeIndex = std::unordered_map<const Smp_Node*, int>;
    void appendRootNodes(Smp_Node* root, int& rootLevelCount, bool throughCollapsed, std::vector<Smp_Node*>& nodes,
                         NodeIndex& placed);
    // The nodes a full expansion would add as rows and that have none now.
    std::vector<Smp_Node*> nodesBeyondRows();
    // The checked nodes under the roots, up to `enough` of them.
    std::vector<Smp_Node*> checkedNodes(size_t enough = SIZE_MAX) const;
    void reloadChecksFromNodes();
    void updateRealTreeColumn();
    bool isTreeCell() { return (cellData().flags & gcfTreeCell) != 0; }
    bool pressOnSign(int x, int y);
    void setTreeItemsVisible(bool visible);

    std::vector<Smp_Node*> m_roots;
    NodeIndex m_nodeRows;
    int m_treeColumnId = 1;
    int m_realTreeColumnId = 1;
    int m_rootCount = 0;
    TreeLinesType m_treeLines = tlSilver;
    bool m_additionalRowsOnTop = false;
    // The separator and the expand-all and collapse-all items of the grid menu.
    vcl::TMenuItem* m_treeItems[3] = {};
};
