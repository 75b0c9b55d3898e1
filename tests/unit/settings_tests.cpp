// Settings objects over their XML files, and stored window positions.
#include "base/Ks_config.h"
#include "platform/Replacing_file.h"
#include "platform/vcl/Work_area.h"

#include "Temp_folder.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <filesystem>
#include <memory>

namespace fs = std::filesystem;

namespace {

enum class Quality { Low, Medium, High };

// The shape of the plugin's settings: a window list, numbers, a switch, texts
// and a value list.
class Sample : public KS_config {
public:
    using KS_config::KS_config;

    KS_windows_config Windows;
    int32_t Counter = 1200;
    bool Enabled = true;
    std::wstring Caption = L"a<b";
    std::vector<std::wstring> Statuses{L"Open", L"Closed"};
    Quality Mode = Quality::Medium;

    const vcl::PropertyList& publishedProperties() const override
    {
        // Built once and shared by all instances, since it holds member pointers and not values.
        // The order here is the order in the file, which kSampleFile checks byte for byte. The
        // names given for Mode follow the order of the enumerators.
        static const vcl::PropertyList list{
            vcl::published("Windows", &Sample::Windows),
            vcl::published("Counter", &Sample::Counter),
            vcl::published("Enabled", &Sample::Enabled),
            vcl::published("Caption", &Sample::Caption),
            vcl::published("Statuses", &Sample::Statuses),
            vcl::published("Mode", &Sample::Mode, {"Low", "Medium", "High"}),
        };
        return list;
    }

    // Counts the load hook's runs, so the tests can tell "no file" (0) from a file that was there
    // but could not be used (1).
    int loads = 0;

protected:
    void afterLoad() override { ++loads; }
};

// Every kind of property, with a getter and setter pair among them.
class AllKinds : public KS_config {
public:
    using KS_config::KS_config;

    // Separate integers, because the writer picks the type number by the size of the value: -128
    // is written as type 2, 128 as type 3 and 32768 as type 4.
    int32_t Tiny = 0, Small = 0, Large = 0, Lowest = 0;
    int64_t Huge = 0;
    bool Yes = false, No = true;
    std::wstring Wide;
    std::string Ansi, LongAnsi;
    Quality Mode = Quality::Low;
    uint32_t Options = 0;
    // Starts with an entry so that a stored empty list can be told from a list that was not read.
    std::vector<std::wstring> Empty{L"built-in"};
    std::vector<std::wstring> Values;
    KS_windows_config Windows;

    // Published through this pair, unlike the other properties, which are published as data
    // members.
    int32_t level() const { return level_; }
    void setLevel(int32_t v) { level_ = v; }

