// Controls over the system's window classes: edits, memos, combo boxes,
// buttons and radio buttons, and a label painted by its parent. Their
// colours come from the reflected WM_CTLCOLOR* questions, their
// notifications from the reflected WM_COMMAND.
#pragma once

#include "platform/vcl/Controls.h"
#include "platform/vcl/Ext_ctrls.h"

#include <string>
#include <vector>

namespace vcl {

class TCustomEdit : public TWinControl {
public:
    explicit TCustomEdit(TComponent* owner = nullptr);

    bool AutoSelect = true;
    bool ReadOnly() const { return m_readOnly; }
    void setReadOnly(bool value);
    int MaxLength() const { return m_maxLength; }
    void setMaxLength(int value);
    bool Ctl3D() const { return m_ctl3D; }
    void setCtl3D(bool value);
    TBorderStyle BorderStyle() const { return m_borderStyle; }
    void setBorderStyle(TBorderStyle value);

    int SelStart();
    void setSelStart(int value);
    int SelLength();
    void setSelLength(int value);
    std::wstring SelText();
    void setSelText(const std::wstring& text);
    void SelectAll();
    void Clear() { setText(L""); }

    bool Modified();
    void setModified(bool value);

    TNotifyEvent OnChange;

protected:
    void CreateParams(TCreateParams& params) override;
    void Dispatch(TMessage& message) override;
    // The text changed (the system's change notification).
    virtual void Change();
    // Where a position of the text stands in the window's text and back:
    // the same, unless a subclass shows characters of its own in the window.
    virtual int windowPosition(int textPosition) { return textPosition; }
    virtual int textPosition(int windowPosition) { return windowPosition; }

private:
    bool m_readOnly = false;
    int m_maxLength = 0;
    bool m_ctl3D = true;
    TBorderStyle m_borderStyle = bsSingle;
    bool m_modified = false;
};

class TCustomMemo : public TCustomEdit {
public:
    explicit TCustomMemo(TComponent* owner = nullptr);

    std::vector<std::wstring> Lines() const;
    void setLines(const std::vector<std::wstring>& lines);
    int LineCount() const { return static_cast<int>(Lines().size()); }

    bool WordWrap() const { return m_wordWrap; }
    void setWordWrap(bool value);
    TScrollStyle ScrollBars() const { return m_scrollBars; }
    void setScrollBars(TScrollStyle value);
    bool WantReturns = true;
    bool WantTabs = false;

protected:
    void CreateParams(TCreateParams& params) override;
    void Dispatch(TMessage& message) override;
    void KeyPress(wchar_t& key) override;

private:
    bool m_wordWrap = true;
    TScrollStyle m_scrollBars = ssNone;
};

enum TComboBoxStyle : int { csDropDown = 0, csSimple = 1, csDropDownList = 2, csOwnerDrawFixed = 3, csOwnerDrawVariable = 4 };
enum TOwnerDrawStateFlag : unsigned { odSelected = 1, odGrayed = 2, odDisabled = 4, odChecked = 8, odFocused = 16, odComboBoxEdit = 0x1000 };
using TOwnerDrawState = unsigned;
using TDrawItemEvent =
    std::function<void(TWinControl* control, int index, const RECT& rect, TOwnerDrawState state)>;

class TComboBox : public TWinControl {
public:
    explicit TComboBox(TComponent* owner = nullptr);

    TComboBoxStyle Style() const { return m_style; }
    void setStyle(TComboBoxStyle value);

    const std::vector<std::wstring>& Items() const { return m_items; }
    void setItems(const std::vector<std::wstring>& items);
    void AddItem(const std::wstring& item);
    void ClearItems();

    int ItemIndex() const;
    void setItemIndex(int index);
    bool DroppedDown() const;
    void setDroppedDown(bool value);
    // Opens the list when a key is typed.
    bool AutoDropDown = false;
    int DropDownCount = 8;
    int ItemHeight = 16;

    std::wstring Text() const override;
    void setComboText(const std::wstring& text);
    // The edit part of an editable combo box; null for a drop-down list.
    HWND EditHandle() const { return m_edit; }
    // The selection in the edit part.
    int SelStart() const;
    int SelLength() const;
    void SelectAll();

    TCanvas& Canvas() { return m_canvas; }

    TNotifyEvent OnChange;
    TNotifyEvent OnSelect;
    TNotifyEvent OnCloseUp;
    TNotifyEvent OnDropDown;

protected:
    void CreateParams(TCreateParams& params) override;
    void Dispatch(TMessage& message) override;
    void DefaultHandler(TMessage& message) override;
    void KeyPress(wchar_t& key) override;
    virtual void Change();
    virtual void CloseUp();
    // Paints one item on Canvas(), whose brush and font colour the item's
    // state has set.
    virtual void DrawItem(int index, const RECT& rect, TOwnerDrawState state);
    virtual void MeasureItem(int index, int& height);

private:
    static LRESULT CALLBACK editProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
    void subclassEdit();
    void drawItemMessage(TMessage& message);
    void commandMessage(TMessage& message);

    TComboBoxStyle m_style = csDropDown;
    std::vector<std::wstring> m_items;
    int m_itemIndex = -1;
    HWND m_edit = nullptr;
    WNDPROC m_editProc = nullptr;
    // A key message of the edit part on its way through the combo's key path.
    bool m_editKey = false;
    TCanvas m_canvas;
};

class TButtonControl : public TWinControl {
public:
    explicit TButtonControl(TComponent* owner = nullptr);

protected:
    void Dispatch(TMessage& message) override;
    // The system button said it was clicked.
    virtual void Clicked();
    // The mouse's own click is the system button's; it comes as BN_CLICKED.
    void Click() override {}
};

class TButton : public TButtonControl {
public:
    using TButtonControl::TButtonControl;

    bool Default = false;
    bool Cancel = false;
    TModalResult ModalResult = mrNone;

protected:
    void CreateParams(TCreateParams& params) override;
    void Dispatch(TMessage& message) override;
    void Clicked() override;
};

class TRadioButton : public TButtonControl {
public:
    explicit TRadioButton(TComponent* owner = nullptr);

    bool Checked() const { return m_checked; }
    // Checking one turns its sibling radio buttons off.
    void setChecked(bool value);

protected:
    void CreateParams(TCreateParams& params) override;
    void Dispatch(TMessage& message) override;
    void Clicked() override;

private:
    bool m_checked = false;
};

class TLabel : public TGraphicControl {
public:
    explicit TLabel(TComponent* owner = nullptr);

    TAlignment Alignment = taLeftJustify;
    bool WordWrap = false;
    bool Transparent = false;
    // "&" marks the next character as an accelerator and is not drawn.
    bool ShowAccelChar = true;

protected:
    void Paint() override;
};

} // namespace vcl
