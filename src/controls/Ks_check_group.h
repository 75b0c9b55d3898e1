// A group box filled with check boxes described by a collection, laid out in
// columns (filled top to bottom, then left to right); with AutoSize it takes
// the height of its rows.
#pragma once

#include "controls/Group_items.h"
#include "controls/Ks_group_box.h"
#include "platform/vcl/Published.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

class KS_check_group;
class CheckBoxItem;
using CheckBoxItems = GroupItems<CheckBoxItem, KS_check_group>;

class CheckBoxItem : public vcl::TCollectionItem {
public:
    explicit CheckBoxItem(CheckBoxItems* collection = nullptr) : m_collection(collection) {}
    ~CheckBoxItem() override;
    CheckBoxItem(const CheckBoxItem&) = delete;
    CheckBoxItem& operator=(const CheckBoxItem&) = delete;

    // Each stores a changed value and passes it to the check box; Visible
    // also lays the group out again.
    const std::wstring& Caption() const { return m_caption; }
    void setCaption(const std::wstring& caption);
    bool Checked() const { return m_checked; }
    void setChecked(bool value);
    bool Enabled() const { return m_enabled; }
    void setEnabled(bool value);
    bool Visible() const { return m_visible; }
    void setVisible(bool value);

    std::wstring displayName() const { return m_caption; }
    // Null before the group's first layout.
    vcl::TCheckBox* checkBox() const { return m_checkBox.get(); }
    const vcl::PropertyList& publishedProperties() const override;

private:
    friend class KS_check_group;
    friend CheckBoxItems;
    void copySettings(const CheckBoxItem& source);

    std::wstring m_caption;
    bool m_checked = false;
    bool m_enabled = true;
    bool m_visible = true;
    std::unique_ptr<vcl::TCheckBox, vcl::Destroyer> m_checkBox;
    CheckBoxItems* m_collection;
};

class CheckBoxCollection : public CheckBoxItems {
public:
    using CheckBoxItems::CheckBoxItems;

    // Copies the items' settings and the column count; the group is laid
    // out again.
    void Assign(const CheckBoxCollection& source);

    int layoutRows = 1;
    int ColumnCount = 1;
};

using CheckBoxClickEvent = std::function<void(vcl::TComponent* sender, CheckBoxItem& checkBox)>;

class KS_check_group : public KS_GroupBox {
public:
    explicit KS_check_group(vcl::TComponent* owner = nullptr);
    ~KS_check_group() override;

    CheckBoxCollection& CheckBoxes() { return m_checkBoxes; }
    void setCheckBoxes(const CheckBoxCollection& source) { m_checkBoxes.Assign(source); }
    int getColumnCount() const { return m_checkBoxes.ColumnCount; }
    // At least 1: a smaller count is refused (left as it was).
    void setColumnCount(int count);
    bool getChecked(int index) { return m_checkBoxes[static_cast<size_t>(index)].Checked(); }
    void setChecked(int index, bool value) { m_checkBoxes[static_cast<size_t>(index)].setChecked(value); }
    // Text height of "Wy" in the group's font + 7.
    int itemHeight() const { return m_itemHeight; }

    CheckBoxClickEvent OnCheckBoxClick;

    void setBounds(int left, int top, int width, int height) override;
    // Places the check boxes and takes the height of the rows with AutoSize.
    void layout();

protected:
    bool CanAutoSize(int& newWidth, int& newHeight) override;
    void WndProc(vcl::TMessage& message) override;

private:
    void fontChanged();
    void checkBoxClick(CheckBoxItem& item);

    CheckBoxCollection m_checkBoxes{this};
    int m_itemHeight = 0;
    bool m_laying = false;
};
