// A group box filled with check boxes described by a collection, laid out in
// columns (filled top to bottom, then left to right); with AutoSize it takes
// the height of its rows.
#pragma once

#include "controls/Ks_group_box.h"
#include "platform/vcl/Published.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

class KS_check_group;
class CheckBoxCollection;

class CheckBoxItem : public vcl::TCollectionItem {
public:
    explicit CheckBoxItem(CheckBoxCollection* collection = nullptr) : m_collection(collection) {}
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
    friend class CheckBoxCollection;

    std::wstring m_caption;
    bool m_checked = false;
    bool m_enabled = true;
    bool m_visible = true;
    std::unique_ptr<vcl::TCheckBox> m_checkBox;
    CheckBoxCollection* m_collection;
};

class CheckBoxCollection : public vcl::TCollection {
public:
    explicit CheckBoxCollection(KS_check_group* owner) : group(owner) {}

    size_t count() const override { return m_items.size(); }
    vcl::TCollectionItem& itemAt(size_t index) override { return *m_items.at(index); }
    vcl::TCollectionItem& addItem() override { return add(); }
    void clear() override;

    CheckBoxItem& add();
    void erase(size_t index);
    CheckBoxItem& operator[](size_t index) { return *m_items.at(index); }
    // Copies the items' settings; the group is laid out again.
    void Assign(const CheckBoxCollection& source);
    // The items changed: the group lays itself out again.
    void Update();

    int totalHeight = 0;
    int layoutRows = 1;
    int ColumnCount = 1;
    int visibleCount = 0;
    KS_check_group* group;

private:
    std::vector<std::unique_ptr<CheckBoxItem>> m_items;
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
