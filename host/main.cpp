// The stand-in host executable: loads remarkon.dll from a folder the way the
// host does and shows what it registered beside a plain 3-D view of a model.
// With --headless it prints a report instead of showing a window.
//
//   vistrel-standin.exe [--headless] [--plugin-dir DIR] [--language CODE] [--theme N]
//                       [--model FILE.xml] [--script FILE] [--screenshot FILE.png]
// --theme gives the host's theme (0 white, the default, 1 blue, 2 dark) and
// its GUI colours.
// --model loads a model file of this host as the host loads an IFC file.
// --script runs host actions from a file, one a line, then closes. The steps
// run from a timer, so they go on while the plugin waits in a modal loop (a
// message box, a dialog) that a step opened; the run ends after the last step
// once no step waits any more.
//     model FILE        load a model
//     click X Y         left click in the view (selects, places labels)
//     context X Y       right click in the view: the plugin fills the menu
//     choose TEXT       choose the entry of the last context menu with that text
//     button TEXT       click the ribbon button or menu entry with that text
//     event NAME        fire an event the plugin registered (on_draw, ...)
//     plugin DLL STATE  from now on report another plugin, such as syncora.dll,
//                       in that load state when the plugin asks for its status
//                       (0 and 1: not loaded)
//     window CAPTION    wait (up to 20 s) for a window of that caption; the
//                       steps below act on it
//     press NAME        click the control of the window's form with that
//                       component Name, or else the control with that text
//                       ('&' marks left out), such as a message box's "OK"
//     type TEXT         type the text, each character into the control that has
//                       the focus when it arrives
//     typepath PATH     type the whole path of PATH (%VARIABLES% expanded;
//                       %SCRIPT_FOLDER% is the script's folder) the same way,
//                       as a user answers a file or folder dialog
//     drag NAME X1 Y1 X2 Y2  drag with the left button over the named control,
//                       between two points of its client area
//     key KEY           press a key: Enter, Esc, Tab, Space, Up, F2, A,
//                       Ctrl+S, Shift+Tab, Alt+F4, ...
//                       (both wait up to 20 s while no window has the focus,
//                       as a window that is still opening may not have it yet)
//     read              print the window's caption and the texts it shows
//     cells NAME        print the cells of the window's grid of that component
//                       Name as a screen reader reads them, one row a line
//     closed            wait (up to 20 s) until the window is gone
//     capture FILE      write the window's screen area, as the user sees it, to a PNG
//     screenshot FILE   write the host window, with the plugin's windows over it (also
//                       where they reach past it), to a PNG
//     screenshot        the same, now, to the --screenshot file (nothing without one)
//     resize W H        give the window that outer size, as a drag of its corner does
//     move X Y          put the window's top left corner at that point of the host
//                       window's client area, as a drag of its caption does
//     save              save the project: the plugin writes its sub-files
//     subfile NAME      print the project sub-file of that name as UTF-8 text
//     subfiles          print the names of the project's sub-files
//     labels            draw the view and print the 3-D labels the plugin drew
//     report            print the report
//     unload            unload the plugin, as the host does when it closes
//     file PATH         print the file (%VARIABLES% expanded), or say it is missing
//     remove PATH       delete the file when it exists
//     newfolder PATH    make PATH an empty folder, deleting what it held
//     files PATH        print the files under the folder with their sizes
//     clipboard PATH    put the file's UTF-8 text, without its last line end, on
//                       the clipboard, as a person copies text from elsewhere
// The host's open-file dialog is the system's open dialog, which the steps
// answer like any other window.
// A step that fails prints why; the plugin's open windows are then closed
// and the run ends with exit code 7.
// --screenshot shows the window, writes it (with the plugin's windows over
// it) to a PNG, prints the report after a script and the path, and closes it.

#include "Host.h"
#include "Ribbon.h"
#include "View_window.h"
#include "Window_steps.h"

#include <windows.h>
#include <gdiplus.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <cwctype>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

namespace {

struct Exports {
    int32_t(VIEWER_CALL* get_api_verion)(const int32_t*, int32_t*) = nullptr;
    viewer::PluginInfo*(VIEWER_CALL* get_plugin_info)(viewer::PluginInfo*) = nullptr;
    void(VIEWER_CALL* on_plugin_load)(int32_t, uint8_t, HWND) = nullptr;
    void(VIEWER_CALL* on_plugin_unload)() = nullptr;
    bool(VIEWER_CALL* on_model_load_v2)(uint8_t) = nullptr;
    void(VIEWER_CALL* on_model_save_v2)() = nullptr;
};

class Library {
public:
    explicit Library(const std::wstring& path) : m_module(LoadLibraryW(path.c_str())) {}
    ~Library()
    {
        if (m_module)
            FreeLibrary(m_module);
    }
    Library(const Library&) = delete;
    Library& operator=(const Library&) = delete;

    HMODULE get() const { return m_module; }

