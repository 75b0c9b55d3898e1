// Requests of other plugins, and the exchange with the issue-server plugin
// through its command file, BCF archives and value-list schemas.
#include "unit/Language_keys.h"
#include "unit/Plugin_fixture.h"
#include "unit/Scripted_ui.h"
#include "unit/Temp_folder.h"

#include "framework/Boundary.h"
#include "framework/Helpfunctions.h"
#include "plugin/Window_service.h"
#include "model/Viewpoint.h"
#include "storage/Vlf.h"

#include <cstring>
#include <filesystem>
#include <functional>

namespace fs = std::filesystem;

namespace {

// Sender name for an ordinary plugin. A topic created under it carries hashText(kOther) as its
// origin, and a later remove request from the same name finds its topics by that origin.
const wchar_t kOther[] = L"other.dll";

// Stands in for the BCF archive code: records what it was asked and writes a
// small archive of its own.
class ExchangePlugin : public TestablePlugin {
public:
    // What one accepted import was asked to do. The path is copied out, so a test can look at it
    // after the reader has gone.
    struct Import {
        std::wstring path;
        bool track;
        bool usePrefix;
        int32_t format;
    };
    std::vector<Import> imports;
    // Runs after the import is recorded, so a hook that throws still leaves its entry in imports.
    // Tests use it to change the document or to fail in the middle of an import.
    std::function<void()> duringImport;
    // False makes exportBcf report failure although it has already put an entry into the writer,
    // which is the case where the caller must discard a half-made archive.
    bool exportSucceeds = true;
    int exports = 0;

    bool importBcf(FileVLFReader& reader, bool track, const std::function<bool()>& confirm = nullptr) override
    {
        // A refused question returns before anything is recorded, so an empty imports list shows
        // that the answer No stopped the import itself.
        if (confirm && !confirm())
            return false;
        imports.push_back({reader.path, track, reader.usePrefix, reader.format().code()});
        if (duringImport)
            duringImport();
        return true;
    }

    bool exportBcf(FileVLFWriter& writer) override
    {
        ++exports;
        const char markup[] = "<Markup/>";
        // The length comes from strlen, so the terminating zero of the literal does not go into
        // the entry.
        const bool written = writer.open(L"markup.bcf") && writer.write(markup, int32_t(strlen(markup)));
        return written && exportSucceeds;
    }
};

// The topics window as the plugin sees it, recording what it was asked.
class FakeWindows : public WindowService {
public:
    // Installs itself on construction and keeps the service it displaced, which the destructor
    // puts back. The fixture holds one as a member, so it is in place before SetUp makes the
    // plugin.
    FakeWindows() : m_previous(setWindowService(this)) {}
    ~FakeWindows() override { setWindowService(m_previous); }

    bool exists = false;
    // Holds create, refresh, show and bring-to-front requests in call order. The other calls leave
    // no entry, so comparing the whole list checks the order of these four kinds and says nothing
    // about, say, restoring or recolouring.
    std::vector<std::string> asked;

    bool topicsWindowExists() override { return exists; }
    void createTopicsWindow(Plugin&) override
    {
        asked.push_back("create");
        exists = true;
    }
    void destroyTopicsWindow() override { exists = false; }
    // A non-null value made from a constant, not a handle obtained from the system. It can be
    // compared or passed on, but no window stands behind it.
    HWND topicsWindowHandle() override { return reinterpret_cast<HWND>(static_cast<intptr_t>(0x70)); }
    void refreshTopics(bool selectLast) override { asked.push_back(selectLast ? "refresh last" : "refresh"); }
    bool selectTopic(Topic*) override { return true; }
    bool topicsWindowVisible() override { return exists; }
    bool topicsWindowMinimized() override { return false; }
    void showTopicsWindow() override { asked.push_back("show"); }
    void restoreTopicsWindow() override {}
    void bringTopicsWindowToFront() override { asked.push_back("front"); }
    void applyHostColors() override {}
    void forgetTopics() override {}
    void destroyColorForm() override {}

private:
    WindowService* m_previous;
};

// Kept outside the fixture because recordBoundaryError is a free function. SetUp empties it; a
// test that finds it empty at the end knows that errors were dealt with inside the plugin and did
// not get as far as the boundary.
std::vector<std::wstring> g_boundaryErrors;
void recordBoundaryError(const std::wstring&, const std::wstring& what) { g_boundaryErrors.push_back(what); }

// Builds a record with unnamed fields at zero. What the slots mean depends on the code: for code 1
// they are title and description addresses, for code 2 a topic handle, a count and the address of
// the ids.
viewer::PluginMessage record(int32_t code, uint64_t s1 = 0, uint64_t s2 = 0, uint64_t s3 = 0, int32_t reserved = 0)
{
    viewer::PluginMessage m{};
    m.code = code;
    m.reserved = reserved;
    m.slot[0] = s1;
    m.slot[1] = s2;
    m.slot[2] = s3;
    return m;
}

// Goes through uintptr_t so that a pointer narrower than 64 bits is widened with zeros. A null
// pointer becomes 0, which the requests treat as an argument not given.
uint64_t address(const void* p) { return static_cast<uint64_t>(reinterpret_cast<uintptr_t>(p)); }

// Widens each char by itself, which is right for ASCII such as text keys. Text with other
// characters has to go through utf8ToWide instead.
std::wstring w(const std::string& s) { return std::wstring(s.begin(), s.end()); }

// Runs the plugin against its real command file and recent-lists file, at the paths the plugin
// itself computes. Both may exist before the test, so SetUp keeps their bytes and TearDown puts
// them back. Tests send requests with deliver or answer, then look at the recorded boxes, window
// requests and host calls.
class PluginMessages : public LoadedPluginTest {
protected:
    void SetUp() override
    {
        LoadedPluginTest::SetUp();
        // The plugin must be of this type because exchange() casts to it without a check. g_plugin
        // is pointed at the new object before load, so code that goes through the global and code
        // that goes through the fixture meet the same plugin.
        plugin = std::make_unique<ExchangePlugin>();
        g_plugin = plugin.get();
        load(withIssueServer);
        // Every message shows its key and arguments, so a box tells what was said.
        for (const auto& entry : englishTexts())
            if (entry.first.rfind("message.", 0) == 0)
                host::state().texts[entry.first] = w(entry.first) + L"|%s|%s|%s";
        // The key does not begin with "message.", so the loop above leaves it alone. It is the
        // title a topic gets when the sender gives none.
        host::state().texts["new_topic_title"] = L"New topic";
        // Drops the host calls made while loading, so that the counts in a test belong to what the
        // test does.
        host::state().calls.clear();

        commandFile = plugin->commandFilePath();
        fs::create_directories(fs::path(commandFile).parent_path());
        if (fs::exists(commandFile)) {
            keptCommandFile = readBytes(commandFile);
            // A flag is needed besides the bytes: an existing but empty file must come back as an
            // empty file, not be removed.
            hadCommandFile = true;
        }
        // The lists kept from the issue server: each test starts without them.
        recentFile = plugin->recentExtensionsPath();
        if (fs::exists(recentFile)) {
            keptRecentFile = readBytes(recentFile);
            hadRecentFile = true;
            // Removed once its bytes are held in memory, so lists left from earlier use cannot
            // change what a test sees.
            fs::remove(recentFile);
        }
        g_boundaryErrors.clear();
        setErrorReporter(recordBoundaryError);
    }

