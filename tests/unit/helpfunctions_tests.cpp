#include "Host.h"

#include "framework/Helpfunctions.h"
#include "framework/Host_api.h"
#include "framework/Ks_plugin_base.h"

#include "unit/Comma_locale.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <clocale>
#include <cmath>
#include <cstdlib>
#include <iostream>
#include <set>

namespace {

class LoadedPlugin : public vcl_ks::PluginBase {
public:
    // The order matters: the host is emptied, the old binding dropped and the new one made before
    // on_plugin_load runs, so loading already finds the host's functions. The running program's
    // own module handle stands in for that of a DLL.
    LoadedPlugin() : vcl_ks::PluginBase(GetModuleHandleW(nullptr), L"test.dll")
    {
        host::reset();
        resetHostApiForTests();
        bindHostApi(host::lookup);
        on_plugin_load(1, 0, nullptr);
    }
    // Unloading in the destructor also happens when a failed ASSERT leaves the test early.
    ~LoadedPlugin() override { on_plugin_unload(); }
};

} // namespace

TEST(Utf8, ConvertsBothWaysAndKeepsEveryCharacter)
{
    // The last case gives its length explicitly, because a plain literal would end at the zero. It
    // shows that the conversion goes by length and not by terminator.
    const struct {
        std::string utf8;
        std::wstring wide;
    } cases[] = {
        {"", L""},
        {"abc", L"abc"},
        {"za\xC5\xBC\xC3\xB3\xC5\x82\xC4\x87", L"za\u017c\u00f3\u0142\u0107"},
        {"\xF0\x9F\x98\x80", L"\xD83D\xDE00"}, // outside the BMP: a surrogate pair
        {std::string("a\0b", 3), std::wstring(L"a\0b", 3)},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(utf8ToWide(c.utf8), c.wide) << c.utf8;
        EXPECT_EQ(wideToUtf8(c.wide), c.utf8) << c.utf8;
    }
}

TEST(Utf8, InvalidSequencesBecomeReplacementCharacters)
{
    // The literals are split because a hex escape takes in every hex digit that follows: "\xFFb"
    // would be one escape instead of a byte and the letter b.
    const struct {
        std::string utf8;
        std::wstring wide;
    } cases[] = {
        {"a\xFF" "b", L"a\uFFFD" L"b"},
        {"a\xC3", L"a\uFFFD"},        // cut off after the lead byte
        {"\xC3(", L"\uFFFD("},         // lead byte without its continuation
    };
    for (const auto& c : cases)
        EXPECT_EQ(utf8ToWide(c.utf8), c.wide) << c.utf8;

    // The three bytes EF BF BD are U+FFFD in UTF-8, so both directions replace what they cannot
    // convert by the same character.
    EXPECT_EQ(wideToUtf8(L"a\xD800" L"b"), "a\xEF\xBF\xBD" "b") << "a lone surrogate";
}

