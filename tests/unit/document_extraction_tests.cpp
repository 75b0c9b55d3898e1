/*
 * Checks how extractDocument copies one archive entry into a working folder and records the path
 * in the reference's LocalPath. The archives are a sample from the test data or are written on the
 * spot and closed before they are read. Every test starts from a reset host, a bound host API and
 * a loaded plugin. A failure shows only in the import report and leaves LocalPath as it was, while
 * an entry name that would lead out of the folder is written under a replacement name inside it.
 */
#include "Host.h"
#include "unit/Language_keys.h"
#include "unit/Scripted_ui.h"
#include "unit/Temp_folder.h"

#include "framework/Helpfunctions.h"
#include "framework/Host_api.h"
#include "framework/Import_report.h"
#include "framework/Ks_plugin_base.h"
#include "model/Documentreference.h"
#include "storage/Document_extraction.h"
#include "storage/Zip.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace fs = std::filesystem;

namespace {

class TextPlugin : public vcl_ks::PluginBase {
public:
    TextPlugin() : vcl_ks::PluginBase(GetModuleHandleW(nullptr), L"test.dll") {}
};

// The whole current entry of an archive.
std::string entryBytes(Zip_File& zip)
{
    // The entry must have been located first, since currentSize speaks of the current one. An
    // empty entry is not read at all, and a short read shrinks the string, so a size check notices
    // it.
    std::string bytes(zip.currentSize(), '\0');
    if (!bytes.empty())
        bytes.resize(static_cast<size_t>(zip.read(&bytes[0], static_cast<int32_t>(bytes.size()))));
    return bytes;
}

class DocumentExtraction : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The host's record and the old binding go first, then comes the new binding, and the
        // plugin loads last because loading may call the host.
        host::reset();
        resetHostApiForTests();
        bindHostApi(host::lookup);
        plugin.on_plugin_load(1, 0, nullptr);
        fs::create_directories(folder / L"work");
    }
    void TearDown() override { plugin.on_plugin_unload(); }

    // The working folder as callers pass it, ending with '\'.
    std::wstring work() const { return (folder / L"work").wstring() + L"\\"; }

    TextPlugin plugin;
    ScriptedUi ui;
    TempFolder temp;
    // Declared after temp, because members are initialised in this order and it takes its path
    // from temp.
    const fs::path folder = temp.path();
};

const fs::path sampleArchive =
    fs::path(REMARKON_TESTDATA) / "bcf-xml" / "cases" / "v2.1" / "Markup" / "PDFFile" / "PDFFile.bcf";

} // namespace

TEST_F(DocumentExtraction, InternalDocumentOfASampleArchive)
{
    if (!fs::exists(sampleArchive))
        GTEST_SKIP() << "sample archives not found beside the project: " << sampleArchive.string();

    // The markup names the document as the topic's owner reads it.
    Zip_File zip(sampleArchive.wstring());
    ASSERT_TRUE(zip.locateFile("bf872303-be6a-481a-b213-ce3e7f397187/markup.bcf"));
    const xml::Document markup = xml::Document::parse(entryBytes(zip));
    DocumentReference reference;
    ReadOptions options;
    reference.readXml(markup.root().child(L"Topic").child(L"DocumentReference"), options);
    EXPECT_FALSE(reference.isExternal);
    // The path as the markup holds it, relative to the topic's folder; one folder up is the
    // archive's root, where the entry is called Requirements.pdf.
    EXPECT_EQ(reference.ReferencedDocument, L"..\\Requirements.pdf");
    EXPECT_EQ(reference.Description, L"Project requirements (pdf)");
    ASSERT_TRUE(zip.locateFile("Requirements.pdf"));
    const std::string pdf = entryBytes(zip);
    ASSERT_EQ(pdf.size(), 195562u);

    // Found with the archive's look-up rule: A-Z without case, '\' as '/'.
    for (const wchar_t* entry : {L"Requirements.pdf", L"REQUIREMENTS.pdf"}) {
        // A marker, so that the path from the round before cannot pass for this one's result.
        reference.LocalPath = L"before";
        ImportReport report;
        extractDocument(reference, sampleArchive.wstring(), work(), entry, &report);
        EXPECT_EQ(report.total(), 0u);
        EXPECT_EQ(reference.LocalPath, work() + entry);
        EXPECT_EQ(readBytes(reference.LocalPath), pdf);
    }
}

TEST_F(DocumentExtraction, EntryInAFolderCreatesTheFolder)
{
    const fs::path archive = folder / L"container.zip";
    {
        Zip_Write_File writer(archive.wstring(), true);
        // C5 81 is U+0141 in UTF-8, so this entry and the wide name used below are the same.
        writer.openEntry("remarkon/Documents/plan \xC5\x81.pdf");
        writer.write("PLAN", 4);
        // Closing writes the archive's directory, without which no entry can be found.
        ASSERT_TRUE(writer.close());
    }
    DocumentReference reference(L"Plan", L"C:\\elsewhere\\plan.pdf", false, L"Documents\\plan \u0141.pdf");
    ImportReport report;
    extractDocument(reference, archive.wstring(), work(), L"remarkon\\" + reference.InternalName, &report);
    EXPECT_EQ(report.total(), 0u);
    EXPECT_EQ(reference.LocalPath, work() + L"remarkon\\Documents\\plan \u0141.pdf");
    EXPECT_EQ(readBytes(reference.LocalPath), "PLAN");
}

