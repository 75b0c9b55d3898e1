// The base library's small utilities: code pages, CSV fields, decimal places,
// the file layer and file-existence tests.
#include "base/Ks_codepage.h"
#include "base/Ks_csv.h"
#include "base/Ks_file.h"
#include "base/Ksformat.h"

#include "Temp_folder.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <cerrno>
#include <filesystem>

namespace fs = std::filesystem;

// Each case converts one string and compares the bytes that come back. The table pins down the
// fallbacks too: an unmapped letter turns into a single replacement byte, and a cut sequence at
// the end of the text becomes one question mark, however many of its bytes were there.
TEST(CodePages, Utf8ToW1250)
{
    const struct {
        // The bytes are written as hex escapes, and a literal is split where the next character
        // would itself read as a hex digit, as in "\x80\x93" "b". Joined up, the compiler would
        // take \x93b as one escape.
        std::string in, out, what;
    } cases[] = {
        {"Za\xC5\xBC\xC3\xB3\xC5\x82\xC4\x87 g\xC4\x99\xC5\x9Bl\xC4\x85 ja\xC5\xBA\xC5\x84",
         "Za\xBF\xF3\xB3\xE6 g\xEA\x9Cl\xB9 ja\x9F\xF1", "lower-case Polish letters"},
        {"\xC4\x84\xC4\x86\xC4\x98\xC5\x81\xC5\x83\xC3\x93\xC5\x9A\xC5\xB9\xC5\xBB", "\xA5\xC6\xCA\xA3\xD1\xD3\x8C\x8F\xAF",
         "upper-case Polish letters"},
        {"a\xE2\x80\x93" "b\xE2\x80\x9D", "a-b\"", "en dash and right double quotation mark"},
        {"\xC2\xA0\xC2\xB0\xC2\xB7\xCB\x87\xCB\x99", " \xB0\xB7\xA1\xFF", "no-break space, degree, middle dot, caron, dot above"},
        {"\xC4\x8C", "\xFF", "an unmapped letter of the C4 table"},
        {"x\xC3\xA9y", "x?y", "a two-byte letter without a mapping"},
        {"\xC2\xA9z", "?z", "other second byte after C2 takes two bytes, not three"},
        {"\xE2\x80\xA6!", "?!", "other three-byte mark"},
        {"\xE2\x82\xAC", "\xE2\x82\xAC", "E2 without 80 passes through"},
        {"\xC6\x81", "\xC6\x81", "C6 is written alone"},
        {"end\xC5", "end?", "cut two-byte sequence at the end"},
        {"end\xE2\x80", "end?", "cut three-byte sequence at the end"},
        {"\xC5" "A", "?A", "a lead byte followed by a plain letter keeps the letter"},
        {"", "", "empty"},
        {"plain ASCII", "plain ASCII", "ASCII"},
    };
    for (const auto& c : cases) {
        // The conversion changes its argument in place, so it works on a copy: the case itself is
        // const.
        std::string text = c.in;
        utf8ToW1250(text);
        EXPECT_EQ(text, c.out) << c.what;
    }
}

TEST(CodePages, IsoAndWindowsDifferInSixLetters)
{
    // Six letters that have another code in each page, then \xB3, \xEA and a hyphen, which must
    // come through unchanged. So \xA1 becomes \xA5 while \xB3 stays \xB3.
    const std::string iso = "\xA1\xA6\xAC\xB1\xB6\xBC\xB3\xEA-";
    const std::string win = "\xA5\x8C\x8F\xB9\x9C\x9F\xB3\xEA-";
    std::string text = iso;
    iso2ToW1250(text);
    EXPECT_EQ(text, win);
    w1250ToIso2(text);
    EXPECT_EQ(text, iso);
    EXPECT_EQ(w1250ToUtf8("\xB9\x9C"), "\xC4\x85\xC5\x9B");
}

