/*
 * Holds the state of one in-place edit: its cell, its control and the values already known. begin
 * fills it and end clears it, park and unpark alternate in between, and offer only reads it to
 * tell whether the owner has to be asked.
 */
#include "controls/Ks_plan_edit_session.h"

#include "controls/Editor_parking.h"

#include <utility>

namespace KS {

void TEditSession::begin(vcl::TWinControl& editor, TRow& row, TColumn& column, const TEditorValue& opening)
{
    m_editor = &editor;
    m_row = &row;
    m_column = &column;
    m_node = row.node;
    m_nodeData = row.node ? row.node->data : 0;
    m_opening = opening;
    m_refused.reset();
    m_parked = false;
    ++m_run;
}

vcl::TWinControl* TEditSession::end()
{
    m_row = nullptr;
    m_column = nullptr;
    m_node = nullptr;
    m_nodeData = 0;
    m_refused.reset();
    m_parked = false;
    // Raised here as well as in begin, so a run number remembered earlier stops matching even if
    // no new edit follows.
    ++m_run;
    return std::exchange(m_editor, nullptr);
}

void TEditSession::park(vcl::TWinControl& chart, bool focused)
{
    if (!m_editor || m_parked)
        return;
    m_parked = true;
    editor_parking::park(*m_editor, chart, focused, m_movingFocus);
}

void TEditSession::unpark(vcl::TWinControl& chart, bool chartFocused)
{
    if (!m_editor || !m_parked)
        return;
    m_parked = false;
    editor_parking::unpark(*m_editor, chart, chartFocused, m_movingFocus);
}

TEditSession::Offer TEditSession::offer(const TEditorValue& value, bool deliberate) const
{
    if (!valuesDiffer(value, m_opening))
        return Offer::unchanged;
    // A deliberate move skips this test, so even the value just refused is asked about again.
    if (!deliberate && m_refused && !valuesDiffer(value, *m_refused))
        return Offer::kept;
    return Offer::ask;
}

} // namespace KS