    void TearDown() override
    {
        setErrorReporter(nullptr);
        if (hadCommandFile)
            writeBytes(commandFile, keptCommandFile);
        else
            fs::remove(commandFile);
        // With no file beforehand, whatever the test left is deleted. fs::remove on a path that
        // does not exist returns false without throwing, so a test that wrote nothing needs no
        // special case.
        if (hadRecentFile)
            writeBytes(recentFile, keptRecentFile);
        else
            fs::remove(recentFile);
        LoadedPluginTest::TearDown();
    }

    // Valid once SetUp has run, since that is where plugin is set to an ExchangePlugin.
    ExchangePlugin& exchange() { return static_cast<ExchangePlugin&>(*plugin); }

    // As the host delivers a message: nothing thrown reaches it.
    void deliver(const wchar_t* sender, viewer::PluginMessage* message)
    {
        guarded(L"on_plugin_message", [&] { plugin->on_plugin_message(sender, message); });
    }

    // The issue-server plugin's answer: the command file, then its empty record.
    void answer(const std::string& content)
    {
        // The file must be written first, because the plugin reads it while handling the message.
        // The record carries no hint of the command; its zeros are what the real exchange sends.
        writeBytes(commandFile, content);
        viewer::PluginMessage empty{};
        deliver(L"syncora.dll", &empty);
    }

    // Builds the text a box shows under the formats set in SetUp: the key and three arguments,
    // with missing ones left empty. For example, said("message.BIMcollab.OpenTopics") gives
    // "message.BIMcollab.OpenTopics|||". Arguments beyond the third are dropped by the resize.
    static std::wstring said(const char* key, std::vector<std::wstring> args = {})
    {
        args.resize(3);
        return w(key) + L"|" + args[0] + L"|" + args[1] + L"|" + args[2];
    }

    // Gives the box texts in the order shown, leaving out flags and answers, so one comparison
    // checks both the wording and the number of boxes.
    std::vector<std::wstring> shown() const
    {
        std::vector<std::wstring> texts;
        for (const ShownBox& box : ui.boxes)
            texts.push_back(box.text);
        return texts;
    }

    // Creates a topic by request code 1, as another plugin would, so that it has the sender's
    // origin. The plugin overwrites the title address in slot 0 with the new topic's handle, which
    // is read back here. A null title asks for the default one.
    Topic* topicFrom(const wchar_t* sender, const wchar_t* title = nullptr)
    {
        viewer::PluginMessage m = record(1, address(title));
        deliver(sender, &m);
        return reinterpret_cast<Topic*>(static_cast<uintptr_t>(m.slot[0]));
    }

    size_t enableCalls(int32_t button, int enabled)
    {
        // The host records arguments as text, so the match is on the exact string. For button 5
        // and enabled 1 this looks for "7, 5, 1"; a change in how arguments are joined would make
        // the count zero.
        const std::wstring args = L"7, " + std::to_wstring(button) + L", " + std::to_wstring(enabled);
        size_t n = 0;
        for (const auto& c : host::state().calls)
            n += c.name == "enable_button" && c.args == args;
        return n;
    }

    // Read by SetUp, so a derived fixture has to change it in its constructor. Setting it in a
    // test body would come too late.
    bool withIssueServer = true;
    TempFolder temp;
    ScriptedUi ui;
    FakeWindows windows;
    std::wstring commandFile;
    std::string keptCommandFile;
    bool hadCommandFile = false;
    std::wstring recentFile;
    std::string keptRecentFile;
    bool hadRecentFile = false;
};

// A zip archive with the given entries, in order.
void writeArchive(const std::wstring& path, const std::vector<std::pair<std::wstring, std::string>>& entries,
                  const std::wstring& prefix = L"")
{
    // The prefix is put in front of each stored entry name: with L" ", the entry "extensions.xsd"
    // is stored as " extensions.xsd".
    FileVLFWriter writer(path, FileFormat::bcf_2_1, prefix, true);
    for (const auto& entry : entries) {
        // A failed ASSERT leaves this helper but not the test that called it, so the test goes on
        // with an incomplete archive. ASSERT also needs the function to return void.
        ASSERT_TRUE(writer.open(entry.first.c_str()));
        ASSERT_TRUE(writer.write(entry.second.data(), static_cast<int32_t>(entry.second.size())));
    }
    ASSERT_TRUE(writer.close());
}

std::vector<std::wstring> entryNames(const std::wstring& path)
{
    // Opened with an empty prefix, so names come back as they are stored, including a prefix
    // written into them.
    FileVLFReader reader(path, L"");
    std::vector<std::wstring> names;
    reader.listEntries(names);
    return names;
}

// Each type covers one case: TopicStatus has two values for list 0; TopicType has none, so list 1
// must stay; Stage has unqualified element names, an empty value and a duplicate for list 2;
// UserIdType goes to list 6. Colour matches none of the lists the tests check.
const char kSchema[] = R"(<?xml version="1.0" encoding="UTF-8"?>
<xs:schema xmlns:xs="http://www.w3.org/2001/XMLSchema">
  <xs:redefine schemaLocation="markup.xsd">
    <xs:simpleType name="TopicStatus">
      <xs:restriction base="TopicStatus"><xs:enumeration value="Open"/><xs:enumeration value="Closed"/></xs:restriction>
    </xs:simpleType>
    <xs:simpleType name="TopicType"><xs:restriction base="TopicType"/></xs:simpleType>
    <simpleType name="Stage">
      <restriction><enumeration value="Build"/><enumeration value=""/><enumeration value="Build"/></restriction>
    </simpleType>
    <xs:simpleType name="Colour"><xs:restriction><xs:enumeration value="Red"/></xs:restriction></xs:simpleType>
    <xs:simpleType name="UserIdType"><xs:restriction><xs:enumeration value="ana@example.com"/></xs:restriction></xs:simpleType>
  </xs:redefine>
</xs:schema>)";

} // namespace

// --- requests of other plugins -------------------------------------------------------

