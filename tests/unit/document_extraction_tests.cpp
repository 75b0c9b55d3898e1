#include "Host.h"
#include "unit/Language_keys.h"
#include "unit/Scripted_ui.h"
#include "unit/Temp_folder.h"

#include "framework/Helpfunctions.h"
#include "framework/Host_api.h"
#include "framework/Ks_plugin_base.h"
#include "model/Documentreference.h"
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
    std::string bytes(zip.currentSize(), '\0');
    if (!bytes.empty())
        bytes.resize(static_cast<size_t>(zip.read(&bytes[0], static_cast<int32_t>(bytes.size()))));
    return bytes;
}

class DocumentExtraction : public ::testing::Test {
protected:
    void SetUp() override
    {
        host::reset();
        resetHostApiForTests();
        bindHostApi(host::lookup);
        plugin.on_plugin_load(1, 0, nullptr);
        host::state().texts["message.UnableToFindFileInZip"] = L"not found: %s|%s|%s";
        host::state().texts["message.FailedToUnzipFile"] = L"failed: %s|%s|%s";
        fs::create_directories(folder / L"work");
    }
    void TearDown() override { plugin.on_plugin_unload(); }

    // The working folder as callers pass it, ending with '\'.
    std::wstring work() const { return (folder / L"work").wstring() + L"\\"; }

    TextPlugin plugin;
    ScriptedUi ui;
    TempFolder temp;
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
    reference.readXml(markup.root().child(L"Topic").child(L"DocumentReference"));
    EXPECT_FALSE(reference.isExternal);
    EXPECT_EQ(reference.ReferencedDocument, L"..\\Requirements.pdf");
    EXPECT_EQ(reference.Description, L"Project requirements (pdf)");
    ASSERT_TRUE(zip.locateFile("Requirements.pdf"));
    const std::string pdf = entryBytes(zip);
    ASSERT_EQ(pdf.size(), 195562u);

    // Found with the archive's look-up rule: A-Z without case, '\' as '/'.
    for (const wchar_t* entry : {L"Requirements.pdf", L"REQUIREMENTS.pdf"}) {
        reference.LocalPath = L"before";
        reference.extractFromArchive(sampleArchive.wstring(), work(), entry);
        EXPECT_TRUE(ui.boxes.empty());
        EXPECT_EQ(reference.LocalPath, work() + entry);
        EXPECT_EQ(readBytes(reference.LocalPath), pdf);
    }
}

TEST_F(DocumentExtraction, EntryInAFolderCreatesTheFolder)
{
    const fs::path archive = folder / L"container.zip";
    {
        Zip_Write_File writer(archive.wstring(), true);
        writer.openEntry("remarkon/Documents/plan \xC5\x81.pdf");
        writer.write("PLAN", 4);
        ASSERT_TRUE(writer.close());
    }
    DocumentReference reference(L"Plan", L"C:\\elsewhere\\plan.pdf", false, L"Documents\\plan \u0141.pdf");
    reference.extractFromArchive(archive.wstring(), work(), L"remarkon\\" + reference.InternalName);
    EXPECT_TRUE(ui.boxes.empty());
    EXPECT_EQ(reference.LocalPath, work() + L"remarkon\\Documents\\plan \u0141.pdf");
    EXPECT_EQ(readBytes(reference.LocalPath), "PLAN");
}

TEST_F(DocumentExtraction, FailuresAreShownAndKeepTheLocalPath)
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
        std::wstring archive, entry, text;
    } cases[] = {
        {path, L"Documents\\missing.txt", L"not found: Documents\\missing.txt|" + path + L"|"},
        {path, L"documents/A.TXT.bak", L"not found: documents/A.TXT.bak|" + path + L"|"},
        {(folder / L"no such.zip").wstring(), L"Documents\\a.txt",
         L"not found: Documents\\a.txt|" + (folder / L"no such.zip").wstring() + L"|"},
        // A folder stands where the document would go.
        {path, L"Documents/a.txt", L"failed: Documents/a.txt|" + path + L"|"},
    };
    fs::create_directories(folder / L"work" / L"Documents" / L"a.txt");
    for (const auto& c : cases) {
        SCOPED_TRACE(wideToUtf8(c.entry));
        ui.boxes.clear();
        DocumentReference reference(L"", L"C:\\kept.txt", false, L"Documents\\a.txt");
        reference.extractFromArchive(c.archive, work(), c.entry);
        ASSERT_EQ(ui.boxes.size(), 1u);
        EXPECT_EQ(ui.boxes[0].text, c.text);
        EXPECT_EQ(ui.boxes[0].flags, static_cast<UINT>(MB_OK | MB_ICONERROR));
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
    for (const auto& m : moved) {
        SCOPED_TRACE(wideToUtf8(m.entry));
        ui.boxes.clear();
        DocumentReference reference(L"", L"C:\\kept.txt", false, L"Documents\\a.txt");
        reference.extractFromArchive(path, work(), m.entry);
        EXPECT_TRUE(ui.boxes.empty());
        EXPECT_EQ(reference.LocalPath, work() + m.target);
        EXPECT_EQ(readBytes(reference.LocalPath), "EVIL");
    }
    EXPECT_FALSE(fs::exists(folder / L"evil.txt"));
    EXPECT_FALSE(fs::exists(folder / L"evil2.txt"));
    EXPECT_FALSE(fs::exists(folder / L"work" / L"evil.txt"));

    // An external reference is left alone: nothing opened, nothing shown.
    ui.boxes.clear();
    DocumentReference external(L"", L"https://example.org", true, L"");
    external.extractFromArchive(path, work(), L"Documents\\missing.txt");
    EXPECT_TRUE(ui.boxes.empty());
    EXPECT_EQ(external.LocalPath, L"");
}

TEST_F(DocumentExtraction, MessagesHaveEnglishTexts)
{
    host::state().calls.clear();
    DocumentReference reference(L"", L"", false, L"");
    reference.extractFromArchive((folder / L"none.zip").wstring(), work(), L"a");
    const auto texts = englishTexts();
    for (const std::string& key : askedKeys())
        EXPECT_TRUE(texts.count(key)) << key;
    EXPECT_TRUE(texts.count("message.FailedToUnzipFile"));
}
