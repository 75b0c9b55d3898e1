// Archives as other tools write them, and archives that unpack past what they
// may: opened through the open command, and the export of what they gave.
#include "unit/Archive_files.h"
#include "unit/Hostile_archives.h"
#include "unit/Language_keys.h"
#include "unit/Plugin_fixture.h"
#include "unit/Png_fixture.h"
#include "unit/Scripted_file_dialog.h"
#include "unit/Standin_calls.h"
#include "unit/Scripted_ui.h"
#include "unit/Temp_folder.h"
#include "unit/Topic_fixture.h"

#include "framework/Helpfunctions.h"
#include "plugin/Window_service.h"
#include "model/Comments.h"
#include "model/Viewpoint.h"
#include "platform/File_handle.h"
#include "storage/Vlf.h"
#include "storage/Zip.h"

#include <zlib.h>

#include <atomic>
#include <filesystem>
#include <functional>
#include <thread>

namespace fs = std::filesystem;

namespace {

using Entries = std::vector<std::pair<std::string, std::string>>;

// The topics window as the open command sees it.
class QuietWindows : public WindowService {
public:
    QuietWindows() : m_previous(setWindowService(this)) {}
    ~QuietWindows() override { setWindowService(m_previous); }

    // The answers agree with one another: no window, no handle, not visible, not minimized.
    // selectTopic alone answers true, so a selection counts as done although nothing shows it.
    bool topicsWindowExists() override { return false; }
    void createTopicsWindow(Plugin&) override {}
    void destroyTopicsWindow() override {}
    HWND topicsWindowHandle() override { return nullptr; }
    void refreshTopics(bool) override {}
    bool selectTopic(Topic*) override { return true; }
    bool topicsWindowVisible() override { return false; }
    bool topicsWindowMinimized() override { return false; }
    void showTopicsWindow() override {}
    void restoreTopicsWindow() override {}
    void bringTopicsWindowToFront() override {}
    void applyHostColors() override {}
    void forgetTopics() override {}
    void destroyColorForm() override {}

private:
    // Not owned: the pointer is held for the way back, and whoever installed that service must
    // keep it alive until then.
    WindowService* m_previous;
};

// Appends the low 16 bits with the lower byte first, the order zip headers use. Higher bits are
// dropped without notice, so a length above 65535 must not be passed.
void put16(std::string& out, uint32_t v)
{
    out += static_cast<char>(v & 0xff);
    out += static_cast<char>((v >> 8) & 0xff);
}

// The low half goes first, each half low byte first: 0x04034b50 comes out as 50 4B 03 04, the
// letters PK followed by 3 and 4.
void put32(std::string& out, uint32_t v)
{
    put16(out, v & 0xffff);
    put16(out, v >> 16);
}

// A zip of stored entries written byte by byte, so that an entry can declare
// a size its bytes do not have: past 4 GB through the zip64 field. An entry
// named in `localExtra` carries an extra field of that many bytes in its
// local header only, as some writers leave there.
std::string storedZip(const Entries& entries, const std::string& largeEntry, uint64_t declared,
                      const std::map<std::string, uint32_t>& localExtra = {})
{
    // The local headers with their data grow in one string and the central directory in another,
    // because the directory has to follow the last entry.
    std::string out, directory;
    for (const auto& [name, bytes] : entries) {
        // Taken before anything of this entry is written: the directory record must give the place
        // where the local header begins.
        const uint32_t offset = static_cast<uint32_t>(out.size());
        // The checksum is that of the real bytes. An entry that declares a false size therefore
        // has nothing else wrong with it, and a reader can object to the size alone.
        const uint32_t crc = crc32(0, reinterpret_cast<const Bytef*>(bytes.data()), static_cast<uInt>(bytes.size()));
        const bool large = name == largeEntry;
        put32(out, 0x04034b50);
        // Version needed to extract: 4.5, the one that brought zip64. The two zeros after it are
        // the flags and the method, and with no flag set the sizes stand in this header and not
        // behind the data.
        put16(out, 45);
        put16(out, 0);
        put16(out, 0); // stored
        put32(out, 0);
        put32(out, crc);
        // Compressed and uncompressed size, equal because the entry is stored. Both are true here
        // even for the large entry; only its directory record declares otherwise.
        put32(out, static_cast<uint32_t>(bytes.size()));
        put32(out, static_cast<uint32_t>(bytes.size()));
        put16(out, static_cast<uint32_t>(name.size()));
        const auto extra = localExtra.find(name);
        const uint32_t extraSize = extra == localExtra.end() ? 0 : extra->second;
        put16(out, extraSize);
        out += name;
        // An extra field begins with two bytes of id and two of length, and the length leaves out
        // those four. A size of 9 gives the id, a length of 5 and five filler bytes; a size of 4
        // gives the bare header.
        if (extraSize >= 4) {
            put16(out, 0xCAFE); // a field no reader knows
            put16(out, extraSize - 4);
        }
        out += std::string(extraSize - std::min<uint32_t>(extraSize, 4), 'x') + bytes;

        // The directory record repeats the local header's values behind one more version field,
        // the version made by. No extra field of the local header is mentioned, so a reader that
        // takes the data's start from the directory lengths misses it by that many bytes.
        put32(directory, 0x02014b50);
        put16(directory, 45);
        put16(directory, 45);
        put16(directory, 0);
        put16(directory, 0);
        put32(directory, 0);
        put32(directory, crc);
        put32(directory, static_cast<uint32_t>(bytes.size()));
        // All bits set is the zip64 sign that the real size stands in the record's extra field.
        // The compressed size before it stays true, so the data can still be found.
        put32(directory, large ? 0xFFFFFFFFu : static_cast<uint32_t>(bytes.size()));
        put16(directory, static_cast<uint32_t>(name.size()));
        // Twelve bytes of extra field: two of id, two of length and eight for the size written
        // after the name.
        put16(directory, large ? 12 : 0);
        put16(directory, 0);
        put16(directory, 0);
        put16(directory, 0);
        put32(directory, 0);
        // The position in the archive where this entry's local header was begun.
        put32(directory, offset);
        directory += name;
        if (large) {
            // The zip64 field holds the uncompressed size alone, since that is the one value
            // marked as moved there. It is written low half first: 4 GB and 5 bytes become 5 and
            // then 1, so a reader that keeps only 32 bits would see 5.
            put16(directory, 0x0001);
            put16(directory, 8);
            put32(directory, static_cast<uint32_t>(declared));
            put32(directory, static_cast<uint32_t>(declared >> 32));
        }
    }
    // The directory starts where the last entry's data ends. This has to be read before the
    // directory is appended, as the end record needs it.
    const uint32_t directoryOffset = static_cast<uint32_t>(out.size());
    out += directory;
    put32(out, 0x06054b50);
    put16(out, 0);
    put16(out, 0);
    // The count stands twice, for this disk and for the whole archive. The two are equal because
    // the archive has one part.
    put16(out, static_cast<uint32_t>(entries.size()));
    put16(out, static_cast<uint32_t>(entries.size()));
    put32(out, static_cast<uint32_t>(directory.size()));
    put32(out, directoryOffset);
    put16(out, 0);
    return out;
}

// Serves both as the topic's folder in the archive and as the Guid in its markup. The two agree
// unless a case makes them differ on purpose.
const std::string kTopic = "5019d939-62a4-45d9-b205-fab602c98fe8";
const std::string kView = "a1111111-2222-4333-8444-555555555555";
const std::string kVersion21 = "<Version VersionId=\"2.1\"/>";

// `inTopic` lands inside the Topic element, `viewpoints` behind it. What 2.1 keeps beside the
// topic, comments included, can therefore travel in `viewpoints`. Nothing is escaped, so the
// arguments must already be XML.
std::string markup21(const std::string& guid, const std::string& title, const std::string& inTopic,
                     const std::string& viewpoints)
{
    return "<Markup><Topic Guid=\"" + guid + "\"><Title>" + title +
           "</Title><CreationDate>2024-05-06T07:08:09Z</CreationDate><CreationAuthor>ana</CreationAuthor>" + inTopic +
           "</Topic>" + viewpoints + "</Markup>";
}

// One view under kView, its view file named viewpoint.bcfv as oneTopic writes it. An empty `index`
// leaves the Index element out altogether instead of writing it empty.
std::string viewpoints21(const std::string& snapshot, const std::string& index = "")
{
    return "<Viewpoints Guid=\"" + kView + "\"><Viewpoint>viewpoint.bcfv</Viewpoint><Snapshot>" + snapshot +
           "</Snapshot>" + (index.empty() ? "" : "<Index>" + index + "</Index>") + "</Viewpoints>";
}

// One 2.1 topic with its main view; `snapshot` is the picture's entry.
Entries oneTopic(const std::string& inTopic = "", const std::string& viewpoints = viewpoints21("snapshot.png"),
                 const std::string& snapshot = tinyPng('1'))
{
    // The order matters to callers: the export test replaces the view file as entries[2].
    return {{"bcf.version", kVersion21},
            {kTopic + "/markup.bcf", markup21(kTopic, "First", inTopic, viewpoints)},
            {kTopic + "/viewpoint.bcfv", "<VisualizationInfo/>"},
            {kTopic + "/snapshot.png", snapshot}};
}

// Gives the archive's bytes and not its path, because each call writes the same made.zip in the
// folder. Several archives can then be built one after another and altered before they are opened.
std::string zipOf(const TempFolder& folder, const Entries& entries)
{
    const std::wstring path = folder.file(L"made.zip");
    writeArchive(path, entries);
    return readBytes(fs::path(path));
}

class WildArchives : public LoadedPluginTest {
protected:
    void SetUp() override
    {
        // The base sets up the host first, since the texts below are put into its state.
        LoadedPluginTest::SetUp();
        // The import's report in English, every other message as its key.
        for (const auto& [key, text] : englishTexts())
            host::state().texts[key] = key.rfind("message.", 0) != 0 || key.rfind("message.Import.", 0) == 0
                                           ? utf8ToWide(text)
                                           : utf8ToWide(key) + L"|%s|%s|%s";
        // Loaded once the texts are in place. A message outside the import shows as its key
        // followed by three slots for its arguments, so a check can look for the key whatever the
        // English wording is.
        load();
    }

public: // the cases' checks reach these too
    // Asked of the plugin at each call, because opening a file may put another document in place
    // and a kept reference would then be stale. A document must be open.
    CommentFile& container() { return *plugin->document(); }

