// BCF archives: version detection, export and import round trips in every
// BCF format, the public sample archives and damaged or hostile archives.
#include "Archive_files.h"
#include "Hostile_archives.h"
#include "Language_keys.h"
#include "Plugin_fixture.h"
#include "Poisoned_heap.h"
#include "Png_fixture.h"
#include "Scripted_ui.h"
#include "Temp_folder.h"
#include "Topic_fixture.h"

#include "framework/Helpfunctions.h"
#include "model/Comments.h"
#include "model/Viewpoint.h"
#include "storage/Bcf.h"
#include "storage/Vlf.h"
#include "storage/Zip.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <sstream>
#include <tuple>

namespace fs = std::filesystem;

namespace {

using Entries = std::vector<std::pair<std::string, std::string>>;

// The tag makes the pictures differ in their bytes, so a test can tell which of several pictures
// came back in which place.
std::string pngBytes(char tag) { return tinyPng(tag); }

// The length is passed along with the pointer, as a picture holds zero bytes that would otherwise
// end it early. The caller owns the stream and moves it into a view or only reads through it.
std::unique_ptr<vcl::MemoryStream> streamOf(const std::string& bytes)
{
    return std::make_unique<vcl::MemoryStream>(bytes.data(), bytes.size());
}

std::string bytesOf(const vcl::MemoryStream* stream)
{
    return stream ? std::string(stream->bytes().begin(), stream->bytes().end()) : std::string("<none>");
}

// The icon is one field within the flags, beside the buttons, so it is masked out before the
// comparison. Each match adds true, which counts as 1.
int errorBoxes(const ScriptedUi& ui)
{
    int count = 0;
    for (const ShownBox& box : ui.boxes)
        count += (box.flags & MB_ICONMASK) == MB_ICONERROR;
    return count;
}

class Bcf : public LoadedPluginTest {
protected:
    // The base class is set up first, as the plugin is loaded into what it prepares. The flag read
    // by the load must be set by then, which is why a derived fixture sets it in its constructor.
    void SetUp() override
    {
        LoadedPluginTest::SetUp();
        // Only three groups of messages get their English text, and only after the load. Other
        // boxes show their bare key, and tests rely on that: the question about a model is
        // compared with "message.OpenIfcFromBCFQuestion" itself.
        load(issueServer);
        // The import's own boxes in English, so that a test reads what the user would.
        for (const auto& [key, text] : englishTexts())
            if (key.rfind("message.Import.", 0) == 0 || key.rfind("message.NotBcfArchive", 0) == 0 ||
                key.rfind("message.Save.", 0) == 0)
                host::state().texts[key] = utf8ToWide(text);
    }

    // Asks the plugin again at each call, so it gives the document that is open now. Topics and
    // views fetched before an import should be looked up again after it.
    CommentFile& container() { return *plugin->document(); }

    // Two topics: the first with every field, a main viewpoint with both
    // pictures and a bitmap, a comment linked to a second viewpoint and an
    // internal document; the second related to the first, without views.
    void fillContainer()
    {
        // Two of the value lists are filled, one with a letter outside ASCII, as is the project's
        // name. Losing the encoding on the way through the archive would change these texts.
        container().valueLists[0] = {L"Open", L"Closed"};
        container().valueLists[4] = {L"Architecture", L"Ściana"};
        container().ProjectId = L"0a1b2c3d-0000-4000-8000-00000000abcd";
        container().Name = L"Tower Ł";
        writeBytes(folder.path() / "plan.pdf", "%PDF-1.4 plan");

        // The fixture's topic is found again by the GUID 7ddc3ef0-0ab7-43f1-918a-45e38b42369c,
        // which the tests below write out in full. Changing that GUID in the fixture breaks the
        // lookups here.
        Topic* topic = container().newTopic();
        fillTopic(*topic);
        topic->DocumentReferences = {externalReference(), internalReference()};
        // Index 1 is the internal document, and its local path is where the export takes the bytes
        // from. The file must therefore exist before a test exports the container.
        topic->DocumentReferences[1].LocalPath = folder.file(L"plan.pdf");
        // The comments come from the same fixture with references of their own. Those are dropped
        // and the comments tied to this topic, so that the two references of the topic are the
        // only documents in play.
        for (auto& comment : topic->comments) {
            comment->DocumentReferences.clear();
            comment->TopicGuid = topic->Guid;
        }
        // Lines and bitmaps kept at the topic are emptied; the one line and the one bitmap that
        // the round trip counts are those put on the main view below.
        topic->lines().clear();
        topic->bitmaps().clear();

        // Created with plain new because the topic takes the view over in setViewpoint and keeps
        // it in its list of views. Nothing here may delete it.
        auto* main = new Viewpoint(L"11111111-2222-4333-8444-555555555555", plugin->handle, FileFormat::none);
        // Each picture has a tag of its own: a for the snapshot, b for the original one, c for the
        // bitmap and d for the second view. Swapping any two of them on the way would be noticed.
        main->Snapshot = streamOf(pngBytes('a'));
        main->OriginalSnapshot = streamOf(pngBytes('b'));
        main->SnapshotFileName = L"snapshot.png";
        main->SelectionGuids = {L"2O2Fr$t4X7Zf8NOew3FLOH"};
        main->Lines.push_back(lineOf(1, 2));
        Bitmap bitmap = bitmapOf(L"x/picture.png");
        bitmap.setImage(*streamOf(pngBytes('c')));
        main->Bitmaps.push_back(bitmap);
        topic->setViewpoint(main);

        // The two file names set on this view are in a form the export does not keep. In the
        // archive the view is stored under names made from its GUID, which the layout test checks.
        auto* second = new Viewpoint(L"99999999-2222-4333-8444-555555555555", plugin->handle, FileFormat::none);
        second->Snapshot = streamOf(pngBytes('d'));
        second->SnapshotFileName = L"whatever.png";
        second->ViewpointFileName = L"Viewpoint_other-form.bcfv";
        // The topic is passed as well, as the view has to join the topic's views and not only be
        // linked from the comment.
        topic->comments[1]->setViewpoint(second, *topic);

        Topic* related = container().newTopic();
        related->Guid = L"d1068c81-af04-4546-b63c-348810f6c716";
        related->Title = L"Related";
        related->CreationAuthor = L"eve@example.com";
        // An index below that of the full topic, though this topic is created second. After a 2.x
        // import it comes first, which shows that the order is taken from the index.
        related->Index = 1;
        related->RelatedTopics = {topic->Guid};
    }

    // Gives back the full path inside the temporary folder, so that a call can be handed straight
    // to a function that reads the archive. The same name used again overwrites the earlier
    // archive.
    std::wstring exportTo(FileFormat format, const std::wstring& name)
    {
        const std::wstring path = folder.file(name);
        exportBcfFile(*plugin, path, format);
        return path;
    }

    void importFrom(const std::wstring& path, bool track = false) { importBcfFile(*plugin, path, track); }

    // Decides how the plugin is loaded. It is read once, in SetUp, so setting it in a test body
    // comes too late.
    bool issueServer = false;
    TempFolder folder;
    ScriptedUi ui;
};

} // namespace

