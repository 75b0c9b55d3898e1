// The import of old comments files, from small record files made here.
#include "unit/Language_keys.h"
#include "unit/Plugin_fixture.h"
#include "unit/Scripted_file_dialog.h"
#include "unit/Scripted_ui.h"
#include "unit/Temp_folder.h"

#include "framework/Helpfunctions.h"
#include "model/Viewpoint.h"
#include "storage/Import.h"

#include <cstring>

namespace {

// The records name these ids and SetUp gives the host objects with the same ids, so an anchor of
// 501 can be resolved to the wall's GUID.
const HostId kWall = 501, kDoor = 502, kWindow = 503;

// Writes the raw little-endian values of a comments file.
struct RecordFile {
    // Grows by plain appending. The writers return the object itself, so a chain of calls reads in
    // the order in which the fields lie in the file.
    std::string bytes;

    RecordFile& i32(int32_t v) { return raw(&v, 4); }
    RecordFile& u64(uint64_t v) { return raw(&v, 8); }
    RecordFile& f64(double v) { return raw(&v, 8); }
    RecordFile& byte(uint8_t v) { return raw(&v, 1); }
    // A text is its length in characters as an int32, then two bytes for each character with no
    // terminator: L"ana" takes 4 + 6 = 10 bytes. The factor 2 relies on the 16-bit wchar_t of
    // Windows.
    RecordFile& text(const std::wstring& t)
    {
        i32(static_cast<int32_t>(t.size()));
        return raw(t.data(), t.size() * 2);
    }
    RecordFile& raw(const void* p, size_t n)
    {
        bytes.append(static_cast<const char*>(p), n);
        return *this;
    }
};

struct Entry {
    std::wstring text, author;
};

// The defaults make a complete record, so a test sets only the fields it is about. The coordinates
// and camera values all differ within their group, which lets a swapped or skipped value show up
// in the comparisons.
struct Record {
    std::wstring title = L"Crack in the wall";
    std::wstring author = L"ana";
    std::vector<Entry> entries;
    uint64_t anchor = kWall;
    double x = 1, y = 2, z = 3;
    double camera[10] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
    uint8_t cameraByte = 0x2A;
    std::vector<uint64_t> ids;
    uint8_t bottom = 0;
};

// Fixes the field order that the offsets in the damaged file test are computed from; a field
// added, moved or resized here changes those offsets too. The numbers 77 and -5 and the last two
// bytes come from no field of Record, and no test expects to find them again.
void put(RecordFile& f, const Record& r)
{
    f.i32(77).text(r.title).text(r.author).i32(static_cast<int32_t>(r.entries.size()));
    for (const Entry& e : r.entries)
        f.i32(-5).text(e.text).text(e.author);
    f.u64(r.anchor).f64(r.x).f64(r.y).f64(r.z);
    for (double d : r.camera)
        f.f64(d);
    // The id count follows a single byte, so it and the ids after it are not aligned in the file.
    f.byte(r.cameraByte).i32(static_cast<int32_t>(r.ids.size()));
    for (uint64_t id : r.ids)
        f.u64(id);
    f.byte(r.bottom).byte(0xEE).byte(0xDD);
}

// The header is 8 bytes, the version and the record count, and the records follow without padding.
// The count is taken from the list, so a test that wants a wrong one has to overwrite it
// afterwards.
std::string file(int32_t version, const std::vector<Record>& records)
{
    RecordFile f;
    f.i32(version).i32(static_cast<int32_t>(records.size()));
    for (const Record& r : records)
        put(f, r);
    return f.bytes;
}

std::wstring w(const std::string& s) { return std::wstring(s.begin(), s.end()); }

class CommentsImport : public LoadedPluginTest {
protected:
    // The base fixture and the plugin come first, then the host's model, and only then the model
    // load notice, so the plugin finds the path and the objects in place when it is told.
    void SetUp() override
    {
        LoadedPluginTest::SetUp();
        load();
        host::State& h = host::state();
        h.modelPath = temp.file(L"house.ifc");
        h.modelFiles = {h.modelPath};
        host::Object wall, door, window;
        wall.id = kWall;
        wall.ifcGuid = L"2O2Fr$t4X7Zf8NOew3FLOH";
        door.id = kDoor;
        door.ifcGuid = L"1hOSvn6df7F8_7GcBWlRGQ";
        window.id = kWindow; // the host gives no GUID for it
        h.objects = {wall, door, window};
        plugin->on_model_load();
        plugin->setUserName(L"Current User");
        // Drops the calls made while loading, so that a test finds just those of its own import in
        // the list.
        h.calls.clear();
    }