    // The open command with the file chosen in its dialog.
    void open(const std::wstring& path)
    {
        // Boxes of earlier steps are dropped, so what ui holds after the call was shown by this
        // open or by something later.
        ui.boxes.clear();
        // Scripted before the click: the command asks for the file while it runs, and by then the
        // answer must be waiting.
        dialogs.choices = {path};
        plugin->on_button_click(plugin->buttons().load);
    }

    // The save command to the file: as BCF 2.1, or in the document's own
    // format when only that is offered (views that name components of a
    // model not loaded). The file name keeps the extension the command adds.
    std::wstring exportTo(const std::wstring& name)
    {
        // Looks up 2.1 among the formats offered at this moment. When it is missing, the first
        // entry is taken, and the extension and the filter below follow from the same position.
        const std::vector<FileFormat> formats = plugin->saveFormats();
        const auto at = std::find(formats.begin(), formats.end(), FileFormat(FileFormat::bcf_2_1));
        const size_t entry = at == formats.end() ? 0 : static_cast<size_t>(at - formats.begin());
        const std::wstring path = folder.file(name + (formats.empty() ? L"" : formats[entry].extension()));
        dialogs.choices = {path};
        // File dialogs count their filters from 1, so entry 0 is asked for as 1.
        dialogs.filterIndices = {static_cast<int>(entry) + 1};
        // Unlike open, this leaves the earlier boxes in place. A caller that finds boxes() empty
        // afterwards knows that the steps before the export were quiet too.
        plugin->on_button_click(plugin->buttons().save);
        return path;
    }

    // Puts a line break after each text, so the result is empty exactly when no box was shown.
    std::wstring boxes() const
    {
        std::wstring all;
        for (const ShownBox& box : ui.boxes)
            all += box.text + L"\n";
        return all;
    }

    // The count and kind line of the report for one problem of `key`.
    static std::wstring said(const std::string& key, int count = 1)
    {
        // A count of one has a text of its own under the key with ".one" behind it. A key that is
        // not among the English texts throws here and fails the test.
        std::wstring text = utf8ToWide(englishTexts().at(count == 1 ? key + ".one" : key));
        // The first slot takes the count and the text is cut at the next one, where the details
        // would follow. A text "%s pictures: %s" with a count of 2 would give "2 pictures: ",
        // which can be searched for in the report without knowing the details.
        text.replace(text.find(L"%s"), 2, std::to_wstring(count));
        return text.substr(0, text.find(L"%s"));
    }

    // The first topic with the title, or null when there is none. Titles are the handle here
    // because the GUIDs are among the things the cases check.
    Topic* topicTitled(const std::wstring& title)
    {
        for (int32_t i = 0; i < container().topicCount(); ++i)
            if (container().topicAt(static_cast<size_t>(i))->Title == title)
                return container().topicAt(static_cast<size_t>(i));
        return nullptr;
    }

    // Members go in reverse order: the window service is put back first, and the folder outlasts
    // the scripted dialogs that name files in it.
    TempFolder folder;
    ScriptedUi ui;
    ScriptedFileDialog dialogs;
    QuietWindows windows;
};

} // namespace