TEST(BcfVersion, DetectsTheFormatFromTheVersionDocument)
{
    TempFolder folder;
    // The attributes bring their own leading space, and an empty detail leaves its element out.
    // With VersionId 2.1 and no detail the text is <?xml version="1.0"?><Version
    // VersionId="2.1"></Version>.
    const auto version = [](const std::string& attributes, const std::string& detailed) {
        std::string text = "<?xml version=\"1.0\"?><Version" + attributes + ">";
        if (!detailed.empty())
            text += "<DetailedVersion>" + detailed + "</DetailedVersion>";
        return text + "</Version>";
    };
    // The detail decides between the plain format and the KUBUS one, and it outweighs the id: id
    // 2.1 with detail "2.0 KUBUS BV" is the 2.0 variant. Without an id the detail does not count
    // and the answer is 1.0. The document is looked for at the root only, its name in any letters.
    const struct {
        const char* name;
        Entries entries;
        int32_t expected;
    } cases[] = {
        {"no version document", {{"a/markup.bcf", "<Markup/>"}}, FileFormat::bcf_1_0},
        {"2.0", {{"bcf.version", version(" VersionId=\"2.0\"", "2.0")}}, FileFormat::bcf_2_0},
        {"2.1 without detail", {{"bcf.version", version(" VersionId=\"2.1\"", "")}}, FileFormat::bcf_2_1},
        {"3.0, read through the 2.1 readers", {{"bcf.version", version(" VersionId=\"3.0\"", "3.0")}},
         FileFormat::bcf_2_1},
        {"2.0 KUBUS BV", {{"bcf.version", version(" VersionId=\"2.1\"", "2.0 KUBUS BV")}}, FileFormat::bcf_2_0_bimcollab},
        {"2.1 KUBUS BV", {{"bcf.version", version(" VersionId=\"2.0\"", "2.1 KUBUS BV")}}, FileFormat::bcf_2_1_bimcollab},
        {"detail without VersionId", {{"bcf.version", version("", "2.1 KUBUS BV")}}, FileFormat::bcf_1_0},
        {"inside a folder", {{"x/bcf.version", version(" VersionId=\"2.1\"", "")}}, FileFormat::bcf_1_0},
        {"capitals at the root", {{"BCF.VERSION", version(" VersionId=\"2.1\"", "")}}, FileFormat::bcf_2_1},
        {"not XML", {{"bcf.version", "2.1"}}, FileFormat::bcf_1_0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::wstring path = folder.file(L"v.bcf");
        writeArchive(path, c.entries);
        // The reader is always opened as 2.1, whatever the case expects, so the expected code can
        // only come from the version document. It goes out of scope with each round, before the
        // next case writes the same file.
        FileVLFReader reader(path, FileFormat::bcf_2_1, L"");
        std::vector<std::wstring> names;
        reader.listEntries(names);
        EXPECT_EQ(readBcfVersion(reader, names).code(), c.expected);
    }
}

TEST_F(Bcf, RoundTripInEveryFormatKeepsTopicsCommentsViewsAndDocuments)
{
    for (const FileFormat format : {FileFormat(FileFormat::bcf_2_1), FileFormat(FileFormat::bcf_2_0),
                                    FileFormat(FileFormat::bcf_1_0)}) {
        SCOPED_TRACE(format.code());
        // Starts from an empty document each time. Without it the topics imported in the round
        // before would still be there, and the export would hold more than two.
        plugin->openCommentFile(L"");
        fillContainer();
        const std::wstring path = exportTo(format, L"round.bcf");
        // Boxes from the export are dropped, so that the check below speaks of the import alone.
        ui.boxes.clear();
        importFrom(path);
        // A topic without any view is no problem in any format.
        EXPECT_TRUE(ui.boxes.empty());

        CommentFile& read = container();
        EXPECT_EQ(read.fileFormat, format);
        ASSERT_EQ(read.topicCount(), 2);
        // Both topics are asserted before references to them are taken, as a null one would end
        // the whole test program instead of failing this test.
        ASSERT_NE(read.topicByGuid(L"d1068c81-af04-4546-b63c-348810f6c716"), nullptr);
        ASSERT_NE(read.topicByGuid(L"7ddc3ef0-0ab7-43f1-918a-45e38b42369c"), nullptr);
        Topic& related = *read.topicByGuid(L"d1068c81-af04-4546-b63c-348810f6c716");
        Topic& topic = *read.topicByGuid(L"7ddc3ef0-0ab7-43f1-918a-45e38b42369c");
        EXPECT_EQ(related.Title, L"Related");
        EXPECT_EQ(topic.Title, L"Wall <north> & \"east\"");
        ASSERT_NE(topic.viewpoint(), nullptr);
        // A view read from BCF 1.0 gets a new GUID, so there is nothing fixed to compare it with
        // and the value is held against itself. For 2.x it must be the GUID that was set.
        EXPECT_EQ(topic.viewpoint()->Guid, format.isBcf10() ? topic.viewpoint()->Guid
                                                             : L"11111111-2222-4333-8444-555555555555");
        EXPECT_EQ(bytesOf(topic.viewpoint()->Snapshot.get()), pngBytes('a'));
        EXPECT_EQ(topic.viewpoint()->SelectionGuids, (std::vector<std::wstring>{L"2O2Fr$t4X7Zf8NOew3FLOH"}));
        ASSERT_EQ(topic.viewpoint()->Bitmaps.size(), 1u);
        EXPECT_EQ(bytesOf(&topic.viewpoint()->Bitmaps[0].image), pngBytes('c'));
        ASSERT_EQ(topic.viewpoint()->Lines.size(), 1u);

        // BCF 1.0 carries less than 2.x, so its checks end here. The two comments of the topic
        // become three, as the description is put in front of them.
        if (format.isBcf10()) {
            // The description travels as the first comment.
            ASSERT_EQ(topic.comments.size(), 3u);
            EXPECT_EQ(topic.comments[0]->Text, L"Line one\nline two");
            continue;
        }
        // Sorted by Index: the related topic (1) before the full one (3).
        EXPECT_EQ(read.topicAt(0), &related);
        EXPECT_EQ(topic.Labels, (std::vector<std::wstring>{L"Architecture", L"Ściana"}));
        EXPECT_EQ(topic.CreationDate, dateOf(2024, 3, 1, 8, 30, 15, 250));
        EXPECT_EQ(read.ProjectId, L"0a1b2c3d-0000-4000-8000-00000000abcd");
        EXPECT_EQ(read.Name, L"Tower Ł");
        EXPECT_EQ(read.valueLists[0], (std::vector<std::wstring>{L"Open", L"Closed"}));
        EXPECT_EQ(read.valueLists[4], (std::vector<std::wstring>{L"Architecture", L"Ściana"}));
        EXPECT_EQ(bytesOf(topic.viewpoint()->OriginalSnapshot.get()), pngBytes('b'));
        EXPECT_EQ(topic.Description, L"Line one\nline two");
        ASSERT_EQ(topic.comments.size(), 2u);
        // The first comment was never linked, the second one was. Checking both shows that the
        // link goes to the right comment and not to all of them.
        EXPECT_EQ(topic.comments[0]->viewpoint(), nullptr);
        ASSERT_NE(topic.comments[1]->viewpoint(), nullptr);
        EXPECT_EQ(topic.comments[1]->viewpoint()->Guid, L"99999999-2222-4333-8444-555555555555");
        EXPECT_EQ(bytesOf(topic.comments[1]->viewpoint()->Snapshot.get()), pngBytes('d'));
        ASSERT_EQ(related.RelatedTopics.size(), 1u);
        EXPECT_EQ(related.RelatedTopics[0], ::Guid(L"7ddc3ef0-0ab7-43f1-918a-45e38b42369c"));
        ASSERT_EQ(topic.DocumentReferences.size(), 2u);
        const DocumentReference& document = topic.DocumentReferences[1];
        EXPECT_FALSE(document.isExternal);
        // The path now names the file that the import extracted, not the plan.pdf of the temporary
        // folder, so the bytes are read back from disk.
        EXPECT_EQ(readBytes(fs::path(document.LocalPath)), "%PDF-1.4 plan");
    }
}

TEST_F(Bcf, ArchiveLayoutPerFormat)
{
    fillContainer();
    const std::string topic = "7ddc3ef0-0ab7-43f1-918a-45e38b42369c/";
    const std::string second = "99999999-2222-4333-8444-555555555555";
    // BCF 1.0 gets no documents at the root of the archive and only the main view of a topic. The
    // plugin's own remarkon.version and the copied document are in all three formats, which is why
    // they have no column here.
    const struct {
        int32_t format;
        bool archiveDocuments;
        bool furtherViewpoints;
        bool index;
    } cases[] = {
        {FileFormat::bcf_1_0, false, false, false},
        {FileFormat::bcf_2_0, true, true, false},
        {FileFormat::bcf_2_1, true, true, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.format);
        const std::wstring path = exportTo(c.format, L"layout.bcf");
        const auto entries = archiveEntries(path);
        EXPECT_TRUE(entries.count("remarkon.version"));
        // Dated as other tools read a date: a month of 1 to 12, never 0.
        Zip_File zip(path);
        for (bool more = zip.first(); more; more = zip.next()) {
            // The upper half of the value is the DOS date: the day in bits 0 to 4, the month in
            // bits 5 to 8. For 1 March 2024 it is 0x5861, from which shifting by 5 and masking
            // with 15 gives 3, and masking with 31 gives 1.
            const uint32_t date = zip.currentDosDate() >> 16;
            EXPECT_TRUE(((date >> 5) & 15) >= 1 && ((date >> 5) & 15) <= 12 && (date & 31) >= 1) << zip.currentName();
        }
        EXPECT_EQ(entries.count("bcf.version"), c.archiveDocuments ? 1u : 0u);
        EXPECT_EQ(entries.count("project.bcfp"), c.archiveDocuments ? 1u : 0u);
        EXPECT_EQ(entries.count("extensions.xsd"), c.archiveDocuments ? 1u : 0u);
        for (const char* name : {"viewpoint.bcfv", "snapshot.png", "org_snapshot.png", "markup.bcf"})
            EXPECT_TRUE(entries.count(topic + name)) << name;
        // The bitmap was named x/picture.png. In the archive its name is made from the GUID of its
        // view and its position there, so bitmaps of different views cannot overwrite each other.
        EXPECT_TRUE(entries.count(topic + "bitmap_11111111-2222-4333-8444-555555555555-0.png"));
        EXPECT_EQ(entries.count(topic + "viewpoint_" + second + ".bcfv"), c.furtherViewpoints ? 1u : 0u);
        EXPECT_EQ(entries.count(topic + "snapshot_" + second + ".png"), c.furtherViewpoints ? 1u : 0u);
        EXPECT_TRUE(entries.count("Documents/plan.pdf"));
        const xml::Document markup = xml::Document::parse(entries.at(topic + "markup.bcf"));
        // The first Viewpoints element is taken, and it has to be the main view: the names checked
        // below are the fixed ones, not those made from a GUID.
        const xml::Node main = markup.root().child(L"Viewpoints");
        ASSERT_TRUE(main);
        EXPECT_EQ(main.child(L"Viewpoint").text(), L"viewpoint.bcfv");
        EXPECT_EQ(main.child(L"Snapshot").text(), L"snapshot.png");
        EXPECT_EQ(main.child(L"OriginalSnapshot").text(), L"org_snapshot.png");
        EXPECT_EQ(bool(main.child(L"Index")), c.index);
    }
}

TEST_F(Bcf, ViewsWithoutPicturesAndTopicsWithoutAMainViewKeepEveryView)
{
    const std::wstring topicGuid = L"5019d939-62a4-45d9-b205-fab602c98fe8";
    const std::wstring mainGuid = L"11111111-2222-4333-8444-555555555555";
    const std::wstring otherGuid = L"99999999-2222-4333-8444-555555555555";
    const std::wstring linkedGuid = L"88888888-2222-4333-8444-555555555555";
    // This text hides the fixture's temporary folder of the same name within the test. The helper
    // functions still use the fixture's one.
    const std::string folder = wideToUtf8(topicGuid) + "/";
    for (const FileFormat format : {FileFormat(FileFormat::bcf_2_1), FileFormat(FileFormat::bcf_2_0),
                                    FileFormat(FileFormat::bcf_1_0)}) {
        SCOPED_TRACE(format.code());
        plugin->openCommentFile(L"");
        // A topic whose main view has no picture, though it has a name for one.
        Topic* pictureless = container().newTopic();
        pictureless->Guid = topicGuid;
        auto* main = new Viewpoint(mainGuid, plugin->handle, FileFormat::none);
        main->SnapshotFileName = L"snapshot.png";
        main->SelectionGuids = {L"2O2Fr$t4X7Zf8NOew3FLOH"};
        pictureless->setViewpoint(main);
        auto* other = new Viewpoint(otherGuid, plugin->handle, FileFormat::none);
        other->SnapshotFileName = L"gone.png";
        // The comment's view has a name for a picture and no picture either, so the rule is
        // checked for a main view and for a further one.
        container().newComment(pictureless)->setViewpoint(other, *pictureless);
        // A topic with views named only by its comments.
        Topic* viewless = container().newTopic();
        viewless->Guid = L"d1068c81-af04-4546-b63c-348810f6c716";
        // Linked from the comment only. The topic itself never gets a main view, and the import
        // must not make this one its main view.
        auto* linked = new Viewpoint(linkedGuid, plugin->handle, FileFormat::none);
        linked->Snapshot = streamOf(pngBytes('e'));
        container().newComment(viewless)->setViewpoint(linked, *viewless);

        const std::wstring path = exportTo(format, L"pictureless.bcf");
        const auto entries = archiveEntries(path);
        EXPECT_FALSE(entries.count(folder + "snapshot.png"));
        const xml::Document markup = xml::Document::parse(entries.at(folder + "markup.bcf"));
        // Only the 2.0 schema wants a header when there is no model to name.
        const xml::Node header = markup.root().child(L"Header");
        // The element is present exactly in the 2.0 markup. It then holds a single File child that
        // has no IfcProject attribute, as no model is open that could give one.
        EXPECT_EQ(bool(header), format.isBcf20());
        if (header) {
            ASSERT_EQ(header.children().size(), 1u);
            EXPECT_FALSE(header.child(L"File").attribute(L"IfcProject"));
        }
        for (const xml::Node& element : markup.root().children())
            if (element.name() == L"Viewpoints")
                EXPECT_FALSE(element.child(L"Snapshot")) << "no picture, no name";

        ui.boxes.clear();
        importFrom(path);
        // BCF 2.x allows both; BCF 1.0 misses its files in one report.
        if (format.isBcf2x())
            EXPECT_TRUE(ui.boxes.empty()) << wideToUtf8(ui.boxes.front().text);
        else
            EXPECT_EQ(ui.boxes.size(), 1u);
        // Looked up again by GUID, because the topics created above belong to the document as it
        // was before the import.
        Topic* readPictureless = container().topicByGuid(topicGuid);
        ASSERT_NE(readPictureless, nullptr);
        ASSERT_NE(readPictureless->viewpoint(), nullptr);
        // The missing picture is a null stream, not an empty one, while the selection of the same
        // view is still read.
        EXPECT_EQ(readPictureless->viewpoint()->Snapshot, nullptr);
        EXPECT_EQ(readPictureless->viewpoint()->SelectionGuids, std::vector<std::wstring>{L"2O2Fr$t4X7Zf8NOew3FLOH"});
        // An archive of BCF 1.0 has the main view only, so the views linked from comments are
        // compared for 2.x alone.
        if (format.isBcf10())
            continue;
        EXPECT_EQ(readPictureless->viewpoint()->Guid, mainGuid);
        ASSERT_EQ(readPictureless->comments.size(), 1u);
        ASSERT_NE(readPictureless->comments[0]->viewpoint(), nullptr);
        EXPECT_EQ(readPictureless->comments[0]->viewpoint()->Guid, otherGuid);
        Topic* readViewless = container().topicByGuid(L"d1068c81-af04-4546-b63c-348810f6c716");
        ASSERT_NE(readViewless, nullptr);
        // No main view is invented for the topic, and its comment still leads to the view with the
        // picture it had.
        EXPECT_EQ(readViewless->viewpoint(), nullptr);
        ASSERT_EQ(readViewless->comments.size(), 1u);
        ASSERT_NE(readViewless->comments[0]->viewpoint(), nullptr);
        EXPECT_EQ(readViewless->comments[0]->viewpoint()->Guid, linkedGuid);
        EXPECT_EQ(bytesOf(readViewless->comments[0]->viewpoint()->Snapshot.get()), pngBytes('e'));
    }
}

TEST_F(Bcf, WrittenDocumentsForTheSchemaCheck)
{
    // Leaves the archive-level documents and markups of a container without
    // the plugin's own extension elements for scripts/test to validate.
    fillContainer();
    // The second picture and the tooltip are written as elements that the published schemas do not
    // know. They are taken off the full topic, which stands first because it was created first.
    container().topicAt(0)->viewpoint()->OriginalSnapshot.reset();
    container().topicAt(0)->tooltip.reset();
    for (const auto& [code, name] : {std::pair<int32_t, const char*>{FileFormat::bcf_2_0, "2.0"},
                                     std::pair<int32_t, const char*>{FileFormat::bcf_2_1, "2.1"}}) {
        const fs::path out = fs::path(REMARKON_BCFV_OUT) / "archive" / name;
        // The folder is emptied first, as a document left from an earlier run would be validated
        // along with the new ones.
        fs::remove_all(out);
        fs::create_directories(out);
        int markups = 0;
        for (const auto& [entry, bytes] : archiveEntries(exportTo(code, L"schema.bcf"))) {
            // The slashes of an entry name become underscores, so that everything lies in one flat
            // folder: <guid>/markup.bcf is stored as <guid>_markup.bcf, and two topics cannot
            // overwrite each other.
            std::string file = entry;
            for (char& c : file)
                if (c == '/')
                    c = '_';
            if (entry == "bcf.version" || entry == "project.bcfp" || entry.find("markup.bcf") != std::string::npos) {
                writeBytes(out / file, bytes);
                markups += entry.find("markup.bcf") != std::string::npos;
            }
        }
        // One markup for each of the two topics. With fewer, the schema check would pass over
        // documents that were never written.
        EXPECT_EQ(markups, 2);
    }
}

TEST_F(Bcf, ExportWithoutTopicsWarnsAndAFailedExportKeepsThePreviousFile)
{
    const std::wstring path = folder.file(L"kept.bcf");
    // A file already stands at the target. Both failed exports below write towards the same path,
    // and its content is read again after them.
    writeBytes(fs::path(path), "previous");
    {
        FileVLFWriter writer(path, FileFormat::bcf_2_1, L"", true);
        // There is no topic yet, so the export returns false and shows a warning. The writer is
        // then told to discard what it has, which keeps it from replacing the file.
        EXPECT_FALSE(plugin->exportBcf(writer));
        writer.discard();
    }
    ASSERT_EQ(ui.boxes.size(), 1u);
    EXPECT_EQ(ui.boxes[0].flags & MB_ICONMASK, UINT(MB_ICONWARNING));

    // The host fails half way: the export stops.
    fillContainer();
    // The hook throws at one particular call to the host, which the export makes while it is
    // already at work. So the failure comes in the middle and not before anything is written.
    host::state().onCall = [](const host::Call& call) {
        if (call.name == "get_childs")
            throw std::bad_alloc();
    };
    ui.boxes.clear();
    {
        FileVLFWriter writer(path, FileFormat::bcf_2_1, L"", true);
        EXPECT_FALSE(plugin->exportBcf(writer));
        writer.discard();
    }
    // Taken off before going on, or the export further down would fail in the same way.
    host::state().onCall = nullptr;
    EXPECT_EQ(errorBoxes(ui), 1);
    EXPECT_EQ(readBytes(fs::path(path)), "previous");

    // A document that is a folder cannot be copied: the archive goes without
    // it, and says so once.
    container().topicAt(0)->DocumentReferences[1].LocalPath = folder.path().wstring();
    ui.boxes.clear();
    const std::wstring written = exportTo(FileFormat::bcf_2_1, L"written.bcf");
    ASSERT_EQ(ui.boxes.size(), 1u);
    EXPECT_EQ(ui.boxes[0].flags & MB_ICONMASK, UINT(MB_ICONWARNING));
    EXPECT_NE(ui.boxes[0].text.find(folder.path().wstring()), std::wstring::npos) << wideToUtf8(ui.boxes[0].text);
    // The topic is still there although its document is not: one document that cannot be read
    // costs only itself.
    EXPECT_EQ(archiveEntries(written).count(wideToUtf8(container().topicAt(0)->Guid) + "/markup.bcf"), 1u);
}

namespace {

const std::string kFirst = "5019d939-62a4-45d9-b205-fab602c98fe8";
const std::string kSecond = "6a2e4b9c-1111-4222-8333-444455556666";
const std::string kVersion = "<Version VersionId=\"2.1\"/>";

// The text in more goes behind the topic and inside the markup, which is where 2.1 has its
// comments and views. The GUID and the title are put in without escaping, so a test can pass an
// odd GUID as it stands, but a title must not hold characters that XML reserves.
std::string markupOf(const std::string& guid, const std::string& title, const std::string& more = "")
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?><Markup><Topic Guid=\"" + guid +
           "\" TopicType=\"Issue\" TopicStatus=\"Open\"><Title>" + title +
           "</Title><CreationDate>2024-05-06T07:08:09Z</CreationDate><CreationAuthor>ana</CreationAuthor></Topic>" +
           more + "</Markup>";
}

// The files always have the fixed names, whatever the GUID. Two such elements in one markup
// therefore name the same view file and the same picture.
std::string viewpointsOf(const std::string& guid, bool withSnapshot = true)
{
    return "<Viewpoints Guid=\"" + guid + "\"><Viewpoint>viewpoint.bcfv</Viewpoint>" +
           (withSnapshot ? "<Snapshot>snapshot.png</Snapshot>" : "") + "</Viewpoints>";
}

// Two topics, each with a main view and its picture.
Entries goodArchive()
{
    return {{"bcf.version", kVersion},
            {kFirst + "/markup.bcf", markupOf(kFirst, "First", viewpointsOf("a1111111-2222-4333-8444-555555555555"))},
            {kFirst + "/viewpoint.bcfv", "<VisualizationInfo/>"},
            {kFirst + "/snapshot.png", pngBytes('1')},
            {kSecond + "/markup.bcf", markupOf(kSecond, "Second", viewpointsOf("b1111111-2222-4333-8444-555555555555"))},
            {kSecond + "/viewpoint.bcfv", "<VisualizationInfo/>"},
            {kSecond + "/snapshot.png", pngBytes('2')}};
}

// Works on its own copy, so calls can be nested to replace several entries. A name that is not in
// the list changes nothing and is not reported, so a misspelled name gives the archive as it was.
Entries replaced(Entries entries, const std::string& name, const std::string& bytes)
{
    for (auto& entry : entries)
        if (entry.first == name)
            entry.second = bytes;
    return entries;
}

// Takes out every entry of the name and keeps the others in their order. A name that is not there
// leaves the list as it was.
Entries without(Entries entries, const std::string& name)
{
    entries.erase(std::remove_if(entries.begin(), entries.end(), [&](const auto& e) { return e.first == name; }),
                  entries.end());
    return entries;
}

// Always writes to the same file and gives back its bytes. That lets a table of cases build many
// archives in a row without keeping a file for each.
std::string zipBytes(const TempFolder& folder, const Entries& entries)
{
    const std::wstring path = folder.file(L"made.zip");
    writeArchive(path, entries);
    return readBytes(fs::path(path));
}

// The archive with its bytes changed at the signature `signature` (the last
// one for the end record), `offset` bytes into that record.
std::string patched(std::string bytes, const std::string& signature, size_t offset, uint32_t value)
{
    // The signature has to be in the bytes, and the four bytes at the offset have to lie inside
    // them: neither is checked. The end record is searched for from the back, where it stands in a
    // zip file.
    const size_t at = signature == "PK\x05\x06" ? bytes.rfind(signature) : bytes.find(signature);
    // Writes the value with its lowest byte first, as zip records store numbers. 0x09010b50 goes
    // in as 50 0b 01 09, in place of the bytes 50 4b 01 02 that mark a directory record.
    for (int i = 0; i < 4; ++i)
        bytes[at + offset + i] = static_cast<char>((value >> (8 * i)) & 0xff);
    return bytes;
}

class BcfImportReport : public Bcf {
protected:
    // Leaves exactly one topic, named Mine, in a new document. An import that fails must leave
    // this title alone, and one that succeeds must replace it.
    void userTopic()
    {
        plugin->openCommentFile(L"");
        container().newTopic()->Title = L"Mine";
    }

    // Sorted, so that a comparison does not depend on the order in which the topics were read.
    std::vector<std::wstring> titles()
    {
        std::vector<std::wstring> all;
        for (int32_t i = 0; i < container().topicCount(); ++i)
            all.push_back(container().topicAt(static_cast<size_t>(i))->Title);
        std::sort(all.begin(), all.end());
        return all;
    }

    // The English text of the key, filled in as far as the first %s after
    // `count` replaced the first one.
    static std::wstring textOf(const std::string& key, const std::wstring& first = L"")
    {
        // One problem of a kind is told in the singular.
        std::wstring text = utf8ToWide(englishTexts().at(first == L"1" ? key + ".one" : key));
        // The text must hold a %s. With "%s files miss: %s" and the count 3 the result is "3 files
        // miss: ", and without a count it is the words between the two marks. If there is no
        // second mark, the result runs to the end of the text.
        const size_t at = text.find(L"%s");
        if (!first.empty()) {
            text.replace(at, 2, first);
            return text.substr(0, text.find(L"%s"));
        }
        return text.substr(at + 2, text.find(L"%s", at + 2) - at - 2);
    }
};

} // namespace

