/*
 * These tests drive two pairs of sub-file writers and readers: one that goes through host
 * functions looked up by name, and one that keeps its entries in a zip file on disk. Both pairs
 * are read back through readEntry, so content, sizes and failures are checked the same way. The
 * host tests share one global fake host, which has to be reset and bound before a reader or writer
 * is used. The zip tests instead work in a temporary folder and count its files to see what a save
 * leaves behind. The last test reads sample archives, and is skipped where they are absent.
 */
#include "Host.h"

#include "framework/Host_api.h"
#include "storage/Vlf.h"
#include "model/Entry_names.h"
#include "storage/Zip.h"

#include "unit/Temp_folder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <stdexcept>

namespace fs = std::filesystem;

namespace {

// The missing names are set after the reset and before the binding, so lookups made while binding
// already see them.
void bindTo(std::set<std::string> missing = {})
{
    host::reset();
    host::state().missing = std::move(missing);
    resetHostApiForTests();
    bindHostApi(host::lookup);
}

std::vector<uint8_t> bytesOf(const std::string& s) { return std::vector<uint8_t>(s.begin(), s.end()); }



bool write(VLFWriter& w, const wchar_t* name, const std::string& content)
{
    return w.open(name) && w.write(content.data(), static_cast<int32_t>(content.size()));
}

// The marker text keeps a failed read apart from an entry that is really empty, which gives "".
std::string entry(VLFReader& r, const wchar_t* name)
{
    std::string bytes;
    return readEntry(r, name, bytes) ? bytes : "<unreadable>";
}

class VlfFiles : public ::testing::Test {
protected:

    std::wstring file(const std::wstring& name) const { return (folder / name).wstring(); }

    // Counts what lies directly in the folder, subfolders included, so a stray temporary file or a
    // newly created folder changes the result.
    size_t fileCount() const
    {
        return static_cast<size_t>(std::distance(fs::directory_iterator(folder), fs::directory_iterator()));
    }

    TempFolder temp;
    // Initialised from temp, so it has to stay declared after it: members are built in declaration
    // order.
    const fs::path folder = temp.path();
};

} // namespace

TEST(VlfHost, WritesAndReadsProjectSubFilesWithThePrefix)
{
    bindTo();
    {
        PluginVLFWriter w(7, L"p\\");
        EXPECT_FALSE(w.open(nullptr));
        ASSERT_TRUE(w.open(L"comments.xml"));
        EXPECT_TRUE(w.write("<a/>", 4));
        EXPECT_TRUE(w.write("<b/>", 4));
        // Drops the calls recorded so far, so the check after the null write sees that write
        // alone. The handle check further down therefore covers only the calls from here on.
        host::state().calls.clear();
        EXPECT_TRUE(w.write(nullptr, 0));
        EXPECT_TRUE(host::state().calls.empty()) << "an empty write does not reach the host";
        ASSERT_TRUE(w.open(L""));
    }
    EXPECT_EQ(host::state().subFiles.at(L"p\\comments.xml"), bytesOf("<a/><b/>"));
    EXPECT_TRUE(host::state().subFiles.count(L"p\\")) << "an empty name is the bare prefix";
    for (const auto& call : host::state().calls)
        EXPECT_EQ(call.args.substr(0, 1), L"7") << call.name;

    host::state().subFiles[L"big.vs"] = std::vector<uint8_t>(17 * 1024 * 1024, 0x5A);
    PluginVLFReader r(7, L"");
    EXPECT_FALSE(r.open(nullptr));
    EXPECT_FALSE(r.open(L"comments.xml")) << "the prefix is part of the name";
    EXPECT_EQ(entry(r, L"p\\comments.xml"), "<a/><b/>");
    ASSERT_TRUE(r.open(L"big.vs"));
    EXPECT_EQ(r.size(), 17 * 1024 * 1024);
    std::string big;
    ASSERT_TRUE(readEntry(r, L"big.vs", big));
    EXPECT_EQ(big, std::string(17 * 1024 * 1024, 0x5A));

    // The old element shows that listing replaces the vector's content and does not append to it.
    std::vector<std::wstring> names{L"stale"};
    r.listEntries(names);
    EXPECT_EQ(names, (std::vector<std::wstring>{L"big.vs", L"p\\", L"p\\comments.xml"}));
}