TEST_F(WildArchives, WhatOtherToolsWriteIsReadAsFarAsItGoes)
{
    const std::string longName(16 * 1024 * 1024, 'n');
    // Zeros deflate to almost nothing. The archive stays small and so does the budget taken from
    // its size, while 80 MB is more than that budget lets one entry unpack.
    const std::string zeros(80 * 1024 * 1024, '\0');
    const std::string secondFolder = "7b3f5cad-2222-4333-8444-555566667777";
    // The archives are all built before the first case runs; the loop further down writes them one
    // by one to a single path.
    const struct {
        const char* name;
        std::string bytes;
        std::vector<std::wstring> titles;  // the topics read, in order of title
        const char* reported;              // the report's line, or none
        std::function<void(WildArchives&)> check;
    } cases[] = {
        {"a topic GUID repeated in another folder keeps the topic under its folder's GUID",
         zipOf(folder,
               [&] {
                   Entries entries = oneTopic();
                   // The folder is new but the Guid inside is the first topic's. The file names
                   // are the same in both folders as well, so a lookup by name has to take the
                   // folder into account.
                   entries.push_back({secondFolder + "/markup.bcf",
                                      markup21(kTopic, "Copy", "", viewpoints21("snapshot.png"))});
                   entries.push_back({secondFolder + "/viewpoint.bcfv", "<VisualizationInfo/>"});
                   entries.push_back({secondFolder + "/snapshot.png", tinyPng('2')});
                   return entries;
               }()),
         {L"Copy", L"First"}, "message.Import.OtherGuid",
         [=](WildArchives& t) {
             Topic* first = t.topicTitled(L"First");
             Topic* copy = t.topicTitled(L"Copy");
             ASSERT_TRUE(first && copy);
             // The topic whose folder and Guid agree keeps its GUID, and the copy is known by its
             // folder.
             EXPECT_EQ(first->Guid, utf8ToWide(kTopic));
             EXPECT_EQ(copy->Guid, utf8ToWide(secondFolder));
             ASSERT_NE(copy->viewpoint(), nullptr) << "its view comes from its own folder";
             ASSERT_NE(copy->viewpoint()->Snapshot, nullptr);
             EXPECT_EQ(copy->viewpoint()->Snapshot->bytes().size(), tinyPng('2').size());
             // The lookup by GUID must find the copy under its new GUID, and not just the copy's
             // own field show it.
             EXPECT_EQ(t.container().topicByGuid(copy->Guid), copy);
         }},
        {"an empty document reference and an empty snippet",
         zipOf(folder, oneTopic("<BimSnippet/><DocumentReference/>")), {L"First"}, nullptr,
         [](WildArchives& t) {
             Topic* topic = t.topicTitled(L"First");
             ASSERT_TRUE(topic);
             // The two empty elements end differently: the snippet leaves nothing behind, while
             // the reference stays in the list with no document in it.
             EXPECT_EQ(topic->bimSnippet, nullptr);
             ASSERT_EQ(topic->DocumentReferences.size(), 1u);
             EXPECT_FALSE(topic->DocumentReferences[0].hasInternalDocument());
             // Exported again: no box, nothing the schema refuses.
             const std::wstring out = t.exportTo(L"again");
             // exportTo does not clear the boxes, so this covers the open and the export together.
             EXPECT_EQ(t.boxes(), L"");
             const std::string markup = archiveEntries(out).at(kTopic + "/markup.bcf");
             EXPECT_EQ(markup.find("BimSnippet"), std::string::npos) << markup;
         }},
        {"an Index that is no number costs the index",
         zipOf(folder, oneTopic("", viewpoints21("snapshot.png", "first"))), {L"First"},
         "message.Import.DroppedFields",
         [](WildArchives& t) {
             Topic* topic = t.topicTitled(L"First");
             ASSERT_TRUE(topic && topic->viewpoint());
             // Only the Index is lost. The view that carried it is read with its picture.
             EXPECT_NE(topic->viewpoint()->Snapshot, nullptr);
             EXPECT_EQ(t.boxes().find(L"UnreadableFiles"), std::wstring::npos);
         }},
        {"a snapshot name of 16 MB is refused at once",
         zipOf(folder, oneTopic("", viewpoints21(longName))), {L"First"}, "message.Import.MissingFiles",
         [](WildArchives& t) {
             // The name has 16 million characters, so a report under 4096 cannot have quoted it
             // whole.
             EXPECT_LT(t.boxes().size(), 4096u) << "the name is shortened in the report";
             Topic* topic = t.topicTitled(L"First");
             ASSERT_TRUE(topic && topic->viewpoint());
             // The view is kept without a picture, the same outcome as for a picture that is too
             // large or missing.
             EXPECT_EQ(topic->viewpoint()->Snapshot, nullptr);
         }},
        {"a picture that unpacks past what the archive may give",
         zipOf(folder, oneTopic("", viewpoints21("snapshot.png"), zeros)), {L"First"}, "message.Import.TooLarge",
         [](WildArchives& t) {
             Topic* topic = t.topicTitled(L"First");
             ASSERT_TRUE(topic && topic->viewpoint()) << "the topic and its view stay";
             EXPECT_EQ(topic->viewpoint()->Snapshot, nullptr);
         }},
        {"a markup that unpacks past what the archive may give is told once, as too large",
         zipOf(folder,
               [&] {
                   Entries entries = oneTopic();
                   // The second topic carries the 80 MB in its description, so its markup cannot
                   // be unpacked and the topic does not arrive. The first topic must still be
                   // read.
                   entries.push_back({secondFolder + "/markup.bcf",
                                      markup21(secondFolder, "Large", "<Description>" + zeros + "</Description>", "")});
                   return entries;
               }()),
         {L"First"}, "message.Import.TooLarge",
         [](WildArchives& t) {
             // A markup refused for its size has also not been read. It may appear under one
             // heading only, so the line for unreadable markups must be absent.
             EXPECT_EQ(t.boxes().find(said("message.Import.UnreadableMarkups")), std::wstring::npos)
                 << wideToUtf8(t.boxes());
         }},
        {"a view file failing its checksum is told by its name, and its view keeps its picture",
         hostile::damaged(zipOf(folder, oneTopic()), kTopic + "/viewpoint.bcfv", false), {L"First"},
         "message.Import.UnreadableFiles",
         [](WildArchives& t) {
             // The report must give the entry's path with its folder, as view files in different
             // topics can share a name.
             EXPECT_NE(t.boxes().find(utf8ToWide(kTopic + "/viewpoint.bcfv")), std::wstring::npos)
                 << wideToUtf8(t.boxes());
             Topic* topic = t.topicTitled(L"First");
             ASSERT_TRUE(topic);
             // The view comes from the markup, so it exists although its own file could not be
             // read, and it keeps the picture the markup names.
             ASSERT_EQ(topic->viewpoints().size(), 1u);
             EXPECT_NE(topic->viewpoints().begin()->second->Snapshot, nullptr);
         }},
        {"a 3.0 view file failing its checksum is told as damaged, not as missing",
         hostile::damaged(zipOf(folder,
                                {{"bcf.version", "<Version VersionId=\"3.0\"/>"},
                                 {kTopic + "/markup.bcf",
                                  "<Markup><Topic Guid=\"" + kTopic + "\" TopicType=\"ERROR\" TopicStatus=\"OPEN\">"
                                  "<Title>First</Title><CreationDate>2021-02-17T09:16:04Z</CreationDate>"
                                  "<CreationAuthor>ana</CreationAuthor><Viewpoints><ViewPoint Guid=\"" + kView +
                                      "\"><Viewpoint>view.bcfv</Viewpoint><Snapshot>view.png</Snapshot></ViewPoint>"
                                      "</Viewpoints></Topic></Markup>"},
                                 {kTopic + "/view.bcfv", "<VisualizationInfo Guid=\"" + kView + "\"/>"},
                                 {kTopic + "/view.png", tinyPng('3')}}),
                          kTopic + "/view.bcfv", false),
         {L"First"}, "message.Import.UnreadableFiles",
         [](WildArchives& t) {
             EXPECT_NE(t.boxes().find(utf8ToWide(kTopic + "/view.bcfv")), std::wstring::npos) << wideToUtf8(t.boxes());
             EXPECT_EQ(t.boxes().find(L"MissingFiles"), std::wstring::npos) << wideToUtf8(t.boxes());
             Topic* topic = t.topicTitled(L"First");
             ASSERT_TRUE(topic);
             ASSERT_EQ(topic->viewpoints().size(), 1u);
             // In 3.0, too, the picture hangs on the markup's ViewPoint element and not on the
             // view file, so it survives the failed checksum.
             EXPECT_NE(topic->viewpoints().begin()->second->Snapshot, nullptr);
         }},
        {"a picture declared at 4 GB and more is refused, not cut to its low bits",
         storedZip(oneTopic(), kTopic + "/snapshot.png", (uint64_t(1) << 32) + tinyPng('1').size()), {L"First"},
         "message.Import.TooLarge",
         [](WildArchives& t) {
             Topic* topic = t.topicTitled(L"First");
             ASSERT_TRUE(topic && topic->viewpoint());
             // The low 32 bits of the declared size are exactly the picture's true size. A reader
             // that dropped the upper half would find everything in order and load the picture,
             // which is what this would show.
             EXPECT_EQ(topic->viewpoint()->Snapshot, nullptr);
         }},
    };
    const std::wstring path = folder.file(L"wild.bcf");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        writeBytes(fs::path(path), c.bytes);
        // Starts the case from an empty document marked as unchanged, so nothing of the case
        // before is left to count among the titles.
        plugin->openCommentFile(L"");
        plugin->setDataModified(false);
        open(path);
        std::vector<std::wstring> titles;
        for (int32_t i = 0; i < container().topicCount(); ++i)
            titles.push_back(container().topicAt(static_cast<size_t>(i))->Title);
        // Sorted because the order in the container is not under test; the expected titles stand
        // in the same order.
        std::sort(titles.begin(), titles.end());
        EXPECT_EQ(titles, c.titles);
        if (c.reported) {
            // One box for the whole import, however many problems it met. The assertion also
            // guards the indexing below.
            ASSERT_EQ(ui.boxes.size(), 1u) << wideToUtf8(boxes());
            // The flags hold the buttons as well, so the icon bits are masked out before they are
            // compared.
            EXPECT_EQ(ui.boxes[0].flags & MB_ICONMASK, UINT(MB_ICONWARNING));
            EXPECT_NE(ui.boxes[0].text.find(said(c.reported)), std::wstring::npos) << wideToUtf8(boxes());
        } else {
            EXPECT_EQ(boxes(), L"");
        }
        // Runs last, on the document the open has just made. An assertion that fails inside
        // returns from the check alone, and the loop goes on with the next case.
        c.check(*this);
    }
    const auto english = englishTexts();
    // The cases above look up the ".one" texts; this makes sure that the plain forms used for
    // larger counts exist as well.
    for (const char* key : {"message.Import.TooLarge", "message.Import.NotKept"})
        EXPECT_TRUE(english.count(key)) << key;
}