TEST_F(DocumentExtraction, FailuresAreReportedAndKeepTheLocalPath)
{
    const fs::path archive = folder / L"hostile.zip";
    {
        Zip_Write_File writer(archive.wstring(), true);
        writer.openEntry("../evil.txt");
        writer.write("EVIL", 4);
        writer.openEntry("Documents/../../evil2.txt");
        writer.write("EVIL", 4);
        writer.openEntry("Documents/a.txt");
        writer.write("A", 1);
        ASSERT_TRUE(writer.close());
    }
    const std::wstring path = archive.wstring();
    const struct {
        std::wstring archive, entry;
        ImportReport::Kind kind;
    } cases[] = {
        {path, L"Documents\\missing.txt", ImportReport::missingFile},
        {path, L"documents/A.TXT.bak", ImportReport::missingFile},
        {(folder / L"no such.zip").wstring(), L"Documents\\a.txt", ImportReport::missingFile},
        // A folder stands where the document would go.
        {path, L"Documents/a.txt", ImportReport::unreadableFile},
    };
    // Made before the loop, so that the last row's entry is found but cannot be written.
    fs::create_directories(folder / L"work" / L"Documents" / L"a.txt");
    for (const auto& c : cases) {
        SCOPED_TRACE(wideToUtf8(c.entry));
        ui.boxes.clear();
        ImportReport report;
        DocumentReference reference(L"", L"C:\\kept.txt", false, L"Documents\\a.txt");
        extractDocument(reference, c.archive, work(), c.entry, &report);
        EXPECT_TRUE(ui.boxes.empty()) << "the reader's caller tells";
        // One in all and one of this kind: together they rule out a second report of another kind.
        EXPECT_EQ(report.total(), 1u);
        EXPECT_EQ(report.count(c.kind), 1u);
        EXPECT_EQ(reference.LocalPath, L"C:\\kept.txt");
    }

    // Names that would lead out of the folder, or take a name of ours, stay
    // inside it under a name of the plugin's own, beside what is there.
    const struct {
        std::wstring entry, target;
    } moved[] = {
        {L"..\\evil.txt", L"Documents\\evil.txt"},
        {L"Documents/../../evil2.txt", L"Documents\\evil2.txt"},
        {L"../evil.txt", L"Documents\\1\\evil.txt"},
    };
    // The order counts: the first row takes Documents\evil.txt, so the third, of the same name,
    // goes to the numbered folder 1.
    for (const auto& m : moved) {
        SCOPED_TRACE(wideToUtf8(m.entry));
        ImportReport report;
        DocumentReference reference(L"", L"C:\\kept.txt", false, L"Documents\\a.txt");
        extractDocument(reference, path, work(), m.entry, &report);
        EXPECT_EQ(report.total(), 0u);
        EXPECT_EQ(reference.LocalPath, work() + m.target);
        EXPECT_EQ(readBytes(reference.LocalPath), "EVIL");
    }
    // More of that name take the next numbered folders in turn.
    for (int n = 2; n <= 40; ++n) {
        // Starts at 2 because the rows above used the plain name and folder 1. The files of
        // earlier rounds stay, so each round must find the next free number; no report is passed,
        // which is allowed.
        DocumentReference reference(L"", L"", false, L"");
        extractDocument(reference, path, work(), L"../evil.txt", nullptr);
        ASSERT_EQ(reference.LocalPath, work() + L"Documents\\" + std::to_wstring(n) + L"\\evil.txt");
    }
    EXPECT_FALSE(fs::exists(folder / L"evil.txt"));
    EXPECT_FALSE(fs::exists(folder / L"evil2.txt"));
    EXPECT_FALSE(fs::exists(folder / L"work" / L"evil.txt"));

    // An external reference is left alone: nothing opened, nothing shown.
    ImportReport report;
    // The entry asked for is missing, so an attempt to open it would show in the report.
    DocumentReference external(L"", L"https://example.org", true, L"");
    extractDocument(external, path, work(), L"Documents\\missing.txt", &report);
    EXPECT_EQ(report.total(), 0u);
    EXPECT_EQ(external.LocalPath, L"");
}

TEST_F(DocumentExtraction, MessagesHaveEnglishTexts)
{
    // Drops the calls made while the plugin loaded, so that the keys asked for below are those of
    // this report.
    host::state().calls.clear();
    // What the reader reports reaches the person in the report's box.
    ImportReport report;
    DocumentReference reference(L"", L"", false, L"");
    extractDocument(reference, (folder / L"none.zip").wstring(), work(), L"a", &report);
    ASSERT_EQ(report.count(ImportReport::missingFile), 1u);
    report.show(nullptr, (folder / L"none.zip").wstring());
    EXPECT_EQ(ui.boxes.size(), 1u);
    const auto texts = englishTexts();
    for (const std::string& key : askedKeys())
        EXPECT_TRUE(texts.count(key)) << key;
}