TEST_F(BcfImportReport, DamagedArchivesShowOneBoxAndNeverCostTheOpenTopics)
{
    const std::string good = zipBytes(folder, goodArchive());
    // The end record of a zip file is 22 bytes long: its signature and 18 more. With those at zero
    // it describes an archive that is well formed and has no entries, so the box must call it
    // empty and not damaged.
    const std::string emptyZip = std::string("PK\x05\x06", 4) + std::string(18, '\0');
    const std::string otherGuid = "7b3f5cad-2222-4333-8444-555566667777";
    const std::vector<std::wstring> both = {L"First", L"Second"};
    const std::vector<std::wstring> mine = {L"Mine"};
    const struct {
        const char* name;
        std::string bytes;
        std::vector<std::wstring> titles; // after the import
        const char* key;                  // the reason, or the kind of problem
        std::wstring named;               // a name the box shows
    } cases[] = {
        {"cut by its last bytes", good.substr(0, good.size() - 8), mine, "message.NotBcfArchive.ZipDamaged", L""},
        {"cut inside the directory", good.substr(0, good.size() - 60), mine, "message.NotBcfArchive.ZipDamaged", L""},
        {"cut in half", good.substr(0, good.size() / 2), mine, "message.NotBcfArchive.ZipDamaged", L""},
        {"cut after the first header", good.substr(0, 10), mine, "message.NotBcfArchive.ZipDamaged", L""},
        {"directory pointing outside the file", patched(good, "PK\x05\x06", 16, uint32_t(good.size() + 1000)), mine,
         "message.NotBcfArchive.ZipDamaged", L""},
        {"bad central header", patched(good, "PK\x01\x02", 0, 0x09010b50), mine, "message.NotBcfArchive.ZipDamaged",
         L""},
        {"empty zip", emptyZip, mine, "message.NotBcfArchive.Empty", L""},
        {"not a zip", "this is no archive", mine, "message.NotBcfArchive.NotZip", L""},
        {"no version and no topic", zipBytes(folder, {{"readme.txt", "hello"}}), mine, "message.NotBcfArchive.NoTopics",
         L""},
        {"every markup unreadable",
         zipBytes(folder, replaced(replaced(goodArchive(), kFirst + "/markup.bcf", "<Markup><Topic"),
                                   kSecond + "/markup.bcf", "not xml")),
         mine, "message.NotBcfArchive.NoTopicReads", L""},
        {"one markup not XML", zipBytes(folder, replaced(goodArchive(), kFirst + "/markup.bcf", "<Markup><Topic")),
         {L"Second"}, "message.Import.UnreadableMarkups", utf8ToWide(kFirst)},
        {"a markup without a topic", zipBytes(folder, replaced(goodArchive(), kFirst + "/markup.bcf", "<Markup/>")),
         {L"Second"}, "message.Import.UnreadableMarkups", utf8ToWide(kFirst)},
        {"a markup naming the GUID of another folder",
         [&] {
             // A third folder whose markup carries the GUID of the first topic. All three topics
             // must survive: the copy is kept under its own folder and does not replace the first
             // one.
             Entries entries = goodArchive();
             entries.push_back({otherGuid + "/markup.bcf", markupOf(kFirst, "Copy")});
             return zipBytes(folder, entries);
         }(),
         {L"Copy", L"First", L"Second"}, "message.Import.OtherGuid", utf8ToWide(otherGuid) + L"/markup.bcf"},
        {"viewpoint GUID repeated in a topic",
         zipBytes(folder, replaced(goodArchive(), kFirst + "/markup.bcf",
                                   markupOf(kFirst, "First",
                                            viewpointsOf("a1111111-2222-4333-8444-555555555555") +
                                                viewpointsOf("a1111111-2222-4333-8444-555555555555")))),
         both, "message.Import.DuplicateEntries", L"a1111111-2222-4333-8444-555555555555"},
        {"comment GUID repeated in a topic",
         zipBytes(folder, replaced(goodArchive(), kFirst + "/markup.bcf",
                                   markupOf(kFirst, "First",
                                            "<Comment Guid=\"c1\"><Date>2024-05-06T07:08:09Z</Date><Comment>a</Comment>"
                                            "</Comment><Comment Guid=\"c1\"><Date>2024-05-06T07:08:10Z</Date>"
                                            "<Comment>b</Comment></Comment>"))),
         both, "message.Import.DuplicateEntries", L"c1"},
        {"a markup in a folder whose name is no GUID",
         [&] {
             // The folder part of this entry is "..", which can be no topic GUID. The markup is
             // left out and reported under its entry name, and the two good topics are read.
             Entries entries = goodArchive();
             entries.push_back({"../markup.bcf", markupOf(otherGuid, "Elsewhere")});
             return zipBytes(folder, entries);
         }(),
         both, "message.Import.UnreadableMarkups", L"../markup.bcf"},
        {"version document not XML", zipBytes(folder, replaced(goodArchive(), "bcf.version", "<Version")), both,
         "message.Import.VersionGuessed", L"bcf.version (BCF 2.1)"},
        {"viewpoint named but absent", zipBytes(folder, without(goodArchive(), kSecond + "/viewpoint.bcfv")), both,
         "message.Import.MissingFiles", utf8ToWide(kSecond) + L"/viewpoint.bcfv"},
        {"damaged picture",
         zipBytes(folder, replaced(goodArchive(), kSecond + "/snapshot.png", pngBytes('2').substr(0, 40))), both,
         "message.Import.UnreadableFiles", utf8ToWide(kSecond) + L"/snapshot.png"},
        {"picture failing its checksum",
         hostile::damaged(zipBytes(folder, goodArchive()), kSecond + "/snapshot.png", false), both,
         "message.Import.UnreadableFiles", utf8ToWide(kSecond) + L"/snapshot.png"},
        {"picture whose data is damaged",
         hostile::damaged(zipBytes(folder, goodArchive()), kSecond + "/snapshot.png", true), both,
         "message.Import.UnreadableFiles", utf8ToWide(kSecond) + L"/snapshot.png"},
        // The text entries as the pictures: read through another reader, told alike.
        {"markup failing its checksum", hostile::damaged(good, kFirst + "/markup.bcf", false), {L"Second"},
         "message.Import.UnreadableMarkups", utf8ToWide(kFirst)},
        {"markup whose data is damaged", hostile::damaged(good, kFirst + "/markup.bcf", true), {L"Second"},
         "message.Import.UnreadableMarkups", utf8ToWide(kFirst)},
        {"view file failing its checksum", hostile::damaged(good, kSecond + "/viewpoint.bcfv", false), both,
         "message.Import.UnreadableFiles", utf8ToWide(kSecond) + L"/viewpoint.bcfv"},
        {"view file whose data is damaged", hostile::damaged(good, kSecond + "/viewpoint.bcfv", true), both,
         "message.Import.UnreadableFiles", utf8ToWide(kSecond) + L"/viewpoint.bcfv"},
        {"version document failing its checksum", hostile::damaged(good, "bcf.version", false), both,
         "message.Import.VersionGuessed", L"bcf.version (BCF 2.1)"},
    };
    const std::wstring path = folder.file(L"damaged.bcf");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        writeBytes(fs::path(path), c.bytes);
        // Set up again for every case, as a case that imports something replaces this topic.
        userTopic();
        ui.boxes.clear();
        importFrom(path);
        EXPECT_EQ(titles(), c.titles);
        ASSERT_EQ(ui.boxes.size(), 1u);
        const std::wstring& text = ui.boxes[0].text;
        // When only the user's own topic is left, nothing was taken from the archive. That asks
        // for the error icon and the reason as a whole sentence. In the other cases a warning
        // tells how many problems of a kind there were, here always one.
        const bool nothingRead = c.titles == mine;
        EXPECT_EQ(ui.boxes[0].flags & MB_ICONMASK, UINT(nothingRead ? MB_ICONERROR : MB_ICONWARNING));
        // The box must name the archive in full, whatever went wrong.
        EXPECT_NE(text.find(path), std::wstring::npos) << wideToUtf8(text);
        const std::wstring said = nothingRead ? utf8ToWide(englishTexts().at(c.key)) : textOf(c.key, L"1");
        EXPECT_NE(text.find(said), std::wstring::npos) << wideToUtf8(text);
        EXPECT_NE(text.find(c.named), std::wstring::npos) << wideToUtf8(text);
        if (c.titles == both) {
            // Found by the GUID of the first folder, which must still lead to the first topic.
            Topic* first = container().topicByGuid(utf8ToWide(kFirst));
            ASSERT_NE(first, nullptr);
            EXPECT_EQ(first->Title, L"First") << "the first topic of a GUID stands";
        }
        // Each topic read keeps its view's picture unless the picture is
        // what is damaged.
        for (const std::string& guid : {kFirst, kSecond}) {
            const Topic* topic = container().topicByGuid(utf8ToWide(guid));
            // Topics that only some cases add, such as the copy, have no picture and are passed
            // over. So is a topic that the case does not import.
            if (!topic || (topic->Title != L"First" && topic->Title != L"Second"))
                continue;
            SCOPED_TRACE(guid);
            size_t pictures = 0;
            for (const auto& [viewGuid, viewpoint] : topic->viewpoints())
                pictures += viewpoint->Snapshot != nullptr;
            // One picture is expected even where the view file is absent or damaged. It is also
            // expected where the markup lists only comments: the files under their fixed names in
            // the topic's folder are enough to give a view.
            EXPECT_EQ(pictures, c.named == utf8ToWide(guid) + L"/snapshot.png" ? 0u : 1u);
        }
    }
    const auto english = englishTexts();
    // Looks at every key gathered by askedKeys. A key without an English text would otherwise only
    // show when that message comes up.
    for (const std::string& key : askedKeys())
        EXPECT_TRUE(english.count(key)) << key << " is missing in lang.en";
}

// A markup's topic GUID that is no GUID or not its folder's would name the
// entries and folders of what is written later: the topic keeps its folder's
// GUID, and the import says so. One that is its folder's in other letters or
// in braces is the folder's, said nothing of: in other letters kept as
// written, in braces taken in the plain form that names folders.
TEST_F(BcfImportReport, MarkupTopicGuidsThatAreNoneOrAnotherFoldersTakeTheFolders)
{
    const std::string folderGuid = "7b3f5cad-2222-4333-8444-555566667777";
    // The same GUID in capitals, to tell a different spelling from a different GUID.
    std::string upperFolderGuid = folderGuid;
    std::transform(upperFolderGuid.begin(), upperFolderGuid.end(), upperFolderGuid.begin(), ::toupper);
    const struct {
        std::string markupGuid;
        bool reported;
        std::string kept; // the topic's GUID as written afterwards
    } cases[] = {
        {"..\\..\\escaped", true, folderGuid},
        {"../" + kSecond, true, folderGuid},
        {"{" + folderGuid + "}", false, folderGuid},
        {"{" + upperFolderGuid + "}", false, folderGuid},
        {kFirst, true, folderGuid},
        {upperFolderGuid, false, upperFolderGuid},
    };
    const std::wstring path = folder.file(L"guids.bcf");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.markupGuid);
        Entries entries = goodArchive();
        // Added behind the two good topics, which have to come through each case untouched. One of
        // the odd GUIDs is that of the first topic, another leads towards the folder of the
        // second.
        entries.push_back({folderGuid + "/markup.bcf", markupOf(c.markupGuid, "Odd")});
        writeArchive(path, entries);
        userTopic();
        ui.boxes.clear();
        importFrom(path);
        EXPECT_EQ(titles(), (std::vector<std::wstring>{L"First", L"Odd", L"Second"}));
        // Looked up in small letters, also where the topic keeps its GUID in capitals: the lookup
        // goes by the GUID and not by its spelling. The spelling itself is compared through text()
        // below.
        const Topic* odd = container().topicByGuid(utf8ToWide(folderGuid));
        ASSERT_NE(odd, nullptr);
        EXPECT_EQ(odd->Title, L"Odd");
        EXPECT_EQ(odd->Guid.text(), utf8ToWide(c.kept));
        EXPECT_TRUE(odd->Guid.valid());
        EXPECT_EQ(container().topicByGuid(utf8ToWide(kFirst))->Title, L"First");
        EXPECT_EQ(container().topicByGuid(utf8ToWide(kSecond))->Title, L"Second");
        if (!c.reported) {
            EXPECT_TRUE(ui.boxes.empty()) << wideToUtf8(ui.boxes.front().text);
            continue;
        }
        ASSERT_EQ(ui.boxes.size(), 1u);
        const std::wstring& text = ui.boxes[0].text;
        EXPECT_NE(text.find(textOf("message.Import.OtherGuid", L"1")), std::wstring::npos) << wideToUtf8(text);
        EXPECT_NE(text.find(utf8ToWide(folderGuid) + L"/markup.bcf"), std::wstring::npos) << wideToUtf8(text);
    }
}

TEST_F(BcfImportReport, ProblemsOfManyTopicsAreCountedInOneBox)
{
    const int count = 500;
    Entries entries = {{"bcf.version", kVersion}};
    for (int i = 0; i < count; ++i) {
        char guid[40];
        // The number is padded with zeros to the twelve digits of the last group, so 7 gives
        // 00000000-0000-4000-8000-000000000007. That is 36 characters and a closing zero, within
        // the 40 of the buffer.
        snprintf(guid, sizeof guid, "00000000-0000-4000-8000-%012d", i);
        entries.push_back({std::string(guid) + "/markup.bcf", markupOf(guid, "T" + std::to_string(i))});
    }
    const std::wstring path = folder.file(L"many.bcf");

    writeArchive(path, entries);
    importFrom(path);
    EXPECT_EQ(container().topicCount(), count);
    EXPECT_TRUE(ui.boxes.empty()) << "topics without views are valid";

    // Each markup names a visualization file the archive does not hold.
    Entries named = entries;
    for (auto& [name, markup] : named)
        if (name != "bcf.version")
            markup.insert(markup.find("</Markup>"), viewpointsOf(name.substr(0, 36), false));
    writeArchive(path, named);
    importFrom(path);
    // A missing view file costs no topic, not even when all of them have that problem.
    EXPECT_EQ(container().topicCount(), count);
    ASSERT_EQ(ui.boxes.size(), 1u);
    EXPECT_NE(ui.boxes[0].text.find(textOf("message.Import.MissingFiles", std::to_wstring(count))), std::wstring::npos)
        << wideToUtf8(ui.boxes[0].text);
}

TEST_F(BcfImportReport, AVersionThatDoesNotTellIsDecidedByTheMarkupsAndSaid)
{
    const std::string guid = "5019d939-62a4-45d9-b205-fab602c98fe8";
    const std::string title = "<Title>t</Title><CreationDate>2024-05-06T07:08:09Z</CreationDate>";
    // The view is reachable only through the markup's list of views.
    const std::string listed = "<Markup><Topic Guid=\"" + guid + "\">" + title +
                               "</Topic><Viewpoints Guid=\"v1\"><Viewpoint>v1.bcfv</Viewpoint></Viewpoints></Markup>";
    // In the 3.0 shape the views stand inside the topic. In the 2.x shape above they follow it.
    const std::string inside = "<Markup><Topic Guid=\"" + guid + "\">" + title +
                               "<Viewpoints><ViewPoint Guid=\"v1\"><Viewpoint>v1.bcfv</Viewpoint></ViewPoint>"
                               "</Viewpoints></Topic></Markup>";
    const std::string bare = "<Markup><Topic Guid=\"" + guid + "\">" + title + "</Topic></Markup>";
    // What a 1.0 markup holds: a title, and comments with their status.
    const std::string old = "<Markup><Topic Guid=\"" + guid + "\"><Title>t</Title></Topic><Comment Guid=\"c1\">"
                            "<Status>Info</Status><Date>2024-05-06T07:08:09Z</Date><Author>a</Author><Comment>c"
                            "</Comment><Topic Guid=\"" + guid + "\"/></Comment></Markup>";
    const char* const none = nullptr;
    // Where the version document is of no use, the shape of the markup decides: views inside the
    // topic mean 3.0, views after it 2.1, and a dated topic without views is taken for 2.1 as
    // well. A markup shaped as in 1.0 is accepted without a word, but only when the version
    // document is absent.
    const struct {
        const char* name;
        const char* version; // null: no version document
        std::string markup;
        size_t views;
        const wchar_t* said; // null: nothing to say
    } cases[] = {
        {"not XML", "<Version", listed, 1, L"bcf.version (BCF 2.1)"},
        {"an unknown version", "<Version VersionId=\"2.7\"/>", listed, 1, L"bcf.version (BCF 2.1)"},
        {"no version id", "<Version><DetailedVersion>2.1</DetailedVersion></Version>", listed, 1,
         L"bcf.version (BCF 2.1)"},
        {"views inside the topic", "<Version VersionId=\"x\"/>", inside, 1, L"bcf.version (BCF 3.0)"},
        {"damaged, no views anywhere", "<Version", bare, 0, L"bcf.version (BCF 2.1)"},
        {"missing: a 1.0 archive", none, old, 0, nullptr},
        {"missing, a 2.x topic without views", none, bare, 0, L"bcf.version (BCF 2.1)"},
        {"missing, views listed under files of their own", none, listed, 1, L"bcf.version (BCF 2.1)"},
        {"missing, views inside the topic", none, inside, 1, L"bcf.version (BCF 3.0)"},
    };
    const std::wstring path = folder.file(L"version.bcf");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The view file lies in each archive, also where the markup does not mention it. There the
        // expected number of views is 0, since its name is not the fixed one.
        Entries entries = {{guid + "/markup.bcf", c.markup},
                           {guid + "/v1.bcfv", "<VisualizationInfo><Components/></VisualizationInfo>"}};
        if (c.version)
            entries.push_back({"bcf.version", c.version});
        writeArchive(path, entries);
        ui.boxes.clear();
        importFrom(path);
        ASSERT_EQ(container().topicCount(), 1);
        // Tells whether the guess was right: read in the wrong shape, the view listed in the
        // markup would not be found.
        EXPECT_EQ(container().topicAt(0)->viewpoints().size(), c.views);
        EXPECT_EQ(errorBoxes(ui), 0);
        if (!c.said) {
            EXPECT_TRUE(ui.boxes.empty());
            continue;
        }
        ASSERT_EQ(ui.boxes.size(), 1u) << "said once";
        EXPECT_NE(ui.boxes[0].text.find(textOf("message.Import.VersionGuessed", L"1")), std::wstring::npos)
            << wideToUtf8(ui.boxes[0].text);
        EXPECT_NE(ui.boxes[0].text.find(c.said), std::wstring::npos) << wideToUtf8(ui.boxes[0].text);
    }
}

