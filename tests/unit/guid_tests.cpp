// The GUID value type: which texts are GUIDs, and how two GUIDs that differ
// in letter case or braces are one in comparisons, ordered containers and
// hashes.
#include "base/Guid.h"

#include "platform/Text_helpers.h"

#include <gtest/gtest.h>

#include <set>
#include <unordered_set>

TEST(GuidValue, FormsAcceptedAndRefused)
{
    const struct {
        const wchar_t* text;
        bool valid;
    } cases[] = {
        {L"7ddc3ef0-0ab7-43f1-918a-45e38b42369c", true},
        {L"7DDC3EF0-0AB7-43F1-918A-45E38B42369C", true},
        {L"7ddc3EF0-0ab7-43F1-918a-45E38B42369c", true},
        {L"00000000-0000-0000-0000-000000000000", true},
        {L"", false},
        {L"{7ddc3ef0-0ab7-43f1-918a-45e38b42369c}", false},
        {L"7ddc3ef0-0ab7-43f1-918a-45e38b42369", false},   // one digit short
        {L"7ddc3ef0-0ab7-43f1-918a-45e38b42369cc", false}, // one digit over
        {L"7ddc3ef00ab7-43f1-918a-45e38b42369c-", false},  // a dash moved
        {L"7ddc3ef0-0ab7-43f1-918a-45e38b42369g", false},
        {L"7ddc3ef0 0ab7 43f1 918a 45e38b42369c", false},
        {L"7ddc3ef0-0ab7-43f1-918a-45e38b42369\xFF10", false}, // a full-width digit
        {L"..\\..\\escaped", false},
        {L"../../../../../../../../../../../../x", false},
        {L"7ddc3ef0-0ab7-43f1-918a-45e38b42369c/x", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::PrintToString(std::wstring(c.text)));
        EXPECT_EQ(isGuid(c.text), c.valid);
        const Guid guid(c.text);
        EXPECT_EQ(guid.valid(), c.valid);
        EXPECT_EQ(guid.text(), c.text) << "kept as read, for writing back";
    }
    EXPECT_TRUE(Guid(newGuidText(true)).valid());
    EXPECT_TRUE(Guid(newGuidText(false)).valid());
}

TEST(GuidValue, LetterCaseFoldsForComparisonOrderAndHash)
{
    const Guid lower = L"7ddc3ef0-0ab7-43f1-918a-45e38b42369c";
    const Guid upper = L"7DDC3EF0-0AB7-43F1-918A-45E38B42369C";
    const Guid other = L"7ddc3ef0-0ab7-43f1-918a-45e38b42369d";
    EXPECT_EQ(lower, upper);
    EXPECT_FALSE(lower != upper);
    EXPECT_NE(lower, other);
    EXPECT_FALSE(lower < upper || upper < lower);
    EXPECT_TRUE(lower < other);
    EXPECT_EQ(std::hash<Guid>()(lower), std::hash<Guid>()(upper));
    EXPECT_EQ(lower.folded(), upper.text());
    // A plain text compares as a GUID too, in any case.
    EXPECT_TRUE(lower == std::wstring(L"7DDC3ef0-0ab7-43f1-918a-45e38b42369c"));
    const std::set<Guid> ordered{lower, upper, other};
    const std::unordered_set<Guid> hashed{lower, upper, other};
    EXPECT_EQ(ordered.size(), 2u);
    EXPECT_EQ(hashed.size(), 2u);
    EXPECT_EQ(ordered.begin()->text(), lower.text()) << "the first one in stays as it was";

    // Only ASCII letters fold: texts that are no GUID stay apart where they
    // differ otherwise.
    EXPECT_NE(Guid(L"\x00E4"), Guid(L"\x00C4"));
    EXPECT_EQ(Guid(L"topic-a"), Guid(L"TOPIC-A"));
    EXPECT_EQ(Guid(L"a\x00E4").folded(), L"A\x00E4");
}

// Some tools write a GUID in braces: it is the GUID without them, in any
// letters, while the text stays as read and is no plain GUID to name a
// folder by. Only braces around a whole GUID go.
TEST(GuidValue, BracesAroundAGuidFoldAway)
{
    const Guid plain = L"7ddc3ef0-0ab7-43f1-918a-45e38b42369c";
    const Guid braced = L"{7DDC3EF0-0AB7-43F1-918A-45E38B42369C}";
    EXPECT_EQ(plain, braced);
    EXPECT_EQ(std::hash<Guid>()(plain), std::hash<Guid>()(braced));
    EXPECT_EQ(braced.text(), L"{7DDC3EF0-0AB7-43F1-918A-45E38B42369C}");
    EXPECT_FALSE(braced.valid());
    EXPECT_EQ((std::set<Guid>{plain, braced}).size(), 1u);
    EXPECT_EQ((std::unordered_set<Guid>{plain, braced}).size(), 1u);
    EXPECT_NE(Guid(L"{topic}"), Guid(L"topic"));
    EXPECT_NE(Guid(L"{7ddc3ef0-0ab7-43f1-918a-45e38b42369c"), plain);
    EXPECT_NE(Guid(L"{{7ddc3ef0-0ab7-43f1-918a-45e38b42369c}}"), plain);
}
