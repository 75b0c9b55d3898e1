#include "controls/Ks_tree_grid.h"

#include "base/Ks_localization.h"
#include "base/Smp_tree.h"
#include "controls/Cmpt_common.h"

#include <algorithm>
#include <unordered_set>

namespace {

// The sign area ends where the text of a node with children begins.
constexpr int kSignWidth = 18;

bool shiftHeld() { return GetKeyState(VK_SHIFT) < 0; }

bool hasChildren(const Smp_Node* node) { return node && node->firstChild; }

// The node after `node` in its rows were every node expanded.
Smp_Node* nextThroughCollapsed(const Smp_Node* node)
{
    Smp_Node* next = (node->flags & Smp_Node::ChildrenHidden) ? node->nextSkippingChildren() : node->next();
    while (next && (next->flags & Smp_Node::Hidden))
        next = next->nextSkippingChildren();
    return next;
}

} // namespace

// ---- Life

KS_tree_grid::KS_tree_grid(vcl::TComponent* owner) : KS_common_grid(owner)
{
    vcl::TMenuItem* items = GridMenu()->Items();
    const wchar_t* separator = L"-";
    for (int i = 0; i < 3; ++i) {
        auto* item = new vcl::TMenuItem(GridMenu());
        if (i == 0) {
            item->setCaption(separator);
        } else {
            const bool expand = i == 1;
            item->setCaption(getLibraryText(expand ? 13 : 14));
            item->ImageIndex = expand ? 4 : 5;
            item->OnClick = [this, expand](vcl::TComponent*) { change_all_state(expand); };
        }
        items->Add(item);
        m_treeItems[i] = item;
    }
}

// The nodes belong to their owner; only the pointers go.
KS_tree_grid::~KS_tree_grid() = default;

// ---- Properties

void KS_tree_grid::setRootCount(int count)
{
    if (count == m_rootCount)
        return;
    m_rootCount = count;
    ForceRedraw(true);
}

void KS_tree_grid::setTreeLines(TreeLinesType lines)
{
    if (lines == m_treeLines)
        return;
    m_treeLines = lines;
    invalidate();
}

void KS_tree_grid::setAdditionalRowsOnTop(bool onTop)
{
    if (onTop == m_additionalRowsOnTop)
        return;
    m_additionalRowsOnTop = onTop;
    invalidate();
}

void KS_tree_grid::setTreeColumnId(int columnId)
{
    if (columnId == m_treeColumnId)
        return;
    m_treeColumnId = columnId;
    updateRealTreeColumn();
    invalidate();
}

void KS_tree_grid::updateRealTreeColumn()
{
    m_realTreeColumnId = m_treeColumnId;
    if (columnModelActive() && validColId(m_treeColumnId) && getColHidden(m_treeColumnId))
        m_realTreeColumnId = GetFirstVisibleColId(m_treeColumnId);
}

void KS_tree_grid::setTreeItemsVisible(bool visible)
{
    for (vcl::TMenuItem* item : m_treeItems)
        item->Visible = visible;
}

// ---- Definition and roots

void KS_tree_grid::init_grid(INIT_GRID* def, GRID_COLUMN* cols, bool toggleCheck, Smp_Node* root)
{
    KS_common_grid::init_grid(def, cols);
    m_treeColumnId = def->treeColId;
    updateRealTreeColumn();
    setRoot(root);
    setTreeItemsVisible(root != nullptr);
    setToggleCheckMode(toggleCheck);
}

void KS_tree_grid::init_grid(INIT_GRID* def, Smp_Node* root)
{
    KS_common_grid::init_grid(def, false);
    m_treeColumnId = def->treeColId;
    updateRealTreeColumn();
    setRoot(root);
    setTreeItemsVisible(root != nullptr);
}

int KS_tree_grid::AddRoot(Smp_Node* node)
{
    m_roots.push_back(node);
    ForceRedraw(true);
    return static_cast<int>(m_roots.size()) - 1;
}

void KS_tree_grid::ClearRoots()
{
    m_roots.clear();
    ForceRedraw(true);
}

void KS_tree_grid::setRoot(Smp_Node* node)
{
    m_roots.clear();
    m_roots.push_back(node);
    ForceRedraw(true);
}

void KS_tree_grid::RemoveRoot(Smp_Node* node)
{
    for (auto it = m_roots.begin(); it != m_roots.end();)
        it = *it == node ? m_roots.erase(it) : it + 1;
    ForceRedraw(true);
}

// ---- Rows and nodes

