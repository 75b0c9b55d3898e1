/*
 * Checks that archives written by Zip_Write_File can be read back by Zip_File, and how look-up,
 * extraction and damaged input behave. A test usually writes an archive in its own temporary
 * folder, lets the writer close or go out of scope so that the directory reaches the file, and
 * only then opens it for reading. Where the classes must not judge themselves, the raw bytes are
 * parsed with le and centralDirectory, or patched with putLe. The last test maps entry names to
 * target paths with safeExtractionPath and needs no files.
 */
#include "framework/Helpfunctions.h"
#include "model/Entry_names.h"
#include "storage/Zip.h"

#include <minizip/zip.h>
#include <minizip/iowin32.h>

#include "unit/Temp_folder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <vector>

#include <windows.h>

namespace fs = std::filesystem;

namespace {



// Takes the highest byte first and shifts it up, so the bytes 50 4B 01 02 give 0x02014B50. n may
// be at most 4, and the caller keeps the range inside b.
uint32_t le(const std::string& b, size_t at, int n)
{
    uint32_t v = 0;
    for (int i = n - 1; i >= 0; --i)
        v = (v << 8) | static_cast<unsigned char>(b[at + static_cast<size_t>(i)]);
    return v;
}

// The reverse of le: overwrites n bytes in place, lowest first, so the length of the archive and
// later offsets do not move.
void putLe(std::string& b, size_t at, uint32_t v, int n)
{
    for (int i = 0; i < n; ++i)
        b[at + static_cast<size_t>(i)] = static_cast<char>((v >> (8 * i)) & 0xFF);
}

// One entry of an archive's central directory, read from its bytes.
struct RawEntry {
    size_t at = 0; // offset of the central header
    uint32_t madeBy, needed, flag, method, time, date, crc, packed, size, internal, external, local;
    std::string name;
};

// Reads the entry count and the directory offset from the end record, then walks the headers one
// after another. Without an end record the result is empty. It goes by the bytes alone, so a test
// can compare what the writer stored with what Zip_File reports.
std::vector<RawEntry> centralDirectory(const std::string& b)
{
    // Searched from the back because the end record closes the archive, and the same four bytes
    // may occur by chance in the data before it.
    const size_t end = b.rfind(std::string("PK\x05\x06", 4));
    if (end == std::string::npos)
        return {};
    const uint32_t count = le(b, end + 10, 2);
    size_t at = le(b, end + 16, 4);
    std::vector<RawEntry> entries;
    for (uint32_t i = 0; i < count; ++i) {
        // EXPECT and not ASSERT, since a fatal assertion needs a function that returns void.
        EXPECT_EQ(le(b, at, 4), 0x02014b50u);
        RawEntry e;
        e.at = at;
        e.madeBy = le(b, at + 4, 2);
        e.needed = le(b, at + 6, 2);
        e.flag = le(b, at + 8, 2);
        e.method = le(b, at + 10, 2);
        e.time = le(b, at + 12, 2);
        e.date = le(b, at + 14, 2);
        e.crc = le(b, at + 16, 4);
        e.packed = le(b, at + 20, 4);
        e.size = le(b, at + 24, 4);
        e.internal = le(b, at + 36, 2);
        e.external = le(b, at + 38, 4);
        e.local = le(b, at + 42, 4);
        const uint32_t nameLength = le(b, at + 28, 2);
        e.name = b.substr(at + 46, nameLength);
        // A header is 46 fixed bytes followed by name, extra field and comment, each of its own
        // length. With a name of 8 bytes and neither of the others, the next header starts 54
        // bytes on.
        at += 46 + nameLength + le(b, at + 30, 2) + le(b, at + 32, 2);
        entries.push_back(e);
    }
    return entries;
}

// Each test works in a fresh temporary folder whose name is not ASCII.
class ZipTest : public ::testing::Test {
protected:

    std::wstring file(const std::wstring& name) const { return (folder / name).wstring(); }