TEST_F(WildArchives, TheBudgetIsTheArchivesNotEachEntrys)
{
    // Three pictures, each well inside the budget, that together unpack past
    // it: the first ones arrive, the rest are refused, and the topic stays.
    const std::string picture(30 * 1024 * 1024, '\0');
    std::string views;
    Entries entries = {{"bcf.version", kVersion21}};
    for (int i = 0; i < 3; ++i) {
        // One digit tells the views apart: a1111110, a1111111 and a1111112, each with a view file
        // and a picture of its own number.
        const std::string guid = "a111111" + std::to_string(i) + "-2222-4333-8444-555555555555";
        views += "<Viewpoints Guid=\"" + guid + "\"><Viewpoint>v" + std::to_string(i) + ".bcfv</Viewpoint><Snapshot>s" +
                 std::to_string(i) + ".png</Snapshot></Viewpoints>";
        entries.push_back({kTopic + "/v" + std::to_string(i) + ".bcfv", "<VisualizationInfo/>"});
        entries.push_back({kTopic + "/s" + std::to_string(i) + ".png", picture});
    }
    entries.push_back({kTopic + "/markup.bcf", markup21(kTopic, "First", "", views)});
    const std::wstring path = folder.file(L"three.bcf");
    writeArchive(path, entries);
    open(path);

    ASSERT_EQ(container().topicCount(), 1);
    const Topic& topic = *container().topicAt(0);
    EXPECT_EQ(topic.viewpoints().size(), 3u);
    int pictures = 0;
    for (const auto& [guid, viewpoint] : topic.viewpoints())
        pictures += viewpoint->Snapshot != nullptr;
    // Two pictures take 60 MB and fit, a third would make it 90 MB and does not. The count fails
    // if the budget is counted per entry, which gives 3, and also if the first refusal discards
    // what had already arrived.
    EXPECT_EQ(pictures, 2);
    ASSERT_EQ(ui.boxes.size(), 1u);
    // Exactly one picture is refused, hence the text for a count of one.
    EXPECT_NE(ui.boxes[0].text.find(said("message.Import.TooLarge")), std::wstring::npos) << wideToUtf8(boxes());
}

TEST(ZipBudget, ReadsAndExtractionsTakeFromOneBudget)
{
    TempFolder folder;
    const std::wstring path = folder.file(L"a.zip");
    writeArchive(path, {{"a", std::string(1000, 'a')}, {"b", std::string(1000, 'b')}});
    Zip_File zip(path);
    // Before it is set, the budget follows from the size of the archive file itself.
    EXPECT_EQ(zip.inflateBudget(), Zip_File::defaultBudget(fs::file_size(fs::path(path))));
    // Enough for one entry of 1000 bytes and half of the next.
    zip.setInflateBudget(1500);

    std::string bytes(1000, '\0');
    ASSERT_TRUE(zip.locateFile("a"));
    EXPECT_EQ(zip.read(&bytes[0], 1000), 1000);
    EXPECT_EQ(zip.refusal(), Zip_File::Refusal::none);
    // The read took its 1000 bytes from the 1500.
    EXPECT_EQ(zip.inflateBudget(), 500u);

    // Finding an entry costs nothing and still succeeds with too little budget left; the refusal
    // comes with the data.
    ASSERT_TRUE(zip.locateFile("b"));
    // The entry needs 1000 bytes and 500 are left. The extraction fails and must not leave a file
    // behind, not even a partial one.
    EXPECT_FALSE(zip.extractCurrent(folder.file(L"b.out")));
    EXPECT_EQ(zip.refusal(), Zip_File::Refusal::overBudget);
    EXPECT_FALSE(fs::exists(folder.path() / L"b.out"));
    // A plain read of the same entry is refused as well, for both draw on the same 500 bytes.
    EXPECT_EQ(zip.read(&bytes[0], 1000), 0);

    // A name longer than the format can hold names no entry.
    EXPECT_FALSE(zip.locateFile(std::string(70000, 'a').c_str()));
}

// Inflating an entry costs the budget what came out, whether the entry then
// proves whole or damaged: records that all name one damaged markup are
// refused as soon as their inflating has cost what whole ones would.
// Every reader of an entry alike: a read in pieces, and the whole-entry read
// that the plugin's readers take, into bytes (through its inflater kept from
// entry to entry) and into text (through the archive's own stream). A
// whole-entry read takes memory for the size the entry declares before its
// bytes arrive, so one that fails costs that size however early it fails,
// and records that all name a markup that fails at once or ends short are
// refused as soon as whole ones would be; a read in pieces, which takes no
// memory for the entry, costs what it inflated.
TEST(ZipBudget, DamagedEntriesCostWhatTheyInflated)
{
    // The three ways to an entry's bytes: Zip_File directly, and readEntry in its overload for a
    // byte vector and in the one for a string.
    enum class Reader { pieces, bytes, text };
    const struct {
        const char* name;
        hostile::Break damage;
        int read, failed; // of ten records by a whole-entry read, the rest refused
        bool inflatesAll; // a read in pieces inflates all of it before it fails
    } kinds[] = {
        {"whole", hostile::Break::none, 3, 0, true},
        {"breaking off near its end", hostile::Break::nearItsEnd, 0, 3, true},
        {"breaking off at its start", hostile::Break::atItsStart, 0, 3, false},
        {"ending short of its declared size", hostile::Break::shortOfItsSize, 0, 3, false},
    };
    TempFolder folder;
    for (const Reader how : {Reader::pieces, Reader::bytes, Reader::text})
        for (const auto& kind : kinds) {
            SCOPED_TRACE(how == Reader::pieces ? "read in pieces"
                         : how == Reader::bytes ? "whole-entry reader into bytes"
                                                : "whole-entry reader into text");
            SCOPED_TRACE(kind.name);
            const std::wstring path = folder.file(L"shared.zip");
            // Ten records, all leading to one markup of 1 MB. The file is small, but reading each
            // record would unpack ten times that.
            hostile::writeSharedMarkup(path, 10, 1 << 20, kind.damage);
            FileVLFReader reader(path, L"");
            // The archive inside the reader and not a second one on the same file, so the budget
            // set here is the one that readEntry spends.
            Zip_File& zip = *reader.archive();
            // Three and a half megabytes. Reads of 1 MB leave 2.5, 1.5 and 0.5, and the fourth no
            // longer fits: three are served and seven refused, with less than 1 MB left over.
            zip.setInflateBudget(3 * (1 << 20) + (1 << 19));
            int read = 0, failed = 0, refused = 0;
            for (unsigned n = 1; n <= 10; ++n) {
                const std::string name = hostile::guidOf(n) + "/markup.bcf";
                // Already at full size, because the read in pieces fills it in place. The
                // whole-entry readers are checked for the size they leave.
                std::vector<uint8_t> bytes(1 << 20);
                std::string text;
                bool arrived = false;
                switch (how) {
                case Reader::pieces:
                    // A damaged entry shows itself by delivering fewer bytes than were asked for.
                    arrived = zip.locateFile(name.c_str()) &&
                              zip.read(bytes.data(), static_cast<int32_t>(bytes.size())) ==
                                  static_cast<int32_t>(bytes.size());
                    break;
                case Reader::bytes:
                    arrived = readEntry(reader, utf8ToWide(name).c_str(), bytes) && bytes.size() == (1u << 20);
                    break;
                case Reader::text:
                    arrived = readEntry(reader, utf8ToWide(name).c_str(), text) && text.size() == (1u << 20);
                    break;
                }
                // The refusal belongs to the entry just tried, so it is asked for before the next
                // one is located. Without it a refused entry could not be told from a damaged one.
                if (arrived)
                    ++read;
                else if (zip.refusal() == Zip_File::Refusal::overBudget)
                    ++refused;
                else
                    ++failed;
            }
            // These kinds fail with little inflated, so a read in pieces costs almost nothing. The
            // budget lasts through all ten, each of them fails and none is refused, which is why
            // the table's counts do not apply.
            if (how == Reader::pieces && !kind.inflatesAll) {
                EXPECT_EQ(failed, 10);
                continue;
            }
            EXPECT_EQ(read, kind.read);
            EXPECT_EQ(failed, kind.failed);
            // The same for the remaining combinations: whole or damaged, three records use the
            // budget up.
            EXPECT_EQ(refused, 7);
            EXPECT_LT(zip.inflateBudget(), 1u << 20);
        }
}