namespace {

// A host whose sub-file sizes pass 4 GB: the size it answers is the stored
// size plus this much.
int64_t g_sizeBeyond = 0;
// Stands in for the host's size function: it asks the fake host for the stored size and adds
// g_sizeBeyond. The cast has to repeat the exact signature and calling convention, because lookup
// returns a bare pointer.
int64_t VIEWER_CALL largeSize(HostHandle h)
{
    using Size = int64_t(VIEWER_CALL*)(HostHandle);
    return reinterpret_cast<Size>(host::lookup("get_vlf_size_v2"))(h) + g_sizeBeyond;
}
void* largeSizeLookup(const char* name)
{
    // Only the size function is swapped; every other name still reaches the fake host, so reads
    // deliver just the stored bytes.
    return std::string(name) == "get_vlf_size_v2" ? reinterpret_cast<void*>(&largeSize) : host::lookup(name);
}

} // namespace

TEST(VlfHost, SizesPast32BitsAreWholeAndAShortReadIsNoEntry)
{
    host::reset();
    resetHostApiForTests();
    bindHostApi(largeSizeLookup);
    host::state().subFiles[L"a.vs"] = bytesOf("0123456789");
    // With ten stored bytes the sizes are 10, 2^32 + 10 and 2^32 + 15. Cut to 32 bits, the second
    // would be 10 again and the short read would pass for a complete one; the third would come out
    // as 15.
    for (const int64_t beyond : {int64_t(0), int64_t(1) << 32, (int64_t(1) << 32) + 5}) {
        SCOPED_TRACE(beyond);
        g_sizeBeyond = beyond;
        PluginVLFReader r(7, L"");
        ASSERT_TRUE(r.open(L"a.vs"));
        EXPECT_EQ(r.size(), 10 + beyond) << "not cut to the low 32 bits";
        std::string bytes;
        EXPECT_EQ(readEntry(r, L"a.vs", bytes), beyond == 0);
        EXPECT_EQ(bytes, beyond == 0 ? "0123456789" : "") << "ten bytes of a larger sub-file are not the sub-file";
    }
    // The offset and the binding outlive this test, so both are put back for the tests that
    // follow.
    g_sizeBeyond = 0;
    resetHostApiForTests();
    bindHostApi(host::lookup);
}

TEST(VlfHost, AnOlderHostWithoutSubFilesGivesNothing)
{
    bindTo({"begin_read_vlf_v2", "read_vlf_v2", "get_vlf_size_v2", "get_vlf_dir_file_list_v2", "begin_write_vlf_v2",
            "write_vlf_v2"});
    PluginVLFWriter w(1, L"");
    EXPECT_FALSE(w.open(L"comments.xml"));
    EXPECT_FALSE(w.write("x", 1));
    // Writing zero bytes succeeds even though no sub-file could be opened. The zip writer differs:
    // without an archive it refuses an empty write too.
    EXPECT_TRUE(w.write("x", 0));
    PluginVLFReader r(1, L"");
    EXPECT_FALSE(r.open(L"comments.xml"));
    EXPECT_EQ(r.size(), 0);
    char c;
    EXPECT_EQ(r.read(&c, 1), 0);
    std::vector<std::wstring> names{L"stale"};
    r.listEntries(names);
    EXPECT_TRUE(names.empty());
}