TEST_F(PluginMessages, CreateTopicAnswersItsHandleAndMarksItsOrigin)
{
    const wchar_t title[] = L"Clash 12: duct through beam";
    const wchar_t description[] = L"Found by the clash run.\nTwo objects.";
    // The four combinations of a given and a missing title and description. Each is missing or
    // present on its own, so one null pointer must not affect how the other is read.
    const struct {
        const wchar_t* title;
        const wchar_t* description;
        std::wstring wantTitle, wantDescription;
    } cases[] = {
        {nullptr, nullptr, L"New topic", L""},
        {title, nullptr, title, L""},
        {nullptr, description, L"New topic", description},
        {title, description, title, description},
    };
    for (const auto& c : cases) {
        // Slot 2 and the reserved field are unused by this request but filled here, so the checks
        // can tell a cleared slot (99 becomes 0) from an untouched field (0x5A5A stays).
        viewer::PluginMessage m = record(1, address(c.title), address(c.description), 99, 0x5A5A);
        deliver(kOther, &m);
        Topic* topic = reinterpret_cast<Topic*>(static_cast<uintptr_t>(m.slot[0]));
        // ASSERT, because the lines below read through the returned handle. If the plugin answered
        // with something that is not one of its topics, the test must stop here.
        ASSERT_TRUE(plugin->document()->containsTopic(topic));
        EXPECT_EQ(m.code, 1);
        EXPECT_EQ(m.reserved, 0x5A5A) << "never written";
        EXPECT_EQ(m.slot[1], 0u);
        EXPECT_EQ(m.slot[2], 0u);
        EXPECT_EQ(topic->Title, c.wantTitle);
        EXPECT_EQ(topic->Description, c.wantDescription);
        EXPECT_EQ(topic->originPluginId, hashText(kOther));
        EXPECT_EQ(topic->CreationAuthor, plugin->currentUser().name);
        EXPECT_EQ(topic->comments.size(), 1u) << "a first comment, as for any new topic";
    }
    EXPECT_EQ(plugin->topicCount(), 4u);
}

TEST_F(PluginMessages, AddComponentsAppendsIdsOrRefusesBadArguments)
{
    Topic* topic = topicFrom(kOther);
    const uint64_t ids[] = {11, 12, 11};
    // As a count this fits in 32 bits and is positive, so a sign check lets it through. Starting 8
    // bytes below the top of the address space, that many 8-byte ids would wrap round, and the
    // request must be refused before anything is read.
    const uint64_t max32 = 0x7FFFFFFFu;
    // A real Topic that was never added to the document. It shows that a handle is judged by
    // whether the document holds it, not by whether it points at a topic.
    Topic stranger;
    // The rows share one topic and build on each other, so their order matters. Row one gives 11,
    // 12, 11; row two sends the single id at ids + 1, which is 12, giving 11, 12, 11, 12. The
    // later rows are refused and must leave that list as it is.
    const struct {
        const char* name;
        uint64_t handle, count, ids;
        // The answer comes back in the code field: 1 for accepted, 0 for a missing or impossible
        // argument, 2 for a handle that is not a topic of the document.
        int32_t result;
        std::vector<uint64_t> components; // afterwards, cumulative
    } cases[] = {
        {"three ids, duplicates kept", address(topic), 3, address(ids), 1, {11, 12, 11}},
        {"appended after", address(topic), 1, address(ids + 1), 1, {11, 12, 11, 12}},
        {"no handle", 0, 3, address(ids), 0, {11, 12, 11, 12}},
        {"no count", address(topic), 0, address(ids), 0, {11, 12, 11, 12}},
        {"no ids", address(topic), 3, 0, 0, {11, 12, 11, 12}},
        {"a negative count", address(topic), uint64_t(int64_t(-3)), address(ids), 0, {11, 12, 11, 12}},
        {"a negative 32-bit count", address(topic), 0xFFFFFFFDu, address(ids), 0, {11, 12, 11, 12}},
        {"ids running past the address space", address(topic), max32, UINTPTR_MAX - 8, 0, {11, 12, 11, 12}},
        {"a topic that is not open", address(&stranger), 3, address(ids), 2, {11, 12, 11, 12}},
        {"not a topic at all", address(ids), 3, address(ids), 2, {11, 12, 11, 12}},
    };
    for (const auto& c : cases) {
        viewer::PluginMessage m = record(2, c.handle, c.count, c.ids);
        // Cleared for each row, so that a save request counted below was caused by this row and
        // not by one before it.
        host::state().calls.clear();
        deliver(kOther, &m);
        EXPECT_EQ(m.code, c.result) << c.name;
        // Only an accepted list marks the data modified for the host.
        EXPECT_EQ(host::callNames({"need_save_vlf", "need_save_changes"}).size(), c.result == 1 ? 1u : 0u)
            << c.name;
        EXPECT_EQ(m.slot[0] | m.slot[1] | m.slot[2], 0u) << c.name;
        EXPECT_EQ(topic->Components, c.components) << c.name;
    }
    EXPECT_TRUE(stranger.Components.empty());
    EXPECT_TRUE(g_boundaryErrors.empty());
}

TEST_F(PluginMessages, RemoveDeletesOnlyTheSendersTopicsAndRefreshes)
{
    windows.exists = true;
    // Made by the user's route, so it has no origin from either sender. With the three below, the
    // order is mine, "one", the other plugin's topic, "two": the sender's topics are not adjacent,
    // and the two that stay must close up to positions 0 and 1.
    Topic* mine = plugin->newTopic(false);
    topicFrom(kOther, L"one");
    Topic* fromClash = topicFrom(L"clashtrov.dll");
    topicFrom(kOther, L"two");
    // The current topic is one that survives the removal. It is still expected to be cleared
    // afterwards, as is the tooltip placing set on the next line.
    plugin->setCurrentTopic(mine);
    PluginTestAccess::placingTooltip(*plugin) = true;
    // Making the topics may have marked the data modified. Resetting this and the recorded calls
    // here makes the checks below speak about the removal alone.
    plugin->setDataModified(false);
    windows.asked.clear();
    host::state().calls.clear();

    // Code 0 takes no arguments. The slots hold 1, 2 and 3 to show that they come back as zero.
    viewer::PluginMessage m = record(0, 1, 2, 3);
    deliver(kOther, &m);

    EXPECT_EQ(m.code, 1);
    EXPECT_EQ(m.slot[0] | m.slot[1] | m.slot[2], 0u);
    ASSERT_EQ(plugin->topicCount(), 2u);
    EXPECT_EQ(plugin->document()->topicAt(0), mine);
    EXPECT_EQ(plugin->document()->topicAt(1), fromClash);
    EXPECT_EQ(plugin->currentTopic(), nullptr);
    EXPECT_FALSE(plugin->placingTooltip());
    EXPECT_TRUE(plugin->isModified());
    EXPECT_EQ(windows.asked, std::vector<std::string>{"refresh"});
    EXPECT_EQ(host::callNames({"need_save_vlf", "need_save_changes"}),
              std::vector<std::string>{"need_save_changes"})
        << "the host asks to save what was removed";
    EXPECT_EQ(enableCalls(plugin->buttons().setColor, 0), 1u) << "buttons updated; the host has no objects";

    // The last topic removed: the host must still ask to save.
    plugin->document()->removeTopicsOfOrigin(mine->originPluginId);
    ASSERT_EQ(plugin->topicCount(), 1u);
    host::state().calls.clear();
    viewer::PluginMessage last = record(0);
    deliver(L"clashtrov.dll", &last);
    EXPECT_EQ(plugin->topicCount(), 0u);
    EXPECT_EQ(host::callNames({"need_save_vlf", "need_save_changes"}),
              std::vector<std::string>{"need_save_changes"});
    // Nothing of the sender's: nothing to save.
    host::state().calls.clear();
    // The record is built afresh because the previous answer overwrote its code with 1. The
    // assignment gives back the record itself, so its address can be taken in the same expression.
    deliver(kOther, &(last = record(0)));
    EXPECT_TRUE(host::callNames({"need_save_vlf", "need_save_changes"}).empty());
}