    // Puts the bytes beside the model under its full name plus the suffix, here
    // house.ifc.comments, but hands the importer the model's path: deriving the file name is part
    // of what is tested.
    void import(const std::string& bytes)
    {
        writeBytes(host::state().modelPath + L".comments", bytes);
        importCommentsFile(host::state().modelPath, *plugin, *plugin->document());
    }

    Topic* topic(size_t i) { return plugin->document()->topicAt(i); }

    TempFolder temp;
    ScriptedUi ui;
};

} // namespace

// The unit factor applies to the label position of version 1 only. With 0.001 the stored 1, 2, 3
// become 0.001, 0.002, 0.003, while version 2 keeps them as they are. The third case shows that
// the format mark depends on the version and not on whether scaling changed anything.
TEST_F(CommentsImport, VersionOneScalesTheLabelAndMarksTheFormat)
{
    const struct {
        int32_t version;
        double factor;
        double x, y, z;
        FileFormat format;
    } cases[] = {
        {1, 0.001, 0.001, 0.002, 0.003, FileFormat::comments_1},
        {2, 0.001, 1, 2, 3, FileFormat::none},
        {1, 1.0, 1, 2, 3, FileFormat::comments_1},
    };
    for (const auto& c : cases) {
        // Each round needs a document without the topic of the round before, or the count of 1
        // below would fail from the second case on.
        plugin->openCommentFile(L"");
        host::state().unitFactor = c.factor;
        Record r;
        r.bottom = 3;
        import(file(c.version, {r}));
        ASSERT_EQ(plugin->topicCount(), 1u) << c.version;
        const Tooltip* label = topic(0)->tooltip.get();
        ASSERT_NE(label, nullptr);
        EXPECT_DOUBLE_EQ(label->X, c.x) << c.version;
        EXPECT_DOUBLE_EQ(label->Y, c.y) << c.version;
        EXPECT_DOUBLE_EQ(label->Z, c.z) << c.version;
        EXPECT_TRUE(label->Bottom);
        EXPECT_TRUE(label->shown);
        EXPECT_EQ(label->Text, L"");
        EXPECT_EQ(label->IfcGuid, L"2O2Fr$t4X7Zf8NOew3FLOH");
        EXPECT_EQ(plugin->document()->fileFormat, c.format) << c.version;
    }
    EXPECT_TRUE(ui.boxes.empty());
}

// The first entry turns into the description only if its author equals the record's author
// exactly; otherwise it stays a comment like the rest. So three entries by ana, bob and ana give a
// description and two comments, while bob followed by ana gives two comments. "Ana" is not "ana"
// here.
TEST_F(CommentsImport, TextEntriesBecomeTheDescriptionAndComments)
{
    const std::wstring other = L"bob";
    const struct {
        const char* name;
        std::wstring author;
        std::vector<Entry> entries;
        std::wstring topicAuthor, description;
        std::vector<std::pair<std::wstring, std::wstring>> comments; // author, text
    } cases[] = {
        {"first by the author", L"ana", {{L"It is wide.", L"ana"}, {L"Agreed.", other}, {L"Fixed.", L"ana"}},
         L"ana", L"It is wide.", {{other, L"Agreed."}, {L"ana", L"Fixed."}}},
        {"first by another", L"ana", {{L"Seen.", other}, {L"Thanks.", L"ana"}},
         L"ana", L"", {{other, L"Seen."}, {L"ana", L"Thanks."}}},
        {"authors compared exactly", L"ana", {{L"Seen.", L"Ana"}}, L"ana", L"", {{L"Ana", L"Seen."}}},
        {"empty authors are the user", L"", {{L"", L""}, {L"Reply.", L""}},
         L"Current User", L"", {{L"Current User", L"Reply."}}},
        {"empty texts", L"ana", {{L"", L"bob"}}, L"ana", L"", {{L"bob", L""}}},
        {"no entries", L"ana", {}, L"ana", L"", {}},
    };
    for (const auto& c : cases) {
        plugin->openCommentFile(L"");
        Record r;
        r.author = c.author;
        r.entries = c.entries;
        r.title = L"";
        import(file(2, {r}));
        ASSERT_EQ(plugin->topicCount(), 1u) << c.name;
        Topic* t = topic(0);
        EXPECT_EQ(t->CreationAuthor, c.topicAuthor) << c.name;
        EXPECT_EQ(t->Title, L"") << c.name;
        EXPECT_EQ(t->Description, c.description) << c.name;
        std::vector<std::pair<std::wstring, std::wstring>> comments;
        for (const auto& comment : t->comments) {
            comments.emplace_back(comment->Author, comment->Text);
            // 36 characters is the length of a GUID written with hyphens and without braces.
            EXPECT_EQ(comment->Guid.size(), 36u);
            EXPECT_NE(comment->Date, 0.0);
        }
        EXPECT_EQ(comments, c.comments) << c.name;
    }
}