    template <class T>
    void bind(T& pointer, const char* name) const
    {
        pointer = reinterpret_cast<T>(GetProcAddress(m_module, name));
    }

private:
    HMODULE m_module;
};

std::wstring exeFolder()
{
    wchar_t path[MAX_PATH * 4] = {};
    GetModuleFileNameW(nullptr, path, static_cast<DWORD>(std::size(path)));
    std::wstring p(path);
    return p.substr(0, p.rfind(L'\\'));
}

std::string utf8(const std::wstring& w)
{
    if (w.empty())
        return std::string();
    const int n = WideCharToMultiByte(CP_UTF8, 0, w.c_str(), static_cast<int>(w.size()), nullptr, 0, nullptr, nullptr);
    std::string out(static_cast<size_t>(n), '\0');
    WideCharToMultiByte(CP_UTF8, 0, w.c_str(), static_cast<int>(w.size()), &out[0], n, nullptr, nullptr);
    return out;
}

std::wstring widen(const std::string& s)
{
    if (s.empty())
        return std::wstring();
    const int n = MultiByteToWideChar(CP_UTF8, 0, s.data(), static_cast<int>(s.size()), nullptr, 0);
    std::wstring out(static_cast<size_t>(n), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, s.data(), static_cast<int>(s.size()), &out[0], n);
    return out;
}

// The number the plugin shows on its topics button: the first caption that
// ends in a number in brackets. Empty when none does.
std::wstring topicCountFromRibbon()
{
    for (int32_t id : host::state().buttonOrder) {
        const std::wstring& text = host::state().buttons[id].text;
        const size_t open = text.rfind(L" (");
        if (open == std::wstring::npos || text.size() < open + 4 || text.back() != L')')
            continue;
        const std::wstring number = text.substr(open + 2, text.size() - open - 3);
        if (!number.empty() && std::all_of(number.begin(), number.end(), [](wchar_t c) { return iswdigit(c); }))
            return number;
    }
    return std::wstring();
}

// What the host has: the model, its selection, the plugin's topics and
// whether the project waits to be saved.
std::wstring status()
{
    const auto& state = host::state();
    std::wstring out = L"model: ";
    if (state.modelPath.empty()) {
        out += L"none";
    } else {
        size_t selected = 0;
        for (const auto& o : state.objects)
            selected += o.selected ? 1 : 0;
        out += state.modelPath.substr(state.modelPath.find_last_of(L"\\/") + 1) + L" (" +
               std::to_wstring(state.objects.size()) + L" objects, " + std::to_wstring(selected) + L" selected)";
    }
    const std::wstring topics = topicCountFromRibbon();
    out += L"\r\ntopics: " + (topics.empty() ? std::wstring(L"?") : topics);
    if (state.needSaveVlf || state.needSaveChanges)
        out += L"\r\nunsaved changes";
    return out + L"\r\n\r\n";
}

std::wstring hex(uint64_t value)
{
    wchar_t text[24];
    swprintf(text, std::size(text), L"0x%llx", static_cast<unsigned long long>(value));
    return text;
}

// The other plugins the host reports, and every message the plugin sent them
// as the record came: its code, the reserved field and the three slots.
std::wstring otherPlugins()
{
    std::wstring out;
    const auto& state = host::state();
    if (!state.plugins.empty())
        out += L"\r\n\r\nother plugins:";
    for (const auto& [dll, status] : state.plugins)
        out += L"\r\n  " + dll + L" (state " + std::to_wstring(status.state) + L")";
    if (!state.sentMessages.empty())
        out += L"\r\n\r\nmessages to plugins:";
    for (const auto& [dll, message] : state.sentMessages)
        out += L"\r\n  to " + dll + L": code " + std::to_wstring(message.code) + L", reserved " +
               std::to_wstring(message.reserved) + L", slots " + hex(message.slot[0]) + L" " + hex(message.slot[1]) +
               L" " + hex(message.slot[2]);
    return out;
}

std::wstring describe(const viewer::PluginInfo& info, int32_t major, int32_t minor)
{
    auto t = [](const wchar_t* s) { return std::wstring(s ? s : L"(none)"); };
    std::wstring out = status() + L"API " + std::to_wstring(major) + L"." + std::to_wstring(minor) + L"\r\n";
    out += L"name: " + t(info.displayName) + L"\r\ncompany: " + t(info.company) + L"\r\nweb: " + t(info.webPage) +
           L"\r\ne-mail: " + t(info.email) + L"\r\ndescription: " + t(info.description) + L"\r\nfolder: " +
           t(info.pluginFolder) + L"\r\n\r\nevents:";
    for (const auto& [name, cb] : host::state().events)
        out += L" " + std::wstring(name.begin(), name.end());
    out += L"\r\n\r\nribbon groups:";
    for (const auto& g : host::state().groups)
        out += L" \"" + g + L"\"";
    out += L"\r\nbuttons:";
    for (int32_t id : host::state().buttonOrder) {
        const auto& b = host::state().buttons[id];
        out += L"\r\n  " + std::to_wstring(id) + L" " + b.text + (b.enabled ? L"" : L" (disabled)");
        if (b.group < 0)
            out += L" [not in a group]";
        for (int32_t child : b.children)
            out += child ? L"\r\n      > " + host::state().buttons[child].text : L"\r\n      > ----";
    }
    return out + otherPlugins();
}

// The main window's parts and what the report is made from.
struct Shell {
    HWND window = nullptr;
    HWND view = nullptr;
    HWND report = nullptr;
    viewer::PluginInfo info = {};
    int32_t version[2] = {0, 0};
    Exports exports;

