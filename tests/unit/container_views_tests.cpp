// Views in our own container: every viewpoint of every topic comes back as it
// was after a project save and load and after a container file is saved and
// opened, and containers written before views were kept whole still open.
#include "unit/Archive_files.h"
#include "unit/Plugin_fixture.h"
#include "unit/Png_fixture.h"
#include "unit/Scripted_ui.h"
#include "unit/Standin_calls.h"
#include "unit/Temp_folder.h"
#include "unit/Topic_fixture.h"

#include "framework/Helpfunctions.h"
#include "model/Viewpoint.h"
#include "storage/Vlf.h"
#include "storage/Zip.h"

#include <cstdio>
#include <filesystem>
#include <map>
#include <sstream>

namespace fs = std::filesystem;

namespace {

// Drives the plugin against a scripted host and checks that views survive being stored and read
// back. Most tests build or import topics, save them to the project's sub-files or to a container
// file, start a new plugin session and compare. The comparison rests on describe, which turns
// topics, comments and viewpoints into text, so a failure shows the field that differs. The host's
// state outlives a session while the document does not, so pointers into the document must be
// fetched again after a restart, and leftovers in the host cleared before they are counted.
const wchar_t kOldContainer[] = L"" REMARKON_SOURCE_DIR "/tests/data/container-view-states-only.rmk";

// The two places topics can be stored. Project goes through the host's save and load events and
// its sub-files; File goes through a container file that the plugin writes and opens itself. Tests
// loop over both because the entries take different ways back.
enum class Home { Project, File };

const char* nameOf(Home home) { return home == Home::Project ? "project" : "container file"; }

// Fifteen significant digits hide the last-bit noise a double picks up on its way through decimal
// text: 0.1 + 0.2 and 0.3 both give "0.3". A difference within those fifteen digits still shows in
// the comparison.
std::wstring number(double value)
{
    wchar_t text[40];
    swprintf(text, 40, L"%.15g", value == 0 ? 0.0 : value); // -0 is 0
    return text;
}

// The caller must pass at least count readable values; the coordinate arrays here are read with 3.
// The separator goes before each value but the first, so {0, 0, -1} gives "0 0 -1".
std::wstring numbers(const double* values, size_t count)
{
    std::wstring text;
    for (size_t i = 0; i < count; ++i)
        text += (i ? L" " : L"") + number(values[i]);
    return text;
}

// Each text brings its own leading space, so the result can follow a label directly and an empty
// list adds nothing after it. The order is kept, so a reordered list counts as a difference.
std::wstring list(const std::vector<std::wstring>& texts)
{
    std::wstring text;
    for (const std::wstring& t : texts)
        text += L" " + t;
    return text;
}

// A missing stream gives "none" while an empty one gives "0 bytes" and the starting hash, so
// losing a picture and storing an empty one stay distinguishable.
std::wstring bytesText(const vcl::MemoryStream* stream)
{
    if (!stream)
        return L"none";
    // The hash xors in each byte and then multiplies, so changed or swapped bytes alter it with
    // near certainty. The unsigned product wraps by definition, which keeps the result the same on
    // every run.
    uint64_t hash = 1469598103934665603ull;
    for (uint8_t b : stream->bytes())
        hash = (hash ^ b) * 1099511628211ull;
    return std::to_wstring(stream->bytes().size()) + L" bytes #" + std::to_wstring(hash);
}

// Everything a viewpoint holds that a peer or the user would miss, as text.
std::wstring describe(const Viewpoint& v)
{
    std::wostringstream out;
    // The reference count is part of the text so that a view which comes back with its data but
    // without its topic or comment pointing at it is still seen as different.
    out << L"  viewpoint " << v.Guid << L" index " << v.Index << L" links " << v.referenceCount() << L"\n";
    // The scale only counts when the field of view is 0. With a field of view it is written as 1,
    // whatever the camera holds, so a leftover scale in such a camera does not make two equal
    // views differ.
    out << L"    camera " << numbers(v.Camera.viewPoint, 3) << L" / " << numbers(v.Camera.direction, 3) << L" / "
        << numbers(v.Camera.upVector, 3) << L" fov " << v.Camera.fieldOfView << L" scale "
        << number(v.Camera.fieldOfView ? 1 : v.Camera.scale) << L"\n";
    out << L"    default visibility " << v.DefaultVisibility << L" exceptions" << list(v.ExceptionGuids) << L"\n";
    out << L"    hints " << v.SpacesVisible << v.SpaceBoundariesVisible << v.OpeningsVisible << L" selection"
        << list(v.SelectionGuids) << L"\n";
    for (const auto& [colour, guids] : v.Coloring)
        out << L"    colour " << Viewpoint::colourToText(colour) << list(guids) << L"\n";
    for (const auto& plane : v.ClippingPlanes)
        out << L"    plane " << numbers(plane.direction, 3) << L" at " << numbers(plane.location, 3) << L"\n";
    for (const Line& line : v.Lines)
        out << L"    line " << numbers(line.start, 3) << L" to " << numbers(line.end, 3) << L"\n";
    for (const Bitmap& bitmap : v.Bitmaps)
        out << L"    bitmap " << bitmap.format << L" " << bitmap.reference << L" " << numbers(bitmap.location, 3)
            << L" " << numbers(bitmap.normal, 3) << L" " << numbers(bitmap.up, 3) << L" " << number(bitmap.height)
            << L" " << bytesText(&bitmap.image) << L"\n";
    // Both pictures are listed, so an edited snapshot that loses its unedited original, or gains
    // one it never had, changes the text.
    out << L"    snapshot " << bytesText(v.Snapshot.get()) << L", unedited " << bytesText(v.OriginalSnapshot.get())
        << L"\n";
    return out.str();
}

// The topics, comments and views of a container, as text.
std::wstring describe(const CommentFile& file)
{
    std::wostringstream out;
    for (int32_t i = 0; i < file.topicCount(); ++i) {
        const Topic& topic = *file.topicAt(static_cast<size_t>(i));
        // The main view is named by GUID, with "-" for none, and the views themselves follow once
        // below. A view shared by topic and comment therefore appears as one entry with two links
        // rather than as two copies.
        out << L"topic " << topic.Guid << L" \"" << topic.Title << L"\" main "
            << (topic.viewpoint() ? topic.viewpoint()->Guid : L"-") << L"\n";
        for (const auto& comment : topic.comments)
            out << L"  comment " << comment->Guid << L" \"" << comment->Text << L"\" view "
                << (comment->viewpoint() ? comment->viewpoint()->Guid : L"-") << L"\n";
        // This walks the views the topic owns, not just those that are linked, so a view doubled
        // by a save shows up even when nothing points at it.
        for (const auto& entry : topic.viewpoints())
            out << describe(*entry.second);
    }
    return out.str();
}


// Fixture for a plugin that can be thrown away and started again in mid-test. Tests call save and
// reopen separately when something must happen between them, such as counting messages or damaging
// an entry, and saveAndReopen otherwise.
class ContainerViews : public LoadedPluginTest {
protected:
    void SetUp() override
    {
        // The base set-up has to come first, since load works on the plugin it makes.
        LoadedPluginTest::SetUp();
        load();
    }