TEST_F(CommentsImport, EachRecordsViewIsSetUpAndTheUsersViewComesBack)
{
    Record first;
    first.ids = {kDoor, kWindow};
    Record second;
    second.title = L"Window";
    second.anchor = kWindow;
    // Makes the second camera differ from the first, so a view set up twice from the same record
    // would be noticed.
    second.camera[9] = -1.5;
    second.cameraByte = 0;
    host::State& h = host::state();
    // Taken before the import, because every record changes the host's view; the last check
    // compares against these bytes.
    const std::vector<uint8_t> userView = host::encodeViewState();
    import(file(2, {first, second}));

    ASSERT_EQ(plugin->topicCount(), 2u);
    EXPECT_EQ(topic(0)->Title, L"Crack in the wall");
    EXPECT_EQ(topic(1)->Title, L"Window");
    EXPECT_EQ(topic(1)->tooltip->IfcGuid, L"") << "the host has no GUID for it";
    EXPECT_NE(topic(0)->Guid, topic(1)->Guid);

    const std::wstring all = std::to_wstring(h.allObjectsId);
    std::vector<std::string> steps;
    // The host records other calls as well; only those that change or redraw the view are kept, in
    // their order.
    for (const auto& c : h.calls)
        if (c.name == "set_view_state" || c.name == "select" || c.name == "select_many" ||
            c.name == "set_visible_object" || c.name == "set_visible_many_objects" || c.name == "set_camera_pos" ||
            c.name == "invalidate")
            steps.push_back(c.name);
    // One line for each record, then the return to the user's view. The second record has no ids,
    // so its line lacks select_many but has the other five calls.
    const std::vector<std::string> expected = {
        "set_view_state", "select", "select_many", "set_visible_object", "set_visible_many_objects", "set_camera_pos",
        "set_view_state", "select", "set_visible_object", "set_visible_many_objects", "set_camera_pos",
        "set_view_state", "invalidate"};
    EXPECT_EQ(steps, expected) << "no selection for a record without objects, but its anchor is shown";

    ASSERT_EQ(h.cameraPositions.size(), 2u);
    // Compared byte by byte: the ten doubles must reach the host without scaling or rounding.
    EXPECT_EQ(memcmp(h.cameraPositions[0].values, first.camera, sizeof first.camera), 0);
    EXPECT_EQ(h.cameraPositions[0].flag, 0x2A);
    EXPECT_EQ(h.cameraPositions[1].values[9], -1.5);
    EXPECT_EQ(h.cameraPositions[1].flag, 0);
    EXPECT_EQ(host::encodeViewState(), userView) << "the user's view is given back";
}