TEST_F(PluginMessages, RefreshAnswersAndOtherCodesLeaveTheRecordAsSent)
{
    windows.exists = true;
    viewer::PluginMessage m = record(3, 4, 5, 6, 7);
    deliver(kOther, &m);
    EXPECT_EQ(m.code, 1);
    EXPECT_EQ(m.reserved, 7);
    EXPECT_EQ(m.slot[0] | m.slot[1] | m.slot[2], 0u);
    EXPECT_EQ(windows.asked, std::vector<std::string>{"refresh"});

    // The codes acted on are 0 to 3. These are the first one above them, another above, a negative
    // one and the largest 32-bit value.
    for (int32_t code : {4, 7, -1, 0x7FFFFFFF}) {
        const viewer::PluginMessage sent = record(code, 4, 5, 6, 7);
        viewer::PluginMessage m2 = sent;
        deliver(kOther, &m2);
        EXPECT_EQ(memcmp(&m2, &sent, sizeof sent), 0) << code;
    }
    // A null record from an ordinary plugin must be ignored: no topic appears and no error reaches
    // the reporter.
    deliver(kOther, nullptr);
    EXPECT_EQ(plugin->topicCount(), 0u);
    EXPECT_TRUE(g_boundaryErrors.empty());
}

TEST_F(PluginMessages, OnlyTheExactIssueServerNameMeansTheCommandFile)
{
    // Without the file, a sender wrongly taken for the issue server would show an error box, so
    // the empty box list below proves that none was.
    fs::remove(commandFile);
    // Names that differ in letter case or have more text after them. Each must get the ordinary
    // answer to code 3, which sets the code to 1.
    for (const wchar_t* sender : {L"Syncora.dll", L"SYNCORA.DLL", L"syncora.dll.bak"}) {
        viewer::PluginMessage m = record(3, 1);
        deliver(sender, &m);
        EXPECT_EQ(m.code, 1) << wideToUtf8(sender) << " is an ordinary plugin";
    }
    EXPECT_TRUE(ui.boxes.empty());

    viewer::PluginMessage m = record(3, 1, 2, 3);
    // The same code 3 as above, but from the exact name it is not a refresh request. The plugin
    // goes to the command file, and the missing file is what it reports.
    deliver(L"syncora.dll", &m);
    EXPECT_EQ(m.code, 3) << "the record is not touched";
    EXPECT_EQ(m.slot[0], 1u);
    EXPECT_EQ(shown(), std::vector<std::wstring>{said("message.BIMcollab.UnableOpenConfigFile", {commandFile})});
}

// --- the command file ------------------------------------------------------------------

TEST_F(PluginMessages, CommandFileWordsAndPathsAreReadAsWritten)
{
    // Long enough to pass the limit of 1000 bytes read. "import\n" takes 7 of them, which leaves
    // 993 characters of the path.
    const std::string longPath(1200, 'x');
    const struct {
        const char* name;
        // The word is matched at the start, one character after it is skipped whatever it is, and
        // the rest is the path. So "importer.bcf" loses "import" and "e" and leaves "r.bcf". Rows
        // with a zero byte inside give the length explicitly, as the string would otherwise end
        // there.
        std::string content;
        std::wstring importedFrom; // empty: no import
        std::vector<std::wstring> boxes;
    } cases[] = {
        {"import, a line feed and a path", "import\nC:\\data\\BCF_in.bcf", L"C:\\data\\BCF_in.bcf", {}},
        {"a path kept untrimmed", "import C:\\a b.bcf \r\n", L"C:\\a b.bcf \r\n", {}},
        {"UTF-8 path", "import\n" + wideToUtf8(L"C:\\zażółć\\x.bcf"), L"C:\\zażółć\\x.bcf", {}},
        {"a word that only begins with import", "importer.bcf", L"r.bcf", {}},
        {"the bare word", "import", L"", {}},
        {"cut at 1000 bytes", "import\n" + longPath, std::wstring(993, L'x'), {}},
        {"up to the first zero byte", std::string("import\nC:\\a.bcf\0junk", 20), L"C:\\a.bcf", {}},
        {"letter case counts", "Import\nC:\\a.bcf", L"",
         {said("message.BIMcollab.UnknownCommandInConfigFile", {L"Import\nC:\\a.bcf", commandFile})}},
        {"no word", "C:\\a.bcf", L"",
         {said("message.BIMcollab.UnknownCommandInConfigFile", {L"C:\\a.bcf", commandFile})}},
        {"a zero byte first", std::string("\0import", 7), L"",
         {said("message.BIMcollab.UnknownCommandInConfigFile", {L"", commandFile})}},
        {"empty", "", L"", {said("message.BIMcollab.UnableToGetPathFromConfigFile", {commandFile})}},
        {"not UTF-8", "import\nC:\\\xE9t\xE9.bcf", L"",
         {said("message.BIMcollab.UnableToGetPathFromConfigFile", {commandFile})}},
    };
    for (const auto& c : cases) {
        exchange().imports.clear();
        ui.boxes.clear();
        answer(c.content);
        EXPECT_EQ(shown(), c.boxes) << c.name;
        // The expected boxes decide which way a row is checked, not importedFrom: the bare word
        // "import" has an empty path and still makes one import.
        if (c.boxes.empty()) {
            ASSERT_EQ(exchange().imports.size(), 1u) << c.name;
            const auto& made = exchange().imports[0];
            EXPECT_EQ(made.path, c.importedFrom) << c.name;
            EXPECT_TRUE(made.track) << c.name;
            EXPECT_FALSE(made.usePrefix) << c.name;
            EXPECT_EQ(made.format, FileFormat::bcf_2_1) << c.name;
        } else {
            EXPECT_TRUE(exchange().imports.empty()) << c.name;
        }
    }
    EXPECT_TRUE(g_boundaryErrors.empty());
}

