/*
 * Keeps trees whose nodes hold their own links to parent, siblings and children, while a tree
 * object holds the first root, a node count and an update lock. Linking a node joins the pointers
 * and then refreshes what follows from its place: tree, depth and the checked counts of its
 * ancestors. Deleting a node deletes its subtree and unlinks it, so a parent owns its children and
 * a tree its roots. While the lock is above zero, removals leave the node count alone and
 * endUpdate sets it right.
 */
#include "base/Smp_tree.h"

#include <cstdlib>
#include <vector>

namespace {

// Gives `node` and its subtree their tree and depths, counting each node in.
void adopt(Smp_Node* node, Smp_Tree* tree, uint16_t depth)
{
    node->tree = tree;
    node->depth = depth;
    // Nothing here tells whether a node was counted before, so a subtree already in this tree must
    // be unlinked first.
    if (tree)
        ++tree->count;
    for (Smp_Node* c = node->firstChild; c; c = c->nextSibling)
        adopt(c, tree, static_cast<uint16_t>(depth + 1));
}

void setDepths(Smp_Node* node, uint16_t depth)
{
    node->depth = depth;
    for (Smp_Node* c = node->firstChild; c; c = c->nextSibling)
        setDepths(c, static_cast<uint16_t>(depth + 1));
}

// A node out of any tree: depth 0, its subtree's depths relative to it.
void release(Smp_Node* node)
{
    node->tree = nullptr;
    for (Smp_Node* c = node->firstChild; c; c = c->nextSibling)
        release(c);
}

} // namespace

Smp_Node::~Smp_Node()
{
    // Each child's destructor unlinks it and so moves firstChild on, which ends the loop. The node
    // is then a leaf when it unlinks itself.
    while (firstChild)
        delete firstChild;
    unlink();
}

void Smp_Node::setState(int value) { flags = static_cast<uint8_t>((flags & ~StateMask) | (value & StateMask)); }

void Smp_Node::setExpanded(bool expanded)
{
    flags = static_cast<uint8_t>(expanded ? flags | Expanded : flags & ~Expanded);
}

void Smp_Node::setChecked(bool checked)
{
    // Without this test, checking a checked node again would count it twice in itself and every
    // ancestor.
    if (((flags & Checked) != 0) == checked)
        return;
    flags = static_cast<uint8_t>(checked ? flags | Checked : flags & ~Checked);
    countChecksUp(this, checked ? 1 : -1);
}

// A subtree's checks join or leave the counts of the node and its ancestors.
void Smp_Node::countChecksUp(Smp_Node* from, int64_t delta)
{
    if (delta == 0)
        return;
    for (Smp_Node* n = from; n; n = n->parent)
        n->m_checkedInSubtree = static_cast<uint32_t>(n->m_checkedInSubtree + delta);
}

Smp_Node* Smp_Node::clone() const { return nullptr; }

Smp_Node* Smp_Node::cloneSubtree(CopyCallback copied) const
{
    Smp_Node* copy = clone();
    if (!copy)
        return nullptr;
    if (copied)
        copied(this, copy);
    // A child whose clone() gives null is left out together with its whole subtree.
    for (const Smp_Node* c = firstChild; c; c = c->nextSibling)
        if (Smp_Node* childCopy = c->cloneSubtree(copied))
            copy->appendChild(childCopy);
    return copy;
}

// Takes the node and the siblings after it, in order, saving each next link before clearing it. An
// old parent is not updated, so the nodes must not be listed under one.
void Smp_Node::appendChild(Smp_Node* child)
{
    while (child) {
        Smp_Node* following = child->nextSibling;
        child->parent = this;
        child->prevSibling = lastChild;
        child->nextSibling = nullptr;
        if (lastChild)
            lastChild->nextSibling = child;
        else
            firstChild = child;
        lastChild = child;
        countChecksUp(this, child->m_checkedInSubtree);
        if (tree)
            adopt(child, tree, static_cast<uint16_t>(depth + 1));
        else
            setDepths(child, static_cast<uint16_t>(depth + 1));
        child = following;
    }
}

void Smp_Node::insertAfter(Smp_Node* node)
{
    node->parent = parent;
    node->prevSibling = this;
    node->nextSibling = nextSibling;
    if (nextSibling)
        nextSibling->prevSibling = node;
    else if (parent)
        parent->lastChild = node;
    nextSibling = node;
    // The count starts at the parent because this node is a sibling, not an ancestor; among roots
    // there is nothing to update.
    countChecksUp(parent, node->m_checkedInSubtree);
    if (tree)
        adopt(node, tree, depth);
    else
        setDepths(node, depth);
}