    const vcl::PropertyList& publishedProperties() const override
    {
        static const vcl::PropertyList list{
            vcl::published("Tiny", &AllKinds::Tiny),
            vcl::published("Small", &AllKinds::Small),
            vcl::published("Large", &AllKinds::Large),
            vcl::published("Lowest", &AllKinds::Lowest),
            vcl::published("Huge", &AllKinds::Huge),
            vcl::published("Yes", &AllKinds::Yes),
            vcl::published("No", &AllKinds::No),
            vcl::published("Wide", &AllKinds::Wide),
            vcl::published("Ansi", &AllKinds::Ansi),
            vcl::published("LongAnsi", &AllKinds::LongAnsi),
            vcl::published("Mode", &AllKinds::Mode, {"Low", "Medium", "High"}),
            vcl::publishedSet("Options", &AllKinds::Options, {"First", "Second", "Third"}),
            vcl::published("Empty", &AllKinds::Empty),
            vcl::published("Values", &AllKinds::Values),
            vcl::published("Windows", &AllKinds::Windows),
            vcl::published("Level", &AllKinds::level, &AllKinds::setLevel),
        };
        return list;
    }

private:
    int32_t level_ = 0;
};

// The exact bytes expected for a default Sample after fillSampleWindows(), including the two
// blanks before "encoding" and no line break at the end. Integer types follow the value: 10 has
// type 2, -200 type 3 and -2147483648 type 4. The second item has no WindowState and reads back as
// wsNormal. Changing a default in Sample or a value in fillSampleWindows() means changing this
// text too.
const char kSampleFile[] = "<?xml version=\"1.0\"  encoding=\"none\"?>\n"
                           "\n"
                           "<Object>\n"
                           "   <Property Name=\"Windows\" Type=\"14\">\n"
                           "      <Items>\n"
                           "         <Item>\n"
                           "            <Property Name=\"Id\" Type=\"6\">Tfrm_topics</Property>\n"
                           "            <Property Name=\"Left\" Type=\"2\">10</Property>\n"
                           "            <Property Name=\"Top\" Type=\"3\">-200</Property>\n"
                           "            <Property Name=\"Width\" Type=\"3\">800</Property>\n"
                           "            <Property Name=\"Height\" Type=\"3\">600</Property>\n"
                           "            <Property Name=\"WindowState\" Type=\"7\">wsMaximized</Property>\n"
                           "            <Property Name=\"Data\" Type=\"6\"></Property>\n"
                           "         </Item>\n"
                           "         <Item>\n"
                           "            <Property Name=\"Id\" Type=\"6\">Dialog</Property>\n"
                           "            <Property Name=\"Left\" Type=\"4\">-2147483648</Property>\n"
                           "            <Property Name=\"Top\" Type=\"4\">-2147483648</Property>\n"
                           "            <Property Name=\"Width\" Type=\"4\">-2147483648</Property>\n"
                           "            <Property Name=\"Height\" Type=\"4\">-2147483648</Property>\n"
                           "            <Property Name=\"Data\" Type=\"6\">x&amp;y</Property>\n"
                           "         </Item>\n"
                           "      </Items>\n"
                           "   </Property>\n"
                           "   <Property Name=\"Counter\" Type=\"3\">1200</Property>\n"
                           "   <Property Name=\"Enabled\" Type=\"9\">1</Property>\n"
                           "   <Property Name=\"Caption\" Type=\"18\">a&lt;b</Property>\n"
                           "   <Property Name=\"Statuses.Strings\" Type=\"1\">\n"
                           "      <Property Type=\"18\">Open</Property>\n"
                           "      <Property Type=\"18\">Closed</Property>\n"
                           "   </Property>\n"
                           "   <Property Name=\"Mode\" Type=\"7\">Medium</Property>\n"
                           "</Object>";

// Adds the two windows of kSampleFile, in its order. The dialog leaves its bounds at kNotSet,
// which the file shows as -2147483648, and its "x&y" makes the writer escape a character.
void fillSampleWindows(KS_windows_config& windows)
{
    KS_window_config& topics = windows.add();
    topics.Id = "Tfrm_topics";
    topics.Left = 10;
    topics.Top = -200;
    topics.Width = 800;
    topics.Height = 600;
    topics.WindowState = vcl::wsMaximized;
    KS_window_config& dialog = windows.add();
    dialog.Id = "Dialog";
    dialog.Data = "x&y";
}

// A form as the settings see it, without a window.
class FakeForm : public vcl::FormPlacement {
public:
    int Left() const override { return left; }
    int Top() const override { return top; }
    int Width() const override { return width; }
    int Height() const override { return height; }
    void setLeft(int v) override { left = v; }
    void setTop(int v) override { top = v; }
    void setWidth(int v) override { width = v; }
    void setHeight(int v) override { height = v; }
    void setWindowState(vcl::TWindowState s) override { state = s; }
    HWND windowHandle() const override { return window; }

    // The starting values are what the restoring tests expect wherever the item has nothing
    // stored. The state starts as minimized, so setting either normal or maximized shows.
    int left = 1, top = 2, width = 300, height = 200;
    vcl::TWindowState state = vcl::wsMinimized;
    HWND window = nullptr;
};

// A real top-level window behind the form's bounds.
class WindowForm : public vcl::FormPlacement {
public:
    WindowForm()
    {
        // STATIC is a class Windows itself provides, so nothing needs registering. Without
        // WS_VISIBLE the window stays hidden until a test calls ShowWindow.
        window = CreateWindowExW(0, L"STATIC", L"form", WS_OVERLAPPEDWINDOW, 50, 60, 400, 300, nullptr, nullptr,
                                 nullptr, nullptr);
    }
    ~WindowForm() override { DestroyWindow(window); }