TEST_F(CommentsImport, DamagedFilesImportNothingAndSaySo)
{
    Record r;
    r.entries = {{L"Text", L"ana"}, {L"Reply", L"bob"}};
    r.ids = {kDoor};
    // Two equal records, so the size without the 8 header bytes halves exactly into the size of
    // one.
    const std::string good = file(2, {r, r});
    const size_t oneRecord = (good.size() - 8) / 2;
    // Patches a copy, so good stays whole for the next case and the file keeps its size. The copy
    // through memcpy also works at offsets that are not a multiple of 4.
    const auto withInt = [&](size_t offset, int32_t value) {
        std::string bytes = good;
        memcpy(&bytes[offset], &value, 4);
        return bytes;
    };
    // Offsets inside the first record: its reserved int32, then the title's length.
    const size_t titleLength = 8 + 4;
    // Skips the title and the author, each a length and its characters: 12 + 4 + 34 + 4 + 6 = 60.
    const size_t entryCount = titleLength + 4 + r.title.size() * 2 + 4 + r.author.size() * 2;
    // Counted back from the end of the first record at 8 + oneRecord: three closing bytes, the
    // single id of 8 bytes, then the count itself. With 238 bytes a record that is offset 231.
    const size_t idCount = 8 + oneRecord - 3 - 8 - 4;
    // Where write is false no file is made at all, which differs from a file of zero bytes.
    const struct {
        const char* name;
        std::string bytes;
        bool write;
    } cases[] = {
        {"missing", "", false},
        {"empty", "", true},
        {"only a version", good.substr(0, 4), true},
        {"version 3", withInt(0, 3), true},
        {"version 0", withInt(0, 0), true},
        {"ends in the second record", good.substr(0, 8 + oneRecord + 20), true},
        {"ends one byte early", good.substr(0, good.size() - 1), true},
        {"a record count of 4294967295", withInt(4, -1), true},
        {"one record more than the file holds", withInt(4, 3), true},
        {"a negative text length", withInt(titleLength, -2), true},
        {"a text longer than the file", withInt(titleLength, 0x40000000), true},
        {"a huge entry count", withInt(entryCount, 0x7FFFFFFF), true},
        {"a negative object id count", withInt(idCount, -1), true},
        {"an object id count beyond the file", withInt(idCount, 1000), true},
    };
    // The fixture itself is sound.
    import(good);
    // If the undamaged bytes did not import, the cases below would fail to import for the wrong
    // reason and prove nothing.
    ASSERT_EQ(plugin->topicCount(), 2u);
    ASSERT_EQ(topic(0)->Components.size(), 0u);
    ASSERT_TRUE(ui.boxes.empty());

    const std::wstring path = host::state().modelPath + L".comments";
    for (const auto& c : cases) {
        plugin->openCommentFile(L"");
        // The file of the case before, or the good one from above, would otherwise still be there
        // for the missing file case.
        DeleteFileW(path.c_str());
        if (c.write)
            writeBytes(path, c.bytes);
        host::state().calls.clear();
        ui.boxes.clear();
        EXPECT_EQ(importCommentsFile(host::state().modelPath, *plugin, *plugin->document()),
                  OldCommentsImport::unreadable)
            << c.name;
        EXPECT_EQ(plugin->topicCount(), 0u) << c.name;
        EXPECT_EQ(plugin->document()->fileFormat, FileFormat::none) << c.name;
        EXPECT_TRUE(ui.boxes.empty()) << c.name << ": the open command tells the user";
        // Exactly one pair, even where the first record is whole and only the second is cut: a
        // record's own view setup would add another set_view_state, so the file must be read to
        // its end before any view is touched.
        EXPECT_EQ(host::callNames({"set_view_state", "invalidate"}),
                  (std::vector<std::string>{"set_view_state", "invalidate"}))
            << c.name << ": the view is still given back";
    }
}

TEST_F(CommentsImport, WithoutAModelThereIsNoFileToRead)
{
    import(file(2, {Record()}));
    EXPECT_EQ(plugin->topicCount(), 1u);

    // A file named ".comments" in the current folder is none of the model's.
    wchar_t previous[MAX_PATH] = {};
    // The current folder belongs to the whole process, so it is kept here and put back below.
    GetCurrentDirectoryW(MAX_PATH, previous);
    ASSERT_TRUE(SetCurrentDirectoryW(temp.path().c_str()));
    writeBytes(temp.file(L".comments"), file(2, {Record()}));
    plugin->openCommentFile(L"");
    host::state().calls.clear();
    // The outcome is held in a variable so that the folder is restored before anything is checked.
    // Windows also cannot remove a folder that is still a process's current one, which would
    // hinder deleting the temporary folder.
    const OldCommentsImport outcome = importCommentsFile(L"", *plugin, *plugin->document());
    SetCurrentDirectoryW(previous);
    EXPECT_EQ(outcome, OldCommentsImport::noModel);
    EXPECT_EQ(plugin->topicCount(), 0u);
    EXPECT_TRUE(ui.boxes.empty()) << "the open command tells the user";
    EXPECT_TRUE(host::callNames({"set_view_state", "set_camera_pos"}).empty());
}

