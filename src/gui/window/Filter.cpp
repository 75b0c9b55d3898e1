#include "gui/window/Filter.h"

#include "model/Comments.h"
#include "model/Topic.h"
#include "platform/vcl/Date_time.h"
#include "plugin/Plugin.h"

#include <windows.h>

#include <boost/regex.hpp>

#include <algorithm>
#include <array>
#include <cstring>

namespace {

// The system's lower-case letter of every UTF-16 unit, made once: Boost's
// traits fold only ASCII here (its Windows traits are off for this compiler).
const std::array<wchar_t, 0x10000>& lowerTable()
{
    static const std::array<wchar_t, 0x10000> table = [] {
        std::array<wchar_t, 0x10000> t{};
        for (size_t c = 0; c < t.size(); ++c)
            t[c] = static_cast<wchar_t>(c);
        // Surrogate halves are no letters, and a lone one must not be mapped.
        CharLowerBuffW(t.data() + 1, 0xD800 - 1);
        CharLowerBuffW(t.data() + 0xE000, 0x10000 - 0xE000);
        return t;
    }();
    return table;
}

struct FoldingTraits : boost::cpp_regex_traits<wchar_t> {
    wchar_t tolower(wchar_t c) const { return lowerTable()[static_cast<uint16_t>(c)]; }
    wchar_t translate_nocase(wchar_t c) const { return tolower(c); }
    wchar_t translate(wchar_t c, bool icase) const { return icase ? tolower(c) : c; }
};

using FoldingRegex = boost::basic_regex<wchar_t, FoldingTraits>;

// The related topic's display texts, as the container keeps them.
const std::vector<std::wstring>& relatedTexts(const Topic& topic) { return topic.relatedTopicTexts; }

} // namespace

// The pieces of the user's text between its stars, each compiled on its own.
// "a*b*c" is found where "a" is found, then "b" after it, then "c" after
// that: taking each piece at its first place leaves the most room for the
// rest, so this finds exactly what ".*?" between the pieces would, in one
// pass over the text instead of the engine's backtracking, which a text
// with many stars drives past any time a user would wait.
struct SearchRegex::Compiled {
    std::vector<FoldingRegex> pieces;
    bool valid = true;
    // A text with no wildcard and no blank is one literal: found by a plain
    // search of its folded letters, which the engine would match one by one
    // the same way, at a fraction of the cost over thousands of fields.
    std::wstring folded;
};

namespace {

bool isLiteral(const std::wstring& user)
{
    return !user.empty() && user.find_first_of(L"*? \t\u00A0") == std::wstring::npos;
}

bool foundFolded(const std::wstring& text, const std::wstring& folded)
{
    const auto& lower = lowerTable();
    return std::search(text.begin(), text.end(), folded.begin(), folded.end(), [&lower](wchar_t t, wchar_t f) {
               return lower[static_cast<uint16_t>(t)] == f;
           }) != text.end();
}

} // namespace

SearchRegex::SearchRegex() : m_compiled(std::make_unique<Compiled>()) {}

SearchRegex::~SearchRegex() = default;

bool SearchRegex::valid() const { return m_compiled->valid; }

bool SearchRegex::foundIn(const std::wstring& text) const
{
    if (!valid())
        return false;
    if (!m_compiled->folded.empty())
        return foundFolded(text, m_compiled->folded);
    try {
        if (m_compiled->pieces.size() == 1)
            return boost::regex_search(text, m_compiled->pieces.front());
        auto from = text.begin();
        boost::match_results<std::wstring::const_iterator> found;
        for (const FoldingRegex& piece : m_compiled->pieces) {
            if (!boost::regex_search(from, text.end(), found, piece))
                return false;
            from = found[0].second;
        }
        return true;
    } catch (const std::exception&) {
        // Too complex for the engine: no match rather than a failing window.
        return false;
    }
}