TEST(ZipBudget, AnEntryOf4GbOrMoreIsRefusedThroughTheReader)
{
    TempFolder folder;
    const std::wstring path = folder.file(L"large.zip");
    // "big" holds five bytes and declares 4 GB and 5. Cut to 32 bits the declared size would be 5
    // and match the data, so a reader that cuts it would hand out "hello".
    writeBytes(fs::path(path), storedZip({{"big", "hello"}, {"small", "world"}}, "big", (uint64_t(1) << 32) + 5));
    FileVLFReader reader(path, L"");
    std::string bytes;
    EXPECT_FALSE(readEntry(reader, L"big", bytes));
    EXPECT_TRUE(sizeRefused(reader));
    // A refused read leaves the caller's string empty.
    EXPECT_EQ(bytes, "");
    EXPECT_TRUE(readEntry(reader, L"small", bytes));
    EXPECT_EQ(bytes, "world");
    // The refusal is not a state of the whole archive: the next entry is read normally and clears
    // it.
    EXPECT_FALSE(sizeRefused(reader));
}

TEST_F(WildArchives, ExportingChangesNothingThatASaveOrTheNextExportWrites)
{
    // Names of another tool's form: a bitmap beside the markup, a further
    // view and its picture named by their own rule.
    const std::string point = "<X>0</X><Y>0</Y><Z>0</Z>";
    // The reference leads into a subfolder of the topic's folder, a layout the plugin has to find
    // when reading and may name differently when writing.
    const std::string bitmap = "<Bitmap><Bitmap>PNG</Bitmap><Reference>pictures/b.png</Reference><Location>" + point +
                               "</Location><Normal>" + point + "</Normal><Up>" + point +
                               "</Up><Height>1</Height></Bitmap>";
    const std::string second = "b2222222-2222-4333-8444-555555555555";
    const std::string views = viewpoints21("snapshot.png") + "<Viewpoints Guid=\"" + second +
                              "\"><Viewpoint>Viewpoint_" + second + ".bcfv</Viewpoint><Snapshot>Snapshot_" + second +
                              ".png</Snapshot></Viewpoints>";
    // The comment points at the second view, so the link between the two has to survive the export
    // as well.
    const std::string comment = "<Comment Guid=\"c1\"><Date>2024-05-06T07:08:09Z</Date><Author>ana</Author>"
                                "<Comment>see here</Comment><Viewpoint Guid=\"" + second + "\"/></Comment>";
    // The comment goes in with the views because 2.1 keeps both behind the Topic element.
    Entries entries = oneTopic("", comment + views);
    // entries[2] is the main view's file, here given a bitmap in place of its empty content.
    entries[2].second = "<VisualizationInfo>" + bitmap + "</VisualizationInfo>";
    entries.push_back({kTopic + "/pictures/b.png", tinyPng('b')});
    entries.push_back({kTopic + "/Viewpoint_" + second + ".bcfv", "<VisualizationInfo/>"});
    entries.push_back({kTopic + "/Snapshot_" + second + ".png", tinyPng('2')});
    const std::wstring made = folder.file(L"other.bcf");
    writeArchive(made, entries);
    // And the public sample archives, when they are beside the project.
    std::vector<std::wstring> archives = {made};
    const fs::path samples = fs::path(REMARKON_TESTDATA) / "bcf-xml" / "cases";
    // Skipped when the folder is absent, and the test then runs on the archive made above. Each
    // regular file below the folder is taken for an archive, whatever its extension.
    if (fs::is_directory(samples))
        for (const auto& entry : fs::recursive_directory_iterator(samples))
            if (entry.is_regular_file())
                archives.push_back(entry.path().wstring());

    for (const std::wstring& path : archives) {
        SCOPED_TRACE(wideToUtf8(path));
        plugin->openCommentFile(L"");
        plugin->setDataModified(false);
        ui.answers = {IDNO}; // no model from the archive
        open(path);
        // Without a topic, two exports would be alike for no reason and the comparisons below
        // would prove nothing.
        ASSERT_GT(container().topicCount(), 0);

        // Emptied so that the copy taken after the save holds what this save wrote and nothing of
        // the archive before.
        host::state().subFiles.clear();
        // Reports about the opening do not count here. The check after the exports covers the
        // saves and exports alone.
        ui.boxes.clear();
        plugin->on_model_save_v2();
        const auto savedBefore = host::state().subFiles;
        const std::wstring firstPath = exportTo(L"first");
        // Saves once more after the export. If the export had renamed or added anything in the
        // topics, these files would differ from the first save's.
        plugin->on_model_save_v2();
        EXPECT_EQ(host::state().subFiles, savedBefore) << "the export left the topics as they were";
        const std::wstring secondPath = exportTo(L"second");
        EXPECT_EQ(boxes(), L"");

        const auto first = archiveEntries(firstPath);
        const auto again = archiveEntries(secondPath);
        EXPECT_FALSE(first.empty());
        std::vector<std::string> names, namesAgain;
        for (const auto& [name, bytes] : first)
            names.push_back(name);
        for (const auto& [name, bytes] : again)
            namesAgain.push_back(name);
        // Compared as lists first, so a failure shows which names differ. The loop after it
        // compares contents and passes over names missing from the second archive, which have been
        // told here.
        EXPECT_EQ(namesAgain, names);
        for (const auto& [name, bytes] : first)
            if (again.count(name))
                EXPECT_EQ(again.at(name), bytes) << name;
    }
}