TEST_F(PluginMessages, ImportAsksBeforeReplacingTopicsThenMarksTheProject)
{
    // With a topic open, the import has to ask first. The next line drops the host calls this
    // caused.
    plugin->newTopic(false);
    host::state().calls.clear();

    ui.answers = {IDNO};
    answer("import\nC:\\in.bcf");
    EXPECT_EQ(shown(), std::vector<std::wstring>{said("message.BIMcollab.OpenTopics")});
    EXPECT_TRUE(exchange().imports.empty());
    EXPECT_TRUE(windows.asked.empty());

    // The import replaces the document, as the archive reader does.
    exchange().duringImport = [this] {
        plugin->openCommentFile(L"");
        Topic* t = plugin->document()->newTopic();
        // An author other than the current user makes the topic one that must be locked. As it
        // appears during the import, the locks have to be worked out after the import to cover it.
        t->CreationAuthor = L"someone else";
    };
    ui.boxes.clear();
    ui.answers = {IDYES};
    answer("import\nC:\\in.bcf");
    EXPECT_EQ(shown(), std::vector<std::wstring>{said("message.BIMcollab.OpenTopics")});
    ASSERT_EQ(exchange().imports.size(), 1u);
    EXPECT_EQ(enableCalls(plugin->buttons().topics, 1), 1u);
    EXPECT_EQ(host::callNames({"need_save_changes"}).size(), 1u) << "the host learns of the change";
    // The host is told once that something changed, yet the plugin's own data counts as unmodified
    // after the import.
    EXPECT_FALSE(plugin->isModified());
    EXPECT_TRUE(plugin->document()->topicAt(0)->locked) << "edit locks recomputed";
    // The fake window starts as not existing, so it is created first, then refreshed with the last
    // topic selected, then brought to the front.
    EXPECT_EQ(windows.asked, (std::vector<std::string>{"create", "refresh last", "front"}));
    EXPECT_EQ(enableCalls(plugin->buttons().updateBimcollab, 1), 1u);
}

TEST_F(PluginMessages, AFailedImportIsReportedAndTheRestStillRuns)
{
    // The exception must be caught around the import itself. If it went up to the boundary, the
    // window steps checked below would be skipped and g_boundaryErrors would have an entry.
    exchange().duringImport = [] { throw std::runtime_error("bad archive"); };
    answer("import|C:\\in.bcf");
    EXPECT_EQ(shown(), std::vector<std::wstring>{said("message.BIMcollab.LoadBcfError", {L"C:\\in.bcf"})});
    EXPECT_EQ(host::callNames({"need_save_vlf", "need_save_changes"}).size(), 0u) << "no topics before or after";
    EXPECT_EQ(windows.asked, (std::vector<std::string>{"create", "refresh last", "front"}));
    EXPECT_TRUE(g_boundaryErrors.empty());
}

class PluginMessagesWithoutIssueServer : public PluginMessages {
protected:
    // Set in the constructor because GoogleTest calls SetUp right after it, and SetUp passes the
    // flag to load.
    PluginMessagesWithoutIssueServer() { withIssueServer = false; }
};

TEST_F(PluginMessagesWithoutIssueServer, AnImportEnablesNoUpdateButtonThatWasNotMade)
{
    // A button number of 0 means the button was not made. The check at the end looks for an enable
    // call with that 0.
    ASSERT_EQ(plugin->buttons().updateBimcollab, 0);
    answer("import\nC:\\in.bcf");
    ASSERT_EQ(exchange().imports.size(), 1u);
    EXPECT_EQ(enableCalls(0, 1), 0u);
}

// --- commands sent to the issue-server plugin ----------------------------------------

TEST_F(PluginMessages, CommandsAreWrittenInEachFormAndReadBackByThisPlugin)
{
    // The command names this file in the data folder, although the rows below hand
    // sendSiblingCommand a different path, out.bcf.
    const std::wstring tmp = plugin->dataFolder() + L"BCF_tmp.bcf";
    const struct {
        const char* name;
        std::function<void()> send;
        // The sibling commands put the word, the archive path and an identifier on lines of their
        // own. Export has an empty identifier, hence the two line feeds at its end.
        // sendCommandFile writes the bare word with no line feed.
        std::string content;
    } cases[] = {
        {"import", [this] { plugin->sendCommandFile("import"); }, "import"},
        {"extensions", [this] { plugin->sendCommandFile("extensions"); }, "extensions"},
        {"export", [&] { plugin->sendSiblingCommand(temp.file(L"out.bcf"), L"export", L""); },
         "export\n" + wideToUtf8(tmp) + "\n\n"},
        {"update", [&] { plugin->sendSiblingCommand(temp.file(L"out.bcf"), L"update", L"3f2a-ż"); },
         "update\n" + wideToUtf8(tmp) + "\n" + wideToUtf8(L"3f2a-ż") + "\n"},
    };
    for (const auto& c : cases) {
        host::state().sentMessages.clear();
        c.send();
        EXPECT_EQ(readBytes(commandFile), c.content) << c.name;
        ASSERT_EQ(host::state().sentMessages.size(), 1u) << c.name;
        const auto& sent = host::state().sentMessages[0];
        EXPECT_EQ(sent.first, L"syncora.dll");
        // The message itself is all zeros; what the other plugin has to do is found in the file
        // alone.
        const viewer::PluginMessage empty{};
        EXPECT_EQ(memcmp(&sent.second, &empty, sizeof empty), 0) << c.name;
    }
    EXPECT_TRUE(ui.boxes.empty());

    // Read back: "extensions" alone names no archive, so nothing loads and
    // nothing is said; "import" alone imports from an empty path.
    plugin->sendCommandFile("extensions");
    // A null record is enough here, as the issue server's message is only a signal to read the
    // file.
    deliver(L"syncora.dll", nullptr);
    EXPECT_TRUE(ui.boxes.empty());
    plugin->sendCommandFile("import");
    deliver(L"syncora.dll", nullptr);
    ASSERT_EQ(exchange().imports.size(), 1u);
    EXPECT_EQ(exchange().imports[0].path, L"");
}

TEST_F(PluginMessages, TheArchiveIsCompleteBeforeTheSiblingHearsOfIt)
{
    const std::wstring archive = temp.file(L"BCF_tmp.bcf");
    std::vector<std::wstring> entriesAtSend;
    std::string commandAtSend;
    // Looks at the files at the very moment the host is asked to pass the message on. Checking
    // after sendSiblingCommand returns could not show whether they were ready in time.
    host::state().onCall = [&](const host::Call& call) {
        if (call.name == "send_plugin_massage") {
            entriesAtSend = entryNames(archive);
            commandAtSend = readBytes(commandFile);
        }
    };
    plugin->sendSiblingCommand(archive, L"export", L"");
    // The hook refers to local variables of this test, so it is taken out before they go.
    host::state().onCall = nullptr;
    EXPECT_EQ(entriesAtSend, std::vector<std::wstring>{L"markup.bcf"});
    EXPECT_EQ(commandAtSend.rfind("export\n", 0), 0u);
    EXPECT_EQ(exchange().exports, 1);
}