    std::vector<std::wstring> folderContents() const
    {
        std::vector<std::wstring> names;
        for (const auto& e : fs::directory_iterator(folder))
            names.push_back(e.path().filename().wstring());
        return names;
    }

    // Writes entries with minizip directly, names exactly as given (no '\'
    // rewriting), stored so that their bytes can be patched.
    void writeRaw(const std::wstring& path, const std::vector<std::pair<std::string, std::string>>& entries,
                  int method = 0)
    {
        zlib_filefunc64_def files;
        // Selects the wide file functions, so the path given to zipOpen2_64 is taken as UTF-16 and
        // the non-ASCII folder can be opened.
        fill_win32_filefunc64W(&files);
        zipFile zip = zipOpen2_64(path.c_str(), APPEND_STATUS_CREATE, nullptr, &files);
        // A failing ASSERT leaves only this helper; the calling test runs on.
        ASSERT_NE(zip, nullptr);
        for (const auto& [name, content] : entries) {
            ASSERT_EQ(zipOpenNewFileInZip64(zip, name.c_str(), nullptr, nullptr, 0, nullptr, 0, nullptr, method,
                                            method ? 6 : 0, 0),
                      ZIP_OK);
            ASSERT_EQ(zipWriteInFileInZip(zip, content.data(), static_cast<unsigned>(content.size())), ZIP_OK);
            ASSERT_EQ(zipCloseFileInZip(zip), ZIP_OK);
        }
        ASSERT_EQ(zipClose(zip, nullptr), ZIP_OK);
    }

    // Reads the current entry in one call, sized by its header. A short or failed read comes back
    // as a marker text with the returned number, so the comparison in the test fails and shows it.
    // An empty entry returns without calling read.
    std::string readAll(Zip_File& zip)
    {
        std::string bytes(zip.currentSize(), '\0');
        if (bytes.empty())
            return bytes;
        const int32_t got = zip.read(&bytes[0], static_cast<int32_t>(bytes.size()));
        return got == static_cast<int32_t>(bytes.size()) ? bytes : "<short read " + std::to_string(got) + ">";
    }

    // Must be declared before folder, which is initialised from it.
    TempFolder temp;
    const fs::path folder = temp.path();
};

// Gives the same bytes on every run: each seventh is pseudo-random, the others cycle through the
// letters a to m, so byte 8 is an i. The result compresses well but not to almost nothing, which
// leaves enough packed bytes to damage.
std::string pattern(size_t size)
{
    std::string s(size, '\0');
    uint32_t x = 12345;
    for (size_t i = 0; i < size; ++i) {
        x = x * 1103515245u + 12345u;
        s[i] = static_cast<char>((i % 7 == 0) ? (x >> 16) : 'a' + (i % 13));
    }
    return s;
}

} // namespace