    std::wstring reportText() const { return describe(info, version[0], version[1]); }
};

Shell g_shell;

void refreshShell()
{
    ribbon::refresh();
    if (g_shell.report) {
        const std::wstring text = g_shell.reportText();
        const int length = GetWindowTextLengthW(g_shell.report);
        std::wstring shown(static_cast<size_t>(length) + 1, L'\0');
        GetWindowTextW(g_shell.report, &shown[0], length + 1);
        shown.resize(static_cast<size_t>(length));
        if (shown != text)
            SetWindowTextW(g_shell.report, text.c_str());
    }
    if (g_shell.view)
        view::redrawIfAsked(g_shell.view);
}

constexpr int kClientWidth = 1000;
constexpr int kClientHeight = 660;
constexpr int kViewWidth = 620;

LRESULT CALLBACK windowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_COMMAND:
        ribbon::onCommand(window, wParam, lParam);
        return 0;
    case WM_DRAWITEM:
        if (ribbon::onDrawItem(reinterpret_cast<const DRAWITEMSTRUCT*>(lParam)))
            return TRUE;
        break;
    case WM_TIMER: // the plugin changes its buttons and asks for redraws at any time
        refreshShell();
        return 0;
    case WM_DESTROY:
        PostQuitMessage(0);
        return 0;
    default:
        break;
    }
    return DefWindowProcW(window, message, wParam, lParam);
}

HWND createMainWindow()
{
    WNDCLASSW wc = {};
    wc.lpfnWndProc = windowProc;
    wc.hInstance = GetModuleHandleW(nullptr);
    wc.hCursor = LoadCursor(nullptr, IDC_ARROW);
    wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1);
    wc.lpszClassName = L"VistrelStandIn";
    RegisterClassW(&wc);
    RECT frame = {0, 0, kClientWidth, kClientHeight};
    AdjustWindowRect(&frame, WS_OVERLAPPEDWINDOW, FALSE);
    return CreateWindowW(wc.lpszClassName, L"Vistrel (stand-in host)", WS_OVERLAPPEDWINDOW, CW_USEDEFAULT,
                         CW_USEDEFAULT, frame.right - frame.left, frame.bottom - frame.top, nullptr, nullptr,
                         wc.hInstance, nullptr);
}

// The ribbon; under it the 3-D view and, beside it, a text pane with the report.
void showPlugin(HWND window)
{
    const int top = 16 + ribbon::create(window, 8, 8);
    const int height = kClientHeight - top - 8;
    g_shell.view = view::create(window, 8, top, kViewWidth, height);
    RECT client;
    GetClientRect(g_shell.view, &client);
    auto& rect = host::state().viewRect;
    rect[0] = rect[1] = 0;
    rect[2] = client.right;
    rect[3] = client.bottom;
    g_shell.report = CreateWindowW(L"EDIT", g_shell.reportText().c_str(),
                                   WS_CHILD | WS_VISIBLE | WS_VSCROLL | ES_MULTILINE | ES_READONLY, 16 + kViewWidth,
                                   top, kClientWidth - kViewWidth - 24, height, window, nullptr, nullptr, nullptr);
    SendMessageW(g_shell.report, WM_SETFONT, reinterpret_cast<WPARAM>(GetStockObject(DEFAULT_GUI_FONT)), FALSE);
    SetTimer(window, 1, 250, nullptr);
}

// Writes the host window's screen area, with the plugin's windows over it,
// to a PNG: read from the screen when there is a display.
bool saveScreenshot(HWND window, const std::wstring& path)
{
    return steps::captureWithWindowsOver(window, path, GetEnvironmentVariableW(L"REMARKON_DISPLAY", nullptr, 0) > 0);
}

// GDI+ for the ribbon's images, for as long as the window lives.
class GdiplusSession {
public:
    GdiplusSession()
    {
        Gdiplus::GdiplusStartupInput input;
        if (Gdiplus::GdiplusStartup(&m_token, &input, nullptr) != Gdiplus::Ok)
            m_token = 0;
    }
    ~GdiplusSession()
    {
        ribbon::destroy();
        if (m_token)
            Gdiplus::GdiplusShutdown(m_token);
    }
    GdiplusSession(const GdiplusSession&) = delete;
    GdiplusSession& operator=(const GdiplusSession&) = delete;

private:
    ULONG_PTR m_token = 0;
};

void pumpPendingMessages()
{
    MSG msg;
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
    }
}

// A model file loaded as the host loads one, then the plugin told.
bool loadModel(const std::wstring& path)
{
    std::wstring error;
    if (!host::loadModel(path, error)) {
        fprintf(stderr, "%s\n", utf8(error).c_str());
        return false;
    }
    if (g_shell.exports.on_model_load_v2)
        g_shell.exports.on_model_load_v2(0);
    if (g_shell.view)
        InvalidateRect(g_shell.view, nullptr, FALSE);
    refreshShell();
    return true;
}