    CommentFile& file() { return *plugin->document(); }

    // The next session: the plugin unloaded and a fresh one loaded into the
    // same host, which keeps its model and its project's sub-files.
    void restart()
    {
        // The plugin's own unload runs first, then the base class's by its qualified name, because
        // that call would otherwise dispatch to the same override again. The translate callback is
        // dropped before the plugin is destroyed, and g_plugin is pointed at the new one before
        // load uses it. Pointers to topics, comments or views from the earlier session must not be
        // used after this.
        plugin->on_plugin_unload();
        plugin->vcl_ks::PluginBase::on_plugin_unload();
        setLibraryTranslateCallback(nullptr);
        plugin.reset();
        plugin = std::make_unique<TestablePlugin>();
        g_plugin = plugin.get();
        load();
    }

    // Restarting keeps the host's model, so a pass without one has to empty the host's lists
    // itself, or the model of the pass before would still be there. A failed assertion here leaves
    // only this helper; the calling test goes on.
    void useModel(bool withModel)
    {
        if (withModel) {
            std::wstring error;
            ASSERT_TRUE(host::loadModel(kSampleModel, error)) << wideToUtf8(error);
        } else {
            host::state().objects.clear();
            host::state().modelFiles.clear();
        }
        // Cleared on both ways through, so a flag left by this or an earlier model change does not
        // reach the steps that follow.
        host::state().fileWasAdded = false;
    }

    // Saves the open topics into their home and reads them back in the next session.
    void saveAndReopen(Home home)
    {
        save(home);
        reopen(home);
    }

    void save(Home home)
    {
        if (home == Home::Project) {
            // Emptied first so that what is read back can only come from this save. An entry the
            // plugin failed to write would otherwise be hidden by one left from an earlier pass.
            host::state().subFiles.clear();
            plugin->on_model_save_v2();
        } else {
            ASSERT_TRUE(plugin->saveContainerFile(temp.file(L"topics.rmk")));
        }
    }

    void reopen(Home home)
    {
        if (home == Home::File) {
            // A fresh session starts without the saved topics, so what is found after opening was
            // read from the file and not simply left in memory.
            restart();
            plugin->openContainerFile(temp.file(L"topics.rmk"));
            return;
        }
        // The project file as the host keeps it: our entries in a folder of
        // their own, where internal documents are looked for.
        const std::wstring project = temp.file(L"house.VLF");
        // The sub-files carry bare names such as "comments.xml", and the writer is given the
        // folder they belong in. They are written out while the host still holds what the last
        // save gave it.
        FileVLFWriter writer(project, FileFormat::comments_2, L"remarkon\\", true);
        for (const auto& [name, bytes] : host::state().subFiles) {
            ASSERT_TRUE(writer.open(name.c_str()));
            ASSERT_TRUE(writer.write(bytes.data(), static_cast<int32_t>(bytes.size())));
        }
        // The file must be complete before the new session is pointed at it. Only then is the path
        // set in the host and the load event sent, which reads the topics from there.
        ASSERT_TRUE(writer.close());
        restart();
        host::state().modelPath = project;
        plugin->on_model_load_v2(0);
    }

    void importBcf(const std::wstring& path) { importBcfFile(*plugin, path); }

    std::wstring exportBcf21(const std::wstring& name) { return exportBcf(FileFormat::bcf_2_1, name); }

    // Returns the full path so that a call can be passed straight to archiveEntries or importBcf.
    // A name used again in a later pass refers to the same path in the test's folder.
    std::wstring exportBcf(FileFormat format, const std::wstring& name)
    {
        const std::wstring path = temp.file(name);
        exportBcfFile(*plugin, path, format);
        return path;
    }

    std::vector<std::wstring> errors() const
    {
        std::vector<std::wstring> texts;
        // The icon is a value within the masked bits, not a flag of its own: an error is 0x10 and
        // a warning 0x30. Testing the error bit alone would count warnings as errors too.
        for (const ShownBox& box : ui.boxes)
            if ((box.flags & MB_ICONMASK) == MB_ICONERROR)
                texts.push_back(box.text);
        return texts;
    }

