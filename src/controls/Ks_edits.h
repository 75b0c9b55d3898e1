// The library's edit controls, as far as the base library's helpers reach
// them: each keeps an insert (versus overwrite) typing mode.
#pragma once

#include "platform/vcl/Std_controls.h"

class KS_insert_mode {
public:
    // Stores the mode when it differs; nothing else.
    void set_insert_mode(bool insert)
    {
        if (insert != m_insertMode)
            m_insertMode = insert;
    }
    bool insert_mode() const { return m_insertMode; }

private:
    bool m_insertMode = true;
};

class KS_standard_edit : public vcl::TWinControl, public KS_insert_mode {
public:
    using vcl::TWinControl::TWinControl;
};

class KS_multi_edit : public vcl::TWinControl, public KS_insert_mode {
public:
    using vcl::TWinControl::TWinControl;
};

class KS_combo : public vcl::TComboBox, public KS_insert_mode {
public:
    using vcl::TComboBox::TComboBox;
};
