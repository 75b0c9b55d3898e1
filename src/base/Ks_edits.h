// The typing mode (insert versus overwrite) that every library edit and
// combo box keeps, as the base library's helpers reach them.
#pragma once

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