TEST_F(PluginMessages, AFailedExportWritesAndSendsNothing)
{
    const std::wstring archive = temp.file(L"BCF_tmp.bcf");
    // An archive and a command file from an earlier exchange. The export fails after writing
    // markup.bcf, and both files must still hold their earlier content.
    writeArchive(archive, {{L"earlier.bcf", "x"}});
    writeBytes(commandFile, "earlier");
    exchange().exportSucceeds = false;
    plugin->sendSiblingCommand(archive, L"update", L"guid");
    EXPECT_EQ(readBytes(commandFile), "earlier");
    EXPECT_EQ(entryNames(archive), std::vector<std::wstring>{L"earlier.bcf"}) << "no half archive left";
    EXPECT_TRUE(host::state().sentMessages.empty());
    EXPECT_TRUE(ui.boxes.empty()) << "the export reports for itself";
}

TEST_F(PluginMessages, ACommandFileThatCannotBeWrittenIsReportedAndNothingSent)
{
    fs::remove(commandFile);
    fs::create_directory(commandFile); // nothing can replace a folder
    plugin->sendSiblingCommand(temp.file(L"BCF_tmp.bcf"), L"export", L"");
    const bool sent = !host::state().sentMessages.empty();
    // The folder is removed before the test ends so that TearDown can write a kept command file
    // back to the same path.
    fs::remove(commandFile);
    EXPECT_EQ(shown(), std::vector<std::wstring>{said("message.BIMcollab.UnableWriteConfigFile", {commandFile})});
    EXPECT_FALSE(sent);
}

TEST_F(PluginMessages, RemovingATemporaryFileComplainsOnlyWhenItStays)
{
    const std::wstring file = temp.file(L"BCF_tmp.bcf");
    writeBytes(file, "old");
    plugin->removeTemporaryFile(file);
    EXPECT_FALSE(fs::exists(file));
    plugin->removeTemporaryFile(file);
    EXPECT_TRUE(ui.boxes.empty()) << "a missing file is no error";

    // A folder under the file's name stays when the plugin tries to delete it as a file, which
    // gives a failure that does not depend on access rights or open handles.
    fs::create_directory(file);
    plugin->removeTemporaryFile(file);
    ASSERT_EQ(ui.boxes.size(), 1u);
    const std::wstring start = L"message.BIMcollab.UnableToRemoveOldTemporaryFile|" + file + L"|";
    EXPECT_EQ(ui.boxes[0].text.rfind(start, 0), 0u) << wideToUtf8(ui.boxes[0].text);
    // After start, the text still holds the second argument, a bar and an empty third argument.
    // With no reason that is one character, so anything longer than start plus one means a reason
    // was given.
    EXPECT_GT(ui.boxes[0].text.size(), start.size() + 1) << "with the system's reason";
}

// --- value lists ----------------------------------------------------------------------------

TEST_F(PluginMessages, ExtensionsFromTheIssueServerReplaceTheNamedLists)
{
    // A reference into the open document, used again after the command. It relies on the lists
    // being changed in place; a command that replaced the document would leave it dangling.
    auto& lists = plugin->document()->valueLists;
    lists[1] = {L"Error", L"Warning"};
    lists[3] = {L"High"};
    // Not part of the schema, so it must come through unchanged while the list of the same number
    // is replaced.
    plugin->document()->defaults[0] = L"Open";
    const std::wstring archive = temp.file(L"ext.bcf");
    // The entry name does not matter, only that it comes first.
    writeArchive(archive, {{L"anything.xsd", kSchema}, {L"extensions.xsd", "<broken"}}, L" ");

    answer("extensions\n" + wideToUtf8(archive));

    EXPECT_EQ(shown(), std::vector<std::wstring>{said("message.BIMcollab.ExtensionsLoaded")});
    EXPECT_EQ(lists[0], (std::vector<std::wstring>{L"Open", L"Closed"}));
    EXPECT_EQ(lists[1], (std::vector<std::wstring>{L"Error", L"Warning"})) << "no values: list kept";
    EXPECT_EQ(lists[2], (std::vector<std::wstring>{L"Build", L"", L"Build"})) << "unqualified names, all values";
    EXPECT_EQ(lists[3], std::vector<std::wstring>{L"High"});
    EXPECT_EQ(lists[6], std::vector<std::wstring>{L"ana@example.com"});
    EXPECT_EQ(plugin->document()->defaults[0], L"Open");
}

TEST_F(PluginMessages, SchemasThatCannotBeReadChangeNoList)
{
    // The TopicStatus list is sound and stands before the faulty Stage. List 0 must still keep its
    // old value, so the whole schema has to be read before the first list is changed.
    const std::string noValue = R"(<xs:schema xmlns:xs="x"><xs:redefine>
        <xs:simpleType name="TopicStatus"><xs:restriction><xs:enumeration value="A"/></xs:restriction></xs:simpleType>
        <xs:simpleType name="Stage"><xs:restriction><xs:enumeration/></xs:restriction></xs:simpleType>
        </xs:redefine></xs:schema>)";
    // Held in a variable because the rows keep a bare pointer into it; a temporary would be gone
    // before the loop runs.
    const std::string error = wideToUtf8(said("message.BIMcollab.ExtensionsLoadedError"));
    const struct {
        const char* name;
        std::vector<std::pair<std::wstring, std::string>> entries; // none: no archive
        // True means the first entry could be read, not that lists were loaded. With bcf.version
        // first, that entry is sound XML without a redefine, so the result is true, no box appears
        // and the lists stay.
        bool result;
        const char* box; // empty: none
    } cases[] = {
        {"no archive", {}, false, ""},
        {"not XML", {{L"extensions.xsd", "<xs:schema"}}, false, error.c_str()},
        {"the schema not first", {{L"bcf.version", "<Version/>"}, {L"extensions.xsd", kSchema}}, true, ""},
        {"no redefine", {{L"extensions.xsd", "<xs:schema xmlns:xs=\"x\"/>"}}, true, ""},
        {"a simple type without restriction",
         {{L"extensions.xsd", "<schema><redefine><simpleType name=\"Stage\"/></redefine></schema>"}}, false,
         error.c_str()},
        {"an enumeration without a value", {{L"extensions.xsd", noValue}}, false, error.c_str()},
    };
    for (const auto& c : cases) {
        const std::wstring archive = temp.file(L"case.bcf");
        // The rows share one file name, so the archive of the row before must go; otherwise the
        // row without an archive would find one.
        fs::remove(archive);
        if (!c.entries.empty())
            writeArchive(archive, c.entries);
        plugin->document()->valueLists[0] = {L"Kept"};
        plugin->document()->valueLists[2] = {L"Kept"};
        ui.boxes.clear();
        EXPECT_EQ(plugin->loadExtensionsFromBcf(archive), c.result) << c.name;
        EXPECT_EQ(shown(), *c.box ? std::vector<std::wstring>{utf8ToWide(c.box)} : std::vector<std::wstring>{})
            << c.name;
        EXPECT_EQ(plugin->document()->valueLists[0], std::vector<std::wstring>{L"Kept"}) << c.name;
        EXPECT_EQ(plugin->document()->valueLists[2], std::vector<std::wstring>{L"Kept"}) << c.name;
    }
}

