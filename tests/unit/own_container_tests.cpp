// Our own container in a zip file and in the host's project, and what the
// plugin does when the host loads a model or project and saves its project.
#include "platform/Text_helpers.h"
#include "unit/Archive_files.h"
#include "unit/Language_keys.h"
#include "unit/Plugin_fixture.h"
#include "unit/Poisoned_heap.h"
#include "unit/Standin_calls.h"
#include "unit/Png_fixture.h"
#include "unit/Scripted_ui.h"
#include "unit/Temp_folder.h"
#include "unit/Topic_fixture.h"

#include "framework/Helpfunctions.h"
#include "model/Viewpoint.h"
#include "platform/File_handle.h"
#include "storage/Raw_inflate.h"
#include "storage/Vlf.h"
#include "model/Entry_names.h"
#include "storage/Zip.h"

#include <windows.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <map>
#include <set>
#include <tuple>

namespace fs = std::filesystem;

namespace {

const HostId kSlab = 1001;

std::vector<uint8_t> bytesOf(const std::string& s) { return std::vector<uint8_t>(s.begin(), s.end()); }
std::vector<uint8_t> bytesOf(const vcl::MemoryStream* stream)
{
    return stream ? stream->bytes() : std::vector<uint8_t>{};
}

std::unique_ptr<vcl::MemoryStream> streamOf(const std::vector<uint8_t>& bytes)
{
    return std::make_unique<vcl::MemoryStream>(bytes);
}

// The camera that view-state bytes bring to the host's view.
double cameraOfState(const std::vector<uint8_t>& bytes)
{
    const std::vector<uint8_t> before = host::encodeViewState();
    EXPECT_TRUE(host::decodeViewState(bytes.data(), bytes.size()));
    const double x = host::state().camera.viewPoint[0];
    host::decodeViewState(before.data(), before.size());
    return x;
}

// The message keys asked for since the calls were last cleared.
std::vector<std::string> messageKeys()
{
    std::vector<std::string> keys;
    for (const std::string& key : askedKeys())
        if (key.rfind("message.", 0) == 0)
            keys.push_back(key);
    return keys;
}

// Where a container was written and how it is read back.
enum class Home { ZipFile, Project };

class OwnContainer : public LoadedPluginTest {
protected:
    void SetUp() override
    {
        LoadedPluginTest::SetUp();
        host::state().plugins[L"remarkon.dll"].version[0] = 3;
        host::state().plugins[L"remarkon.dll"].version[1] = 1;
        host::state().plugins[L"remarkon.dll"].version[2] = 4;
        host::state().plugins[L"remarkon.dll"].version[3] = 1;
        // Texts that show the arguments of each box.
        for (const char* key : {"message.SaveError", "message.InvalidVersion", "message.ReadFileError",
                                "message.FileNotFound", "message.AccesDeniedToFile", "message.UnableToOpenFile",
                                "message.UnreadContainerKept", "message.Import.Problems",
                                "message.Import.UnreadableFiles", "message.Import.UnreadableMarkups",
                                "message.Import.DuplicateTopics", "message.Import.DuplicateEntries",
                                "message.Import.UnreadableFiles.one", "message.Import.UnreadableMarkups.one",
                                "message.Import.DuplicateTopics.one", "message.Import.DuplicateEntries.one"})
            host::state().texts[key] = w(key) + L" [%s] [%s]";
        load();
    }

    void loadSample()
    {
        std::wstring error;
        ASSERT_TRUE(host::loadModel(kSampleModel, error)) << error;
    }

    CommentFile& file() { return *plugin->document(); }

    // comments.xml of the open container.
    std::string commentsXml()
    {
        vcl::MemoryStream stream;
        plugin->writeCommentsXml(stream);
        return std::string(stream.bytes().begin(), stream.bytes().end());
    }

    // The entries of a written container, by name without prefix, in the
    // order they were written.
    std::vector<std::pair<std::wstring, std::vector<uint8_t>>> entries(Home home, const std::wstring& zipPath)
    {
        std::vector<std::pair<std::wstring, std::vector<uint8_t>>> out;
        if (home == Home::Project) {
            for (const auto& c : host::state().calls)
                if (c.name == "begin_write_vlf_v2") {
                    const std::wstring name = c.args.substr(c.args.find(L", ") + 2);
                    out.emplace_back(toBackslashes(name), host::state().subFiles[name]);
                }
            return out;
        }
        FileVLFReader reader(zipPath, L"");
        std::vector<std::wstring> names;
        reader.listEntries(names);
        for (const std::wstring& name : names) {
            std::string bytes;
            EXPECT_TRUE(readEntry(reader, name.c_str(), bytes)) << wideToUtf8(name);
            EXPECT_EQ(name.rfind(L"remarkon/", 0), 0u) << wideToUtf8(name);
            out.emplace_back(toBackslashes(name.substr(9)), bytesOf(bytes));
        }
        return out;
    }