std::wstring regexReplaceAll(const std::wstring& input, const std::wstring& pattern, const std::wstring& format)
{
    boost::wregex regex;
    regex.assign(pattern, boost::regex_constants::perl | boost::regex_constants::no_except);
    if (regex.status() != 0 || regex.empty())
        return input;
    std::wstring result;
    result.reserve(input.size());
    auto copied = input.begin();
    try {
        for (boost::wsregex_iterator it(input.begin(), input.end(), regex), end; it != end; ++it) {
            const auto& match = (*it)[0];
            result.append(copied, match.first);
            for (size_t i = 0; i < format.size(); ++i) {
                if (format[i] == L'$' && i + 1 < format.size() && format[i + 1] == L'0') {
                    result.append(match.first, match.second);
                    ++i;
                } else if (format[i] == L'\\' && i + 1 < format.size() && format[i + 1] == L'\\') {
                    result += L'\\';
                    ++i;
                } else {
                    result += format[i];
                }
            }
            copied = match.second;
        }
    } catch (const std::exception&) {
        return input;
    }
    result.append(copied, input.end());
    return result;
}

std::unique_ptr<SearchRegex> makeSearchRegex(const std::wstring& text)
{
    const std::wstring user = text.substr(0, text.find(L'\0'));
    std::unique_ptr<SearchRegex> made(new SearchRegex());
    size_t start = 0;
    while (start <= user.size()) {
        size_t star = user.find(L'*', start);
        if (star == std::wstring::npos)
            star = user.size();
        if (star > start) {
            std::wstring pattern = user.substr(start, star - start);
            pattern = regexReplaceAll(pattern, L"[[\\\\\\^\\$\\.\\|\\+\\(\\)\\]\\-\\{\\}]", L"\\\\$0");
            pattern = regexReplaceAll(pattern, L"\\?", L".");
            pattern = regexReplaceAll(pattern, L"[ \\t\\xA0]", L"\\\\s");
            FoldingRegex piece;
            piece.assign(pattern, boost::regex_constants::perl | boost::regex_constants::no_except |
                                      boost::regex_constants::icase | boost::regex_constants::mod_s);
            if (piece.status() != 0 || piece.empty())
                made->m_compiled->valid = false;
            made->m_compiled->pieces.push_back(std::move(piece));
        }
        start = star + 1;
    }
    if (made->m_compiled->valid && isLiteral(user)) {
        const auto& lower = lowerTable();
        for (wchar_t c : user)
            made->m_compiled->folded += lower[static_cast<uint16_t>(c)];
    }
    return made;
}

Filter::Filter(Plugin* plugin) : plugin(plugin)
{
    searchIn.fill(true);
    closedRegex = makeSearchRegex(L"close");
    compileSearch();
    refresh();
}

Filter::~Filter() = default;

void Filter::compileSearch() { searchRegex = makeSearchRegex(searchText); }

void Filter::refresh()
{
    topics.clear();
    CommentFile* document = plugin ? plugin->document() : nullptr;
    if (!document)
        return;
    const int32_t count = document->topicCount();
    topics.reserve(static_cast<size_t>(std::max(count, 0)));
    // The topics lie wherever the reader left them, among their pictures,
    // so a search over many is mostly waiting for memory: the topics ahead
    // are asked for early, and their texts once the topic has come, so that
    // the waits overlap instead of following one another.
    constexpr int32_t kTopicsAhead = 32, kTextsAhead = 16;
    const bool searching = !searchText.empty() || hideClosed;
    auto topicAhead = [&](int32_t i) {
        if (i >= count)
            return;
        if (const Topic* topic = document->topicAt(static_cast<size_t>(i))) {
            __builtin_prefetch(&topic->TopicStatus);
            __builtin_prefetch(&topic->Title);
            __builtin_prefetch(&topic->CreationAuthor);
            __builtin_prefetch(&topic->Description);
        }
    };
    auto textsAhead = [&](int32_t i) {
        if (i >= count)
            return;
        if (const Topic* topic = document->topicAt(static_cast<size_t>(i))) {
            __builtin_prefetch(topic->TopicStatus.data());
            __builtin_prefetch(topic->Title.data());
            __builtin_prefetch(topic->TopicType.data());
            __builtin_prefetch(topic->CreationAuthor.data());
            __builtin_prefetch(topic->Description.data());
        }
    };
    if (searching)
        for (int32_t i = 0; i < std::min(count, kTopicsAhead); ++i)
            topicAhead(i);
    for (int32_t i = 0; i < count; ++i) {
        if (searching) {
            topicAhead(i + kTopicsAhead);
            textsAhead(i + kTextsAhead);
        }
        Topic* topic = document->topicAt(static_cast<size_t>(i));
        if (topic && accepts(topic))
            topics.push_back(topic);
    }
}

