// Archives from the issue-server plugin imported with the topics window open
// and the system's own message boxes, answered as a user answers them.
#include "Control_fixture.h"
#include "Plugin_fixture.h"
#include "Scripted_file_dialog.h"

#include "framework/Boundary.h"
#include "framework/Helpfunctions.h"
#include "gui/Forms.h"
#include "gui/window/Gui_topics.h"
#include "model/Viewpoint.h"

#include <windows.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <functional>
#include <mutex>
#include <set>
#include <sstream>
#include <thread>
#include <tuple>

namespace fs = std::filesystem;

namespace {

// Answers every message box of this thread from a thread timer, which runs
// inside the box's own modal loop: the question about replacing the open
// topics with Yes, the one about opening an archive's model with No, any
// other box with its default button.
class BoxAnswerer {
public:
    explicit BoxAnswerer(std::function<void()> whileShown)
    {
        onShown() = std::move(whileShown);
        m_timer = SetTimer(nullptr, 0, 20, &BoxAnswerer::tick);
    }
    ~BoxAnswerer()
    {
        KillTimer(nullptr, m_timer);
        onShown() = nullptr;
    }

    static std::vector<std::wstring>& seen()
    {
        static std::vector<std::wstring> texts;
        return texts;
    }

private:
    static std::function<void()>& onShown()
    {
        static std::function<void()> check;
        return check;
    }

    static BOOL CALLBACK answer(HWND window, LPARAM)
    {
        wchar_t cls[16] = {};
        GetClassNameW(window, cls, 16);
        if (wcscmp(cls, L"#32770") != 0 || !IsWindowVisible(window))
            return TRUE;
        wchar_t text[1024] = {};
        GetDlgItemTextW(window, 0xFFFF, text, 1024);
        seen().push_back(text);
        if (onShown())
            onShown()();
        int button = IDOK;
        if (GetDlgItem(window, IDYES))
            button = wcsstr(text, L"model") ? IDNO : IDYES;
        PostMessageW(window, WM_COMMAND, MAKEWPARAM(button, BN_CLICKED), 0);
        return TRUE;
    }

    static void CALLBACK tick(HWND, UINT, UINT_PTR, DWORD) { EnumThreadWindows(GetCurrentThreadId(), answer, 0); }

    UINT_PTR m_timer = 0;
};

// Ends the run with a message when a step does not come back in time: a
// hung import would otherwise hold the whole test run.
class Watchdog {
public:
    explicit Watchdog(std::chrono::seconds limit) : m_limit(limit), m_thread([this] { watch(); }) {}
    ~Watchdog()
    {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_stop = true;
        }
        m_changed.notify_all();
        m_thread.join();
    }

    void step(const std::string& what)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_what = what;
        m_started = std::chrono::steady_clock::now();
        m_changed.notify_all();
    }

private:
    void watch()
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        while (!m_stop) {
            const auto deadline = m_started + m_limit;
            if (m_changed.wait_until(lock, deadline) == std::cv_status::timeout && !m_stop &&
                std::chrono::steady_clock::now() >= m_started + m_limit) {
                fprintf(stderr, "\nFAILED: %s did not return within %lld s\n", m_what.c_str(),
                        static_cast<long long>(m_limit.count()));
                fflush(stderr);
                TerminateProcess(GetCurrentProcess(), 3);
            }
        }
    }

    std::chrono::seconds m_limit;
    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::string m_what = "the start";
    std::chrono::steady_clock::time_point m_started = std::chrono::steady_clock::now();
    bool m_stop = false;
    std::thread m_thread;
};

class IssueServerImport : public LoadedPluginTest {
protected:
    void SetUp() override
    {
        LoadedPluginTest::SetUp();
        hostWindow = CreateWindowExW(0, L"STATIC", L"host", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 100, 50, 1400, 900,
                                     nullptr, nullptr, nullptr, nullptr);
        plugin->modulePath = L"C:\\Program Files\\Vistrel\\plugins_x64\\remarkon.dll";
        host::state().plugins[L"syncora.dll"].state = 2;
        plugin->on_plugin_load(kHandle, 0, hostWindow);
        loaded = true;
        commandFile = plugin->commandFilePath();
        fs::create_directories(fs::path(commandFile).parent_path());
        if (fs::exists(commandFile)) {
            std::ifstream in(fs::path(commandFile), std::ios::binary);
            keptCommandFile.assign(std::istreambuf_iterator<char>(in), {});
            hadCommandFile = true;
        }
    }

    void TearDown() override
    {
        LoadedPluginTest::TearDown();
        if (hadCommandFile)
            std::ofstream(fs::path(commandFile), std::ios::binary) << keptCommandFile;
        else
            fs::remove(commandFile);
        DestroyWindow(hostWindow);
    }

    // The issue-server plugin's answer to a load: the command file naming the
    // archive, then its empty message.
    void importFromIssueServer(const fs::path& archive) { commandFromIssueServer("import", archive); }

    // The command file with the command and the archive, then the empty
    // message.
    void commandFromIssueServer(const char* command, const fs::path& archive)
    {
        std::ofstream(fs::path(commandFile), std::ios::binary) << command << "\n" << wideToUtf8(archive.wstring());
        viewer::PluginMessage empty{};
        guarded(L"on_plugin_message", [&] { plugin->on_plugin_message(L"syncora.dll", &empty); });
        testing_controls::pumpMessages();
    }

    // The project saved through the host and loaded again from what it
    // saved, as the host does with a project file.
    void saveAndLoadProject(const fs::path& folder)
    {
        host::state().subFiles.clear();
        plugin->on_model_save_v2();
        const std::map<std::wstring, std::vector<uint8_t>> saved(host::state().subFiles.begin(),
                                                                  host::state().subFiles.end());
        const std::wstring project = (folder / "project.VLF").wstring();
        {
            FileVLFWriter writer(project, FileFormat::comments_2, L"remarkon\\", true);
            for (const auto& [entry, bytes] : saved)
                ASSERT_TRUE(writer.open(entry.c_str()) &&
                            writer.write(bytes.data(), static_cast<int32_t>(bytes.size())));
            ASSERT_TRUE(writer.close());
        }
        host::state().modelPath = project;
        plugin->on_model_load_v2(0);
        testing_controls::pumpMessages();
        host::state().modelPath.clear();
        host::state().subFiles.clear();
    }

    HWND hostWindow = nullptr;
    std::wstring commandFile;
    std::string keptCommandFile;
    bool hadCommandFile = false;
};

} // namespace

TEST_F(IssueServerImport, EverySampleImportsTwiceWithTheTopicsWindowOpen)
{
    const fs::path cases = fs::path(REMARKON_TESTDATA) / "bcf-xml" / "cases";
    if (!fs::is_directory(cases))
        GTEST_SKIP() << "the BCF sample archives are not beside the project";
    std::vector<fs::path> archives;
    for (const auto& entry : fs::recursive_directory_iterator(cases))
        if (entry.is_regular_file() && (entry.path().extension() == ".bcf" || entry.path().extension() == ".bcfzip"))
            archives.push_back(entry.path());
    std::sort(archives.begin(), archives.end());
    ASSERT_GT(archives.size(), 40u);

    showTopicsWindow(*plugin, nullptr, false);
    testing_controls::pumpMessages();
    ASSERT_NE(_frm_topics, nullptr);

    // A box lets the window paint: whatever it shows then must be of the
    // open container, never of one that was replaced.
    const auto holdsOnlyOpenTopics = [this] {
        std::set<const Topic*> open;
        for (int32_t i = 0; plugin->document() && i < plugin->document()->topicCount(); ++i)
            open.insert(plugin->document()->topicAt(static_cast<size_t>(i)));
        for (const Topic* topic : _frm_topics->list().topics())
            EXPECT_TRUE(open.count(topic)) << "a listed topic is not open";
        if (_frm_topics->list().current())
            EXPECT_TRUE(open.count(_frm_topics->list().current())) << "the shown topic is not open";
    };
    BoxAnswerer answerer(holdsOnlyOpenTopics);
    Watchdog watchdog(std::chrono::seconds(60));
    for (const fs::path& archive : archives) {
        SCOPED_TRACE(archive.string());
        for (int round = 0; round < 2; ++round) {
            watchdog.step("import " + std::to_string(round + 1) + " of " + archive.string());
            importFromIssueServer(archive);
            EXPECT_GT(plugin->topicCount(), 0u);
            EXPECT_TRUE(IsWindowVisible(_frm_topics->Handle()));
        }
    }
    watchdog.step("the end");
    // Every import after the first asks before it replaces the open topics.
    EXPECT_GE(BoxAnswerer::seen().size(), 2 * archives.size() - 1);
}

#include "Hostile_archives.h"
#include "Temp_folder.h"