// Each topic must own a viewpoint with its stored view state, also when the record lists no
// objects or has entries that become comments.
TEST_F(CommentsImport, EachRecordsViewBecomesTheTopicsViewpoint)
{
    Record withObjects;
    withObjects.ids = {kDoor};
    Record withoutObjects;
    withoutObjects.entries = {{L"Reply", L"bob"}}; // a comment does not take the view
    import(file(2, {withObjects, withoutObjects}));
    ASSERT_EQ(plugin->topicCount(), 2u);
    for (size_t i = 0; i < 2; ++i) {
        SCOPED_TRACE(i);
        const Viewpoint* view = topic(i)->viewpoint();
        ASSERT_NE(view, nullptr);
        EXPECT_FALSE(topic(i)->replacingView());
        EXPECT_NE(plugin->document()->viewStateBytes(topic(i)), nullptr);
        for (const auto& comment : topic(i)->comments)
            EXPECT_EQ(comment->viewpoint(), nullptr);
    }
    EXPECT_EQ(topic(0)->viewpoint()->SelectionGuids, std::vector<std::wstring>{L"1hOSvn6df7F8_7GcBWlRGQ"});
    // The record is anchored to the wall, yet the anchor does not count as selected; only listed
    // ids do.
    EXPECT_TRUE(topic(1)->viewpoint()->SelectionGuids.empty());
}

TEST_F(CommentsImport, TheOpenCommandMakesTheTopicsAsideAndKeepsTheOpenOnesWhenThatFails)
{
    ScriptedFileDialog dialogs;
    Record first, second;
    first.title = L"One";
    second.title = L"Two";
    // Only the file beside the model is written in this test. The name chosen in the dialog is
    // another one, so the titles One and Two have to come from the model's file.
    writeBytes(host::state().modelPath + L".comments", file(2, {first, second}));
    plugin->document()->newTopic()->Title = L"Open";
    Topic* open = topic(0);

    // The host fails while the second record's view is set up.
    int cameras = 0;
    // The first record's camera passes and the second one throws, so the import breaks off when
    // one record has already been set up.
    host::state().onCall = [&cameras](const host::Call& call) {
        if (call.name == "set_camera_pos" && ++cameras == 2)
            throw std::bad_alloc();
    };
    dialogs.choices = {temp.file(L"chosen.comments")};
    plugin->on_button_click(plugin->buttons().load);
    // The hook refers to the local counter, so it must not stay in the shared host state after
    // this test.
    host::state().onCall = nullptr;
    ASSERT_EQ(plugin->topicCount(), 1u);
    // Compares the pointer, not the title: the open topic has to be the same object, not an equal
    // one made anew.
    EXPECT_EQ(topic(0), open) << "half an import replaces nothing";
    EXPECT_FALSE(plugin->isModified()) << "nor marks anything changed";
    EXPECT_EQ(ui.boxes.size(), 1u);

    // Without the failure, the records replace the open topics.
    ui.boxes.clear();
    dialogs.choices = {temp.file(L"chosen.comments")};
    plugin->on_button_click(plugin->buttons().load);
    ASSERT_EQ(plugin->topicCount(), 2u);
    EXPECT_EQ(topic(0)->Title, L"One");
    EXPECT_EQ(topic(1)->Title, L"Two");
    for (size_t i = 0; i < 2; ++i) {
        // Made while the records were read aside, kept by the document they came in.
        ASSERT_NE(topic(i)->viewpoint(), nullptr) << i;
        EXPECT_NE(plugin->document()->viewStateBytes(topic(i)), nullptr) << i;
    }
    EXPECT_TRUE(ui.boxes.empty());
}