int KS_tree_grid::countGridRows()
{
    rowNodes.clear();
    int base = FixedRows();
    if (m_additionalRowsOnTop)
        base += AdditionalsRows;
    rowNodes.assign(static_cast<size_t>(base), nullptr);
    m_nodeRows.clear();
    int rootLevelCount = 0;
    for (Smp_Node* root : m_roots)
        appendRootNodes(root, rootLevelCount, false, rowNodes, m_nodeRows);
    if (!m_additionalRowsOnTop && AdditionalsRows > 0)
        rowNodes.insert(rowNodes.end(), static_cast<size_t>(AdditionalsRows), nullptr);
    reloadChecksFromNodes();
    return static_cast<int>(rowNodes.size());
}

// The rows of nodes moved; their checks go with the nodes. Rows without a
// node (a flat list, the additional rows) keep their bits in place.
void KS_tree_grid::reloadChecksFromNodes()
{
    std::vector<bool> bits(rowNodes.size(), false);
    for (size_t row = 0; row < rowNodes.size(); ++row) {
        const Smp_Node* node = rowNodes[row];
        bits[row] = node ? (node->flags & Smp_Node::Checked) != 0
                         : KS_common_grid::getChecks(static_cast<int>(row));
    }
    replaceCheckBits(std::move(bits));
}

// A root stands for itself and its following siblings. A node that an
// earlier root already placed ends the walk, so no node gets two rows. With
// `throughCollapsed` the walk also enters collapsed nodes: the rows they
// would add when expanded.
void KS_tree_grid::appendRootNodes(Smp_Node* root, int& rootLevelCount, bool throughCollapsed,
                                   std::vector<Smp_Node*>& nodes, NodeIndex& placed)
{
    Smp_Node* node = getFirstVisibleNode(root);
    if (!node)
        return;
    const int rootDepth = root->depth;
    for (; node; node = throughCollapsed ? nextThroughCollapsed(node) : node->nextVisible()) {
        if (node->depth < rootDepth || placed.count(node))
            return;
        if (m_rootCount != 0 && node->depth == rootDepth && rootLevelCount >= m_rootCount)
            return;
        bool show = true;
        if (OnNodeCount)
            OnNodeCount(this, node, show);
        if (!show)
            continue;
        if (node->depth == rootDepth)
            ++rootLevelCount;
        placed[node] = static_cast<int>(nodes.size());
        nodes.push_back(node);
    }
}

Smp_Node* KS_tree_grid::getNode(int row) { return getItem(AdjustRowNumber(row)); }

int KS_tree_grid::getRowFromNodesMap(const Smp_Node* node) const
{
    const auto it = m_nodeRows.find(node);
    return it == m_nodeRows.end() ? -1 : it->second;
}

int KS_tree_grid::GetNodeOffset(const Smp_Node* node, bool withSign) const
{
    const Smp_Node* root = getRoot();
    if (!node || !root || node->depth < root->depth)
        return 0;
    return treeIndent(node, root->depth, withSign);
}

int KS_tree_grid::countVisibleNodes(const Smp_Node* node)
{
    if (!node)
        return 0;
    int count = 1;
    for (const Smp_Node* child = node->firstChild; child; child = child->nextSibling)
        count += countVisibleNodes(child);
    return count;
}

Smp_Node* KS_tree_grid::getFirstVisibleNode(Smp_Node* node)
{
    while (node && (node->flags & Smp_Node::Hidden))
        node = node->nextSibling;
    return node;
}

// ---- Expanding and selecting

void KS_tree_grid::expandWithEvent(Smp_Node* node, bool expand)
{
    if (!node)
        return;
    if (OnExpandCollapse)
        expand = OnExpandCollapse(this, node, expand);
    node->setExpanded(expand);
}

void KS_tree_grid::ChangeNodeState(Smp_Node* node, bool expand)
{
    if (!node)
        return;
    for (Smp_Node* n = node; n && (n == node || n->depth > node->depth); n = n->next())
        if (n->firstChild && !(n->flags & Smp_Node::ChildrenHidden))
            expandWithEvent(n, expand);
}

void KS_tree_grid::change_all_state(bool expand)
{
    for (Smp_Node* n = getRoot(); n; n = n->nextSibling)
        ChangeNodeState(n, expand);
    ForceRedraw(true);
}

bool KS_tree_grid::expandParentNodes(Smp_Node* node, bool includeSelf)
{
    bool expanded = false;
    for (Smp_Node* n = includeSelf ? node : (node ? node->parent : nullptr); n; n = n->parent) {
        if (!n->isExpanded()) {
            expandWithEvent(n, true);
            expanded = true;
        }
    }
    return expanded;
}

