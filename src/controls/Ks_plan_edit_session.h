// One run of the schedule chart's in-place editor, from its opening to its
// end: the cell it was opened on (followed through rebuilds), the value it
// opened with, and the last value the owner refused. The chart drives it;
// `begin` and `end` are the only places a run starts and stops.
#pragma once

#include "controls/Ks_plan_columns.h"
#include "controls/Ks_plan_core.h"
#include "platform/Alive_token.h"

#include <cstdint>
#include <optional>
#include <utility>

namespace vcl {
class TWinControl;
}

namespace KS {

class TSessionFlag;

class TEditSession {
public:
    // What a move away from the cell does with the value the editor holds.
    enum class Offer {
        unchanged, // the opening value: nothing to ask, the run ends
        kept,      // the value the owner just refused, offered again by no choice of the user's
        ask,       // the owner decides
    };

    bool active() const { return m_editor != nullptr; }
    vcl::TWinControl* editor() const { return m_editor; }
    TRow* row() const { return m_row; }
    TColumn* column() const { return m_column; }
    // Compared as a value only: the owner may have freed the node.
    const Smp_Node_Ex* node() const { return m_node; }
    uint32_t nodeData() const { return m_nodeData; }
    const TEditorValue& opening() const { return m_opening; }
    // Counts runs, so that a caller notices a run ended and another begun
    // while the owner's handler ran.
    unsigned run() const { return m_run; }

    void begin(vcl::TWinControl& editor, TRow& row, TColumn& column, const TEditorValue& opening);
    // Answers the editor control, still shown.
    vcl::TWinControl* end();

    // A deliberate move (Enter, Tab, a press or a key in the chart) asks
    // again about a refused value; a scroll, the wheel or the focus moving
    // away ask once about each value.
    Offer offer(const TEditorValue& value, bool deliberate) const;
    void refused(const TEditorValue& value) { m_refused = value; }

    // The rows were rebuilt: the cell is on this row now.
    void follow(TRow& row) { m_row = &row; }

    // Hidden while its row is scrolled out of view.
    bool parked() const { return m_parked; }
    // Hides the editor while its row is out of view, and shows it over the
    // row again, by the rule every in-place editor host follows: the focus
    // moves between it and `chart` without being a move away from the cell.
    void park(vcl::TWinControl& chart, bool focused);
    void unpark(vcl::TWinControl& chart, bool chartFocused);

    // The owner's handler is deciding about the value; set for the scope
    // of the returned flag.
    bool asking() const { return m_asking; }
    TSessionFlag askingScope(AliveToken::Watch chart);

    // The chart moves the focus itself (a press, parking the editor): the
    // focus leaving the editor then is no move away from the cell. Set for
    // the scope of the returned flag.
    bool movingFocus() const { return m_movingFocus; }
    TSessionFlag movingFocusScope(AliveToken::Watch chart);

private:
    vcl::TWinControl* m_editor = nullptr;
    TRow* m_row = nullptr;
    TColumn* m_column = nullptr;
    const Smp_Node_Ex* m_node = nullptr;
    uint32_t m_nodeData = 0;
    TEditorValue m_opening;
    std::optional<TEditorValue> m_refused;
    unsigned m_run = 0;
    bool m_parked = false;
    bool m_asking = false;
    bool m_movingFocus = false;
};

// RAII: a flag of the session set for a scope, cleared after it unless the
// chart that holds the session is gone by then.
class TSessionFlag {
public:
    TSessionFlag(bool& flag, AliveToken::Watch alive) : m_flag(flag), m_saved(flag), m_alive(std::move(alive))
    {
        m_flag = true;
    }
    ~TSessionFlag()
    {
        if (m_alive)
            m_flag = m_saved;
    }
    TSessionFlag(const TSessionFlag&) = delete;
    TSessionFlag& operator=(const TSessionFlag&) = delete;

private:
    bool& m_flag;
    bool m_saved;
    AliveToken::Watch m_alive;
};

inline TSessionFlag TEditSession::askingScope(AliveToken::Watch chart)
{
    return TSessionFlag(m_asking, std::move(chart));
}

inline TSessionFlag TEditSession::movingFocusScope(AliveToken::Watch chart)
{
    return TSessionFlag(m_movingFocus, std::move(chart));
}

} // namespace KS