// Archives of a few hundred kilobytes made to cost the reader far more than
// their size: each comes in within seconds with the topics window open (a
// reader or a window that takes the square of a field's or a list's length,
// or every record's inflated bytes, takes minutes), keeps what is there to
// keep and reports what was left out.
TEST_F(IssueServerImport, HostileArchivesImportWithinSeconds)
{
    TempFolder folder;
    struct Case {
        const char* name;
        std::function<void(const std::wstring&)> write;
        size_t topics;        // kept
        const char* refused;  // the report line of what was left out, or none
        std::function<void(const Topic&)> keptWhole;
    };
    const Case cases[] = {
        // Each failed inflate costs as a whole one: after four, the others
        // are refused, and nothing of the archive reads.
        {"500 records of one damaged 16 MB markup",
         [](const std::wstring& path) { hostile::writeSharedMarkup(path, 500, 16 << 20, true); }, 0, nullptr,
         nullptr},
        // The same when the markup's stream fails at once or ends short of
        // its size: each read takes the memory of the size its record declares.
        {"500 records of one 16 MB markup that breaks off at its start",
         [](const std::wstring& path) { hostile::writeSharedMarkup(path, 500, 16 << 20, hostile::Break::atItsStart); },
         0, nullptr, nullptr},
        {"500 records of one 16 MB markup that ends after 1000 bytes",
         [](const std::wstring& path) {
             hostile::writeSharedMarkup(path, 500, 16 << 20, hostile::Break::shortOfItsSize);
         },
         0, nullptr, nullptr},
        // Eight times the archive and 64 MB: four of the markups.
        {"500 records of one 16 MB markup",
         [](const std::wstring& path) { hostile::writeSharedMarkup(path, 500, 16 << 20); }, 4,
         "message.Import.TooLarge [496]", nullptr},
        {"a topic type of 1 MB", [](const std::wstring& path) { hostile::writeLongField(path, 1 << 20); }, 1,
         nullptr, [](const Topic& topic) { EXPECT_EQ(topic.TopicType.size(), 1u << 20); }},
        {"100 000 labels", [](const std::wstring& path) { hostile::writeManyLabels(path, 100000); }, 1, nullptr,
         [](const Topic& topic) {
             ASSERT_EQ(topic.Labels.size(), 100000u);
             EXPECT_EQ(topic.Labels.back(), L"Label 99999");
         }},
        {"20 000 comments", [](const std::wstring& path) { hostile::writeManyComments(path, 20000); }, 1, nullptr,
         [](const Topic& topic) { EXPECT_EQ(topic.comments.size(), 20000u); }},
        {"100 000 related topics", [](const std::wstring& path) { hostile::writeManyRelations(path, 100000); }, 1,
         nullptr, [](const Topic& topic) { EXPECT_EQ(topic.RelatedTopics.size(), 100000u); }},
        {"20 000 views", [](const std::wstring& path) { hostile::writeManyViews(path, 20000); }, 1,
         "message.Import.MissingFiles [40000]", nullptr},
    };
    host::state().texts["message.Import.Problems"] = L"message.Import.Problems [%s] [%s]";
    host::state().texts["message.Import.TooLarge"] = L"message.Import.TooLarge [%s] [%s]";
    host::state().texts["message.Import.MissingFiles"] = L"message.Import.MissingFiles [%s] [%s]";
    showTopicsWindow(*plugin, nullptr, false);
    testing_controls::pumpMessages();
    BoxAnswerer answerer(nullptr);
    Watchdog watchdog(std::chrono::seconds(300));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path archive = fs::path(folder.path()) / "hostile.bcf";
        c.write(archive.wstring());
        ASSERT_LT(fs::file_size(archive), 512u * 1024);
        BoxAnswerer::seen().clear();
        watchdog.step(std::string("the import of ") + c.name);
        const auto start = std::chrono::steady_clock::now();
        importFromIssueServer(archive);
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        // The faults cost 50 s and more each; a quiet machine takes a few
        // seconds, and a loaded one has taken more than 10 under Wine.
        EXPECT_LT(seconds, 25.0);
        EXPECT_EQ(plugin->topicCount(), c.topics);
        std::wstring report;
        for (const std::wstring& text : BoxAnswerer::seen())
            if (text.find(L"message.Import.Problems") != std::wstring::npos)
                report = text;
        if (c.refused)
            EXPECT_NE(report.find(utf8ToWide(c.refused)), std::wstring::npos) << wideToUtf8(report);
        else
            EXPECT_EQ(report, L"");
        if (c.keptWhole && plugin->topicCount() == 1)
            c.keptWhole(*plugin->document()->topicAt(0));
    }
}

#include "Poisoned_heap.h"

// Archives that name one part many times: a title of 200 KB named as
// related 2000 times, and 3000 snapshot records pointing at one entry of
// 32 MB of deflate data while each declares a picture of 1000 bytes. What the
// import takes at its worst follows what the archive holds, not how often
// it names it (each took the process past 700 MB, or 100 MB more, before).
TEST_F(IssueServerImport, APartNamedManyTimesCostsTheImportAboutOnce)
{
    TempFolder folder;
    showTopicsWindow(*plugin, nullptr, false);
    testing_controls::pumpMessages();
    BoxAnswerer answerer(nullptr);
    Watchdog watchdog(std::chrono::seconds(300));
    const fs::path archive = fs::path(folder.path()) / "hostile.bcf";

    hostile::writeTitleNamedOften(archive.wstring(), 200 * 1024, 2000);
    watchdog.step("the import of a title named 2000 times");
    {
        testing_controls::AllocationPeak peak;
        importFromIssueServer(archive);
        EXPECT_LT(peak.bytes(), 32u << 20);
    }
    ASSERT_EQ(plugin->topicCount(), 2);
    const Topic* named = plugin->document()->topicByGuid(utf8ToWide(hostile::guidOf(1)));
    Topic* naming = plugin->document()->topicByGuid(utf8ToWide(hostile::guidOf(2)));
    ASSERT_TRUE(named && naming);
    EXPECT_EQ(named->Title.size(), 200u * 1024);
    ASSERT_EQ(naming->relatedTopicTexts.size(), 2000u);
    const std::wstring& text = naming->relatedTopicTexts.back();
    EXPECT_LT(text.size(), 300u);
    EXPECT_EQ(text.substr(0, 3), L"ttt");
    // The text still leads back to the topic: what the related-topics
    // dialog commits keeps every GUID.
    plugin->document()->updateRelatedTopicGuids();
    EXPECT_EQ(naming->RelatedTopics, std::vector<::Guid>(2000, named->Guid));

    hostile::writeSnapshotsOfOneEntry(archive.wstring(), 3000, 1000, 32u << 20);
    watchdog.step("the import of 3000 records of one entry");
    {
        testing_controls::AllocationPeak peak;
        importFromIssueServer(archive);
        EXPECT_LT(peak.bytes(), 48u << 20);
    }
    EXPECT_EQ(plugin->topicCount(), 3000);
}

#include "Png_fixture.h"

namespace {

// A 1 x 1 PNG that tells its topic by a text chunk, padded to a size of its own.
std::string numberedPng(unsigned number)
{
    std::vector<uint8_t> out = png_parts::signature();
    png_parts::chunk(out, "IHDR", png_parts::header(1, 1, 8, 0));
    std::vector<uint8_t> text = {'n', 0};
    const std::string tag = std::to_string(number) + std::string(500 + number * 37 % 3000, 'x');
    text.insert(text.end(), tag.begin(), tag.end());
    png_parts::chunk(out, "tEXt", text);
    png_parts::chunk(out, "IDAT", png_parts::deflated({0, 0x80}));
    png_parts::chunk(out, "IEND", {});
    return std::string(out.begin(), out.end());
}

// Damages the entry `name` of the archive on disk (see hostile::damaged).
void damageEntry(const fs::path& archive, const std::string& name, bool data)
{
    std::string bytes;
    {
        std::ifstream in(archive, std::ios::binary);
        bytes.assign(std::istreambuf_iterator<char>(in), {});
    }
    std::ofstream(archive, std::ios::binary | std::ios::trunc) << hostile::damaged(bytes, name, data);
}

} // namespace