TEST(Paths, AbsolutePathResolvesDotsAndKeepsRelativePathsRelative)
{
    const struct {
        std::wstring path, result;
    } cases[] = {
        {L"C:\\data\\model\\..\\docs\\x.pdf", L"C:\\data\\docs\\x.pdf"},
        {L"c:\\data\\.\\x.pdf", L"c:\\data\\x.pdf"},
        {L"docs\\..\\x.pdf", L"x.pdf"},
        {L"a\\.\\b\\..\\c.txt", L"a\\c.txt"},
        {L"C:\\p\\Documents\\a.pdf", L"C:\\p\\Documents\\a.pdf"},
        {L"C:\\" + std::wstring(300, L'x'), L""}, // longer than the system takes
        {std::wstring(300, L'x'), L""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(absolutePath(c.path), c.result) << c.path;
}

TEST(Paths, RelativePathAsTheSystemFormsIt)
{
    // The last part of `from` counts as a file name and is dropped, so a target below its folder
    // starts with ".\". Where no relative path exists, the answer is empty.
    const struct {
        std::wstring from, to, result;
    } cases[] = {
        {L"C:\\p\\markup.bcf", L"C:\\p\\Documents\\a.pdf", L".\\Documents\\a.pdf"},
        {L"C:\\p\\q\\markup.bcf", L"C:\\p\\a.pdf", L"..\\a.pdf"},
        {L"p\\markup.bcf", L"p\\Documents\\a.pdf", L".\\Documents\\a.pdf"}, // both relative
        {L"C:\\a.txt", L"D:\\b.txt", L""},                                 // two drives
        {L"C:\\p\\m.bcf", L"docs\\a.pdf", L""},                             // one relative
    };
    for (const auto& c : cases)
        EXPECT_EQ(relativePath(c.from, c.to), c.result) << c.from << L" -> " << c.to;

    // A deep `from` asks for one "..\\" per folder: an answer longer than
    // MAX_PATH is either given whole or refused, never written past its buffer.
    std::wstring deep = L"C:";
    // With MAX_PATH at 260 this stops at 248 characters: the drive and 123 folders. The input
    // still fits with "\f.txt" added (254), but 123 steps up of three characters each already make
    // 369.
    while (deep.size() < MAX_PATH - 12)
        deep += L"\\a";
    const std::wstring r = relativePath(deep + L"\\f.txt", L"C:\\b.txt");
    // The empty answer is tested first and the prefix ensures at least six characters, so the
    // substr call cannot start before the text.
    EXPECT_TRUE(r.empty() || (r.rfind(L"..\\..\\", 0) == 0 && r.substr(r.size() - 6) == L"\\b.txt")) << r;
    EXPECT_EQ(relativePath(std::wstring(300, L'a'), L"b"), L"");
}

TEST(Guids, ThirtySixCharactersWithoutBraces)
{
    for (const bool lower : {true, false}) {
        const std::wstring g = newGuidText(lower);
        ASSERT_EQ(g.size(), 36u);
        for (size_t i = 0; i < g.size(); ++i) {
            // Groups of 8, 4, 4, 4 and 12 digits put the dashes at these four positions.
            if (i == 8 || i == 13 || i == 18 || i == 23) {
                EXPECT_EQ(g[i], L'-') << g;
                continue;
            }
            const bool digit = g[i] >= L'0' && g[i] <= L'9';
            const bool letter = lower ? (g[i] >= L'a' && g[i] <= L'f') : (g[i] >= L'A' && g[i] <= L'F');
            EXPECT_TRUE(digit || letter) << g;
        }
    }
    EXPECT_NE(newGuidText(), newGuidText());
}

TEST(Numbers, TextsOfNumbersIgnoreTheLocale)
{
    // Six decimals are always written, rounded: 0.0000004 falls to zero and 0.0000006 rises to
    // 0.000001.
    const struct {
        double value;
        std::wstring text;
    } doubles[] = {
        {1.5, L"1.500000"},
        {0.0, L"0.000000"},
        {-2.25, L"-2.250000"},
        {1234.5678, L"1234.567800"},
        {0.0000004, L"0.000000"},
        {0.0000006, L"0.000001"},
        {1e20, L"100000000000000000000.000000"},
    };
    const struct {
        int32_t value;
        // The smallest value is written as a subtraction because 2147483648 does not fit a 32-bit
        // int before the minus is applied.
        std::wstring text;
    } ints[] = {{0, L"0"}, {-7, L"-7"}, {2147483647, L"2147483647"}, {-2147483647 - 1, L"-2147483648"}};

    // The host may run with a locale whose decimal separator is a comma.
    const CommaLocale commaLocale;
    for (const auto& c : doubles) {
        EXPECT_EQ(doubleToText(c.value), c.text);
        // Half a unit of the sixth decimal is the most that rounding can lose; 0.0000004 comes
        // back as 0, off by 4e-7.
        EXPECT_NEAR(textToDouble(c.text), c.value, 5e-7) << c.text;
    }
    for (const auto& c : ints)
        EXPECT_EQ(intToText(c.value), c.text);
    if (!commaLocale.active())
        std::cout << "[ note ] no comma locale here; numbers checked in the C locale only\n";
}

TEST(Numbers, TextToDoubleReadsTheLongestNumberAtTheStart)
{
    const double inf = HUGE_VAL;
    // Reading stops at the first character that cannot continue the number. An exponent counts
    // only with digits, so "1e+" gives 1, and "0x10" ends after its zero. Without a number at the
    // start the result is 0, not an error.
    const struct {
        std::wstring text;
        double value;
    } cases[] = {
        {L"abc", 0.0},
        {L"", 0.0},
        {L"  3.25xyz", 3.25},
        {L"\t\r\n7", 7.0},
        {L"-1e3", -1000.0},
        {L"+.5", 0.5},
        {L"5.", 5.0},
        {L"1e", 1.0},
        {L"1e+", 1.0},
        {L"2E-2", 0.02},
        {L"1,5", 1.0},          // a comma is never a decimal separator
        {L"1 000", 1.0},
        {L".", 0.0},
        {L"-", 0.0},
        {L"- 5", 0.0},
        {L"+-5", 0.0},
        {L"inf", 0.0},          // only decimal numbers are read
        {L"nan", 0.0},
        {L"0x10", 0.0},
        {L"1e999", inf},        // too large, as the C library answers
        {L"-1e999", -inf},
        {L"1e-999", 0.0},
        {L"12\u00b3", 12.0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(textToDouble(c.text), c.value) << c.text;
}

TEST(Errors, ThrowIfFalseThrowsThePlainIntOne)
{
    EXPECT_NO_THROW(throwIfFalse(true));
    try {
        throwIfFalse(false);
        FAIL() << "no exception";
    } catch (int e) {
        EXPECT_EQ(e, 1);
    }
}

TEST(Errors, ErrnoMessageTakesTheTextOfItsKey)
{
    {
        host::reset();
        resetHostApiForTests();
        bindHostApi(host::lookup);
        EXPECT_EQ(errnoMessage(ENOENT), L"") << "no texts before the plugin is loaded";
    }
    // Constructing the plugin resets the host, so the texts can only be set after this line.
    LoadedPlugin plugin;
    host::state().texts["error.NoSuchFileOrDirectory"] = L"No such file";
    host::state().texts["message.UnknownError"] = L"Unknown";
    // The stand-in host answers a key it lacks with the key itself.
    const struct {
        int number;
        std::wstring text;
    } cases[] = {
        {ENOENT, L"No such file"},
        {EACCES, L"error.PermissionDenied"},
        {EAGAIN, L"error.NoMoreProcessesOrNotEnoughMemoryOrMaximumNestingLevelReached"},
        {ENOTEMPTY, L"error.DirectoryNotEmpty"},
        {EILSEQ, L"error.IllegalByteSequence"},
        {0, L"Unknown"},
        {-1, L"Unknown"},
        {ENOSYS, L"Unknown"},
        {100000, L"Unknown"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(errnoMessage(c.number), c.text) << c.number;

    // Thirty-five numbers have texts of their own, each a different one.
    std::set<std::wstring> texts;
    int known = 0;
    // Keys missing in the host come back as themselves, so each number with its own key yields its
    // own text. Were two numbers to share a key, the set would end up smaller than the count.
    for (int n = -5; n < 300; ++n) {
        const std::wstring t = errnoMessage(n);
        if (t != L"Unknown") {
            ++known;
            texts.insert(t);
        }
    }
    EXPECT_EQ(known, 35);
    EXPECT_EQ(texts.size(), 35u);
}

TEST(Strings, DuplicatesAreHeapCopies)
{
    EXPECT_EQ(duplicateString(nullptr), nullptr);
    EXPECT_EQ(duplicateWideString(nullptr), nullptr);
    for (const char* text : {"", "abc", "za\xC5\xBC\xC3\xB3\xC5\x82\xC4\x87"}) {
        char* copy = duplicateString(text);
        ASSERT_NE(copy, nullptr);
        EXPECT_NE(copy, text);
        EXPECT_STREQ(copy, text);
        // The copies are released with std::free, so they have to come from malloc and not from
        // new.
        std::free(copy);
    }
    for (const wchar_t* text : {L"", L"abc", L"\u017c\xD83D\xDE00"}) {
        wchar_t* copy = duplicateWideString(text);
        ASSERT_NE(copy, nullptr);
        EXPECT_NE(copy, text);
        EXPECT_STREQ(copy, text);
        std::free(copy);
    }
}

TEST(Hash, IdentifiesTextsBitExactly)
{
    // A null text hashes like an empty one: both return the starting value unchanged, as the call
    // with seed 77 shows too.
    const struct {
        const wchar_t* text;
        uint64_t hash;
    } cases[] = {
        {L"abc", 0xFB2E14EE439C2F4Bull},
        {L"", 0x811C9DC5ull},
        {nullptr, 0x811C9DC5ull},
        {L"\u00e9\uffff", 0x344658B0E87715BDull}, // code units are unsigned
        {L"remarkon.dll", 0x12D8E98321F30068ull},
    };
    for (const auto& c : cases)
        EXPECT_EQ(hashText(c.text), c.hash) << (c.text ? c.text : L"(null)");
    EXPECT_EQ(hashTextWithSeed(0, L"a"), 0x61u);
    EXPECT_EQ(hashTextWithSeed(77, nullptr), 77u);
}

TEST(FormatText, PutsInOnlyTheMarkersItKnows)
{
    const struct {
        std::wstring format;
        // A reference member may hold the braced temporaries here because aggregate initialization
        // extends their life to that of `cases`. Giving the struct a constructor would end that
        // and leave the references dangling.
        const std::vector<std::wstring>& arguments;
        std::wstring text;
    } cases[] = {
        {L"Save %s to %s?", {L"a", L"b"}, L"Save a to b?"},
        {L"Only %s here", {L"one", L"two"}, L"Only one here"},
        {L"%s|%s|%s", {L"", L"", L""}, L"||"},
        {L"%s and %s", {L"x"}, L"x and "},        // missing arguments are empty
        {L"%d of %s", {L"3", L"5"}, L"3 of 5"},
        {L"100%% sure", {L"x"}, L"100% sure"},
        {L"%n %x %ls %1 %S %", {L"x"}, L"%n %x %ls %1 %S %"},
        {L"%%s", {L"x"}, L"%s"},
        {L"%s", {L"%s %n"}, L"%s %n"},           // arguments are not read again
    };
    for (const auto& c : cases)
        EXPECT_EQ(formatText(c.format, c.arguments), c.text) << c.format;
}
