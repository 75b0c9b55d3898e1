/*
 * Hides an in-place editor and shows it again, passing the focus between it and its host while a
 * scope object holds the caller's flag set; liveness watches are taken before the calls that could
 * free either control.
 */
#include "controls/Editor_parking.h"

#include "platform/Alive_token.h"
#include "platform/vcl/Controls.h"

#include <utility>

namespace editor_parking {

namespace {

// Sets the host's flag for the scope; a host freed meanwhile is left alone.
class Moving {
public:
    // Keeps the former value, so a nested move restores true instead of clearing the flag early.
    Moving(bool& flag, AliveToken::Watch host)
        : m_flag(flag), m_saved(std::exchange(flag, true)), m_host(std::move(host))
    {
    }
    ~Moving()
    {
        if (m_host)
            m_flag = m_saved;
    }
    Moving(const Moving&) = delete;
    Moving& operator=(const Moving&) = delete;

private:
    bool& m_flag;
    bool m_saved;
    AliveToken::Watch m_host;
};

} // namespace

void park(vcl::TWinControl& editor, vcl::TWinControl& host, bool focused, bool& moving)
{
    Moving scope(moving, host.aliveWatch());
    const AliveToken::Watch alive = editor.aliveWatch();
    if (focused)
        host.passFocusTo(&host);
    // The focus change may have freed the editor.
    if (alive)
        editor.setVisible(false);
}

void unpark(vcl::TWinControl& editor, vcl::TWinControl& host, bool hostFocused, bool& moving)
{
    Moving scope(moving, host.aliveWatch());
    const AliveToken::Watch alive = editor.aliveWatch();
    editor.setVisible(true);
    if (alive && hostFocused)
        host.passFocusTo(&editor);
}

} // namespace editor_parking