    // Read afresh on each call, so a maximized window reports its maximized bounds here. The test
    // relies on this to show that storeWindow() takes the normal bounds from elsewhere.
    RECT rect() const
    {
        RECT r{};
        GetWindowRect(window, &r);
        return r;
    }
    int Left() const override { return rect().left; }
    int Top() const override { return rect().top; }
    int Width() const override { return rect().right - rect().left; }
    int Height() const override { return rect().bottom - rect().top; }
    // The setters do nothing, because this form is only used for storing a position and not for
    // restoring one.
    void setLeft(int) override {}
    void setTop(int) override {}
    void setWidth(int) override {}
    void setHeight(int) override {}
    void setWindowState(vcl::TWindowState) override {}
    HWND windowHandle() const override { return window; }

    HWND window;
};

// Holds a file open so that nobody else may open, move or replace it.
class LockedFile {
public:
    // Share mode 0 is what shuts the others out, and it lasts until the handle is closed.
    // OPEN_EXISTING fails when the file is missing, so tests check locked() before relying on the
    // lock.
    explicit LockedFile(const std::wstring& path)
        : handle_(CreateFileW(path.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr))
    {
    }
    ~LockedFile() { CloseHandle(handle_); }
    bool locked() const { return handle_ != INVALID_HANDLE_VALUE; }

private:
    HANDLE handle_;
};

// Sorted, because a directory is listed in no promised order and the tests compare whole lists.
// Subfolders are not entered.
std::vector<std::wstring> namesIn(const fs::path& folder)
{
    std::vector<std::wstring> names;
    for (const auto& e : fs::directory_iterator(folder))
        names.push_back(e.path().filename().wstring());
    std::sort(names.begin(), names.end());
    return names;
}

} // namespace

TEST(Settings, DefaultsStayWithoutAFileAndTheFileAppearsOnDestruction)
{
    TempFolder dir;
    const std::wstring path = dir.file(L"ustawienia\\sub\\user.cfg");
    {
        // Stored loads in its constructor and saves in its destructor, so the inner block decides
        // when the file is written. Neither folder on the path exists yet.
        Stored<Sample> s(path);
        EXPECT_EQ(s.Counter, 1200);
        EXPECT_EQ(s.Statuses, (std::vector<std::wstring>{L"Open", L"Closed"}));
        EXPECT_EQ(s.loads, 0) << "no file, no load hook";
        EXPECT_FALSE(fs::exists(path));
        EXPECT_TRUE(s.savedOk());
        // Changed without calling save(), so the file checked below can only come from the
        // destructor.
        fillSampleWindows(s.Windows);
    }
    EXPECT_EQ(readBytes(path), kSampleFile) << "missing folders are made, the file written in full";
    EXPECT_EQ(namesIn(fs::path(path).parent_path()), std::vector<std::wstring>{L"user.cfg"}) << "no temporary left";
}

TEST(Settings, ReadsItsFileFormAndWritesItBackUnchanged)
{
    TempFolder dir;
    const std::wstring path = dir.file(L"topics.cfg");
    writeBytes(path, kSampleFile);
    // Held through a pointer to the base class, so reset() below saves only if destruction reaches
    // Stored through a virtual destructor.
    auto s = std::unique_ptr<Sample>(new Stored<Sample>(path));
    // Puts a wrong value in memory so that the explicit load() has something to correct. The
    // constructor's load was the first, which makes two runs of the hook.
    s->Counter = 0;
    s->load();
    EXPECT_EQ(s->Counter, 1200);
    EXPECT_EQ(s->loads, 2);
    // Two loads still give two windows: loading replaces the list and does not append to it.
    ASSERT_EQ(s->Windows.count(), 2u);
    const KS_window_config& topics = s->Windows[0];
    EXPECT_EQ(topics.Id, "Tfrm_topics");
    EXPECT_EQ(topics.Left, 10);
    EXPECT_EQ(topics.Top, -200);
    EXPECT_EQ(topics.Width, 800);
    EXPECT_EQ(topics.Height, 600);
    EXPECT_EQ(topics.WindowState, vcl::wsMaximized);
    const KS_window_config& dialog = s->Windows[1];
    EXPECT_EQ(dialog.Left, KS_window_config::kNotSet);
    EXPECT_EQ(dialog.WindowState, vcl::wsNormal);
    EXPECT_EQ(dialog.Data, "x&y");
    // Destroying the object writes the file, so this has to come before the bytes are compared.
    s.reset();
    EXPECT_EQ(readBytes(path), kSampleFile) << "read and written again, byte for byte";
}