// Shows the host window for a picture, below the plugin's windows already
// open, as they stood over it.
void showAndSettle(HWND window)
{
    ShowWindow(window, SW_SHOWNOACTIVATE);
    SetWindowPos(window, HWND_BOTTOM, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    UpdateWindow(window);
    for (int i = 0; i < 10; ++i) { // let the window manager map and paint it
        pumpPendingMessages();
        Sleep(50);
    }
}

int32_t buttonWithText(const std::wstring& text, const std::vector<int32_t>& among)
{
    for (int32_t id : among)
        if (host::state().buttons[id].text == text)
            return id;
    return 0;
}

// A script runs one step at a time from a thread timer, so its steps go on
// while a step that called the plugin waits in a modal loop (a message box,
// a dialog, a menu): the loop dispatches the timer, and the next steps answer
// the window. The run ends when the last step is done and no step waits.
struct ScriptRun {
    struct Line {
        int number = 0;
        std::wstring text;
    };
    std::vector<Line> lines;
    size_t next = 0;
    bool headless = false;
    int depth = 0;         // steps in progress, nested by modal loops
    bool hostBusy = false; // the host itself pumps messages: no step starts
    bool failed = false;
    bool finished = false;
    DWORD waitingSince = 0;
    DWORD failedAt = 0;
    HWND picked = nullptr; // the window the window steps act on
    std::vector<int32_t> menu;
    std::wstring screenshot; // the --screenshot file
    bool screenshotTaken = false;
    bool unloaded = false;
    // What a type step has still to type, a character a tick: a person's keys
    // reach whatever has the focus when each arrives, so a key that opens an
    // editor sends the next ones into it.
    std::wstring typing;
    size_t typingLine = 0;
};

ScriptRun g_run;

void typeNextCharacter();

// How long a step waits for a window, the focus or a window to close before
// it fails: only a fault takes that long, however busy the machine.
constexpr DWORD kWindowWait = 60000;

// Calls into the plugin, which may run a modal loop; steps may run meanwhile.
template <class F>
auto intoPlugin(F&& call)
{
    struct Open {
        bool saved = g_run.hostBusy;
        Open() { g_run.hostBusy = false; }
        ~Open() { g_run.hostBusy = saved; }
    } open;
    return call();
}

// After a failure the plugin's open windows are closed, so that the modal
// loops the steps wait in end and the run can end.
BOOL CALLBACK closeIfPlugins(HWND window, LPARAM)
{
    if (window != g_shell.window && IsWindowVisible(window))
        PostMessageW(window, WM_CLOSE, 0, 0);
    return TRUE;
}

void closePluginWindows() { EnumThreadWindows(GetCurrentThreadId(), &closeIfPlugins, 0); }

bool failStep(const ScriptRun::Line& line, const std::string& why)
{
    fprintf(stderr, "script line %d (%s): %s\n", line.number, utf8(line.text).c_str(), why.c_str());
    fflush(stderr);
    g_run.failed = true;
    g_run.failedAt = GetTickCount();
    return false;
}

std::wstring expanded(const std::wstring& path)
{
    wchar_t out[MAX_PATH * 2];
    const DWORD n = ExpandEnvironmentStringsW(path.c_str(), out, MAX_PATH * 2);
    return n > 0 && n <= MAX_PATH * 2 ? std::wstring(out) : path;
}

// The folder the host started in. The system's file dialogs move the
// current folder while they browse, so relative paths are taken from here.
const std::wstring g_startFolder = [] {
    wchar_t folder[MAX_PATH * 2];
    const DWORD n = GetCurrentDirectoryW(MAX_PATH * 2, folder);
    return n > 0 && n < MAX_PATH * 2 ? std::wstring(folder) : std::wstring();
}();

std::wstring fullPath(const std::wstring& path)
{
    const bool rooted = !path.empty() && (path[0] == L'\\' || path[0] == L'/' || (path.size() > 1 && path[1] == L':'));
    const bool relative = !rooted && !g_startFolder.empty();
    const std::wstring anchored = relative ? g_startFolder + L"\\" + path : path;
    wchar_t out[MAX_PATH * 2];
    const DWORD n = GetFullPathNameW(anchored.c_str(), MAX_PATH * 2, out, nullptr);
    return n > 0 && n < MAX_PATH * 2 ? std::wstring(out) : anchored;
}

// An empty folder at `path`, whatever an earlier run left there. A drive's
// root is never emptied.
bool freshFolder(const std::wstring& path)
{
    namespace fs = std::filesystem;
    const fs::path folder(fullPath(path));
    if (path.empty() || !folder.has_relative_path())
        return false;
    std::error_code error;
    fs::remove_all(folder, error);
    fs::create_directories(folder, error);
    return fs::is_directory(folder, error) && fs::is_empty(folder, error);
}

// The files under `path`, one a line with its size, by their paths inside it.
bool listFiles(const std::wstring& path, std::wstring& listing)
{
    namespace fs = std::filesystem;
    const fs::path folder(fullPath(path));
    std::error_code error;
    if (!fs::is_directory(folder, error))
        return false;
    std::vector<std::wstring> lines;
    for (fs::recursive_directory_iterator it(folder, error), end; !error && it != end; it.increment(error))
        if (it->is_regular_file(error))
            lines.push_back(L"  " + it->path().lexically_relative(folder).make_preferred().wstring() + L" (" +
                            std::to_wstring(it->file_size(error)) + L" bytes)\n");
    std::sort(lines.begin(), lines.end());
    listing.clear();
    for (const std::wstring& line : lines)
        listing += line;
    return true;
}

// The clipboard opened by `owner` for as long as the object lives.
struct OpenClipboardScope {
    explicit OpenClipboardScope(HWND owner) : open(OpenClipboard(owner) != FALSE) {}
    ~OpenClipboardScope()
    {
        if (open)
            CloseClipboard();
    }
    OpenClipboardScope(const OpenClipboardScope&) = delete;
    OpenClipboardScope& operator=(const OpenClipboardScope&) = delete;
    bool open;
};

// The clipboard holds `text` alone; false when it could not be set.
bool putOnClipboard(HWND owner, const std::wstring& text)
{
    const OpenClipboardScope clipboard(owner);
    if (!clipboard.open || !EmptyClipboard())
        return false;
    const size_t bytes = (text.size() + 1) * sizeof(wchar_t);
    HGLOBAL memory = GlobalAlloc(GMEM_MOVEABLE, bytes);
    if (!memory)
        return false;
    if (void* to = GlobalLock(memory)) {
        memcpy(to, text.c_str(), bytes);
        GlobalUnlock(memory);
        // The clipboard owns the memory once it took it.
        if (SetClipboardData(CF_UNICODETEXT, memory))
            return true;
    }
    GlobalFree(memory);
    return false;
}

// The file's UTF-8 text without the line end an editor leaves at its end.
bool readTextFile(const std::wstring& path, std::wstring& text)
{
    std::ifstream in(path.c_str(), std::ios::binary);
    if (!in)
        return false;
    std::ostringstream bytes;
    bytes << in.rdbuf();
    text = widen(bytes.str());
    while (!text.empty() && (text.back() == L'\n' || text.back() == L'\r'))
        text.pop_back();
    return true;
}

// Steps on files and on the plugin's life; false when the command is none of them.
bool runFileOrLifeStep(const std::wstring& command, const std::wstring& argument,
                       const std::function<bool(const std::string&)>& fail, bool& ok)
{
    ok = true;
    if (command == L"unload") {
        if (g_run.unloaded) {
            ok = fail("the plugin is unloaded already");
            return true;
        }
        intoPlugin([&] { g_shell.exports.on_plugin_unload(); return 0; });
        g_run.unloaded = true;
        // The host calls nothing of an unloaded plugin, nor reads its texts.
        host::state().events.clear();
        g_shell.info = {};
        printf("unloaded by the script\n");
    } else if (command == L"file") {
        const std::wstring path = expanded(argument);
        std::ifstream in(path.c_str(), std::ios::binary);
        if (!in) {
            printf("file %s: missing\n", utf8(path).c_str());
        } else {
            std::ostringstream text;
            text << in.rdbuf();
            printf("file %s:\n%s\n", utf8(path).c_str(), text.str().c_str());
        }
    } else if (command == L"remove") {
        DeleteFileW(expanded(argument).c_str());
    } else if (command == L"newfolder") {
        if (!freshFolder(expanded(argument)))
            ok = fail("the folder could not be made empty");
    } else if (command == L"clipboard") {
        std::wstring text;
        if (!readTextFile(expanded(argument), text))
            ok = fail("the file could not be read");
        else if (!putOnClipboard(g_shell.window, text))
            ok = fail("the clipboard could not be set");
        else
            printf("clipboard: %d characters\n", static_cast<int>(text.size()));
    } else if (command == L"files") {
        const std::wstring path = expanded(argument);
        std::wstring listing;
        if (!listFiles(path, listing))
            printf("files in %s: no such folder\n", utf8(path).c_str());
        else
            printf("files in %s:\n%s", utf8(path).c_str(), utf8(listing).c_str());
    } else {
        return false;
    }
    return true;
}

// One step; false when it failed (the reason is printed).
bool runStep(const ScriptRun::Line& line)
{
    const size_t blank = line.text.find(L' ');
    const std::wstring command = line.text.substr(0, blank);
    const std::wstring argument =
        blank == std::wstring::npos ? L"" : line.text.substr(line.text.find_first_not_of(L' ', blank));
    auto fail = [&](const std::string& why) { return failStep(line, why); };
    int x = 0, y = 0;
    const bool point = swscanf(argument.c_str(), L"%d %d", &x, &y) == 2;
    bool ok = true;
    if (runFileOrLifeStep(command, argument, fail, ok)) {
        if (!ok)
            return false;
    } else if (command == L"resize" && point) {
        if (!IsWindow(g_run.picked))
            return fail("no window was picked");
        SetWindowPos(g_run.picked, nullptr, 0, 0, x, y, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    } else if (command == L"move" && point) {
        if (!IsWindow(g_run.picked))
            return fail("no window was picked");
        POINT corner{x, y};
        ClientToScreen(g_shell.window, &corner);
        SetWindowPos(g_run.picked, nullptr, corner.x, corner.y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    } else if (command == L"screenshot" && argument.empty()) {
        if (g_run.screenshot.empty() || g_run.headless)
            return true; // nothing asked for
        if (!IsWindowVisible(g_shell.window))
            showAndSettle(g_shell.window);
        refreshShell();
        for (int i = 0; i < 4; ++i) {
            pumpPendingMessages();
            Sleep(50);
        }
        if (!saveScreenshot(g_shell.window, g_run.screenshot))
            return fail("the screenshot was not written");
        g_run.screenshotTaken = true;
        printf("screenshot: %s\n", utf8(g_run.screenshot).c_str());
    } else if (command == L"plugin") {
        wchar_t dll[MAX_PATH] = {};
        int loadState = 0;
        if (swscanf(argument.c_str(), L"%259ls %d", dll, &loadState) != 2)
            return fail("a plugin step needs a DLL name and a state");
        host::state().plugins[dll].state = loadState;
    } else if (command == L"model") {
        if (!intoPlugin([&] { return loadModel(argument); }))
            return fail("the model did not load");
    } else if (command == L"click" && point) {
        intoPlugin([&] { view::click(g_shell.view, x, y); return 0; });
    } else if (command == L"context" && point) {
        g_run.menu = intoPlugin([&] { return view::contextEntries(); });
        std::wstring offered;
        for (int32_t id : g_run.menu)
            offered += L" \"" + host::state().buttons[id].text + L"\"";
        printf("context menu:%s\n", utf8(offered.empty() ? L" (empty)" : offered).c_str());
    } else if (command == L"choose") {
        const int32_t id = buttonWithText(argument, g_run.menu);
        if (!id)
            return fail("no such entry in the last context menu");
        intoPlugin([&] { return host::click(id); });
    } else if (command == L"button") {
        const int32_t id = buttonWithText(argument, host::state().buttonOrder);
        if (!id)
            return fail("no button with that text");
        intoPlugin([&] { return host::click(id); });
    } else if (command == L"event") {
        if (!intoPlugin([&] { return host::fire(utf8(argument)); }))
            return fail("the plugin registered no such event");
    } else if (command == L"press") {
        if (!steps::press(g_run.picked, argument))
            return fail(g_run.picked ? "no control of that name or text is shown" : "no window was picked");
    } else if (command == L"type" || command == L"typepath") {
        if (!GetFocus())
            return fail("no control has the focus");
        g_run.typing = command == L"type" ? argument : fullPath(expanded(argument));
        g_run.typingLine = g_run.next - 1;
        typeNextCharacter();
    } else if (command == L"cells") {
        // What the grid shows once the input posted before has been handled:
        // a step runs from a timer, which comes only after what was posted,
        // and anything that posted in turn is handled here.
        pumpPendingMessages();
        std::wstring rows;
        if (!steps::gridCells(g_run.picked, argument, rows))
            return fail(g_run.picked ? "no grid of that name is shown" : "no window was picked");
        printf("grid %s:\n%s", utf8(argument).c_str(), utf8(rows).c_str());
    } else if (command == L"key") {
        if (!steps::pressKey(argument))
            return fail("unknown key, or no window has the focus");
    } else if (command == L"read") {
        if (!IsWindow(g_run.picked))
            return fail("the picked window is gone");
        std::wstring caption(256, L'\0');
        caption.resize(static_cast<size_t>(GetWindowTextW(g_run.picked, &caption[0], 256)));
        printf("window \"%s\" says:\n%s\n", utf8(caption).c_str(), utf8(steps::windowTexts(g_run.picked)).c_str());
    } else if (command == L"screenshot" || command == L"capture") {
        if (g_run.headless && command == L"screenshot")
            return fail("a screenshot needs the window (run without --headless)");
        HWND window = command == L"screenshot" ? g_shell.window : g_run.picked;
        if (!IsWindow(window))
            return fail("no window was picked");
        if (!IsWindowVisible(g_shell.window) && !g_run.headless)
            showAndSettle(g_shell.window);
        refreshShell();
        for (int i = 0; i < 4; ++i) {
            pumpPendingMessages();
            Sleep(50);
        }
        const bool fromScreen = !g_run.headless && GetEnvironmentVariableW(L"REMARKON_DISPLAY", nullptr, 0) > 0;
        if (command == L"screenshot" ? !steps::captureWithWindowsOver(window, argument, fromScreen)
                                     : !steps::captureArea(window, argument, fromScreen))
            return fail("the screenshot was not written");
    } else if (command == L"save") {
        if (!g_shell.exports.on_model_save_v2)
            return fail("the plugin does not save with the project");
        intoPlugin([&] { g_shell.exports.on_model_save_v2(); return 0; });
    } else if (command == L"subfiles") {
        printf("sub-files:\n");
        for (const auto& [name, bytes] : host::state().subFiles)
            printf("  %s (%d bytes)\n", utf8(name).c_str(), static_cast<int>(bytes.size()));
    } else if (command == L"subfile") {
        const auto found = host::state().subFiles.find(argument);
        if (found == host::state().subFiles.end())
            return fail("the project has no sub-file of that name");
        const std::vector<uint8_t>& bytes = found->second;
        printf("sub-file \"%s\":\n%.*s\n", utf8(argument).c_str(), static_cast<int>(bytes.size()),
               reinterpret_cast<const char*>(bytes.data()));
    } else if (command == L"drag") {
        wchar_t name[128] = {};
        POINT from{}, to{};
        if (swscanf(argument.c_str(), L"%127ls %ld %ld %ld %ld", name, &from.x, &from.y, &to.x, &to.y) != 5)
            return fail("a drag needs a name and two points");
        if (!steps::drag(g_run.picked, name, from, to))
            return fail(g_run.picked ? "no control of that name is shown" : "no window was picked");
    } else if (command == L"labels") {
        // A draw of the view as the host makes one, hidden window or not.
        host::state().drawnLabels.clear();
        host::state().drawnLines.clear();
        host::state().drawnImages.clear();
        intoPlugin([] { return host::fire("on_draw"); });
        const auto& drawn = host::state().drawnLabels;
        printf("labels drawn: %d\n", static_cast<int>(drawn.size()));
        for (const auto& label : drawn)
            printf("  label \"%s\" / \"%s\"\n", utf8(label.line1).c_str(), utf8(label.line2).c_str());
    } else if (command == L"report") {
        printf("%s\n", utf8(g_shell.reportText()).c_str());
    } else {
        return fail("unknown action");
    }
    fflush(stdout);
    return true;
}

// A key or text step waits while no window has the focus; true while it waits.
// Past the wait the step runs and says why it fails.
bool waitingForFocus(const std::wstring& command)
{
    const bool focused = command == L"key" ? GetFocus() || GetActiveWindow() : GetFocus() != nullptr;
    if (focused || (g_run.waitingSince && GetTickCount() - g_run.waitingSince > kWindowWait)) {
        g_run.waitingSince = 0;
        return false;
    }
    if (!g_run.waitingSince)
        g_run.waitingSince = GetTickCount();
    return true;
}

void typeNextCharacter()
{
    const wchar_t c = g_run.typing.front();
    g_run.typing.erase(0, 1);
    if (!steps::typeCharacter(c)) {
        g_run.typing.clear();
        failStep(g_run.lines[g_run.typingLine], "no control has the focus");
    }
}

// A step that waits for a window (or for the focus): true while it waits or
// once it is done.
bool windowStepDone(const ScriptRun::Line& line)
{
    const size_t blank = line.text.find(L' ');
    const std::wstring command = line.text.substr(0, blank);
    if (command == L"type" || command == L"typepath" || command == L"key")
        return waitingForFocus(command);
    if (command != L"window" && command != L"closed")
        return false;
    const std::wstring argument =
        blank == std::wstring::npos ? L"" : line.text.substr(line.text.find_first_not_of(L' ', blank));
    HWND found = command == L"window" ? steps::findWindow(argument) : nullptr;
    const bool done = command == L"window" ? found != nullptr : !IsWindow(g_run.picked) || !IsWindowVisible(g_run.picked);
    if (done) {
        g_run.picked = found;
        g_run.waitingSince = 0;
        ++g_run.next;
    } else if (!g_run.waitingSince) {
        g_run.waitingSince = GetTickCount();
    } else if (GetTickCount() - g_run.waitingSince > kWindowWait) {
        failStep(line, command == L"window"
                           ? "no window with that caption appeared (shown: " + utf8(steps::shownCaptions()) + ")"
                           : "the window stayed open");
    }
    return true;
}

void CALLBACK scriptTick(HWND, UINT, UINT_PTR, DWORD)
{
    if (g_run.hostBusy || g_run.finished)
        return;
    steps::releaseKeys(); // the keys of the last step were handled before this tick
    if (g_run.failed) {
        if (g_run.depth == 0 || GetTickCount() - g_run.failedAt > kWindowWait)
            g_run.finished = true;
        else
            closePluginWindows();
    } else if (!g_run.typing.empty()) {
        // The last character was handled, with all it posted, before this tick.
        typeNextCharacter();
    } else if (g_run.next >= g_run.lines.size()) {
        g_run.finished = g_run.depth == 0;
    } else if (!windowStepDone(g_run.lines[g_run.next])) {
        const ScriptRun::Line& line = g_run.lines[g_run.next++];
        g_run.hostBusy = true;
        ++g_run.depth;
        runStep(line);
        --g_run.depth;
        g_run.hostBusy = false;
        refreshShell();
    }
}

// Runs the host actions of a script; false at the first one that fails.
bool runScript(const std::wstring& path, bool headless, const std::wstring& screenshot)
{
    std::ifstream in(path.c_str(), std::ios::binary);
    if (!in) {
        fprintf(stderr, "cannot read the script %s\n", utf8(path).c_str());
        return false;
    }
    g_run = ScriptRun();
    g_run.headless = headless;
    const std::wstring script = fullPath(path);
    SetEnvironmentVariableW(L"SCRIPT_FOLDER", script.substr(0, script.find_last_of(L"\\/")).c_str());
    g_run.screenshot = screenshot;
    std::string raw;
    int number = 0;
    while (std::getline(in, raw)) {
        ++number;
        std::wstring line = widen(raw);
        while (!line.empty() && iswspace(line.back()))
            line.pop_back();
        line.erase(0, line.find_first_not_of(L" \t"));
        if (!line.empty() && line[0] != L'#')
            g_run.lines.push_back({number, line});
    }
    // The timer keeps the loop turning until the last tick says the run ended.
    const UINT_PTR timer = SetTimer(nullptr, 0, 30, &scriptTick);
    MSG msg;
    while (!g_run.finished && GetMessageW(&msg, nullptr, 0, 0) > 0) {
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
    }
    KillTimer(nullptr, timer);
    steps::releaseKeys();
    return !g_run.failed;
}

} // namespace

int wmain(int argc, wchar_t** argv)
{
    bool headless = false;
    std::wstring screenshot;
    std::wstring model;
    std::wstring script;
    std::wstring pluginDir = exeFolder();
    int32_t theme = 0;
    for (int i = 1; i < argc; ++i) {
        const std::wstring a = argv[i];
        if (a == L"--headless")
            headless = true;
        else if (a == L"--plugin-dir" && i + 1 < argc)
            pluginDir = fullPath(argv[++i]);
        else if (a == L"--screenshot" && i + 1 < argc)
            screenshot = argv[++i];
        else if (a == L"--language" && i + 1 < argc)
            host::state().language = argv[++i];
        else if (a == L"--theme" && i + 1 < argc)
            theme = _wtoi(argv[++i]);
        else if (a == L"--model" && i + 1 < argc)
            model = argv[++i];
        else if (a == L"--script" && i + 1 < argc)
            script = argv[++i];
    }

    host::useTheme(theme);
    host::state().showsOpenDialog = true;
    GdiplusSession gdiplus;
    HWND window = createMainWindow();
    int result = 0;
    {
        Library plugin(pluginDir + L"\\remarkon.dll");
        if (!plugin.get()) {
            fprintf(stderr, "cannot load %s\\remarkon.dll (error %lu)\n", utf8(pluginDir).c_str(), GetLastError());
            return 2;
        }
        Exports& e = g_shell.exports;
        plugin.bind(e.get_api_verion, "get_api_verion");
        plugin.bind(e.get_plugin_info, "get_plugin_info");
        plugin.bind(e.on_plugin_load, "on_plugin_load");
        plugin.bind(e.on_plugin_unload, "on_plugin_unload");
        plugin.bind(e.on_model_load_v2, "on_model_load_v2");
        plugin.bind(e.on_model_save_v2, "on_model_save_v2");
        if (!e.get_api_verion || !e.get_plugin_info || !e.on_plugin_load || !e.on_plugin_unload) {
            fprintf(stderr, "remarkon.dll lacks an export\n");
            return 3;
        }
        const int32_t hostVersion[2] = {5, 49};
        int32_t pluginVersion[2] = {0, 0};
        if (!e.get_api_verion(hostVersion, pluginVersion)) {
            fprintf(stderr, "remarkon.dll refused the host version\n");
            return 4;
        }
        e.get_plugin_info(&g_shell.info);
        g_shell.version[0] = pluginVersion[0];
        g_shell.version[1] = pluginVersion[1];
        g_shell.window = window;
        e.on_plugin_load(1, 0, window);
        showPlugin(window);

        if (!model.empty() && !loadModel(model))
            result = 6;
        else if (!script.empty())
            result = runScript(script, headless, screenshot) ? 0 : 7;

        if (result != 0) {
            // the reason is printed already
        } else if (headless) {
            printf("%s\n", utf8(g_shell.reportText()).c_str());
        } else if (!screenshot.empty() && g_run.screenshotTaken) {
            printf("%s\n", utf8(g_shell.reportText()).c_str());
        } else if (!screenshot.empty()) {
            showAndSettle(window);
            refreshShell();
            pumpPendingMessages();
            if (!script.empty())
                printf("%s\n", utf8(g_shell.reportText()).c_str());
            if (saveScreenshot(window, screenshot))
                printf("screenshot: %s\n", utf8(screenshot).c_str());
            else
                result = 5;
        } else if (script.empty()) {
            ShowWindow(window, SW_SHOW);
            MSG msg;
            while (GetMessageW(&msg, nullptr, 0, 0) > 0) {
                TranslateMessage(&msg);
                DispatchMessageW(&msg);
            }
        }
        if (!g_run.unloaded)
            e.on_plugin_unload();
    }
    if (IsWindow(window))
        DestroyWindow(window);
    printf("unloaded\n");
    return result;
}