bool KS_tree_grid::select_node(Smp_Node* node, bool expand, bool addCheck)
{
    if (!node)
        return false;
    int row = getRowFromNodesMap(node);
    const bool wasShown = row != -1;
    bool rebuilt = false;
    if (!wasShown) {
        rebuilt = expandParentNodes(node, expand);
    } else if (expand && hasChildren(node) && !node->isExpanded()) {
        expandWithEvent(node, true);
        rebuilt = true;
    }
    const bool suppressed = PaintingSuppressed;
    PaintingSuppressed = true;
    if (rebuilt) {
        ForceRedraw(true);
        if (!wasShown)
            row = getRowFromNodesMap(node);
    }
    if (row == -1)
        rebuilt = false;
    else if (addCheck)
        SetCheckAdd(row);
    else
        SelectRow(row);
    PaintingSuppressed = suppressed;
    return rebuilt;
}

void KS_tree_grid::select_and_redraw(Smp_Node* node, bool expand)
{
    if (!select_node(node, expand, false))
        ForceRedraw(true);
}

// ---- Checks

bool KS_tree_grid::getChecks(int row)
{
    if (!UseChecks())
        return false;
    if (Smp_Node* node = getItem(row))
        return (node->flags & Smp_Node::Checked) != 0;
    return KS_common_grid::getChecks(row);
}

// The node's flag is the old state: a node checked by its owner since the
// last rebuild is unchecked here with its event and repaint.
bool KS_tree_grid::checkRow(int row, bool checked)
{
    if (!UseChecks())
        return false;
    Smp_Node* node = getItem(row);
    if (node)
        setCheckBit(row, (node->flags & Smp_Node::Checked) != 0);
    const bool changed = KS_common_grid::checkRow(row, checked);
    if (node)
        node->setChecked(checked);
    return changed;
}

// Announces the rows whose nodes their owner checked or unchecked.
void KS_tree_grid::SetChecksFromNodes()
{
    for (int row = 0; row < static_cast<int>(rowNodes.size()); ++row)
        if (Smp_Node* node = rowNodes[static_cast<size_t>(row)])
            KS_common_grid::checkRow(row, (node->flags & Smp_Node::Checked) != 0);
}

std::vector<Smp_Node*> KS_tree_grid::nodesBeyondRows()
{
    std::vector<Smp_Node*> nodes;
    NodeIndex placed;
    int rootLevelCount = 0;
    for (Smp_Node* root : m_roots)
        appendRootNodes(root, rootLevelCount, true, nodes, placed);
    nodes.erase(std::remove_if(nodes.begin(), nodes.end(), [this](Smp_Node* node) { return m_nodeRows.count(node) != 0; }),
                nodes.end());
    return nodes;
}

namespace {

// The checked nodes of `node`'s subtree in pre-order, up to `enough`: a
// subtree whose count holds no check is skipped unseen.
void collectChecked(Smp_Node* node, std::vector<Smp_Node*>& found, size_t enough)
{
    if (found.size() >= enough || node->checkedInSubtree() == 0)
        return;
    if (node->flags & Smp_Node::Checked)
        found.push_back(node);
    for (Smp_Node* child = node->firstChild; child; child = child->nextSibling)
        collectChecked(child, found, enough);
}

} // namespace

// Whatever the rows show: nodes under collapsed ones, nodes the owner
// filters out and hidden ones count alike. A root stands for itself and its
// following siblings; the walk enters only the subtrees that hold a check,
// so checks elsewhere in the tree cost nothing. A root in the chain of an
// earlier one ends the later walk, so no node is found twice.
std::vector<Smp_Node*> KS_tree_grid::checkedNodes(size_t enough) const
{
    std::vector<Smp_Node*> found;
    std::unordered_set<const Smp_Node*> walked;
    const bool several = m_roots.size() > 1;
    for (Smp_Node* root : m_roots)
        for (Smp_Node* node = root; node && found.size() < enough; node = node->nextSibling) {
            if (several && !walked.insert(node).second)
                break;
            collectChecked(node, found, enough);
        }
    return found;
}

// The rows of checked nodes are the only ones to look at, unless a row
// still counts a check after them: a row without a node, or a node its
// owner unchecked since the last rebuild.
bool KS_tree_grid::uncheckRows()
{
    bool changed = false;
    if (UseChecks())
        for (const Smp_Node* node : checkedNodes()) {
            const int row = getRowFromNodesMap(node);
            if (row != -1)
                changed |= checkRow(row, false);
        }
    if (CheckCount() != 0)
        changed |= KS_common_grid::uncheckRows();
    return changed;
}

// Clearing reaches every check, wherever its node is; checking all reaches
// the nodes under collapsed ones, which expanding shows (the rows have taken
// care of the rest).
bool KS_tree_grid::setChecksBeyondRows(bool checked)
{
    if (!checked) {
        const std::vector<Smp_Node*> nodes = checkedNodes();
        for (Smp_Node* node : nodes)
            node->setChecked(false);
        return !nodes.empty();
    }
    bool changed = false;
    for (Smp_Node* node : nodesBeyondRows()) {
        if (node->flags & Smp_Node::Checked)
            continue;
        node->setChecked(true);
        changed = true;
    }
    return changed;
}