// Markups that unpack to more than half of what their archive may unpack in
// all: the guess at the missing version document reads the first markup
// (and its view) alone, as 2.x archives tell by their markups' shape even
// where their views have the fixed file names, so every topic is imported
// with its views.
TEST_F(BcfImportReport, AMarkupHeavyArchiveWithoutAVersionDocumentImportsEveryTopic)
{
    // 24 markups with a description of 2 MB each come to a little over 48 MB. Such an archive
    // packs to very little, so its budget is not much above 64 MB: enough to read the markups
    // once, not the 96 MB of reading them twice.
    const int topics = 24;
    const std::string description(2 << 20, 'x');
    const auto all = [](int) { return true; };
    const auto none = [](int) { return false; };
    // True for the last topic only. The guess reads no further than the first markup, so what the
    // last one holds must come out right without having been seen beforehand.
    const auto last = [topics](int i) { return i == topics - 1; };
    const struct {
        const char* name;
        std::function<bool(int)> holdsOwnViewFile; // a visualization file besides the fixed one
        std::function<bool(int)> listsOwnViewFile; // and the markup lists it
        const wchar_t* said;                       // the guess, when it is said
    } cases[] = {
        {"2.x: the fixed view alone", none, none, L"bcf.version (BCF 2.1)"},
        {"2.x: every markup lists a view of its own file", all, all, L"bcf.version (BCF 2.1)"},
        {"2.x: only the last markup tells", all, last, L"bcf.version (BCF 2.1)"},
        {"2.x: only the last markup tells, of a view file that is missing", none, last, L"bcf.version (BCF 2.1)"},
    };
    const std::string visualization = "<VisualizationInfo><Components/></VisualizationInfo>";
    const std::wstring path = folder.file(L"heavy.bcf");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Entries entries;
        uint64_t markupBytes = 0;
        for (int i = 0; i < topics; ++i) {
            char guid[40];
            snprintf(guid, sizeof guid, "00000000-0000-4000-8000-%012d", i);
            char view[40];
            snprintf(view, sizeof view, "11111111-0000-4000-8000-%012d", i);
            // Each markup lists the view with the fixed names. The view that some cases add uses
            // the topic's own GUID and the file v2.bcfv.
            std::string listed = "<Viewpoints Guid=\"" + std::string(view) +
                                 "\"><Viewpoint>viewpoint.bcfv</Viewpoint><Snapshot>snapshot.png</Snapshot></Viewpoints>";
            if (c.listsOwnViewFile(i))
                listed += "<Viewpoints Guid=\"" + std::string(guid) + "\"><Viewpoint>v2.bcfv</Viewpoint></Viewpoints>";
            const std::string markup = "<Markup><Topic Guid=\"" + std::string(guid) + "\"><Title>T" +
                                       std::to_string(i) + "</Title><Description>" + description +
                                       "</Description></Topic>" + listed + "</Markup>";
            markupBytes += markup.size();
            entries.push_back({std::string(guid) + "/markup.bcf", markup});
            entries.push_back({std::string(guid) + "/viewpoint.bcfv", visualization});
            entries.push_back({std::string(guid) + "/snapshot.png", pngBytes('s')});
            if (c.holdsOwnViewFile(i))
                entries.push_back({std::string(guid) + "/v2.bcfv", visualization});
        }
        writeArchive(path, entries);
        const uint64_t budget = Zip_File::defaultBudget(fs::file_size(fs::path(path)));
        // These two checks guard the test itself. If the budget or the sizes change so that the
        // markups fit twice, or not even once, the case no longer shows what it is for.
        ASSERT_LT(markupBytes, budget);
        ASSERT_GT(2 * markupBytes, budget) << "reading the markups twice would pass the budget";
        ui.boxes.clear();
        importFrom(path);

        ASSERT_EQ(container().topicCount(), topics);
        for (int32_t i = 0; i < topics; ++i) {
            const Topic& topic = *container().topicAt(static_cast<size_t>(i));
            // The number is taken from the title, T17 giving 17, so the check does not assume that
            // the topics come in the order they were written.
            const int number = std::stoi(wideToUtf8(topic.Title.substr(1)));
            // The full length shows that no markup was cut or skipped for want of budget.
            EXPECT_EQ(topic.Description.size(), description.size()) << number;
            // Two views are expected wherever the markup lists the second one, even in the case
            // where its file is missing: the view is kept without its content.
            EXPECT_EQ(topic.viewpoints().size(), c.listsOwnViewFile(number) ? 2u : 1u) << number;
            EXPECT_NE(topic.viewpoint(), nullptr) << number;
        }
        if (!c.said) {
            EXPECT_TRUE(ui.boxes.empty()) << wideToUtf8(ui.boxes.front().text);
            continue;
        }
        ASSERT_EQ(ui.boxes.size(), 1u);
        const std::wstring& text = ui.boxes[0].text;
        EXPECT_NE(text.find(textOf("message.Import.VersionGuessed", L"1")), std::wstring::npos) << wideToUtf8(text);
        EXPECT_NE(text.find(c.said), std::wstring::npos) << wideToUtf8(text);
        // The box may tell the guess, but not that the archive was too large to read in full.
        EXPECT_EQ(text.find(textOf("message.Import.TooLarge")), std::wstring::npos) << wideToUtf8(text);
    }
}

namespace {

// What an import kept, as text to compare: each topic's fields of 2.x, its
// documents' bytes, its related topics, its views with their pictures and
// which is the main one, and each comment's status, change and linked view.
// Views of 1.0, whose GUIDs and file names are made anew by each read, are
// told by their contents alone.
std::string importedContent(const CommentFile& container, bool viewGuids = true)
{
    std::ostringstream out;
    // An internal document is told by the bytes of its extracted file, as its path may differ from
    // one import to the next. An external one is told by what it refers to.
    const auto documents = [&](const std::vector<DocumentReference>& references) {
        for (const DocumentReference& reference : references)
            out << " doc[" << wideToUtf8(reference.InternalName) << "="
                << (reference.isExternal ? wideToUtf8(reference.ReferencedDocument)
                                         : readBytes(fs::path(reference.LocalPath)))
                << "]";
    };
    // Without GUIDs a view is only told apart from no view at all, which still shows whether a
    // comment has kept its link.
    const auto view = [&](const Viewpoint* viewpoint) {
        if (!viewpoint)
            return std::string("none");
        return viewGuids ? wideToUtf8(viewpoint->Guid) + " " + wideToUtf8(viewpoint->ViewpointFileName)
                         : std::string("view");
    };
    for (int32_t i = 0; i < container.topicCount(); ++i) {
        const Topic& topic = *container.topicAt(static_cast<size_t>(i));
        out << "topic " << wideToUtf8(topic.Guid) << " " << wideToUtf8(topic.Title) << " due " << double(topic.DueDate)
            << " modified " << double(topic.ModifiedDate) << " stage " << wideToUtf8(topic.Stage) << " labels";
        for (const std::wstring& label : topic.Labels)
            out << " " << wideToUtf8(label);
        out << " related";
        for (const Guid& related : topic.RelatedTopics)
            out << " " << wideToUtf8(related);
        documents(topic.DocumentReferences);
        out << "\n  main " << view(topic.viewpoint()) << "\n";
        for (const auto& [guid, viewpoint] : topic.viewpoints())
            out << "  view " << view(viewpoint.get()) << " selected " << viewpoint->SelectionGuids.size()
                << " bitmaps " << viewpoint->Bitmaps.size() << " snapshot " << bytesOf(viewpoint->Snapshot.get()).size()
                << " original " << bytesOf(viewpoint->OriginalSnapshot.get()).size() << "\n";
        for (const auto& comment : topic.comments) {
            out << "  comment " << wideToUtf8(comment->Guid) << " " << wideToUtf8(comment->Text) << " status "
                << wideToUtf8(comment->Status) << "/" << wideToUtf8(comment->VerbalStatus) << " modified "
                << double(comment->ModifiedDate) << " links " << view(comment->viewpoint());
            documents(comment->DocumentReferences);
            out << "\n";
        }
    }
    return out.str();
}

} // namespace

// A 2.1 archive without its version document, whose listed view files are
// all there, partly missing or all missing, is read as 2.1 all the same:
// every view with its pictures, every comment's link, the labels, the due
// date and every document, as the archive with its version document reads;
// the box tells the guess and, on one line, the files that are missing.
TEST_F(BcfImportReport, AnArchiveWithoutAVersionDocumentKeepsEverythingWhateverViewFilesAreMissing)
{
    fillContainer();
    const std::wstring exported = exportTo(FileFormat::bcf_2_1, L"full.bcf");
    // Taken into a map, so each entry can be left out by its name when the archives of the cases
    // are put together.
    const std::map<std::string, std::string> full = archiveEntries(exported);
    const std::string topicFolder = "7ddc3ef0-0ab7-43f1-918a-45e38b42369c/";
    const std::string mainFile = topicFolder + "viewpoint.bcfv";
    std::string secondFile;
    // The export makes the name of the second view file, so it is searched for: the file in the
    // topic's folder that ends in .bcfv and is not the main one. The length is checked before five
    // is taken from it, as the result would otherwise wrap round.
    for (const auto& [name, bytes] : full)
        if (name.rfind(topicFolder, 0) == 0 && name != mainFile && name.size() > 5 &&
            name.compare(name.size() - 5, 5, ".bcfv") == 0)
            secondFile = name;
    ASSERT_FALSE(secondFile.empty());
    const struct {
        const char* name;
        std::vector<std::string> missing;
    } cases[] = {
        {"every view file there", {}},
        {"the second view's file missing", {secondFile}},
        {"every view file missing", {mainFile, secondFile}},
    };
    const std::wstring path = folder.file(L"guessed.bcf");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Built anew for every case and used twice, first with the version document and then
        // without it.
        Entries entries;
        for (const auto& [name, bytes] : full)
            if (std::find(c.missing.begin(), c.missing.end(), name) == c.missing.end())
                entries.push_back({name, bytes});

        writeArchive(path, entries);
        ui.boxes.clear();
        importFrom(path);
        // What the archive gives with its version document is the yardstick. The same view files
        // are missing from it, so the second reading can only differ by the guess.
        const std::string withVersion = importedContent(container());
        ASSERT_EQ(container().topicCount(), 2);
        const Topic& topic = *container().topicByGuid(L"7ddc3ef0-0ab7-43f1-918a-45e38b42369c");
        // Both views stay even when their files are gone. The markup lists them, and their
        // pictures are still in the archive.
        EXPECT_EQ(topic.viewpoints().size(), 2u) << withVersion;
        ASSERT_NE(topic.comments.at(1)->viewpoint(), nullptr) << withVersion;
        EXPECT_EQ(bytesOf(topic.comments[1]->viewpoint()->Snapshot.get()), pngBytes('d'));
        EXPECT_EQ(readBytes(fs::path(topic.DocumentReferences.at(1).LocalPath)), "%PDF-1.4 plan");

        // Relies on the entry being there, as erasing the end of a list is not allowed. The export
        // to 2.1 always writes it.
        entries.erase(std::find_if(entries.begin(), entries.end(),
                                   [](const auto& entry) { return entry.first == "bcf.version"; }));
        writeArchive(path, entries);
        ui.boxes.clear();
        importFrom(path);
        EXPECT_TRUE(container().fileFormat.isBcf2x());
        EXPECT_EQ(importedContent(container()), withVersion);
        ASSERT_EQ(ui.boxes.size(), 1u);
        const std::wstring& text = ui.boxes[0].text;
        EXPECT_NE(text.find(textOf("message.Import.VersionGuessed", L"1")), std::wstring::npos) << wideToUtf8(text);
        // One line per kind of problem: the guess, and what is missing.
        EXPECT_EQ(std::count(text.begin(), text.end(), L'\n'), c.missing.empty() ? 1 : 2) << wideToUtf8(text);
        if (c.missing.empty())
            continue;
        const std::wstring missing = textOf("message.Import.MissingFiles", std::to_wstring(c.missing.size()));
        EXPECT_NE(text.find(missing), std::wstring::npos) << wideToUtf8(text);
        // The files are named without the topic's folder, so viewpoint.bcfv is what must be found
        // in the text.
        for (const std::string& name : c.missing)
            EXPECT_NE(text.find(utf8ToWide(name.substr(topicFolder.size()))), std::wstring::npos) << name;
    }
}

namespace {

// The entries come out of a map: they are in the order of their names and not as in the archive,
// and a repeated name is there once.
Entries entriesOf(const std::wstring& path)
{
    Entries entries;
    for (auto& [name, bytes] : archiveEntries(path))
        entries.push_back({name, bytes});
    return entries;
}

// A BCF 3.0 archive of one topic whose markup holds every container it has
// (links, labels, references, related topics, comments and views), its one
// view under the fixed file names or names of its own. No root entry of 3.0
// alone: the markup has to tell.
Entries bcf30Archive(bool ownNames)
{
    const std::string topic = "3a0b0c0d-0000-4000-8000-000000000030";
    const std::string view = "3a0b0c0d-0000-4000-8000-0000000000f1";
    // The markup refers to this document by GUID only, and the bytes lie under documents/ with the
    // GUID as their name. There is no list of documents in the archive that would give it another
    // name.
    const std::string document = "3a0b0c0d-0000-4000-8000-0000000000d0";
    // Under names of its own the view can be found through the markup alone. With the fixed names
    // it would also be found by looking into the folder.
    const std::string file = ownNames ? "Viewpoint_" + view + ".bcfv" : "viewpoint.bcfv";
    const std::string snapshot = ownNames ? "Snapshot_" + view + ".png" : "snapshot.png";
    const std::string markup =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?><Markup><Topic Guid=\"" + topic +
        "\" TopicType=\"Issue\" TopicStatus=\"Open\"><ReferenceLinks><ReferenceLink>https://example.com/1"
        "</ReferenceLink></ReferenceLinks><Title>Thirty</Title><Labels><Label>Architecture</Label><Label>Fire"
        "</Label></Labels><CreationDate>2024-05-06T07:08:09Z</CreationDate><CreationAuthor>ana</CreationAuthor>"
        "<ModifiedDate>2024-05-07T07:08:09Z</ModifiedDate><ModifiedAuthor>bo</ModifiedAuthor>"
        "<DueDate>2024-06-01T00:00:00Z</DueDate><Stage>Design</Stage><DocumentReferences>"
        "<DocumentReference Guid=\"3a0b0c0d-0000-4000-8000-0000000000e0\"><Url>https://example.com/plan.pdf</Url>"
        "<Description>Plan</Description></DocumentReference><DocumentReference "
        "Guid=\"3a0b0c0d-0000-4000-8000-0000000000e1\"><DocumentGuid>" + document +
        "</DocumentGuid><Description>Notes</Description></DocumentReference></DocumentReferences><RelatedTopics>"
        "<RelatedTopic Guid=\"d1068c81-af04-4546-b63c-348810f6c716\"/></RelatedTopics><Comments>"
        "<Comment Guid=\"3a0b0c0d-0000-4000-8000-0000000000c1\"><Date>2024-05-06T08:00:00Z</Date><Author>ana"
        "</Author><Comment>see the view</Comment><Viewpoint Guid=\"" + view + "\"/><ModifiedDate>"
        "2024-05-06T09:00:00Z</ModifiedDate><ModifiedAuthor>bo</ModifiedAuthor></Comment></Comments><Viewpoints>"
        "<ViewPoint Guid=\"" + view + "\"><Viewpoint>" + file + "</Viewpoint><Snapshot>" + snapshot +
        "</Snapshot></ViewPoint></Viewpoints></Topic></Markup>";
    const std::string visualization =
        "<VisualizationInfo Guid=\"" + view + "\"><Components><Selection><Component "
        "IfcGuid=\"2O2Fr$t4X7Zf8NOew3FLOH\"/></Selection><Visibility DefaultVisibility=\"true\"><ViewSetupHints "
        "SpacesVisible=\"true\"/></Visibility></Components></VisualizationInfo>";
    return {{topic + "/markup.bcf", markup},
            {topic + "/" + file, visualization},
            {topic + "/" + snapshot, pngBytes('3')},
            {"documents/" + document, "notes of 3.0"},
            {"bcf.version", "<Version VersionId=\"3.0\"/>"}};
}

} // namespace

