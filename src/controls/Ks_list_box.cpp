/*
 * Serves a list box in two modes: a plain one whose items the base class holds, and a virtual one
 * that holds only m_count and gets its texts from OnGetData. In virtual mode WndProc routes the
 * window's text queries to that handler and notices scrolling as items are drawn. GetString and
 * textQuery both leave their text in m_data, so each overwrites the other's result.
 */
#include "controls/Ks_list_box.h"

#include "controls/Ks_line_edit.h"

#include <algorithm>
#include <cstring>

KS_list_box::KS_list_box(vcl::TComponent* owner) : vcl::TListBox(owner) {}

void KS_list_box::CreateParams(vcl::TCreateParams& params)
{
    vcl::TListBox::CreateParams(params);
    if (m_virtual) {
        // The system keeps a no-data list only when it is of fixed height
        // and keeps neither strings nor order; anything else turns it into a
        // plain list that refuses LB_SETCOUNT.
        params.style |= LBS_NODATA | LBS_OWNERDRAWFIXED;
        params.style &= ~static_cast<DWORD>(LBS_HASSTRINGS | LBS_SORT | LBS_OWNERDRAWVARIABLE);
    } else {
        params.style |= LBS_HASSTRINGS;
        params.style &= ~static_cast<DWORD>(LBS_NODATA);
    }
}

void KS_list_box::restoreItems()
{
    if (m_virtual)
        SendMessageW(Handle(), LB_SETCOUNT, static_cast<WPARAM>(m_count), 0);
    else
        vcl::TListBox::restoreItems();
}

void KS_list_box::set_virtual(bool value)
{
    if (value == m_virtual)
        return;
    // The styles set in CreateParams count only when a window is made, so the switch needs a new
    // window; without a handle the flag waits for the first one.
    m_virtual = value;
    if (HandleAllocated())
        RecreateWnd();
}

int KS_list_box::get_count() const { return m_virtual ? m_count : static_cast<int>(Items().size()); }

void KS_list_box::set_count(int count)
{
    m_count = std::max(0, count);
    if (m_virtual && HandleAllocated())
        SendMessageW(Handle(), LB_SETCOUNT, static_cast<WPARAM>(m_count), 0);
}

void KS_list_box::set_col_count(int count)
{
    // Columns that stay keep their widths: {80} grown to 3 gives {80, 50, 50}, and a negative
    // count leaves none.
    m_colWidths.resize(static_cast<size_t>(std::max(0, count)), 50);
}

void KS_list_box::set_col_widths(int index, int width)
{
    if (index >= 0 && index < col_count())
        m_colWidths[static_cast<size_t>(index)] = width;
}

int KS_list_box::get_col_widths(int index) const
{
    return index >= 0 && index < col_count() ? m_colWidths[static_cast<size_t>(index)] : 0;
}

const std::wstring& KS_list_box::GetString(int index, int col, vcl::TColor* color)
{
    // Emptied first, so a virtual list without a handler, or a plain one asked past its end,
    // answers an empty string.
    m_data.clear();
    if (m_virtual && OnGetData)
        OnGetData(this, index, col, m_data, color);
    else if (!m_virtual && index >= 0 && index < static_cast<int>(Items().size()))
        m_data = Items()[static_cast<size_t>(index)];
    return m_data;
}

void KS_list_box::set_color(int index, vcl::TColor colour)
{
    if (index < NormFrgr || index > ActvBkgr)
        return;
    m_colors[index] = colour;
    Update();
}

void KS_list_box::select_next() { selectNextControl(this); }

void KS_list_box::Update()
{
    const bool focused = Focused();
    const vcl::TColor text = m_colors[focused ? ActvFrgr : NormFrgr];
    const vcl::TColor background = m_colors[focused ? ActvBkgr : NormBkgr];
    if (Font().Color() != text)
        Font().setColor(text);
    if (Color() != background)
        setColor(background);
    Repaint();
}

void KS_list_box::checkTopIndex()
{
    const int top = TopIndex();
    if (top == m_lastTopIndex)
        return;
    const int old = m_lastTopIndex;
    // Stored before the handler runs, so a query the handler causes finds no change and does not
    // raise the event again.
    m_lastTopIndex = top;
    m_inTopIndexEvent = true;
    struct Reset {
        bool& flag;
        ~Reset() { flag = false; }
    } reset{m_inTopIndexEvent};
    if (OnTopIndexChanged)
        OnTopIndexChanged(this, old, top);
}

void KS_list_box::textQuery(vcl::TMessage& message)
{
    message.Result = LB_ERR;
    checkTopIndex();
    // Set here only while OnTopIndexChanged runs: a query made from inside it gets LB_ERR and does
    // not reach OnGetData.
    if (m_inTopIndexEvent)
        return;
    m_data.clear();
    OnGetData(this, static_cast<int>(message.WParam), 0, m_data, nullptr);
    // The terminating null is copied as well, so the receiving buffer needs one character more
    // than the length returned.
    if (message.Msg == LB_GETTEXT && message.LParam)
        std::memcpy(reinterpret_cast<wchar_t*>(message.LParam), m_data.c_str(),
                    (m_data.size() + 1) * sizeof(wchar_t));
    message.Result = static_cast<LRESULT>(m_data.size());
}

void KS_list_box::WndProc(vcl::TMessage& message)
{
    switch (message.Msg) {
    case LB_GETTEXT:
    case LB_GETTEXTLEN:
        if (m_virtual && OnGetData)
            return textQuery(message);
        break;
    case vcl::CN_DRAWITEM:
        // Scrolling brings new items to be drawn, so a check here raises the event before the item
        // is painted.
        if (m_virtual)
            checkTopIndex();
        break;
    default:
        break;
    }
    vcl::TListBox::WndProc(message);
}

void KS_list_box::ResetContent()
{
    if (!m_virtual)
        vcl::TListBox::ResetContent();
}

void KS_list_box::DrawItem(int index, const RECT& rect, vcl::TOwnerDrawState)
{
    Canvas().FillRect(rect);
    // No colour pointer is passed, so OnGetData gets null here and must test it before writing a
    // colour.
    Canvas().TextOut(rect.left + 2, rect.top, GetString(index, 0));
}

void KS_list_box::DoEnter()
{
    Update();
    vcl::TListBox::DoEnter();
}

void KS_list_box::DoExit()
{
    Update();
    vcl::TListBox::DoExit();
}

void KS_list_box::KeyPress(wchar_t& key)
{
    vcl::TListBox::KeyPress(key);
    if (key == L'\r')
        select_next();
}