    ScriptedUi ui;
    TempFolder temp;
};

// Gives an empty list when neither version's folder is there, which lets the caller skip its test
// instead of failing it.
std::vector<fs::path> publicSamples()
{
    std::vector<fs::path> samples;
    const fs::path cases = fs::path(REMARKON_TESTDATA) / "bcf-xml" / "cases";
    for (const char* version : {"v2.0", "v2.1"}) {
        if (!fs::is_directory(cases / version))
            continue;
        for (const auto& entry : fs::recursive_directory_iterator(cases / version))
            if (entry.is_regular_file())
                samples.push_back(entry.path());
    }
    // Directory iteration has no promised order; sorting makes the samples run in the same order
    // each time.
    std::sort(samples.begin(), samples.end());
    return samples;
}

} // namespace

// Runs each sample through both homes, with and without a model. Three things must hold: the text
// of the document is unchanged by the save, exports made before and after it hold the same entries
// byte for byte, and importing the later export gives the text of the first import again.
TEST_F(ContainerViews, EveryPublicSampleComesBackWholeAndExportsAsBefore)
{
    const std::vector<fs::path> samples = publicSamples();
    if (samples.empty())
        GTEST_SKIP() << "the BCF sample archives are not beside the project";
    for (const fs::path& sample : samples) {
        for (Home home : {Home::Project, Home::File}) {
            for (bool withModel : {false, true}) {
                SCOPED_TRACE(sample.string() + ", " + nameOf(home) + (withModel ? ", a model loaded" : ", no model"));
                restart();
                useModel(withModel);
                importBcf(sample.wstring());
                const std::wstring imported = describe(file());
                const auto before = archiveEntries(exportBcf21(L"before.bcf"));
                const auto before20 = archiveEntries(exportBcf(FileFormat::bcf_2_0, L"before20.bcf"));
                // Messages from the import and the first exports are not the subject here.
                // Clearing them leaves only what the save and the load report, and of that only
                // errors count.
                ui.boxes.clear();

                saveAndReopen(home);
                EXPECT_TRUE(errors().empty()) << wideToUtf8(errors().empty() ? L"" : errors()[0]);
                EXPECT_EQ(wideToUtf8(describe(file())), wideToUtf8(imported));

                // The same archives as before the save, entry by entry.
                const auto after20 = archiveEntries(exportBcf(FileFormat::bcf_2_0, L"after20.bcf"));
                const auto after = archiveEntries(exportBcf21(L"after.bcf"));
                // The pairs hold pointers so the archives are not copied. Equal sizes together
                // with finding each expected name prove that the two sets of names are the same,
                // with nothing added and nothing lost.
                for (const auto& [written, expected] : {std::make_pair(&after, &before), {&after20, &before20}}) {
                    ASSERT_EQ(written->size(), expected->size());
                    for (const auto& [name, bytes] : *expected) {
                        const auto found = written->find(name);
                        ASSERT_NE(found, written->end()) << name;
                        EXPECT_EQ(found->second, bytes) << name;
                    }
                }

                // And what it holds is what the sample held.
                restart();
                useModel(withModel);
                // This reads the archive exported after the save into an empty session, so its
                // contents are judged by what an import makes of them and not only by their bytes.
                importBcf(temp.file(L"after.bcf"));
                EXPECT_EQ(wideToUtf8(describe(file())), wideToUtf8(imported));
            }
        }
    }
}

