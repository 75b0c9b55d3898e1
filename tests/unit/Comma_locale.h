// Switches the C runtime to a locale whose decimal separator is a comma while
// the guard lives, as a host may run; active() says whether it could.
#pragma once

#include <clocale>
#include <string>

class CommaLocale {
public:
    CommaLocale() : m_previous(std::setlocale(LC_ALL, nullptr))
    {
        for (const char* name : {"German_Germany.1252", "Polish", "pl-PL"})
            if (std::setlocale(LC_ALL, name)) {
                m_active = true;
                break;
            }
    }
    ~CommaLocale() { std::setlocale(LC_ALL, m_previous.c_str()); }
    CommaLocale(const CommaLocale&) = delete;
    CommaLocale& operator=(const CommaLocale&) = delete;

    bool active() const { return m_active; }

private:
    std::string m_previous;
    bool m_active = false;
};