TEST_F(WildArchives, Bcf30IsReadWithItsViewsCommentsAndSnapshots)
{
    const std::string view = "f99eb1ed-6bd2-46da-95f1-663a86d5a38d";
    const std::string point = "<X>1</X><Y>2</Y><Z>3</Z>";
    // 3.0 puts inside the Topic what 2.1 has beside it, comments and views, and wraps repeated
    // elements in a list element of their own. ServerAssignedId is one of the two values in this
    // archive that the document cannot hold.
    const std::string markup =
        "<Markup><Header><Files><File IsExternal=\"true\"><Filename>A.ifc</Filename></File></Files></Header>"
        "<Topic Guid=\"" + kTopic + "\" ServerAssignedId=\"6\" TopicType=\"ERROR\" TopicStatus=\"OPEN\">"
        "<ReferenceLinks><ReferenceLink>https://example.com/t/6</ReferenceLink></ReferenceLinks>"
        "<Title>Newer</Title><Labels><Label>Architecture</Label><Label>Ściana</Label></Labels>"
        "<CreationDate>2021-02-17T09:16:04.160Z</CreationDate><CreationAuthor>ana@example.com</CreationAuthor>"
        "<DocumentReferences><DocumentReference Guid=\"048e898f-555f-47c3-a273-6c664fb2ef69\">"
        "<Url>https://example.com/requirements.pdf</Url><Description>Requirements</Description></DocumentReference>"
        "</DocumentReferences>"
        "<RelatedTopics><RelatedTopic Guid=\"d1068c81-af04-4546-b63c-348810f6c716\"/></RelatedTopics>"
        "<Comments><Comment Guid=\"c045ef04-324d-4c36-9ac8-831f2a15c6d6\"><Date>2021-02-17T09:16:04.160Z</Date>"
        "<Author>ana@example.com</Author><Comment>A comment</Comment><Viewpoint Guid=\"" + view + "\"/></Comment>"
        "</Comments><Viewpoints><ViewPoint Guid=\"" + view + "\"><Viewpoint>viewpoint-" + view +
        ".bcfv</Viewpoint><Snapshot>snapshot-" + view + ".png</Snapshot><Index>0</Index></ViewPoint></Viewpoints>"
        "</Topic></Markup>";
    // AspectRatio is the second value without a place in the document. The bitmap refers to
    // pin.png, which lies beside the markup.
    const std::string visualization =
        "<VisualizationInfo Guid=\"" + view + "\"><Components><Selection><Component IfcGuid=\"1bbI761TbBCOoIa5Kt6PXt\"/>"
        "</Selection><Visibility DefaultVisibility=\"true\"/></Components><PerspectiveCamera><CameraViewPoint>" + point +
        "</CameraViewPoint><CameraDirection>" + point + "</CameraDirection><CameraUpVector>" + point +
        "</CameraUpVector><FieldOfView>60</FieldOfView><AspectRatio>1.77</AspectRatio></PerspectiveCamera>"
        "<Bitmaps><Bitmap><Format>png</Format><Reference>pin.png</Reference><Location>" + point + "</Location><Normal>" +
        point + "</Normal><Up>" + point + "</Up><Height>2</Height></Bitmap></Bitmaps></VisualizationInfo>";
    // Two of the lists get values and Stages is empty, which must not be reported as a problem.
    const std::string extensions = "<Extensions><TopicStatuses><TopicStatus>OPEN</TopicStatus>"
                                   "<TopicStatus>CLOSED</TopicStatus></TopicStatuses><Users><User>ana@example.com</User>"
                                   "</Users><Stages/></Extensions>";
    const std::wstring path = folder.file(L"newer.bcf");
    writeArchive(path, {{"bcf.version", "<Version VersionId=\"3.0\"/>"},
                        {"extensions.xml", extensions},
                        {"project.bcfp", "<ProjectInfo><Project ProjectId=\"de894a86-3a08-4ea0-b2d1-6c222b5602d1\">"
                                         "<Name>Newer project</Name></Project></ProjectInfo>"},
                        {kTopic + "/markup.bcf", markup},
                        {kTopic + "/viewpoint-" + view + ".bcfv", visualization},
                        {kTopic + "/snapshot-" + view + ".png", tinyPng('s')},
                        {kTopic + "/pin.png", tinyPng('p')}});
    open(path);

    ASSERT_EQ(container().topicCount(), 1);
    // A 3.0 archive is read into a document whose own format is 2.1.
    EXPECT_EQ(container().fileFormat, FileFormat(FileFormat::bcf_2_1));
    EXPECT_EQ(container().Name, L"Newer project");
    // The value lists are addressed by position: statuses at 0 and users at 6. The values keep the
    // order of the file.
    EXPECT_EQ(container().valueLists[0], (std::vector<std::wstring>{L"OPEN", L"CLOSED"}));
    EXPECT_EQ(container().valueLists[6], std::vector<std::wstring>{L"ana@example.com"});
    const Topic& topic = *container().topicAt(0);
    EXPECT_EQ(topic.Title, L"Newer");
    EXPECT_EQ(topic.TopicStatus, L"OPEN");
    EXPECT_EQ(topic.Labels, (std::vector<std::wstring>{L"Architecture", L"Ściana"}));
    // 3.0 allows several links in its list while the topic has one field; with a single link
    // nothing is lost.
    EXPECT_EQ(topic.ReferenceLink, L"https://example.com/t/6");
    EXPECT_EQ(topic.RelatedTopics, std::vector<::Guid>{L"d1068c81-af04-4546-b63c-348810f6c716"});
    ASSERT_EQ(topic.DocumentReferences.size(), 1u);
    // A reference given by Url is an external document, its address kept as it stands.
    EXPECT_TRUE(topic.DocumentReferences[0].isExternal);
    EXPECT_EQ(topic.DocumentReferences[0].ReferencedDocument, L"https://example.com/requirements.pdf");

    ASSERT_EQ(topic.viewpoints().size(), 1u);
    const Viewpoint* viewpoint = topic.viewpointByGuid(utf8ToWide(view));
    ASSERT_NE(viewpoint, nullptr);
    ASSERT_NE(viewpoint->Snapshot, nullptr);
    EXPECT_EQ(viewpoint->Snapshot->bytes().size(), tinyPng('s').size());
    EXPECT_EQ(viewpoint->SelectionGuids, std::vector<std::wstring>{L"1bbI761TbBCOoIa5Kt6PXt"});
    ASSERT_EQ(viewpoint->Bitmaps.size(), 1u);
    // The bitmap's bytes are in the document itself, so it no longer depends on the archive.
    EXPECT_EQ(viewpoint->Bitmaps[0].image.size(), tinyPng('p').size());
    ASSERT_EQ(topic.comments.size(), 1u);
    EXPECT_EQ(topic.comments[0]->Text, L"A comment");
    // The comment must lead to the very object in the topic's views and not to another with the
    // same GUID.
    EXPECT_EQ(topic.comments[0]->viewpoint(), viewpoint);

    // One report names what has no place here, and nothing else.
    ASSERT_EQ(ui.boxes.size(), 1u) << wideToUtf8(boxes());
    // Two values are counted, ServerAssignedId and AspectRatio. Anything else reported as dropped
    // would change the count and fail here.
    EXPECT_NE(ui.boxes[0].text.find(said("message.Import.NotKept", 2)), std::wstring::npos) << wideToUtf8(boxes());
    EXPECT_NE(ui.boxes[0].text.find(L"ServerAssignedId"), std::wstring::npos);
    EXPECT_NE(ui.boxes[0].text.find(L"AspectRatio"), std::wstring::npos);

    // Written as 2.1: the view list and the comments back in their 2.1 places.
    const auto written = archiveEntries(exportTo(L"as21"));
    EXPECT_NE(written.at("bcf.version").find("VersionId=\"2.1\""), std::string::npos);
    const xml::Document again = xml::Document::parse(written.at(kTopic + "/markup.bcf"));
    // In 2.1 both stand directly below the root, so finding them there shows that they were moved
    // out of the Topic.
    EXPECT_TRUE(again.root().child(L"Viewpoints"));
    EXPECT_TRUE(again.root().child(L"Comment"));
}

TEST_F(WildArchives, AnOwnContainersDocumentsShareItsArchivesBudget)
{
    // Two documents, each inside the budget of the container they travel in,
    // together past it: the first comes out, the second is not inflated but
    // kept as it was stored, so a file we wrote ourselves is never refused.
    const std::string document(36 * 1024 * 1024, '\0');
    // Two documents of zeros, 72 MB together, which shrink to almost nothing in the container.
    writeBytes(folder.path() / L"one.bin", document);
    writeBytes(folder.path() / L"two.bin", document);
    plugin->openCommentFile(L"");
    Topic* topic = container().newTopic();
    topic->Title = L"Documents";
    // The third argument marks the document as one that travels inside the container, and the
    // fourth is its path there.
    topic->DocumentReferences = {DocumentReference(L"one", folder.file(L"one.bin"), false, L"Documents\\one.bin"),
                                 DocumentReference(L"two", folder.file(L"two.bin"), false, L"Documents\\two.bin")};
    const std::wstring path = folder.file(L"topics.rmk");
    ASSERT_TRUE(plugin->saveContainerFile(path));
    // The budget follows from the file's size. A container that did not shrink this far could be
    // granted enough for both documents, and the test would pass without testing anything.
    ASSERT_LT(fs::file_size(fs::path(path)), 1024u * 1024);

    // Starts again from an empty document, so what is checked afterwards comes from the file.
    plugin->openCommentFile(L"");
    plugin->setDataModified(false);
    open(path);
    ASSERT_EQ(container().topicCount(), 1);
    const Topic& read = *container().topicAt(0);
    ASSERT_EQ(read.DocumentReferences.size(), 2u);
    // The first document has been unpacked in full to the local path its reference now has.
    EXPECT_EQ(fs::file_size(fs::path(read.DocumentReferences[0].LocalPath)), document.size());
    // Nothing of the second document reaches the working folder, not even a part.
    EXPECT_FALSE(fs::exists(fs::path(container().workingFolder) / L"Documents" / L"two.bin"));
    EXPECT_TRUE(read.DocumentReferences[1].KeptStored) << "the second document's stored bytes are kept";
    // The container's own second document goes over the budget in silence, where another tool's
    // archive gets a report for the same thing.
    EXPECT_TRUE(ui.boxes.empty()) << wideToUtf8(boxes());
}