// Opens a stored container whose views exist only as pictures and view states. What can be rebuilt
// depends on the model: with one, the comments' cameras come out of their view states; without
// one, the views exist but their cameras stay at 0.
TEST_F(ContainerViews, AContainerWrittenBeforeStillOpensWithItsTopicsAndViews)
{
    for (Home home : {Home::Project, Home::File}) {
        for (bool withModel : {false, true}) {
            SCOPED_TRACE(std::string(nameOf(home)) + (withModel ? ", a model loaded" : ", no model"));
            restart();
            useModel(withModel);
            const std::wstring path = temp.file(home == Home::Project ? L"old.VLF" : L"old.rmk");
            // The test works on a copy, leaving the stored container alone. Overwriting is needed
            // because the passes with and without a model use the same file name for a home.
            fs::copy_file(kOldContainer, path, fs::copy_options::overwrite_existing);
            ui.boxes.clear();
            if (home == Home::Project) {
                // The host hands out its project's entries without their folder.
                host::state().subFiles.clear();
                FileVLFReader reader(path, L"");
                std::vector<std::wstring> names;
                reader.listEntries(names);
                for (const std::wstring& name : names) {
                    std::string bytes;
                    ASSERT_TRUE(readEntry(reader, name.c_str(), bytes));
                    // The folder "remarkon\" is nine characters long, so "remarkon\comments.xml"
                    // becomes "comments.xml". A name shorter than nine characters would make
                    // substr throw.
                    host::state().subFiles[name.substr(9)] = std::vector<uint8_t>(bytes.begin(), bytes.end());
                }
                host::state().modelPath = path;
                plugin->on_model_load_v2(0);
            } else {
                plugin->openContainerFile(path);
            }
            // No box of any kind is accepted, not just no error: opening an older container should
            // pass without a word to the user.
            EXPECT_TRUE(ui.boxes.empty()) << wideToUtf8(ui.boxes.empty() ? L"" : ui.boxes[0].text);

            ASSERT_EQ(file().topicCount(), 2);
            Topic& viewed = *file().topicAt(0);
            Topic& plain = *file().topicAt(1);
            EXPECT_EQ(viewed.Title, L"Viewed");
            EXPECT_EQ(plain.Title, L"Plain");
            // The topic's view stays a picture and a view state, as it always was.
            EXPECT_EQ(viewed.viewpoint(), nullptr);
            EXPECT_NE(file().snapshotStream(&viewed), nullptr);
            EXPECT_NE(file().viewStateBytes(&viewed), nullptr);
            EXPECT_EQ(viewed.lines().size(), 1u);

            // Each comment's view from its pictures, rebuilt from its view
            // state when a model is there to show it.
            ASSERT_EQ(viewed.comments.size(), 2u);
            const Comment& first = *viewed.comments[0];
            const Comment& second = *viewed.comments[1];
            EXPECT_EQ(first.Text, L"First");
            ASSERT_NE(first.viewpoint(), nullptr);
            ASSERT_NE(second.viewpoint(), nullptr);
            EXPECT_NE(first.snapshot(), nullptr);
            EXPECT_NE(first.originalSnapshot(), nullptr) << "the edited picture keeps the unedited one";
            EXPECT_EQ(second.originalSnapshot(), nullptr);
            // The expected 5 and 6 differ so that swapped views would be noticed. With no model
            // loaded nothing can show the view state, and both cameras keep 0.
            EXPECT_EQ(first.viewpoint()->Camera.viewPoint[0], withModel ? 5 : 0);
            EXPECT_EQ(second.viewpoint()->Camera.viewPoint[0], withModel ? 6 : 0);
            // Two views for two comments. The topic's own view is not among them, since it stays a
            // picture and a view state outside the list.
            EXPECT_EQ(viewed.viewpoints().size(), 2u);
            ASSERT_EQ(plain.comments.size(), 1u);
            EXPECT_EQ(plain.comments[0]->viewpoint(), nullptr);

            // Opened again while its topics are open, the topics read take
            // their places whole: nothing of them goes to the ones open.
            if (home == Home::File) {
                // The same file is opened over its own topics. The count must stay at 2 instead of
                // growing to 4, and the views must be complete again rather than merged with those
                // already there.
                plugin->openContainerFile(path);
                EXPECT_TRUE(ui.boxes.empty());
                ASSERT_EQ(file().topicCount(), 2);
                Topic& again = *file().topicAt(0);
                EXPECT_NE(file().snapshotStream(&again), nullptr);
                EXPECT_NE(file().viewStateBytes(&again), nullptr);
                ASSERT_EQ(again.comments.size(), 2u);
                EXPECT_EQ(again.viewpoints().size(), 2u);
                for (size_t i = 0; i < 2; ++i) {
                    const Viewpoint* view = again.comments[i]->viewpoint();
                    ASSERT_NE(view, nullptr) << i;
                    // Compares pointers, not contents: the view a comment holds must be the very
                    // object its topic finds under that GUID, not an equal copy or one left from
                    // the replaced topic.
                    EXPECT_EQ(again.viewpointByGuid(view->Guid), view) << i;
                    EXPECT_EQ(view->Camera.viewPoint[0], withModel ? 5.0 + static_cast<double>(i) : 0.0) << i;
                }
            }

            // Saved again, it comes back the same: nothing doubles.
            const std::wstring read = describe(file());
            saveAndReopen(home);
            EXPECT_EQ(wideToUtf8(describe(file())), wideToUtf8(read));
        }
    }
}

// One view object is given to both the topic and its comment. After the trip it must be a single
// object with two references, and in the files one listed view named from two places.
TEST_F(ContainerViews, AMainViewpointThatIsAlsoACommentsComesBackOnceAndLinked)
{
    for (Home home : {Home::Project, Home::File}) {
        for (bool withModel : {false, true}) {
            SCOPED_TRACE(std::string(nameOf(home)) + (withModel ? ", a model loaded" : ", no model"));
            restart();
            useModel(withModel);
            Topic* topic = file().newTopic();
            Comment* comment = file().newComment(topic);
            auto* shared = new Viewpoint(std::make_unique<vcl::MemoryStream>(makePng(3, 3)), plugin->handle,
                                         FileFormat::bcf_2_1);
            shared->Camera = cameraAt(3);
            shared->SelectionGuids = {L"2O2Fr$t4X7Zf8NOew3FLOH"};
            topic->setViewpoint(shared);
            comment->setViewpoint(shared, *topic);
            // GUID and picture are copied here because the reopen below replaces the document. The
            // topic pointer is fetched again afterwards for the same reason.
            const std::wstring guid = shared->Guid;
            const std::vector<uint8_t> picture = shared->Snapshot->bytes();

            saveAndReopen(home);
            if (home == Home::Project) {
                // Listed once; the topic and the comment each name it.
                const std::vector<uint8_t>& bytes = host::state().subFiles.at(L"comments.xml");
                const xml::Document document = xml::Document::parse(std::string(bytes.begin(), bytes.end()));
                EXPECT_EQ(document.root().attribute(L"Version").value_or(L""), L"2");
                const xml::Node element = document.root().child(L"Topic");
                EXPECT_EQ(element.child(L"Viewpoint").attribute(L"Guid").value_or(L""), guid);
                EXPECT_EQ(element.child(L"Comment").child(L"Viewpoint").attribute(L"Guid").value_or(L""), guid);
                const std::vector<xml::Node> listed = element.child(L"Viewpoints").children();
                ASSERT_EQ(listed.size(), 1u);
                EXPECT_EQ(listed[0].attribute(L"Guid").value_or(L""), guid);
            }

            ASSERT_EQ(file().topicCount(), 1);
            topic = file().topicAt(0);
            ASSERT_EQ(topic->viewpoints().size(), 1u);
            ASSERT_NE(topic->viewpoint(), nullptr);
            EXPECT_EQ(topic->viewpoint()->Guid, guid);
            // Equal pointers show that the link was restored to one shared object; the count of 2
            // then accounts for the topic and the comment, with no reference left over.
            EXPECT_EQ(topic->comments.at(0)->viewpoint(), topic->viewpoint());
            EXPECT_EQ(topic->viewpoint()->referenceCount(), 2);
            EXPECT_EQ(topic->viewpoint()->Snapshot->bytes(), picture);
            EXPECT_EQ(topic->viewpoint()->Camera.viewPoint[0], 3);

            // Sent on, it is still one viewpoint that the comment points at.
            const auto archive = archiveEntries(exportBcf21(L"shared.bcf"));
            const std::string markup = archive.at(wideToUtf8(topic->Guid) + "/markup.bcf");
            size_t views = 0;
            // Counts opening tags only, since a closing tag starts with "</". Searching on from at
            // + 1 keeps the same match from being found again.
            for (size_t at = markup.find("<Viewpoints"); at != std::string::npos; at = markup.find("<Viewpoints", at + 1))
                ++views;
            EXPECT_EQ(views, 1u);
            // The quote after Guid= and the space after Viewpoint matter: "<Viewpoints Guid=" does
            // not match this text, so a hit has to be the comment's reference and not the listed
            // view.
            EXPECT_NE(markup.find("<Viewpoint Guid=\"" + wideToUtf8(guid) + "\""), std::string::npos);
        }
    }
}