// Many topics, each with a picture of its own, some of them damaged in the
// archive (data or checksum) and some no picture at all: every topic keeps its own picture, and
// the report names the damaged ones in the order of the topics, whatever the
// order of the archive's directory.
TEST_F(IssueServerImport, ManyTopicsKeepTheirOwnPicturesAndTheReportTheirOrder)
{
    TempFolder folder;
    const unsigned count = 120;
    const std::set<unsigned> damagedData = {7, 19, 64, 101};
    const std::set<unsigned> notPictures = {11, 40, 77, 118};
    ZipEntries entries = {{"bcf.version", hostile::kVersion}};
    // Written last topic first: the directory's order is not the topics'.
    for (unsigned n = count; n-- > 0;) {
        const std::string guid = hostile::guidOf(n);
        const std::string views = "<Viewpoints Guid=\"" + hostile::guidOf(1000 + n) +
                                  "\"><Viewpoint>viewpoint.bcfv</Viewpoint><Snapshot>snapshot.png</Snapshot>"
                                  "</Viewpoints>";
        std::string markup = hostile::markup(guid, "", "");
        markup.insert(markup.find("</Markup>"), views);
        entries.push_back({guid + "/markup.bcf", markup});
        entries.push_back({guid + "/viewpoint.bcfv", "<VisualizationInfo><Components/></VisualizationInfo>"});
        entries.push_back({guid + "/snapshot.png", notPictures.count(n) ? numberedPng(n).substr(0, 40) : numberedPng(n)});
        // A picture that no markup names.
        if (n % 10 == 3)
            entries.push_back({guid + "/unnamed.png", numberedPng(5000 + n)});
    }
    const fs::path archive = fs::path(folder.path()) / "pictures.bcf";
    writeArchive(archive.wstring(), entries);
    for (unsigned n : damagedData)
        damageEntry(archive, hostile::guidOf(n) + "/snapshot.png", n == 7 || n == 64);

    host::state().texts["message.Import.Problems"] = L"message.Import.Problems [%s] [%s]";
    host::state().texts["message.Import.MissingFiles"] = L"message.Import.MissingFiles [%s] [%s]";
    host::state().texts["message.Import.UnreadableFiles"] = L"message.Import.UnreadableFiles [%s] [%s]";
    showTopicsWindow(*plugin, nullptr, false);
    testing_controls::pumpMessages();
    BoxAnswerer answerer(nullptr);
    BoxAnswerer::seen().clear();
    Watchdog watchdog(std::chrono::seconds(120));
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        watchdog.step("import " + std::to_string(round + 1));
        BoxAnswerer::seen().clear();
        importFromIssueServer(archive);
        ASSERT_EQ(plugin->topicCount(), count);
        for (unsigned n = 0; n < count; ++n) {
            const Topic* topic = plugin->document()->topicByGuid(utf8ToWide(hostile::guidOf(n)));
            ASSERT_NE(topic, nullptr);
            const vcl::MemoryStream* picture = topic->snapshot();
            if (damagedData.count(n) || notPictures.count(n)) {
                EXPECT_EQ(picture, nullptr) << n;
                continue;
            }
            ASSERT_NE(picture, nullptr) << n;
            EXPECT_EQ(std::string(picture->bytes().begin(), picture->bytes().end()), numberedPng(n)) << n;
        }
        std::wstring report;
        for (const std::wstring& text : BoxAnswerer::seen())
            if (text.find(L"message.Import.Problems") != std::wstring::npos)
                report = text;
        const auto named = [](unsigned n) { return utf8ToWide(hostile::guidOf(n)) + L"/snapshot.png"; };
        // A picture that is there but fails its checksum is damaged, not missing.
        EXPECT_NE(report.find(L"message.Import.UnreadableFiles [8] [" + named(7) + L", " + named(11) + L", " +
                              named(19) + L", …]"),
                  std::wstring::npos)
            << wideToUtf8(report);
        EXPECT_EQ(report.find(L"message.Import.MissingFiles"), std::wstring::npos) << wideToUtf8(report);
    }
}

// A document that the topics of an archive share is extracted once, however
// far its copies would take the read past what the archive may inflate, and
// whichever command reads it: the import, and the reopen of topics that are
// open already, which reads each markup on its own. Also on a host where no
// large block can be had. Every topic has it, nothing is told, the project's
// save holds it once, and after the project is loaded again every topic
// still has it.
TEST_F(IssueServerImport, ADocumentTopicsShareIsExtractedOnceAndSavedOnce)
{
    TempFolder folder;
    // Ten copies unpack past the budget of the archive that holds it.
    const std::string document(10u << 20, 'd');
    const size_t noRoom = 1024 * 1024;
    host::state().texts["message.Import.Problems"] = L"message.Import.Problems [%s] [%s]";
    showTopicsWindow(*plugin, nullptr, false);
    testing_controls::pumpMessages();
    BoxAnswerer answerer(nullptr);
    Watchdog watchdog(std::chrono::seconds(120));
    // Every topic of the archive holds the document through one file.
    const auto everyTopicHoldsIt = [&](unsigned topics) {
        std::set<std::wstring> files;
        for (unsigned n = 0; n < topics; ++n) {
            const Topic* topic = plugin->document()->topicByGuid(utf8ToWide(hostile::guidOf(n)));
            ASSERT_NE(topic, nullptr);
            ASSERT_EQ(topic->DocumentReferences.size(), 1u);
            const std::wstring& path = topic->DocumentReferences[0].LocalPath;
            ASSERT_FALSE(path.empty()) << "every topic has its document, topic " << n;
            EXPECT_EQ(fs::file_size(fs::path(path)), document.size());
            files.insert(path);
        }
        EXPECT_EQ(files.size(), 1u) << "extracted once";
    };
    const auto problemBoxes = [] {
        size_t count = 0;
        for (const std::wstring& text : BoxAnswerer::seen())
            if (text.find(L"message.Import.Problems") != std::wstring::npos) {
                ++count;
                ADD_FAILURE() << wideToUtf8(text);
            }
        return count;
    };
    for (const bool reopen : {false, true})
        for (const unsigned topics : {1u, 2u, 20u})
            for (const bool room : {true, false}) {
                const std::string name = std::string(reopen ? "reopened" : "imported") + ", " +
                                         std::to_string(topics) + " topics, " +
                                         (room ? "room for large blocks" : "no room for large blocks");
                SCOPED_TRACE(name);
                ZipEntries entries = {{"bcf.version", hostile::kVersion}, {"Documents/brief.txt", document}};
                for (unsigned n = 0; n < topics; ++n)
                    entries.push_back(
                        {hostile::guidOf(n) + "/markup.bcf",
                         hostile::markup(hostile::guidOf(n), "",
                                         "<DocumentReference isExternal=\"false\"><ReferencedDocument>"
                                         "../Documents/brief.txt</ReferencedDocument></DocumentReference>")});
                const fs::path archive = fs::path(folder.path()) / "shared.bcf";
                writeArchive(archive.wstring(), entries);
                ASSERT_GT(document.size() * 10, Zip_File::defaultBudget(fs::file_size(archive)));

                watchdog.step(name);
                if (reopen)
                    importFromIssueServer(archive);
                BoxAnswerer::seen().clear();
                host::state().calls.clear();
                host::state().calls.reserve(1u << 16); // no room needed by the stand-in's log
                {
                    testing_controls::LargeAllocationsFail fail(noRoom, !room);
                    if (reopen)
                        commandFromIssueServer("reopen", archive);
                    else
                        importFromIssueServer(archive);
                }
                ASSERT_EQ(plugin->topicCount(), topics);
                EXPECT_EQ(problemBoxes(), 0u);
                everyTopicHoldsIt(topics);

                // Saved into the project, and the project loaded again.
                host::state().subFiles.clear();
                plugin->on_model_save_v2();
                const std::map<std::wstring, std::vector<uint8_t>> saved(host::state().subFiles.begin(),
                                                                          host::state().subFiles.end());
                size_t copies = 0;
                for (const auto& [entry, bytes] : saved)
                    if (entry.find(L"brief.txt") != std::wstring::npos) {
                        ++copies;
                        EXPECT_EQ(bytes.size(), document.size());
                    }
                EXPECT_EQ(copies, 1u) << "the project holds it once";
                const std::wstring project = (fs::path(folder.path()) / "shared.VLF").wstring();
                {
                    FileVLFWriter writer(project, FileFormat::comments_2, L"remarkon\\", true);
                    for (const auto& [entry, bytes] : saved)
                        ASSERT_TRUE(writer.open(entry.c_str()) &&
                                    writer.write(bytes.data(), static_cast<int32_t>(bytes.size())));
                    ASSERT_TRUE(writer.close());
                }
                host::state().modelPath = project;
                BoxAnswerer::seen().clear();
                {
                    testing_controls::LargeAllocationsFail fail(noRoom, !room);
                    plugin->on_model_load_v2(0);
                    testing_controls::pumpMessages();
                }
                EXPECT_TRUE(BoxAnswerer::seen().empty())
                    << wideToUtf8(BoxAnswerer::seen().empty() ? L"" : BoxAnswerer::seen().front());
                ASSERT_EQ(plugin->topicCount(), topics);
                everyTopicHoldsIt(topics);
                host::state().modelPath.clear();
                host::state().subFiles.clear();
            }
}