    ScriptedUi ui;
    TempFolder temp;
};

// --- comments.xml ---------------------------------------------------------------

TEST_F(OwnContainer, CommentsXmlHasItsRootWithVersionThenPluginVersion)
{
    file().newTopic()->Title = L"Only";
    const std::string text = commentsXml();
    EXPECT_EQ(text.rfind("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<REMARKON Version=\"2\" PluginVersion=\"3.1.4.1\">",
                         0),
              0u)
        << text.substr(0, 120);
    const xml::Document document = xml::Document::parse(text);
    const std::vector<std::wstring> names = childNames(document.root());
    ASSERT_EQ(names.size(), 8u);
    EXPECT_EQ(names[0], L"TopicStatus");
    EXPECT_EQ(names[6], L"UserIdType");
    EXPECT_EQ(names[7], L"Topic");
}

TEST_F(OwnContainer, VersionDecidesHowTheDocumentIsRead)
{
    Topic* topic = file().newTopic();
    topic->Title = L"Kept";
    topic->CreationDate = dateOf(2023, 5, 6, 7, 8, 9);
    // A coordinate that is no number: the version-2 reading keeps the others,
    // the regional one of the first version zeroes all three.
    topic->tooltip = std::make_unique<Tooltip>();
    topic->tooltip->IfcGuid = L"label";
    topic->tooltip->X = 1.5;
    topic->tooltip->Y = 2.5;
    std::string written = commentsXml();
    const std::string y = "Y=\"2.500000\"";
    ASSERT_NE(written.find(y), std::string::npos) << written;
    written.replace(written.find(y), y.size(), "Y=\"abc\"");
    const std::string root = "<REMARKON Version=\"2\" PluginVersion=\"3.1.4.1\">";
    ASSERT_NE(written.find(root), std::string::npos);
    const std::wstring project = L"C:\\projects\\house.VLF";

    const struct {
        const char* name;
        const char* root; // null: no comments.xml at all
        int topics;
        bool isoReading; // ISO dates and '.' numbers
        const char* message; // null: no box; else the reason the one box gives
    } cases[] = {
        {"current version", "<REMARKON Version=\"2\" PluginVersion=\"9\">", 1, true, nullptr},
        {"first version", "<REMARKON>", 1, false, nullptr},
        // A project whose topics do not read opens an empty document.
        {"newer version", "<REMARKON Version=\"3\">", 0, false, "message.InvalidVersion"},
        {"version that is no number", "<REMARKON Version=\"two\">", 0, false, "message.ReadFileError"},
        {"document that is no XML", "<REMARKON Version=\"2\"><", 0, false, "message.ReadFileError"},
        {"no comments.xml", nullptr, 0, false, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        host::state().subFiles.clear();
        if (c.root) {
            std::string text = written;
            text.replace(text.find(root), root.size(), c.root);
            host::state().subFiles[L"comments.xml"] = bytesOf(text);
        }
        host::state().modelPath = project;
        host::state().calls.clear();
        ui.boxes.clear();

        plugin->on_model_load_v2(0);

        ASSERT_EQ(file().topicCount(), c.topics);
        // Read after one another: the first version's reading follows the
        // current one's and takes nothing of it.
        if (c.topics) {
            const Topic& read = *file().topicAt(0);
            ASSERT_TRUE(read.tooltip);
            EXPECT_EQ(read.tooltip->X, c.isoReading ? 1.5 : 0.0);
            if (c.isoReading)
                EXPECT_EQ(vcl::isoText(read.CreationDate), L"2023-05-06T07:08:09.000Z");
        }
        if (!c.message) {
            EXPECT_TRUE(ui.boxes.empty());
            continue;
        }
        // One box: the project's topics did not read, and why.
        const std::vector<std::string> keys = messageKeys();
        EXPECT_NE(std::find(keys.begin(), keys.end(), c.message), keys.end());
        ASSERT_EQ(ui.boxes.size(), 1u);
        if (std::string(c.message) == "message.ReadFileError") {
            EXPECT_NE(ui.boxes[0].text.find(L"remarkon\\comments.xml"), std::wstring::npos) << ui.boxes[0].text;
            EXPECT_NE(ui.boxes[0].text.find(project), std::wstring::npos) << ui.boxes[0].text;
        }
    }
    for (const char* key : {"message.InvalidVersion", "message.ReadFileError", "message.UnreadContainerKept"})
        EXPECT_EQ(englishTexts().count(key), 1u) << key;
}

// --- the whole container, written and read back -----------------------------------------

// Two topics: one with views made by the plugin (an edited and an unedited
// comment picture, bitmaps, internal documents), one bare with a stored
// picture and a comment with an empty view state.
struct Made {
    std::wstring viewed, plain, edited, unedited, bare;
    std::vector<uint8_t> topicPicture, plainPicture, originalPicture, editedPicture, uneditedPicture;
    std::vector<uint8_t> sharedPicture, topicOnlyPicture;
    std::vector<uint8_t> userView;
    std::string document;
    // The entries that keep the viewed topic's viewpoints whole, in order.
    std::vector<std::wstring> viewpointEntries;
    std::wstring mainViewpoint, editedViewpoint;
};

class OwnContainerRoundTrip : public OwnContainer {
protected:
    Made make()
    {
        Made m;
        loadSample();
        plugin->replaceDefaultState();

        host::state().camera = cameraAt(5);
        Topic* viewed = plugin->newTopic(false);
        viewed->Title = L"Viewed";
        Comment* edited = viewed->currentComment();
        m.originalPicture = bytesOf(edited->snapshot());
        m.editedPicture = makePng(5, 4, 0xffcc0000);
        edited->setSnapshot(streamOf(m.editedPicture));
        host::state().camera = cameraAt(6);
        Comment* unedited = plugin->newComment(viewed, false);
        m.uneditedPicture = bytesOf(unedited->snapshot());
        m.topicPicture = bytesOf(viewed->snapshot());

        // Both to be made while saving.
        file().setViewStateBytes(viewed, nullptr);
        edited->viewStateBytes.reset();

        // Bitmaps that share names, one of them without a picture.
        const std::wstring folder = viewed->Guid + L"/";
        m.sharedPicture = makePng(2, 2, 0xff00aa00);
        m.topicOnlyPicture = makePng(3, 2, 0xff0000aa);
        edited->bitmaps().push_back(bitmapOf(folder + L"shared.png"));
        edited->bitmaps().back().setImage(vcl::MemoryStream(m.sharedPicture));
        unedited->bitmaps().push_back(bitmapOf(folder + L"blank.png"));
        viewed->bitmaps().push_back(bitmapOf(folder + L"shared.png"));
        viewed->bitmaps().back().setImage(vcl::MemoryStream(makePng(7, 7)));
        viewed->bitmaps().push_back(bitmapOf(folder + L"blank.png"));
        viewed->bitmaps().back().setImage(vcl::MemoryStream(makePng(6, 6)));
        viewed->bitmaps().push_back(bitmapOf(folder + L"topic.png"));
        viewed->bitmaps().back().setImage(vcl::MemoryStream(m.topicOnlyPicture));

        m.document = "plan\0bytes";
        writeBytes(temp.file(L"plan.pdf"), m.document);
        writeBytes(temp.file(L"empty.txt"), "");
        unedited->DocumentReferences = {DocumentReference(L"Plan", temp.file(L"plan.pdf"), false, L"Documents\\plan.pdf")};
        viewed->DocumentReferences = {DocumentReference(L"Empty", temp.file(L"empty.txt"), false, L"Documents\\empty.txt"),
                                      externalReference()};

        Topic* plain = file().newTopic();
        plain->Title = L"Plain";
        plain->CreationDate = dateOf(2023, 5, 6, 7, 8, 9, 250);
        m.plainPicture = makePng(4, 4, 0xff888888);
        file().setSnapshot(plain, streamOf(m.plainPicture));
        Comment* bare = file().newComment(plain);
        bare->viewStateBytes = std::make_unique<std::vector<uint8_t>>();

        for (const auto& [guid, viewpoint] : viewed->viewpoints()) {
            const std::wstring folder = viewed->Guid + L"\\";
            m.viewpointEntries.push_back(folder + L"viewpoint_" + guid + L".bcfv");
            m.viewpointEntries.push_back(folder + L"snapshot_" + guid + L".png");
            if (viewpoint->OriginalSnapshot)
                m.viewpointEntries.push_back(folder + L"org_snapshot_" + guid + L".png");
        }
        m.mainViewpoint = viewed->viewpoint()->Guid;
        m.editedViewpoint = edited->viewpoint()->Guid;
        m.viewed = viewed->Guid;
        m.plain = plain->Guid;
        m.edited = edited->Guid;
        m.unedited = unedited->Guid;
        m.bare = bare->Guid;

        // The user's own view while saving.
        host::state().camera = cameraAt(9);
        object(kSlab)->visible = false;
        m.userView = host::encodeViewState();
        return m;
    }

    // Writes the project file as the host keeps it: the plugin's entries
    // under its own folder.
    void writeProjectFile(const std::wstring& path)
    {
        FileVLFWriter writer(path, FileFormat::comments_2, L"remarkon\\", true);
        for (const auto& [name, bytes] : host::state().subFiles) {
            ASSERT_TRUE(writer.open(name.c_str()));
            ASSERT_TRUE(writer.write(bytes.data(), static_cast<int32_t>(bytes.size())));
        }
        ASSERT_TRUE(writer.close());
    }
};

TEST_F(OwnContainerRoundTrip, InAZipFileAndInTheProject)
{
    for (Home home : {Home::ZipFile, Home::Project}) {
        SCOPED_TRACE(home == Home::ZipFile ? "zip file" : "project");
        host::state().subFiles.clear();
        plugin->openCommentFile(L"");
        ui.boxes.clear();
        const Made m = make();
        const std::wstring zipPath = temp.file(L"topics.rmk");
        const std::wstring projectPath = temp.file(L"house.VLF");
        host::state().calls.clear();

        if (home == Home::ZipFile) {
            ASSERT_TRUE(plugin->saveContainerFile(zipPath));
        } else {
            plugin->on_model_save_v2();
            EXPECT_FALSE(plugin->isModified());
        }
        EXPECT_TRUE(ui.boxes.empty()) << wideToUtf8(ui.boxes.empty() ? L"" : ui.boxes[0].text);
        EXPECT_EQ(host::encodeViewState(), m.userView) << "the user's view is given back";

        // Every entry once, in the order written, comments.xml last; each
        // picture once, with the viewpoint that shows it; each bitmap under
        // a name of its own.
        const auto written = entries(home, zipPath);
        std::vector<std::wstring> names;
        for (const auto& e : written)
            names.push_back(e.first);
        const std::wstring topicFolder = m.viewed + L"\\";
        std::vector<std::wstring> expected = {m.viewed + L".vs", m.edited + L".vs", m.unedited + L".vs"};
        expected.insert(expected.end(), m.viewpointEntries.begin(), m.viewpointEntries.end());
        expected.insert(expected.end(), {m.plain + L".png", m.bare + L".vs",
                                         topicFolder + L"bitmap_" + m.editedViewpoint + L"-0.png",
                                         topicFolder + L"bitmap_" + m.mainViewpoint + L"-0.png",
                                         topicFolder + L"bitmap_" + m.mainViewpoint + L"-1.png",
                                         topicFolder + L"bitmap_" + m.mainViewpoint + L"-2.png", L"Documents\\plan.pdf",
                                         L"Documents\\empty.txt", L"comments.xml"});
        EXPECT_EQ(names, expected);
        std::map<std::wstring, std::vector<uint8_t>> entry(written.begin(), written.end());
        EXPECT_EQ(std::string(entry[L"comments.xml"].begin(), entry[L"comments.xml"].begin() + 38),
                  "<?xml version=\"1.0\" encoding=\"UTF-8\"?>");
        EXPECT_EQ(entry[topicFolder + L"snapshot_" + m.mainViewpoint + L".png"], m.topicPicture);
        EXPECT_EQ(entry[topicFolder + L"org_snapshot_" + m.editedViewpoint + L".png"], m.originalPicture);
        EXPECT_EQ(entry[topicFolder + L"snapshot_" + m.editedViewpoint + L".png"], m.editedPicture);
        EXPECT_EQ(entry[topicFolder + L"bitmap_" + m.editedViewpoint + L"-0.png"], m.sharedPicture);
        EXPECT_EQ(entry[topicFolder + L"bitmap_" + m.mainViewpoint + L"-2.png"], m.topicOnlyPicture);
        EXPECT_TRUE(entry[m.bare + L".vs"].empty());
        EXPECT_TRUE(entry[L"Documents\\empty.txt"].empty());
        EXPECT_EQ(entry[L"Documents\\plan.pdf"], bytesOf(m.document));
        // The view states made on the way show each viewpoint over the default.
        EXPECT_EQ(cameraOfState(entry[m.viewed + L".vs"]), 5);
        EXPECT_EQ(cameraOfState(entry[m.edited + L".vs"]), 5);
        EXPECT_EQ(cameraOfState(entry[m.unedited + L".vs"]), 6);

        // Read back with another view on screen, which stays.
        host::state().camera = cameraAt(11);
        const std::vector<uint8_t> viewBeforeReading = host::encodeViewState();
        if (home == Home::ZipFile) {
            plugin->openContainerFile(zipPath);
        } else {
            writeProjectFile(projectPath);
            host::state().modelPath = projectPath;
            plugin->on_model_load_v2(0);
        }
        EXPECT_TRUE(ui.boxes.empty()) << wideToUtf8(ui.boxes.empty() ? L"" : ui.boxes[0].text);
        EXPECT_EQ(host::encodeViewState(), viewBeforeReading);

        ASSERT_EQ(file().topicCount(), 2);
        EXPECT_EQ(file().fileFormat, FileFormat(FileFormat::comments_2));
        Topic* viewed = file().topicAt(0);
        Topic* plain = file().topicAt(1);
        EXPECT_EQ(vcl::isoText(plain->CreationDate), L"2023-05-06T07:08:09.250Z") << "read with ISO dates";
        EXPECT_EQ(viewed->Guid, m.viewed);
        EXPECT_EQ(viewed->Title, L"Viewed");
        EXPECT_EQ(plain->Title, L"Plain");
        // The main viewpoint comes back whole, with its picture.
        ASSERT_NE(viewed->viewpoint(), nullptr);
        EXPECT_EQ(viewed->viewpoint()->Guid, m.mainViewpoint);
        EXPECT_EQ(bytesOf(viewed->snapshot()), m.topicPicture);
        EXPECT_EQ(file().snapshotStream(viewed), nullptr) << "no second copy of it";
        EXPECT_EQ(bytesOf(file().snapshotStream(plain)), m.plainPicture);
        ASSERT_NE(file().viewStateBytes(viewed), nullptr);
        EXPECT_EQ(*file().viewStateBytes(viewed), entry[m.viewed + L".vs"]);
        EXPECT_EQ(file().viewStateBytes(plain), nullptr);

        // The edited picture comes back with the unedited one beside it; the
        // unedited one alone; each viewpoint as it was, with its GUID.
        ASSERT_EQ(viewed->comments.size(), 2u);
        Comment* edited = viewed->comments[0].get();
        Comment* unedited = viewed->comments[1].get();
        ASSERT_NE(edited->viewpoint(), nullptr);
        EXPECT_EQ(edited->viewpoint()->Guid, m.editedViewpoint);
        EXPECT_EQ(viewed->viewpoints().size(), 3u);
        EXPECT_EQ(bytesOf(edited->snapshot()), m.editedPicture);
        EXPECT_EQ(bytesOf(edited->originalSnapshot()), m.originalPicture);
        EXPECT_EQ(edited->viewpoint()->Camera.viewPoint[0], 5);
        ASSERT_NE(unedited->viewpoint(), nullptr);
        EXPECT_EQ(bytesOf(unedited->snapshot()), m.uneditedPicture);
        EXPECT_EQ(unedited->originalSnapshot(), nullptr);
        EXPECT_EQ(unedited->viewpoint()->Camera.viewPoint[0], 6);
        ASSERT_NE(unedited->viewStateBytes, nullptr);
        EXPECT_EQ(*unedited->viewStateBytes, entry[m.unedited + L".vs"]);
        Comment* bare = plain->comments.at(0).get();
        EXPECT_EQ(bare->viewpoint(), nullptr);
        EXPECT_EQ(bare->viewStateBytes, nullptr) << "an empty view state is not read";

        // Each bitmap keeps its own picture, whatever name it had before; one
        // without a picture stays without.
        ASSERT_EQ(edited->bitmaps().size(), 1u);
        EXPECT_EQ(edited->bitmaps()[0].reference, m.viewed + L"/bitmap_" + m.editedViewpoint + L"-0.png");
        EXPECT_EQ(edited->bitmaps()[0].image.bytes(), m.sharedPicture);
        ASSERT_EQ(unedited->bitmaps().size(), 1u);
        EXPECT_EQ(unedited->bitmaps()[0].image.size(), 0);
        ASSERT_EQ(viewed->bitmaps().size(), 3u);
        EXPECT_EQ(viewed->bitmaps()[0].image.bytes(), makePng(7, 7));
        EXPECT_EQ(viewed->bitmaps()[1].image.bytes(), makePng(6, 6));
        EXPECT_EQ(viewed->bitmaps()[2].image.bytes(), m.topicOnlyPicture);

        // Internal documents land in the container's own folder; external ones stay links.
        const std::wstring folder = file().workingFolder;
        ASSERT_FALSE(folder.empty());
        const DocumentReference& plan = unedited->DocumentReferences.at(0);
        EXPECT_EQ(plan.LocalPath, folder + L"remarkon\\Documents\\plan.pdf");
        EXPECT_EQ(readBytes(plan.LocalPath), m.document);
        const DocumentReference& empty = viewed->DocumentReferences.at(0);
        EXPECT_EQ(empty.LocalPath, folder + L"remarkon\\Documents\\empty.txt");
        EXPECT_TRUE(fs::exists(empty.LocalPath));
        EXPECT_TRUE(viewed->DocumentReferences.at(1).isExternal);
        EXPECT_EQ(viewed->DocumentReferences.at(1).ReferencedDocument, externalReference().ReferencedDocument);

        plugin->openCommentFile(L""); // leaves the working folder of the read one behind
    }
}

TEST_F(OwnContainerRoundTrip, ATopicThatDoesNotReadKeepsItsDocumentsAndBitmapsInAZipFileAndInTheProject)
{
    for (Home home : {Home::ZipFile, Home::Project}) {
        SCOPED_TRACE(home == Home::ZipFile ? "zip file" : "project");
        host::state().subFiles.clear();
        plugin->openCommentFile(L"");
        const Made m = make();
        const std::wstring zipPath = temp.file(L"lost.rmk");
        const std::wstring projectPath = temp.file(L"lost.VLF");
        const auto save = [&] {
            host::state().calls.clear();
            if (home == Home::ZipFile)
                ASSERT_TRUE(plugin->saveContainerFile(zipPath));
            else
                plugin->on_model_save_v2();
        };
        save();
        const auto saved = entries(home, zipPath);

        // The viewed topic loses its GUID attribute and no longer reads.
        std::map<std::wstring, std::vector<uint8_t>> changed(saved.begin(), saved.end());
        std::string xml(changed[L"comments.xml"].begin(), changed[L"comments.xml"].end());
        const std::string topic = "<Topic Guid=\"" + wideToUtf8(m.viewed);
        ASSERT_NE(xml.find(topic), std::string::npos);
        xml.replace(xml.find(topic), 11, "<Topic Lost");
        changed[L"comments.xml"] = bytesOf(xml);
        ui.boxes.clear();
        if (home == Home::ZipFile) {
            FileVLFWriter writer(zipPath, FileFormat::comments_2, L"remarkon\\", true);
            for (const auto& [name, bytes] : changed) {
                ASSERT_TRUE(writer.open(name.c_str()));
                ASSERT_TRUE(writer.write(bytes.data(), static_cast<int32_t>(bytes.size())));
            }
            ASSERT_TRUE(writer.close());
            plugin->openContainerFile(zipPath);
        } else {
            host::state().subFiles[L"comments.xml"] = changed[L"comments.xml"];
            writeProjectFile(projectPath);
            host::state().modelPath = projectPath;
            plugin->on_model_load_v2(0);
        }
        ASSERT_EQ(file().topicCount(), 1);

        // Saved again, every entry of the topic that did not read is written
        // once more, as it was: its documents and bitmaps too.
        if (home == Home::Project)
            host::state().subFiles.clear();
        save();
        std::map<std::wstring, std::vector<uint8_t>> written;
        for (auto& [name, bytes] : entries(home, zipPath))
            EXPECT_TRUE(written.emplace(foldedEntryName(name), std::move(bytes)).second) << wideToUtf8(name);
        const std::wstring bitmaps = m.viewed + L"\\bitmap_";
        for (const std::wstring& name :
             {bitmaps + m.editedViewpoint + L"-0.png", bitmaps + m.mainViewpoint + L"-2.png",
              std::wstring(L"Documents\\plan.pdf"), std::wstring(L"Documents\\empty.txt")}) {
            const auto found = written.find(foldedEntryName(name));
            ASSERT_NE(found, written.end()) << wideToUtf8(name);
            EXPECT_EQ(found->second, changed[name]) << wideToUtf8(name);
        }
    }
}

TEST_F(OwnContainer, ACommentShowingTheMainViewpointSharesTheTopicsViewState)
{
    loadSample();
    plugin->replaceDefaultState();
    host::state().camera = cameraAt(5);
    Topic* topic = plugin->newTopic(false);
    host::state().camera = cameraAt(6);
    Comment* other = plugin->newComment(topic, false);
    // After a comment with a view of its own: the host shows that one then.
    Comment* shared = file().newComment(topic);
    ASSERT_EQ(shared->setViewpoint(topic->viewpoint(), *topic), topic->viewpoint());
    const std::wstring topicGuid = topic->Guid, sharedGuid = shared->Guid, otherGuid = other->Guid;
    file().setViewStateBytes(topic, nullptr);
    topic->currentComment()->viewStateBytes.reset();
    other->viewStateBytes.reset();
    host::state().camera = cameraAt(9);
    host::state().calls.clear();

    const std::wstring path = temp.file(L"shared.rmk");
    ASSERT_TRUE(plugin->saveContainerFile(path));
    EXPECT_TRUE(ui.boxes.empty());
    EXPECT_EQ(calls({"set_direction_camera"}).size(), 3u) << "the main viewpoint, and each comment's own";
    ASSERT_NE(shared->viewStateBytes, nullptr);
    EXPECT_EQ(shared->viewStateBytes.get(), file().viewStateBytes(topic)) << "one copy of the same bytes";
    EXPECT_EQ(cameraOfState(*shared->viewStateBytes), 5);
    EXPECT_EQ(cameraOfState(*other->viewStateBytes), 6);
    EXPECT_EQ(host::state().camera.viewPoint[0], 9) << "the user's view is given back";
    const auto written = entries(Home::ZipFile, path);
    const std::map<std::wstring, std::vector<uint8_t>> entry(written.begin(), written.end());
    EXPECT_EQ(entry.at(sharedGuid + L".vs"), entry.at(topicGuid + L".vs"));

    // Read back: the same bytes are held once, different ones each on their own.
    plugin->openContainerFile(path);
    EXPECT_TRUE(ui.boxes.empty());
    ASSERT_EQ(file().topicCount(), 1);
    Topic* read = file().topicAt(0);
    ASSERT_EQ(read->comments.size(), 3u);
    const Comment& readShared = *read->comments[2];
    const Comment& readOther = *read->comments[1];
    ASSERT_EQ(readShared.Guid, sharedGuid);
    ASSERT_EQ(readOther.Guid, otherGuid);
    ASSERT_NE(file().viewStateBytes(read), nullptr);
    EXPECT_EQ(readShared.viewStateBytes.get(), file().viewStateBytes(read));
    EXPECT_EQ(*file().viewStateBytes(read), entry.at(topicGuid + L".vs"));
    ASSERT_NE(readOther.viewStateBytes, nullptr);
    EXPECT_EQ(*readOther.viewStateBytes, entry.at(otherGuid + L".vs"));
}

TEST_F(OwnContainer, WithoutAModelNoViewStateIsMadeAndTheViewIsLeftAlone)
{
    host::state().objects.clear();
    host::state().modelFiles.clear();
    Topic* topic = plugin->newTopic(false);
    Comment* comment = topic->currentComment();
    ASSERT_EQ(comment->viewStateBytes, nullptr);
    host::state().calls.clear();

    plugin->on_model_save_v2();
    EXPECT_TRUE(ui.boxes.empty());
    std::set<std::wstring> names;
    for (const auto& entry : host::state().subFiles)
        names.insert(entry.first);
    EXPECT_EQ(names, std::set<std::wstring>{L"comments.xml"});
    EXPECT_TRUE(calls({"set_view_state", "get_loaded_ifc_files_count"}) ==
                std::vector<std::wstring>(2, L"get_loaded_ifc_files_count(7)"))
        << "one look for the view's end, one for the modified mark";
    EXPECT_EQ(calls({"need_save_changes"}), std::vector<std::wstring>{L"need_save_changes(7, 0)"});
}

// --- failures ---------------------------------------------------------------------

TEST_F(OwnContainer, AFailedFileSaveKeepsThePreviousFile)
{
    loadSample();
    Topic* topic = plugin->newTopic(false);
    const std::wstring target = temp.file(L"topics.rmk");
    const std::wstring folderDocument = temp.file(L"a folder");
    fs::create_directories(folderDocument);

    const struct {
        const char* name;
        std::wstring path;     // where the file is saved
        std::wstring document; // the internal document's file
        bool saved;
        std::vector<std::string> messages; // the keys of the one box
        std::wstring messageArgument;
    } cases[] = {
        // A document the save cannot copy costs that document alone, told
        // in the save's one report.
        {"missing document", target, temp.file(L"gone.pdf"), true, {"message.Import.MissingFiles.one", "message.Save.Problems"},
         temp.file(L"gone.pdf")},
        {"document in a missing folder", target, temp.file(L"gone\\plan.pdf"), true,
         {"message.Import.MissingFiles.one", "message.Save.Problems"}, temp.file(L"gone\\plan.pdf")},
        {"document that cannot be read", target, folderDocument, true,
         {"message.Import.UnreadableFiles.one", "message.Save.Problems"}, folderDocument},
        {"folder that does not exist", temp.file(L"no such folder\\topics.rmk"), L"", false, {"message.SaveError"}, L""},
    };
    for (const char* key : {"message.Save.Problems", "message.Import.MissingFiles.one", "message.Import.UnreadableFiles.one"})
        host::state().texts[key] = utf8ToWide(key) + L" [%s] [%s]";
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        writeBytes(target, "previous file");
        topic->DocumentReferences.clear();
        file().setViewStateBytes(topic, nullptr); // the save moves the view to make it
        if (!c.document.empty())
            topic->DocumentReferences.push_back(DocumentReference(L"Doc", c.document, false, L"Documents\\doc.pdf"));
        host::state().camera = cameraAt(21);
        const std::vector<uint8_t> userView = host::encodeViewState();
        host::state().calls.clear();
        ui.boxes.clear();

        EXPECT_EQ(plugin->saveContainerFile(c.path), c.saved);
        EXPECT_EQ(messageKeys(), c.messages);
        ASSERT_EQ(ui.boxes.size(), 1u);
        if (!c.messageArgument.empty())
            EXPECT_NE(ui.boxes[0].text.find(c.messageArgument), std::wstring::npos) << wideToUtf8(ui.boxes[0].text);
        EXPECT_EQ(host::encodeViewState(), userView) << "the user's view comes back either way";
        if (c.saved) {
            FileVLFReader reader(target, L"remarkon\\");
            std::string bytes;
            EXPECT_TRUE(readEntry(reader, L"comments.xml", bytes));
            EXPECT_FALSE(reader.open(L"Documents\\doc.pdf"));
        } else {
            EXPECT_EQ(readBytes(target), "previous file");
        }
        size_t files = 0;
        for (const auto& item : fs::directory_iterator(temp.path()))
            files += item.is_regular_file() ? 1 : 0;
        EXPECT_EQ(files, 1u) << "nothing left behind beside the file";
    }
    EXPECT_EQ(englishTexts().count("message.SaveError") + englishTexts().count("message.FileNotFound"), 2u);
}

TEST_F(OwnContainer, AFailedProjectSaveKeepsTheModifiedMark)
{
    loadSample();
    Topic* topic = plugin->newTopic(false);
    file().setViewStateBytes(topic, nullptr);
    ASSERT_TRUE(plugin->isModified());
    host::state().missing.insert("write_vlf_v2");
    resetHostApiForTests();
    bindHostApi(host::lookup);
    host::state().camera = cameraAt(31);
    const std::vector<uint8_t> userView = host::encodeViewState();
    host::state().calls.clear();

    plugin->on_model_save_v2();
    EXPECT_EQ(messageKeys(), std::vector<std::string>{"message.SaveError"});
    EXPECT_TRUE(plugin->isModified());
    EXPECT_TRUE(calls({"need_save_vlf", "need_save_changes"}).empty());
    EXPECT_EQ(host::encodeViewState(), userView);
}

TEST_F(OwnContainer, BrokenArchivesAreToldAndWhatCanBeReadStays)
{
    loadSample();
    Topic* topic = plugin->newTopic(false);
    const std::wstring picture = topic->Guid + L"\\snapshot_" + topic->viewpoint()->Guid + L".png";
    const std::vector<uint8_t> commentPicture = bytesOf(topic->currentComment()->snapshot());
    const std::wstring path = temp.file(L"topics.rmk");
    ASSERT_TRUE(plugin->saveContainerFile(path));

    // The stored bytes of the topic's picture are damaged.
    std::string archive = readBytes(path);
    const std::string name = "remarkon/" + wideToUtf8(toForwardSlashes(picture));
    const size_t at = archive.find(name);
    ASSERT_NE(at, std::string::npos);
    const size_t extra = static_cast<uint8_t>(archive[at - 2]) | static_cast<uint8_t>(archive[at - 1]) << 8;
    for (size_t i = 40; i < 60; ++i)
        archive[at + name.size() + extra + i] ^= 0x5A;
    writeBytes(path, archive);
    ui.boxes.clear();
    host::state().calls.clear();

    plugin->openContainerFile(path);
    ASSERT_EQ(file().topicCount(), 1);
    ASSERT_NE(file().topicAt(0)->viewpoint(), nullptr);
    EXPECT_EQ(file().topicAt(0)->snapshot(), nullptr);
    EXPECT_EQ(bytesOf(file().topicAt(0)->comments.at(0)->snapshot()), commentPicture) << "the rest is read";
    EXPECT_EQ(messageKeys(),
              (std::vector<std::string>{"message.Import.UnreadableFiles.one", "message.Import.Problems"}));
    ASSERT_EQ(ui.boxes.size(), 1u);
    EXPECT_NE(ui.boxes[0].text.find(L"remarkon\\" + picture), std::wstring::npos) << wideToUtf8(ui.boxes[0].text);

    // A file that is no archive at all: the open topics stay.
    writeBytes(path, "not an archive");
    ui.boxes.clear();
    host::state().calls.clear();
    plugin->openContainerFile(path);
    EXPECT_EQ(file().topicCount(), 1);
    EXPECT_EQ(messageKeys(), std::vector<std::string>{"message.ReadFileError"});
}

TEST_F(OwnContainer, ATopicThatDoesNotReadKeepsItsEntriesThroughASave)
{
    loadSample();
    plugin->newTopic(false);
    Topic* lost = plugin->newTopic(false);
    lost->currentComment()->Text = L"the comment of the lost topic";
    const std::wstring lostGuid = lost->Guid;
    const std::wstring lostComment = lost->currentComment()->Guid;
    const std::wstring path = temp.file(L"topics.rmk");
    ASSERT_TRUE(plugin->saveContainerFile(path));
    const auto saved = entries(Home::ZipFile, path);

    // The same archive, but the second topic has lost its GUID attribute and
    // no longer reads.
    {
        FileVLFWriter writer(path, FileFormat::comments_2, L"remarkon\\", true);
        for (const auto& [name, bytes] : saved) {
            std::string data(bytes.begin(), bytes.end());
            if (name == L"comments.xml") {
                const std::string topic = "<Topic Guid=\"" + wideToUtf8(lostGuid);
                ASSERT_NE(data.find(topic), std::string::npos);
                data.replace(data.find(topic), 11, "<Topic Lost");
            }
            ASSERT_TRUE(writer.open(name.c_str()));
            ASSERT_TRUE(writer.write(data.data(), static_cast<int32_t>(data.size())));
        }
        ASSERT_TRUE(writer.close());
    }
    ui.boxes.clear();
    plugin->openContainerFile(path);
    ASSERT_EQ(file().topicCount(), 1);
    EXPECT_EQ(messageKeys(),
              (std::vector<std::string>{"message.Import.UnreadableMarkups.one", "message.Import.Problems"}));
    EXPECT_EQ(ui.boxes.size(), 1u);

    // Saved again, the topic that did not read has every entry it had.
    const std::wstring again = temp.file(L"again.rmk");
    ASSERT_TRUE(plugin->saveContainerFile(again));
    std::map<std::wstring, std::vector<uint8_t>> written;
    for (auto& [name, bytes] : entries(Home::ZipFile, again))
        EXPECT_TRUE(written.emplace(name, std::move(bytes)).second) << "written once: " << wideToUtf8(name);
    size_t lostEntries = 0;
    for (const auto& [name, bytes] : saved) {
        if (name.find(lostGuid) == std::wstring::npos && name.find(lostComment) == std::wstring::npos)
            continue;
        ++lostEntries;
        const auto found = written.find(name);
        ASSERT_NE(found, written.end()) << wideToUtf8(name);
        EXPECT_EQ(found->second, bytes) << wideToUtf8(name);
    }
    EXPECT_GE(lostEntries, 5u) << "picture, view state, view and its picture, the comment's picture";
    EXPECT_NE(std::string(written[L"comments.xml"].begin(), written[L"comments.xml"].end())
                  .find("the comment of the lost topic"),
              std::string::npos);
}

// --- containers that do not read whole ----------------------------------------------

using Entries = std::map<std::wstring, std::vector<uint8_t>>;

std::string textOf(const std::vector<uint8_t>& bytes) { return std::string(bytes.begin(), bytes.end()); }

// A project with two topics, each with its views and pictures, as stored.
class DamagedContainer : public OwnContainer {
protected:
    void SetUp() override
    {
        OwnContainer::SetUp();
        loadSample();
        Topic* first = plugin->newTopic(false);
        first->Title = L"First";
        Topic* second = plugin->newTopic(false);
        second->Title = L"Second";
        plugin->newComment(second, false)->Text = L"A reply";
        firstGuid = first->Guid;
        secondGuid = second->Guid;
        mainView = first->viewpoint()->Guid;
        host::state().subFiles.clear();
        plugin->on_model_save_v2();
        stored = Entries(host::state().subFiles.begin(), host::state().subFiles.end());
        ASSERT_GE(stored.size(), 10u);
    }