// The view names one component given as the slab and two made-up ones, spread over exceptions,
// selection and colours. Filtering any of those lists against the loaded model during save or load
// would change the text and fail the comparison.
TEST_F(ContainerViews, AViewKeepsComponentsTheLoadedModelDoesNotHold)
{
    // Once is enough for both homes, because the host keeps its model when the plugin restarts.
    useModel(true);
    const std::wstring slab = L"2O2Fr$t4X7Zf8NOew3FLOH";
    const std::vector<std::wstring> elsewhere = {L"0ElsewhereInTheProject1", L"0ElsewhereInTheProject2"};
    for (Home home : {Home::Project, Home::File}) {
        SCOPED_TRACE(nameOf(home));
        restart();
        Topic* topic = file().newTopic();
        auto* view = new Viewpoint(L"5f1e0c1a-9a7e-4d52-8d5e-0c7e1f0a2b3c", plugin->handle, FileFormat::bcf_2_1);
        view->DefaultVisibility = false;
        view->ExceptionGuids = {slab, elsewhere[0]};
        view->SelectionGuids = {elsewhere[1]};
        view->Coloring[0xFF0000FFu] = {elsewhere[0], slab};
        view->OpeningsVisible = true;
        view->Camera = cameraAt(2);
        view->Camera.fieldOfView = 30;
        view->ClippingPlanes.push_back(viewer::CuttingPlane{{0, 0, -1}, {1, 2, 3}});
        view->Lines.push_back(lineOf(4, 5));
        topic->setViewpoint(view);
        // Taken after the view is linked to the topic, so the reference count in the text is the
        // one expected after reopening.
        const std::wstring stored = describe(*view);

        saveAndReopen(home);
        ASSERT_EQ(file().topicCount(), 1);
        topic = file().topicAt(0);
        ASSERT_NE(topic->viewpoint(), nullptr);
        EXPECT_EQ(wideToUtf8(describe(*topic->viewpoint())), wideToUtf8(stored));

        // Going to the view still restores the host's own view state.
        const std::vector<uint8_t>* state = file().viewStateBytes(topic);
        ASSERT_NE(state, nullptr);
        // The host's camera is moved away and its call log emptied, so the checks below see only
        // what going to the view does. One set_view_state, no set_direction_camera and an equal
        // encoded state mean the stored state was used and not the viewpoint's camera.
        host::state().camera = cameraAt(77);
        host::state().calls.clear();
        plugin->gotoTopicView(topic);
        EXPECT_EQ(calls({"set_view_state"}).size(), 1u);
        EXPECT_TRUE(calls({"set_direction_camera"}).empty());
        EXPECT_EQ(host::encodeViewState(), *state);
    }
}

TEST_F(ContainerViews, ADocumentThatIsGoneIsNamedOnceByEachSave)
{
    // The replaced texts give the two inserted values visible brackets, so a count and a name can
    // be searched for without depending on real wording.
    for (const char* key : {"message.Save.Problems", "message.Import.MissingFiles"})
        host::state().texts[key] = w(key) + L" [%s] [%s]";
    const std::wstring gone = temp.file(L"gone.pdf");
    Topic* topic = file().newTopic();
    topic->DocumentReferences = {DocumentReference(L"Plan", gone, false, L"Documents\\gone.pdf"),
                                 // Never extracted: told when it was read, not again.
                                 DocumentReference(L"Plan", L"", false, L"Documents\\plan.pdf")};
    ui.boxes.clear();

    EXPECT_TRUE(plugin->saveContainerFile(temp.file(L"topics.rmk")));
    exportBcf21(L"topics.bcf");
    // One box from the container save and one from the BCF export. Each must say "[1]" with the
    // missing path, so the reference without a local path is neither counted nor named.
    ASSERT_EQ(ui.boxes.size(), 2u);
    for (const ShownBox& box : ui.boxes) {
        EXPECT_NE(box.text.find(L"message.Save.Problems"), std::wstring::npos) << wideToUtf8(box.text);
        EXPECT_NE(box.text.find(L"[1] [" + gone + L"]"), std::wstring::npos) << wideToUtf8(box.text);
        EXPECT_EQ(box.text.find(L"plan.pdf"), std::wstring::npos) << wideToUtf8(box.text);
    }
}