TEST_F(VlfFiles, ZipBackEndsRoundTripWithPrefixes)
{
    const std::wstring path = file(L"topics \u00fc.rmk");
    {
        FileVLFWriter w(path, FileFormat::comments_2, L"remarkon\\", true);
        EXPECT_EQ(w.format(), FileFormat(FileFormat::comments_2));
        EXPECT_TRUE(write(w, L"comments.xml", "<REMARKON/>"));
        EXPECT_TRUE(write(w, L"Documents\\\u00e9t\u00e9.pdf", "%PDF"));
        EXPECT_TRUE(w.open(L"empty.vs"));
        EXPECT_TRUE(w.write(nullptr, 0));
        EXPECT_TRUE(w.close());
    }
    // The reader reports the format it was given, not the one the archive was written with, which
    // here was comments_2.
    FileVLFReader r(path, FileFormat::bcf_2_1, L"remarkon\\");
    EXPECT_EQ(r.path, path);
    EXPECT_EQ(r.format(), FileFormat(FileFormat::bcf_2_1));
    std::vector<std::wstring> names;
    r.listEntries(names);
    // Listed names carry the prefix, and backslashes come back as forward slashes.
    ASSERT_EQ(names, (std::vector<std::wstring>{L"remarkon/comments.xml", L"remarkon/Documents/\u00e9t\u00e9.pdf",
                                                L"remarkon/empty.vs"}));
    EXPECT_FALSE(r.open(nullptr));
    // Lookup adds the prefix, ignores case and, as the next line shows, accepts backslashes.
    EXPECT_EQ(entry(r, L"COMMENTS.XML"), "<REMARKON/>");
    EXPECT_EQ(entry(r, L"Documents\\\u00e9t\u00e9.pdf"), "%PDF");
    EXPECT_EQ(entry(r, L"empty.vs"), "");
    EXPECT_EQ(r.size(), 0);
    EXPECT_FALSE(r.open(L"remarkon/comments.xml")) << "the prefix is added again";
    r.usePrefix = false;
    // With the prefix switched off, a listed name can be passed back as it is.
    EXPECT_EQ(entry(r, names[0].c_str()), "<REMARKON/>");
    r.setFormat(FileFormat::bcf_2_0);
    EXPECT_EQ(r.format(), FileFormat(FileFormat::bcf_2_0));

    FileVLFReader plain(path, L"");
    EXPECT_TRUE(plain.format().isNone());

    // A blank prefix stays part of the stored name.
    const std::wstring recent = file(L"recent.bcf");
    {
        FileVLFWriter w(recent, FileFormat::bcf_2_1, L" ", true);
        EXPECT_TRUE(write(w, L"extensions.xsd", "<xs:schema/>"));
    }
    // Zip_File shows the stored name without any prefix handling. The writer's scope has ended by
    // now, so the archive is complete.
    Zip_File zip(recent);
    ASSERT_TRUE(zip.first());
    EXPECT_EQ(zip.currentName(), " extensions.xsd");
}

TEST_F(VlfFiles, ArchivesThatDoNotOpenGiveNothing)
{
    writeBytes(folder / L"not a zip.rmk", "plain text");
    for (const std::wstring& path : {std::wstring(), file(L"missing.rmk"), file(L"not a zip.rmk")}) {
        SCOPED_TRACE(fs::path(path).filename().string());
        FileVLFReader r(path, L"remarkon\\");
        EXPECT_FALSE(r.open(L"comments.xml"));
        EXPECT_EQ(r.size(), 0);
        char c;
        EXPECT_EQ(r.read(&c, 1), 0);
        std::vector<std::wstring> names{L"stale"};
        r.listEntries(names);
        EXPECT_TRUE(names.empty());
    }
    for (const std::wstring& path : {std::wstring(), file(L"no such folder\\a.rmk")}) {
        FileVLFWriter w(path, FileFormat::comments_2, L"", true);
        EXPECT_FALSE(w.open(L"comments.xml"));
        EXPECT_FALSE(w.write("x", 1));
        EXPECT_FALSE(w.write("x", 0));
        EXPECT_FALSE(w.close());
    }
    // Only the plain text file made at the start is there: the failed writers created neither an
    // archive nor the missing folder.
    EXPECT_EQ(fileCount(), 1u);
}

