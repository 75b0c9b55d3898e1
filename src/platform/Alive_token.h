// Lets code that calls out to handlers learn whether the object it works for
// survived them: a handler may close, delete or rebuild the window that
// called it. The object keeps a token; the caller takes a watch before the
// call and asks it afterwards.
#pragma once

#include <memory>

class AliveToken {
public:
    class Watch {
    public:
        Watch() = default;
        explicit operator bool() const { return m_alive && *m_alive; }

    private:
        friend class AliveToken;
        explicit Watch(std::shared_ptr<const bool> alive) : m_alive(std::move(alive)) {}
        std::shared_ptr<const bool> m_alive;
    };

    AliveToken() = default;
    ~AliveToken() { end(); }
    AliveToken(const AliveToken&) = delete;
    AliveToken& operator=(const AliveToken&) = delete;

    // The flag is made on the first watch, so objects never watched pay nothing.
    Watch watch() const
    {
        if (!m_alive)
            m_alive = std::make_shared<bool>(true);
        return Watch(m_alive);
    }
    // Marks the object gone before the token itself goes, for owners whose
    // destruction runs handlers that must already see it gone.
    void end()
    {
        if (m_alive)
            *m_alive = false;
    }

private:
    mutable std::shared_ptr<bool> m_alive;
};