// Two documents are held open in different ways during the save. The one that can still be read
// must be stored with its contents; the other may lose only its contents, while its reference and
// both topics come back.
TEST_F(ContainerViews, DocumentsHeldOpenByOtherProgramsNeverCostTheContainer)
{
    for (Home home : {Home::Project, Home::File}) {
        SCOPED_TRACE(nameOf(home));
        restart();
        const std::wstring edited = temp.file(L"edited.pdf"), locked = temp.file(L"locked.pdf");
        writeBytes(fs::path(edited), "%PDF edited");
        writeBytes(fs::path(locked), "%PDF locked");
        Topic* topic = file().newTopic();
        topic->Title = L"Held";
        topic->DocumentReferences = {DocumentReference(L"Edited", edited, false, L"Documents\\edited.pdf"),
                                     DocumentReference(L"Locked", locked, false, L"Documents\\locked.pdf")};
        file().newTopic()->Title = L"Other";
        // One program edits a document, another holds one for itself alone.
        const HANDLE editing = CreateFileW(edited.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                           FILE_ATTRIBUTE_NORMAL, nullptr);
        const HANDLE alone = CreateFileW(locked.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                                         FILE_ATTRIBUTE_NORMAL, nullptr);
        ASSERT_NE(editing, INVALID_HANDLE_VALUE);
        ASSERT_NE(alone, INVALID_HANDLE_VALUE);
        for (const char* key : {"message.Save.Problems", "message.Import.UnreadableFiles"})
            host::state().texts[key] = w(key) + L" [%s] [%s]";
        ui.boxes.clear();
        save(home);
        // Both are closed before the checks begin, so a failing assertion there does not leave the
        // files held open when the temporary folder is to be removed.
        CloseHandle(editing);
        CloseHandle(alone);
        // The locked one is told once; the save itself went through.
        ASSERT_EQ(ui.boxes.size(), 1u);
        EXPECT_NE(ui.boxes[0].text.find(L"locked.pdf"), std::wstring::npos) << wideToUtf8(ui.boxes[0].text);
        EXPECT_TRUE(errors().empty());

        reopen(home);
        ASSERT_EQ(file().topicCount(), 2);
        // The topic is found by its title, so the test does not depend on the order in which the
        // topics come back.
        topic = file().topicAt(0)->Title == L"Held" ? file().topicAt(0) : file().topicAt(1);
        ASSERT_EQ(topic->DocumentReferences.size(), 2u);
        EXPECT_EQ(readBytes(fs::path(topic->DocumentReferences[0].LocalPath)), "%PDF edited");
        EXPECT_EQ(topic->DocumentReferences[1].InternalName, L"Documents\\locked.pdf");
    }
}

// Thirty topics each refer to a document the archive does not hold. The boxes are counted across
// the whole run without clearing: one for the import, none for two saves, and one more for the
// reopening, which makes two.
TEST_F(ContainerViews, DocumentsAnImportMissedAreToldOnceNotAtEverySave)
{
    std::vector<std::pair<std::string, std::string>> entries = {{"bcf.version", "<Version VersionId=\"2.1\"/>"}};
    for (int i = 0; i < 30; ++i) {
        char guid[40];
        // The counter goes into the first eight hex digits, giving each topic a GUID of its own: 0
        // gives "10000000-..." and 29 gives "1000001d-...".
        std::snprintf(guid, sizeof guid, "%08x-1111-4222-8333-444455556666", 0x10000000 + i);
        entries.push_back({std::string(guid) + "/markup.bcf",
                           std::string("<Markup><Topic Guid=\"") + guid + "\"><Title>T" + std::to_string(i) +
                               "</Title><CreationDate>2024-05-06T07:08:09Z</CreationDate><CreationAuthor>ana"
                               "</CreationAuthor><DocumentReference isExternal=\"false\"><ReferencedDocument>"
                               "../Documents/missing-" + std::to_string(i) +
                               ".pdf</ReferencedDocument></DocumentReference></Topic></Markup>"});
    }
    const std::wstring path = temp.file(L"missing.bcf");
    {
        Zip_Write_File zip(path, true);
        for (const auto& [name, bytes] : entries) {
            zip.openEntry(name.c_str());
            zip.write(bytes.data(), bytes.size());
        }
        ASSERT_TRUE(zip.close());
    }
    ui.boxes.clear();
    importBcf(path);
    ASSERT_EQ(file().topicCount(), 30);
    EXPECT_EQ(ui.boxes.size(), 1u) << "the import's one report";

    save(Home::Project);
    save(Home::Project);
    EXPECT_EQ(ui.boxes.size(), 1u);
    reopen(Home::Project);
    EXPECT_EQ(ui.boxes.size(), 2u) << "and the open's";
    EXPECT_EQ(file().topicCount(), 30);
}

