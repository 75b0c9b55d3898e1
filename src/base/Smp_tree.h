// A general n-ary tree with intrusive links: the row trees of the library's
// grids and the XML tree build on it. A node owns its children; a tree owns
// its roots.
#pragma once

#include <cstdint>

class Smp_Tree;

class Smp_Node {
public:
    // qsort-style: both arguments point to a Smp_Node*.
    using Compare = int (*)(const void*, const void*);
    // Called with every source node and its fresh copy.
    using CopyCallback = void (*)(const Smp_Node* source, Smp_Node* copy);

    enum Flags : uint8_t {
        StateMask = 0x03,
        Hidden = 0x04,         // skipped, with its subtree, by the visible walk
        ChildrenHidden = 0x08, // the visible walk does not enter the children
        Expanded = 0x10,
        Checked = 0x20,
    };

    Smp_Node() = default;
    Smp_Node(const Smp_Node&) = delete;
    Smp_Node& operator=(const Smp_Node&) = delete;
    // Deletes the children, then leaves its parent or tree.
    virtual ~Smp_Node();

    virtual void sortChildren(Compare compare, bool recursive);
    // A copy of this node alone; none in the base.
    virtual Smp_Node* clone() const;
    virtual Smp_Node* cloneSubtree(CopyCallback copied) const;
    virtual int state() const { return flags & StateMask; }
    virtual void setState(int value);
    virtual int dump() { return 0; }
    virtual bool isExpanded() const { return (flags & Expanded) != 0; }
    virtual void setExpanded(bool expanded);

    // Appends `child` and every node chained after it by next-sibling links.
    void appendChild(Smp_Node* child);
    // Inserts `node` (with its subtree) right after this node.
    void insertAfter(Smp_Node* node);
    // Takes the node with its subtree out of its parent or tree.
    void unlink();

    Smp_Node* lastSibling() const;
    // Pre-order successor; null at the end.
    Smp_Node* next() const;
    Smp_Node* nextSkippingChildren() const;
    // Display order: only expanded children, never hidden nodes.
    Smp_Node* nextVisible() const;
    // The Checked flag; the counts of the node and its ancestors follow.
    void setChecked(bool checked);
    // How many nodes of the subtree, the node included, are checked: a
    // summary of the Checked flags kept as nodes are checked, unchecked,
    // linked and unlinked, so that a question about checks skips every
    // subtree without one.
    uint32_t checkedInSubtree() const { return m_checkedInSubtree; }

    Smp_Node* parent = nullptr;
    Smp_Node* firstChild = nullptr;
    Smp_Node* lastChild = nullptr;
    Smp_Node* prevSibling = nullptr;
    Smp_Node* nextSibling = nullptr;
    Smp_Tree* tree = nullptr;
    uint16_t depth = 0;
    uint8_t flags = 0;

private:
    static void countChecksUp(Smp_Node* from, int64_t delta);

    uint32_t m_checkedInSubtree = 0;
};

// A node with one 32-bit word for its owner; the schedule chart compares it
// to find a row again in a new tree.
class Smp_Node_Ex : public Smp_Node {
public:
    uint32_t data = 0;
};

class Smp_Tree {
public:
    Smp_Tree() = default;
    Smp_Tree(const Smp_Tree&) = delete;
    Smp_Tree& operator=(const Smp_Tree&) = delete;
    virtual ~Smp_Tree();

    // Appends `node` (with its subtree) after the last root.
    void addRoot(Smp_Node* node);
    void clear();
    void recount();
    // While locked, unlinking does not keep the count; unlocking recounts.
    void beginUpdate() { ++updateLock; }
    void endUpdate();
    // Sorts the children of every root, recursively; the roots keep their order.
    void sort(Smp_Node::Compare compare);

    int32_t count = 0;
    Smp_Node* firstRoot = nullptr;
    int32_t updateLock = 0;
};
