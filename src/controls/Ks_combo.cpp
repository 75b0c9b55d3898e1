/*
 * Gives a combo box focus colours, undo of an entry by Esc and a place as an editor inside a grid.
 * Entering switches the colours and saves the text, Esc puts that text back, and leaving restores
 * the colours and tells the grid side through gridCapability. Keys go through the base first and
 * then to gridCapability, which decides whether Enter still moves on to the next control. The
 * height of the selection field is stored, so it can be set before the window exists.
 */
#include "controls/Ks_combo.h"

#include "controls/Ks_editors_grid.h"
#include "controls/Ks_line_edit.h"

KS_combo::KS_combo(vcl::TComponent* owner) : vcl::TComboBox(owner) {}

KS_combo::~KS_combo()
{
    // The grid may still know this combo as an editor, so it has to be taken out before the object
    // is gone.
    if (KS_editors_grid* grid = gridCapability.get_grid())
        grid->RemoveEditor(this);
}

void KS_combo::set_color(int index, vcl::TColor colour)
{
    // Entries 0 and 1 are the text and background without focus, 2 and 3 the same with focus. An
    // index outside 0 to 3 is ignored.
    if (index < 0 || index > 3)
        return;
    m_colors[index] = colour;
    invalidate();
}

void KS_combo::set_combo_height(int height)
{
    ComboHeight = height;
    // The item index -1 addresses the selection field rather than a list item. Without a handle
    // only the stored value changes, and WM_CREATE applies it later.
    if (HandleAllocated())
        SendMessageW(Handle(), CB_SETITEMHEIGHT, static_cast<WPARAM>(-1), height);
}

void KS_combo::SetDropdownMinWidth(int width)
{
    if (Width() < width && HandleAllocated())
        SendMessageW(Handle(), CB_SETDROPPEDWIDTH, static_cast<WPARAM>(width), 0);
}

void KS_combo::select_next() { selectNextControl(this); }

void KS_combo::CreateParams(vcl::TCreateParams& params)
{
    vcl::TComboBox::CreateParams(params);
    // The two owner-draw styles exclude each other, so the fixed one is cleared before the
    // variable one is set.
    params.style &= ~static_cast<DWORD>(CBS_OWNERDRAWFIXED);
    params.style |= CBS_OWNERDRAWVARIABLE;
}

void KS_combo::Dispatch(vcl::TMessage& message)
{
    vcl::TComboBox::Dispatch(message);
    // The base has run by now, so the window can take the stored height.
    if (message.Msg == WM_CREATE)
        set_combo_height(ComboHeight);
    if (message.Msg == WM_GETDLGCODE)
        message.Result |= gridCapability.dialog_code();
}

void KS_combo::DrawItem(int index, const RECT& rect, vcl::TOwnerDrawState state)
{
    if (OnDrawItem) {
        OnDrawItem(this, index, rect, state);
        return;
    }
    vcl::TCanvas& canvas = Canvas();
    canvas.FillRect(rect);
    // The selection field can be drawn with no item chosen, index -1. Its background is then
    // filled and no text is drawn.
    if (index < 0 || index >= static_cast<int>(Items().size()))
        return;
    RECT text = rect;
    text.left += 3;
    const int mode = SetBkMode(canvas.Handle(), TRANSPARENT);
    canvas.DrawText(Items()[static_cast<size_t>(index)], text,
                    DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX | DT_END_ELLIPSIS);
    SetBkMode(canvas.Handle(), mode);
}

void KS_combo::DoEnter()
{
    setColor(m_colors[3]);
    Font().setColor(m_colors[2]);
    // The text is saved before the base runs its entry code, so Esc also undoes what that code
    // changes.
    save_contents();
    if (AutoSelect)
        SelectAll();
    vcl::TComboBox::DoEnter();
}

void KS_combo::DoExit()
{
    gridCapability.runExit([this] {
        setColor(m_colors[1]);
        Font().setColor(m_colors[0]);
        vcl::TComboBox::DoExit();
        gridCapability.do_exit();
    });
}

void KS_combo::KeyDown(WORD& key, vcl::TShiftState shift)
{
    if ((key == VK_UP || key == VK_DOWN) && AutoDropDown && !DroppedDown())
        setDroppedDown(true);
    vcl::TComboBox::KeyDown(key, shift);
    if (key == VK_ESCAPE) {
        return_contents();
        if (AutoSelect)
            SelectAll();
    }
    // Up and down belong to the list and are not handed on to gridCapability.
    if (key == VK_UP || key == VK_DOWN)
        return;
    const bool taken = gridCapability.key_down(key, shift);
    if (!gridCapability.bound() && key == VK_RETURN && !taken)
        select_next();
}

void KS_combo::KeyPress(wchar_t& key)
{
    vcl::TComboBox::KeyPress(key);
    gridCapability.key_press(key);
    // Only an edit part takes typed text; a drop-down list searches its items.
    if (EditHandle())
        typeOver(*this, EditHandle(), [this] { return Text(); }, key);
}