TEST_F(ZipTest, WrittenEntriesReadBackWithTheirHeaderFields)
{
    const std::string nonAscii = u8"Dokumenty/\u0141\u00f3d\u017a \u00e9t\u00e9 \u65e5\u672c.txt";
    const std::string big = pattern(20 * 1024 * 1024 + 3);
    const std::vector<std::pair<std::string, std::string>> entries = {
        {"bcf.version", "<?xml version=\"1.0\"?>\n<Version VersionId=\"2.1\"/>\n"},
        {"0a1b\\sub\\markup.bcf", "<Markup>text text text text</Markup>"},
        {nonAscii, "\xff\xfe binary \x00\x01"},
        {"empty.txt", ""},
        {"big.bin", big},
    };
    const std::wstring path = file(L"archive \u00fc.bcf");
    {
        Zip_Write_File zip(path, true);
        for (const auto& [name, content] : entries) {
            EXPECT_EQ(zip.openEntry(name.c_str()), 0);
            zip.write(content.data(), content.size());
        }
        EXPECT_TRUE(zip.close());
    }

    const std::string bytes = readBytes(path);
    const std::vector<RawEntry> raw = centralDirectory(bytes);
    ASSERT_EQ(raw.size(), entries.size());
    EXPECT_EQ(raw[1].name, "0a1b/sub/markup.bcf") << "'\\' is stored as '/'";
    EXPECT_EQ(raw[2].name, nonAscii);
    for (const RawEntry& e : raw) {
        SCOPED_TRACE(e.name);
        EXPECT_EQ(e.madeBy, 0x0A2Du);
        EXPECT_EQ(e.needed, 20u);
        EXPECT_EQ(e.flag, 0x0800u) << "UTF-8 names, no level bits for level 3";
        EXPECT_EQ(e.method, 8u);
        // The time of the save, as other tools read it: a real month and day.
        EXPECT_EQ((e.date << 16) | e.time, (raw[0].date << 16) | raw[0].time) << "one time for the whole save";
        EXPECT_GE((e.date >> 5) & 15, 1u);
        EXPECT_LE((e.date >> 5) & 15, 12u);
        EXPECT_GE(e.date & 31, 1u);
        FILETIME stored{}, now{};
        ASSERT_TRUE(DosDateTimeToFileTime(static_cast<WORD>(e.date), static_cast<WORD>(e.time), &stored));
        SYSTEMTIME local{};
        GetLocalTime(&local);
        SystemTimeToFileTime(&local, &now);
        // FILETIME counts in steps of 100 ns, so ten minutes are 6,000,000,000 ticks. Both times
        // are local, which keeps the time zone out of the difference. The difference is unsigned:
        // a stored time in the future would wrap to a huge value and fail.
        const auto ticks = [](const FILETIME& t) { return (uint64_t(t.dwHighDateTime) << 32) | t.dwLowDateTime; };
        EXPECT_LT(ticks(now) - ticks(stored), 10ull * 60 * 10000000) << "written within the last minutes";
        EXPECT_EQ(e.internal, 0u) << "no attributes, also for text";
        EXPECT_EQ(e.external, 0u);
        // The local header agrees.
        EXPECT_EQ(le(bytes, e.local, 4), 0x04034b50u);
        EXPECT_EQ(le(bytes, e.local + 6, 2), 0x0800u);
        EXPECT_EQ(le(bytes, e.local + 8, 2), 8u);
        EXPECT_EQ(le(bytes, e.local + 10, 4), (e.date << 16) | e.time);
        EXPECT_EQ(le(bytes, e.local + 14, 4), e.crc);
        EXPECT_EQ(le(bytes, e.local + 22, 4), e.size);
    }
    EXPECT_LT(raw[4].packed, raw[4].size / 2) << "compressed";

    Zip_File zip(path);
    ASSERT_TRUE(zip.isOpen());
    EXPECT_EQ(zip.entryCount(), entries.size());
    size_t i = 0;
    for (bool more = zip.first(); more; more = zip.next(), ++i) {
        ASSERT_LT(i, entries.size());
        EXPECT_EQ(zip.currentSize(), entries[i].second.size());
        EXPECT_EQ(zip.currentDosDate(), (raw[0].date << 16) | raw[0].time);
        // The big entry is left out here, as a mismatch would print 20 MiB; it is compared below
        // with EXPECT_TRUE.
        if (i != 4)
            EXPECT_EQ(readAll(zip), entries[i].second) << zip.currentName();
    }
    EXPECT_EQ(i, entries.size());

    // More than one 16 MiB step in one call; the next call finds the end.
    ASSERT_TRUE(zip.locateFile("big.bin"));
    std::string back(big.size(), '\0');
    EXPECT_EQ(zip.read(&back[0], static_cast<int32_t>(back.size())), static_cast<int32_t>(big.size()));
    EXPECT_TRUE(back == big);
    EXPECT_EQ(zip.read(&back[0], 10), 0);
    // Positioning again starts the entry over.
    ASSERT_TRUE(zip.locateFile("big.bin"));
    EXPECT_EQ(zip.read(&back[0], 5), 5);
    EXPECT_EQ(zip.read(&back[5], 5), 5) << "a later read continues";
    EXPECT_EQ(back.compare(0, 10, big, 0, 10), 0);
}