TEST(Settings, TheTypeNumberDecidesABoolean)
{
    TempFolder dir;
    const std::wstring path = dir.file(L"b.cfg");
    // The text contradicts the type in the first two cases: type 8 with "1" gives false, type 9
    // with "0" gives true. In the third the type is an integer's, so Enabled keeps its default of
    // true.
    const struct {
        const char* element;
        bool enabled;
    } cases[] = {
        {"<Property Name=\"Enabled\" Type=\"8\">1</Property>", false},
        {"<Property Name=\"Enabled\" Type=\"9\">0</Property>", true},
        {"<Property Name=\"Enabled\" Type=\"2\">0</Property>", true}, // wrong kind: unchanged
    };
    for (const auto& c : cases) {
        // Written anew in each round, because the previous round's object saved its own full file
        // here when it was destroyed.
        writeBytes(path, std::string("<?xml version=\"1.0\"  encoding=\"none\"?>\n<Object>") + c.element + "</Object>");
        Stored<Sample> s(path);
        EXPECT_EQ(s.Enabled, c.enabled) << c.element;
    }
}

TEST(Settings, EveryKindRoundTrips)
{
    TempFolder dir;
    const std::wstring path = dir.file(L"all.cfg");
    // Blanks at both ends, letters outside ASCII, markup characters, a line break and a character
    // beyond U+FFFF, which takes two wchar_t units on Windows.
    const std::wstring wide = L" Zażółć <&\"'> \u2713 \U0001F600\r\nend ";
    // At this length the writer uses type 12 in place of type 6.
    const std::string longAnsi(300, 'q');
    {
        Stored<AllKinds> s(path);
        s.Tiny = -128;
        s.Small = 128;
        s.Large = 32768;
        s.Lowest = INT32_MIN;
        // Does not fit in 32 bits, which leads to type 19.
        s.Huge = 5000000000LL;
        s.Yes = true;
        s.No = false;
        s.Wide = wide;
        // Bytes above 0x7F in a narrow string have to come back as the same bytes, and so does the
        // leading tab.
        s.Ansi = "\tZa\xBF\xF3\xB3\xE6";
        s.LongAnsi = longAnsi;
        s.Mode = Quality::High;
        // 5 is binary 101, so bits 0 and 2 are set and the file names First and Third.
        s.Options = 5;
        s.Empty.clear();
        s.Values = {L"", L"Ąą", L"  two blanks"};
        fillSampleWindows(s.Windows);
        s.setLevel(-7);
    }
    const std::string text = readBytes(path);
    // Searches for pieces of the text, mostly the type number chosen for each value. Reading back
    // alone would not show a wrong type that the reader happens to accept.
    for (const char* expected : {"\"Tiny\" Type=\"2\"", "\"Small\" Type=\"3\"", "\"Large\" Type=\"4\"",
                                 "\"Lowest\" Type=\"4\"", "\"Huge\" Type=\"19\"", "\"Yes\" Type=\"9\">1<",
                                 "\"No\" Type=\"8\">0<", "\"Wide\" Type=\"18\"", "\"Ansi\" Type=\"6\"",
                                 "\"LongAnsi\" Type=\"12\"", "\"Mode\" Type=\"7\">High<",
                                 "\"Options\" Type=\"11\">First, Third<", "\"Empty.Strings\" Type=\"1\">\n   </Property>",
                                 "\"Level\" Type=\"2\">-7<"})
        EXPECT_NE(text.find(expected), std::string::npos) << expected;

    // Each property's default in AllKinds differs from the value stored above, so a property that
    // was not read fails its check below.
    Stored<AllKinds> back(path);
    EXPECT_EQ(back.Tiny, -128);
    EXPECT_EQ(back.Small, 128);
    EXPECT_EQ(back.Large, 32768);
    EXPECT_EQ(back.Lowest, INT32_MIN);
    EXPECT_EQ(back.Huge, 5000000000LL);
    EXPECT_TRUE(back.Yes);
    EXPECT_FALSE(back.No);
    EXPECT_EQ(back.Wide, wide) << "leading blanks, markup, line breaks and surrogate pairs survive";
    EXPECT_EQ(back.Ansi, "\tZa\xBF\xF3\xB3\xE6");
    EXPECT_EQ(back.LongAnsi, longAnsi);
    EXPECT_EQ(back.Mode, Quality::High);
    EXPECT_EQ(back.Options, 5u);
    EXPECT_TRUE(back.Empty.empty()) << "an empty stored list does not bring the built-in values back";
    EXPECT_EQ(back.Values, (std::vector<std::wstring>{L"", L"Ąą", L"  two blanks"}));
    ASSERT_EQ(back.Windows.count(), 2u);
    EXPECT_EQ(back.Windows[0].WindowState, vcl::wsMaximized);
    EXPECT_EQ(back.Windows[1].Data, "x&y");
    EXPECT_EQ(back.level(), -7);
}