const std::wstring& Filter::dateText(double date) const
{
    constexpr int kSlotBits = 12;
    uint64_t bits = 0;
    static_assert(sizeof bits == sizeof date, "a date is 64 bits");
    std::memcpy(&bits, &date, sizeof bits);
    const size_t slot = static_cast<size_t>((bits * 0x9E3779B97F4A7C15ull) >> (64 - kSlotBits));
    if (m_dateSlots.empty())
        m_dateSlots.resize(size_t(1) << kSlotBits);
    DateSlot& cached = m_dateSlots[slot];
    if (cached.text && cached.bits == bits)
        return *cached.text;
    // Bounded: a long session over changing documents never grows it far.
    if (m_dateTexts.size() > 100000) {
        m_dateTexts.clear();
        std::fill(m_dateSlots.begin(), m_dateSlots.end(), DateSlot());
    }
    auto known = m_dateTexts.find(date);
    if (known == m_dateTexts.end())
        known = m_dateTexts.emplace(date, date == 0 ? std::wstring() : vcl::dateTimeText(date)).first;
    cached = DateSlot{bits, &known->second};
    return known->second;
}

bool Filter::foundIn(const std::wstring& text) const { return searchRegex && searchRegex->foundIn(text); }

bool Filter::anyMatch(const std::vector<std::wstring>& texts) const
{
    return std::any_of(texts.begin(), texts.end(), [this](const std::wstring& t) { return foundIn(t); });
}

bool Filter::accepts(Topic* topic) const
{
    if (!topic)
        return false;
    if (hideClosed && closedRegex && closedRegex->foundIn(topic->TopicStatus))
        return false;
    if (searchText.empty())
        return true;
    const Topic& t = *topic;
    // Fields in the order of the switches; each is read only when reached.
    for (size_t field = 0; field < searchIn.size(); ++field) {
        if (!searchIn[field])
            continue;
        bool found = false;
        switch (field) {
        case 0: found = foundIn(t.Title); break;
        case 1: found = foundIn(t.Description); break;
        case 2: found = foundIn(t.TopicType); break;
        case 3: found = foundIn(t.CreationAuthor); break;
        case 4: found = foundIn(t.TopicStatus); break;
        case 5: found = foundIn(dateText(t.CreationDate)); break;
        case 6: found = foundIn(t.Priority); break;
        case 7: found = foundIn(t.Stage); break;
        case 8: found = anyMatch(t.Labels); break;
        case 9: found = foundIn(t.AssignedTo); break;
        case 10: found = foundIn(dateText(t.DueDate)); break;
        case 11: found = foundIn(t.ModifiedAuthor); break;
        case 12: found = foundIn(dateText(t.ModifiedDate)); break;
        case 13: found = foundIn(t.bimSnippet ? t.bimSnippet->Reference : std::wstring()); break;
        case 14: found = foundIn(t.bimSnippet ? t.bimSnippet->SnippetType : std::wstring()); break;
        case 15: found = anyMatch(documentDescriptions(t.DocumentReferences)); break;
        case 16: found = anyMatch(relatedTexts(t)); break;
        default: break;
        }
        if (found)
            return true;
    }
    return false;
}

void Filter::removeTopic(Topic* topic)
{
    const auto found = std::find(topics.begin(), topics.end(), topic);
    if (found != topics.end())
        topics.erase(found);
}
