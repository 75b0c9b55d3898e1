/*
 * Wraps the system date picker with focus colours, an undo of the date by Esc and the link to an
 * editors grid. Entering the control stores the date and switches to the active colours; leaving
 * restores the normal ones and tells the grid capability. Keys pass through the base class first,
 * then Esc handling, then the capability, and Enter moves on only if none of them took it.
 */
#include "controls/Ks_date_picker.h"

#include "controls/Ks_editors_grid.h"
#include "controls/Ks_line_edit.h"

KS_date_picker::KS_date_picker(vcl::TComponent* owner) : vcl::TDateTimePicker(owner) {}

KS_date_picker::~KS_date_picker()
{
    // The grid must let go of the editor before it is destroyed, or it would keep a dangling
    // pointer.
    if (KS_editors_grid* grid = gridCapability.get_grid())
        grid->RemoveEditor(this);
}

void KS_date_picker::set_combo_height(int height)
{
    m_comboHeight = height;
    applyComboHeight();
}

// The frame can be measured only on an existing window, so without a handle the height just stays
// stored until WM_CREATE calls this again. A window 24 high with a client area of 20 has a frame
// of 4, and a field height of 15 makes the control 19 high.
void KS_date_picker::applyComboHeight()
{
    if (!HandleAllocated())
        return;
    RECT window{};
    RECT client{};
    GetWindowRect(Handle(), &window);
    GetClientRect(Handle(), &client);
    const int frame = (window.bottom - window.top) - (client.bottom - client.top);
    if (Height() != m_comboHeight + frame)
        setBounds(Left(), Top(), Width(), m_comboHeight + frame);
}

void KS_date_picker::set_color(int index, vcl::TColor colour)
{
    // Guards the array of four; an index outside 0 to 3 is ignored.
    if (index < NormFrgr || index > ActvBkgr)
        return;
    m_colors[index] = colour;
    Repaint();
}

void KS_date_picker::save_contents()
{
    oldText = Text();
    m_entryDate = systemTime();
}

void KS_date_picker::return_contents() { setSystemTime(m_entryDate); }

void KS_date_picker::select_next() { selectNextControl(this); }

void KS_date_picker::WndProc(vcl::TMessage& message)
{
    vcl::TDateTimePicker::WndProc(message);
    if (message.Msg == WM_CREATE)
        applyComboHeight();
    else if (message.Msg == WM_GETDLGCODE)
        message.Result |= gridCapability.dialog_code();
}

void KS_date_picker::DoEnter()
{
    Repaint();
    m_aborted = false;
    setColor(m_colors[ActvBkgr]);
    Font().setColor(m_colors[ActvFrgr]);
    // Saved before the base class runs its enter handling, so a change made there can still be
    // undone by Esc.
    save_contents();
    vcl::TDateTimePicker::DoEnter();
}

void KS_date_picker::DoExit()
{
    gridCapability.runExit([this] {
        Repaint();
        setColor(m_colors[NormBkgr]);
        Font().setColor(m_colors[NormFrgr]);
        vcl::TDateTimePicker::DoExit();
        // Comes last, after the control's own exit handling is done.
        gridCapability.do_exit();
    });
}

void KS_date_picker::KeyDown(WORD& key, vcl::TShiftState shift)
{
    // The key is passed by reference: a handler that clears it here also stops the Esc and Enter
    // handling below.
    vcl::TDateTimePicker::KeyDown(key, shift);
    if (key == VK_ESCAPE) {
        return_contents();
        m_aborted = true;
    }
    bool taken = false;
    if (key != VK_UP && key != VK_DOWN) // they step the date part
        taken = gridCapability.key_down(key, shift);
    if (key == VK_RETURN && !taken)
        select_next();
}

void KS_date_picker::KeyPress(wchar_t& key)
{
    vcl::TDateTimePicker::KeyPress(key);
    gridCapability.key_press(key);
}