TEST_F(ZipTest, LookupFoldsAsciiCaseAndSeparatorsOnly)
{
    const std::wstring path = file(L"lookup.zip");
    // Stored names as other tools may write them: '\' kept, '*' literal.
    writeRaw(path, {{"Topic/Markup.bcf", "markup"},
                    {"*", "star"},
                    {"docs\\Plan.PDF", "plan"},
                    {u8"\u00e4.txt", "a-umlaut"},
                    {"a*c", "a-star-c"}});
    // A look-up ignores ASCII case and takes both separators as equal, but the whole name has to
    // match: neither a shorter nor a longer one is found. A star is an ordinary character on both
    // sides, so the stored star does not answer for "anything", nor a*c for "abc".
    struct Case {
        const char* wanted;
        const char* found; // content of the entry found, null for none
    } cases[] = {
        {"Topic/Markup.bcf", "markup"},
        {"topic\\MARKUP.BCF", "markup"},
        {"Topic/Markup.bc", nullptr},
        {"Topic/Markup.bcfx", nullptr},
        {"Topic", nullptr},
        {"docs/plan.pdf", "plan"},
        {"*", "star"},
        {"anything", nullptr},
        {"abc", nullptr},
        {"A*C", "a-star-c"},
        {u8"\u00e4.TXT", "a-umlaut"},
        {u8"\u00c4.txt", nullptr}, // only A to Z are folded
        {"", nullptr},
    };
    Zip_File zip(path);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.wanted);
        ASSERT_TRUE(zip.locateFile("Topic/Markup.bcf"));
        const bool found = zip.locateFile(c.wanted);
        EXPECT_EQ(found, c.found != nullptr);
        // A miss keeps the entry that was current.
        EXPECT_EQ(readAll(zip), c.found ? c.found : "markup");
    }
    EXPECT_FALSE(zip.locateFile(nullptr));
}