TEST_F(PluginMessages, RecentExtensionsLoadSilentlyWhenMissingOrDamaged)
{
    plugin->document()->valueLists[0] = {L"Kept"};
    // SetUp has removed the file, so this is the missing case: no box, and the lists are left
    // alone.
    plugin->loadRecentExtensions();
    EXPECT_TRUE(ui.boxes.empty());

    writeArchive(plugin->recentExtensionsPath(), {{L"extensions.xsd", kSchema}}, L" ");
    // The prefix is part of the stored name, a leading space here, and the lists must load all the
    // same.
    EXPECT_EQ(entryNames(plugin->recentExtensionsPath()), std::vector<std::wstring>{L" extensions.xsd"});
    plugin->loadRecentExtensions();
    EXPECT_EQ(plugin->document()->valueLists[0], (std::vector<std::wstring>{L"Open", L"Closed"}));
    EXPECT_TRUE(ui.boxes.empty());
}

// --- reopening topics -------------------------------------------------------------------------

TEST_F(PluginMessages, ReopenReplacesTheTopicsWhoseMarkupsTheArchiveHolds)
{
    Topic* kept = plugin->newTopic(false);
    Topic* replaced = plugin->newTopic(false);
    // The GUIDs are copied now because the topic behind replaced gives way to a new one when the
    // command runs.
    const std::wstring keptGuid = kept->Guid;
    const std::wstring replacedGuid = replaced->Guid;
    plugin->setCurrentTopic(replaced);
    // The folder in the archive uses capitals while the markup keeps the GUID as it was made, so
    // the match between archive and open topic must ignore letter case.
    const std::wstring upper = [&] {
        std::wstring g = replacedGuid;
        for (auto& ch : g)
            ch = static_cast<wchar_t>(towupper(ch));
        return g;
    }();
    const auto markup = [](const std::wstring& guid) {
        return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Markup><Topic Guid=\"" + wideToUtf8(guid) +
               "\" TopicType=\"Issue\" TopicStatus=\"Open\"><Title>Reopened</Title>"
               "<CreationDate>2024-05-06T07:08:09Z</CreationDate><CreationAuthor>ana</CreationAuthor></Topic></Markup>";
    };
    const std::wstring unknown = L"0b1c2d3e-aaaa-bbbb-cccc-123456789abc";
    // Of the markups written next, "Markup.BCF" under the capital GUID replaces a topic, the one
    // under the unknown GUID adds one, and "a/b/markup.bcf" lies a folder too deep and counts for
    // nothing. Two open topics therefore become three.
    const std::wstring archive = temp.file(L"reopen.bcf");
    writeArchive(archive, {{L"bcf.version", "<Version VersionId=\"2.1\"/>"},
                           {upper + L"/Markup.BCF", markup(replacedGuid)},
                           {upper + L"/viewpoint.bcfv", "<VisualizationInfo/>"},
                           {L"a/b/markup.bcf", markup(L"b")},
                           {unknown + L"/markup.bcf", markup(unknown)}});
    windows.asked.clear();
    host::state().calls.clear();

    answer("reopen\n" + wideToUtf8(archive));
    EXPECT_EQ(host::callNames({"need_save_vlf", "need_save_changes"}).size(), 1u) << "the data is marked modified";

    // The topic that was not open is added and told in the one report.
    ASSERT_EQ(ui.boxes.size(), 1u);
    EXPECT_EQ(ui.boxes[0].flags & MB_ICONMASK, UINT(MB_ICONWARNING));
    EXPECT_NE(ui.boxes[0].text.find(unknown), std::wstring::npos);
    // The current topic was the one replaced, so keeping it would leave a pointer to a topic no
    // longer in the document.
    EXPECT_EQ(plugin->currentTopic(), nullptr);
    EXPECT_EQ(plugin->topicCount(), 3u) << "one replaced, one new for the unknown GUID";
    EXPECT_EQ(plugin->document()->topicAt(0), kept);
    EXPECT_EQ(plugin->document()->topicAt(0)->Guid, keptGuid);
    EXPECT_EQ(plugin->document()->topicAt(1)->Title, L"Reopened") << "in the place of the one it replaces";
    EXPECT_EQ(windows.asked, (std::vector<std::string>{"create", "refresh last", "front"})) << "refreshed once";
}

TEST_F(PluginMessages, ReopenWithAnUnreadableMarkupKeepsTheUsersTopic)
{
    Topic* mine = plugin->newTopic(false);
    mine->Title = L"Mine";
    const std::wstring guid = mine->Guid;
    // Cleared together with the recorded calls below, so that a save request at the end could come
    // only from the failed reopen.
    plugin->setDataModified(false);
    const std::wstring archive = temp.file(L"reopen.bcf");
    writeArchive(archive, {{L"bcf.version", "<Version VersionId=\"2.1\"/>"},
                           {guid + L"/markup.bcf", "<Markup><Topic Guid=\"" + wideToUtf8(guid) + "\"><Title>x"}});
    windows.asked.clear();
    host::state().calls.clear();

    answer("reopen\n" + wideToUtf8(archive));

    ASSERT_EQ(plugin->topicCount(), 1u);
    // The same object as before, not a copy: the new markup has to be read to the end before the
    // open topic is given up.
    EXPECT_EQ(plugin->document()->topicAt(0), mine);
    EXPECT_EQ(mine->Title, L"Mine");
    ASSERT_EQ(ui.boxes.size(), 1u) << "one report";
    EXPECT_NE(ui.boxes[0].text.find(archive), std::wstring::npos);
    EXPECT_TRUE(windows.asked.empty()) << "nothing changed, nothing to refresh";
    EXPECT_TRUE(host::callNames({"need_save_vlf", "need_save_changes"}).empty());
}

