// The items of a group box that shows a control (or a pair of them) for
// each: kept in order and owned here, and any change lays the group out
// again. The group makes the items' controls in its layout.
#pragma once

#include "platform/vcl/Published.h"

#include <cstddef>
#include <memory>
#include <utility>
#include <vector>

template <class Item, class Group>
class GroupItems : public vcl::TCollection {
public:
    explicit GroupItems(Group* owner) : group(owner) {}

    size_t count() const override { return m_items.size(); }
    vcl::TCollectionItem& itemAt(size_t index) override { return *m_items.at(index); }
    vcl::TCollectionItem& addItem() override { return add(); }
    void clear() override
    {
        m_items.clear();
        Update();
    }

    Item& add()
    {
        m_items.push_back(std::make_unique<Item>(this));
        Update();
        return *m_items.back();
    }
    void erase(size_t index)
    {
        if (index >= m_items.size())
            return;
        m_items.erase(m_items.begin() + static_cast<std::ptrdiff_t>(index));
        Update();
    }
    Item& operator[](size_t index) { return *m_items.at(index); }
    // The items changed: the group lays itself out again.
    void Update()
    {
        if (group)
            group->layout();
    }

    int totalHeight = 0;
    int visibleCount = 0;
    Group* group;

protected:
    // Copies the items' settings, not their controls (the next layout makes
    // those); the caller lays the group out.
    void assignItems(const GroupItems& source)
    {
        if (&source == this)
            return;
        std::vector<std::unique_ptr<Item>> copy;
        for (const auto& item : source.m_items) {
            auto made = std::make_unique<Item>(this);
            made->copySettings(*item);
            copy.push_back(std::move(made));
        }
        m_items = std::move(copy);
    }

    std::vector<std::unique_ptr<Item>> m_items;
};