// Reading a topic archive looks up each of its entries by name: the cost of
// all look-ups together must stay near that of listing the archive once,
// whatever the number of entries (a walk per look-up grows with its square).
TEST_F(ZipTest, LookingUpEveryEntryCostsAboutOneListing)
{
    constexpr int kEntries = 5000;
    const auto nameOf = [](int i) { return "topic" + std::to_string(i) + "/markup.bcf"; };
    const std::wstring path = file(L"many.zip");
    {
        Zip_Write_File zip(path, true);
        for (int i = 0; i < kEntries; ++i) {
            // Opening an entry finishes the previous one, so the loop needs no close between them.
            zip.openEntry(nameOf(i).c_str());
            const std::string content = std::to_string(i);
            zip.write(content.data(), content.size());
        }
        // The same name as the first by the look-up rule: the first one stays the one found.
        zip.openEntry("TOPIC0\\MARKUP.BCF");
        zip.write("later", 5);
        ASSERT_TRUE(zip.close());
    }
    // Shuffled, so that no order of the directory helps.
    std::vector<std::string> wanted;
    // 7919 is prime and shares no factor with 5000, so each index comes up once: 0, 2919, 838 and
    // so on. The largest product is below 40 million and fits an int.
    for (int i = 0; i < kEntries; ++i)
        wanted.push_back(nameOf((i * 7919) % kEntries));

    // Takes the fastest of three runs, which filters out disturbance from the rest of the machine.
    // The work runs three times, so it has to reset its own counters.
    const auto seconds = [](const std::function<void()>& work) {
        double best = 1e9;
        for (int run = 0; run < 3; ++run) {
            const auto start = std::chrono::steady_clock::now();
            work();
            best = std::min(best, std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
        }
        return best;
    };
    int listed = 0;
    const double listing = seconds([&] {
        Zip_File zip(path);
        listed = 0;
        for (bool more = zip.first(); more; more = zip.next())
            ++listed;
    });
    int found = 0;
    // The archive is opened inside the timed work, so whatever the look-up prepares is part of the
    // cost. An entry counts only if its name is also spelled as wanted; the later TOPIC0 entry
    // would not.
    const double lookups = seconds([&] {
        Zip_File zip(path);
        found = 0;
        for (const std::string& name : wanted)
            found += zip.locateFile(name.c_str()) && zip.currentName() == name;
    });
    EXPECT_EQ(listed, kEntries + 1);
    EXPECT_EQ(found, kEntries);
    // A walk per look-up costs thousands of listings here; an index a few.
    EXPECT_LT(lookups, 25 * listing) << "listing " << listing << " s, every look-up " << lookups << " s";

    Zip_File zip(path);
    ASSERT_TRUE(zip.locateFile("Topic4999/Markup.BCF"));
    EXPECT_EQ(readAll(zip), "4999");
    ASSERT_TRUE(zip.locateFile("topic0/markup.bcf"));
    EXPECT_EQ(readAll(zip), "0");
}

TEST_F(ZipTest, NamesAreReadAtFullLength)
{
    // 300 bytes of two-byte characters: byte 259 falls inside a character.
    std::string name = "folder/";
    // 7 bytes plus 147 characters of two bytes give 301, and the ending makes 305.
    while (name.size() < 300)
        name += u8"\u00e9";
    name += ".txt";
    const std::wstring path = file(L"long.zip");
    {
        // There is no call to close: the destructor at the end of the block finishes the archive.
        Zip_Write_File zip(path, true);
        zip.openEntry(name.c_str());
        zip.write("x", 1);
        zip.openEntry("short");
    }
    Zip_File zip(path);
    ASSERT_TRUE(zip.first());
    EXPECT_EQ(zip.currentName(), name);
    EXPECT_TRUE(zip.next());
    EXPECT_EQ(zip.currentName(), "short");
    EXPECT_FALSE(zip.next());
    EXPECT_TRUE(zip.locateFile(name.c_str()));
    EXPECT_FALSE(zip.locateFile(name.substr(0, 259).c_str()));
}

TEST_F(ZipTest, ArchivesThatDoNotOpenAnswerEverythingWithFalse)
{
    writeBytes(folder / L"not a zip.bcf", "this is not an archive at all");
    for (const std::wstring& path : {file(L"missing.zip"), file(L"not a zip.bcf"), std::wstring()}) {
        Zip_File zip(path);
        char buffer[8];
        EXPECT_FALSE(zip.isOpen());
        EXPECT_FALSE(zip.first());
        EXPECT_FALSE(zip.next());
        EXPECT_FALSE(zip.locateFile("a"));
        EXPECT_FALSE(zip.readCurrentInfo());
        EXPECT_FALSE(zip.openCurrent());
        EXPECT_EQ(zip.read(buffer, 8), 0);
        EXPECT_FALSE(zip.extractCurrent(file(L"out.txt")));
        zip.closeCurrent();
    }
    EXPECT_FALSE(fs::exists(folder / L"out.txt"));
}

TEST_F(ZipTest, WriterFailuresNameTheirStep)
{
    auto message = [](auto&& step) -> std::string {
        try {
            step();
        } catch (const std::runtime_error& e) {
            return e.what();
        }
        return "no error";
    };
    EXPECT_EQ(message([&] { Zip_Write_File(file(L"no such folder\\a.zip"), true); }), "zipOpen");
    EXPECT_EQ(message([&] { Zip_Write_File(file(L"absent.zip"), false); }), "zipOpen") << "nothing to add to";

    Zip_Write_File zip(file(L"w.zip"), true);
    EXPECT_EQ(message([&] { zip.write("abc", 3); }), "write_file") << "no entry open";
    // A refused entry leaves the writer usable, as the entry opened below with a null name shows.
    EXPECT_EQ(message([&] { zip.openEntry("secret", nullptr, "password"); }), "begin_write_file")
        << "no encryption is available";
    // The name length field of a zip header has 16 bits, so 70000 bytes cannot be stored.
    EXPECT_EQ(message([&] { zip.openEntry(std::string(70000, 'n').c_str()); }), "begin_write_file");
    EXPECT_EQ(message([&] { zip.openEntry(nullptr); }), "no error") << "a null name is an empty one";
    zip.write("abc", 3);
    EXPECT_TRUE(zip.close());
    EXPECT_FALSE(zip.close()) << "closed once";
    EXPECT_EQ(message([&] { zip.openEntry("late"); }), "begin_write_file");

    Zip_File back(file(L"w.zip"));
    ASSERT_TRUE(back.first());
    // The nameless entry comes first, so the refused ones left no entry ahead of it.
    EXPECT_EQ(back.currentName(), "");
    EXPECT_EQ(readAll(back), "abc");
}

TEST_F(ZipTest, AddsToAnExistingArchive)
{
    const std::wstring path = file(L"add.zip");
    {
        Zip_Write_File zip(path, true);
        zip.openEntry("one");
        zip.write("1", 1);
    }
    {
        Zip_Write_File zip(path, false);
        zip.openEntry("two");
        zip.write("2", 1);
    }
    Zip_File zip(path);
    EXPECT_EQ(zip.entryCount(), 2u);
    ASSERT_TRUE(zip.locateFile("one"));
    EXPECT_EQ(readAll(zip), "1");
    ASSERT_TRUE(zip.locateFile("two"));
    EXPECT_EQ(readAll(zip), "2");
}

TEST_F(ZipTest, DamagedArchivesReadAsErrors)
{
    const std::string content = pattern(100000);
    const std::wstring good = file(L"good.zip");
    {
        Zip_Write_File zip(good, true);
        zip.openEntry("data.bin");
        zip.write(content.data(), content.size());
    }
    const std::string bytes = readBytes(good);
    const RawEntry entry = centralDirectory(bytes).at(0);

    struct Case {
        const char* what;
        std::string bytes;
        bool opens;
    };
    // Both headers changed alike, so that only the content can tell.
    auto claim = [&](size_t centralField, size_t localField, uint32_t value) {
        // Works on a copy, so each case differs from the good archive in one value only. The
        // offsets are relative to the two headers: the size is at 24 in the central one and 22 in
        // the local one, the checksum at 16 and 14.
        std::string b = bytes;
        putLe(b, entry.at + centralField, value, 4);
        putLe(b, entry.local + localField, value, 4);
        return b;
    };
    std::vector<Case> cases;
    // The end record is lost with the second half, so the archive does not open at all.
    cases.push_back({"cut in half", bytes.substr(0, bytes.size() / 2), false});
    cases.push_back({"size claims more", claim(24, 22, entry.size + 1000), true});
    cases.push_back({"size claims less", claim(24, 22, entry.size - 1000), true});
    cases.push_back({"size claims 4 GiB", claim(24, 22, 0xFFFFFF00u), true});
    cases.push_back({"wrong checksum", claim(16, 14, entry.crc ^ 1), true});
    std::string damaged = bytes;
    // The fixed part of the local header takes 30 bytes and the name 8, so the 60 bytes from
    // offset 200 lie inside the packed data. Inverting changes each of them and leaves both
    // headers intact.
    for (size_t i = entry.local + 200; i < entry.local + 260; ++i)
        damaged[i] = static_cast<char>(~damaged[i]);
    cases.push_back({"damaged data", damaged, true});

    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::wstring path = file(L"damaged.zip");
        writeBytes(path, c.bytes);
        const std::wstring target = file(L"target.bin");
        writeBytes(target, "previous");

        Zip_File zip(path);
        EXPECT_EQ(zip.locateFile("data.bin"), c.opens);
        // Memory for what can arrive, not for what the header promises.
        std::string buffer(content.size() + 2000, '\0');
        // The smaller of the promised size and the 102000 bytes of the buffer: 101000 when the
        // header claims more, 99000 when it claims less, 102000 for the 4 GiB case. The read must
        // not return this number in an opened case, not even for 99000 bytes, where enough data
        // exists.
        const uint32_t wanted = std::min<uint32_t>(zip.currentSize(), static_cast<uint32_t>(buffer.size()));
        const int32_t got = zip.read(&buffer[0], static_cast<int32_t>(wanted));
        if (c.opens)
            EXPECT_NE(got, static_cast<int32_t>(wanted)) << "never the whole promised size";
        EXPECT_FALSE(zip.extractCurrent(target));
        EXPECT_EQ(readBytes(target), "previous") << "the earlier file stays";
        EXPECT_EQ(folderContents().size(), 3u) << "no partial file is left";
    }
}

