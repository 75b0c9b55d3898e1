// The library's combo box: focus colours, insert or overwrite typing in the
// edit part, the text saved at every entry and restored by Esc, Enter to the
// next control, an adjustable selection field and owner-drawn items cut with
// an ellipsis.
#pragma once

#include "base/Ks_edits.h"
#include "controls/Gridcap.h"
#include "platform/vcl/Std_controls.h"

#include <string>

class KS_combo : public vcl::TComboBox, public KS_insert_mode, public KS_grid_editor {
public:
    explicit KS_combo(vcl::TComponent* owner = nullptr);
    ~KS_combo() override;

    std::wstring oldText;
    std::wstring workText;
    // The whole text is selected at entry and after Esc.
    bool AutoSelect = true;
    int ComboHeight = 15;
    // Replaces the default item painting.
    vcl::TDrawItemEvent OnDrawItem;
    KS_grid_capability gridCapability{this};
    KS_grid_capability& grid_capability() override { return gridCapability; }

    vcl::TColor color(int index) const { return m_colors[index]; }
    // Shown from the next entry or exit on.
    void set_color(int index, vcl::TColor colour);
    void set_combo_height(int height);
    // Widens the list to `width` when the control is narrower.
    void SetDropdownMinWidth(int width);
    virtual void save_contents() { oldText = Text(); }
    virtual void return_contents() { setComboText(oldText); }
    void select_next();

protected:
    void CreateParams(vcl::TCreateParams& params) override;
    void Dispatch(vcl::TMessage& message) override;
    void DrawItem(int index, const RECT& rect, vcl::TOwnerDrawState state) override;
    void DoEnter() override;
    void DoExit() override;
    void KeyDown(WORD& key, vcl::TShiftState shift) override;
    void KeyPress(wchar_t& key) override;

private:
    vcl::TColor m_colors[4] = {vcl::clWindowText, vcl::clWindow, vcl::clWindowText, vcl::clWindow};
};