TEST(CsvBuffer, SplitsFields)
{
    // A separator at the end opens no further field, so "a,b," gives two, while "a,,b" keeps its
    // empty middle one. The same quoted line stands in twice: without strict the first comma ends
    // the field and the quotes stay, with strict the outer quotes hold the field together as
    // a"b,c.
    const struct {
        std::string in;
        std::vector<std::string> fields;
        bool strict;
    } cases[] = {
        {"a,b,c", {"a", "b", "c"}, false},
        {"a,b,", {"a", "b"}, false},
        {"a,,b", {"a", "", "b"}, false},
        {"a\\,b,c", {"a,b", "c"}, false},
        {"\"x,y\",z", {"x,y", "z"}, false},
        {"\"say \"\"hi\"\"\",z", {"say \"hi\"", "z"}, false},
        {"\"a\"b,c\",d", {"\"a\"b", "c\",d"}, false},
        {"\"a\"b,c\",d", {"a\"b,c", "d"}, true},
        {"", {}, false},
        {"\xBA,b", {"\xBA", "b"}, false},
    };
    for (const auto& c : cases) {
        Csv_Buffer buffer(',', c.strict);
        buffer.split(c.in);
        EXPECT_EQ(buffer.fields(), c.fields) << c.in;
    }
}

TEST(DecimalPlaces, CountsDigitsAfterTheSeparator)
{
    // At most six places are reported, as the text with twelve digits shows. A dot counts even
    // when a comma is asked for ("1.5" gives 1), but in "1,2.3456" the count starts at the comma
    // and ends at the dot, giving 1. A character that is no digit ends it too.
    const struct {
        std::wstring text;
        wchar_t separator;
        int places;
    } cases[] = {
        {L"1,234", L',', 3}, {L"0.123456789012", L',', 6}, {L"12", L',', 0}, {L"1.5", L',', 1},
        {L"1,2.3456", L',', 1}, {L"3,", L',', 0}, {L"7,25 m", L',', 2}, {L"", L'.', 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(countDecimalPlaces(c.text, c.separator), c.places) << std::string(c.text.begin(), c.text.end());
}

TEST(FileLayer, OpenFlagsDecideCreationAndTruncation)
{
    TempFolder dir;
    const std::wstring path = dir.file(L"plik-żółw.bin");
    const struct {
        int flags;
        bool exists;
        bool opens;
        // The size on disk after the file is closed: -1 when there is none, 3 when the "abc"
        // written beforehand survived, 0 when the file was created or emptied.
        int64_t sizeAfter;
        const char* what;
    } cases[] = {
        {ksReadOnly, false, false, -1, "open existing only"},
        {ksReadOnly, true, true, 3, "open existing"},
        {ksWriteOnly | ksCreate, false, true, 0, "create when missing"},
        {ksWriteOnly | ksCreate, true, true, 3, "create keeps an existing file"},
        {ksWriteOnly | ksTruncate, false, false, -1, "truncate needs a file"},
        {ksWriteOnly | ksTruncate, true, true, 0, "truncate empties"},
        {ksWriteOnly | ksCreate | ksTruncate, true, true, 0, "create and truncate"},
        {ksWriteOnly | ksCreate | ksExclusive, true, false, 3, "exclusive refuses an existing file"},
        {ksWriteOnly | ksCreate | ksExclusive, false, true, 0, "exclusive creates"},
    };
    for (const auto& c : cases) {
        // Every case starts from no file at all; removing a path that does not exist is no error
        // for this call.
        fs::remove(path);
        if (c.exists)
            writeBytes(path, "abc");
        KsFile file;
        EXPECT_EQ(file.open(path, c.flags | ksBinary), c.opens) << c.what;
        file.close();
        const int64_t size = fs::exists(path) ? static_cast<int64_t>(fs::file_size(path)) : -1;
        EXPECT_EQ(size, c.sizeAfter) << c.what;
    }
}

TEST(FileLayer, WritesReadsAndReportsFailures)
{
    TempFolder dir;
    const std::wstring path = dir.file(L"dane.bin");
    {
        // The writer has a block of its own so that its destructor closes the file before it is
        // opened for reading.
        KsFile out;
        ASSERT_TRUE(out.open(path, ksWriteOnly | ksCreate | ksTruncate));
        EXPECT_EQ(out.write("hello", 5), 5);
        EXPECT_TRUE(out.flush());
        EXPECT_EQ(out.path(), path);
    } // closed by scope
    KsFile in;
    ASSERT_TRUE(in.open(path, ksReadOnly));
    EXPECT_EQ(in.size(), 5);
    // Eight zeroed bytes for a text of five: the read leaves zeros behind it, which end the string
    // for the comparison below.
    char buffer[8] = {};
    EXPECT_EQ(in.read(buffer, 8), 5);
    EXPECT_STREQ(buffer, "hello");
    EXPECT_EQ(in.write("x", 1), -1) << "a file opened for reading refuses writes";

    KsFile second;
    // Cleared first, so that a code left over from an earlier call cannot pass for the one this
    // open has to set.
    errno = 0;
    EXPECT_FALSE(second.openShared(path, ksReadOnly, ksDenyNone)) << "the first open shares nothing";
    EXPECT_NE(errno, 0);
    // Only the first close reports success. On the closed file a read gives 0 bytes and the size
    // is 0, neither of them a failure code.
    EXPECT_TRUE(in.close());
    EXPECT_FALSE(in.close());
    EXPECT_EQ(in.read(buffer, 8), 0);
    EXPECT_EQ(in.size(), 0);

    KsFile missing;
    errno = 0;
    EXPECT_FALSE(missing.open(dir.file(L"no-folder\\x.bin"), ksWriteOnly | ksCreate));
    // Callers can tell the two failures apart: a folder that is missing sets 4 here, a file that
    // is missing sets 2 below.
    EXPECT_EQ(errno, 4);
    errno = 0;
    EXPECT_FALSE(missing.openShared(dir.file(L"none.bin"), ksReadOnly, ksDenyWrite));
    EXPECT_EQ(errno, 2);
}

TEST(FileLayer, TemporaryFilesGoWhenClosed)
{
    TempFolder dir;
    const std::wstring path = dir.file(L"tmp.bin");
    KsFile file;
    ASSERT_TRUE(file.open(path, ksReadWrite | ksCreate | ksTemporary));
    EXPECT_TRUE(fs::exists(path));
    file.close();
    EXPECT_FALSE(fs::exists(path));
}

TEST(FileLayer, IsFileFindsOnlyPlainFilesUnlessAsked)
{
    TempFolder dir;
    const std::wstring plain = dir.file(L"ważne.cfg");
    const std::wstring hidden = dir.file(L"ukryty.cfg");
    const std::wstring folder = dir.file(L"katalog");
    writeBytes(plain, "x");
    writeBytes(hidden, "x");
    SetFileAttributesW(hidden.c_str(), FILE_ATTRIBUTE_HIDDEN);
    fs::create_directories(folder);

    EXPECT_TRUE(isFile(plain));
    EXPECT_FALSE(isFile(hidden));
    EXPECT_FALSE(isFile(folder));
    EXPECT_FALSE(isFile(dir.file(L"brak.cfg")));
    // The second argument names attribute bits that the entry must have. It lets folders and
    // hidden files be found, and it shuts out a plain file that lacks the bit.
    EXPECT_TRUE(isFile(folder, FILE_ATTRIBUTE_DIRECTORY));
    EXPECT_TRUE(isFile(hidden, FILE_ATTRIBUTE_HIDDEN));
    EXPECT_FALSE(isFile(plain, FILE_ATTRIBUTE_DIRECTORY)) << "a plain file lacks the asked bit";
    EXPECT_TRUE(isFile(dir.file(L"*.cfg"))) << "a pattern finds the plain one past the hidden one";
    EXPECT_EQ(Find_File(folder, 0).attributes(), 0u);
    SetFileAttributesW(hidden.c_str(), FILE_ATTRIBUTE_NORMAL);
}