void Smp_Node::unlink()
{
    // Kept because release() clears `tree` before the count is adjusted.
    Smp_Tree* const owner = tree;
    const bool wasLinked = parent || prevSibling || nextSibling || (owner && owner->firstRoot == this);
    if (prevSibling)
        prevSibling->nextSibling = nextSibling;
    else if (parent)
        parent->firstChild = nextSibling;
    else if (owner && owner->firstRoot == this)
        owner->firstRoot = nextSibling;
    if (nextSibling)
        nextSibling->prevSibling = prevSibling;
    else if (parent)
        parent->lastChild = prevSibling;
    // Must run while `parent` still leads to the ancestors.
    countChecksUp(parent, -static_cast<int64_t>(m_checkedInSubtree));
    parent = prevSibling = nextSibling = nullptr;
    release(this);
    setDepths(this, 0);
    if (owner && wasLinked && owner->updateLock == 0) {
        // A leaf takes one off; a subtree's size is not stored, so the tree is counted again
        // without it.
        if (firstChild)
            owner->recount();
        else
            --owner->count;
    }
}

Smp_Node* Smp_Node::lastSibling() const
{
    if (parent)
        return parent->lastChild;
    const Smp_Node* n = (tree && tree->firstRoot) ? tree->firstRoot : this;
    while (n->nextSibling)
        n = n->nextSibling;
    return const_cast<Smp_Node*>(n);
}

Smp_Node* Smp_Node::next() const { return firstChild ? firstChild : nextSkippingChildren(); }

Smp_Node* Smp_Node::nextSkippingChildren() const
{
    // The climb does not stop at the node where a walk began, so a walk of one subtree needs its
    // own end test.
    for (const Smp_Node* n = this; n; n = n->parent)
        if (n->nextSibling)
            return n->nextSibling;
    return nullptr;
}

Smp_Node* Smp_Node::nextVisible() const
{
    Smp_Node* candidate;
    if (flags & ChildrenHidden)
        candidate = nextSkippingChildren();
    else
        candidate = isExpanded() ? next() : nextSkippingChildren();
    // A hidden node hides its subtree too, so the search goes past its children.
    while (candidate && (candidate->flags & Hidden))
        candidate = candidate->nextSkippingChildren();
    return candidate;
}

void Smp_Node::sortChildren(Compare compare, bool recursive)
{
    if (!compare || !firstChild)
        return;
    if (firstChild == lastChild) {
        if (recursive)
            firstChild->sortChildren(compare, true);
        return;
    }
    std::vector<Smp_Node*> children;
    for (Smp_Node* c = firstChild; c; c = c->nextSibling) {
        if (recursive && c->firstChild)
            c->sortChildren(compare, true);
        children.push_back(c);
    }
    // qsort rather than std::sort: a comparison that is not a strict order
    // (user-given row comparisons) must not take the sort out of bounds.
    std::qsort(children.data(), children.size(), sizeof(Smp_Node*), compare);
    Smp_Node* previous = nullptr;
    for (Smp_Node* c : children) {
        c->prevSibling = previous;
        c->nextSibling = nullptr;
        if (previous)
            previous->nextSibling = c;
        previous = c;
    }
    firstChild = children.front();
    lastChild = children.back();
}

Smp_Tree::~Smp_Tree()
{
    ++updateLock;
    while (firstRoot)
        delete firstRoot;
}

void Smp_Tree::addRoot(Smp_Node* node)
{
    node->parent = nullptr;
    node->nextSibling = nullptr;
    node->prevSibling = nullptr;
    if (firstRoot) {
        Smp_Node* last = firstRoot;
        while (last->nextSibling)
            last = last->nextSibling;
        last->nextSibling = node;
        node->prevSibling = last;
    } else {
        firstRoot = node;
    }
    adopt(node, this, 0);
}

void Smp_Tree::clear()
{
    beginUpdate();
    while (firstRoot)
        delete firstRoot;
    endUpdate();
}

void Smp_Tree::recount()
{
    count = 0;
    // next() passes from one root to the following one, so this reaches the whole tree.
    for (const Smp_Node* n = firstRoot; n; n = n->next())
        ++count;
}

void Smp_Tree::endUpdate()
{
    // With nested updates only the call that brings the lock to 0 recounts.
    if (--updateLock == 0)
        recount();
}

void Smp_Tree::sort(Smp_Node::Compare compare)
{
    // The roots keep their own order; only the levels below them are sorted.
    for (Smp_Node* root = firstRoot; root; root = root->nextSibling)
        root->sortChildren(compare, true);
}