TEST(Settings, LenientReadingOfOtherFiles)
{
    TempFolder dir;
    const std::wstring path = dir.file(L"other.cfg");
    // Letter case of names, texts in 8-bit form, unknown and ill-typed
    // properties, a missing type, a child component: each unreadable value is
    // skipped and the rest are read.
    writeBytes(path, "<?xml version=\"1.0\"  encoding=\"none\"?>\n\n<object Name=\"Ignored\">\n"
                     "   <property name=\"counter\" type=\"2\">-5</property>\n"
                     "   <Property Name=\"Unknown\" Type=\"3\">1</Property>\n"
                     "   <Property Name=\"Caption\" Type=\"6\">plain</Property>\n"
                     "   <Property Name=\"Mode\" Type=\"7\">Sideways</Property>\n"
                     "   <Property Name=\"Enabled\">1</Property>\n"
                     "   <Property Name=\"Statuses.Strings\" Type=\"1\">\n"
                     "      <Property Type=\"18\">One</Property>\n"
                     "      <Property Type=\"2\">2</Property>\n"
                     "   </Property>\n"
                     "   <Property Name=\"Windows\" Type=\"14\"></Property>\n"
                     "   <Object><Property Name=\"Counter\" Type=\"2\">9</Property></Object>\n"
                     "</object>");
    Stored<Sample> s(path);
    // The constructor has already read the file. The extra window gives the second load something
    // to remove, as the stored collection has no items.
    s.Windows.add();
    s.load();
    // The value comes from the element with lower-case names. The nested Object holds a Counter of
    // 9 further down, which would win if child components were read into this object.
    EXPECT_EQ(s.Counter, -5);
    // Type 6 is the narrow text form, yet it is accepted for a wide string property.
    EXPECT_EQ(s.Caption, L"plain");
    EXPECT_EQ(s.Mode, Quality::Medium) << "an unknown identifier leaves the value";
    EXPECT_TRUE(s.Enabled) << "no type, no value";
    // The good item "One" is not kept either: the list is replaced only when each of its items can
    // be read.
    EXPECT_EQ(s.Statuses, (std::vector<std::wstring>{L"Open", L"Closed"})) << "a list with a non-text item is skipped whole";
    EXPECT_EQ(s.Windows.count(), 0u) << "a collection without items empties the list";
}

TEST(Settings, AHiddenOrSystemFileIsReadAndNeverReplacedByDefaults)
{
    for (const DWORD attribute : {DWORD(FILE_ATTRIBUTE_HIDDEN), DWORD(FILE_ATTRIBUTE_SYSTEM)}) {
        // Adds the attribute to any failure message, as both rounds run the same checks.
        SCOPED_TRACE(attribute);
        TempFolder dir;
        const std::wstring path = dir.file(L"hidden.cfg");
        writeBytes(path, kSampleFile);
        ASSERT_TRUE(SetFileAttributesW(path.c_str(), attribute));
        {
            Stored<Sample> s(path);
            EXPECT_EQ(s.Windows.count(), 2u) << "read";
            // Makes the saved file differ from the original. Two windows together with 7 prove
            // that the file was both read and written, since the defaults would give no windows
            // and 1200.
            s.Counter = 7;
        }
        // Clears the attribute first, so the second read tests only what was saved and not the
        // reading of a hidden file again.
        SetFileAttributesW(path.c_str(), FILE_ATTRIBUTE_NORMAL);
        Stored<Sample> again(path);
        EXPECT_EQ(again.Windows.count(), 2u) << "the read settings were saved, not the defaults";
        EXPECT_EQ(again.Counter, 7);
    }
}