TEST_F(ZipTest, ExtractsToANonAsciiPath)
{
    const std::string content = pattern(50000); // several 16 KiB steps
    const std::wstring path = file(L"x.zip");
    {
        Zip_Write_File zip(path, true);
        zip.openEntry("model.ifc");
        zip.write(content.data(), content.size());
        zip.openEntry("empty");
    }
    Zip_File zip(path);
    const std::wstring target = file(L"\u00fcber \u65e5\u672c.ifc");
    // An existing target is replaced as a whole, so nothing of the older text may remain.
    writeBytes(target, "older model");
    ASSERT_TRUE(zip.locateFile("MODEL.IFC"));
    EXPECT_TRUE(zip.extractCurrent(target));
    EXPECT_TRUE(readBytes(target) == content);
    ASSERT_TRUE(zip.locateFile("empty"));
    EXPECT_TRUE(zip.extractCurrent(file(L"empty")));
    EXPECT_TRUE(fs::exists(folder / L"empty"));
    EXPECT_EQ(fs::file_size(folder / L"empty"), 0u);
    EXPECT_FALSE(zip.extractCurrent(file(L"no such folder\\x")));
    EXPECT_EQ(folderContents().size(), 3u);
}

TEST(ZipSafeExtraction, TargetsStayInsideTheirFolder)
{
    // Separators become backslashes and the name is appended to the folder. Two dots inside a
    // longer name are accepted, but a part that is just two dots refuses the whole entry, even
    // where the path would stay inside, as in a\..\b. Windows drops trailing dots and spaces, so
    // two dots with a space and three dots are refused as well. So is a leading separator or a
    // colon, which could name another root, a drive or a stream.
    struct Case {
        const wchar_t* name;
        const wchar_t* target; // null: refused
    } cases[] = {
        {L"model.ifc", L"C:\\work\\model.ifc"},
        {L"0a1b/markup.bcf", L"C:\\work\\0a1b\\markup.bcf"},
        {L"Documents\\plan.pdf", L"C:\\work\\Documents\\plan.pdf"},
        {L"a..b/..c/d..", L"C:\\work\\a..b\\..c\\d.."},
        {L"./a", L"C:\\work\\.\\a"},
        {L"", nullptr},
        {L"../evil.dll", nullptr},
        {L"a/../../evil.dll", nullptr},
        {L"a\\..\\b", nullptr},
        {L"..", nullptr},
        {L"a/..", nullptr},
        {L"a/.. /b", nullptr},
        {L"a/.../b", nullptr},
        {L"/etc/passwd", nullptr},
        {L"\\Windows\\x.dll", nullptr},
        {L"\\\\server\\share\\x", nullptr},
        {L"C:\\Windows\\x.dll", nullptr},
        {L"C:x.dll", nullptr},
        {L"file.txt:stream", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string("entry ") + wideToUtf8(c.name));
        const auto target = safeExtractionPath(L"C:\\work\\", c.name);
        // Fatal, because the comparison below uses c.target, which must not be null once a target
        // exists.
        ASSERT_EQ(target.has_value(), c.target != nullptr);
        if (target)
            EXPECT_EQ(*target, c.target);
    }
    EXPECT_EQ(safeExtractionPath(L"C:\\work", L"a/b"), std::wstring(L"C:\\work\\a\\b")) << "separator added";
}
