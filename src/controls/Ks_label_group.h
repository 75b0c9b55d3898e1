// A group box of title and text pairs, one pair a line: the titles bold in a
// column of common width (at most MaxTitleWidth), the texts after them.
// With AutoSize it takes the height of its lines.
#pragma once

#include "controls/Group_items.h"
#include "controls/Ks_group_box.h"
#include "platform/vcl/Published.h"
#include "platform/vcl/Std_controls.h"

#include <memory>
#include <string>
#include <vector>

class KS_label_group;
class LabelItem;
using LabelItems = GroupItems<LabelItem, KS_label_group>;

class LabelItem : public vcl::TCollectionItem {
public:
    explicit LabelItem(LabelItems* collection = nullptr) : m_collection(collection) {}
    ~LabelItem() override;
    LabelItem(const LabelItem&) = delete;
    LabelItem& operator=(const LabelItem&) = delete;

    // Each stores a changed value, passes it to the labels and lays the
    // group out again.
    const std::wstring& Title() const { return m_title; }
    void setTitle(const std::wstring& title);
    const std::wstring& Text() const { return m_text; }
    void setText(const std::wstring& text);
    bool Visible() const { return m_visible; }
    void setVisible(bool value);

    std::wstring displayName() const { return m_title; }
    // Null before the group's first layout.
    vcl::TLabel* titleLabel() const { return m_titleLabel.get(); }
    vcl::TLabel* textLabel() const { return m_textLabel.get(); }
    const vcl::PropertyList& publishedProperties() const override;

private:
    friend class KS_label_group;
    friend LabelItems;
    void changed();
    void copySettings(const LabelItem& source);

    std::wstring m_title;
    std::wstring m_text;
    bool m_visible = true;
    std::unique_ptr<vcl::TLabel> m_titleLabel;
    std::unique_ptr<vcl::TLabel> m_textLabel;
    LabelItems* m_collection;
};

class LabelCollection : public LabelItems {
public:
    using LabelItems::LabelItems;

    // Copies the items' settings; the group is laid out again.
    void Assign(const LabelCollection& source);

    int titleWidth = 0;
};

class KS_label_group : public KS_GroupBox {
public:
    // The title and text colours of the group.
    static constexpr vcl::TColor titleColor = 0x0000FF;
    static constexpr vcl::TColor textColor = 0xFF0000;

    explicit KS_label_group(vcl::TComponent* owner = nullptr);
    ~KS_label_group() override;

    LabelCollection& Labels() { return m_labels; }
    void setLabels(const LabelCollection& source) { m_labels.Assign(source); }
    int MaxTitleWidth() const { return m_maxTitleWidth; }
    void setMaxTitleWidth(int width);
    // Text height of "Wy" in the group's font + 4.
    int itemHeight() const { return m_itemHeight; }

    void setBounds(int left, int top, int width, int height) override;
    void layout();

protected:
    bool CanAutoSize(int& newWidth, int& newHeight) override;
    void WndProc(vcl::TMessage& message) override;

private:
    void fontChanged();

    LabelCollection m_labels{this};
    int m_itemHeight = 0;
    int m_maxTitleWidth = 120;
    bool m_laying = false;
};
