// The topic list's filter: which fields the search looks in, whether closed
// topics are hidden, and the topics that pass (the rows of the list).
#pragma once

#include "gui/window/Settings.h"

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

class Plugin;
class Topic;

// A compiled search expression: case-blind (letters beyond ASCII too), "."
// matching line breaks. One that failed to compile finds nothing.
class SearchRegex {
public:
    ~SearchRegex();
    // Whether the expression occurs anywhere in the text. A search that
    // grows beyond the engine's complexity limit counts as no match.
    bool foundIn(const std::wstring& text) const;
    bool valid() const;

private:
    friend std::unique_ptr<SearchRegex> makeSearchRegex(const std::wstring& text);
    SearchRegex();
    struct Compiled;
    std::unique_ptr<Compiled> m_compiled;
};

// The expression of a user's search text: everything literal except `?` (any
// one character), `*` (any run, also none) and blanks (one whitespace each).
std::unique_ptr<SearchRegex> makeSearchRegex(const std::wstring& text);

// Every match of `pattern` (Perl syntax, case-sensitive) replaced by `format`,
// in which "$0" is the match and "\\" one backslash; a pattern that does not
// compile leaves the input as it is.
std::wstring regexReplaceAll(const std::wstring& input, const std::wstring& pattern, const std::wstring& format);

class Filter {
public:
    // The plugin's open document is filtered at once.
    explicit Filter(Plugin* plugin);
    ~Filter();
    Filter(const Filter&) = delete;
    Filter& operator=(const Filter&) = delete;

    SearchFields searchIn{};
    std::wstring searchText;
    bool hideClosed = false;
    std::unique_ptr<SearchRegex> closedRegex;
    std::unique_ptr<SearchRegex> searchRegex;
    Plugin* plugin;
    std::vector<Topic*> topics;

    // The search expression made again from searchText.
    void compileSearch();
    // topics made again from the document, in its order.
    void refresh();
    bool accepts(Topic* topic) const;
    // Whether the search expression occurs in at least one of the texts.
    bool anyMatch(const std::vector<std::wstring>& texts) const;
    // The first entry of the topic leaves the list; the rest keep their order.
    void removeTopic(Topic* topic);

    // Every search-in switch is on.
    bool searchesEverywhere() const
    {
        for (bool on : searchIn)
            if (!on)
                return false;
        return true;
    }

private:
    bool foundIn(const std::wstring& text) const;
    // The date text of a value, made once: the system's formatting is the
    // dearest step of a search over many topics.
    const std::wstring& dateText(double date) const;
    mutable std::unordered_map<double, std::wstring> m_dateTexts;
    // In front of the map, one slot a hash of the value's bits: a search
    // looks up a date per topic, and the map's look-up (its hash, its
    // buckets, its nodes spread over the heap) took more than the rest of
    // the search together. A slot points into the map's nodes, which stay
    // where they are until the map is cleared.
    struct DateSlot {
        uint64_t bits = 0;
        const std::wstring* text = nullptr;
    };
    mutable std::vector<DateSlot> m_dateSlots;
};