// Archives of every version, with their version document and without it,
// their views under the fixed file names alone or under names of their own:
// without it every one reads as with it, its views, pictures, documents,
// related topics, labels, comment statuses, links and changes all through,
// and the guess is said on one line, once. A 1.0 archive, which has no
// version document, says nothing.
TEST_F(BcfImportReport, EveryVersionReadsTheSameWithoutItsVersionDocument)
{
    const auto written = [&](FileFormat format, bool ownNames) {
        plugin->openCommentFile(L"");
        fillContainer();
        Topic& topic = *container().topicByGuid(L"7ddc3ef0-0ab7-43f1-918a-45e38b42369c");
        // The comment is moved to the main view. No comment then names the second view, and the
        // archive is expected to hold one view instead of two.
        if (!ownNames) // the comment links the main view, the only one
            topic.comments[1]->setViewpoint(topic.viewpoint(), topic);
        // Statuses and changes are set on each comment so that the comparison covers them, and so
        // that the markup shows what belongs to its version.
        for (const auto& comment : topic.comments) {
            comment->Status = L"Error";
            comment->VerbalStatus = L"Checked";
            comment->ModifiedDate = dateOf(2024, 3, 9, 10, 0, 0);
            comment->ModifiedAuthor = L"eve@example.com";
        }
        Entries entries = entriesOf(exportTo(format, L"written.bcf"));
        // An export to 1.0 writes no version document. One is added here, so that this format too
        // has a reading with it to compare against.
        if (format.isBcf10())
            entries.push_back({"bcf.version", "<Version VersionId=\"1.0\"/>"});
        return entries;
    };
    const struct {
        const char* name;
        std::function<Entries()> archive;
        FileFormat format;    // as read
        const wchar_t* said;  // the guess without the version document, or none
        size_t views;         // of the first topic
        // False only for the 3.0 archive whose view has names of its own: the view is read and
        // linked, but it does not become the main view of the topic.
        bool main = true;     // whether it has a view of the fixed names
    } cases[] = {
        {"1.0, the fixed view", [&] { return written(FileFormat::bcf_1_0, false); }, FileFormat::bcf_1_0, nullptr, 1},
        {"2.0, the fixed view", [&] { return written(FileFormat::bcf_2_0, false); }, FileFormat::bcf_2_0,
         L"bcf.version (BCF 2.0)", 1},
        {"2.0, views of their own", [&] { return written(FileFormat::bcf_2_0, true); }, FileFormat::bcf_2_0,
         L"bcf.version (BCF 2.0)", 2},
        {"2.1, the fixed view", [&] { return written(FileFormat::bcf_2_1, false); }, FileFormat::bcf_2_1,
         L"bcf.version (BCF 2.1)", 1},
        {"2.1, views of their own", [&] { return written(FileFormat::bcf_2_1, true); }, FileFormat::bcf_2_1,
         L"bcf.version (BCF 2.1)", 2},
        {"3.0, the fixed view", [] { return bcf30Archive(false); }, FileFormat::bcf_2_1, L"bcf.version (BCF 3.0)", 1},
        {"3.0, a view of its own", [] { return bcf30Archive(true); }, FileFormat::bcf_2_1, L"bcf.version (BCF 3.0)",
         1, false},
    };
    const std::wstring path = folder.file(L"versions.bcf");
    const std::wstring guessed = textOf("message.Import.VersionGuessed", L"1");
    // Counts over all boxes together, so a guess repeated in a second box is noticed as well as
    // one repeated within a box.
    const auto timesSaid = [&](const std::wstring& text) {
        size_t count = 0;
        for (const ShownBox& box : ui.boxes)
            for (size_t at = box.text.find(text); at != std::wstring::npos; at = box.text.find(text, at + 1))
                ++count;
        return count;
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const Entries entries = c.archive();
        // The GUIDs of 1.0 views are new at each read and would make two equal readings differ, so
        // they are left out of the text for that format.
        const bool viewGuids = !c.format.isBcf10();
        writeArchive(path, entries);
        ui.boxes.clear();
        importFrom(path);
        const std::string withVersion = importedContent(container(), viewGuids);
        EXPECT_EQ(container().fileFormat, c.format);
        EXPECT_EQ(timesSaid(guessed), 0u);
        ASSERT_GE(container().topicCount(), 1) << withVersion;
        // The exported archives hold the fixture's topic, which is looked up because it need not
        // come first. The 3.0 archive has one topic under another GUID, so its first topic is
        // taken.
        const Topic* full = container().topicByGuid(L"7ddc3ef0-0ab7-43f1-918a-45e38b42369c");
        const Topic& first = full ? *full : *container().topicAt(0);
        EXPECT_EQ(first.viewpoints().size(), c.views) << withVersion;
        EXPECT_EQ(first.viewpoint() != nullptr, c.main) << withVersion;
        // Makes sure there is something to compare: two readings that had both lost their
        // documents, relations or links would be equal too.
        if (!c.format.isBcf10()) {
            EXPECT_FALSE(first.DocumentReferences.empty()) << withVersion;
            EXPECT_FALSE(first.RelatedTopics.empty()) << withVersion;
            const auto linked = std::find_if(first.comments.begin(), first.comments.end(),
                                             [](const auto& comment) { return comment->viewpoint() != nullptr; });
            EXPECT_NE(linked, first.comments.end()) << withVersion;
        }

        // The same entries with only the version document taken out.
        writeArchive(path, without(entries, "bcf.version"));
        ui.boxes.clear();
        importFrom(path);
        EXPECT_EQ(container().fileFormat, c.format);
        EXPECT_EQ(importedContent(container(), viewGuids), withVersion);
        EXPECT_EQ(errorBoxes(ui), 0);
        if (!c.said) {
            EXPECT_EQ(timesSaid(guessed), 0u);
            continue;
        }
        EXPECT_EQ(timesSaid(guessed), 1u);
        EXPECT_EQ(timesSaid(c.said), 1u);
    }
}

// Archives under a megabyte whose directory records repeat one markup of
// 16 MB (whole, or breaking off near its end) or overlap on one entry's
// data, with their version document and without it. The guess at a missing
// one reads at most three markups (as these tell nothing of 2.0 or 2.1),
// charged to the archive's inflate budget as every read is: the import then
// reads what the guess left of the budget, so what the archive makes the
// reader inflate stays within it (eight times its size and 64 MB), and the
// memory handed out stays what it is with the document, however many
// records the archive holds.
TEST_F(BcfImportReport, HostileArchivesCostTheBudgetAloneWithOrWithoutAVersionDocument)
{
    const struct {
        const char* name;
        std::function<void(const std::wstring&, bool)> write;
        // The budget is 64 MB and eight times the size of the archive, which is under 1 MB here
        // and so adds less than 8 MB. Four markups of 16 MB fit and a fifth does not. Without the
        // version document the guess uses up three of them, which leaves one topic.
        int32_t topics;    // read with the version document
        int32_t guessRead; // markups the guess read, which the import then may not take
    } cases[] = {
        {"501 records of one 16 MB markup",
         [](const std::wstring& path, bool version) { hostile::writeSharedMarkup(path, 501, 16 << 20, false, version); },
         4, 3},
        {"501 records of one damaged 16 MB markup",
         [](const std::wstring& path, bool version) { hostile::writeSharedMarkup(path, 501, 16 << 20, true, version); },
         0, 0},
        {"501 records of one 16 MB markup that ends after 1000 bytes",
         [](const std::wstring& path, bool version) {
             hostile::writeSharedMarkup(path, 501, 16 << 20, hostile::Break::shortOfItsSize, version);
         },
         0, 0},
        {"1000 snapshot records on one entry of 256 KB",
         [](const std::wstring& path, bool version) {
             hostile::writeSnapshotsOfOneEntry(path, 1000, 1000, 256u << 10, version);
         },
         1000, 0},
    };
    const std::wstring path = folder.file(L"hostile.bcf");
    const std::wstring guessed = textOf("message.Import.VersionGuessed", L"1");
    for (const auto& c : cases) {
        // The flag is the index: 1 with the version document, 0 without it.
        size_t handedOut[2] = {};
        for (const bool withVersion : {true, false}) {
            SCOPED_TRACE(std::string(c.name) + (withVersion ? ", with its version document" : ", without"));
            c.write(path, withVersion);
            // Keeps the case meaningful: a larger archive would have a larger budget, and the
            // numbers of topics in the table would no longer hold.
            ASSERT_LT(fs::file_size(fs::path(path)), 1u << 20);
            userTopic();
            ui.boxes.clear();
            {
                // Counts in a block of its own around the import, so that writing the archive and
                // reading the boxes do not add to the total.
                testing_controls::AllocationTotal total;
                importFrom(path);
                handedOut[withVersion] = total.bytes();
            }
            const int32_t expected = withVersion ? c.topics : c.topics - c.guessRead;
            // When no markup could be read the user's own topic stays, with one box giving the
            // reason. Otherwise that topic is replaced and the number must match exactly.
            if (expected == 0) {
                EXPECT_EQ(titles(), std::vector<std::wstring>{L"Mine"});
                ASSERT_EQ(ui.boxes.size(), 1u);
                EXPECT_NE(ui.boxes[0].text.find(utf8ToWide(englishTexts().at("message.NotBcfArchive.NoTopicReads"))),
                          std::wstring::npos)
                    << wideToUtf8(ui.boxes[0].text);
                continue;
            }
            EXPECT_EQ(container().topicCount(), expected);
            // The text of all boxes is joined, as this check is about whether the guess is told
            // and not about how many boxes there are.
            std::wstring text;
            for (const ShownBox& box : ui.boxes)
                text += box.text;
            EXPECT_EQ(text.find(guessed) != std::wstring::npos, !withVersion) << wideToUtf8(text);
        }
        // Reading every record's markup once more hands out 8 GB.
        EXPECT_LT(handedOut[false], handedOut[true] + (64u << 20)) << c.name;
    }
}

// A view whose GUID is written plain, in capitals or in braces is the view
// that comments name in any of those forms, in the markup of every version:
// each comment links it, the view stays one, and an export writes its GUID
// back as it was read, in the view's list and in every comment's link.
TEST_F(BcfImportReport, OneViewGuidHoweverItIsWritten)
{
    const std::string topic = "0b0b0b0b-0000-4000-8000-0000000000aa";
    const std::string plain = "b1110000-2222-4333-8444-5555aaaa6666";
    // The same GUID three times: in small letters, in capitals and in braces. Each takes its turn
    // as the view's own spelling, while the three comments always use one form each.
    const std::string forms[] = {plain, "B1110000-2222-4333-8444-5555AAAA6666", "{" + plain + "}"};
    // The number goes into the last digit of the GUID and into the seconds of the date, so it has
    // to be a single digit.
    const auto comment = [](int n, const std::string& view) {
        return "<Comment Guid=\"c0000000-0000-4000-8000-00000000000" + std::to_string(n) +
               "\"><Date>2024-05-06T07:08:0" + std::to_string(n) + "Z</Date><Author>ana</Author><Comment>c" +
               std::to_string(n) + "</Comment><Viewpoint Guid=\"" + view + "\"/></Comment>";
    };
    const std::string topicFields =
        "<Title>One view</Title><CreationDate>2024-05-06T07:08:09Z</CreationDate><CreationAuthor>ana</CreationAuthor>";
    // For 3.0 the comments and views are wrapped in lists inside the topic, for 2.0 and 2.1 they
    // follow it. Three versions with three spellings make nine archives.
    const auto markupOfVersion = [&](const std::string& version, const std::string& view) {
        std::string comments;
        for (int n = 0; n < 3; ++n)
            comments += comment(n, forms[n]);
        const std::string listed = "<Viewpoint>v.bcfv</Viewpoint><Snapshot>v.png</Snapshot>";
        if (version == "3.0")
            return "<Markup><Topic Guid=\"" + topic + "\">" + topicFields + "<Comments>" + comments +
                   "</Comments><Viewpoints><ViewPoint Guid=\"" + view + "\">" + listed +
                   "</ViewPoint></Viewpoints></Topic></Markup>";
        return "<Markup><Topic Guid=\"" + topic + "\">" + topicFields + "</Topic>" + comments + "<Viewpoints Guid=\"" +
               view + "\">" + listed + "</Viewpoints></Markup>";
    };
    const std::wstring path = folder.file(L"guids.bcf");
    for (const char* version : {"2.0", "2.1", "3.0"}) {
        for (const std::string& view : forms) {
            SCOPED_TRACE(std::string(version) + ", the view as " + view);
            writeArchive(path, {{"bcf.version", "<Version VersionId=\"" + std::string(version) + "\"/>"},
                                {topic + "/markup.bcf", markupOfVersion(version, view)},
                                {topic + "/v.bcfv", "<VisualizationInfo><Components/></VisualizationInfo>"},
                                {topic + "/v.png", pngBytes('v')}});
            ui.boxes.clear();
            importFrom(path);
            EXPECT_EQ(errorBoxes(ui), 0);
            ASSERT_EQ(container().topicCount(), 1);
            const Topic& read = *container().topicAt(0);
            // One view and not two or three: another spelling in a comment must not add a view of
            // its own.
            ASSERT_EQ(read.viewpoints().size(), 1u);
            const Viewpoint* kept = read.viewpoints().begin()->second.get();
            // The spelling of the view's own element is kept, braces and capitals included.
            EXPECT_EQ(kept->Guid.text(), utf8ToWide(view));
            EXPECT_EQ(bytesOf(kept->Snapshot.get()), pngBytes('v'));
            ASSERT_EQ(read.comments.size(), 3u);
            // Compared as pointers, so each comment must lead to the very same view and not to an
            // equal copy.
            for (const auto& named : read.comments)
                EXPECT_EQ(named->viewpoint(), kept) << wideToUtf8(named->Text);

            const std::string written = archiveEntries(exportTo(FileFormat::bcf_2_1, L"written.bcf"))[topic + "/markup.bcf"];
            const xml::Document document = xml::Document::parse(written);
            EXPECT_EQ(document.root().child(L"Viewpoints").attribute(L"Guid").value_or(L""), utf8ToWide(view));
            // The links are counted too, as the comparison inside the loop would pass without a
            // word if no comment had been written.
            size_t links = 0;
            for (const xml::Node& child : document.root().children())
                if (child.name() == L"Comment") {
                    ++links;
                    EXPECT_EQ(child.child(L"Viewpoint").attribute(L"Guid").value_or(L""), utf8ToWide(view));
                }
            EXPECT_EQ(links, 3u);
        }
    }
}

TEST_F(BcfImportReport, ABadDateOrBooleanCostsItsFieldNotTheTopic)
{
    const std::string guid = "5019d939-62a4-45d9-b205-fab602c98fe8";
    // Four values cannot be read here: a 31 February, two booleans that are neither true nor
    // false, and a comment date that is no date. Everything around them is well formed and must be
    // kept.
    const std::string markup =
        "<Markup><Topic Guid=\"" + guid + "\"><Title>t</Title><CreationDate>2024-02-31T10:00:00.5Z</CreationDate>"
        "<BimSnippet SnippetType=\"JSON\" isExternal=\"perhaps\"><Reference>s.json</Reference></BimSnippet>"
        "<DocumentReference isExternal=\"maybe\"><ReferencedDocument>a.pdf</ReferencedDocument>"
        "<Description>notes</Description></DocumentReference></Topic>"
        "<Comment Guid=\"c1\"><Date>not.a date</Date><Author>a</Author><Comment>first</Comment>"
        "<Viewpoint Guid=\"v1\"/></Comment>"
        "<Comment Guid=\"c2\"><Date>2024-03-01T08:00:00Z</Date><Author>b</Author><Comment>second</Comment></Comment>"
        "<Viewpoints Guid=\"v1\"><Viewpoint>v1.bcfv</Viewpoint></Viewpoints></Markup>";
    writeArchive(folder.file(L"fields.bcf"),
                 {{"bcf.version", "<Version VersionId=\"2.1\"/>"},
                  {guid + "/markup.bcf", markup},
                  {guid + "/v1.bcfv", "<VisualizationInfo><Components/></VisualizationInfo>"},
                  {guid + "/a.pdf", "%PDF"}});
    importFrom(folder.file(L"fields.bcf"));
    EXPECT_EQ(errorBoxes(ui), 0) << (ui.boxes.empty() ? "" : wideToUtf8(ui.boxes.front().text));
    ASSERT_EQ(ui.boxes.size(), 1u) << "reported once";
    // The four values lie in one markup and are told once, in the singular form of the message.
    EXPECT_NE(ui.boxes[0].text.find(textOf("message.Import.DroppedFields", L"1")), std::wstring::npos)
        << wideToUtf8(ui.boxes[0].text);
    ASSERT_EQ(container().topicCount(), 1);
    const Topic& topic = *container().topicAt(0);
    EXPECT_EQ(topic.Title, L"t");
    ASSERT_NE(topic.bimSnippet, nullptr);
    EXPECT_EQ(topic.bimSnippet->Reference, L"s.json");
    ASSERT_EQ(topic.DocumentReferences.size(), 1u);
    EXPECT_EQ(topic.DocumentReferences[0].Description, L"notes");
    ASSERT_EQ(topic.comments.size(), 2u);
    EXPECT_EQ(topic.viewpoints().size(), 1u);
    // Found by its GUID and not by its position, as a comment without a readable date has no sure
    // place in an order by date.
    const auto first = std::find_if(topic.comments.begin(), topic.comments.end(),
                                    [](const auto& comment) { return comment->Guid == L"c1"; });
    ASSERT_NE(first, topic.comments.end());
    EXPECT_EQ((*first)->Text, L"first");
    // The comment with the bad date still has its text and its link to the view.
    ASSERT_NE((*first)->viewpoint(), nullptr);
}