bool KS_tree_grid::anyCheckBeyondRows() { return !checkedNodes(1).empty(); }

void KS_tree_grid::check_branch(int row, bool checked)
{
    const Smp_Node* top = getItem(row);
    if (!top)
        return;
    checkRow(row, checked);
    for (int r = row + 1; r < static_cast<int>(rowNodes.size()); ++r) {
        const Smp_Node* node = rowNodes[static_cast<size_t>(r)];
        if (!node || node->depth <= top->depth)
            break;
        checkRow(r, checked);
    }
}

// ---- Sorting

void KS_tree_grid::sort()
{
    KS_common_grid::sort();
    Smp_Node* root = getRoot();
    if (!root)
        return;
    if (root->tree)
        root->tree->sort(&KS_common_grid::sort_col_proc);
    else
        root->sortChildren(&KS_common_grid::sort_col_proc, true);
}

// ---- Cells

bool KS_tree_grid::initCellDrawing(int col, int row, const RECT& rect, TGridDrawState state)
{
    if (!KS_common_grid::initCellDrawing(col, row, rect, state))
        return false;
    if (columnModelActive() && get_col_id(col) == m_realTreeColumnId)
        cellData().setFlags(gcfTreeCell);
    return true;
}

void KS_tree_grid::invokeCellDataEvent()
{
    KS_common_grid::invokeCellDataEvent();
    if (isTreeCell() && cellData().node)
        textRect().left += GetNodeOffset(cellData().node, true);
}

void KS_tree_grid::drawCellBackground()
{
    KS_common_grid::drawCellBackground();
    const GridCellData& cell = cellData();
    if (!isTreeCell() || !cell.node)
        return;
    const RECT& r = cellRect();
    drawTreeLines(offscreenCanvas().Handle(), cell.node, getItem(cell.row + 1), m_treeLines == tlGray, 0,
                  m_rootCount == 1, getRoot(), r.left, r.top, r.right, r.bottom);
}

void KS_tree_grid::setEditorRect(RECT rect)
{
    if (columnModelActive() && getCurrentColId() == m_realTreeColumnId)
        if (Smp_Node* node = get_current_node())
            rect.left += GetNodeOffset(node, true) - 2;
    KS_common_grid::setEditorRect(rect);
}

void KS_tree_grid::ColWidthsChanged()
{
    KS_common_grid::ColWidthsChanged();
    updateRealTreeColumn();
}

// ---- Mouse and keys

bool KS_tree_grid::pressOnSign(int x, int y)
{
    const vcl::TGridCoord at = MouseCoord(x, y);
    if (at.X < 0 || at.Y < 0 || at.X >= ColCount() || at.Y >= RowCount())
        return false;
    if (!(GetCellState(at.X, at.Y) & gcfTreeCell))
        return false;
    Smp_Node* node = getItem(at.Y);
    if (!hasChildren(node))
        return false;
    const int right = CellRect(at.X, at.Y).left + GetNodeOffset(node, true);
    if (!(x > right - kSignWidth && x < right))
        return false;
    return true;
}

void KS_tree_grid::MouseDown(vcl::TMouseButton button, vcl::TShiftState shift, int x, int y)
{
    if (button != vcl::mbLeft || !pressOnSign(x, y)) {
        KS_common_grid::MouseDown(button, shift, x, y);
        return;
    }
    const vcl::TGridCoord at = MouseCoord(x, y);
    Smp_Node* node = getItem(at.Y);
    if (!(node->flags & Smp_Node::ChildrenHidden))
        expandWithEvent(node, !node->isExpanded());
    if (OnTreeSignClick)
        node->setExpanded(OnTreeSignClick(this, node, node->isExpanded()));
    if (at.X != Col() || at.Y != Row())
        KS_common_grid::MouseDown(button, shift, x, y);
    // A sign press is no click on the row: its release keeps the checks.
    pressHandledApart();
    setRow(at.Y);
    ForceRedraw(true);
}

void KS_tree_grid::WndProc(vcl::TMessage& message)
{
    if ((message.Msg == WM_KEYDOWN || message.Msg == WM_CHAR) && shiftHeld()) {
        const WPARAM key = message.WParam;
        if (message.Msg == WM_CHAR && key == L' ')
            return;
        Smp_Node* node = get_current_node();
        if (message.Msg == WM_KEYDOWN && node && (key == VK_SPACE || key == VK_LEFT || key == VK_RIGHT)) {
            const bool expand = key == VK_SPACE ? !node->isExpanded() : key == VK_RIGHT;
            expandWithEvent(node, expand);
            ForceRedraw(true);
            return;
        }
    }
    KS_common_grid::WndProc(message);
}
