// The topic list's filter: the search expression made from a user's text,
// which topics pass, the list it keeps, and the replace helper it is built on.
#include "Topic_fixture.h"

#include "gui/window/Filter.h"
#include "model/Topic.h"
#include "platform/Text_helpers.h"

#include <windows.h>

#include <chrono>
#include <string>

namespace {

// The user's short date as "yyyy-MM-dd" while the guard lives.
class IsoShortDate {
public:
    // SetLocaleInfoW changes the user's own setting, not just this process's, so the old pattern
    // is read before it is overwritten and the destructor must run to put it back.
    IsoShortDate()
    {
        // Windows limits a short date pattern to 80 characters, the terminating NUL included.
        wchar_t old[80]{};
        GetLocaleInfoW(LOCALE_USER_DEFAULT, LOCALE_SSHORTDATE, old, 80);
        m_old = old;
        SetLocaleInfoW(LOCALE_USER_DEFAULT, LOCALE_SSHORTDATE, L"yyyy-MM-dd");
    }
    ~IsoShortDate() { SetLocaleInfoW(LOCALE_USER_DEFAULT, LOCALE_SSHORTDATE, m_old.c_str()); }

private:
    std::wstring m_old;
};

// The fields a case can fill. creationDate and none have no branch in put(), and none has no
// switch either.
enum Field { title, description, status, creationDate, labels, snippetReference, documents, related, none };

// One row of the table: the search, the topic it runs against and the expected answer.
struct FilterCase {
    const wchar_t* search;
    Field field;         // where the text goes (and the only switch on, unless all)
    const wchar_t* text; // the field's text
    bool allSwitches;
    // With this on, the rows expect both "Closed" and "closed by owner" to be hidden, so neither
    // letter case nor trailing words matter.
    bool hideClosed;
    const wchar_t* topicStatus;
    bool accepted;
};

void put(Topic& topic, Field field, const std::wstring& text)
{
    switch (field) {
    case title: topic.Title = text; break;
    case description: topic.Description = text; break;
    case status: topic.TopicStatus = text; break;
    // The text goes second, so a match proves that the search looks past the first label.
    case labels: topic.Labels = {L"first", text}; break;
    case snippetReference:
        // Empty text leaves the topic without a snippet, so the snippet rows check a missing
        // object: "x" must fail on it and "*" must still pass.
        if (!text.empty()) {
            topic.bimSnippet = std::make_unique<BimSnippet>();
            topic.bimSnippet->Reference = text;
        }
        break;
    case documents: {
        DocumentReference reference;
        reference.Description = text;
        topic.DocumentReferences.push_back(reference);
        break;
    }
    case related: topic.relatedTopicTexts = {text}; break;
    default: break;
    }
}

// Gives the field's index in Filter::searchIn. These numbers must change together with the order
// of the switches there.
size_t switchOf(Field field)
{
    switch (field) {
    case title: return 0;
    case description: return 1;
    case status: return 4;
    case creationDate: return 5;
    case labels: return 8;
    case snippetReference: return 13;
    case documents: return 15;
    case related: return 16;
    // Reached only for none, which the test below rules out before it indexes searchIn.
    default: return 99;
    }
}

TEST(TopicFilter, AcceptsByTheSearchTextTheSwitchesAndTheStatus)
{
    // Must be in place before the filtering: the row "2021?05" expects a creation date written as
    // 2021-05-03, with the ? standing for the hyphen.
    IsoShortDate isoDates;
    const FilterCase cases[] = {
        {L"door", title, L"Fire DOOR 2", false, false, L"", true},
        {L"DOOR", title, L"trapdoor", false, false, L"", true},
        {L"doors", title, L"door", false, false, L"", false},
        {L"rd", title, L"r d", false, false, L"", false},
        {L"d?or", title, L"door", false, false, L"", true},
        {L"d?or", title, L"dear", false, false, L"", false},
        {L"fire*door", title, L"firedoor", false, false, L"", true},
        {L"fire*door", title, L"fire exit door", false, false, L"", true},
        {L"fire***door", title, L"fire exit door", false, false, L"", true},
        {L"a.b", title, L"a.b", false, false, L"", true},
        {L"a.b", title, L"axb", false, false, L"", false},
        {L"[a]", title, L"see [a] here", false, false, L"", true},
        {L"[a]", title, L"a", false, false, L"", false},
        {L"(x|y)+$", title, L"(x|y)+$", false, false, L"", true},
        {L"a*", title, L"cat", false, false, L"", true},
        {L"a*", title, L"dog", false, false, L"", false},
        {L"*", title, L"", false, false, L"", true},
        {L"fire door", title, L"fire\tdoor", false, false, L"", true},
        {L"fire door", title, L"fire  door", false, false, L"", false},
        {L"fire\u00A0door", title, L"fire door", false, false, L"", true},
        {L"line*two", description, L"line one\r\nline two", false, false, L"", true},
        {L"\u015Bciana", title, L"\u015Aciana p\u00F3\u0142nocna", false, false, L"", true},
        {L"\u00C4RGER", title, L"\u00e4rger", false, false, L"", true},
        {L"2021?05", creationDate, nullptr, false, false, L"", true},
        {L"x", snippetReference, L"", false, false, L"", false},
        {L"*", snippetReference, L"", false, false, L"", true},
        {L"wall", labels, L"Wall", false, false, L"", true},
        {L"sched", documents, L"Door schedule", false, false, L"", true},
        {L"base", related, L"Basement (0a1b)", false, false, L"", true},
        // Hidden when closed, whatever matches; an empty search lists the rest.
        {L"door", title, L"door", true, true, L"Closed", false},
        {L"", title, L"door", true, true, L"closed by owner", false},
        {L"", title, L"door", true, true, L"Open", true},
        {L"", title, L"door", true, false, L"CLOSED", true},
        // All switches off: only the empty search lists anything.
        {L"door", none, L"", false, false, L"", false},
        {L"", none, L"", false, false, L"", true},
        // A text cut at its first NUL.
        {L"door\0zzz", title, L"door", false, false, L"", true},
    };
    for (const FilterCase& c : cases) {
        // A table pointer reads as ending at its first NUL, so this comparison is with plain
        // "door". Each row searching for "door" therefore runs with all eight characters, the NUL
        // and "zzz" included.
        const std::wstring search = c.search == std::wstring(L"door\0zzz") ? std::wstring(L"door\0zzz", 8) : c.search;
        Topic topic;
        topic.TopicStatus = c.topicStatus;
        topic.CreationDate = dateOf(2021, 5, 3, 10, 0, 0);
        // The creation date row has null text: its date is already set above.
        if (c.text)
            put(topic, c.field, c.text);
        Filter filter(nullptr);
        // Clearing all switches and setting one means a match can come only from the field under
        // test. For none they all stay off; allSwitches rows keep what the constructor set.
        if (!c.allSwitches) {
            filter.searchIn.fill(false);
            if (c.field != none)
                filter.searchIn[switchOf(c.field)] = true;
        }
        filter.hideClosed = c.hideClosed;
        filter.searchText = search;
        // searchText is assigned directly here, so the expression has to be built from it before
        // accepts() is asked.
        filter.compileSearch();
        EXPECT_EQ(filter.accepts(&topic), c.accepted)
            << "search '" << wideToUtf8(search) << "' in '" << (c.text ? wideToUtf8(c.text) : "") << "'";
    }
}

TEST(TopicFilter, AHostilePatternAnswersPromptlyWithoutMatching)
{
    // Makes "*a" 200 times and then "q". The title has 5000 a's and no q, so no split of the a's
    // among the stars can match, and a matcher that tried each split would practically never
    // finish.
    std::wstring search;
    for (int i = 0; i < 200; ++i)
        search += L"*a";
    search += L"q";
    Topic topic;
    topic.Title = std::wstring(5000, L'a');
    Filter filter(nullptr);
    filter.searchText = search;
    filter.compileSearch();
    const auto start = std::chrono::steady_clock::now();
    // Starts as true so that a throw, which skips the assignment, also fails the next check.
    bool accepted = true;
    EXPECT_NO_THROW(accepted = filter.accepts(&topic));
    EXPECT_FALSE(accepted);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
}

TEST(TopicFilter, KeepsTheDocumentOrderAndRemovesOneEntry)
{
    VLCommentFile document(L"", L"");
    Topic* a = document.newTopic();
    Topic* b = document.newTopic();
    Topic* c = document.newTopic();
    a->Title = L"door one";
    b->Title = L"window";
    c->Title = L"door two";
    Filter filter(nullptr);
    filter.topics = {a, b, c};
    // Removing a topic that isn't listed must leave the list as it was.
    Topic unlisted;
    filter.removeTopic(&unlisted);
    EXPECT_EQ(filter.topics, (std::vector<Topic*>{a, b, c}));
    // Now a is listed twice, as {a, b, c, a}. One removal takes the first entry and leaves the
    // later one.
    filter.topics.push_back(a);
    filter.removeTopic(a);
    EXPECT_EQ(filter.topics, (std::vector<Topic*>{b, c, a}));
}

TEST(TopicFilter, ReplaceAllReadsDollarZeroAndBackslashesAndKeepsABadPattern)
{
    struct Case {
        const wchar_t* input;
        const wchar_t* pattern;
        // In the format, $0 stands for the whole match and a doubled backslash for a single one,
        // while $1 and \n stay as written. The second row's format is the text \\$0, so each dot
        // of a.b.c becomes \. in the result.
        const wchar_t* format;
        const wchar_t* expected;
    } cases[] = {
        {L"a+b", L"\\+", L"<$0>", L"a<+>b"},
        {L"a.b.c", L"\\.", L"\\\\$0", L"a\\.b\\.c"},
        {L"ab", L"b", L"$1\\n", L"a$1\\n"},
        {L"aaa", L"a", L"", L""},
        {L"abc", L"x", L"y", L"abc"},
        {L"abc", L"(", L"y", L"abc"},
        {L"ABC", L"b", L"y", L"ABC"},
    };
    // The unclosed "(" is no valid expression and gives the input back unchanged. The last row
    // shows that matching here minds letter case, unlike the filter's search.
    for (const Case& c : cases)
        EXPECT_EQ(regexReplaceAll(c.input, c.pattern, c.format), c.expected) << wideToUtf8(c.pattern);
}

} // namespace