namespace {

// The bytes a reference holds: its file, else what it keeps in memory.
std::string documentBytes(const DocumentReference& reference)
{
    if (!reference.LocalPath.empty()) {
        std::ifstream in(fs::path(reference.LocalPath), std::ios::binary);
        if (!in)
            return "<missing " + wideToUtf8(reference.LocalPath) + ">";
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
    if (reference.KeptBytes)
        return std::string(reference.KeptBytes->begin(), reference.KeptBytes->end());
    return "<no document>";
}

// The problem reports among the boxes seen.
std::vector<std::wstring> problemBoxes()
{
    std::vector<std::wstring> boxes;
    for (const std::wstring& text : BoxAnswerer::seen())
        if (text.find(L"message.Import.Problems") != std::wstring::npos)
            boxes.push_back(text);
    return boxes;
}

const char kCamera[] =
    "<VisualizationInfo><PerspectiveCamera><CameraViewPoint><X>7</X><Y>8</Y><Z>9</Z></CameraViewPoint>"
    "<CameraDirection><X>0</X><Y>1</Y><Z>0</Z></CameraDirection><CameraUpVector><X>0</X><Y>0</Y><Z>1</Z>"
    "</CameraUpVector><FieldOfView>60</FieldOfView></PerspectiveCamera></VisualizationInfo>";

const char kBrief[] = "the brief's own bytes";

// An archive of that version with two topics: the first with a label, a
// document, a related topic (the second), a view of its own file name and a
// comment linked to it, which in 2.0 has its statuses.
ZipEntries archiveOfVersion(const std::string& version)
{
    const std::string a = hostile::guidOf(1), b = hostile::guidOf(2);
    const std::string view = hostile::guidOf(3), comment = hostile::guidOf(4), document = hostile::guidOf(5);
    const std::string head = "<Topic Guid=\"" + a + "\" TopicType=\"Issue\" TopicStatus=\"Open\"><Title>Leak</Title>"
                             "<CreationDate>2024-03-01T10:00:00Z</CreationDate><CreationAuthor>ana</CreationAuthor>";
    const std::string commentBody = "<Date>2024-03-02T10:00:00Z</Date><Author>bo</Author><Comment>Look here</Comment>"
                                    "<Viewpoint Guid=\"" + view + "\"/>";
    ZipEntries entries = {{"bcf.version", "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Version VersionId=\"" +
                                              version + "\"><DetailedVersion>" + version +
                                              "</DetailedVersion></Version>"}};
    std::string markup = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Markup>" + head;
    if (version == "3.0") {
        markup += "<Labels><Label>Structure</Label></Labels>"
                  "<DocumentReferences><DocumentReference Guid=\"" + hostile::guidOf(6) + "\"><DocumentGuid>" +
                  document + "</DocumentGuid></DocumentReference></DocumentReferences>"
                  "<RelatedTopics><RelatedTopic Guid=\"" + b + "\"/></RelatedTopics>"
                  "<Comments><Comment Guid=\"" + comment + "\">" + commentBody + "</Comment></Comments>"
                  "<Viewpoints><ViewPoint Guid=\"" + view + "\"><Viewpoint>view_one.bcfv</Viewpoint></ViewPoint>"
                  "</Viewpoints></Topic></Markup>";
        entries.push_back({"documents/" + document, kBrief});
        entries.push_back({"documents.xml", "<DocumentInfo><Documents><Document Guid=\"" + document +
                                                "\"><Filename>brief.txt</Filename></Document></Documents>"
                                                "</DocumentInfo>"});
    } else {
        const bool v20 = version == "2.0";
        const std::string references = v20 ? "DocumentReferences" : "DocumentReference";
        markup += "<Labels>Structure</Labels><" + references +
                  " isExternal=\"false\"><ReferencedDocument>../Documents/brief.txt</ReferencedDocument></" +
                  references + "><" + (v20 ? "RelatedTopics" : "RelatedTopic") + " Guid=\"" + b + "\"/></Topic>"
                  "<Comment Guid=\"" + comment + "\">" + commentBody +
                  (v20 ? "<VerbalStatus>Waiting</VerbalStatus><Status>Error</Status>" : "") + "</Comment>"
                  "<Viewpoints Guid=\"" + view + "\"><Viewpoint>view_one.bcfv</Viewpoint></Viewpoints></Markup>";
        entries.push_back({"Documents/brief.txt", kBrief});
    }
    entries.push_back({a + "/markup.bcf", markup});
    entries.push_back({a + "/view_one.bcfv", kCamera});
    entries.push_back({b + "/markup.bcf", hostile::markup(b, " TopicType=\"Issue\" TopicStatus=\"Open\"", "")});
    return entries;
}

} // namespace

// Archives of every version the issue server sends, each with a label, a
// document, a related topic, a view of its own file name and a comment
// linked to it (with its statuses where the version has them), imported and
// sent back to topics that are open: both commands read every element, tell
// the same, and the project saved and loaded again still holds them.
TEST_F(IssueServerImport, TheReopenReadsEveryVersionAsTheImportDoes)
{
    TempFolder folder;
    host::state().texts["message.Import.Problems"] = L"message.Import.Problems [%s] [%s]";
    host::state().texts["message.Import.NotKept"] = L"message.Import.NotKept [%s] [%s]";
    showTopicsWindow(*plugin, nullptr, false);
    testing_controls::pumpMessages();
    BoxAnswerer answerer(nullptr);
    Watchdog watchdog(std::chrono::seconds(120));
    const std::wstring a = utf8ToWide(hostile::guidOf(1)), b = utf8ToWide(hostile::guidOf(2));
    const std::wstring view = utf8ToWide(hostile::guidOf(3));
    const auto everyElementCame = [&](const std::string& version) {
        ASSERT_EQ(plugin->topicCount(), 2);
        const Topic* topic = plugin->document()->topicByGuid(a);
        ASSERT_NE(topic, nullptr);
        EXPECT_EQ(topic->Title, L"Leak");
        EXPECT_EQ(topic->Labels, std::vector<std::wstring>{L"Structure"});
        EXPECT_EQ(topic->RelatedTopics, std::vector<::Guid>{::Guid(b)});
        ASSERT_EQ(topic->DocumentReferences.size(), 1u);
        EXPECT_EQ(documentBytes(topic->DocumentReferences[0]), kBrief);
        ASSERT_NE(topic->viewpointByGuid(view), nullptr);
        EXPECT_EQ(topic->viewpointByGuid(view)->Camera.viewPoint[0], 7);
        ASSERT_EQ(topic->comments.size(), 1u);
        const Comment& comment = *topic->comments[0];
        EXPECT_EQ(comment.Text, L"Look here");
        EXPECT_EQ(comment.viewpoint(), topic->viewpointByGuid(view)) << "linked to its view";
        if (version == "2.0") {
            EXPECT_EQ(comment.Status, L"Error");
            EXPECT_EQ(comment.VerbalStatus, L"Waiting");
        }
        EXPECT_NE(plugin->document()->topicByGuid(b), nullptr);
    };
    for (const std::string version : {"2.0", "2.1", "3.0"})
        for (const bool reopen : {false, true}) {
            const std::string name = version + (reopen ? ", reopened" : ", imported");
            SCOPED_TRACE(name);
            const fs::path archive = fs::path(folder.path()) / "versions.bcf";
            if (reopen) {
                // The topics are open, as an earlier load of the issue server left them.
                ZipEntries open = {{"bcf.version", hostile::kVersion}};
                for (const unsigned n : {1u, 2u})
                    open.push_back(
                        {hostile::guidOf(n) + "/markup.bcf",
                         hostile::markup(hostile::guidOf(n), " TopicType=\"Issue\" TopicStatus=\"Open\"", "")});
                writeArchive(archive.wstring(), open);
                importFromIssueServer(archive);
                ASSERT_EQ(plugin->topicCount(), 2);
            }
            writeArchive(archive.wstring(), archiveOfVersion(version));
            BoxAnswerer::seen().clear();
            watchdog.step(name);
            commandFromIssueServer(reopen ? "reopen" : "import", archive);
            everyElementCame(version);
            // What the topics have no place for is told, once, by both commands.
            const std::vector<std::wstring> boxes = problemBoxes();
            if (version == "3.0") {
                ASSERT_EQ(boxes.size(), 1u);
                EXPECT_NE(boxes[0].find(L"message.Import.NotKept [1] [documents.xml]"), std::wstring::npos)
                    << wideToUtf8(boxes[0]);
            } else {
                EXPECT_TRUE(boxes.empty()) << wideToUtf8(boxes.empty() ? L"" : boxes[0]);
            }

            watchdog.step(name + ", saved and loaded");
            saveAndLoadProject(folder.path());
            everyElementCame(version);
        }
}

// A topic sent back with a revised document whose name another file holds
// or that cannot be replaced: the revision goes under a free name, told in
// one box, and every topic keeps the bytes it should, after the project is
// saved and loaded again too. With nothing in the way, the revision takes the
// place of the one it revises, without a word.
TEST_F(IssueServerImport, AReopenKeepsEveryTopicsDocumentAndTellsWhatItMovedAside)
{
    struct Case {
        const char* name;
        bool sharedWithATopicNotSentBack;
        bool heldOpenElsewhere;
        bool told;
    };
    const Case cases[] = {
        {"nothing in the way", false, false, false},
        {"the name shared with a topic not sent back", true, false, true},
        {"the file held open elsewhere", false, true, true},
        {"shared and held open", true, true, true},
    };
    host::state().texts["message.Import.Problems"] = L"message.Import.Problems [%s] [%s]";
    host::state().texts["message.Import.DocumentRenamed"] = L"message.Import.DocumentRenamed [%s] [%s]";
    showTopicsWindow(*plugin, nullptr, false);
    testing_controls::pumpMessages();
    BoxAnswerer answerer(nullptr);
    Watchdog watchdog(std::chrono::seconds(120));
    const std::string first = "plan, version one", second = "plan, version two, as the server revised it";
    const std::string reference = "<DocumentReference isExternal=\"false\"><ReferencedDocument>"
                                  "../Documents/Plan.pdf</ReferencedDocument></DocumentReference>";
    const auto topicMarkup = [&](unsigned n, bool withPlan) {
        return hostile::markup(hostile::guidOf(n), " TopicType=\"Issue\" TopicStatus=\"Open\"",
                               withPlan ? reference : "");
    };
    const auto planOf = [&](unsigned n) {
        const Topic* topic = plugin->document()->topicByGuid(utf8ToWide(hostile::guidOf(n)));
        if (!topic || topic->DocumentReferences.size() != 1)
            return std::string("<no reference>");
        return documentBytes(topic->DocumentReferences[0]);
    };
    // One case ends at its first fault; the next still runs.
    const auto run = [&](const Case& c) {
        TempFolder folder;
        const fs::path archive = fs::path(folder.path()) / "plan.bcf";
        // Topic 0 names the plan or not; topic 1 names it.
        writeArchive(archive.wstring(),
                     {{"bcf.version", hostile::kVersion},
                      {"Documents/Plan.pdf", first},
                      {hostile::guidOf(0) + "/markup.bcf", topicMarkup(0, c.sharedWithATopicNotSentBack)},
                      {hostile::guidOf(1) + "/markup.bcf", topicMarkup(1, true)}});
        watchdog.step(std::string(c.name) + ", import");
        importFromIssueServer(archive);
        ASSERT_EQ(plugin->topicCount(), 2);
        ASSERT_EQ(planOf(1), first);
        const std::wstring planFile =
            plugin->document()->topicByGuid(utf8ToWide(hostile::guidOf(1)))->DocumentReferences[0].LocalPath;

        // Only topic 1 comes back, with the revision.
        writeArchive(archive.wstring(), {{"bcf.version", hostile::kVersion},
                                          {"Documents/Plan.pdf", second},
                                          {hostile::guidOf(1) + "/markup.bcf", topicMarkup(1, true)}});
        BoxAnswerer::seen().clear();
        watchdog.step(std::string(c.name) + ", reopen");
        {
            // A viewer that lets others read the file but neither delete nor replace it.
            const HANDLE held = c.heldOpenElsewhere
                                    ? CreateFileW(planFile.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                                                  OPEN_EXISTING, 0, nullptr)
                                    : INVALID_HANDLE_VALUE;
            if (c.heldOpenElsewhere)
                ASSERT_NE(held, INVALID_HANDLE_VALUE);
            commandFromIssueServer("reopen", archive);
            if (held != INVALID_HANDLE_VALUE)
                CloseHandle(held);
        }
        ASSERT_EQ(plugin->topicCount(), 2);
        EXPECT_EQ(planOf(1), second) << "the topic sent back holds the revision";
        if (c.sharedWithATopicNotSentBack)
            EXPECT_EQ(planOf(0), first) << "the topic not sent back keeps its bytes";
        const std::vector<std::wstring> boxes = problemBoxes();
        if (c.told) {
            ASSERT_EQ(boxes.size(), 1u) << "told once";
            EXPECT_NE(boxes[0].find(L"message.Import.DocumentRenamed [1] [Documents\\Plan.pdf"), std::wstring::npos)
                << wideToUtf8(boxes[0]);
        } else {
            EXPECT_TRUE(boxes.empty()) << wideToUtf8(boxes.empty() ? L"" : boxes[0]);
        }

        watchdog.step(std::string(c.name) + ", saved and loaded");
        saveAndLoadProject(folder.path());
        ASSERT_EQ(plugin->topicCount(), 2);
        EXPECT_EQ(planOf(1), second);
        if (c.sharedWithATopicNotSentBack)
            EXPECT_EQ(planOf(0), first);
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        run(c);
    }
}

namespace {

// The entries of an archive in the order its directory lists them.
ZipEntries orderedEntries(const fs::path& path)
{
    ZipEntries entries;
    Zip_File zip(path.wstring());
    for (bool more = zip.first(); more; more = zip.next()) {
        std::string bytes(zip.currentSize(), '\0');
        if (!bytes.empty())
            zip.read(&bytes[0], static_cast<int32_t>(bytes.size()));
        entries.push_back({zip.currentName(), bytes});
    }
    return entries;
}

ZipEntries withoutEntry(ZipEntries entries, const std::string& name)
{
    entries.erase(std::remove_if(entries.begin(), entries.end(), [&](const auto& e) { return e.first == name; }),
                  entries.end());
    return entries;
}

// What the open topics hold, as text to compare, topic by topic in GUID
// order: fields, labels, related topics, documents' bytes, views with their
// pictures, and each comment's status, view link and documents.
std::string openContent(const CommentFile& document)
{
    std::map<std::wstring, std::string> topics;
    for (int32_t i = 0; i < document.topicCount(); ++i) {
        const Topic& topic = *document.topicAt(static_cast<size_t>(i));
        std::ostringstream out;
        out << "topic " << wideToUtf8(topic.Guid.folded()) << " " << wideToUtf8(topic.Title) << " due "
            << double(topic.DueDate) << " modified " << double(topic.ModifiedDate) << " labels";
        for (const std::wstring& label : topic.Labels)
            out << " " << wideToUtf8(label);
        out << " related";
        for (const ::Guid& related : topic.RelatedTopics)
            out << " " << wideToUtf8(related.folded());
        for (const DocumentReference& reference : topic.DocumentReferences)
            out << " document [" << documentBytes(reference).size() << " " << documentBytes(reference).substr(0, 64)
                << "]";
        out << "\n  main " << (topic.viewpoint() ? wideToUtf8(topic.viewpoint()->Guid.folded()) : "none") << "\n";
        for (const auto& [guid, view] : topic.viewpoints())
            out << "  view " << wideToUtf8(view->Guid.folded()) << " " << wideToUtf8(view->ViewpointFileName)
                << " selected " << view->SelectionGuids.size() << " snapshot "
                << (view->Snapshot ? view->Snapshot->bytes().size() : 0) << "\n";
        for (const auto& comment : topic.comments) {
            out << "  comment " << wideToUtf8(comment->Text) << " status " << wideToUtf8(comment->Status) << "/"
                << wideToUtf8(comment->VerbalStatus) << " links "
                << (comment->viewpoint() ? wideToUtf8(comment->viewpoint()->Guid.folded()) : "none");
            for (const DocumentReference& reference : comment->DocumentReferences)
                out << " document [" << documentBytes(reference).size() << "]";
            out << "\n";
        }
        topics[topic.Guid.folded()] = out.str();
    }
    std::string all;
    for (const auto& [guid, text] : topics)
        all += text;
    return all;
}

} // namespace

// Every public sample, with its version document and without it, imported
// and then sent back by the issue server to the topics it opened: the reopen
// keeps what the import read, and the import without the version document
// what it reads with it.
TEST_F(IssueServerImport, EverySampleReopensAsItImportsWithOrWithoutItsVersionDocument)
{
    const fs::path cases = fs::path(REMARKON_TESTDATA) / "bcf-xml" / "cases";
    if (!fs::is_directory(cases))
        GTEST_SKIP() << "the BCF sample archives are not beside the project";
    std::vector<fs::path> archives;
    for (const auto& entry : fs::recursive_directory_iterator(cases))
        if (entry.is_regular_file() && (entry.path().extension() == ".bcf" || entry.path().extension() == ".bcfzip"))
            archives.push_back(entry.path());
    std::sort(archives.begin(), archives.end());
    ASSERT_GT(archives.size(), 40u);
    TempFolder folder;
    showTopicsWindow(*plugin, nullptr, false);
    testing_controls::pumpMessages();
    BoxAnswerer answerer(nullptr);
    Watchdog watchdog(std::chrono::seconds(120));
    for (const fs::path& sample : archives) {
        SCOPED_TRACE(sample.string());
        const ZipEntries entries = orderedEntries(sample);
        const fs::path archive = fs::path(folder.path()) / "sample.bcf";
        std::string imported;
        for (const bool withVersion : {true, false}) {
            SCOPED_TRACE(withVersion ? "with its version document" : "without it");
            writeArchive(archive.wstring(), withVersion ? entries : withoutEntry(entries, "bcf.version"));
            watchdog.step("import of " + sample.string());
            importFromIssueServer(archive);
            ASSERT_NE(plugin->document(), nullptr);
            const std::string read = openContent(*plugin->document());
            if (withVersion)
                imported = read;
            else
                EXPECT_EQ(read, imported);
            watchdog.step("reopen of " + sample.string());
            commandFromIssueServer("reopen", archive);
            EXPECT_EQ(openContent(*plugin->document()), imported);
        }
    }
}

namespace {

std::string upper(std::string text)
{
    for (char& c : text)
        c = static_cast<char>(toupper(static_cast<unsigned char>(c)));
    return text;
}

// A 2.1 topic with a label, a document of the archive and one of its
// folder, its view under the fixed file names with a picture (its GUID in
// braces and capitals where asked), and a comment naming it plain; in
// `folder`, its element's GUID written as `written`.
ZipEntries fullTopic(unsigned n, const std::string& folder, const std::string& written, bool viewInBraces)
{
    const std::string view = hostile::guidOf(500 + n);
    const std::string listed = viewInBraces ? "{" + upper(view) + "}" : view;
    const std::string markup =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Markup><Topic Guid=\"" + written +
        "\" TopicType=\"Issue\" TopicStatus=\"Open\"><Title>Topic " + std::to_string(n) +
        "</Title><CreationDate>2024-03-01T10:00:00Z</CreationDate><CreationAuthor>ana</CreationAuthor>"
        "<Labels>Structure</Labels><DocumentReference isExternal=\"false\"><ReferencedDocument>../Documents/brief.txt"
        "</ReferencedDocument></DocumentReference><DocumentReference isExternal=\"false\"><ReferencedDocument>"
        "notes.txt</ReferencedDocument></DocumentReference></Topic><Comment Guid=\"" + hostile::guidOf(700 + n) +
        "\"><Date>2024-03-02T10:00:00Z</Date><Author>bo</Author><Comment>Look here</Comment><Viewpoint Guid=\"" +
        view + "\"/></Comment><Viewpoints Guid=\"" + listed + "\"><Viewpoint>viewpoint.bcfv</Viewpoint><Snapshot>"
        "snapshot.png</Snapshot></Viewpoints></Markup>";
    return {{folder + "/markup.bcf", markup},
            {folder + "/viewpoint.bcfv", kCamera},
            {folder + "/snapshot.png", numberedPng(n)},
            {folder + "/notes.txt", "notes of topic " + std::to_string(n)}};
}

} // namespace

// Archives of 2.1 topics whose first markups tell nothing (empty, no XML,
// no topic) or whose GUIDs are written in capitals or braces, in the folder
// names or in the markups, with and without their version document,
// imported and sent back to open topics: every topic that reads comes with
// its label, documents, view, picture and the comment's link, and a GUID
// however written is one GUID.
TEST_F(IssueServerImport, TopicsAfterMarkupsThatTellNothingAndGuidsHoweverWrittenReadWhole)
{
    const std::string one = hostile::guidOf(1), two = hostile::guidOf(2);
    const auto empties = [](unsigned count, const std::string& text) {
        ZipEntries entries;
        for (unsigned n = 0; n < count; ++n)
            entries.push_back({hostile::guidOf(100 + n) + "/markup.bcf", text});
        return entries;
    };
    const struct Case {
        const char* name;
        ZipEntries first;        // before the two topics, in the directory
        std::string folders[2];  // of topics 1 and 2
        std::string written[2];  // their GUIDs in their markups
        bool unreadableTold;
        bool viewsInBraces = false;
        // A markup naming another topic than its folder is told; the
        // folder's GUID in braces is that GUID, taken in plain form.
        bool otherGuidTold = false;
    } cases[] = {
        {"the first markup empty", empties(1, ""), {one, two}, {one, two}, true},
        {"the first three markups empty", empties(3, ""), {one, two}, {one, two}, true},
        {"the first three markups no XML", empties(3, "not xml"), {one, two}, {one, two}, true},
        {"the first three markups without a topic", empties(3, "<Markup><Header/></Markup>"), {one, two},
         {one, two}, true},
        {"folders in capitals", {}, {upper(one), upper(two)}, {one, two}, false},
        {"GUIDs in capitals in the markups", {}, {one, two}, {upper(one), upper(two)}, false},
        {"GUIDs in braces in the markups", {}, {one, two}, {"{" + one + "}", "{" + upper(two) + "}"}, false},
        {"a markup naming another topic", {}, {one, two}, {hostile::guidOf(7), two}, false, false, true},
        {"folders in braces", {}, {"{" + one + "}", "{" + upper(two) + "}"}, {one, two}, false},
        {"views in braces and capitals", {}, {one, two}, {one, two}, false, true},
    };
    host::state().texts["message.Import.Problems"] = L"message.Import.Problems [%s] [%s]";
    for (const char* key : {"message.Import.OtherGuid", "message.Import.UnreadableMarkups",
                            "message.Import.UnknownTopics", "message.Import.MissingFiles"})
        host::state().texts[key] = utf8ToWide(key) + L" [%s] [%s]";
    showTopicsWindow(*plugin, nullptr, false);
    testing_controls::pumpMessages();
    BoxAnswerer answerer(nullptr);
    Watchdog watchdog(std::chrono::seconds(120));
    TempFolder folder;
    const fs::path archive = fs::path(folder.path()) / "first.bcf";
    const auto check = [&](const Case& c, bool boxes) {
        for (unsigned n : {1u, 2u}) {
            SCOPED_TRACE(n);
            const Topic* topic = plugin->document()->topicByGuid(::Guid(utf8ToWide(hostile::guidOf(n))));
            ASSERT_NE(topic, nullptr);
            EXPECT_EQ(topic->Title, L"Topic " + std::to_wstring(n));
            EXPECT_EQ(topic->Labels, std::vector<std::wstring>{L"Structure"});
            ASSERT_EQ(topic->DocumentReferences.size(), 2u);
            EXPECT_EQ(documentBytes(topic->DocumentReferences[0]), kBrief);
            EXPECT_EQ(documentBytes(topic->DocumentReferences[1]), "notes of topic " + std::to_string(n));
            ASSERT_NE(topic->viewpoint(), nullptr);
            ASSERT_NE(topic->viewpoint()->Snapshot, nullptr);
            EXPECT_EQ(topic->viewpoint()->Camera.viewPoint[0], 7);
            ASSERT_EQ(topic->comments.size(), 1u);
            EXPECT_EQ(topic->comments[0]->viewpoint(), topic->viewpoint()) << "linked to its view";
        }
        if (!boxes)
            return;
        std::wstring told;
        for (const std::wstring& box : problemBoxes())
            told += box;
        EXPECT_EQ(told.find(L"message.Import.UnreadableMarkups") != std::wstring::npos, c.unreadableTold)
            << wideToUtf8(told);
        EXPECT_EQ(told.find(L"message.Import.OtherGuid") != std::wstring::npos, c.otherGuidTold) << wideToUtf8(told);
        for (const wchar_t* key : {L"message.Import.UnknownTopics", L"message.Import.MissingFiles"})
            EXPECT_EQ(told.find(key), std::wstring::npos) << wideToUtf8(told);
    };
    for (const Case& c : cases)
        for (const bool withVersion : {true, false})
            for (const bool reopen : {false, true}) {
                const std::string name = std::string(c.name) + (withVersion ? ", with" : ", without") +
                                         " its version document" + (reopen ? ", reopened" : ", imported");
                SCOPED_TRACE(name);
                if (reopen) {
                    ZipEntries open = {{"bcf.version", hostile::kVersion}};
                    for (const unsigned n : {1u, 2u})
                        open.push_back({hostile::guidOf(n) + "/markup.bcf",
                                        hostile::markup(hostile::guidOf(n), "", "")});
                    writeArchive(archive.wstring(), open);
                    importFromIssueServer(archive);
                    ASSERT_EQ(plugin->topicCount(), 2);
                }
                ZipEntries entries;
                if (withVersion)
                    entries.push_back({"bcf.version", hostile::kVersion});
                entries.insert(entries.end(), c.first.begin(), c.first.end());
                for (const unsigned n : {1u, 2u}) {
                    const ZipEntries topic = fullTopic(n, c.folders[n - 1], c.written[n - 1], c.viewsInBraces);
                    entries.insert(entries.end(), topic.begin(), topic.end());
                }
                entries.push_back({"Documents/brief.txt", kBrief});
                writeArchive(archive.wstring(), entries);
                BoxAnswerer::seen().clear();
                watchdog.step(name);
                commandFromIssueServer(reopen ? "reopen" : "import", archive);
                check(c, true);
                watchdog.step(name + ", saved and loaded");
                saveAndLoadProject(folder.path());
                check(c, false);
            }
}

// Reopens whose documents meet other files: a revision whose name differs
// only in case from the one a topic not sent back holds, two topics sent
// back naming one new document, and a topic sent back that was removed here
// meanwhile. Every topic holds the bytes it should, and still after the
// project is saved and loaded again.
TEST_F(IssueServerImport, AReopenPlacesDocumentsWhateverTheirNamesMeet)
{
    const std::string first = "plan, version one", second = "plan, version two, as the server revised it";
    const auto naming = [](const std::string& document) {
        return "<DocumentReference isExternal=\"false\"><ReferencedDocument>../Documents/" + document +
               "</ReferencedDocument></DocumentReference>";
    };
    const auto topicMarkup = [&](unsigned n, const std::string& document) {
        return hostile::markup(hostile::guidOf(n), " TopicType=\"Issue\" TopicStatus=\"Open\"",
                               document.empty() ? "" : naming(document));
    };
    struct Case {
        const char* name;
        ZipEntries opened;                    // the first import
        std::function<void(Plugin&)> meanwhile;
        ZipEntries sent;                      // the reopen
        std::map<unsigned, std::string> held; // each topic's bytes after it
    };
    const ZipEntries version = {{"bcf.version", hostile::kVersion}};
    const auto with = [&](ZipEntries entries) {
        entries.insert(entries.begin(), version.begin(), version.end());
        return entries;
    };
    const Case cases[] = {
        {"the revision's name differs in case from the one a topic not sent back holds",
         with({{"Documents/plan.PDF", first},
               {hostile::guidOf(0) + "/markup.bcf", topicMarkup(0, "plan.PDF")},
               {hostile::guidOf(1) + "/markup.bcf", topicMarkup(1, "plan.PDF")}}),
         nullptr,
         with({{"Documents/Plan.pdf", second}, {hostile::guidOf(1) + "/markup.bcf", topicMarkup(1, "Plan.pdf")}}),
         {{0, first}, {1, second}}},
        {"two topics sent back name one new document",
         with({{hostile::guidOf(0) + "/markup.bcf", topicMarkup(0, "")},
               {hostile::guidOf(1) + "/markup.bcf", topicMarkup(1, "")},
               {hostile::guidOf(2) + "/markup.bcf", topicMarkup(2, "")}}),
         nullptr,
         with({{"Documents/New.pdf", second},
               {hostile::guidOf(0) + "/markup.bcf", topicMarkup(0, "New.pdf")},
               {hostile::guidOf(1) + "/markup.bcf", topicMarkup(1, "new.PDF")}}),
         {{0, second}, {1, second}}},
        {"a topic sent back was removed here meanwhile",
         with({{"Documents/Plan.pdf", first},
               {hostile::guidOf(0) + "/markup.bcf", topicMarkup(0, "")},
               {hostile::guidOf(1) + "/markup.bcf", topicMarkup(1, "Plan.pdf")}}),
         [](Plugin& plugin) {
             plugin.document()->deleteTopic(plugin.document()->topicByGuid(utf8ToWide(hostile::guidOf(1))));
         },
         with({{"Documents/Plan.pdf", second}, {hostile::guidOf(1) + "/markup.bcf", topicMarkup(1, "Plan.pdf")}}),
         {{1, second}}},
    };
    host::state().texts["message.Import.Problems"] = L"message.Import.Problems [%s] [%s]";
    showTopicsWindow(*plugin, nullptr, false);
    testing_controls::pumpMessages();
    BoxAnswerer answerer(nullptr);
    Watchdog watchdog(std::chrono::seconds(120));
    const auto heldBy = [&](unsigned n) {
        const Topic* topic = plugin->document()->topicByGuid(utf8ToWide(hostile::guidOf(n)));
        if (!topic || topic->DocumentReferences.size() != 1)
            return std::string("<no reference>");
        return documentBytes(topic->DocumentReferences[0]);
    };
    const auto run = [&](const Case& c) {
        TempFolder folder;
        const fs::path archive = fs::path(folder.path()) / "plan.bcf";
        writeArchive(archive.wstring(), c.opened);
        watchdog.step(std::string(c.name) + ", import");
        importFromIssueServer(archive);
        if (c.meanwhile)
            c.meanwhile(*plugin);
        writeArchive(archive.wstring(), c.sent);
        watchdog.step(std::string(c.name) + ", reopen");
        commandFromIssueServer("reopen", archive);
        for (const auto& [n, bytes] : c.held)
            EXPECT_EQ(heldBy(n), bytes) << "topic " << n;
        watchdog.step(std::string(c.name) + ", saved and loaded");
        saveAndLoadProject(folder.path());
        for (const auto& [n, bytes] : c.held)
            EXPECT_EQ(heldBy(n), bytes) << "topic " << n << ", after the project's reload";
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        run(c);
    }
}

// Archives under a megabyte whose directory records repeat one markup of
// 16 MB (whole or damaged) or one snapshot entry, sent back by the issue
// server with and without their version document: the reopen reads them
// as the import does, the guess at a missing version charged to the
// archive's budget, so what it hands out does not grow with the records.
TEST_F(IssueServerImport, HostileArchivesCostTheReopenTheBudgetAlone)
{
    const struct {
        const char* name;
        std::function<void(const std::wstring&, bool)> write;
    } cases[] = {
        {"501 records of one 16 MB markup",
         [](const std::wstring& path, bool version) { hostile::writeSharedMarkup(path, 501, 16 << 20, false, version); }},
        {"501 records of one damaged 16 MB markup",
         [](const std::wstring& path, bool version) { hostile::writeSharedMarkup(path, 501, 16 << 20, true, version); }},
        {"501 records of one 16 MB markup that ends after 1000 bytes",
         [](const std::wstring& path, bool version) {
             hostile::writeSharedMarkup(path, 501, 16 << 20, hostile::Break::shortOfItsSize, version);
         }},
        {"1000 snapshot records on one entry of 256 KB",
         [](const std::wstring& path, bool version) {
             hostile::writeSnapshotsOfOneEntry(path, 1000, 1000, 256u << 10, version);
         }},
    };
    showTopicsWindow(*plugin, nullptr, false);
    testing_controls::pumpMessages();
    BoxAnswerer answerer(nullptr);
    Watchdog watchdog(std::chrono::seconds(300));
    TempFolder folder;
    const fs::path archive = fs::path(folder.path()) / "hostile.bcf";
    for (const auto& c : cases) {
        size_t handedOut[2][2] = {};
        size_t topics[2][2] = {};
        for (const bool reopen : {false, true})
            for (const bool withVersion : {true, false}) {
                const std::string name = std::string(c.name) + (withVersion ? ", with" : ", without") +
                                         " its version document" + (reopen ? ", reopened" : ", imported");
                SCOPED_TRACE(name);
                c.write(archive.wstring(), withVersion);
                ASSERT_LT(fs::file_size(archive), 1u << 20);
                // The open topics are none, so that the reopen adds what it reads.
                while (plugin->document() && plugin->document()->topicCount() > 0)
                    plugin->document()->deleteTopic(plugin->document()->topicAt(0));
                watchdog.step(name);
                {
                    testing_controls::AllocationTotal total;
                    commandFromIssueServer(reopen ? "reopen" : "import", archive);
                    handedOut[reopen][withVersion] = total.bytes();
                }
                topics[reopen][withVersion] = plugin->topicCount();
            }
        SCOPED_TRACE(c.name);
        EXPECT_EQ(topics[true][true], topics[false][true]) << "the reopen reads what the import reads";
        EXPECT_EQ(topics[true][false], topics[false][false]);
        for (const bool reopen : {false, true})
            EXPECT_LT(handedOut[reopen][false], handedOut[reopen][true] + (64u << 20)) << reopen;
        EXPECT_LT(handedOut[true][false], handedOut[false][false] + (64u << 20));
    }
}

// Archives without their version document whose first three topics show
// one version, or none, and whose fourth holds a document, a related topic
// and a comment as another version writes them: the guess reads the first
// markups alone, and the fourth topic comes through whole all the same,
// imported, sent back and opened from the ribbon, a guess said once.
TEST_F(IssueServerImport, ALaterTopicOfAnotherVersionThanTheGuessedOneReadsWhole)
{
    const std::string attributes = " TopicType=\"Issue\" TopicStatus=\"Open\"";
    const unsigned last = 4;
    const std::string related = hostile::guidOf(1);
    const auto comment = [&](const std::string& statuses, const std::string& tail) {
        return "<Comment Guid=\"" + hostile::guidOf(900) + "\">" + statuses +
               "<Date>2024-03-02T10:00:00Z</Date><Author>bo</Author><Comment>Look</Comment>" + tail + "</Comment>";
    };
    const std::string statuses20 = "<VerbalStatus>Waiting</VerbalStatus><Status>Error</Status>";
    const std::string topic20 = "<Topic Guid=\"" + hostile::guidOf(last) + "\"/>";
    const auto shown = [&](const std::string& comments) {
        return [=](unsigned n) {
            std::string markup = hostile::markup(hostile::guidOf(n), attributes, "");
            markup.insert(markup.find("</Markup>"), comments);
            return markup;
        };
    };
    const std::string internal21 =
        "<DocumentReference isExternal=\"false\"><ReferencedDocument>../Documents/brief.txt</ReferencedDocument>"
        "</DocumentReference><RelatedTopic Guid=\"" + related + "\"/>";
    const struct Case {
        const char* name;
        std::function<std::string(unsigned)> first; // the markup of each of the first three
        std::string lastChildren;                    // of the fourth topic
        std::string lastComment;
        std::wstring status, verbalStatus;
        bool guessSaid = true; // an archive of 1.0's shape is what 1.0 is
        std::string lastMarkup;  // the fourth markup whole, where it is of 1.0's shape
        bool commented = true;   // the fourth topic holds a comment
        std::string lastView;    // the fourth topic's one view, of 2.0's components, where set
    } cases[] = {
        {"2.0 after topics that tell nothing (guessed 2.1)", shown(""),
         "<DocumentReferences isExternal=\"false\"><ReferencedDocument>../Documents/brief.txt</ReferencedDocument>"
         "</DocumentReferences><RelatedTopics Guid=\"" + related + "\"/>",
         comment(statuses20, topic20), L"Error", L"Waiting"},
        {"2.1 after topics of 2.0 (guessed 2.0)", shown(comment(statuses20, topic20)),
         internal21 + "<DueDate>2024-04-01T10:00:00Z</DueDate>", comment("", ""), L"", L""},
        {"3.0 after topics that tell nothing (guessed 2.1)", shown(""),
         "<DocumentReferences><DocumentReference Guid=\"" + hostile::guidOf(801) + "\"><DocumentGuid>" +
             hostile::guidOf(800) + "</DocumentGuid></DocumentReference></DocumentReferences><RelatedTopics>"
             "<RelatedTopic Guid=\"" + related + "\"/></RelatedTopics><Comments>" + comment("", "") + "</Comments>",
         "", L"", L""},
        {"2.1 after topics of 1.0 (read as 1.0)",
         [](unsigned n) {
             return "<Markup><Topic Guid=\"" + hostile::guidOf(n) + "\"><Title>Plain</Title></Topic></Markup>";
         },
         internal21 + "<DueDate>2024-04-01T10:00:00Z</DueDate>", comment("", ""), L"", L"", false},
        {"2.1 after topics of 3.0 (guessed 3.0)",
         [&](unsigned n) {
             return hostile::markup(hostile::guidOf(n), attributes, "<Comments>" + comment("", "") + "</Comments>");
         },
         internal21 + "<DueDate>2024-04-01T10:00:00Z</DueDate>", comment("", ""), L"", L""},
        {"2.0 after topics of 3.0 (guessed 3.0)",
         [&](unsigned n) {
             return hostile::markup(hostile::guidOf(n), attributes, "<Comments>" + comment("", "") + "</Comments>");
         },
         "<DocumentReferences isExternal=\"false\"><ReferencedDocument>../Documents/brief.txt</ReferencedDocument>"
         "</DocumentReferences><RelatedTopics Guid=\"" + related + "\"/>",
         comment(statuses20, topic20), L"Error", L"Waiting"},
        {"2.1 without comments or views after topics of 3.0 (guessed 3.0)",
         [&](unsigned n) {
             return hostile::markup(hostile::guidOf(n), attributes, "<Comments>" + comment("", "") + "</Comments>");
         },
         internal21 + "<Labels>Structure</Labels>", "", L"", L"", true, "", false},
        {"2.0 without comments or views after topics of 3.0 (guessed 3.0)",
         [&](unsigned n) {
             return hostile::markup(hostile::guidOf(n), attributes, "<Comments>" + comment("", "") + "</Comments>");
         },
         "<DocumentReferences isExternal=\"false\"><ReferencedDocument>../Documents/brief.txt</ReferencedDocument>"
         "</DocumentReferences><RelatedTopics Guid=\"" + related + "\"/>",
         "", L"", L"", true, "", false},
        {"2.0 shown by its view alone after topics that tell nothing (guessed 2.1)", shown(""), "", "", L"", L"",
         true, "", false,
         "<VisualizationInfo><Components><Component IfcGuid=\"2O2Fr$t4X7Zf8NOew3FLOH\" Selected=\"true\"/>"
         "</Components></VisualizationInfo>"},
        {"1.0 after topics that tell nothing (guessed 2.1)", shown(""), "", "", L"Error", L"Waiting", true,
         "<Markup><Topic Guid=\"" + hostile::guidOf(last) + "\"><Title>Plain</Title></Topic>" +
             comment(statuses20, topic20) + "</Markup>"},
    };
    const auto archiveOf = [&](const Case& c) {
        ZipEntries entries = {{"Documents/brief.txt", kBrief}, {"documents/" + hostile::guidOf(800), kBrief}};
        for (unsigned n = 1; n < last; ++n)
            entries.push_back({hostile::guidOf(n) + "/markup.bcf", c.first(n)});
        std::string markup = hostile::markup(hostile::guidOf(last), attributes, c.lastChildren);
        markup.insert(markup.find("</Markup>"), c.lastComment);
        if (!c.lastView.empty()) {
            markup.insert(markup.find("</Markup>"), "<Viewpoints Guid=\"" + hostile::guidOf(700) +
                                                        "\"><Viewpoint>viewpoint.bcfv</Viewpoint></Viewpoints>");
            entries.push_back({hostile::guidOf(last) + "/viewpoint.bcfv", c.lastView});
        }
        entries.push_back({hostile::guidOf(last) + "/markup.bcf", c.lastMarkup.empty() ? markup : c.lastMarkup});
        return entries;
    };
    host::state().texts["message.Import.Problems"] = L"message.Import.Problems [%s] [%s]";
    showTopicsWindow(*plugin, nullptr, false);
    testing_controls::pumpMessages();
    BoxAnswerer answerer(nullptr);
    ScriptedFileDialog dialogs;
    Watchdog watchdog(std::chrono::seconds(120));
    TempFolder folder;
    const fs::path archive = fs::path(folder.path()) / "guessed.bcf";
    enum class Path { imported, reopened, opened };
    for (const Case& c : cases)
        for (const Path path : {Path::imported, Path::reopened, Path::opened}) {
            const std::string name = std::string(c.name) + (path == Path::imported   ? ", imported"
                                                            : path == Path::reopened ? ", reopened"
                                                                                     : ", opened");
            SCOPED_TRACE(name);
            writeArchive(archive.wstring(), archiveOf(c));
            watchdog.step(name);
            BoxAnswerer::seen().clear();
            if (path == Path::opened) {
                plugin->setDataModified(false);
                dialogs.choices = {archive.wstring()};
                plugin->on_button_click(plugin->buttons().load);
                testing_controls::pumpMessages();
            } else {
                commandFromIssueServer(path == Path::reopened ? "reopen" : "import", archive);
            }
            const Topic* topic = plugin->document()->topicByGuid(utf8ToWide(hostile::guidOf(last)));
            ASSERT_NE(topic, nullptr);
            if (!c.lastChildren.empty()) {
                ASSERT_EQ(topic->DocumentReferences.size(), 1u);
                EXPECT_EQ(documentBytes(topic->DocumentReferences[0]), kBrief);
                EXPECT_EQ(topic->RelatedTopics, std::vector<::Guid>{::Guid(utf8ToWide(related))});
            }
            if (!c.lastView.empty()) {
                ASSERT_NE(topic->viewpoint(), nullptr);
                EXPECT_EQ(topic->viewpoint()->SelectionGuids, std::vector<std::wstring>{L"2O2Fr$t4X7Zf8NOew3FLOH"});
            }
            if (c.lastChildren.find("<Labels>") != std::string::npos)
                EXPECT_EQ(topic->Labels, std::vector<std::wstring>{L"Structure"});
            ASSERT_EQ(topic->comments.size(), c.commented ? 1u : 0u);
            if (c.commented) {
                EXPECT_EQ(topic->comments[0]->Status, c.status);
                EXPECT_EQ(topic->comments[0]->VerbalStatus, c.verbalStatus);
            }
            // The guess is said, once, and nothing else is.
            const std::vector<std::wstring> told = problemBoxes();
            ASSERT_EQ(told.size(), c.guessSaid ? 1u : 0u);
            if (!c.guessSaid)
                continue;
            EXPECT_EQ(told[0].substr(told[0].find(L"] [") + 3), L"\nmessage.Import.VersionGuessed]") << wideToUtf8(told[0]);
        }
}