TEST_F(PluginMessages, ReopenTakesTheFirstTopicOfAGuidAndLeavesNothingOfTheOldView)
{
    // The open topic's view is a picture and a view state kept by the document.
    Topic* mine = plugin->document()->newTopic();
    mine->Title = L"Mine";
    const std::wstring guid = mine->Guid;
    // 11 is the length of "old picture" without its terminating zero.
    plugin->document()->setSnapshot(mine, std::make_unique<vcl::MemoryStream>("old picture", 11));
    // The parentheses make three bytes of value 7, not the two values 3 and 7.
    plugin->document()->setViewStateBytes(mine, std::make_shared<const std::vector<uint8_t>>(3, 7));
    // The same GUID in capitals. It names a second folder in the archive but the same topic, so
    // its markup is a duplicate of the first.
    std::wstring upper = guid;
    for (auto& ch : upper)
        ch = static_cast<wchar_t>(towupper(ch));
    const auto markup = [](const std::wstring& guid, const char* title) {
        return "<Markup><Topic Guid=\"" + wideToUtf8(guid) + "\" TopicType=\"Issue\" TopicStatus=\"Open\"><Title>" +
               title + "</Title><CreationDate>2024-05-06T07:08:09Z</CreationDate>"
                       "<CreationAuthor>ana</CreationAuthor></Topic></Markup>";
    };
    // Of the three markups, the first one is used. The second repeats its GUID and the third has a
    // folder name that is not a GUID; both are left out and named together in one box.
    const std::wstring archive = temp.file(L"reopen.bcf");
    writeArchive(archive, {{L"bcf.version", "<Version VersionId=\"2.1\"/>"},
                           {guid + L"/markup.bcf", markup(guid, "First")},
                           {upper + L"/markup.bcf", markup(upper, "Second")},
                           {L"not-a-guid/markup.bcf", markup(L"not-a-guid", "Third")}});

    answer("reopen\n" + wideToUtf8(archive));

    ASSERT_EQ(plugin->topicCount(), 1u);
    Topic* reopened = plugin->document()->topicAt(0);
    EXPECT_EQ(reopened->Title, L"First");
    EXPECT_EQ(reopened->snapshot(), nullptr) << "the old picture went with the old topic";
    // The new topic has the old one's GUID, so a view state looked up by GUID or left under a
    // reused address would show here.
    EXPECT_EQ(plugin->document()->viewStateBytes(reopened), nullptr);
    ASSERT_EQ(ui.boxes.size(), 1u) << "one report";
    EXPECT_NE(ui.boxes[0].text.find(upper + L"/markup.bcf"), std::wstring::npos) << wideToUtf8(ui.boxes[0].text);
    EXPECT_NE(ui.boxes[0].text.find(L"not-a-guid/markup.bcf"), std::wstring::npos);

    // An archive that does not open says so, and changes nothing.
    ui.boxes.clear();
    // Replaces the archive with plain text, so opening it fails before any markup is looked at.
    writeBytes(archive, "no archive");
    answer("reopen\n" + wideToUtf8(archive));
    ASSERT_EQ(ui.boxes.size(), 1u);
    EXPECT_NE(ui.boxes[0].text.find(L"message.LoadFileError"), std::wstring::npos) << wideToUtf8(ui.boxes[0].text);
    EXPECT_EQ(plugin->document()->topicAt(0), reopened);
}

TEST_F(PluginMessages, ReopenLinksEachCommentToAViewOfTheTopicReadNotOfTheOpenOne)
{
    // The open topic of the GUID has comments with views of their own, one
    // of them under the GUID the archive gives its comment's view.
    Topic* mine = plugin->document()->newTopic();
    const std::wstring guid = mine->Guid;
    const std::wstring view = L"5a1e2b3c-1111-4222-8333-444455556666";
    auto* oldView = new Viewpoint(view, plugin->handle, FileFormat::none);
    // Marks the old view: its camera starts at 1, the archive's at 7. Both views have the same
    // GUID, so this value is what tells them apart at the end.
    oldView->Camera.viewPoint[0] = 1;
    ASSERT_NE(plugin->document()->newComment(mine)->setViewpoint(oldView, *mine), nullptr);
    ASSERT_NE(plugin->document()->newComment(mine)->setViewpoint(new Viewpoint(plugin->handle, FileFormat::none),
                                                                  *mine),
              nullptr);
    // The comment refers to its view by GUID, the Viewpoints element ties that GUID to a file
    // name, and the file is found in the topic's folder. The link works only if these three agree.
    const std::string markup =
        "<Markup><Topic Guid=\"" + wideToUtf8(guid) +
        "\" TopicType=\"Issue\" TopicStatus=\"Open\"><Title>Reopened</Title>"
        "<CreationDate>2024-05-06T07:08:09Z</CreationDate><CreationAuthor>ana</CreationAuthor></Topic>"
        "<Comment Guid=\"c0ffee00-1111-4222-8333-444455556666\"><Date>2024-05-06T08:00:00Z</Date>"
        "<Author>bo</Author><Comment>Look here</Comment><Viewpoint Guid=\"" + wideToUtf8(view) + "\"/></Comment>"
        "<Viewpoints Guid=\"" + wideToUtf8(view) + "\"><Viewpoint>viewpoint_1.bcfv</Viewpoint></Viewpoints></Markup>";
    const std::string visualization =
        "<VisualizationInfo><PerspectiveCamera><CameraViewPoint><X>7</X><Y>8</Y><Z>9</Z></CameraViewPoint>"
        "<CameraDirection><X>0</X><Y>1</Y><Z>0</Z></CameraDirection><CameraUpVector><X>0</X><Y>0</Y><Z>1</Z>"
        "</CameraUpVector><FieldOfView>60</FieldOfView></PerspectiveCamera></VisualizationInfo>";
    const std::wstring archive = temp.file(L"reopen.bcf");
    writeArchive(archive, {{L"bcf.version", "<Version VersionId=\"2.1\"/>"},
                           {guid + L"/markup.bcf", markup},
                           {guid + L"/viewpoint_1.bcfv", visualization}});

    answer("reopen\n" + wideToUtf8(archive));

    ASSERT_EQ(plugin->topicCount(), 1u);
    Topic* reopened = plugin->document()->topicAt(0);
    EXPECT_EQ(reopened->Title, L"Reopened");
    ASSERT_EQ(reopened->comments.size(), 1u);
    const Comment& comment = *reopened->comments[0];
    ASSERT_NE(comment.viewpoint(), nullptr) << "the comment's view is linked";
    // Compares pointers, so the comment must share the very object in the new topic's map. An
    // equal copy, or the old topic's view of the same GUID, would fail.
    EXPECT_EQ(comment.viewpoint(), reopened->viewpointByGuid(view)) << "in the map of the topic read";
    EXPECT_EQ(reopened->viewpoints().size(), 1u) << "nothing of the old topic's views";
    // One comment uses the view; being listed in the topic's map adds no second count.
    EXPECT_EQ(comment.viewpoint()->referenceCount(), 1);
    EXPECT_EQ(comment.viewpoint()->Camera.viewPoint[0], 7) << "the camera of the archive's view";
}