// The export writes a document that topics and comments share once, and
// every markup names it there. A document whose file cannot be read to its
// end once its entry is open is named under an entry the archive does not
// have, so that no reader takes the part written for the document; it is
// told once.
TEST_F(WildArchives, AnExportWritesEachDocumentOnceAndNamesOnlyEntriesWrittenWhole)
{
    // The documents lie one level down because the editor thread searches the upper folder for a
    // large file. Were big.ifc beside the archive, it would be taken for the export's output and
    // cut before the export began.
    const fs::path documents = folder.path() / L"documents";
    fs::create_directories(documents);
    const std::string brief = "a document three topics and a comment share";
    const std::wstring briefPath = (documents / L"brief.txt").wstring();
    writeBytes(fs::path(briefPath), brief);
    // Past one copy buffer, and slow to deflate: the part beyond the first
    // buffer is read once the entry is open and the first buffer written.
    const std::wstring big = (documents / L"big.ifc").wstring();
    {
        std::string bytes((64u << 20) + 4096, '\0');
        // A fixed start gives the same bytes on each run, and the unsigned multiplication is meant
        // to wrap. The top byte varies most, so the data hardly deflates and the archive soon
        // passes the size the editor waits for.
        uint32_t state = 1;
        for (char& byte : bytes) {
            state = state * 1664525u + 1013904223u;
            byte = static_cast<char>(state >> 24);
        }
        writeBytes(fs::path(big), bytes);
    }
    plugin->openCommentFile(L"");
    for (int n = 0; n < 3; ++n) {
        Topic* topic = container().newTopic();
        topic->Title = L"Topic " + std::to_wstring(n);
        // The same local path each time, which is what makes it one shared document.
        topic->DocumentReferences = {DocumentReference(L"Brief", briefPath, false, L"Documents\\brief.txt")};
    }
    // The third topic carries the comment and the big document as well. That makes five
    // references: four to the brief, one to the big file.
    Topic* last = container().topicAt(2);
    container().newComment(last)->DocumentReferences = {
        DocumentReference(L"Brief", briefPath, false, L"Documents\\brief.txt")};
    last->DocumentReferences.push_back(DocumentReference(L"Model", big, false, L"Documents\\big.ifc"));

    // Another program cuts the document short once the export has written
    // a few megabytes of it into the archive.
    std::atomic<bool> exporting{true};
    // Set by the editor thread and read by the test once that thread has been joined.
    std::atomic<bool> cut{false};
    std::thread editor([&] {
        // Ends when the document is cut or the export is over. The second condition keeps the join
        // below from waiting for ever if the cut does not come about.
        while (exporting && !cut) {
            // Files come and go in the folder while the export works, so a failed look at one is
            // passed over and tried again in the next round.
            std::error_code ignored;
            for (const auto& entry : fs::directory_iterator(folder.path(), ignored))
                if (entry.is_regular_file(ignored) && entry.file_size(ignored) > (4u << 20)) {
                    // Shares reading and writing, because the export has the document open at this
                    // moment.
                    FileHandle file(CreateFileW(big.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                                nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
                    LARGE_INTEGER end{};
                    end.QuadPart = 16;
                    // Cuts the file to 16 bytes. `cut` becomes true only when both calls succeed;
                    // otherwise the next round tries again.
                    cut = SetFilePointerEx(file.get(), end, nullptr, FILE_BEGIN) && SetEndOfFile(file.get());
                }
            Sleep(1);
        }
    });
    ui.boxes.clear();
    const std::wstring out = exportTo(L"shared");
    // Must come before the join, as the thread would otherwise run on whenever it had not managed
    // the cut.
    exporting = false;
    editor.join();
    // If the export was faster than the cut, the rest would check an undamaged document, so the
    // test stops here with the reason.
    ASSERT_TRUE(cut) << "the document was read whole before it could be cut";

    const auto entries = archiveEntries(out);
    std::vector<std::string> briefEntries;
    for (const auto& [name, bytes] : entries)
        if (name.find("brief") != std::string::npos)
            briefEntries.push_back(name);
    ASSERT_EQ(briefEntries.size(), 1u) << "the shared document once";
    EXPECT_EQ(entries.at(briefEntries[0]), brief);
    size_t references = 0;
    for (const auto& [name, bytes] : entries) {
        // The length is tested first because the subtraction would wrap for a shorter name. The
        // text compared has 11 characters.
        if (name.size() < 11 || name.compare(name.size() - 11, 11, "/markup.bcf") != 0)
            continue;
        const xml::Document markup = xml::Document::parse(bytes);
        // The topic's references, and those of its comments.
        std::vector<xml::Node> found;
        // Comments stand beside the Topic in the markup, so a search in the Topic alone would miss
        // the reference of the comment.
        std::vector<xml::Node> owners{markup.root().child(L"Topic")};
        for (const xml::Node& child : markup.root().children())
            if (child.name() == L"Comment")
                owners.push_back(child);
        for (const xml::Node& owner : owners)
            for (const xml::Node& child : owner.children())
                if (child.name() == L"DocumentReference")
                    found.push_back(child);
        for (const xml::Node& reference : found) {
            std::string named = wideToUtf8(reference.child(L"ReferencedDocument").text());
            // References are relative to the topic's folder. With the leading "../" taken off,
            // what is left is the entry's name from the archive's root and can be looked up
            // directly.
            ASSERT_EQ(named.rfind("../", 0), 0u) << named;
            named.erase(0, 3);
            ++references;
            // The reference to the cut document stays in the markup, but under a name the archive
            // does not contain.
            if (named.find("big.ifc") != std::string::npos)
                EXPECT_EQ(entries.count(named), 0u) << named << " names the part written";
            else
                EXPECT_EQ(named, briefEntries[0]);
        }
    }
    // Three topics, one comment and the big document. The count also proves that the loop found
    // the references it checks.
    EXPECT_EQ(references, 5u);
    ASSERT_EQ(ui.boxes.size(), 1u) << wideToUtf8(boxes());
    // Counts how often the name appears in the report, moving one character past each find. More
    // than once would mean that the same failure was told twice.
    size_t told = 0;
    for (size_t at = ui.boxes[0].text.find(L"big.ifc"); at != std::wstring::npos;
         at = ui.boxes[0].text.find(L"big.ifc", at + 1))
        ++told;
    EXPECT_EQ(told, 1u) << wideToUtf8(boxes());
    // The document that was written whole must not be mentioned.
    EXPECT_EQ(ui.boxes[0].text.find(L"brief.txt"), std::wstring::npos) << wideToUtf8(boxes());
}

TEST_F(WildArchives, AnExportWithAModelLeavesATopicsPictureAndViewStateAsTheyAre)
{
    std::wstring error;
    ASSERT_TRUE(host::loadModel(kSampleModel, error)) << error;
    // Loading into the host does not tell the plugin, so the test passes the event on itself.
    plugin->on_model_load();
    // A topic kept as a picture and a view state only, as older containers
    // keep them.
    plugin->openCommentFile(L"");
    Topic* topic = container().newTopic();
    topic->Title = L"Picture only";
    const std::string picture = tinyPng('v');
    // The container takes the stream over, and the picture's string stays here as the source.
    container().setSnapshot(topic, std::make_unique<vcl::MemoryStream>(picture.data(), picture.size()));
    const std::vector<uint8_t> state = host::encodeViewState();
    container().setViewStateBytes(topic, std::make_shared<const std::vector<uint8_t>>(state));

    // One answer for each of the two exports below.
    ui.answers = {IDNO, IDNO}; // no model in the archives
    host::state().subFiles.clear();
    plugin->on_model_save_v2();
    // What a save writes before any export, kept to compare with the save that follows the first
    // one.
    const auto savedBefore = host::state().subFiles;
    const auto first = archiveEntries(exportTo(L"first"));
    EXPECT_NE(topic->snapshot(), nullptr) << "the topic keeps its picture";
    // For the archive the picture needs a view to hang on. That view must not stay behind in the
    // topic, where the next save would write it.
    EXPECT_EQ(topic->viewpoint(), nullptr) << "the view made for the archive is the archive's";
    plugin->on_model_save_v2();
    EXPECT_EQ(host::state().subFiles, savedBefore);
    const auto again = archiveEntries(exportTo(L"second"));
    for (const auto& [name, bytes] : first)
        EXPECT_EQ(again.count(name) ? again.at(name) : "<none>", bytes) << name;
    // The loop goes through the first archive alone; equal sizes rule out entries that only the
    // second one has.
    EXPECT_EQ(first.size(), again.size());
}

TEST(ZipBudget, AnEntryStopsAtItsDeclaredSize)
{
    // An entry whose data inflates to a megabyte while its headers declare
    // ten bytes (with the checksum of those ten).
    TempFolder folder;
    const std::wstring path = folder.file(L"lying.zip");
    writeArchive(path, {{"a", std::string(1000000, 'a')}});
    std::string bytes = readBytes(fs::path(path));
    const std::string ten(10, 'a');
    const uint32_t crc = crc32(0, reinterpret_cast<const Bytef*>(ten.data()), 10);
    // Overwrites checksum and uncompressed size in the header found by its signature. The archive
    // has one entry, so the first find is the right one. The compressed size is left alone, and
    // the data can still be inflated to its full megabyte.
    const auto patch = [&](const std::string& signature, size_t crcAt, size_t sizeAt) {
        const size_t at = bytes.find(signature);
        ASSERT_NE(at, std::string::npos);
        std::string field;
        put32(field, crc);
        bytes.replace(at + crcAt, 4, field);
        field.clear();
        put32(field, 10);
        bytes.replace(at + sizeAt, 4, field);
    };
    // In a local header the checksum stands at 14 and the uncompressed size at 22. The directory
    // record has a second version field before them, so both lie two bytes further on.
    patch(std::string("PK\x03\x04", 4), 14, 22);
    patch(std::string("PK\x01\x02", 4), 16, 24);
    writeBytes(fs::path(path), bytes);

    Zip_File zip(path);
    const uint64_t budget = zip.inflateBudget();
    ASSERT_TRUE(zip.locateFile("a"));
    std::string read(100, '\0');
    // A hundred bytes are asked for and ten arrive, as many as the entry declares. The checksum of
    // those ten matches, so this counts as a good read.
    EXPECT_EQ(zip.read(&read[0], 100), 10);
    EXPECT_EQ(read.substr(0, 10), ten);
    // Located again because the read above has used the entry up.
    ASSERT_TRUE(zip.locateFile("a"));
    ASSERT_TRUE(zip.extractCurrent(folder.file(L"a.out")));
    EXPECT_EQ(readBytes(folder.path() / L"a.out"), ten);
    // Ten bytes for the read and ten for the extraction. Inflating on to the real end would have
    // cost far more.
    EXPECT_EQ(zip.inflateBudget(), budget - 20) << "nothing past the declared size was inflated";

    // The whole-entry reads alike, into bytes and into text.
    FileVLFReader reader(path, L"");
    Zip_File& archive = *reader.archive();
    // This reader has opened the file for itself and has a budget of its own, so the count starts
    // anew.
    const uint64_t before = archive.inflateBudget();
    std::vector<uint8_t> whole;
    ASSERT_TRUE(readEntry(reader, L"a", whole));
    EXPECT_EQ(std::string(whole.begin(), whole.end()), ten);
    std::string text;
    ASSERT_TRUE(readEntry(reader, L"a", text));
    EXPECT_EQ(text, ten);
    EXPECT_EQ(archive.inflateBudget(), before - 20);
}

TEST_F(WildArchives, PicturesReadAheadAreEachTopicsOwnWhateverTheirLocalHeadersCarry)
{
    // Enough topics for the import to read pictures on its workers; local
    // extra fields shorter and longer than a picture, and one picture whose
    // bytes fail their checksum, which is reported as a read of its own.
    const std::string damaged = "0000000c-2222-4333-8444-555566667777";
    // The folder's GUID is the number 12 written in hexadecimal, which the loop below gives to its
    // thirteenth topic.
    Entries entries = {{"bcf.version", kVersion21}};
    std::map<std::string, uint32_t> localExtra;
    // Taken in turn by the topics. Topic 12 gets the first value, no extra field, so its failure
    // comes from the checksum alone.
    const uint32_t extras[] = {0, 4, 9, 300};
    for (int i = 0; i < 24; ++i) {
        char guid[40];
        // The number fills the first eight digits. The result has 36 characters and fits the
        // buffer with its end mark.
        snprintf(guid, sizeof guid, "%08x-2222-4333-8444-555566667777", i);
        const std::string picture = std::string(guid) + "/snapshot.png";
        entries.push_back({std::string(guid) + "/markup.bcf",
                           markup21(guid, "Topic " + std::to_string(i), "", viewpoints21("snapshot.png"))});
        entries.push_back({std::string(guid) + "/viewpoint.bcfv", "<VisualizationInfo/>"});
        // A different letter for each topic, from a to x, so a picture that ended up with the
        // wrong topic is noticed.
        entries.push_back({picture, tinyPng(static_cast<char>('a' + i))});
        localExtra[picture] = extras[i % 4];
    }
    // No entry declares a false size here. The entries are stored and not deflated, so a picture's
    // bytes can be found in the archive as they are.
    std::string bytes = storedZip(entries, "", 0, localExtra);
    // The damaged picture's first byte changed after its checksum was taken.
    const size_t at = bytes.find(std::string("\x89PNG", 4), bytes.find(damaged + "/snapshot.png"));
    ASSERT_NE(at, std::string::npos);
    // One byte replaced by one byte: lengths and offsets stay right, and the checksum no longer
    // matches.
    bytes[at] = 'X';
    const std::wstring path = folder.file(L"extras.bcf");
    writeBytes(fs::path(path), bytes);

    open(path);
    ASSERT_EQ(container().topicCount(), 24);
    for (int i = 0; i < 24; ++i) {
        SCOPED_TRACE(i);
        const Topic* topic = topicTitled(L"Topic " + std::to_wstring(i));
        ASSERT_NE(topic, nullptr);
        // The damaged picture costs its own topic the picture and nothing more; the topics read
        // beside it are checked in full.
        if (i == 12) {
            EXPECT_EQ(topic->snapshot(), nullptr);
            continue;
        }
        ASSERT_NE(topic->snapshot(), nullptr);
        const std::vector<uint8_t>& read = topic->snapshot()->bytes();
        // Compared byte by byte. A read that took the data's start from the directory alone would
        // be off by the length of the local extra field.
        EXPECT_EQ(std::string(read.begin(), read.end()), tinyPng(static_cast<char>('a' + i)));
    }
    // Told once, in the text for a single file, although the picture was first tried ahead and
    // then read again on its own.
    EXPECT_NE(boxes().find(said("message.Import.UnreadableFiles")), std::wstring::npos) << boxes();
    EXPECT_NE(boxes().find(utf8ToWide(damaged)), std::wstring::npos) << boxes();
}
