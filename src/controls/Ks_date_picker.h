// The library's date picker: focus colours, the date at entry brought back
// by Esc, Enter to the next control, and a grid capability so that an
// editors grid can edit date cells with it.
#pragma once

#include "controls/Gridcap.h"
#include "platform/vcl/Date_pickers.h"

#include <string>

class KS_date_picker : public vcl::TDateTimePicker, public KS_grid_editor {
public:
    enum ColorIndex : int { NormFrgr = 0, NormBkgr = 1, ActvFrgr = 2, ActvBkgr = 3 };

    explicit KS_date_picker(vcl::TComponent* owner = nullptr);
    ~KS_date_picker() override;

    std::wstring oldText;
    bool InsertMode = true;
    KS_grid_capability gridCapability{this};
    KS_grid_capability& grid_capability() override { return gridCapability; }

    bool Aborted() const { return m_aborted; }
    int ComboHeight() const { return m_comboHeight; }
    // The height of the picker's field; the control is that high plus its
    // frame.
    void set_combo_height(int height);
    vcl::TColor color(int index) const { return m_colors[index]; }
    void set_color(int index, vcl::TColor colour);
    void set_insert_mode(bool value) { InsertMode = value; }

    // The text and the date at entry; the picker takes no text, so the date
    // is what comes back.
    virtual void save_contents();
    virtual void return_contents();
    void select_next();

protected:
    void WndProc(vcl::TMessage& message) override;
    void DoEnter() override;
    void DoExit() override;
    void KeyDown(WORD& key, vcl::TShiftState shift) override;
    void KeyPress(wchar_t& key) override;

private:
    void applyComboHeight();

    int m_comboHeight = 15;
    bool m_aborted = false;
    SYSTEMTIME m_entryDate{};
    vcl::TColor m_colors[4] = {vcl::clWindowText, vcl::clWindow, vcl::clWindowText, vcl::clWindow};
};