TEST(Settings, SavesAtUnloadUseTemporaryNamesOfTheirOwnBesideTheFile)
{
    // Made without COM (settings are saved under the loader lock at unload),
    // yet never the same twice.
    TempFolder dir;
    const std::wstring path = dir.file(L"user.cfg");
    // Both exist at once for the same target, as two savers might, so their temporary names must
    // not meet.
    ReplacingFile first(path), second(path);
    EXPECT_NE(first.temporaryPath(), second.temporaryPath());
    for (const ReplacingFile* file : {&first, &second}) {
        EXPECT_EQ(fs::path(file->temporaryPath()).parent_path(), fs::path(path).parent_path());
        // rfind() with position 0 looks only at the start, so this asks whether the name begins
        // with the path and a dot.
        EXPECT_EQ(file->temporaryPath().rfind(path + L".", 0), 0u);
    }
    // The test writes the temporary file itself; commit() then puts it in the target's place. The
    // first object is never committed and must not disturb the result.
    writeBytes(second.temporaryPath(), "new");
    EXPECT_TRUE(second.commit());
    EXPECT_EQ(readBytes(path), "new");
}

TEST(Settings, AnUnparsableFileIsKeptAsideAndLaterChangesAreSaved)
{
    TempFolder dir;
    const std::wstring path = dir.file(L"default.cfg");
    // Cut off inside the Counter property, so neither it nor the root element is closed.
    const std::string broken = "<?xml version=\"1.0\"  encoding=\"none\"?>\n<Object>\n   <Property Name=\"Counter\" Type=\"3\">7";
    writeBytes(path, broken);
    {
        Stored<Sample> s(path); // must not throw
        // The default and not the 7 from the broken text: a file that fails to parse contributes
        // nothing, not even the part before the break.
        EXPECT_EQ(s.Counter, 1200);
        EXPECT_EQ(s.loads, 1);
        // Checked while the object is still alive, so the copy is made during loading, before any
        // save can replace the file.
        EXPECT_EQ(readBytes(path + L".bad"), broken);
        s.Counter = 42;
    }
    EXPECT_TRUE(fs::exists(path));
    // Reads the file that the block's end wrote. This load succeeds, so the copy put aside earlier
    // must stay as it was.
    Stored<Sample> again(path);
    EXPECT_EQ(again.Counter, 42);
    EXPECT_EQ(readBytes(path + L".bad"), broken);
}

TEST(Settings, AFileThatCannotBeReadOrMovedIsNeverOverwritten)
{
    TempFolder dir;
    const std::wstring path = dir.file(L"locked.cfg");
    writeBytes(path, kSampleFile);
    {
        auto lock = std::make_unique<LockedFile>(path); // another reader, for a moment
        ASSERT_TRUE(lock->locked());
        // The lock covers only the constructor's load, which therefore fails even though the file
        // is there and valid.
        Stored<Sample> s(path);
        // Released before saving, so nothing outside prevents the write any more. That savedOk()
        // is false below comes from the object remembering that it could not read the file.
        lock.reset();
        EXPECT_EQ(s.loads, 1);
        EXPECT_EQ(s.Windows.count(), 0u) << "nothing read";
        s.Counter = 1;
        s.save();
        EXPECT_FALSE(s.savedOk());
    }
    EXPECT_EQ(readBytes(path), kSampleFile) << "neither the save nor the destruction wrote defaults over it";
    EXPECT_FALSE(fs::exists(path + L".bad"));
}

