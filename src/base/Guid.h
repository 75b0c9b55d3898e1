// The GUID of a topic, comment or view: the text as read, kept for writing
// back, and its folded form, by which GUIDs compare, sort and hash. Two texts
// that differ only in the case of their letters, or in the braces around
// one, are one GUID.
#pragma once

#include <cstddef>
#include <functional>
#include <iosfwd>
#include <string>

// Whether the text is a GUID in its 36-character form (8-4-4-4-12 hex
// digits, either case, no braces): what a name read from a file must be
// before it names a folder or an entry.
bool isGuid(const std::wstring& text);

class Guid {
public:
    Guid() = default;
    Guid(std::wstring text);
    Guid(const wchar_t* text);

    const std::wstring& text() const { return m_text; }
    operator const std::wstring&() const { return m_text; }
    // ASCII letters upper-cased, and the braces around a GUID taken off;
    // nothing else changes.
    const std::wstring& folded() const { return m_folded; }
    // Whether the text as read is a GUID in its plain form, fit to name a
    // folder or an entry (a braced one is not).
    bool valid() const { return m_valid; }

    bool empty() const { return m_text.empty(); }
    size_t size() const { return m_text.size(); }
    const wchar_t* c_str() const { return m_text.c_str(); }
    std::wstring::const_iterator begin() const { return m_text.begin(); }
    std::wstring::const_iterator end() const { return m_text.end(); }
    void clear() { *this = Guid(); }

    friend bool operator==(const Guid& a, const Guid& b) { return a.m_folded == b.m_folded; }
    friend bool operator!=(const Guid& a, const Guid& b) { return a.m_folded != b.m_folded; }
    friend bool operator<(const Guid& a, const Guid& b) { return a.m_folded < b.m_folded; }

    // Texts are made of the GUID as read.
    friend std::wstring operator+(const std::wstring& a, const Guid& b) { return a + b.m_text; }
    friend std::wstring operator+(const Guid& a, const std::wstring& b) { return a.m_text + b; }
    friend std::wstring operator+(const wchar_t* a, const Guid& b) { return a + b.m_text; }
    friend std::wstring operator+(const Guid& a, const wchar_t* b) { return a.m_text + b; }
    friend std::wstring operator+(wchar_t a, const Guid& b) { return a + b.m_text; }
    friend std::wstring operator+(const Guid& a, wchar_t b) { return a.m_text + b; }

    friend std::wostream& operator<<(std::wostream& stream, const Guid& guid);

private:
    std::wstring m_text;
    std::wstring m_folded;
    bool m_valid = false;
};

template <>
struct std::hash<Guid> {
    size_t operator()(const Guid& guid) const noexcept { return std::hash<std::wstring>()(guid.folded()); }
};