TEST_F(VlfFiles, AFailedSaveKeepsThePreviousFile)
{
    const std::wstring path = file(L"save.bcf");
    // A fresh reader on each call sees the file as it is on disk now, and is gone again before the
    // next save replaces it.
    auto current = [&] {
        FileVLFReader r(path, L"");
        return entry(r, L"markup.bcf");
    };
    {
        FileVLFWriter w(path, FileFormat::bcf_2_1, L"", true);
        ASSERT_TRUE(write(w, L"markup.bcf", "first"));
        EXPECT_EQ(fileCount(), 1u) << "written beside the target";
        EXPECT_FALSE(fs::exists(path));
    } // closed by the destructor
    EXPECT_EQ(current(), "first");

    // Each case writes "second" and then fails to finish, so "first" must still be readable
    // afterwards.
    struct Case {
        const char* what;
        void (*save)(const std::wstring& path);
    } cases[] = {
        {"a refused step",
         [](const std::wstring& p) {
             FileVLFWriter w(p, FileFormat::bcf_2_1, L"", true);
             write(w, L"markup.bcf", "second");
             // One refused open spoils the whole save: close fails although the entry before it
             // was written.
             EXPECT_FALSE(w.open(nullptr));
             EXPECT_FALSE(w.close());
         }},
        {"discarded",
         [](const std::wstring& p) {
             FileVLFWriter w(p, FileFormat::bcf_2_1, L"", true);
             write(w, L"markup.bcf", "second");
             w.discard();
             EXPECT_FALSE(w.close());
         }},
        {"an exception passing through",
         [](const std::wstring& p) {
             try {
                 FileVLFWriter w(p, FileFormat::bcf_2_1, L"", true);
                 write(w, L"markup.bcf", "second");
                 // The destructor runs here as well, but during unwinding it must not commit,
                 // unlike the normal scope exit above that stored "first".
                 throw std::length_error("stopped");
             } catch (const std::length_error&) {
             }
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        c.save(path);
        EXPECT_EQ(current(), "first");
        EXPECT_EQ(fileCount(), 1u) << "no temporary file is left";
    }

    {
        FileVLFWriter w(path, FileFormat::bcf_2_1, L"", true);
        write(w, L"markup.bcf", "third");
        EXPECT_TRUE(w.close());
        EXPECT_FALSE(w.close()) << "closed once";
    }
    EXPECT_EQ(current(), "third");
    EXPECT_EQ(fileCount(), 1u);
}

TEST_F(VlfFiles, ShortEntriesAreErrors)
{
    const std::wstring path = file(L"short.zip");
    {
        Zip_Write_File zip(path, true);
        zip.openEntry("a.xml");
        zip.write("0123456789", 10);
    }
    // Both headers promise two more bytes than the entry holds.
    std::string bytes = readBytes(path);
    // The signature of a central directory header; the length is given explicitly, and with one
    // entry the last match is the only header.
    const size_t central = bytes.rfind(std::string("PK\x01\x02", 4));
    // The uncompressed size is a little-endian field at offset 24 of the central header and offset
    // 22 of the local header, which starts the file. Changing the low byte is enough to turn 10
    // into 12.
    bytes[central + 24] = 12;
    bytes[22] = 12;
    writeBytes(path, bytes);

    FileVLFReader r(path, L"");
    ASSERT_TRUE(r.open(L"a.xml"));
    EXPECT_EQ(r.size(), 12);
    // Preset so the check below proves that a failed read empties the string.
    std::string content = "kept?";
    EXPECT_FALSE(readEntry(r, L"a.xml", content));
    EXPECT_EQ(content, "");
}

TEST(VlfSamples, BcfSampleArchivesListAndRead)
{
    std::string root = REMARKON_TESTDATA "/bcf-xml/cases";
    if (!root.empty() && root[0] == '/')
        root = "Z:" + root; // the Unix root under Wine
    // The error_code overload does not throw, so an absent folder leads to the skip.
    std::error_code error;
    if (!fs::is_directory(fs::u8path(root), error))
        GTEST_SKIP() << "shared BCF samples not found at " << root;
    int archives = 0;
    for (const auto& e : fs::recursive_directory_iterator(fs::u8path(root))) {
        const std::wstring ext = e.path().extension().wstring();
        if (ext != L".bcfzip" && ext != L".bcf")
            continue;
        SCOPED_TRACE(e.path().u8string());
        ++archives;
        FileVLFReader r(e.path().wstring(), FileFormat::bcf_2_1, L"");
        r.usePrefix = false;
        std::vector<std::wstring> names;
        r.listEntries(names);
        ASSERT_FALSE(names.empty());
        for (const std::wstring& name : names) {
            std::string bytes;
            // Names ending in a slash are folders and have no content to read, but their
            // extraction path is still checked.
            if (name.back() != L'/')
                EXPECT_TRUE(readEntry(r, name.c_str(), bytes)) << fs::path(name).u8string();
            EXPECT_TRUE(safeExtractionPath(L"C:\\x\\", name).has_value());
        }
    }
    // Keeps the test from passing on a folder with few or no archives: at least eleven must have
    // been read.
    EXPECT_GT(archives, 10);
}