namespace {

// What of an imported topic must come back from an archive we wrote.
struct TopicFacts {
    std::wstring title;
    std::string snapshot;
    // One item for each reference, also when nothing was extracted for it. The number of
    // references is therefore compared along with their contents.
    std::vector<std::string> documents; // the extracted bytes, or "<none>"
    bool operator==(const TopicFacts& other) const
    {
        return title == other.title && snapshot == other.snapshot && documents == other.documents;
    }
};

std::map<std::wstring, TopicFacts> topicFacts(const CommentFile& file)
{
    std::map<std::wstring, TopicFacts> facts;
    for (int32_t i = 0; i < file.topicCount(); ++i) {
        const Topic& topic = *file.topicAt(static_cast<size_t>(i));
        // A second topic with the same GUID would fall into the same record. Comparing the number
        // of records with the number of topics written shows such a loss.
        TopicFacts& fact = facts[topic.Guid];
        fact.title = topic.Title;
        fact.snapshot = bytesOf(topic.viewpoint() ? topic.viewpoint()->Snapshot.get() : nullptr);
        for (const DocumentReference& reference : topic.DocumentReferences)
            fact.documents.push_back(reference.LocalPath.empty() ? std::string("<none>")
                                                                 : readBytes(fs::path(reference.LocalPath)));
    }
    return facts;
}

// Every entry name of the archive, repeated ones as often as they stand there.
std::vector<std::string> entryList(const std::wstring& path)
{
    // Kept as a list, because the map used elsewhere would hide an entry written twice.
    std::vector<std::string> names;
    Zip_File zip(path);
    for (bool more = zip.first(); more; more = zip.next())
        names.push_back(zip.currentName());
    return names;
}

} // namespace

TEST_F(Bcf, HostileTopicGuidsAndDocumentNamesNeverNameTheExportsEntries)
{
    const std::string third = "7c3f5cad-2222-4333-8444-555566667777";
    const std::string fourth = "8d4f6dbe-2222-4333-8444-555566667777";
    // A topic folder, the GUID its markup names and the internal document it refers to.
    const struct {
        // The rows mix GUIDs that look like paths, the GUID of another topic, and documents that
        // name another folder, a drive or a place outside the archive. The second row has its own
        // GUID and names its own picture as its document.
        std::string folder, markupGuid, document;
    } rows[] = {
        {kFirst, "..\\..\\escaped", "../" + kSecond + "/markup.bcf"},
        {kSecond, kSecond, "snapshot.png"},
        {third, kFirst, "C:\\Windows\\win.ini"},
        {fourth, "C:\\Users\\x", "../../outside.pdf"},
    };
    Entries entries = {{"bcf.version", kVersion}};
    for (size_t i = 0; i < std::size(rows); ++i) {
        // The row number goes into the GUID of the view, a0111111 and a1111111 and so on, so the
        // views of the four topics stay distinct.
        const std::string view = "a" + std::to_string(i) + "111111-2222-4333-8444-555555555555";
        const std::string markup =
            "<?xml version=\"1.0\" encoding=\"UTF-8\"?><Markup><Topic Guid=\"" + rows[i].markupGuid +
            "\" TopicType=\"Issue\" TopicStatus=\"Open\"><Title>T" + std::to_string(i) +
            "</Title><CreationDate>2024-05-06T07:08:09Z</CreationDate><CreationAuthor>ana</CreationAuthor>"
            "<DocumentReference isExternal=\"false\"><ReferencedDocument>" +
            rows[i].document + "</ReferencedDocument></DocumentReference></Topic>" + viewpointsOf(view) + "</Markup>";
        entries.push_back({rows[i].folder + "/markup.bcf", markup});
        entries.push_back({rows[i].folder + "/viewpoint.bcfv", "<VisualizationInfo/>"});
        entries.push_back({rows[i].folder + "/snapshot.png", pngBytes(static_cast<char>('1' + i))});
    }
    const std::wstring source = folder.file(L"hostile.bcf");
    writeArchive(source, entries);
    importFrom(source);

    // Each topic is kept under its folder's GUID, and what it refers to is read.
    const std::map<std::wstring, TopicFacts> imported = topicFacts(container());
    // Four records for four folders: no topic was lost and no two fell together under one GUID.
    ASSERT_EQ(imported.size(), std::size(rows));
    for (size_t i = 0; i < std::size(rows); ++i) {
        const auto found = imported.find(utf8ToWide(rows[i].folder));
        ASSERT_NE(found, imported.end()) << rows[i].folder;
        EXPECT_EQ(found->second.title, L"T" + std::to_wstring(i));
        ASSERT_EQ(found->second.documents.size(), 1u);
    }
    // Entry 0 is the version document and each topic has three entries, so entry 4 is the markup
    // of the second topic. The first topic's reference goes one folder up and then into the second
    // one, and this is what it reaches within the archive.
    EXPECT_EQ(imported.at(utf8ToWide(kFirst)).documents[0], entries[4].second) << "the other topic's markup";
    EXPECT_EQ(imported.at(utf8ToWide(kSecond)).documents[0], pngBytes('2')) << "the topic's own picture";

    for (const FileFormat format : {FileFormat(FileFormat::bcf_2_1), FileFormat(FileFormat::bcf_2_0)}) {
        SCOPED_TRACE(format.code());
        const std::wstring path = exportTo(format, L"exported.bcf");
        const std::vector<std::string> names = entryList(path);
        const std::set<std::string> unique(names.begin(), names.end());
        // Names repeated in the archive make the set smaller than the list.
        EXPECT_EQ(unique.size(), names.size()) << "no entry written twice";
        for (const std::string& name : names) {
            EXPECT_EQ(name.find(".."), std::string::npos) << name;
            EXPECT_EQ(name.find(':'), std::string::npos) << name;
            EXPECT_EQ(name.find('\\'), std::string::npos) << name;
            const std::string top = name.substr(0, name.find('/'));
            // An entry may lie at the root, under Documents, or under one of the four folder
            // GUIDs. No other folder may come from what a markup said.
            const bool ours = name.find('/') == std::string::npos || top == "Documents" ||
                              std::any_of(std::begin(rows), std::end(rows), [&](const auto& row) { return row.folder == top; });
            EXPECT_TRUE(ours) << name;
        }
        const auto written = archiveEntries(path);
        for (size_t i = 0; i < std::size(rows); ++i) {
            EXPECT_EQ(written.at(rows[i].folder + "/snapshot.png"), pngBytes(static_cast<char>('1' + i)));
            // The GUID in the written markup must agree with the folder it lies in, whatever the
            // markup that was read had said.
            EXPECT_NE(written.at(rows[i].folder + "/markup.bcf").find("Guid=\"" + rows[i].folder + "\""),
                      std::string::npos);
        }

        // Read again, every topic is as it was.
        importFrom(path);
        // Compared with the first import. The second format then exports what this one has read
        // back, so a loss in the first round would show in the next one too.
        EXPECT_TRUE(topicFacts(container()) == imported);
    }
}

TEST_F(Bcf, SavesAndExportsLeaveTheTopicsAsTheyWere)
{
    fillContainer();
    Topic& topic = *container().topicAt(0);
    // A document whose name the container and the archive cannot take.
    topic.DocumentReferences[1].InternalName = topic.Guid + L"\\markup.bcf";
    const std::wstring document = topic.DocumentReferences[1].InternalName;
    const std::wstring bitmap = topic.viewpoint()->Bitmaps[0].reference;
    // A topic kept as its picture alone.
    Topic* picture = container().newTopic();
    picture->Title = L"Picture";
    // The picture is handed to the container for this topic, without making a view. The topic's
    // viewpoint stays null before and after the export.
    container().setSnapshot(picture, streamOf(pngBytes('p')));

    // The plugin's own file is saved and a BCF archive exported before anything is checked, so
    // changes made by either would show.
    ASSERT_TRUE(plugin->saveContainerFile(folder.file(L"topics.rmk")));
    const auto written = archiveEntries(exportTo(FileFormat::bcf_2_1, L"topics.bcf"));

    EXPECT_EQ(topic.DocumentReferences[1].InternalName, document);
    EXPECT_EQ(topic.viewpoint()->Bitmaps[0].reference, bitmap);
    EXPECT_EQ(picture->viewpoint(), nullptr);
    EXPECT_EQ(bytesOf(container().snapshotStream(picture)), pngBytes('p'));
    // Without a model the picture still goes with the topic.
    EXPECT_EQ(written.at(wideToUtf8(picture->Guid) + "/snapshot.png"), pngBytes('p'));
    // Of the name with the folder only the last part is used, and it goes under Documents. The
    // markup of the topic is a separate entry.
    EXPECT_EQ(written.at("Documents/markup.bcf"), "%PDF-1.4 plan");
}

namespace {

// Gives 22 characters, the length of an IFC GUID, as long as n is a single digit. The last two are
// 0 and the digit, so object 3 ends in 03.
std::wstring modelGuid(int n) { return L"2O2Fr$t4X7Zf8NOew3FL0" + std::to_wstring(n); }

// The components part of an exported view, by the last two digits of each
// GUID: the default visibility and the exceptions of 2.1, or each listed
// component of 2.0 with its visibility and selection.
std::wstring componentsFacts(const std::string& visualization)
{
    const xml::Document document = xml::Document::parse(visualization);
    const xml::Node components = document.root().child(L"Components");
    std::wstring facts;
    // Only the 2.1 form has a Visibility element, and its presence chooses the branch. The text is
    // then the default and the exceptions, as in "default true: 03".
    if (const xml::Node visibility = components.child(L"Visibility")) {
        facts += L"default " + visibility.attribute(L"DefaultVisibility").value_or(L"?") + L":";
        for (const xml::Node& component : visibility.child(L"Exceptions").children())
            facts += L" " + component.attribute(L"IfcGuid").value_or(L"?").substr(20);
        return facts;
    }
    for (const xml::Node& component : components.children()) {
        // For 2.0 each component gives its two digits, v or h, and an s if it is selected: 01vs is
        // visible and selected, 01hs hidden and selected. An attribute that is absent reads as
        // hidden and as not selected.
        facts += component.attribute(L"IfcGuid").value_or(L"?").substr(20);
        facts += component.attribute(L"Visible").value_or(L"-") == L"true" ? L"v" : L"h";
        facts += component.attribute(L"Selected").value_or(L"-") == L"true" ? L"s " : L" ";
    }
    return facts;
}

} // namespace

TEST_F(Bcf, AnExportWithAModelWritesEachViewsVisibilityFromThatModel)
{
    // Objects 1 to 7, of which 5 has no representation.
    auto& objects = host::state().objects;
    // The host gets ids 101 to 107, with GUIDs ending in 01 to 07. Object 5 is there to show that
    // something without a representation never appears in a written view.
    for (int n = 1; n <= 7; ++n) {
        host::Object object;
        object.id = static_cast<HostId>(100 + n);
        object.ifcGuid = modelGuid(n);
        object.type = "IfcWall";
        object.represented = n != 5;
        objects.push_back(object);
    }
    host::state().modelFiles = {L"C:\\models\\m.ifc"};
    // Six objects can be seen. With four of them shown and two hidden, the shorter list is
    // written: visible by default, except 06 and 07. In the fourth case 5 is dropped, 3 is written
    // once and the order is that of the model. A view of the issue service is not turned round,
    // even with four of six hidden.
    const struct {
        const char* name;
        bool defaultVisible;
        std::vector<int> exceptions;
        bool bimcollab;
        const wchar_t* bcf21;
        const wchar_t* bcf20;
    } cases[] = {
        {"all visible, one hidden", true, {3}, false, L"default true: 03", L"01vs 02v 04v 06v 07v "},
        {"all hidden, two shown", false, {1, 2}, false, L"default false: 01 02", L"01vs 02v "},
        {"hidden with most shown turns round", false, {1, 2, 3, 4}, false, L"default true: 06 07",
         L"01vs 02v 03v 04v "},
        {"unrepresented and repeated exceptions", true, {5, 3, 3, 2}, false, L"default true: 02 03",
         L"01vs 04v 06v 07v "},
        {"selection alone", true, {}, false, L"default true:", L"01vs 02v 03v 04v 06v 07v "},
        {"the issue service's view lists the hidden ones", true, {1, 2, 3, 4}, true,
         L"default true: 01 02 03 04", L"06v 07v 01hs "},
    };
    std::vector<std::wstring> guids;
    for (const auto& c : cases) {
        Topic* topic = container().newTopic();
        guids.push_back(topic->Guid);
        auto* view = new Viewpoint(newGuidText(true), plugin->handle, FileFormat::bcf_2_1);
        view->DefaultVisibility = c.defaultVisible;
        for (int n : c.exceptions)
            view->ExceptionGuids.push_back(modelGuid(n));
        // Object 1 is selected in every view. In the last case it is hidden as well, and the 2.0
        // list still has to name it, as its selection would otherwise be lost.
        view->SelectionGuids = {modelGuid(1)};
        view->BimcollabView = c.bimcollab;
        topic->setViewpoint(view);
    }
    // As after a load of our own container: both formats normalise.
    container().fileFormat = FileFormat::comments_2;
    for (const FileFormat format : {FileFormat(FileFormat::bcf_2_1), FileFormat(FileFormat::bcf_2_0)}) {
        SCOPED_TRACE(format.code());
        const auto written = archiveEntries(exportTo(format, L"model.bcf"));
        for (size_t i = 0; i < std::size(cases); ++i) {
            SCOPED_TRACE(cases[i].name);
            const std::string entry = wideToUtf8(guids[i]) + "/viewpoint.bcfv";
            ASSERT_EQ(written.count(entry), 1u);
            EXPECT_EQ(componentsFacts(written.at(entry)), format.isBcf21() ? cases[i].bcf21 : cases[i].bcf20);
            // The view stays as it was.
            const Viewpoint& view = *container().topicAt(i)->viewpoint();
            // The shorter form belongs to the archive only. The default, the exceptions with their
            // repeats, and the empty id lists of the view must be as they were set, also for the
            // second format, which exports the same views.
            EXPECT_EQ(view.DefaultVisibility, cases[i].defaultVisible);
            EXPECT_EQ(view.ExceptionGuids.size(), cases[i].exceptions.size());
            EXPECT_TRUE(view.VisibleIds.empty() && view.HiddenIds.empty());
        }
    }
}