TEST_F(ContainerViews, AViewThatCannotBeReadIsToldAndRebuiltAsBefore)
{
    useModel(true);
    plugin->replaceDefaultState();
    host::state().camera = cameraAt(4);
    Topic* topic = plugin->newTopic(false);
    const std::wstring main = topic->viewpoint()->Guid;
    // Each view has its own entry in its topic's folder, named after the view's GUID. The name is
    // put together here before the save, while the topic can still be used.
    const std::wstring broken = topic->Guid + L"\\viewpoint_" + topic->currentComment()->viewpoint()->Guid + L".bcfv";
    save(Home::Project);
    // Replaces the comment's view with two characters that are not complete XML. Using at makes
    // the test fail if no entry has this name, instead of quietly adding one that nothing reads.
    host::state().subFiles.at(broken) = {'<', 'V'};
    host::state().texts["message.Import.Problems"] = L"message.Import.Problems [%s] [%s]";
    host::state().texts["message.Import.UnreadableFiles"] = L"message.Import.UnreadableFiles [%s] [%s]";
    ui.boxes.clear();

    reopen(Home::Project);
    // Told in the load's one report.
    ASSERT_EQ(ui.boxes.size(), 1u);
    EXPECT_NE(ui.boxes[0].text.find(L"remarkon\\" + broken), std::wstring::npos) << wideToUtf8(ui.boxes[0].text);
    ASSERT_EQ(file().topicCount(), 1);
    topic = file().topicAt(0);
    ASSERT_NE(topic->viewpoint(), nullptr);
    EXPECT_EQ(topic->viewpoint()->Guid, main);
    // The comment's view comes from its picture and view state, as before.
    const Comment& comment = *topic->comments.at(0);
    ASSERT_NE(comment.viewpoint(), nullptr);
    EXPECT_NE(comment.snapshot(), nullptr);
    EXPECT_EQ(comment.viewpoint()->Camera.viewPoint[0], 4);
    // The topic's view was read from its own entry and the comment's was rebuilt, so there are two
    // again; the damaged one must not remain as a third.
    EXPECT_EQ(topic->viewpoints().size(), 2u);
}

// Looking views up by a comment's GUID alone would give both topics the same view, and mixing
// topic and comment GUIDs would let the reply's view stand in for the second topic's. Cameras at
// 10, 20 and 30 tell these cases apart.
TEST_F(ContainerViews, CommentsOfOneGuidKeepTheirOwnTopicsViews)
{
    useModel(true);
    const std::wstring shared = L"0c0c0c0c-1111-4222-8333-444455556666";
    for (Home home : {Home::Project, Home::File}) {
        SCOPED_TRACE(nameOf(home));
        restart();
        // Two topics whose comments share a GUID, the second topic's GUID
        // also that of the first one's second comment.
        std::vector<std::wstring> topics;
        for (double x : {10.0, 20.0}) {
            host::state().camera = cameraAt(x);
            Topic* topic = plugin->newTopic(false);
            ASSERT_NE(topic->currentComment(), nullptr);
            topic->currentComment()->Guid = shared;
            topics.push_back(topic->Guid);
        }
        host::state().camera = cameraAt(30);
        Comment* reply = plugin->newComment(file().topicByGuid(topics[0]), false);
        reply->Guid = topics[1];
        // Counted before the save and used as the expected value afterwards, so the check holds
        // however many views the reply added.
        const size_t views = file().topicByGuid(topics[0])->viewpoints().size();

        saveAndReopen(home);
        ASSERT_EQ(file().topicCount(), 2);
        EXPECT_EQ(file().topicByGuid(topics[0])->viewpoints().size(), views);
        EXPECT_EQ(file().topicByGuid(topics[1])->viewpoints().size(), 2u);
        const std::map<std::wstring, double> cameras = {{topics[0], 10.0}, {topics[1], 20.0}};
        for (const auto& [guid, x] : cameras) {
            Topic* topic = file().topicByGuid(guid);
            ASSERT_NE(topic, nullptr);
            ASSERT_EQ(topic->comments.front()->Guid, shared);
            topic->setCurrentComment(topic->comments.front().get());
            // Starts from a camera that belongs to none of the views, so finding x afterwards
            // shows that the comment's view was really applied.
            host::state().camera = cameraAt(77);
            plugin->gotoCommentView(topic);
            EXPECT_EQ(host::state().camera.viewPoint[0], x) << wideToUtf8(guid);
            plugin->gotoTopicView(topic);
            EXPECT_EQ(host::state().camera.viewPoint[0], x) << wideToUtf8(guid);
        }
    }
}

// In these archives the first comment has the GUID of its topic, and each topic has one view. If
// the save or load took the pair for two owners with a view each, the total would grow from 3.
TEST_F(ContainerViews, ACommentThatRepeatsItsTopicsGuidAddsNoViewAfterASave)
{
    // Each first comment under its topic's GUID, as old writers made them.
    const std::vector<std::string> guids = {"1a000000-1111-4222-8333-444455556666", "2b000000-1111-4222-8333-444455556666",
                                            "3c000000-1111-4222-8333-444455556666"};
    const std::wstring path = temp.file(L"old.bcf");
    const std::vector<uint8_t> picture = makePng(2, 2);
    {
        Zip_Write_File zip(path, true);
        for (const std::string& guid : guids) {
            const std::pair<std::string, std::string> entries[] = {
                {guid + "/markup.bcf",
                 "<Markup><Topic Guid=\"" + guid + "\"><Title>T " + guid.substr(0, 2) +
                     "</Title></Topic><Comment Guid=\"" + guid +
                     "\"><Status>Info</Status><VerbalStatus>Open</VerbalStatus><Date>2024-05-06T07:08:09Z</Date>"
                     "<Author>ana</Author><Comment>First</Comment><Topic Guid=\"" + guid + "\"/></Comment></Markup>"},
                {guid + "/viewpoint.bcfv", "<VisualizationInfo><PerspectiveCamera><CameraViewPoint><X>5</X><Y>0</Y>"
                                           "<Z>0</Z></CameraViewPoint><CameraDirection><X>0</X><Y>0</Y><Z>-1</Z>"
                                           "</CameraDirection><CameraUpVector><X>0</X><Y>1</Y><Z>0</Z></CameraUpVector>"
                                           "<FieldOfView>60</FieldOfView></PerspectiveCamera></VisualizationInfo>"},
                {guid + "/snapshot.png", std::string(picture.begin(), picture.end())}};
            for (const auto& [name, bytes] : entries) {
                zip.openEntry(name.c_str());
                zip.write(bytes.data(), bytes.size());
            }
        }
        ASSERT_TRUE(zip.close());
    }
    const auto viewCount = [&] {
        size_t count = 0;
        for (int32_t i = 0; i < file().topicCount(); ++i)
            count += file().topicAt(static_cast<size_t>(i))->viewpoints().size();
        return count;
    };
    for (Home home : {Home::Project, Home::File}) {
        for (bool withModel : {false, true}) {
            SCOPED_TRACE(std::string(nameOf(home)) + (withModel ? ", a model loaded" : ", no model"));
            restart();
            useModel(withModel);
            importBcf(path);
            ASSERT_EQ(file().topicCount(), 3);
            const size_t views = viewCount();
            ASSERT_EQ(views, 3u);
            const std::wstring read = describe(file());

            saveAndReopen(home);
            EXPECT_EQ(viewCount(), views);
            // The second trip starts from what the container gave back and not from the import, so
            // doubling that only affects topics read from a container is caught as well.
            saveAndReopen(home);
            EXPECT_EQ(viewCount(), views);
            EXPECT_EQ(wideToUtf8(describe(file())), wideToUtf8(read));
        }
    }
}

