// The names of the entries in our own container: made from GUIDs and an
// index, never taken from a file as they stand, so that nothing an imported
// archive names can take the place of another entry; each picture stored
// once; a container written before still reads.
#include "unit/Archive_files.h"
#include "unit/Plugin_fixture.h"
#include "unit/Png_fixture.h"
#include "unit/Scripted_ui.h"
#include "unit/Standin_calls.h"
#include "unit/Temp_folder.h"

#include "framework/Helpfunctions.h"
#include "framework/Import_report.h"
#include "model/Documentreference.h"
#include "model/Viewpoint.h"
#include "storage/Document_extraction.h"
#include "storage/Entry_names.h"
#include "storage/Vlf.h"
#include "storage/Zip.h"

#include <filesystem>
#include <fstream>
#include <map>
#include <set>

namespace fs = std::filesystem;

namespace {

const std::wstring kTopic = L"7ddc3ef0-0ab7-43f1-918a-45e38b42369c";
const std::wstring kView = L"11111111-2222-4333-8444-555555555555";

using Entries = std::vector<std::pair<std::string, std::string>>;

std::string bytesText(const vcl::MemoryStream* stream)
{
    return stream ? std::string(stream->bytes().begin(), stream->bytes().end()) : std::string("none");
}

std::string readFile(const std::wstring& path)
{
    std::ifstream in(fs::path(path), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

enum class Home { Project, File };

class ContainerEntries : public LoadedPluginTest {
protected:
    void SetUp() override
    {
        LoadedPluginTest::SetUp();
        load();
    }

    CommentFile& file() { return *plugin->document(); }

    // The next session: a fresh plugin in the same host, which keeps its
    // model and its project's sub-files.
    void restart()
    {
        plugin->on_plugin_unload();
        plugin->vcl_ks::PluginBase::on_plugin_unload();
        setLibraryTranslateCallback(nullptr);
        plugin.reset();
        plugin = std::make_unique<TestablePlugin>();
        g_plugin = plugin.get();
        load();
    }

    void useModel(bool withModel)
    {
        if (withModel) {
            std::wstring error;
            ASSERT_TRUE(host::loadModel(kSampleModel, error)) << wideToUtf8(error);
        } else {
            host::state().objects.clear();
            host::state().modelFiles.clear();
        }
        host::state().fileWasAdded = false;
    }

    void save(Home home)
    {
        if (home == Home::Project) {
            host::state().subFiles.clear();
            plugin->on_model_save_v2();
        } else {
            ASSERT_TRUE(plugin->saveContainerFile(temp.file(L"topics.rmk")));
        }
    }

    // The entries of the last save, by name as written.
    std::map<std::wstring, std::string> saved(Home home)
    {
        std::map<std::wstring, std::string> entries;
        if (home == Home::Project) {
            for (const auto& [name, bytes] : host::state().subFiles)
                entries[name] = std::string(bytes.begin(), bytes.end());
        } else {
            // Without "remarkon/", with the separator the writer gave.
            for (const auto& [name, bytes] : archiveEntries(temp.file(L"topics.rmk")))
                entries[toBackslashes(utf8ToWide(name.substr(9)))] = bytes;
        }
        return entries;
    }

    void reopen(Home home)
    {
        if (home == Home::File) {
            restart();
            plugin->openContainerFile(temp.file(L"topics.rmk"));
            return;
        }
        // The project file as the host keeps it: our entries in a folder of
        // their own, where internal documents are looked for.
        const std::wstring project = temp.file(L"house.VLF");
        FileVLFWriter writer(project, FileFormat::comments_2, L"remarkon\\", true);
        for (const auto& [name, bytes] : host::state().subFiles) {
            ASSERT_TRUE(writer.open(name.c_str()));
            ASSERT_TRUE(writer.write(bytes.data(), static_cast<int32_t>(bytes.size())));
        }
        ASSERT_TRUE(writer.close());
        restart();
        host::state().modelPath = project;
        plugin->on_model_load_v2(0);
    }

    void importArchive(const Entries& entries)
    {
        const std::wstring path = temp.file(L"import.bcf");
        writeArchive(path, entries);
        importBcfFile(*plugin, path);
    }

    std::vector<std::wstring> errors() const
    {
        std::vector<std::wstring> texts;
        for (const ShownBox& box : ui.boxes)
            if ((box.flags & MB_ICONMASK) == MB_ICONERROR || (box.flags & MB_ICONMASK) == MB_ICONWARNING)
                texts.push_back(box.text);
        return texts;
    }

    ScriptedUi ui;
    TempFolder temp;
};

const std::string kTopicA = "5019d939-62a4-45d9-b205-fab602c98fe8";
const std::string kTopicB = "6a2e4b9c-1111-4222-8333-444455556666";

std::string markupOf(const std::string& guid, const std::string& inside, const std::string& after)
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?><Markup><Topic Guid=\"" + guid +
           "\" TopicType=\"Issue\" TopicStatus=\"Open\"><Title>" + guid.substr(0, 4) +
           "</Title><CreationDate>2024-05-06T07:08:09Z</CreationDate><CreationAuthor>ana</CreationAuthor>" + inside +
           "</Topic>" + after + "</Markup>";
}

// A view that names no fixed file, so no topic shows it.
std::string unlinkedView(const std::string& guid)
{
    return "<Viewpoints Guid=\"" + guid + "\"><Viewpoint>v_" + guid + ".bcfv</Viewpoint></Viewpoints>";
}

std::string visualizationWithBitmap(const std::string& reference)
{
    return "<VisualizationInfo><Components/><Bitmap><Bitmap>PNG</Bitmap><Reference>" + reference +
           "</Reference><Location><X>0</X><Y>0</Y><Z>0</Z></Location><Normal><X>0</X><Y>0</Y><Z>1</Z></Normal>"
           "<Up><X>0</X><Y>1</Y><Z>0</Z></Up><Height>1</Height></Bitmap></VisualizationInfo>";
}

} // namespace

TEST(EntryNames, AreMadeFromGuidsAndAnIndex)
{
    const std::wstring comment = L"aaaaaaaa-bbbb-4ccc-8ddd-eeeeeeeeeeee";
    const struct {
        EntryKind kind;
        std::wstring guid, owner;
        size_t index;
        std::wstring from, expected;
    } cases[] = {
        {EntryKind::topicSnapshot, kTopic, L"", 0, L"", kTopic + L".png"},
        {EntryKind::topicViewState, kTopic, L"", 0, L"", kTopic + L".vs"},
        {EntryKind::commentPicture, comment, L"", 0, L"", comment + L".png"},
        {EntryKind::commentEditedPicture, comment, L"", 0, L"", comment + L"_edited.png"},
        {EntryKind::commentViewState, comment, L"", 0, L"", comment + L".vs"},
        {EntryKind::viewFile, kTopic, kView, 0, L"", kTopic + L"\\viewpoint_" + kView + L".bcfv"},
        {EntryKind::viewSnapshot, kTopic, kView, 0, L"", kTopic + L"\\snapshot_" + kView + L".png"},
        {EntryKind::viewOriginalSnapshot, kTopic, kView, 0, L"", kTopic + L"\\org_snapshot_" + kView + L".png"},
        {EntryKind::bitmap, kTopic, kView, 3, L"x/pic.JPG", kTopic + L"/bitmap_" + kView + L"-3.JPG"},
        {EntryKind::bitmap, kTopic, comment, 0, L"../comments.xml", kTopic + L"/bitmap_" + comment + L"-0.xml"},
        {EntryKind::bitmap, kTopic, kView, 1, L"a.p:ng", kTopic + L"/bitmap_" + kView + L"-1"},
        // A document keeps a plain name of its own; anything else moves under
        // Documents, and an index keeps two of one name apart.
        {EntryKind::document, L"", L"", 0, L"Documents\\plan.pdf", L"Documents\\plan.pdf"},
        {EntryKind::document, L"", L"", 0, L"Requirements.pdf", L"Requirements.pdf"},
        {EntryKind::document, L"", L"", 2, L"Documents\\plan.pdf", L"Documents\\2\\plan.pdf"},
        {EntryKind::document, L"", L"", 0, L"..\\comments.xml", L"Documents\\comments.xml"},
        {EntryKind::document, L"", L"", 0, L"COMMENTS.XML", L"Documents\\COMMENTS.XML"},
        {EntryKind::document, L"", L"", 0, kTopic + L".png", L"Documents\\" + kTopic + L".png"},
        {EntryKind::document, L"", L"", 0, kTopic + L"/markup.bcf", L"Documents\\markup.bcf"},
        {EntryKind::document, L"", L"", 0, kTopic + L"\\snapshot_" + kView + L".png",
         L"Documents\\snapshot_" + kView + L".png"},
        {EntryKind::document, L"", L"", 0, kTopic + L"\\report.pdf", kTopic + L"\\report.pdf"},
        {EntryKind::document, L"", L"", 0, L"C:\\Windows\\win.ini", L"Documents\\win.ini"},
        {EntryKind::document, L"", L"", 0, L"\\\\server\\share\\a.txt", L"Documents\\a.txt"},
        {EntryKind::document, L"", L"", 0, L"a.txt:stream", L"Documents\\stream"},
        {EntryKind::document, L"", L"", 0, L"CON.txt", L"Documents\\_CON.txt"},
        {EntryKind::document, L"", L"", 0, L"x/..", L"Documents\\document"},
        {EntryKind::document, L"", L"", 0, L"", L"Documents\\document"},
        {EntryKind::document, L"", L"", 0, L"what?.pdf ", L"Documents\\what.pdf"},
        // What is kept beside a container that did not read is the plugin's.
        {EntryKind::document, L"", L"", 0, L"unread-container\\comments.xml", L"Documents\\comments.xml"},
        {EntryKind::document, L"", L"", 0, L"Unread-Container-2/plan.pdf", L"Documents\\plan.pdf"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(wideToUtf8(c.expected));
        EXPECT_EQ(entryName(c.kind, c.guid, c.owner, c.index, c.from), c.expected);
    }

    // A GUID that is none is never part of a name: a GUID made from it is,
    // the same each time and different for another text.
    for (const std::wstring& odd : {std::wstring(L"..\\..\\x"), std::wstring(L"comments"),
                                    std::wstring(L"{" + kTopic + L"}"), std::wstring(5000, L'a')}) {
        const std::wstring name = entryName(EntryKind::topicSnapshot, odd);
        ASSERT_EQ(name.size(), 40u);
        EXPECT_TRUE(isGuid(name.substr(0, 36)));
        EXPECT_EQ(name, entryName(EntryKind::topicSnapshot, odd));
        EXPECT_NE(name, entryName(EntryKind::topicSnapshot, odd + L"b"));
    }
    EXPECT_TRUE(isGuid(L"7DDC3EF0-0ab7-43f1-918a-45e38b42369c"));
    for (const wchar_t* text : {L"7ddc3ef0-0ab7-43f1-918a-45e38b42369", L"7ddc3ef0-0ab7-43f1-918a+45e38b42369c",
                                L"7ddc3ef0-0ab7-43f1-918a-45e38b42369g", L""})
        EXPECT_FALSE(isGuid(text)) << wideToUtf8(text);

    // A long name is cut, its extension kept.
    const std::wstring longName = safeFileName(std::wstring(300, L'n') + L".pdf");
    EXPECT_EQ(longName.size(), 120u);
    EXPECT_EQ(longName.substr(116), L".pdf");
}

// Documents of one name each get an entry of their own, numbered in turn,
// however many there are; a document named again keeps the entry it got.
TEST(DocumentEntryNames, DocumentsOfOneNameAreNumberedInTurn)
{
    DocumentEntries entries;
    EXPECT_EQ(entries.nameFor(L"plan.pdf", L"first"), L"plan.pdf");
    EXPECT_EQ(entries.nameFor(L"PLAN.pdf", L"first"), L"PLAN.pdf") << "the same document, in other letters";
    EXPECT_EQ(entries.nameFor(L"x\\plan.pdf", L"other"), L"x\\plan.pdf");
    std::set<std::wstring> names;
    for (int n = 1; n <= 5000; ++n) {
        const std::wstring name = entries.nameFor(L"..\\plan.pdf", L"source " + std::to_wstring(n));
        names.insert(foldedEntryName(name));
        if (n == 1)
            EXPECT_EQ(name, L"Documents\\plan.pdf");
        if (n == 3000)
            EXPECT_EQ(name, L"Documents\\2999\\plan.pdf");
    }
    EXPECT_EQ(names.size(), 5000u);
    EXPECT_EQ(entries.nameFor(L"..\\plan.pdf", L"source 3000"), L"Documents\\2999\\plan.pdf");
    EXPECT_EQ(entries.nameFor(L"plan.pdf", L"source 7"), L"Documents\\6\\plan.pdf");
    // A plain name that is a numbered entry already taken moves on.
    const std::wstring taken = entries.nameFor(L"Documents/12/plan.pdf", L"a new one");
    EXPECT_EQ(names.count(foldedEntryName(taken)), 0u) << wideToUtf8(taken);
}

// An imported archive whose names would take entries of ours, or each
// other's: a bitmap named "../comments.xml", a document named so too, and
// views in two topics whose bitmaps have one name. Saved into the project or
// a container file and read back, every topic, picture and document is there.
TEST_F(ContainerEntries, NamesFromAnImportedArchiveTakeNoEntryOfOursNorEachOthers)
{
    const std::string viewA1 = "a1a1a1a1-0000-4000-8000-000000000001";
    const std::string viewA2 = "a2a2a2a2-0000-4000-8000-000000000002";
    const std::string viewB = "b0b0b0b0-0000-4000-8000-000000000003";
    const std::string document = "<DocumentReference Guid=\"d0d0d0d0-0000-4000-8000-000000000004\">"
                                 "<ReferencedDocument>../comments.xml</ReferencedDocument></DocumentReference>";
    const Entries archive = {
        {"bcf.version", "<Version VersionId=\"2.1\"/>"},
        {kTopicA + "/markup.bcf", markupOf(kTopicA, document, unlinkedView(viewA1) + unlinkedView(viewA2))},
        {kTopicA + "/v_" + viewA1 + ".bcfv", visualizationWithBitmap("../comments.xml")},
        {kTopicA + "/v_" + viewA2 + ".bcfv", visualizationWithBitmap("pic.png")},
        {kTopicB + "/markup.bcf", markupOf(kTopicB, "", unlinkedView(viewB))},
        {kTopicB + "/v_" + viewB + ".bcfv", visualizationWithBitmap("pic.png")},
        {"../comments.xml", tinyPng('1')},
        {kTopicA + "/pic.png", tinyPng('2')},
        {kTopicB + "/pic.png", tinyPng('3')},
        {"comments.xml", "the document's bytes"},
    };
    const std::map<std::string, std::string> pictures = {
        {viewA1, tinyPng('1')}, {viewA2, tinyPng('2')}, {viewB, tinyPng('3')}};

    for (Home home : {Home::Project, Home::File}) {
        SCOPED_TRACE(home == Home::Project ? "project" : "container file");
        restart();
        importArchive(archive);
        ASSERT_EQ(file().topicCount(), 2);
        ui.boxes.clear();

        save(home);
        // Our own comments.xml is the last entry and the one there is.
        const auto written = saved(home);
        const std::string xml = written.at(L"comments.xml");
        EXPECT_EQ(xml.rfind("<?xml", 0), 0u) << xml.substr(0, 40);
        for (const auto& [name, bytes] : written)
            EXPECT_TRUE(safeExtractionPath(L"", name).has_value()) << wideToUtf8(name);

        reopen(home);
        EXPECT_TRUE(errors().empty()) << wideToUtf8(errors().empty() ? L"" : errors()[0]);
        ASSERT_EQ(file().topicCount(), 2);
        for (const auto& [view, picture] : pictures) {
            SCOPED_TRACE(view);
            Topic* topic = file().topicByGuid(utf8ToWide(view[0] == 'b' ? kTopicB : kTopicA));
            ASSERT_NE(topic, nullptr);
            Viewpoint* viewpoint = topic->viewpointByGuid(utf8ToWide(view));
            ASSERT_NE(viewpoint, nullptr);
            ASSERT_EQ(viewpoint->bitmaps().size(), 1u);
            EXPECT_EQ(bytesText(&viewpoint->bitmaps()[0].image), picture);
        }
        const Topic& a = *file().topicByGuid(utf8ToWide(kTopicA));
        ASSERT_EQ(a.DocumentReferences.size(), 1u);
        const DocumentReference& kept = a.DocumentReferences[0];
        EXPECT_EQ(kept.InternalName, L"Documents\\comments.xml");
        EXPECT_EQ(readFile(kept.LocalPath), "the document's bytes");
    }

    // Sent on as BCF, the names are ours there too, and each picture arrives.
    restart();
    importArchive(archive);
    const std::wstring exported = temp.file(L"export.bcf");
    exportBcfFile(*plugin, exported, FileFormat::bcf_2_1);
    std::set<std::string> bitmapPictures;
    for (const auto& [name, bytes] : archiveEntries(exported)) {
        EXPECT_TRUE(safeExtractionPath(L"", utf8ToWide(name)).has_value()) << name;
        if (name.find("/bitmap_") != std::string::npos)
            bitmapPictures.insert(bytes);
    }
    EXPECT_EQ(bitmapPictures.size(), 3u);
}

// A project save of imported topics writes each picture's bytes once: every
// snapshot under one entry, however many topics and comments show its view.
TEST_F(ContainerEntries, EachPictureIsWrittenOnce)
{
    const std::string view = "c1c1c1c1-0000-4000-8000-000000000001";
    const std::string comment = "<Comment Guid=\"e1e1e1e1-0000-4000-8000-000000000001\">"
                                "<Date>2024-05-06T07:08:09Z</Date><Author>ana</Author><Comment>see</Comment>"
                                "<Viewpoint Guid=\"" + view + "\"/></Comment>";
    const std::string views = "<Viewpoints Guid=\"" + view + "\"><Viewpoint>viewpoint.bcfv</Viewpoint>"
                              "<Snapshot>snapshot.png</Snapshot><OriginalSnapshot>org.png</OriginalSnapshot>"
                              "</Viewpoints>";
    const std::string snapshot = tinyPng('s');
    const std::string original = tinyPng('o');
    for (bool withModel : {false, true}) {
        SCOPED_TRACE(withModel ? "a model loaded" : "no model");
        restart();
        useModel(withModel);
        importArchive({{"bcf.version", "<Version VersionId=\"2.1\"/>"},
                       {kTopicA + "/markup.bcf", markupOf(kTopicA, "", comment + views)},
                       {kTopicA + "/viewpoint.bcfv", "<VisualizationInfo><Components/></VisualizationInfo>"},
                       {kTopicA + "/snapshot.png", snapshot},
                       {kTopicA + "/org.png", original}});
        ASSERT_EQ(file().topicCount(), 1);
        ASSERT_NE(file().topicAt(0)->viewpoint(), nullptr);
        ASSERT_EQ(file().topicAt(0)->comments.at(0)->viewpoint(), file().topicAt(0)->viewpoint());

        save(Home::Project);
        size_t snapshots = 0, originals = 0;
        for (const auto& [name, bytes] : saved(Home::Project)) {
            snapshots += bytes == snapshot;
            originals += bytes == original;
        }
        EXPECT_EQ(snapshots, 1u);
        EXPECT_EQ(originals, 1u);

        reopen(Home::Project);
        ASSERT_EQ(file().topicCount(), 1);
        const Topic& topic = *file().topicAt(0);
        ASSERT_NE(topic.viewpoint(), nullptr);
        EXPECT_EQ(bytesText(topic.snapshot()), snapshot);
        EXPECT_EQ(bytesText(topic.viewpoint()->OriginalSnapshot.get()), original);
        EXPECT_EQ(topic.comments.at(0)->viewpoint(), topic.viewpoint());
        EXPECT_EQ(topic.viewpoints().size(), 1u);
    }
}

// After a BCF 1.0 import, where each topic has its one view under the fixed
// names, a save and a load bring every view back once.
TEST_F(ContainerEntries, ABcf10ImportKeepsItsViewCountThroughASaveAndLoad)
{
    const std::string view = "f1f1f1f1-0000-4000-8000-000000000001";
    const std::string comment = "<Comment Guid=\"e2e2e2e2-0000-4000-8000-000000000002\"><VerbalStatus>x</VerbalStatus>"
                                "<Status>Info</Status><Date>2024-05-06T07:08:09Z</Date><Author>ana</Author>"
                                "<Comment>see</Comment><Topic Guid=\"" + kTopicA + "\"/><Viewpoint Guid=\"" + view +
                                "\"/></Comment>";
    const std::string views = "<Viewpoints Guid=\"" + view + "\"><Viewpoint>viewpoint.bcfv</Viewpoint>"
                              "<Snapshot>snapshot.png</Snapshot></Viewpoints>";
    // A view with components, a camera, a line and a clipping plane.
    const std::string vis =
        "<VisualizationInfo><Components><Component IfcGuid=\"2O2Fr$t4X7Zf8NOew3FLOH\" Selected=\"true\" "
        "Visible=\"true\"/></Components><PerspectiveCamera><CameraViewPoint><X>1</X><Y>2</Y><Z>3</Z>"
        "</CameraViewPoint><CameraDirection><X>0</X><Y>1</Y><Z>0</Z></CameraDirection><CameraUpVector><X>0</X>"
        "<Y>0</Y><Z>1</Z></CameraUpVector><FieldOfView>60</FieldOfView></PerspectiveCamera><Lines><Line>"
        "<StartPoint><X>0</X><Y>0</Y><Z>0</Z></StartPoint><EndPoint><X>1</X><Y>1</Y><Z>1</Z></EndPoint></Line>"
        "</Lines><ClippingPlanes><ClippingPlane><Location><X>0</X><Y>0</Y><Z>0</Z></Location><Direction><X>0</X>"
        "<Y>0</Y><Z>1</Z></Direction></ClippingPlane></ClippingPlanes></VisualizationInfo>";
    const Entries archive = {
        {kTopicA + "/markup.bcf", markupOf(kTopicA, "", comment + views)},
        {kTopicA + "/viewpoint.bcfv", vis},
        {kTopicA + "/snapshot.png", tinyPng('s')},
        {kTopicB + "/markup.bcf", markupOf(kTopicB, "", views)},
        {kTopicB + "/viewpoint.bcfv", "<VisualizationInfo><Components/></VisualizationInfo>"},
        {kTopicB + "/snapshot.png", tinyPng('t')},
    };
    for (Home home : {Home::Project, Home::File}) {
        for (bool withModel : {false, true}) {
            SCOPED_TRACE(std::string(home == Home::Project ? "project" : "container file") +
                         (withModel ? ", a model loaded" : ", no model"));
            restart();
            useModel(withModel);
            importArchive(archive);
            const auto viewCount = [&] {
                size_t views = 0;
                for (int32_t i = 0; i < file().topicCount(); ++i)
                    views += file().topicAt(static_cast<size_t>(i))->viewpoints().size();
                return views;
            };
            ASSERT_EQ(file().topicCount(), 2);
            const size_t imported = viewCount();
            EXPECT_EQ(imported, 2u);
            for (int round = 0; round < 2; ++round) {
                save(home);
                reopen(home);
                ASSERT_EQ(file().topicCount(), 2);
                EXPECT_EQ(viewCount(), imported) << "round " << round;
            }
        }
    }
}

// Archives of other tools spell GUIDs in other letters or braces, give the
// visualization a GUID of its own, list a view twice or name the fixed files
// otherwise: whatever the source, each save and load brings each view back
// once, and each comment keeps the link (or the lack of one) it came with.
TEST_F(ContainerEntries, ImportedViewsComeBackOnceWhateverTheirGuidsLookLike)
{
    const std::string view = "f1f1f1f1-0000-4000-8000-00000000000a";
    const std::string upper = "F1F1F1F1-0000-4000-8000-00000000000A";
    const std::string other = "c3c3c3c3-0000-4000-8000-00000000000c";
    const auto comment = [](const std::string& guid, const std::string& linked) {
        return "<Comment Guid=\"" + guid + "\"><VerbalStatus>x</VerbalStatus><Status>Info</Status>"
               "<Date>2024-05-06T07:08:09Z</Date><Author>ana</Author><Comment>see</Comment><Topic Guid=\"" +
               kTopicA + "\"/>" + (linked.empty() ? "" : "<Viewpoint Guid=\"" + linked + "\"/>") + "</Comment>";
    };
    const std::string first = "e2e2e2e2-0000-4000-8000-000000000001";
    const std::string second = "e2e2e2e2-0000-4000-8000-000000000002";
    const auto views = [](const std::string& guid, const std::string& file = "viewpoint.bcfv",
                          const std::string& picture = "snapshot.png") {
        return "<Viewpoints" + (guid.empty() ? std::string() : " Guid=\"" + guid + "\"") + "><Viewpoint>" + file +
               "</Viewpoint><Snapshot>" + picture + "</Snapshot></Viewpoints>";
    };
    const auto vis = [](const std::string& guid) {
        return "<VisualizationInfo" + (guid.empty() ? std::string() : " Guid=\"" + guid + "\"") +
               "><Components/><PerspectiveCamera><CameraViewPoint><X>1</X><Y>2</Y><Z>3</Z></CameraViewPoint>"
               "<CameraDirection><X>0</X><Y>1</Y><Z>0</Z></CameraDirection><CameraUpVector><X>0</X><Y>0</Y>"
               "<Z>1</Z></CameraUpVector><FieldOfView>60</FieldOfView></PerspectiveCamera></VisualizationInfo>";
    };
    std::string upperTopic = kTopicA;
    for (char& c : upperTopic)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    const std::string version1 = "<?xml version=\"1.0\"?><Version VersionId=\"1.0\"><DetailedVersion>1.0"
                                 "</DetailedVersion></Version>";
    const std::string version = "<?xml version=\"1.0\"?><Version VersionId=\"2.1\"><DetailedVersion>2.1"
                                "</DetailedVersion></Version>";
    const struct {
        const char* name;
        Entries archive;
        size_t views;
        // A 1.0 import links no comment to a view; a 2.x import links all.
        // Without a version document, markups of 2.x (with their dates,
        // types and comment links) are read as 2.x, whatever their views.
        bool linked;
    } cases[] = {
        {"no version document, the markup's view in capitals, the comment's in small letters",
         {{kTopicA + "/markup.bcf", markupOf(kTopicA, "", comment(first, view) + views(upper))},
          {kTopicA + "/viewpoint.bcfv", vis("")},
          {kTopicA + "/snapshot.png", tinyPng('s')}},
         1, true},
        {"no version document, the comment's view in capitals",
         {{kTopicA + "/markup.bcf", markupOf(kTopicA, "", comment(first, upper) + views(view))},
          {kTopicA + "/viewpoint.bcfv", vis("")},
          {kTopicA + "/snapshot.png", tinyPng('s')}},
         1, true},
        {"no version document, GUIDs in braces",
         {{kTopicA + "/markup.bcf", markupOf(kTopicA, "", comment(first, "{" + upper + "}") + views("{" + view + "}"))},
          {kTopicA + "/viewpoint.bcfv", vis("")},
          {kTopicA + "/snapshot.png", tinyPng('s')}},
         1, true},
        {"no version document, a visualization with a GUID of its own",
         {{kTopicA + "/markup.bcf", markupOf(kTopicA, "", comment(first, view) + views(view))},
          {kTopicA + "/viewpoint.bcfv", vis(other)},
          {kTopicA + "/snapshot.png", tinyPng('s')}},
         1, true},
        {"no version document, a visualization with the view's GUID in capitals",
         {{kTopicA + "/markup.bcf", markupOf(kTopicA, "", comment(first, view) + views(view))},
          {kTopicA + "/viewpoint.bcfv", vis(upper)},
          {kTopicA + "/snapshot.png", tinyPng('s')}},
         1, true},
        {"no version document, the view listed twice, two comments on it",
         {{kTopicA + "/markup.bcf",
           markupOf(kTopicA, "", comment(first, view) + comment(second, upper) + views(view) + views(upper))},
          {kTopicA + "/viewpoint.bcfv", vis(view)},
          {kTopicA + "/snapshot.png", tinyPng('s')}},
         1, true},
        {"no version document, no GUID on the view",
         {{kTopicA + "/markup.bcf", markupOf(kTopicA, "", comment(first, "") + views(""))},
          {kTopicA + "/viewpoint.bcfv", vis("")},
          {kTopicA + "/snapshot.png", tinyPng('s')}},
         1, false},
        {"no version document, no view list, the visualization's GUID on the comment",
         {{kTopicA + "/markup.bcf", markupOf(kTopicA, "", comment(first, upper))},
          {kTopicA + "/viewpoint.bcfv", vis(view)},
          {kTopicA + "/snapshot.png", tinyPng('s')}},
         1, false},
        {"no version document, the topic's folder in capitals",
         {{upperTopic + "/markup.bcf", markupOf(kTopicA, "", comment(first, view) + views(view))},
          {upperTopic + "/viewpoint.bcfv", vis("")},
          {upperTopic + "/snapshot.png", tinyPng('s')}},
         1, true},
        {"no version document, the topic's element in capitals",
         {{kTopicA + "/markup.bcf", markupOf(upperTopic, "", comment(first, view) + views(view))},
          {kTopicA + "/viewpoint.bcfv", vis("")},
          {kTopicA + "/snapshot.png", tinyPng('s')}},
         1, true},
        {"no version document, entries named with backslashes, folders listed too",
         {{kTopicA + "\\", ""},
          {kTopicA + "\\markup.bcf", markupOf(kTopicA, "", comment(first, view) + views(view))},
          {kTopicA + "\\viewpoint.bcfv", vis(view)},
          {kTopicA + "\\snapshot.png", tinyPng('s')}},
         1, true},
        {"no version document, the fixed files in capitals",
         {{kTopicA + "/markup.bcf",
           markupOf(kTopicA, "", comment(first, view) + views(upper, "Viewpoint.bcfv", "Snapshot.png"))},
          {kTopicA + "/Viewpoint.bcfv", vis("")},
          {kTopicA + "/Snapshot.png", tinyPng('s')}},
         1, true},
        {"1.0, with a version document",
         {{"bcf.version", version1},
          {kTopicA + "/markup.bcf", markupOf(kTopicA, "", comment(first, view) + views(upper))},
          {kTopicA + "/viewpoint.bcfv", vis(other)},
          {kTopicA + "/snapshot.png", tinyPng('s')}},
         1, false},
        {"2.1, views in capitals, comments in small letters",
         {{"bcf.version", version},
          {kTopicA + "/markup.bcf",
           markupOf(kTopicA, "",
                    comment(first, view) + comment(second, other) + views(upper) +
                        views("C3C3C3C3-0000-4000-8000-00000000000C", "v2.bcfv", "s2.png"))},
          {kTopicA + "/viewpoint.bcfv", vis(upper)},
          {kTopicA + "/snapshot.png", tinyPng('s')},
          {kTopicA + "/v2.bcfv", vis("")},
          {kTopicA + "/s2.png", tinyPng('t')}},
         2, true},
    };
    // Views per topic, and per comment the view it shows, in small letters.
    const auto lower = [](std::wstring text) {
        for (wchar_t& c : text)
            c = c >= L'A' && c <= L'Z' ? static_cast<wchar_t>(c - L'A' + L'a') : c;
        return text;
    };
    const auto state = [&] {
        std::map<std::wstring, std::pair<size_t, std::vector<std::wstring>>> topics;
        for (int32_t i = 0; i < file().topicCount(); ++i) {
            const Topic& topic = *file().topicAt(static_cast<size_t>(i));
            auto& [views, links] = topics[lower(topic.Guid)];
            views = topic.viewpoints().size();
            for (const auto& comment : topic.comments)
                links.push_back(comment->viewpoint() ? lower(comment->viewpoint()->Guid) : L"-");
        }
        return topics;
    };
    // The views another tool sees in our export.
    const auto exportedViews = [&] {
        const std::wstring exported = temp.file(L"export.bcf");
        exportBcfFile(*plugin, exported, FileFormat::bcf_2_1);
        size_t views = 0;
        for (const auto& entry : archiveEntries(exported))
            views += entry.first.size() > 5 && entry.first.substr(entry.first.size() - 5) == ".bcfv";
        return views;
    };
    for (const auto& test : cases) {
        for (Home home : {Home::Project, Home::File}) {
            for (bool withModel : {true, false}) {
                SCOPED_TRACE(std::string(test.name) + (home == Home::Project ? ", project" : ", container file") +
                             (withModel ? ", a model loaded" : ", no model"));
                restart();
                useModel(withModel);
                importArchive(test.archive);
                ASSERT_EQ(file().topicCount(), 1);
                const auto imported = state();
                EXPECT_EQ(imported.begin()->second.first, test.views);
                for (const std::wstring& link : imported.begin()->second.second)
                    EXPECT_EQ(link != L"-", test.linked) << wideToUtf8(link);
                const size_t sent = exportedViews();
                EXPECT_EQ(sent, test.views);
                for (int round = 0; round < 2; ++round) {
                    save(home);
                    reopen(home);
                    EXPECT_EQ(state(), imported) << "round " << round;
                    EXPECT_EQ(exportedViews(), sent) << "round " << round;
                }
            }
        }
    }
}

// Views whose GUIDs are no plain GUIDs keep them, with their cameras and
// their comments' links, through the import, a save and an open without a
// model, in a container file and in the project alike; a comment that names
// its view's GUID in other letters or without its braces links it, and
// shows the GUID as the view has it. An archive without
// its version document whose markups list views of their own files is read
// as the 2.x archive it is, and that is said.
TEST_F(ContainerEntries, ViewsKeepTheGuidsTheyCameWith)
{
    const auto vis = [](int x) {
        return "<VisualizationInfo><Components/><PerspectiveCamera><CameraViewPoint><X>" + std::to_string(x) +
               "</X><Y>2</Y><Z>3</Z></CameraViewPoint><CameraDirection><X>0</X><Y>1</Y><Z>0</Z></CameraDirection>"
               "<CameraUpVector><X>0</X><Y>0</Y><Z>1</Z></CameraUpVector><FieldOfView>60</FieldOfView>"
               "</PerspectiveCamera></VisualizationInfo>";
    };
    const std::string version = "<?xml version=\"1.0\"?><Version VersionId=\"2.1\"><DetailedVersion>2.1"
                                "</DetailedVersion></Version>";
    const struct {
        const char* name;
        std::string main, other;
        bool withVersion;
        std::string named; // how the comment names the other view, when not as it is written
    } cases[] = {
        {"braced GUIDs", "{2b000000-0000-4000-8000-000000000001}", "{2b000000-0000-4000-8000-000000000002}", true, ""},
        {"braced GUIDs named plain", "{2b000000-0000-4000-8000-00000000000a}",
         "{2b000000-0000-4000-8000-00000000000b}", true, "2B000000-0000-4000-8000-00000000000B"},
        {"plain GUIDs named in braces", "2b000000-0000-4000-8000-00000000000a", "2b000000-0000-4000-8000-00000000000b",
         true, "{2B000000-0000-4000-8000-00000000000B}"},
        {"names", "view-1", "view-2", true, ""},
        {"short names", "v1", "v2", true, ""},
        {"names, no version document", "view-1", "view-2", false, ""},
    };
    host::state().texts["message.Import.Problems"] = L"message.Import.Problems [%s] [%s]";
    host::state().texts["message.Import.VersionGuessed"] = L"message.Import.VersionGuessed [%s] [%s]";
    for (const auto& c : cases) {
        const std::string markup =
            markupOf(kTopicA, "",
                     "<Comment Guid=\"c0c0c0c0-0000-4000-8000-000000000001\"><Date>2024-05-06T07:08:09Z</Date>"
                     "<Author>ana</Author><Comment>see</Comment><Viewpoint Guid=\"" + (c.named.empty() ? c.other : c.named) +
                     "\"/></Comment>"
                     "<Viewpoints Guid=\"" + c.main + "\"><Viewpoint>viewpoint.bcfv</Viewpoint>"
                     "<Snapshot>snapshot.png</Snapshot></Viewpoints>"
                     "<Viewpoints Guid=\"" + c.other + "\"><Viewpoint>v2.bcfv</Viewpoint><Snapshot>s2.png</Snapshot>"
                     "</Viewpoints>");
        Entries archive = {{kTopicA + "/markup.bcf", markup},
                           {kTopicA + "/viewpoint.bcfv", vis(1)},
                           {kTopicA + "/snapshot.png", tinyPng('s')},
                           {kTopicA + "/v2.bcfv", vis(7)},
                           {kTopicA + "/s2.png", tinyPng('t')}};
        if (c.withVersion)
            archive.push_back({"bcf.version", version});
        // Each view's camera by its GUID, and the GUID the comment shows.
        const auto state = [&] {
            std::map<std::wstring, double> cameras;
            std::wstring linked;
            if (file().topicCount() != 1)
                return std::make_pair(cameras, linked);
            const Topic& topic = *file().topicAt(0);
            for (const auto& [guid, viewpoint] : topic.viewpoints())
                cameras[viewpoint->Guid] = viewpoint->Camera.viewPoint[0];
            if (!topic.comments.empty() && topic.comments[0]->viewpoint())
                linked = topic.comments[0]->viewpoint()->Guid;
            return std::make_pair(cameras, linked);
        };
        const auto expected = std::make_pair(
            std::map<std::wstring, double>{{utf8ToWide(c.main), 1.0}, {utf8ToWide(c.other), 7.0}}, utf8ToWide(c.other));
        for (Home home : {Home::Project, Home::File}) {
            SCOPED_TRACE(std::string(c.name) + (home == Home::Project ? ", project" : ", container file"));
            restart();
            useModel(false);
            ui.boxes.clear();
            importArchive(archive);
            EXPECT_EQ(state(), expected) << "imported";
            if (c.withVersion) {
                EXPECT_TRUE(errors().empty()) << wideToUtf8(errors().empty() ? L"" : errors()[0]);
            } else {
                ASSERT_EQ(ui.boxes.size(), 1u);
                EXPECT_NE(ui.boxes[0].text.find(L"bcf.version (BCF 2.1)"), std::wstring::npos)
                    << wideToUtf8(ui.boxes[0].text);
            }
            for (int round = 0; round < 2; ++round) {
                save(home);
                ui.boxes.clear();
                reopen(home);
                EXPECT_TRUE(errors().empty()) << "round " << round << ": "
                                              << wideToUtf8(errors().empty() ? L"" : errors()[0]);
                EXPECT_EQ(state(), expected) << "round " << round;
            }
        }
    }
}

namespace {

// A visualization whose camera stands at x = `x`, so that each view is told
// apart by its camera.
std::string cameraAt(int x)
{
    return "<VisualizationInfo><Components/><PerspectiveCamera><CameraViewPoint><X>" + std::to_string(x) +
           "</X><Y>2</Y><Z>3</Z></CameraViewPoint><CameraDirection><X>0</X><Y>1</Y><Z>0</Z></CameraDirection>"
           "<CameraUpVector><X>0</X><Y>0</Y><Z>1</Z></CameraUpVector><FieldOfView>60</FieldOfView>"
           "</PerspectiveCamera></VisualizationInfo>";
}

const char kVersion21[] = "<?xml version=\"1.0\"?><Version VersionId=\"2.1\"><DetailedVersion>2.1"
                          "</DetailedVersion></Version>";

// One listed view of a markup with its visualization and picture.
struct ListedView {
    std::string guid, file, picture;
    int camera;
};

// The markup of a topic that lists the views, and the views' entries.
Entries topicWithViews(const std::string& topic, const std::vector<ListedView>& views)
{
    std::string listed;
    Entries entries;
    for (const ListedView& view : views) {
        listed += "<Viewpoints Guid=\"" + view.guid + "\"><Viewpoint>" + view.file + "</Viewpoint><Snapshot>" +
                  view.picture + "</Snapshot></Viewpoints>";
        entries.push_back({topic + "/" + view.file, cameraAt(view.camera)});
        entries.push_back({topic + "/" + view.picture, tinyPng(static_cast<char>('a' + view.camera))});
    }
    entries.push_back({topic + "/markup.bcf", markupOf(topic, "", listed)});
    return entries;
}

// The camera of each view of the topic, by the view's GUID.
std::map<std::wstring, double> camerasOf(const Topic* topic)
{
    std::map<std::wstring, double> cameras;
    if (topic)
        for (const auto& [guid, viewpoint] : topic->viewpoints())
            cameras[viewpoint->Guid] = viewpoint->Camera.viewPoint[0];
    return cameras;
}

} // namespace

// A topic whose element does not read keeps the entries of its views under
// the names the save gave them, whatever its views' GUIDs look like and
// whatever other topic lists views of the same GUIDs: the next save writes
// every one back, and once the element reads again each view is there with
// its camera. In a container file and in the project alike, without a model.
TEST_F(ContainerEntries, AnUnreadTopicKeepsTheEntriesOfEveryView)
{
    const std::string first = "a0a0a0a0-0000-4000-8000-000000000001";
    const std::string second = "a0a0a0a0-0000-4000-8000-000000000002";
    const struct {
        const char* name;
        std::string main, other;
        bool listedByTheOtherTopic;
    } cases[] = {
        {"plain GUIDs", first, second, false},
        {"names", "view-1", "view-2", false},
        {"braced GUIDs", "{" + first + "}", "{" + second + "}", false},
        {"plain GUIDs the other topic lists too", first, second, true},
        {"names the other topic lists too", "view-1", "view-2", true},
    };
    const std::wstring unreadFolder = foldedEntryName(utf8ToWide(kTopicA) + L"\\");
    const std::string element = "<Topic Guid=\"" + kTopicA + "\"";
    const std::string lostElement = "<Topic Lost=\"" + kTopicA + "\"";
    // The last save's entries, with comments.xml changed, as the next open finds them.
    const auto storeChanged = [&](Home home, std::map<std::wstring, std::string> entries, const std::string& from,
                                  const std::string& to) {
        std::string& xml = entries[L"comments.xml"];
        ASSERT_NE(xml.find(from), std::string::npos);
        xml.replace(xml.find(from), from.size(), to);
        if (home == Home::Project) {
            host::state().subFiles.clear();
            for (const auto& [name, bytes] : entries)
                host::state().subFiles[name] = std::vector<uint8_t>(bytes.begin(), bytes.end());
            return;
        }
        FileVLFWriter writer(temp.file(L"topics.rmk"), FileFormat::comments_2, L"remarkon\\", true);
        for (const auto& [name, bytes] : entries) {
            ASSERT_TRUE(writer.open(name.c_str()));
            ASSERT_TRUE(writer.write(bytes.data(), static_cast<int32_t>(bytes.size())));
        }
        ASSERT_TRUE(writer.close());
    };
    for (const auto& c : cases) {
        Entries archive = topicWithViews(kTopicA, {{c.main, "viewpoint.bcfv", "snapshot.png", 1},
                                                   {c.other, "v2.bcfv", "s2.png", 2}});
        const Entries other =
            c.listedByTheOtherTopic
                ? topicWithViews(kTopicB, {{c.main, "viewpoint.bcfv", "snapshot.png", 5}, {c.other, "v6.bcfv", "s6.png", 6}})
                : topicWithViews(kTopicB, {{"b0b0b0b0-0000-4000-8000-000000000005", "viewpoint.bcfv", "snapshot.png", 5}});
        archive.insert(archive.end(), other.begin(), other.end());
        archive.push_back({"bcf.version", kVersion21});
        for (Home home : {Home::Project, Home::File}) {
            SCOPED_TRACE(std::string(c.name) + (home == Home::Project ? ", project" : ", container file"));
            restart();
            useModel(false);
            importArchive(archive);
            const std::map<std::wstring, double> views = {{utf8ToWide(c.main), 1.0}, {utf8ToWide(c.other), 2.0}};
            ASSERT_EQ(camerasOf(file().topicByGuid(utf8ToWide(kTopicA))), views);
            const auto otherViews = camerasOf(file().topicByGuid(utf8ToWide(kTopicB)));
            save(home);
            const auto before = saved(home);
            std::map<std::wstring, std::string> unreadEntries;
            for (const auto& [name, bytes] : before)
                if (foldedEntryName(name).rfind(unreadFolder, 0) == 0)
                    unreadEntries[name] = bytes;
            EXPECT_EQ(unreadEntries.size(), 4u) << "two views, each with its picture";

            // The topic's element no longer reads; the other topic does.
            storeChanged(home, before, element, lostElement);
            reopen(home);
            ASSERT_EQ(file().topicCount(), 1);
            save(home);
            const auto after = saved(home);
            for (const auto& [name, bytes] : unreadEntries) {
                const auto found = after.find(name);
                ASSERT_NE(found, after.end()) << wideToUtf8(name);
                EXPECT_EQ(found->second, bytes) << wideToUtf8(name);
            }

            // Its element reads again: every view comes back with its camera.
            storeChanged(home, after, lostElement, element);
            ui.boxes.clear();
            reopen(home);
            EXPECT_TRUE(errors().empty()) << wideToUtf8(errors().empty() ? L"" : errors()[0]);
            EXPECT_EQ(camerasOf(file().topicByGuid(utf8ToWide(kTopicA))), views);
            EXPECT_EQ(camerasOf(file().topicByGuid(utf8ToWide(kTopicB))), otherViews);
        }
    }
}

// A view whose GUID is empty gets one of ours at the import, which says so
// once per view; it keeps that GUID and its camera through a save and an
// open without a model, in a container file and in the project alike.
TEST_F(ContainerEntries, AViewWithoutAGuidTakesOneOfOursAndKeepsItsCamera)
{
    const std::string plain = "a0a0a0a0-0000-4000-8000-000000000001";
    const struct {
        const char* name;
        std::string main, other;
        size_t said;
    } cases[] = {
        {"the main view", "", plain, 1},
        {"a further view", plain, "", 1},
        {"both views", "", "", 2},
    };
    host::state().texts["message.Import.Problems"] = L"message.Import.Problems [%s] [%s]";
    host::state().texts["message.Import.ViewWithoutGuid"] = L"message.Import.ViewWithoutGuid [%s] [%s]";
    for (const auto& c : cases) {
        Entries archive = topicWithViews(kTopicA, {{c.main, "viewpoint.bcfv", "snapshot.png", 1},
                                                   {c.other, "v2.bcfv", "s2.png", 2}});
        archive.push_back({"bcf.version", kVersion21});
        for (Home home : {Home::Project, Home::File}) {
            SCOPED_TRACE(std::string(c.name) + (home == Home::Project ? ", project" : ", container file"));
            restart();
            useModel(false);
            ui.boxes.clear();
            importArchive(archive);
            ASSERT_EQ(ui.boxes.size(), 1u);
            EXPECT_NE(ui.boxes[0].text.find(L"message.Import.ViewWithoutGuid [" + std::to_wstring(c.said) + L"]"),
                      std::wstring::npos)
                << wideToUtf8(ui.boxes[0].text);
            const Topic* topic = file().topicByGuid(utf8ToWide(kTopicA));
            ASSERT_NE(topic, nullptr);
            const std::map<std::wstring, double> imported = camerasOf(topic);
            ASSERT_EQ(imported.size(), 2u);
            std::multiset<double> cameras;
            for (const auto& [guid, camera] : imported) {
                EXPECT_TRUE(isGuid(guid)) << wideToUtf8(guid);
                cameras.insert(camera);
            }
            EXPECT_EQ(cameras, (std::multiset<double>{1.0, 2.0}));
            ASSERT_NE(topic->viewpoint(), nullptr);
            EXPECT_EQ(topic->viewpoint()->Camera.viewPoint[0], 1.0) << "the fixed names make the main view";

            for (int round = 0; round < 2; ++round) {
                save(home);
                ui.boxes.clear();
                reopen(home);
                EXPECT_TRUE(ui.boxes.empty()) << "round " << round << ": " << wideToUtf8(ui.boxes[0].text);
                topic = file().topicByGuid(utf8ToWide(kTopicA));
                EXPECT_EQ(camerasOf(topic), imported) << "round " << round;
                ASSERT_NE(topic, nullptr);
                ASSERT_NE(topic->viewpoint(), nullptr);
                EXPECT_EQ(topic->viewpoint()->Camera.viewPoint[0], 1.0);
            }
        }
    }
}

// A comment that names a view by an empty GUID links that view under the
// GUID it was given, through the import, a save and an open; where several
// views had none, the first one listed, as the first view of a GUID stands.
// A comment without a Viewpoint element links no view.
TEST_F(ContainerEntries, ACommentLinksTheViewThatHadNoGuidUnderItsNewGuid)
{
    const std::string plain = "a0a0a0a0-0000-4000-8000-000000000001";
    const std::string other = "a0a0a0a0-0000-4000-8000-000000000002";
    const std::string naming = "c0c0c0c0-0000-4000-8000-000000000001";
    const std::string without = "c0c0c0c0-0000-4000-8000-000000000002";
    const std::string linking = "c0c0c0c0-0000-4000-8000-000000000003";
    const auto comment = [](const std::string& guid, const std::string& day, const std::string& view) {
        return "<Comment Guid=\"" + guid + "\"><Date>2024-05-" + day + "T07:08:09Z</Date><Author>ana</Author>"
               "<Comment>see</Comment>" + view + "</Comment>";
    };
    const double none = -1;
    const struct {
        const char* name;
        std::string main, further;
        double namingCamera; // the camera of the view the comment naming "" links
    } cases[] = {
        {"a further view", plain, "", 2},
        {"the main view", "", plain, 1},
        {"both views: the first listed", "", "", 1},
        {"no view without a GUID", plain, other, none},
    };
    for (const auto& c : cases) {
        Entries archive = topicWithViews(kTopicA, {{c.main, "viewpoint.bcfv", "snapshot.png", 1},
                                                   {c.further, "v2.bcfv", "s2.png", 2}});
        // The comments stand before the views, as the schema orders them.
        std::string& markup = archive.back().second;
        markup.insert(markup.find("<Viewpoints"),
                      comment(naming, "06", "<Viewpoint Guid=\"\"/>") + comment(without, "07", "") +
                          comment(linking, "08", "<Viewpoint Guid=\"" + plain + "\"/>"));
        archive.push_back({"bcf.version", kVersion21});
        // The camera of the view each comment links, by the comment's GUID.
        const auto links = [&] {
            std::map<std::string, double> cameras;
            const Topic* topic = file().topicByGuid(utf8ToWide(kTopicA));
            if (!topic)
                return cameras;
            for (const auto& held : topic->comments) {
                const Viewpoint* view = held->viewpoint();
                EXPECT_TRUE(!view || topic->viewpointByGuid(view->Guid) == view);
                cameras[wideToUtf8(held->Guid)] = view ? view->Camera.viewPoint[0] : none;
            }
            return cameras;
        };
        const std::map<std::string, double> expected = {
            {naming, c.namingCamera}, {without, none}, {linking, c.main == plain ? 1.0 : c.further == plain ? 2.0 : none}};
        for (Home home : {Home::Project, Home::File}) {
            SCOPED_TRACE(std::string(c.name) + (home == Home::Project ? ", project" : ", container file"));
            restart();
            useModel(false);
            importArchive(archive);
            EXPECT_EQ(links(), expected) << "imported";
            save(home);
            reopen(home);
            EXPECT_EQ(links(), expected) << "saved and opened";
        }
    }
}

// A listed view whose entry is missing is told when the container is read,
// and its comment keeps the picture stored with the view.
TEST_F(ContainerEntries, AListedViewWithoutItsEntryIsTold)
{
    useModel(true);
    plugin->replaceDefaultState();
    Topic* topic = plugin->newTopic(false);
    Comment* comment = topic->currentComment();
    ASSERT_NE(comment->viewpoint(), nullptr);
    ASSERT_NE(comment->viewpoint(), topic->viewpoint());
    const std::vector<uint8_t> picture = comment->snapshot()->bytes();
    const std::wstring missing = entryName(EntryKind::viewFile, topic->Guid, comment->viewpoint()->Guid);
    save(Home::Project);
    ASSERT_EQ(host::state().subFiles.erase(missing), 1u);
    // Told in the load's one report.
    host::state().texts["message.Import.Problems"] = L"message.Import.Problems [%s] [%s]";
    host::state().texts["message.Import.MissingFiles"] = L"message.Import.MissingFiles [%s] [%s]";
    ui.boxes.clear();

    reopen(Home::Project);
    ASSERT_EQ(ui.boxes.size(), 1u);
    EXPECT_NE(ui.boxes[0].text.find(missing), std::wstring::npos) << wideToUtf8(ui.boxes[0].text);
    ASSERT_EQ(file().topicCount(), 1);
    const Comment& read = *file().topicAt(0)->comments.at(0);
    ASSERT_NE(read.snapshot(), nullptr);
    EXPECT_EQ(read.snapshot()->bytes(), picture);
}

// A document that could not be extracted keeps its bytes, and the next save
// writes them again instead of leaving the document out.
TEST_F(ContainerEntries, ADocumentThatCouldNotBeExtractedIsWrittenAgain)
{
    const std::wstring archive = temp.file(L"source.rmk");
    writeArchive(archive, {{"remarkon/Documents/plan.pdf", "PLAN"}});
    // Something already stands where the document would go.
    const std::wstring work = temp.file(L"work") + L"\\";
    fs::create_directories(fs::path(work + L"remarkon\\Documents\\plan.pdf"));

    Topic* topic = file().newTopic();
    topic->DocumentReferences = {DocumentReference(L"Plan", L"", false, L"Documents\\plan.pdf")};
    DocumentReference& reference = topic->DocumentReferences[0];
    {
        ImportReport report;
        extractDocument(reference, archive, work, L"remarkon\\" + reference.InternalName, &report);
        EXPECT_EQ(report.count(ImportReport::unreadableFile), 1u);
    }
    EXPECT_TRUE(reference.LocalPath.empty());
    ASSERT_NE(reference.KeptBytes, nullptr);
    ui.boxes.clear();

    for (Home home : {Home::Project, Home::File}) {
        save(home);
        EXPECT_TRUE(errors().empty()) << wideToUtf8(errors().empty() ? L"" : errors()[0]);
        const auto written = saved(home);
        const auto found = written.find(L"Documents\\plan.pdf");
        ASSERT_NE(found, written.end()) << written.size() << " " << wideToUtf8(written.begin()->first);
        EXPECT_EQ(found->second, "PLAN");
    }
}

// A container written while every picture was stored under each name that
// showed it (the topic's, the comment's, the view's) and bitmaps kept the
// names they came with: it reads as it was, and saved again each view's
// picture is one entry.
TEST_F(ContainerEntries, AContainerWithPicturesStoredTwiceReadsAndIsSavedWithEachOnce)
{
    const std::wstring before = L"" REMARKON_SOURCE_DIR "/tests/data/container-pictures-twice.rmk";
    const std::wstring viewedGuid = L"00de84e8-011f-411c-a88a-e0a588d3e221";
    const size_t rendered = 3180, edited = 96, bitmap = 94;
    for (Home home : {Home::Project, Home::File}) {
        for (bool withModel : {false, true}) {
            SCOPED_TRACE(std::string(home == Home::Project ? "project" : "container file") +
                         (withModel ? ", a model loaded" : ", no model"));
            restart();
            useModel(withModel);
            const std::wstring path = temp.file(home == Home::Project ? L"before.VLF" : L"before.rmk");
            fs::copy_file(before, path, fs::copy_options::overwrite_existing);
            ui.boxes.clear();
            if (home == Home::Project) {
                // The host hands out its project's entries without their
                // folder, under the names the plugin wrote: a view's with
                // '\\', a bitmap's as its reference read, with '/'.
                host::state().subFiles.clear();
                for (const auto& [stored, bytes] : archiveEntries(path)) {
                    std::wstring name = utf8ToWide(stored.substr(9));
                    if (name.find(L"/pic.png") == std::wstring::npos)
                        name = toBackslashes(name);
                    host::state().subFiles[name] = std::vector<uint8_t>(bytes.begin(), bytes.end());
                }
                host::state().modelPath = path;
                plugin->on_model_load_v2(0);
            } else {
                plugin->openContainerFile(path);
            }
            EXPECT_TRUE(ui.boxes.empty()) << wideToUtf8(ui.boxes.empty() ? L"" : ui.boxes[0].text);

            const auto check = [&] {
                ASSERT_EQ(file().topicCount(), 2);
                const Topic& viewed = *file().topicByGuid(viewedGuid);
                ASSERT_NE(viewed.viewpoint(), nullptr);
                EXPECT_EQ(viewed.viewpoints().size(), 3u);
                EXPECT_EQ(viewed.snapshot()->size(), static_cast<int64_t>(rendered));
                ASSERT_EQ(viewed.comments.size(), 2u);
                const Comment& first = *viewed.comments[0];
                const Comment& second = *viewed.comments[1];
                ASSERT_NE(first.snapshot(), nullptr);
                ASSERT_NE(first.originalSnapshot(), nullptr);
                EXPECT_EQ(first.snapshot()->size(), static_cast<int64_t>(edited));
                EXPECT_EQ(first.originalSnapshot()->size(), static_cast<int64_t>(rendered));
                ASSERT_NE(second.snapshot(), nullptr);
                EXPECT_EQ(second.snapshot()->size(), static_cast<int64_t>(rendered));
                EXPECT_EQ(second.originalSnapshot(), nullptr);
                // The file held one picture for the two bitmaps of one name.
                ASSERT_EQ(first.viewpoint()->bitmaps().size(), 1u);
                ASSERT_EQ(viewed.viewpoint()->bitmaps().size(), 1u);
                EXPECT_EQ(first.viewpoint()->bitmaps()[0].image.size(), static_cast<int64_t>(bitmap));
                EXPECT_EQ(viewed.viewpoint()->bitmaps()[0].image.size(), static_cast<int64_t>(bitmap));
                ASSERT_EQ(viewed.DocumentReferences.size(), 1u);
                EXPECT_EQ(readFile(viewed.DocumentReferences[0].LocalPath), "PLAN");
                const Topic& plain = *file().topicAt(file().topicAt(0) == &viewed ? 1 : 0);
                ASSERT_NE(plain.snapshot(), nullptr);
                EXPECT_EQ(plain.snapshot()->size(), static_cast<int64_t>(edited));
            };
            check();

            save(home);
            size_t renderedEntries = 0, pictureEntries = 0;
            for (const auto& [name, bytes] : saved(home)) {
                renderedEntries += bytes.size() == rendered;
                pictureEntries += name.size() > 4 && name.substr(name.size() - 4) == L".png";
            }
            // One per view that shows the rendered picture; four views'
            // pictures, two bitmaps and the plain topic's picture in all.
            EXPECT_EQ(renderedEntries, 3u);
            EXPECT_EQ(pictureEntries, 7u);

            if (home == Home::Project) {
                reopen(home);
            } else {
                restart();
                plugin->openContainerFile(temp.file(L"topics.rmk"));
            }
            check();
        }
    }
}