TEST(Settings, AFailedSaveKeepsThePreviousFile)
{
    TempFolder dir;
    const std::wstring path = dir.file(L"keep.cfg");
    writeBytes(path, kSampleFile);
    Stored<Sample> s(path);
    // Exists only in memory while the saves fail, so the file must still hold 1200 below.
    s.Counter = 5;
    {
        // The file was read before the lock, so this save is allowed to try and fails only at
        // replacing the file.
        LockedFile lock(path); // the new file cannot take the old one's place
        ASSERT_TRUE(lock.locked());
        s.save();
        EXPECT_FALSE(s.savedOk());
    }
    // Read after the block, since the lock would keep the test itself from opening the file.
    EXPECT_EQ(readBytes(path), kSampleFile);
    EXPECT_EQ(namesIn(dir.path()), std::vector<std::wstring>{L"keep.cfg"}) << "the temporary file is gone";

    fs::create_directories(dir.file(L"folder.cfg"));
    s.save(dir.file(L"folder.cfg"));
    EXPECT_FALSE(s.savedOk()) << "a folder in the file's place";
    // savedOk() speaks of the latest save: a failed one does not stop the next from succeeding,
    // unlike a failed read.
    s.save(dir.file(L"keep.cfg"));
    EXPECT_TRUE(s.savedOk());
}

TEST(WindowPositions, FoundByExactIdAndStoredFromTheWindow)
{
    KS_windows_config windows;
    WindowForm form;
    ASSERT_NE(form.window, nullptr);
    windows.storeWindow("", form, "none");
    EXPECT_EQ(windows.count(), 0u) << "an empty id stores nothing";

    // Shown in its normal state first, so the stored bounds and state have known values.
    ShowWindow(form.window, SW_SHOWNORMAL);
    windows.storeWindow("Dialog", form, "data");
    ASSERT_EQ(windows.count(), 1u);
    // This pointer is used to the end of the test, past the adding of a second window, so the
    // collection must not move its items when it grows.
    KS_window_config* item = windows.findById("Dialog");
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(item->Left, 50);
    EXPECT_EQ(item->Top, 60);
    EXPECT_EQ(item->Width, 400);
    EXPECT_EQ(item->Height, 300);
    EXPECT_EQ(item->WindowState, vcl::wsNormal);
    EXPECT_EQ(item->Data, "data");
    EXPECT_EQ(windows.findById("dialog"), nullptr);

    windows.storeWindow("dialog", form, "");
    EXPECT_EQ(windows.count(), 2u) << "ids differing in letter case are different windows";

    ShowWindow(form.window, SW_MAXIMIZE);
    // Storing under an id already present updates that item: the count stays at 2, and the empty
    // data replaces "data".
    windows.storeWindow("Dialog", form, "");
    EXPECT_EQ(windows.count(), 2u);
    EXPECT_EQ(item->WindowState, vcl::wsMaximized);
    EXPECT_EQ(item->Left, 50) << "the normal bounds, not the maximized ones";
    EXPECT_EQ(item->Width, 400);
    EXPECT_EQ(item->Data, "");

    ShowWindow(form.window, SW_MINIMIZE);
    windows.storeWindow("Dialog", form, "");
    EXPECT_EQ(item->WindowState, vcl::wsNormal) << "a minimized window is stored as normal";
    // The height of the normal window again, not that of the minimized one.
    EXPECT_EQ(item->Height, 300);
}