// Follows six angles through an import, an export, a second import and the container. The text
// written must match the angle read, yet the camera and the host get a whole number: 60.9 is
// exported as "60.9" while both hold 60, and 30 is exported as "30" while both hold 65. The
// exported text therefore cannot be taken from Camera.fieldOfView alone.
TEST_F(ContainerViews, AFieldOfViewIsWrittenAsReadAndTheHostGetsOneWholeNumberForIt)
{
    const struct {
        const char* read;
        const char* written; // as every export writes it
        int32_t host;        // the whole degrees the host is given, on every path
    } cases[] = {
        {"59.99999999999999", "60", 60}, {"44.99999999999999", "45", 45}, {"60.9", "60.9", 60},
        {"70", "70", 70},                {"30", "30", 65},                {"120.5", "120.5", 65},
    };
    // A BCF 3.0 archive: one topic per case, its view inside the topic.
    ZipEntries entries = {{"bcf.version", "<Version VersionId=\"3.0\"/>"}};
    std::vector<std::wstring> topics;
    for (size_t i = 0; i < std::size(cases); ++i) {
        // The index supplies the eighth digit of the first group, which works for up to ten cases;
        // an eleventh would make the group nine digits long.
        const std::string topic = "5a00000" + std::to_string(i) + "-1111-4222-8333-444455556666";
        const std::string view = "6b00000" + std::to_string(i) + "-1111-4222-8333-444455556666";
        topics.push_back(utf8ToWide(topic));
        entries.push_back({topic + "/markup.bcf",
                           "<Markup><Topic Guid=\"" + topic + "\" TopicType=\"Issue\" TopicStatus=\"Open\"><Title>" +
                               cases[i].read + "</Title><CreationDate>2024-05-06T07:08:09Z</CreationDate>"
                               "<CreationAuthor>ana</CreationAuthor><Viewpoints><ViewPoint Guid=\"" + view +
                               "\"><Viewpoint>viewpoint.bcfv</Viewpoint></ViewPoint></Viewpoints></Topic></Markup>"});
        entries.push_back({topic + "/viewpoint.bcfv",
                           "<VisualizationInfo Guid=\"" + view + "\"><PerspectiveCamera><CameraViewPoint><X>5</X>"
                           "<Y>0</Y><Z>0</Z></CameraViewPoint><CameraDirection><X>0</X><Y>0</Y><Z>-1</Z>"
                           "</CameraDirection><CameraUpVector><X>0</X><Y>1</Y><Z>0</Z></CameraUpVector><FieldOfView>" +
                               std::string(cases[i].read) + "</FieldOfView></PerspectiveCamera></VisualizationInfo>"});
    }
    const std::wstring source = temp.file(L"fields.bcf");
    writeArchive(source, entries);

    // An assertion inside the lambda ends only that step, so the later steps still run. The
    // archive is exported before the lambda is entered, so going to the views in the loop cannot
    // affect what was written.
    const auto expectEveryCase = [&](const char* step, const std::wstring& exported) {
        SCOPED_TRACE(step);
        const auto written = archiveEntries(exported);
        for (size_t i = 0; i < std::size(cases); ++i) {
            SCOPED_TRACE(cases[i].read);
            Topic* topic = file().topicByGuid(topics[i]);
            ASSERT_TRUE(topic && topic->viewpoint());
            EXPECT_EQ(topic->viewpoint()->Camera.fieldOfView, cases[i].host);
            plugin->gotoTopicView(topic);
            EXPECT_EQ(host::state().camera.fieldOfView, cases[i].host);
            const xml::Document view = xml::Document::parse(written.at(wideToUtf8(topics[i]) + "/viewpoint.bcfv"));
            EXPECT_EQ(wideToUtf8(view.root().child(L"PerspectiveCamera").child(L"FieldOfView").text()),
                      cases[i].written);
        }
    };
    useModel(true);
    importBcf(source);
    ASSERT_EQ(file().topicCount(), static_cast<int32_t>(std::size(cases)));
    const std::wstring first = exportBcf21(L"first.bcf");
    expectEveryCase("read from 3.0", first);
    // Reads the first export over the topics already open. They are looked up by the same GUIDs
    // afterwards, so these have to survive the export and the import.
    importBcf(first);
    expectEveryCase("read again from what was written", exportBcf21(L"second.bcf"));
    saveAndReopen(Home::File);
    expectEveryCase("through our own container", exportBcf21(L"third.bcf"));
}