    void TearDown() override
    {
        host::state().onCall = nullptr;
        PluginTestAccess::containerVersion(*plugin) = 2;
        OwnContainer::TearDown();
    }

    // The host loads the project that holds `entries`; the boxes shown on the way.
    size_t loadProject(const Entries& entries)
    {
        host::state().subFiles = entries;
        host::state().modelPath = project;
        ui.boxes.clear();
        plugin->on_model_load_v2(0);
        host::state().onCall = nullptr;
        return ui.boxes.size();
    }

    // The host saves the project: what the plugin writes is all it keeps.
    Entries saveProject()
    {
        host::state().subFiles.clear();
        plugin->on_model_save_v2();
        return Entries(host::state().subFiles.begin(), host::state().subFiles.end());
    }

    std::vector<std::wstring> titles()
    {
        std::vector<std::wstring> out;
        for (int32_t i = 0; i < file().topicCount(); ++i)
            out.push_back(file().topicAt(static_cast<size_t>(i))->Title);
        return out;
    }

    std::wstring firstGuid, secondGuid, mainView;
    Entries stored;
    const std::wstring project = L"C:\\projects\\house.VLF";
};

// The ways a stored container can fail to read as a whole.
struct Damage {
    const char* name;
    std::function<void(Entries&, const std::wstring& first, const std::wstring& second, const std::wstring& view)> change;
    bool throwsOnce;       // the host fails once, half way through the read
    bool reads;            // the container still reads, problems reported
    int goodReaderVersion; // the version a reader must know to read it all
    size_t boxes = 1;      // what the read shows
    bool inProject = true; // a project has no inflate budget
};

// A document that deflates far more than the read's budget allows for, as
// text and models do: its path, and the first of its bytes.
const wchar_t kPackedDocument[] = L"Documents\\model.ifc";
std::vector<uint8_t> packedDocument()
{
    const std::string line = "#1=IFCWALL('0aBcDeFgHiJkLmNoPqRsTu',$,$,$,$,$,$,$);\n";
    std::vector<uint8_t> bytes;
    bytes.reserve(80u << 20);
    while (bytes.size() + line.size() <= (80u << 20))
        bytes.insert(bytes.end(), line.begin(), line.end());
    return bytes;
}

std::vector<Damage> damages()
{
    const auto replace = [](Entries& e, const std::string& from, const std::string& to) {
        std::string xml = textOf(e.at(L"comments.xml"));
        ASSERT_NE(xml.find(from), std::string::npos) << from;
        xml.replace(xml.find(from), from.size(), to);
        e[L"comments.xml"] = bytesOf(xml);
    };
    return {
        {"a newer version",
         [=](Entries& e, auto&, auto&, auto&) { replace(e, "Version=\"2\"", "Version=\"3\""); }, false, false, 3},
        {"comments.xml cut short",
         [](Entries& e, auto&, auto&, auto&) { e[L"comments.xml"].resize(e[L"comments.xml"].size() / 2); }, false,
         false, 0},
        {"a reader that fails half way", [](Entries&, auto&, auto&, auto&) {}, true, false, 2},
        // The second topic's element again, under the first one's GUID in
        // other letters: the first topic keeps it.
        {"a repeated topic GUID",
         [](Entries& e, const std::wstring& first, const std::wstring&, auto&) {
             std::string xml = textOf(e.at(L"comments.xml"));
             const size_t start = xml.rfind("<Topic ");
             std::string twin = xml.substr(start, xml.find("</Topic>", start) + 8 - start);
             const std::string title = "<Title>Second</Title>";
             ASSERT_NE(twin.find(title), std::string::npos);
             twin.replace(twin.find(title), title.size(), "<Title>Twin</Title>");
             const size_t guid = twin.find("Guid=\"") + 6;
             twin.replace(guid, 36, wideToUtf8(asciiUpper(first)));
             xml.insert(xml.find("</REMARKON>"), twin);
             e[L"comments.xml"] = bytesOf(xml);
         },
         false, true, 2},
        // The first topic lists its main view twice, the second time in
        // capitals: one view, not two.
        {"view GUIDs that differ in letter case",
         [=](Entries& e, const std::wstring&, auto&, const std::wstring& view) {
             const std::string listed = "<Viewpoint Guid=\"" + wideToUtf8(view) + "\"";
             std::string xml = textOf(e.at(L"comments.xml"));
             const size_t at = xml.find(listed, xml.find("<Viewpoints>"));
             ASSERT_NE(at, std::string::npos);
             const std::string element = xml.substr(at, xml.find("/>", at) + 2 - at);
             std::string twin = element;
             twin.replace(17, 36, wideToUtf8(asciiUpper(view)));
             xml.insert(at + element.size(), twin);
             e[L"comments.xml"] = bytesOf(xml);
         },
         false, true, 2},
        // Pictures, view states and views of ours, but no comments.xml: a
        // container that did not read, not an empty one.
        {"entries of ours without comments.xml", [](Entries& e, auto&, auto&, auto&) { e.erase(L"comments.xml"); },
         false, false, 0},
        // Read without inflating it and kept as stored: nothing to tell.
        {"a document past the inflate budget",
         [](Entries& e, auto&, auto&, auto&) {
             std::string xml = textOf(e.at(L"comments.xml"));
             const size_t topic = xml.find('>', xml.find("<Topic ")) + 1;
             xml.insert(topic, "<DocumentReference><ReferencedDocument>./Documents/model.ifc</ReferencedDocument>"
                               "</DocumentReference>");
             e[L"comments.xml"] = bytesOf(xml);
             e[kPackedDocument] = packedDocument();
         },
         false, true, 2, 0, false},
    };
}

TEST_F(DamagedContainer, EveryStoredByteSurvivesALoadASaveAndAReloadWithOneBoxAtMost)
{
    for (const Damage& d : damages()) {
        if (!d.inProject)
            continue;
        SCOPED_TRACE(d.name);
        Entries damaged = stored;
        d.change(damaged, firstGuid, secondGuid, mainView);
        const auto thrownOnce = std::make_shared<bool>(false);
        if (d.throwsOnce) {
            // Half way: after the first topic, at the second topic's view state.
            const std::wstring at = secondGuid + L".vs";
            host::state().onCall = [at, thrown = thrownOnce](const host::Call& call) {
                if (!*thrown && call.name == "begin_read_vlf_v2" && call.args.find(at) != std::wstring::npos) {
                    *thrown = true;
                    throw std::bad_alloc();
                }
            };
        }
        plugin->openCommentFile(L"");

        EXPECT_EQ(loadProject(damaged), 1u) << "told once";
        EXPECT_EQ(*thrownOnce, d.throwsOnce);
        if (!d.reads)
            EXPECT_EQ(file().topicCount(), 0) << "half a container is no container";

        // Saved: every entry of ours as it was stored.
        const Entries saved = saveProject();
        for (const auto& [name, bytes] : damaged) {
            if (d.reads && name == L"comments.xml")
                continue;
            const auto found = saved.find(name);
            ASSERT_NE(found, saved.end()) << wideToUtf8(name);
            EXPECT_EQ(found->second, bytes) << wideToUtf8(name);
        }
        if (d.reads) {
            const std::string xml = textOf(saved.at(L"comments.xml"));
            EXPECT_EQ(d.name != std::string("a repeated topic GUID") || xml.find("<Title>Twin</Title>") != std::string::npos,
                      true)
                << "the later topic is kept as it was";
            EXPECT_EQ(titles(), (std::vector<std::wstring>{L"First", L"Second"}));
            ASSERT_EQ(file().topicAt(0)->viewpoints().size(), 2u) << "no view twice";
        }

        // Read again by a reader that can: everything is back.
        if (d.goodReaderVersion) {
            PluginTestAccess::containerVersion(*plugin) = d.goodReaderVersion;
            EXPECT_LE(loadProject(saved), 1u);
            EXPECT_EQ(titles(), (std::vector<std::wstring>{L"First", L"Second"}));
            EXPECT_EQ(file().topicAt(1)->comments.size(), 2u);
            EXPECT_EQ(file().topicAt(0)->viewpoints().size(), 2u);
            PluginTestAccess::containerVersion(*plugin) = 2;
        }
    }
}

TEST_F(DamagedContainer, OpeningAContainerFileThatDoesNotReadLeavesTheOpenTopics)
{
    for (const Damage& d : damages()) {
        if (d.throwsOnce)
            continue; // a file has no host to fail half way
        SCOPED_TRACE(d.name);
        Entries damaged = stored;
        d.change(damaged, firstGuid, secondGuid, mainView);
        const std::wstring path = temp.file(L"damaged.rmk");
        {
            FileVLFWriter writer(path, FileFormat::comments_2, L"remarkon\\", true);
            for (const auto& [name, bytes] : damaged)
                ASSERT_TRUE(writer.open(name.c_str()) && writer.write(bytes.data(), static_cast<int32_t>(bytes.size())));
            ASSERT_TRUE(writer.close());
        }
        plugin->openCommentFile(L"");
        file().newTopic()->Title = L"Open";
        ui.boxes.clear();

        plugin->openContainerFile(path);

        EXPECT_EQ(ui.boxes.size(), d.boxes);
        if (d.reads) {
            EXPECT_EQ(titles(), (std::vector<std::wstring>{L"First", L"Second"}));
            EXPECT_EQ(file().topicAt(0)->viewpoints().size(), 2u);
        } else {
            EXPECT_EQ(titles(), std::vector<std::wstring>{L"Open"});
        }
    }
}

// What our own writer packed tighter than the read's budget allows for is
// never inflated on reading: a file save stores it again as it was, a
// project save inflates it whole.
TEST_F(DamagedContainer, ADocumentPastTheInflateBudgetIsWrittenBackAsItWasStored)
{
    const std::vector<uint8_t> document = packedDocument();
    const std::wstring source = temp.file(L"packed source.ifc");
    writeBytes(source, textOf(document));
    Topic* first = file().topicAt(0);
    first->DocumentReferences = {DocumentReference(L"Model", source, false, kPackedDocument)};
    const std::wstring path = temp.file(L"packed.rmk");
    ASSERT_TRUE(plugin->saveContainerFile(path));
    Zip_Raw_Entry written;
    {
        Zip_File archive(path);
        ASSERT_TRUE(archive.locateFile("remarkon/Documents/model.ifc"));
        ASSERT_GT(archive.currentFullSize(), Zip_File::defaultBudget(fs::file_size(fs::path(path))))
            << "the document must be past the budget";
        ASSERT_TRUE(archive.copyCurrentRaw(written));
    }
    fs::remove(fs::path(source));

    plugin->openCommentFile(L"");
    ui.boxes.clear();
    plugin->openContainerFile(path);
    EXPECT_TRUE(ui.boxes.empty()) << "nothing refused";
    ASSERT_EQ(titles(), (std::vector<std::wstring>{L"First", L"Second"}));
    ASSERT_EQ(file().topicAt(0)->DocumentReferences.size(), 1u);

    // Saved into a file: the entry as it was stored.
    const std::wstring again = temp.file(L"packed again.rmk");
    ASSERT_TRUE(plugin->saveContainerFile(again));
    {
        Zip_File archive(again);
        Zip_Raw_Entry rewritten;
        ASSERT_TRUE(archive.locateFile("remarkon/Documents/model.ifc"));
        ASSERT_TRUE(archive.copyCurrentRaw(rewritten));
        EXPECT_EQ(rewritten.method, written.method);
        EXPECT_EQ(rewritten.crc, written.crc);
        EXPECT_EQ(rewritten.uncompressedSize, document.size());
        EXPECT_TRUE(readBytes(rewritten.file->path()) == readBytes(written.file->path()));
    }

    // Saved into the project: the document whole.
    const Entries saved = saveProject();
    ASSERT_EQ(saved.count(kPackedDocument), 1u);
    EXPECT_TRUE(saved.at(kPackedDocument) == document);
}

// The bytes of the named entry in a zip file with its checksum changed, in
// the local header and in the directory alike.
void spoilChecksum(const std::wstring& path, const std::string& entry)
{
    std::string bytes = readBytes(fs::path(path));
    size_t patched = 0;
    for (const auto& [signature, nameAt, crcAt] :
         {std::tuple<std::string, size_t, size_t>{"PK\x03\x04", 30, 14}, {"PK\x01\x02", 46, 16}}) {
        for (size_t at = bytes.find(signature); at != std::string::npos; at = bytes.find(signature, at + 1)) {
            if (bytes.compare(at + nameAt, entry.size(), entry) != 0)
                continue;
            bytes[at + crcAt] ^= 0x5a;
            ++patched;
        }
    }
    ASSERT_EQ(patched, 2u);
    writeBytes(fs::path(path), bytes);
}

std::string documentBytes(const DocumentReference& reference);

// A document that cannot be copied or checked costs that document alone:
// the project save writes every other entry and comments.xml, one line names
// the lost document, and the reload has every topic and the other document.
// One whose stored bytes a host cannot hold is not lost at all. The host here
// keeps nothing the save does not write.
TEST_F(DamagedContainer, ADocumentThatCannotBeCopiedCostsOnlyItselfAtTheProjectSave)
{
    const std::wstring notes = temp.file(L"notes.txt");
    writeBytes(fs::path(notes), "NOTES");
    const std::wstring notesEntry = L"Documents\\notes.txt";
    const std::wstring packed = temp.file(L"packed source.ifc");
    writeBytes(fs::path(packed), textOf(packedDocument()));

    // The topics with both documents, in an own container file; the packed
    // one is past that file's inflate budget, so its stored bytes are kept.
    const auto containerWithBoth = [&](const std::wstring& path) {
        file().topicAt(0)->DocumentReferences = {DocumentReference(L"Model", packed, false, kPackedDocument),
                                                 DocumentReference(L"Notes", notes, false, notesEntry)};
        ASSERT_TRUE(plugin->saveContainerFile(path));
    };
    const struct {
        const char* name;
        // Makes the open topics hold the document that will be lost; the
        // name a report gives it, empty when nothing is lost after all.
        std::function<std::wstring()> prepare;
    } cases[] = {
        {"stored bytes with a wrong checksum",
         [&] {
             const std::wstring path = temp.file(L"checksum.rmk");
             containerWithBoth(path);
             spoilChecksum(path, "remarkon/Documents/model.ifc");
             plugin->openContainerFile(path);
             return std::wstring(L"remarkon\\") + kPackedDocument;
         }},
        // Copied from entry to entry, never held whole: kept all the same.
        {"stored bytes too large to hold",
         [&] {
             const std::wstring path = temp.file(L"no room.rmk");
             containerWithBoth(path);
             size_t stored = 0;
             {
                 Zip_File archive(path);
                 Zip_Raw_Entry raw;
                 EXPECT_TRUE(archive.locateFile("remarkon/Documents/model.ifc"));
                 EXPECT_TRUE(archive.copyCurrentRaw(raw));
                 stored = static_cast<size_t>(raw.storedSize());
             }
             testing_controls::LargeAllocationsFail fail(stored);
             plugin->openContainerFile(path);
             return std::wstring();
         }},
        {"a file cut short while it is copied",
         [&] {
             // Past one copy buffer, so that the file is read again after
             // the first write of its entry; the editor cuts it then.
             const std::wstring big = temp.file(L"big.ifc");
             writeBytes(fs::path(big), std::string((64u << 20) + 4096, 'x'));
             file().topicAt(0)->DocumentReferences = {DocumentReference(L"Model", big, false, L"Documents\\big.ifc"),
                                                      DocumentReference(L"Notes", notes, false, notesEntry)};
             host::state().onCall = [big](const host::Call& call) {
                 if (call.name != "write_vlf_v2" || host::state().writeName != L"Documents\\big.ifc" ||
                     fs::file_size(fs::path(big)) < 1024)
                     return;
                 FileHandle cut(CreateFileW(big.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                            OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
                 LARGE_INTEGER end{};
                 end.QuadPart = 16;
                 SetFilePointerEx(cut.get(), end, nullptr, FILE_BEGIN);
                 SetEndOfFile(cut.get());
             };
             return big;
         }},
    };
    for (const char* key : {"message.Import.TooLarge", "message.Import.TooLarge.one", "message.Import.MissingFiles",
                            "message.Import.MissingFiles.one", "message.Save.Problems"})
        host::state().texts[key] = w(key) + L" [%s] [%s]";
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        plugin->openCommentFile(L"");
        ASSERT_EQ(loadProject(stored), 0u);
        ASSERT_EQ(titles(), (std::vector<std::wstring>{L"First", L"Second"}));
        ui.boxes.clear();
        const std::wstring lost = c.prepare();
        ASSERT_EQ(titles(), (std::vector<std::wstring>{L"First", L"Second"}));
        plugin->newTopic(false)->Title = L"Third";

        const Entries saved = saveProject();
        host::state().onCall = nullptr;
        // Told once, by the open or by the save; never the save's failure.
        size_t lines = 0;
        for (const ShownBox& box : ui.boxes) {
            EXPECT_EQ(box.text.find(L"message.SaveError"), std::wstring::npos) << wideToUtf8(box.text);
            for (size_t at = lost.empty() ? std::wstring::npos : box.text.find(lost); at != std::wstring::npos;
                 at = box.text.find(lost, at + 1))
                ++lines;
        }
        EXPECT_EQ(lines, lost.empty() ? 0u : 1u);
        if (lost.empty())
            EXPECT_TRUE(ui.boxes.empty()) << wideToUtf8(ui.boxes.front().text);
        EXPECT_FALSE(plugin->isModified());
        ASSERT_EQ(saved.count(L"comments.xml"), 1u);
        ASSERT_EQ(saved.count(notesEntry), 1u);
        EXPECT_EQ(textOf(saved.at(notesEntry)), "NOTES");

        // The project file as the host keeps it, where documents are looked for.
        const std::wstring path = temp.file(L"house.VLF");
        {
            FileVLFWriter writer(path, FileFormat::comments_2, L"remarkon\\", true);
            for (const auto& [name, bytes] : saved) {
                ASSERT_TRUE(writer.open(name.c_str()));
                ASSERT_TRUE(writer.write(bytes.data(), static_cast<int32_t>(bytes.size())));
            }
            ASSERT_TRUE(writer.close());
        }
        host::state().subFiles = saved;
        host::state().modelPath = path;
        ui.boxes.clear();
        plugin->on_model_load_v2(0);
        EXPECT_EQ(titles(), (std::vector<std::wstring>{L"First", L"Second", L"Third"}));
        if (lost.empty()) {
            EXPECT_TRUE(ui.boxes.empty()) << wideToUtf8(ui.boxes.front().text);
            ASSERT_EQ(file().topicAt(0)->DocumentReferences.size(), 2u);
            EXPECT_TRUE(documentBytes(file().topicAt(0)->DocumentReferences[0]) == textOf(packedDocument()));
            continue;
        }
        // The lost document is missing, told once; never read in part.
        ASSERT_EQ(ui.boxes.size(), 1u);
        EXPECT_EQ(ui.boxes[0].text.find(L"notes.txt"), std::wstring::npos) << wideToUtf8(ui.boxes[0].text);
        ASSERT_EQ(file().topicAt(0)->DocumentReferences.size(), 2u);
        const DocumentReference& model = file().topicAt(0)->DocumentReferences[0];
        EXPECT_TRUE(model.LocalPath.empty()) << wideToUtf8(model.LocalPath);
        EXPECT_NE(ui.boxes[0].text.find(model.InternalName), std::wstring::npos) << wideToUtf8(ui.boxes[0].text);
        const DocumentReference& read = file().topicAt(0)->DocumentReferences[1];
        EXPECT_EQ(read.InternalName, notesEntry);
        EXPECT_EQ(readBytes(fs::path(read.LocalPath)), "NOTES");
    }
}

// The bytes a reference holds its document by: its file, else the bytes
// kept for it, else its stored bytes inflated.
std::string documentBytes(const DocumentReference& reference)
{
    if (!reference.LocalPath.empty())
        return readBytes(fs::path(reference.LocalPath));
    if (reference.KeptBytes)
        return std::string(reference.KeptBytes->begin(), reference.KeptBytes->end());
    std::string bytes;
    if (reference.KeptStored)
        EXPECT_EQ(inflateRaw(*reference.KeptStored,
                             [&](const uint8_t* data, size_t size) {
                                 bytes.append(reinterpret_cast<const char*>(data), size);
                                 return true;
                             }),
                  InflateOutcome::whole);
    return bytes;
}

// Lines that deflate to about a fifth: ten extractions of 10 MB go past the
// budget of the container that holds it, and its stored bytes are a block
// that a host without room for large blocks cannot hold.
std::string lightlyPackedDocument(size_t size)
{
    std::string bytes;
    bytes.reserve(size + 64);
    uint32_t state = 12345;
    static const char digits[] = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz_$";
    for (size_t line = 1; bytes.size() < size; ++line) {
        bytes += "#" + std::to_string(line) + "=IFCWALL('";
        for (int i = 0; i < 10; ++i) {
            state = state * 1664525u + 1013904223u;
            bytes += digits[state >> 26];
        }
        bytes += "',$,$,$);\n";
    }
    bytes.resize(size);
    return bytes;
}

// Lines of a model that repeat but for one in sixteen: deflate shrinks them
// to about a fortieth, far past what the read's budget allows for, while
// their stored bytes are still a block that a host without room for large
// blocks cannot hold.
std::string mostlyRepeatedDocument(size_t size)
{
    const std::string line = "#1=IFCWALL('0aBcDeFgHiJkLmNoPqRsTu',$,$,$,$,$,$,$);\n";
    static const char digits[] = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz_$";
    std::string bytes;
    bytes.reserve(size + 64);
    uint32_t state = 12345;
    for (size_t number = 1; bytes.size() < size; ++number) {
        if (number % 16 != 0) {
            bytes += line;
            continue;
        }
        bytes += "#" + std::to_string(number) + "=IFCWALL('";
        for (int i = 0; i < 10; ++i) {
            state = state * 1664525u + 1013904223u;
            bytes += digits[state >> 26];
        }
        bytes += "',$,$,$);\n";
    }
    bytes.resize(size);
    return bytes;
}

// A document that several topics and a comment name is one entry: the open
// extracts or keeps it once, whatever the budget of the container it comes
// from; the project save writes it once and every reference names that
// entry; the reload gives it to every topic again, through one file or one
// copy. Also where large blocks cannot be held, as in a 32-bit host.
// Larger than the stored bytes of a document that deflates a thousandfold,
// smaller than those of one that deflates fivefold.
constexpr size_t noRoom = 1024 * 1024;

enum class Stored { small, largeBlock, held };

struct SharedDocument {
    const char* name;
    std::string (*make)();
    Stored stored;
};

const SharedDocument sharedDocuments[] = {
    {"a small document", [] { return std::string(4096, 's'); }, Stored::small},
    {"one that ten extractions take past the budget", [] { return lightlyPackedDocument(10u << 20); },
     Stored::largeBlock},
    {"one past the budget alone", [] { return textOf(packedDocument()); }, Stored::held},
    // Kept as its stored bytes, which a host without room cannot hold:
    // copied from entry to entry, never held whole.
    {"one past the budget alone whose stored bytes need a large block",
     [] { return mostlyRepeatedDocument(96u << 20); }, Stored::largeBlock},
};

// Each document and number of topics is a case of its own: the large ones
// take long, and the suite's shards share them out.
class SharedDocumentContainer : public DamagedContainer,
                                public testing::WithParamInterface<std::tuple<size_t, int>> {};

TEST_P(SharedDocumentContainer, ADocumentSharedByTopicsIsOneEntryThroughOpenSaveAndReload)
{
    const SharedDocument& d = sharedDocuments[std::get<0>(GetParam())];
    const int topics = std::get<1>(GetParam());
    const std::wstring internalName = L"Documents\\brief.txt";
    const std::wstring container = temp.file(L"shared.rmk");
    const std::string document = d.make();
    const std::wstring source = temp.file(L"brief source.txt");
    writeBytes(fs::path(source), document);
    SCOPED_TRACE(std::string(d.name) + ", " + std::to_string(topics) + " topics");
    {
        plugin->openCommentFile(L"");
        for (int n = 0; n < topics; ++n) {
            Topic* topic = plugin->newTopic(false);
            topic->Title = L"Topic " + std::to_wstring(n);
            topic->DocumentReferences = {DocumentReference(L"Brief", source, false, internalName)};
        }
        Comment* comment = plugin->newComment(file().topicAt(static_cast<size_t>(topics - 1)), false);
        comment->DocumentReferences = {DocumentReference(L"Brief", source, false, internalName)};
        ASSERT_TRUE(plugin->saveContainerFile(container));
        if (d.stored != Stored::small) {
            Zip_File archive(container);
            ASSERT_TRUE(archive.locateFile("remarkon/Documents/brief.txt"));
            EXPECT_GT(document.size() * 10, Zip_File::defaultBudget(fs::file_size(fs::path(container))));
            Zip_Raw_Entry stored;
            ASSERT_TRUE(archive.copyCurrentRaw(stored));
            if (d.stored == Stored::largeBlock)
                EXPECT_GT(stored.storedSize(), noRoom) << "the stored bytes need a large block";
            else
                EXPECT_LT(stored.storedSize(), noRoom) << "the stored bytes are held";
            if (document.size() >= (64u << 20))
                EXPECT_GT(document.size(), Zip_File::defaultBudget(fs::file_size(fs::path(container))))
                    << "past the budget alone";
        }
    }
    for (const bool room : {true, false}) {
        SCOPED_TRACE(room ? "room for large blocks" : "no room for large blocks");
        // Opened, saved into the project, and the project loaded
        // again: nothing told on the way.
        plugin->openCommentFile(L"");
        ui.boxes.clear();
        host::state().calls.clear();
        host::state().calls.reserve(1u << 16); // no room needed by the stand-in's log
        {
            testing_controls::LargeAllocationsFail fail(noRoom, !room);
            plugin->openContainerFile(container);
        }
        ASSERT_EQ(file().topicCount(), topics);
        const Entries saved = saveProject();
        std::vector<std::wstring> documentEntries;
        for (const auto& [name, bytes] : saved)
            if (name.rfind(L"Documents\\", 0) == 0 || name.find(L"brief") != std::wstring::npos)
                documentEntries.push_back(name);
        ASSERT_EQ(documentEntries, std::vector<std::wstring>{internalName}) << "the document once";
        EXPECT_TRUE(saved.at(internalName) == bytesOf(document));
        // And into a container file and a BCF archive, also where no
        // large block can be had: once, whole.
        const auto holdsItOnceWhole = [&](const std::wstring& path, const char* entry) {
            Zip_File written(path);
            size_t copies = 0;
            for (bool more = written.first(); more; more = written.next())
                copies += written.currentName().find("brief") != std::string::npos;
            EXPECT_EQ(copies, 1u) << "once";
            ASSERT_TRUE(written.locateFile(entry));
            DocumentReference held;
            auto stored = std::make_shared<Zip_Raw_Entry>();
            ASSERT_TRUE(written.copyCurrentRaw(*stored));
            held.KeptStored = stored;
            EXPECT_TRUE(documentBytes(held) == document) << "whole";
        };
        const std::wstring copy = temp.file(L"shared copy.rmk");
        const std::wstring exported = temp.file(L"shared.bcf");
        {
            testing_controls::LargeAllocationsFail fail(noRoom, !room);
            ASSERT_TRUE(plugin->saveContainerFile(copy));
            exportBcfFile(*plugin, exported, FileFormat::bcf_2_1);
        }
        holdsItOnceWhole(copy, "remarkon/Documents/brief.txt");
        holdsItOnceWhole(exported, "Documents/brief.txt");
        ui.boxes.clear(); // the export's question about the model

        const std::wstring project = temp.file(L"shared.VLF");
        {
            FileVLFWriter writer(project, FileFormat::comments_2, L"remarkon\\", true);
            for (const auto& [name, bytes] : saved)
                ASSERT_TRUE(writer.open(name.c_str()) &&
                            writer.write(bytes.data(), static_cast<int32_t>(bytes.size())));
            ASSERT_TRUE(writer.close());
        }
        host::state().subFiles = saved;
        host::state().modelPath = project;
        host::state().calls.clear();
        {
            testing_controls::LargeAllocationsFail fail(noRoom, !room);
            plugin->on_model_load_v2(0);
        }
        EXPECT_EQ(ui.boxes.size(), 0u) << wideToUtf8(ui.boxes.empty() ? L"" : ui.boxes[0].text);
        ASSERT_EQ(file().topicCount(), topics);
        std::vector<const DocumentReference*> references;
        for (int n = 0; n < topics; ++n)
            for (const DocumentReference& reference : file().topicAt(static_cast<size_t>(n))->DocumentReferences)
                references.push_back(&reference);
        for (const auto& each : file().topicAt(static_cast<size_t>(topics - 1))->comments)
            for (const DocumentReference& reference : each->DocumentReferences)
                references.push_back(&reference);
        ASSERT_EQ(references.size(), static_cast<size_t>(topics) + 1);
        // Every reference holds the document through one file or one copy.
        const DocumentReference& first = *references.front();
        EXPECT_TRUE(documentBytes(first) == document) << "every topic has its document";
        for (const DocumentReference* reference : references) {
            EXPECT_EQ(reference->InternalName, internalName);
            EXPECT_EQ(reference->LocalPath, first.LocalPath);
            EXPECT_EQ(reference->KeptStored, first.KeptStored);
            EXPECT_EQ(reference->KeptBytes, first.KeptBytes);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(DocumentsAndTopics, SharedDocumentContainer,
                         testing::Combine(testing::Range<size_t>(0, std::size(sharedDocuments)),
                                          testing::Values(1, 2, 20)),
                         [](const testing::TestParamInfo<std::tuple<size_t, int>>& info) {
                             return "document" + std::to_string(std::get<0>(info.param)) + "_" +
                                    std::to_string(std::get<1>(info.param)) + "topics";
                         });

TEST_F(DamagedContainer, TopicsAddedAfterwardsAreSavedBesideTheOnesThatDidNotRead)
{
    Entries damaged = stored;
    damaged[L"comments.xml"].resize(damaged[L"comments.xml"].size() / 2);
    ASSERT_EQ(loadProject(damaged), 1u);
    EXPECT_NE(ui.boxes[0].text.find(L"message.UnreadContainerKept"), std::wstring::npos);
    plugin->newTopic(false)->Title = L"New";

    Entries saved = saveProject();
    for (const auto& [name, bytes] : damaged)
        EXPECT_EQ(saved[L"unread-container\\" + name], bytes) << wideToUtf8(name);

    // The next load reads the new topics and keeps the old ones beside them,
    // save after save; a second container that does not read goes beside
    // them under a name of its own.
    EXPECT_EQ(loadProject(saved), 0u);
    EXPECT_EQ(titles(), std::vector<std::wstring>{L"New"});
    const Entries again = saveProject();
    for (const auto& [name, bytes] : damaged)
        EXPECT_EQ(again.at(L"unread-container\\" + name), bytes) << wideToUtf8(name);

    Entries broken = again;
    broken[L"comments.xml"] = bytesOf(std::string("<REMARKON Version=\"2\"><"));
    EXPECT_EQ(loadProject(broken), 1u);
    plugin->newTopic(false)->Title = L"Newer";
    const Entries third = saveProject();
    EXPECT_EQ(textOf(third.at(L"unread-container-2\\comments.xml")), "<REMARKON Version=\"2\"><");
    for (const auto& [name, bytes] : damaged)
        EXPECT_EQ(third.at(L"unread-container\\" + name), bytes) << wideToUtf8(name);
}

// No room to hold a container that did not read: the load says it is not
// kept. A save that finds room holds it then, from the project as the host
// still has it; one without room writes it straight from the project. Either
// way it is written beside the new topics, whether the host keeps the
// sub-files a save does not write or not. A save that cannot find it all in
// the project writes nothing over it.
TEST_F(DamagedContainer, AKeepWithoutRoomIsToldAndNoSaveWritesOverTheOldContainer)
{
    Entries damaged = stored;
    damaged[L"comments.xml"].resize(damaged[L"comments.xml"].size() / 2);
    // Sub-files of the host and of another plugin: not ours to keep.
    damaged[L"host\\model.ifc"] = bytesOf(std::string("ISO-10303-21;"));
    damaged[L"other.cfg"] = bytesOf(std::string("theirs"));
    const size_t noRoom = 128 * 1024;
    const auto ours = [](const std::wstring& name) { return name != L"host\\model.ifc" && name != L"other.cfg"; };

    enum class AtSave { room, noRoom, entryGone };
    for (const AtSave atSave : {AtSave::noRoom, AtSave::room, AtSave::entryGone}) {
        // The stand-in host's log of calls must not need room of its own
        // while large blocks fail.
        host::state().calls.clear();
        host::state().calls.reserve(1u << 16);
        SCOPED_TRACE(atSave == AtSave::room     ? "room at the save"
                     : atSave == AtSave::noRoom ? "no room at the save either"
                                                : "an entry gone from the project at the save");
        {
            // From the moment the plugin lists the project's entries to keep them.
            testing_controls::LargeAllocationsFail fail(noRoom, false);
            host::state().onCall = [&fail](const host::Call& call) {
                if (call.name == "get_vlf_dir_file_list_v2")
                    fail.arm();
            };
            ASSERT_EQ(loadProject(damaged), 1u);
        }
        EXPECT_NE(ui.boxes[0].text.find(L"message.UnreadContainerNotKept"), std::wstring::npos);
        EXPECT_EQ(file().topicCount(), 0);
        plugin->newTopic(false)->Title = L"New";
        ASSERT_TRUE(plugin->isModified());

        ui.boxes.clear();
        Entries before = damaged;
        if (atSave == AtSave::entryGone) {
            const auto gone = std::find_if(before.begin(), before.end(),
                                           [&](const auto& entry) { return ours(entry.first) && entry.first != L"comments.xml"; });
            ASSERT_NE(gone, before.end());
            before.erase(gone);
            host::state().subFiles = before;
        }
        if (atSave == AtSave::entryGone) {
            // The host's save keeps what the plugin does not write.
            plugin->on_model_save_v2();
            const Entries saved(host::state().subFiles.begin(), host::state().subFiles.end());
            ASSERT_EQ(ui.boxes.size(), 1u);
            EXPECT_NE(ui.boxes[0].text.find(L"message.KeptContainerNotWritten"), std::wstring::npos);
            EXPECT_TRUE(plugin->isModified());
            EXPECT_EQ(saved, before) << "nothing written over";
            continue;
        }
        {
            // The project as the host has it is there to be read during the
            // save; what is kept beside the new topics is written anew.
            testing_controls::LargeAllocationsFail fail(noRoom, atSave == AtSave::noRoom);
            plugin->on_model_save_v2();
        }
        const Entries saved(host::state().subFiles.begin(), host::state().subFiles.end());
        EXPECT_TRUE(ui.boxes.empty()) << wideToUtf8(ui.boxes.empty() ? L"" : ui.boxes[0].text);
        EXPECT_FALSE(plugin->isModified());
        for (const auto& [name, bytes] : damaged) {
            EXPECT_EQ(saved.count(L"unread-container\\" + name), ours(name) ? 1u : 0u) << wideToUtf8(name);
            if (ours(name))
                EXPECT_EQ(saved.at(L"unread-container\\" + name), bytes) << wideToUtf8(name);
        }

        // Read again: the old container's bytes are in the project still.
        EXPECT_EQ(loadProject(saved), 0u);
        EXPECT_EQ(titles(), std::vector<std::wstring>{L"New"});
        const Entries again = saveProject();
        for (const auto& [name, bytes] : damaged) {
            if (!ours(name))
                continue;
            const std::wstring kept = L"unread-container\\" + name;
            ASSERT_EQ(again.count(kept), 1u) << wideToUtf8(kept);
            EXPECT_EQ(again.at(kept), bytes) << wideToUtf8(kept);
        }
    }
}

TEST_F(DamagedContainer, ABoxAfterTheReadTakesRibbonCommandsAndIssueServerMessages)
{
    // A project that reads with a problem to tell: a topic repeats a GUID.
    Entries damaged = stored;
    for (const Damage& d : damages())
        if (std::string(d.name) == "a repeated topic GUID")
            d.change(damaged, firstGuid, secondGuid, mainView);
    // The issue server's answer while the box is open: read the first topic again.
    const std::wstring archive = temp.file(L"reopen.bcf");
    {
        FileVLFWriter writer(archive, FileFormat::bcf_2_1, L"", true);
        const std::string version = "<Version VersionId=\"2.1\"/>";
        const std::string markup = "<Markup><Topic Guid=\"" + wideToUtf8(firstGuid) +
                                   "\" TopicType=\"Issue\" TopicStatus=\"Open\"><Title>Reopened</Title>"
                                   "<CreationDate>2024-05-06T07:08:09Z</CreationDate>"
                                   "<CreationAuthor>ana</CreationAuthor></Topic></Markup>";
        ASSERT_TRUE(writer.open(L"bcf.version") && writer.write(version.data(), static_cast<int32_t>(version.size())));
        const std::wstring entry = firstGuid + L"/markup.bcf";
        ASSERT_TRUE(writer.open(entry.c_str()) && writer.write(markup.data(), static_cast<int32_t>(markup.size())));
        ASSERT_TRUE(writer.close());
    }
    const std::wstring commandFile = plugin->commandFilePath();
    const bool hadCommandFile = fs::exists(commandFile);
    const std::string keptCommandFile = hadCommandFile ? readBytes(commandFile) : std::string();
    int whileShown = 0;
    ui.whileShown = [&] {
        if (whileShown++)
            return;
        plugin->on_button_click(plugin->buttons().newTopic);
        writeBytes(commandFile, "reopen\n" + wideToUtf8(archive));
        viewer::PluginMessage empty{};
        plugin->on_plugin_message(L"syncora.dll", &empty);
    };

    EXPECT_EQ(loadProject(damaged), 1u);
    ui.whileShown = nullptr;
    if (hadCommandFile)
        writeBytes(commandFile, keptCommandFile);
    else
        fs::remove(commandFile);

    // The click and the message reached the topics that were read, which stay.
    EXPECT_EQ(whileShown, 1);
    ASSERT_EQ(file().topicCount(), 3);
    EXPECT_EQ(file().topicAt(0)->Title, L"Reopened");
    EXPECT_EQ(file().topicAt(1)->Title, L"Second");
    EXPECT_EQ(file().topicAt(1)->comments.size(), 2u);
    const Entries saved = saveProject();
    EXPECT_EQ(loadProject(saved), 1u) << "the repeated topic is kept, and told again";
    EXPECT_EQ(file().topicCount(), 3);
}

// --- model load -------------------------------------------------------------------

TEST_F(OwnContainer, EachKindOfLoadKeepsOrReplacesWhatItShould)
{
    const std::wstring project = temp.file(L"house.VLF");
    const struct {
        const char* name;
        std::wstring path;
        bool added;
        bool keepDocument;
        bool newObject;   // the model has one object more than before
        bool topicsStay;
        bool viewReset;   // view lists emptied, the default state taken again
        bool readsProject;
        bool copiesSubFiles;
        std::vector<std::wstring> objectCalls;
    } cases[] = {
        {"new IFC model", L"C:\\models\\house.ifc", false, false, false, false, true, false, false,
         {L"(7, null, 0)", L"(7, null, 0)", L"(7, ptr, N)"}},
        {"IFC file added, same objects", L"C:\\models\\house.ifc", true, false, false, true, false, false, false,
         {L"(7, null, 0)"}},
        {"IFC file added, more objects", L"C:\\models\\house.ifc", true, false, true, true, false, false, false,
         {L"(7, null, 0)", L"(7, ptr, N)"}},
        {"file added to a project", project, true, false, false, true, true, false, false, {L"(7, null, 0)"}},
        {"file added without a path", L"", true, false, false, true, true, false, false, {L"(7, null, 0)"}},
        {"project", project, false, false, false, false, true, true, true,
         {L"(7, null, 0)", L"(7, null, 0)", L"(7, ptr, N)"}},
        {"project named in lower case", temp.file(L"house.vlf"), false, false, false, false, true, true, false,
         {L"(7, null, 0)", L"(7, null, 0)", L"(7, ptr, N)"}},
        {"model of an opened BCF archive", L"C:\\models\\house.ifc", false, true, false, true, true, false, false,
         {L"(7, null, 0)", L"(7, null, 0)", L"(7, ptr, N)"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        loadSample();
        host::state().subFiles.clear();
        // The project holds one topic of its own.
        plugin->openCommentFile(L"");
        file().newTopic()->Title = L"From the project";
        host::state().subFiles[L"comments.xml"] = bytesOf(commentsXml());
        plugin->openCommentFile(L"");
        Topic* open = file().newTopic();
        open->Title = L"Open before";
        PluginTestAccess::objectIdCache(*plugin).assign(host::state().objects.size(), 0);
        plugin->showMarkup({{lineOf(1, 2)}, {}});
        PluginTestAccess::defaultView(*plugin).markup.lines = {lineOf(3, 4)};
        PluginTestAccess::defaultView(*plugin).viewState = {1, 2, 3};
        PluginTestAccess::keepDocumentOnNextLoad(*plugin) = c.keepDocument;
        if (c.newObject) {
            host::Object extra;
            extra.id = 4242;
            host::state().objects.push_back(extra);
        }
        host::state().modelPath = c.path;
        host::state().fileWasAdded = c.added;
        host::state().camera = cameraAt(13);
        host::state().calls.clear();

        EXPECT_TRUE(plugin->on_model_load_v2(0));

        EXPECT_EQ(PluginTestAccess::modelPath(*plugin), c.path);
        if (c.topicsStay) {
            ASSERT_EQ(file().topicCount(), 1);
            EXPECT_EQ(file().topicAt(0), open);
        } else if (c.readsProject) {
            ASSERT_EQ(file().topicCount(), 1);
            EXPECT_EQ(file().topicAt(0)->Title, L"From the project");
        } else {
            EXPECT_EQ(file().topicCount(), 0);
        }
        EXPECT_FALSE(PluginTestAccess::keepDocumentOnNextLoad(*plugin));
        EXPECT_EQ(plugin->viewMarkup().lines.empty(), c.viewReset);
        EXPECT_EQ(plugin->defaultView().markup.lines.empty(), c.viewReset);
        if (c.viewReset)
            EXPECT_EQ(plugin->defaultView().viewState, host::encodeViewState());
        else
            EXPECT_EQ(plugin->defaultView().viewState, (std::vector<uint8_t>{1, 2, 3}));
        EXPECT_EQ(!calls({"begin_read_vlf_v2"}).empty(), c.readsProject);
        EXPECT_EQ(!calls({"save_vlf_sub_file_v2"}).empty(), c.copiesSubFiles);

        std::vector<std::wstring> expected;
        const std::wstring n = std::to_wstring(host::state().objects.size());
        for (std::wstring call : c.objectCalls) {
            if (call.find(L"N") != std::wstring::npos)
                call.replace(call.find(L"N"), 1, n);
            expected.push_back(L"get_all_objects" + call);
        }
        EXPECT_EQ(calls({"get_all_objects"}), expected);
        EXPECT_EQ(plugin->modelObjectIds().size(), host::state().objects.size());
        if (expected.size() > 1)
            EXPECT_EQ(plugin->modelObjectIds().front(), host::state().objects.front().id);
    }
}

TEST_F(OwnContainer, TheNextLoadAfterAKeptDocumentReplacesItAgain)
{
    loadSample();
    Topic* imported = file().newTopic();
    PluginTestAccess::keepDocumentOnNextLoad(*plugin) = true;
    EXPECT_TRUE(plugin->on_model_load_v2(0));
    ASSERT_EQ(file().topicAt(0), imported);
    EXPECT_TRUE(plugin->on_model_load_v2(0));
    EXPECT_EQ(file().topicCount(), 0);
}

// A project loaded for the open topics (those of an archive whose model it
// is): its container is read into a document of its own, which the open
// topics join in front, with their pictures and document files; a project
// topic of the same GUID stands. A container that fails on the way costs the
// open topics nothing.
TEST_F(OwnContainer, AProjectLoadedForTheOpenTopicsIsReadAsideAndTheyJoinItInFront)
{
    loadSample();
    const std::wstring project = temp.file(L"house.VLF");
    plugin->openCommentFile(L"");
    Topic* saved = file().newTopic();
    saved->Title = L"From the project";
    file().setSnapshot(saved, streamOf(bytesOf(std::string("project picture"))));
    Topic* shared = file().newTopic();
    shared->Title = L"The project's copy";
    const std::wstring sharedGuid = shared->Guid;
    plugin->on_model_save_v2();
    ASSERT_EQ(host::state().subFiles.count(saved->Guid + L".png"), 1u);
    const std::wstring savedPicture = saved->Guid + L".png";

    for (const bool failing : {false, true}) {
        SCOPED_TRACE(failing ? "the project's container fails" : "the project's container reads");
        plugin->openCommentFile(temp.file(L"archive.bcf"));
        Topic* open = file().newTopic();
        open->Title = L"Open before";
        file().setSnapshot(open, streamOf(bytesOf(std::string("open picture"))));
        ASSERT_FALSE(file().workingFolder.empty());
        const std::wstring document = file().workingFolder + L"notes.txt";
        writeBytes(document, "the open topic's notes");
        DocumentReference notes(L"Notes", L"Documents\\notes.txt", false, L"Documents\\notes.txt");
        notes.LocalPath = document;
        open->DocumentReferences = {notes};
        Topic* copy = file().newTopic();
        copy->Guid = sharedGuid;
        copy->Title = L"The archive's copy";

        // The host fails at the first read of the project topic's picture.
        bool thrown = !failing;
        host::state().onCall = [&](const host::Call& call) {
            if (!thrown && call.name == "begin_read_vlf_v2" && call.args.find(savedPicture) != std::wstring::npos) {
                thrown = true;
                throw std::bad_alloc();
            }
        };
        PluginTestAccess::keepDocumentOnNextLoad(*plugin) = true;
        host::state().modelPath = project;
        ui.boxes.clear();
        EXPECT_TRUE(plugin->on_model_load_v2(0));
        host::state().onCall = nullptr;

        std::vector<std::wstring> titles;
        for (int32_t i = 0; i < file().topicCount(); ++i)
            titles.push_back(file().topicAt(static_cast<size_t>(i))->Title);
        if (failing) {
            EXPECT_EQ(titles, (std::vector<std::wstring>{L"Open before", L"The archive's copy"}))
                << "half a container is not taken";
            EXPECT_EQ(file().topicAt(0), open);
            ASSERT_EQ(ui.boxes.size(), 1u);
            continue;
        }
        EXPECT_EQ(titles, (std::vector<std::wstring>{L"Open before", L"From the project", L"The project's copy"}));
        EXPECT_EQ(file().topicAt(0), open) << "the open topic itself, not a copy";
        EXPECT_EQ(bytesOf(file().snapshotStream(open)), bytesOf(std::string("open picture")));
        EXPECT_EQ(bytesOf(file().snapshotStream(file().topicAt(1))), bytesOf(std::string("project picture")));
        const std::wstring moved = open->DocumentReferences.at(0).LocalPath;
        EXPECT_EQ(moved.rfind(file().workingFolder, 0), 0u) << wideToUtf8(moved);
        EXPECT_EQ(readBytes(fs::path(moved)), "the open topic's notes");
        ASSERT_EQ(ui.boxes.size(), 1u) << "the archive's copy of a project topic is told";
        EXPECT_NE(ui.boxes[0].text.find(L"message.Import.DuplicateTopics"), std::wstring::npos)
            << wideToUtf8(ui.boxes[0].text);
    }
}

TEST_F(OwnContainer, ProjectSubFilesAreCopiedIntoItsHiddenFolderOnly)
{
    loadSample();
    const std::wstring project = temp.file(L"house.VLF");
    const std::wstring hidden = temp.file(L"~$house");
    fs::create_directories(fs::path(hidden) / L"sub");
    host::state().subFiles[L"notes.txt"] = bytesOf(std::string("notes"));
    host::state().subFiles[L"sub\\b.txt"] = bytesOf(std::string("b"));
    host::state().subFiles[L"..\\escape.txt"] = bytesOf(std::string("out"));
    host::state().subFiles[L"C:\\escape.txt"] = bytesOf(std::string("out"));
    host::state().subFiles[L"gone.txt"] = bytesOf(std::string("gone"));
    // The host loses one sub-file between its list and the read.
    host::state().onCall = [](const host::Call& call) {
        if (call.name == "begin_read_vlf_v2" && call.args.find(L"gone.txt") != std::wstring::npos)
            host::state().subFiles.erase(L"gone.txt");
    };
    host::state().modelPath = project;
    host::state().calls.clear();

    EXPECT_TRUE(plugin->on_model_load_v2(0));
    host::state().onCall = nullptr;

    EXPECT_EQ(PluginTestAccess::hiddenFolderPath(*plugin), hidden);
    EXPECT_EQ(calls({"save_vlf_sub_file_v2"}),
              (std::vector<std::wstring>{L"save_vlf_sub_file_v2(7, " + hidden + L"\\notes.txt)",
                                         L"save_vlf_sub_file_v2(7, " + hidden + L"\\sub\\b.txt)"}));
    EXPECT_EQ(readBytes(fs::path(hidden) / L"notes.txt"), "notes");
    EXPECT_EQ(readBytes(fs::path(hidden) / L"sub" / L"b.txt"), "b");
    EXPECT_FALSE(fs::exists(temp.path() / L"escape.txt"));
    const DWORD attributes = GetFileAttributesW(hidden.c_str());
    ASSERT_NE(attributes, INVALID_FILE_ATTRIBUTES);
    EXPECT_TRUE(attributes & FILE_ATTRIBUTE_HIDDEN);
}

TEST_F(OwnContainer, ProjectSaveWritesIntoTheProjectAndClearsTheMark)
{
    loadSample();
    Topic* topic = plugin->newTopic(false);
    ASSERT_TRUE(plugin->isModified());
    EXPECT_TRUE(host::state().needSaveVlf);
    file().setViewStateBytes(topic, nullptr);
    host::state().calls.clear();

    plugin->on_model_save_v2();
    EXPECT_TRUE(ui.boxes.empty());
    EXPECT_FALSE(plugin->isModified());
    EXPECT_FALSE(host::state().needSaveVlf);
    EXPECT_EQ(host::state().subFiles.count(topic->Guid + L".vs"), 1u) << "made on the way";

    // With no topic the mark is not the plugin's to clear: the last topic was
    // removed, as the list removes one, after the mark was set.
    plugin->openCommentFile(L"");
    Topic* removed = file().newTopic();
    plugin->setDataModified(true);
    file().deleteTopic(removed);
    plugin->on_model_save_v2();
    EXPECT_TRUE(plugin->isModified());
}

} // namespace