TEST_F(Bcf, ModelEntriesAreOfferedOnceAndNeverExtractedOutsideTheirFolder)
{
    const fs::path temporary = fs::path(plugin->dataFolder()) / "IfcFiles_TMP";
    // The ending counts in any letters, and the four characters .ifc are enough for a name, while
    // ifc without the dot is not offered. An entry that leads out of the folder is asked about but
    // not extracted, even after a yes.
    const struct {
        const char* name;
        Entries entries;
        int answer;
        bool asked;
        const wchar_t* loaded; // under IfcFiles_TMP, or null
    } cases[] = {
        {"first model in archive order", {{"a.IFC", "ISO-10303-21;A"}, {"b.ifc", "B"}}, IDYES, true, L"a.IFC"},
        {"answered no", {{"a.ifc", "A"}, {"b.ifc", "B"}}, IDNO, true, nullptr},
        {"the name .ifc alone", {{".ifc", "A"}}, IDYES, true, L".ifc"},
        {"too short", {{"ifc", "A"}}, IDYES, false, nullptr},
        {"leading out of the folder", {{"../../evil.ifc", "A"}}, IDYES, true, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::wstring path = folder.file(L"model.bcf");
        Entries entries = c.entries;
        entries.push_back({"bcf.version", "<Version VersionId=\"2.1\"/>"});
        writeArchive(path, entries);
        ui.boxes.clear();
        ui.answers = {c.answer};
        host::state().calls.clear();
        // Reset before each import, so that a value left from the case before cannot answer for
        // this one.
        PluginTestAccess::keepDocumentOnNextLoad(*plugin) = false;
        importFrom(path);
        ui.answers.clear();
        // Only the first box is looked at: the question about the model comes before anything
        // else, and the question icon tells it from a warning.
        const bool asked = !ui.boxes.empty() && (ui.boxes[0].flags & MB_ICONMASK) == MB_ICONQUESTION;
        EXPECT_EQ(asked, c.asked);
        if (c.loaded) {
            const std::wstring target = (temporary / c.loaded).wstring();
            EXPECT_EQ(host::state().modelPath, target);
            EXPECT_TRUE(fs::exists(target));
            // The flag is set when a model was really handed to the host. In the other cases it
            // must stay off, or the next model loaded would meet the document of this one.
            EXPECT_TRUE(PluginTestAccess::keepDocumentOnNextLoad(*plugin));
        } else {
            EXPECT_FALSE(PluginTestAccess::keepDocumentOnNextLoad(*plugin));
        }
    }
    EXPECT_FALSE(fs::exists(fs::path(plugin->dataFolder()).parent_path().parent_path() / "evil.ifc"));
}

// A model that the topics also name as their document is inflated and
// charged once: the host gets a copy of the document's file, however far a
// second inflate would take the archive past what it may give, and nothing
// but the question is shown.
TEST_F(Bcf, AModelTheTopicsNameAsTheirDocumentIsInflatedOnce)
{
    // A little over 40 MB of one letter, which packs to almost nothing. The budget is then close
    // to 64 MB: one unpacking fits, two would need 80 MB.
    const std::string model = "ISO-10303-21;\n" + std::string(40u << 20, 'm');
    // The reference goes up from the topic's folder into Documents, so both topics name the very
    // entry that is offered as the model.
    const std::string reference = "<DocumentReference isExternal=\"false\"><ReferencedDocument>"
                                  "../Documents/Model.ifc</ReferencedDocument></DocumentReference>";
    const char* const guids[] = {"0a000000-0000-4000-8000-000000000001", "0a000000-0000-4000-8000-000000000002"};
    Entries entries = {{"bcf.version", "<Version VersionId=\"2.1\"/>"}, {"Documents/Model.ifc", model}};
    for (const char* guid : guids)
        entries.push_back({std::string(guid) + "/markup.bcf",
                           std::string("<Markup><Topic Guid=\"") + guid + "\"><Title>T</Title>" + reference +
                               "</Topic></Markup>"});
    const std::wstring path = folder.file(L"shared model.bcf");
    writeArchive(path, entries);
    // Guards the test: if the budget ever allowed two unpackings, a second one would no longer be
    // noticed.
    ASSERT_GT(model.size() * 2, Zip_File::defaultBudget(fs::file_size(fs::path(path))));
    ui.boxes.clear();
    ui.answers = {IDYES};
    importFrom(path);
    ui.answers.clear();
    ASSERT_FALSE(ui.boxes.empty());
    EXPECT_EQ(ui.boxes[0].text, L"message.OpenIfcFromBCFQuestion");
    EXPECT_EQ(ui.boxes.size(), 1u) << wideToUtf8(ui.boxes.back().text);
    // The folder of the entry is kept below the target folder.
    const fs::path target = fs::path(plugin->dataFolder()) / "IfcFiles_TMP" / "Documents" / "Model.ifc";
    EXPECT_EQ(host::state().modelPath, target.wstring());
    ASSERT_TRUE(fs::exists(target));
    EXPECT_EQ(fs::file_size(target), model.size());
    ASSERT_EQ(container().topicCount(), 2);
    for (int n = 0; n < 2; ++n) {
        const Topic& topic = *container().topicAt(static_cast<size_t>(n));
        // Each topic has its own reference, and both must lead to a file of the full size, though
        // the bytes were unpacked once.
        ASSERT_EQ(topic.DocumentReferences.size(), 1u);
        ASSERT_FALSE(topic.DocumentReferences[0].LocalPath.empty());
        EXPECT_EQ(fs::file_size(fs::path(topic.DocumentReferences[0].LocalPath)), model.size());
    }
}

TEST_F(Bcf, TrackingRemembersEveryImportedTopic)
{
    fillContainer();
    const std::wstring path = exportTo(FileFormat::bcf_2_1, L"tracked.bcf");
    // Nothing may be tracked beforehand. The same archive is then imported twice, and only the
    // import with the flag set may add the two topics.
    ASSERT_TRUE(plugin->trackedTopicGuids().empty());
    importFrom(path, false);
    EXPECT_TRUE(plugin->trackedTopicGuids().empty());
    importFrom(path, true);
    EXPECT_EQ(plugin->trackedTopicGuids(),
              (std::set<::Guid>{L"7ddc3ef0-0ab7-43f1-918a-45e38b42369c", L"d1068c81-af04-4546-b63c-348810f6c716"}));
}

namespace {

// Beside a running issue-server plugin, which hands over its archives by
// its command file.
class BcfFromIssueServer : public Bcf {
protected:
    // Set in the constructor, as this runs before SetUp, which reads the flag when it loads the
    // plugin.
    BcfFromIssueServer() { issueServer = true; }

    void SetUp() override
    {
        Bcf::SetUp();
        // The path comes from the plugin and does not lie in the temporary folder of the test.
        // What stands there is therefore kept and put back afterwards.
        commandFile = plugin->commandFilePath();
        fs::create_directories(fs::path(commandFile).parent_path());
        if (fs::exists(commandFile))
            keptCommandFile = readBytes(commandFile);
    }

    void TearDown() override
    {
        // The kept content is written back, and where there was no file the one made by the test
        // is removed. This happens before the base class takes down its part.
        if (keptCommandFile)
            writeBytes(commandFile, *keptCommandFile);
        else
            fs::remove(commandFile);
        Bcf::TearDown();
    }

    // The command goes into the file and the message only tells the plugin to look, so the file
    // must be written first. The message itself carries nothing.
    void answer(const std::string& content)
    {
        writeBytes(commandFile, content);
        viewer::PluginMessage empty{};
        plugin->on_plugin_message(L"syncora.dll", &empty);
    }

    std::wstring commandFile;
    std::optional<std::string> keptCommandFile;
};

} // namespace

// The issue server may write a topic's GUID in other letters when it hands
// the topic back: the topic it imported stays one it tracks, whose update
// the window offers.
TEST_F(BcfFromIssueServer, ATopicReopenedInOtherLettersStaysTracked)
{
    const std::string guid = "5e1f0000-2222-4333-8444-00000000abcd";
    const auto markup = [](const std::string& guid, const char* title) {
        return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Markup><Topic Guid=\"" + guid +
               "\" TopicType=\"Issue\" TopicStatus=\"Open\"><Title>" + title +
               "</Title><CreationDate>2024-05-06T07:08:09Z</CreationDate><CreationAuthor>ana</CreationAuthor>"
               "</Topic></Markup>";
    };
    const struct {
        const char* name;
        std::string reopened;
    } cases[] = {
        {"upper-case", "5E1F0000-2222-4333-8444-00000000ABCD"},
        {"mixed letters", "5E1f0000-2222-4333-8444-00000000abCD"},
        {"the same letters", guid},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Every round starts with an import of the same topic in small letters, which replaces
        // what the round before has left.
        const std::wstring imported = folder.file(L"imported.bcf");
        writeArchive(imported, {{"bcf.version", "<Version VersionId=\"2.1\"/>"},
                                {guid + "/markup.bcf", markup(guid, "Imported")}});
        ui.answers = {IDYES}; // the open topics replaced
        // The command is on the first line and the path of the archive, in UTF-8, on the second.
        answer("import\n" + wideToUtf8(imported));
        ASSERT_EQ(container().topicCount(), 1);

        const std::wstring reopened = folder.file(L"reopened.bcf");
        writeArchive(reopened, {{"bcf.version", "<Version VersionId=\"2.1\"/>"},
                                {c.reopened + "/markup.bcf", markup(c.reopened, "Reopened")}});
        // The handed-back archive spells the GUID in the folder name and in the markup alike, so
        // it agrees with itself and differs only from what was imported.
        answer("reopen\n" + wideToUtf8(reopened));
        ASSERT_EQ(container().topicCount(), 1) << "replaced, not added";
        const Topic& topic = *container().topicAt(0);
        EXPECT_EQ(topic.Title, L"Reopened");
        EXPECT_EQ(topic.Guid.text(), utf8ToWide(c.reopened));
        // What the topics window asks when the topic is chosen, to offer its update.
        EXPECT_EQ(plugin->trackedTopicGuids().count(topic.Guid), 1u);
    }
}

// --- the public sample archives ---------------------------------------------------------

class BcfSamples : public Bcf {
protected:
    // The plugin is loaded first even when the samples are missing: the
    // tear-down that follows a skip unloads it.
    void SetUp() override
    {
        Bcf::SetUp();
        // Skipping in SetUp keeps the test body from running at all, so a project without the
        // samples does not fail.
        if (!fs::is_directory(fs::path(REMARKON_TESTDATA) / "bcf-xml" / "cases"))
            GTEST_SKIP() << "the BCF sample archives are not beside the project";
    }

    static std::wstring sample(const std::string& relative)
    {
        return (fs::path(REMARKON_TESTDATA) / "bcf-xml" / "cases" / relative).wstring();
    }
};

TEST_F(BcfSamples, EveryArchiveReadsWithoutErrorsOrWarnings)
{
    int archives = 0;
    for (const char* version : {"v2.0", "v2.1"}) {
        for (const auto& entry : fs::recursive_directory_iterator(fs::path(REMARKON_TESTDATA) / "bcf-xml" / "cases" /
                                                                  version)) {
            // The walk through the folders also yields the folders themselves, which are no
            // archives.
            if (!entry.is_regular_file())
                continue;
            SCOPED_TRACE(entry.path().string());
            ui.boxes.clear();
            importFrom(entry.path().wstring());
            ++archives;
            // Views left out of a topic, or named in its markup only, are what
            // the format allows: nothing to tell. Only the model is offered.
            for (const ShownBox& box : ui.boxes)
                EXPECT_EQ(box.flags & MB_ICONMASK, UINT(MB_ICONQUESTION)) << wideToUtf8(box.text);
            EXPECT_GT(container().topicCount(), 0);
            // The fourth character of the folder name tells the version: v2.0 has a 0 there, v2.1
            // a 1.
            EXPECT_EQ(container().fileFormat, FileFormat(version[3] == '0' ? FileFormat::bcf_2_0 : FileFormat::bcf_2_1));
        }
    }
    // Without this a samples folder with nothing in it would pass, as the loop would have nothing
    // to check.
    EXPECT_GT(archives, 40);
}

TEST_F(BcfSamples, MaximumInformation)
{
    // One sample of each version, with the topic to look for and the one it is related to. The
    // type is written out in the first entry, and the second takes it from there.
    for (const auto& [archive, guid, related] :
         {std::tuple<const char*, const wchar_t*, const wchar_t*>{
              "v2.0/Markup/MaximumInformation/MaximumInformation.bcfzip", L"63e78882-7c6a-4bf7-8982-fc478afb9c97",
              L"5019d939-62a4-45d9-b205-fab602c98fe8"},
          {"v2.1/Markup/MaximumInformation/MaximumInformation.bcf", L"7ddc3ef0-0ab7-43f1-918a-45e38b42369c",
           L"d1068c81-af04-4546-b63c-348810f6c716"}}) {
        SCOPED_TRACE(archive);
        // The sample holds a model, so the question is answered with no and the test goes on with
        // the topics alone.
        ui.answers = {IDNO};
        importFrom(sample(archive));
        // The model question comes before anything else, naming the entry.
        ASSERT_FALSE(ui.boxes.empty());
        EXPECT_EQ(ui.boxes[0].flags & MB_ICONMASK, UINT(MB_ICONQUESTION));
        EXPECT_EQ(ui.boxes[0].text, L"message.OpenIfcFromBCFQuestion");
        EXPECT_EQ(errorBoxes(ui), 0);

        Topic* topic = container().topicByGuid(guid);
        ASSERT_NE(topic, nullptr);
        EXPECT_EQ(topic->Title, L"Maximum Content");
        EXPECT_FALSE(topic->Labels.empty());
        ASSERT_EQ(topic->RelatedTopics.size(), 1u);
        EXPECT_EQ(topic->RelatedTopics[0], ::Guid(related));
        EXPECT_EQ(topic->viewpoints().size(), 3u);
        EXPECT_FALSE(topic->comments.empty());
        // At least one comment has to lead to a view. The samples differ in which one, so only the
        // number is looked at.
        int linked = 0;
        for (const auto& comment : topic->comments)
            linked += comment->viewpoint() != nullptr;
        EXPECT_GT(linked, 0);
        EXPECT_FALSE(container().valueLists[0].empty());
        // Bitmaps named relative to the topic's folder bring their pictures.
        size_t bitmaps = 0, pictures = 0;
        for (const auto& [guid, viewpoint] : topic->viewpoints())
            for (const Bitmap& bitmap : viewpoint->Bitmaps) {
                ++bitmaps;
                pictures += !bitmap.image.bytes().empty();
            }
        // Every bitmap must have brought its bytes: equal counts mean that none was left empty.
        EXPECT_EQ(pictures, bitmaps);
    }
}

TEST_F(BcfSamples, HiddenComponentsAfterASelectedOneStayHidden)
{
    // Its first component is only selected; four later ones are hidden.
    importFrom(sample("v2.0/Markup/MultipleFilesInHeader/MultipleFilesInHeader.bcfzip"));
    ASSERT_EQ(container().topicCount(), 1);
    const Viewpoint* view = container().topicAt(0)->viewpoint();
    ASSERT_NE(view, nullptr);
    EXPECT_TRUE(view->DefaultVisibility);
    // Components are visible by default in this view, so the exceptions are the hidden ones. The
    // four must all be there although a component that is only selected comes before them.
    EXPECT_EQ(view->ExceptionGuids, (std::vector<std::wstring>{L"3VFVgZuu9FQuS2Mqppb_Sx", L"1bbI761TbBCOoIa5Kt6PXt",
                                                               L"1m5wAJelDFdhn6qBdOGjos", L"1E8YkwPMfB$h99jtn_uAjI"}));
    EXPECT_EQ(view->SelectionGuids, (std::vector<std::wstring>{L"0VSwrt2fv2LwdJyikI8wPj", L"32HeOfyn55zOiSkf6rlfHs"}));
}

TEST_F(BcfSamples, InternalPdfDocumentIsExtracted)
{
    importFrom(sample("v2.0/Markup/PDFFile/PDFFile.bcfzip"));
    EXPECT_EQ(errorBoxes(ui), 0);
    ASSERT_EQ(container().topicCount(), 1);
    const Topic& topic = *container().topicAt(0);
    const auto internal = std::find_if(topic.DocumentReferences.begin(), topic.DocumentReferences.end(),
                                       [](const DocumentReference& r) { return !r.isExternal; });
    ASSERT_NE(internal, topic.DocumentReferences.end());
    ASSERT_FALSE(internal->LocalPath.empty());
    // The exact size shows that the document was extracted in full.
    EXPECT_EQ(fs::file_size(internal->LocalPath), 195562u);
}

TEST_F(BcfSamples, OpeningTheSampleModelHandsItToTheHost)
{
    ui.answers = {IDYES};
    importFrom(sample("v2.1/Markup/MaximumInformation/MaximumInformation.bcf"));
    const fs::path target = fs::path(plugin->dataFolder()) / "IfcFiles_TMP" / "IfcPile_01.ifc";
    // The host is given the extracted copy under the plugin's data folder, not a path into the
    // archive.
    EXPECT_EQ(host::state().modelPath, target.wstring());
    EXPECT_EQ(fs::file_size(target), 796229u);
    EXPECT_GT(container().topicCount(), 0);
}

// --- every sample through an export to BCF 2.1 -----------------------------------------

namespace {

// What an exchange must keep of a container: texts compared exactly, numbers
// (which travel as 15-digit texts) compared with a tolerance.
struct ContainerFacts {
    // Both lists are filled in the same fixed order, so equal positions stand for the same fact in
    // two containers. A new fact has to be added for every view or topic alike, or behind its
    // count, to keep that so.
    std::vector<std::wstring> texts;
    std::vector<double> numbers;

    void text(const std::wstring& value) { texts.push_back(value); }
    void number(double value) { numbers.push_back(value); }
    // Takes an array by reference, so its length is known and every element is added without
    // passing a size.
    template <size_t N>
    void numbers3(const double (&values)[N])
    {
        for (double value : values)
            numbers.push_back(value);
    }
};

void viewFacts(const Viewpoint& view, ContainerFacts& facts)
{
    facts.text(L"view " + view.Guid);
    const std::string snapshot = bytesOf(view.Snapshot.get());
    // The size and a hash stand for the picture, which keeps a failure readable. Both sides are
    // hashed in the same run, so the hash need not be the same from one run to the next.
    facts.text(L"snapshot " + std::to_wstring(snapshot.size()) + L" " +
               std::to_wstring(std::hash<std::string>()(snapshot)));
    facts.text(L"default visibility " + std::to_wstring(view.DefaultVisibility));
    facts.text(L"hints " + std::to_wstring(view.SpacesVisible) + std::to_wstring(view.SpaceBoundariesVisible) +
               std::to_wstring(view.OpeningsVisible));
    for (const std::wstring& guid : view.SelectionGuids)
        facts.text(L"selected " + guid);
    for (const std::wstring& guid : view.ExceptionGuids)
        facts.text(L"exception " + guid);
    for (const auto& [colour, guids] : view.Coloring)
        for (const std::wstring& guid : guids)
            facts.text(L"colour " + Viewpoint::colourToText(colour) + L" " + guid);
    const viewer::Camera& camera = view.Camera;
    facts.text(L"field of view " + std::to_wstring(camera.fieldOfView));
    facts.numbers3(camera.viewPoint);
    facts.numbers3(camera.direction);
    facts.numbers3(camera.upVector);
    facts.number(camera.scale);
    // The number of planes goes in among the texts, as do those of lines and bitmaps. A lost plane
    // is then named as such and does not only shift the numbers behind it.
    facts.text(L"planes " + std::to_wstring(view.ClippingPlanes.size()));
    for (const viewer::CuttingPlane& plane : view.ClippingPlanes) {
        facts.numbers3(plane.direction);
        facts.numbers3(plane.location);
    }
    facts.text(L"lines " + std::to_wstring(view.Lines.size()));
    for (const Line& line : view.Lines) {
        facts.numbers3(line.start);
        facts.numbers3(line.end);
    }
    facts.text(L"bitmaps " + std::to_wstring(view.Bitmaps.size()));
    for (const Bitmap& bitmap : view.Bitmaps)
        facts.text(L"bitmap bytes " + std::to_wstring(bitmap.image.bytes().size()));
}

ContainerFacts containerFacts(const CommentFile& container)
{
    ContainerFacts facts;
    // Sorted by GUID, because an import may put the topics in another order than the container had
    // before.
    std::map<std::wstring, const Topic*> topics;
    for (int32_t i = 0; i < container.topicCount(); ++i)
        topics[container.topicAt(static_cast<size_t>(i))->Guid] = container.topicAt(static_cast<size_t>(i));
    for (const auto& [guid, topic] : topics) {
        facts.text(L"topic " + guid + L" " + topic->Title);
        // The main view is noted apart from the list of views, so that a view which stays but is
        // no longer the main one is noticed.
        facts.text(L"main " + (topic->viewpoint() ? topic->viewpoint()->Guid.text() : std::wstring(L"none")));
        for (const auto& comment : topic->comments) {
            facts.text(L"comment " + comment->Guid + L" " + comment->Author + L": " + comment->Text);
            facts.text(L"comment view " +
                       (comment->viewpoint() ? comment->viewpoint()->Guid.text() : std::wstring(L"none")));
        }
        for (const auto& [viewGuid, view] : topic->viewpoints())
            viewFacts(*view, facts);
    }
    return facts;
}

void expectSameFacts(const ContainerFacts& expected, const ContainerFacts& actual)
{
    EXPECT_EQ(expected.texts, actual.texts);
    // Ends the function when the numbers differ in length, as the loop below reads both lists at
    // the same positions.
    ASSERT_EQ(expected.numbers.size(), actual.numbers.size());
    // The tolerance grows with the number: for 25000 it is 0.000025, and below 1 it stays at
    // 0.000000001. A fixed one would be too strict for large coordinates.
    for (size_t i = 0; i < expected.numbers.size(); ++i)
        EXPECT_NEAR(expected.numbers[i], actual.numbers[i], 1e-9 * std::max(1.0, std::fabs(expected.numbers[i])))
            << "number " << i;
}

// A file name from an archive path and an entry, for the schema check's folder.
std::string flatName(const fs::path& archive, const std::string& entry)
{
    // The folder of the archive below cases comes first, without the archive's own file name, then
    // the entry. The folder v2.1/Markup/A and the entry x/markup.bcf give
    // v2.1_Markup_A_x_markup.bcf.
    const fs::path cases = fs::path(REMARKON_TESTDATA) / "bcf-xml" / "cases";
    std::string name = archive.parent_path().lexically_relative(cases).generic_string() + "_" + entry;
    for (char& c : name)
        if (c == '/' || c == ' ')
            c = '_';
    return name;
}

bool perspectiveFieldOfViewOutsideSchema(const std::string& visualization)
{
    const xml::Document document = xml::Document::parse(visualization);
    const xml::Node field = document.root().child(L"PerspectiveCamera").child(L"FieldOfView");
    // A view with another kind of camera, or with none, has no such field and is not sorted out.
    if (!field)
        return false;
    const double value = std::wcstod(field.text().c_str(), nullptr);
    // Both ends of the range still belong to the schema: 45 and 60 stay with the other documents,
    // 44.9 does not.
    return value < 45 || value > 60;
}

} // namespace

TEST_F(BcfSamples, EveryArchiveKeepsItsTopicsAndViewsThroughAnExportToBcf21)
{
    // The written documents stay behind for the schema check of scripts/test;
    // views that keep a field of view from the source outside the 2.1 range
    // go to a folder of their own.
    const fs::path out = fs::path(REMARKON_BCFV_OUT) / "samples";
    const fs::path kept = fs::path(REMARKON_BCFV_OUT) / "samples-kept";
    // Both folders are emptied, so that documents from an earlier run are not checked again.
    fs::remove_all(out);
    fs::remove_all(kept);
    fs::create_directories(out);
    fs::create_directories(kept);
    int archives = 0;
    // BCF 3.0 archives are read through the 2.1 readers and written as 2.1.
    for (const char* version : {"v2.0", "v2.1", "v3.0"}) {
        for (const auto& entry :
             fs::recursive_directory_iterator(fs::path(REMARKON_TESTDATA) / "bcf-xml" / "cases" / version)) {
            if (!entry.is_regular_file())
                continue;
            SCOPED_TRACE(entry.path().string());
            ++archives;
            ui.boxes.clear();
            importFrom(entry.path().wstring());
            // Taken before the export and as a copy of plain values, because the import further
            // down replaces the topics it was read from.
            const ContainerFacts before = containerFacts(container());
            // Views are counted over all topics and compared with the visualization files in the
            // archive, so a view that is dropped or written twice is noticed even if its facts
            // would match.
            int views = 0;
            for (int32_t i = 0; i < container().topicCount(); ++i)
                views += static_cast<int>(container().topicAt(static_cast<size_t>(i))->viewpoints().size());

            const std::wstring path = exportTo(FileFormat::bcf_2_1, L"sample.bcf");
            EXPECT_EQ(errorBoxes(ui), 0) << (ui.boxes.empty() ? "" : wideToUtf8(ui.boxes.back().text));
            int written = 0;
            for (const auto& [name, bytes] : archiveEntries(path)) {
                const bool visualization = name.size() > 5 && name.substr(name.size() - 5) == ".bcfv";
                written += visualization;
                if (visualization || name.find("markup.bcf") != std::string::npos || name == "bcf.version" ||
                    name == "project.bcfp") {
                    // Asked only for view files, as the function expects the document of a view.
                    const bool keptValue = visualization && perspectiveFieldOfViewOutsideSchema(bytes);
                    writeBytes((keptValue ? kept : out) / flatName(entry.path(), name), bytes);
                }
            }
            EXPECT_EQ(written, views) << "every view is written";

            ui.boxes.clear();
            importFrom(path);
            EXPECT_EQ(errorBoxes(ui), 0);
            expectSameFacts(before, containerFacts(container()));
        }
    }
    EXPECT_GT(archives, 40);
}

// Every public sample without its version document reads as it does with
// it, and the guess names its version on one line, once. A few 2.0 samples
// hold nothing that 2.0 has alone (a topic with a title, dates and a camera):
// they are read as 2.1, which reads them alike.
TEST_F(BcfSamples, EveryArchiveReadsTheSameWithoutItsVersionDocument)
{
    // File names of the 2.0 samples for which the guess is expected to say 2.1. A sample that
    // starts to show something of 2.0 alone has to be taken off this list.
    const std::set<std::string> showNothingOf20 = {"ExternalBIMSnippet.bcfzip", "InternalBIMSnippet.bcfzip",
                                                   "MinimumInformation.bcfzip", "ExtensionSchema.bcfzip",
                                                   "OrthogonalCamera.bcfzip",   "PerspectiveCamera.bcfzip"};
    // The words of the one line that tells the guess, between its counts.
    const std::wstring one = utf8ToWide(englishTexts().at("message.Import.VersionGuessed.one"));
    // The singular text begins with its %s. The two characters are skipped, and the words up to
    // the next %s are what must be found in the box.
    const std::wstring guessed = one.substr(2, one.find(L"%s", 2) - 2);
    const std::wstring stripped = folder.file(L"stripped.bcf");
    int archives = 0;
    for (const char* version : {"v2.0", "v2.1", "v3.0"}) {
        for (const auto& entry :
             fs::recursive_directory_iterator(fs::path(REMARKON_TESTDATA) / "bcf-xml" / "cases" / version)) {
            if (!entry.is_regular_file())
                continue;
            SCOPED_TRACE(entry.path().string());
            ++archives;
            importFrom(entry.path().wstring());
            // The whole content and the exchanged facts are both noted: the first covers labels,
            // documents and statuses, the second cameras, planes and colours.
            const std::string withVersion = importedContent(container());
            const ContainerFacts facts = containerFacts(container());

            std::map<std::string, std::string> entries = archiveEntries(entry.path().wstring());
            // Exactly one entry must go. A sample without a version document would be the same
            // archive twice, and the comparison would show nothing.
            ASSERT_EQ(entries.erase("bcf.version"), 1u);
            // Only the entries are taken over, by name and content. The order is that of the map,
            // so the reading must not depend on how the sample was arranged.
            writeArchive(stripped, ZipEntries(entries.begin(), entries.end()));
            ui.boxes.clear();
            importFrom(stripped);
            EXPECT_EQ(importedContent(container()), withVersion);
            expectSameFacts(facts, containerFacts(container()));
            std::wstring said;
            for (const ShownBox& box : ui.boxes)
                said += box.text;
            // The v of the folder name is cut off, which gives 2.1 for v2.1. The listed file names
            // count only in the 2.0 folder, as other versions may have samples of the same name.
            const std::string name = std::string(version).substr(1) == "2.0" &&
                                             showNothingOf20.count(entry.path().filename().string())
                                         ? "2.1"
                                         : std::string(version).substr(1);
            const std::wstring line = L"bcf.version (BCF " + utf8ToWide(name) + L")";
            EXPECT_NE(said.find(line), std::wstring::npos) << wideToUtf8(said);
            // If the first and the last place of a text are the same, it stands there once.
            EXPECT_EQ(said.find(line), said.rfind(line)) << wideToUtf8(said);
            EXPECT_EQ(said.find(guessed), said.rfind(guessed)) << "said once";
        }
    }
    EXPECT_GT(archives, 60);
}

TEST_F(Bcf, AHostThatDoesNotTakeTheOfferedModelLeavesNoDocumentToKeep)
{
    const std::wstring path = folder.file(L"model.bcf");
    writeArchive(path, {{"a.ifc", "ISO-10303-21;A"}, {"bcf.version", "<Version VersionId=\"2.1\"/>"}});
    // The host is made to lack this one function, and the functions are then bound again, as the
    // change would not reach those already bound.
    host::state().missing.insert("load_ifc");
    resetHostApiForTests();
    bindHostApi(host::lookup);
    ui.answers = {IDYES};

    importFrom(path);

    // The answer was yes, but no model was taken. The flag must be off all the same, or the
    // document would be kept for whatever model is opened next.
    EXPECT_FALSE(PluginTestAccess::keepDocumentOnNextLoad(*plugin)) << "the next load is of another model";
    // The function is given back and bound again, lest the tests that follow run without it.
    host::state().missing.clear();
    resetHostApiForTests();
    bindHostApi(host::lookup);
}

TEST_F(Bcf, ADeclinedOrFailedImportLeavesTheOpenTopicsAndTheirDocuments)
{
    // The open topics came from an archive; their document is extracted.
    fillContainer();
    const std::wstring first = exportTo(FileFormat::bcf_2_1, L"topics.bcf");
    importFrom(first);
    ASSERT_EQ(container().topicCount(), 2);
    // The topic with the document.
    const auto documented = [this]() -> Topic* {
        for (int32_t i = 0; i < container().topicCount(); ++i)
            if (container().topicAt(static_cast<size_t>(i))->DocumentReferences.size() == 2)
                return container().topicAt(static_cast<size_t>(i));
        return nullptr;
    };
    Topic* open = documented();
    ASSERT_NE(open, nullptr);
    // The file that the first import extracted. The test follows this one path through an import
    // that is declined, one that fails and one that is taken.
    const std::wstring extracted = open->DocumentReferences.at(1).LocalPath;
    ASSERT_EQ(readBytes(extracted), "%PDF-1.4 plan");

    // An archive of the same name elsewhere, whose document differs.
    writeBytes(folder.path() / "plan.pdf", "%PDF-1.4 another plan");
    // The open topic points to the changed file just long enough to write the second archive, and
    // then back to its own. The new archive thus differs in its document alone.
    open->DocumentReferences.at(1).LocalPath = folder.file(L"plan.pdf");
    fs::create_directories(folder.path() / "other");
    const std::wstring second = exportTo(FileFormat::bcf_2_1, L"other\\topics.bcf");
    open->DocumentReferences.at(1).LocalPath = extracted;

    {
        // The reader has a block of its own, so it is gone before the next step opens or writes an
        // archive.
        FileVLFReader reader(second, FileFormat::bcf_2_1, L"");
        reader.usePrefix = false;
        // The last argument is asked whether the open topics may be replaced. Here it says no, so
        // the import returns false and must not have touched the extracted file by then.
        EXPECT_FALSE(plugin->importBcf(reader, false, [] { return false; }));
    }
    EXPECT_EQ(documented(), open);
    EXPECT_EQ(readBytes(extracted), "%PDF-1.4 plan") << "declined: the open document's file is untouched";

    // Failing after the question (here while the archive's model is
    // offered): the user's topics stay too, and one box says so.
    {
        const std::wstring withModel = folder.file(L"model.bcf");
        writeArchive(withModel, {{"a.ifc", "ISO-10303-21;A"},
                                 {"bcf.version", "<Version VersionId=\"2.1\"/>"},
                                 {"0a1b2c3d-0000-4000-8000-000000000001/markup.bcf",
                                  "<Markup><Topic Guid=\"0a1b2c3d-0000-4000-8000-000000000001\"><Title>T</Title>"
                                  "</Topic></Markup>"}});
        FileVLFReader reader(withModel, FileFormat::bcf_2_1, L"");
        reader.usePrefix = false;
        ui.boxes.clear();
        // Runs while a box is shown and throws there. It takes itself off first, as the second
        // box, which reports the failure, would otherwise throw again.
        ui.whileShown = [this] {
            ui.whileShown = nullptr;
            throw std::bad_alloc();
        };
        EXPECT_FALSE(plugin->importBcf(reader, false, [] { return true; }));
        ui.whileShown = nullptr;
        EXPECT_EQ(ui.boxes.size(), 2u) << "the question, then what went wrong";
    }
    // The user had agreed to the replacement, yet the import did not finish. The topics and the
    // document must be those from before it.
    EXPECT_EQ(documented(), open);
    EXPECT_EQ(container().topicCount(), 2);
    EXPECT_EQ(readBytes(extracted), "%PDF-1.4 plan");

    // Taken: the new document's file is where the open document's was.
    {
        FileVLFReader reader(second, FileFormat::bcf_2_1, L"");
        reader.usePrefix = false;
        // The same archive as in the declined import, now accepted. That it can still be read in
        // full shows that the earlier attempt left nothing in its way.
        EXPECT_TRUE(plugin->importBcf(reader, false, [] { return true; }));
    }
    ASSERT_NE(documented(), nullptr);
    const std::wstring taken = documented()->DocumentReferences.at(1).LocalPath;
    EXPECT_EQ(taken, extracted) << "its working folder was moved into place";
    EXPECT_EQ(readBytes(taken), "%PDF-1.4 another plan");
}