TEST(WindowPositions, RestoringKeepsPartOfTheFormOnTheDesktop)
{
    // Passed in directly, so the results do not depend on the screen of the machine running the
    // test.
    const RECT desktop{0, 0, 1920, 1080};
    // At least 100 pixels must stay inside on each axis. For an 800 by 600 form, left is held
    // between 0 - 800 + 100 = -700 and 1920 - 100 = 1820, and top between 0 - 600 + 100 = -500 and
    // 1080 - 100 = 980. In the last case the form's own width of 300 gives 0 - 300 + 100 = -200,
    // and the top, not being set, stays at 2.
    const struct {
        int32_t left, top, width, height;
        int expectLeft, expectTop, expectWidth, expectHeight;
        const char* what;
    } cases[] = {
        {-3000, 10, 800, 600, -700, 10, 800, 600, "far left: 100 pixels stay"},
        {5000, 10, 800, 600, 1820, 10, 800, 600, "far right"},
        {10, -900, 800, 600, 10, -500, 800, 600, "far up"},
        {10, 2000, 800, 600, 10, 980, 800, 600, "far down"},
        {-650, 0, 800, 600, -650, 0, 800, 600, "150 pixels visible is fine"},
        {KS_window_config::kNotSet, KS_window_config::kNotSet, KS_window_config::kNotSet, KS_window_config::kNotSet,
         1, 2, 300, 200, "nothing set changes nothing"},
        {-3000, KS_window_config::kNotSet, KS_window_config::kNotSet, 50, -200, 2, 300, 50,
         "the form's own width when none is stored"},
    };
    for (const auto& c : cases) {
        KS_window_config item;
        item.Left = c.left;
        item.Top = c.top;
        item.Width = c.width;
        item.Height = c.height;
        item.WindowState = vcl::wsMaximized;
        item.Data = "payload";
        FakeForm form;
        // Restoring also hands back the stored data, even when no bounds are set.
        EXPECT_EQ(item.restoreWindow(form, desktop), "payload") << c.what;
        EXPECT_EQ(form.left, c.expectLeft) << c.what;
        EXPECT_EQ(form.top, c.expectTop) << c.what;
        EXPECT_EQ(form.width, c.expectWidth) << c.what;
        EXPECT_EQ(form.height, c.expectHeight) << c.what;
        EXPECT_EQ(form.state, vcl::wsMaximized) << c.what;
    }
    KS_window_config normal;
    FakeForm form;
    // Called without a desktop. An item with nothing set still applies its state, which takes the
    // form from minimized to normal.
    normal.restoreWindow(form);
    EXPECT_EQ(form.state, vcl::wsNormal);
}

TEST(WindowPositions, ACollectionCopiesItsItems)
{
    KS_windows_config a;
    fillSampleWindows(a);
    KS_windows_config b;
    b = a;
    // Changed after the assignment: if the two collections shared items, the new id would show up
    // in b.
    a[0].Id = "changed";
    ASSERT_EQ(b.count(), 2u);
    EXPECT_EQ(b[0].Id, "Tfrm_topics");
    // Compares addresses and not contents: each collection must hold an item of its own.
    EXPECT_NE(b.findById("Dialog"), a.findById("Dialog"));
}

namespace {
// Two monitors side by side with the second one lower: the bounding box
// holds a gap below the first one.
std::vector<RECT> steppedMonitors() { return {{0, 0, 1920, 1080}, {1920, 400, 3840, 1480}}; }
} // namespace

TEST(WindowPositions, RestoringKeepsTheFormOnTheNearestMonitorNotInAGap)
{
    // The monitors the windows' placements read everywhere.
    const vcl::WorkAreasSource saved = vcl::setWorkAreasSource(&steppedMonitors);
    // The 100-pixel rule applied to one monitor. At left 100 the first monitor counts, so top 1300
    // becomes 1080 - 100 = 980; the bounding box would have allowed up to 1480 - 100 = 1380. The
    // second monitor does reach that far, so 1300 stays there. Far right gives 3840 - 100 = 3740,
    // and far left 0 - 800 + 100 = -700.
    const struct {
        int32_t left, top;
        int expectLeft, expectTop;
        const char* what;
    } cases[] = {
        {100, 1300, 100, 980, "below the first monitor, in the gap: back onto it"},
        {2500, 1300, 2500, 1300, "on the second monitor: unchanged"},
        {5000, 100, 3740, 100, "far right: onto the second monitor"},
        {-3000, 500, -700, 500, "far left: onto the first monitor"},
    };
    for (const auto& c : cases) {
        KS_window_config item;
        item.Left = c.left;
        item.Top = c.top;
        item.Width = 800;
        item.Height = 600;
        FakeForm form;
        // No desktop is passed, so the monitors come from the source set above.
        item.restoreWindow(form);
        EXPECT_EQ(form.left, c.expectLeft) << c.what;
        EXPECT_EQ(form.top, c.expectTop) << c.what;
    }
    // The source is shared by the whole process, so later tests would see the invented monitors
    // without this. The EXPECT checks above do not leave the function on failure; an ASSERT there
    // would skip this line.
    vcl::setWorkAreasSource(saved);
}
