// The stand-in host executable: loads remarkon.dll from a folder the way the
// host does and shows what it registered. With --headless it prints a report
// instead of showing a window.
//
//   vistrel-standin.exe [--headless] [--plugin-dir DIR] [--language CODE]
//                       [--screenshot FILE.png]
// --screenshot shows the window, writes it to a PNG and closes it.

#include "Host.h"

#include <windows.h>
#include <gdiplus.h>

#include <cstdio>
#include <string>
#include <vector>

namespace {

struct Exports {
    int32_t(VIEWER_CALL* get_api_verion)(const int32_t*, int32_t*) = nullptr;
    viewer::PluginInfo*(VIEWER_CALL* get_plugin_info)(viewer::PluginInfo*) = nullptr;
    void(VIEWER_CALL* on_plugin_load)(int32_t, uint8_t, HWND) = nullptr;
    void(VIEWER_CALL* on_plugin_unload)() = nullptr;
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

std::wstring describe(const viewer::PluginInfo& info, int32_t major, int32_t minor)
{
    auto t = [](const wchar_t* s) { return std::wstring(s ? s : L"(none)"); };
    std::wstring out = L"API " + std::to_wstring(major) + L"." + std::to_wstring(minor) + L"\r\n";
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
    }
    return out;
}

LRESULT CALLBACK windowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_COMMAND:
        if (HIWORD(wParam) == BN_CLICKED && LOWORD(wParam) >= 100)
            host::click(LOWORD(wParam));
        return 0;
    case WM_DESTROY:
        PostQuitMessage(0);
        return 0;
    default:
        return DefWindowProcW(window, message, wParam, lParam);
    }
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
    return CreateWindowW(wc.lpszClassName, L"Vistrel (stand-in host)", WS_OVERLAPPEDWINDOW, CW_USEDEFAULT,
                         CW_USEDEFAULT, 900, 600, nullptr, nullptr, wc.hInstance, nullptr);
}

// One push button per placed ribbon button, then a text pane with the report.
void showPlugin(HWND window, const std::wstring& report)
{
    int x = 8;
    for (int32_t id : host::state().buttonOrder) {
        const auto& b = host::state().buttons[id];
        if (b.group < 0)
            continue;
        HWND button = CreateWindowW(L"BUTTON", b.text.c_str(), WS_CHILD | WS_VISIBLE | BS_PUSHBUTTON, x, 8, 110, 40,
                                    window, reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), nullptr, nullptr);
        EnableWindow(button, b.enabled);
        x += 116;
    }
    CreateWindowW(L"EDIT", report.c_str(), WS_CHILD | WS_VISIBLE | WS_VSCROLL | ES_MULTILINE | ES_READONLY, 8, 60,
                  860, 480, window, nullptr, nullptr, nullptr);
}

int pngEncoder(CLSID* clsid)
{
    UINT count = 0, size = 0;
    Gdiplus::GetImageEncodersSize(&count, &size);
    std::vector<BYTE> buffer(size);
    auto* codecs = reinterpret_cast<Gdiplus::ImageCodecInfo*>(buffer.data());
    Gdiplus::GetImageEncoders(count, size, codecs);
    for (UINT i = 0; i < count; ++i)
        if (wcscmp(codecs[i].MimeType, L"image/png") == 0) {
            *clsid = codecs[i].Clsid;
            return 1;
        }
    return 0;
}

// Paints the window into a bitmap and saves it as PNG.
bool saveScreenshot(HWND window, const std::wstring& path)
{
    ULONG_PTR token = 0;
    Gdiplus::GdiplusStartupInput input;
    if (Gdiplus::GdiplusStartup(&token, &input, nullptr) != Gdiplus::Ok)
        return false;
    bool saved = false;
    {
        RECT r;
        GetWindowRect(window, &r);
        const int w = r.right - r.left, h = r.bottom - r.top;
        HDC screen = GetDC(nullptr);
        HDC memory = CreateCompatibleDC(screen);
        HBITMAP bitmap = CreateCompatibleBitmap(screen, w, h);
        HGDIOBJ old = SelectObject(memory, bitmap);
        HDC source = GetWindowDC(window);
        BitBlt(memory, 0, 0, w, h, source, 0, 0, SRCCOPY);
        ReleaseDC(window, source);
        SelectObject(memory, old);
        Gdiplus::Bitmap image(bitmap, nullptr);
        CLSID png;
        saved = pngEncoder(&png) && image.Save(path.c_str(), &png, nullptr) == Gdiplus::Ok;
        DeleteObject(bitmap);
        DeleteDC(memory);
        ReleaseDC(nullptr, screen);
    }
    Gdiplus::GdiplusShutdown(token);
    return saved;
}

void pumpPendingMessages()
{
    MSG msg;
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
    }
}

} // namespace

int wmain(int argc, wchar_t** argv)
{
    bool headless = false;
    std::wstring screenshot;
    std::wstring pluginDir = exeFolder();
    for (int i = 1; i < argc; ++i) {
        const std::wstring a = argv[i];
        if (a == L"--headless")
            headless = true;
        else if (a == L"--plugin-dir" && i + 1 < argc)
            pluginDir = argv[++i];
        else if (a == L"--screenshot" && i + 1 < argc)
            screenshot = argv[++i];
        else if (a == L"--language" && i + 1 < argc)
            host::state().language = argv[++i];
    }

    HWND window = createMainWindow();
    int result = 0;
    {
        Library plugin(pluginDir + L"\\remarkon.dll");
        if (!plugin.get()) {
            fprintf(stderr, "cannot load %s\\remarkon.dll (error %lu)\n", utf8(pluginDir).c_str(), GetLastError());
            return 2;
        }
        Exports e;
        plugin.bind(e.get_api_verion, "get_api_verion");
        plugin.bind(e.get_plugin_info, "get_plugin_info");
        plugin.bind(e.on_plugin_load, "on_plugin_load");
        plugin.bind(e.on_plugin_unload, "on_plugin_unload");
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
        viewer::PluginInfo info = {};
        e.get_plugin_info(&info);
        e.on_plugin_load(1, 0, window);

        const std::wstring report = describe(info, pluginVersion[0], pluginVersion[1]);
        if (headless) {
            printf("%s\n", utf8(report).c_str());
        } else if (!screenshot.empty()) {
            showPlugin(window, report);
            ShowWindow(window, SW_SHOW);
            UpdateWindow(window);
            for (int i = 0; i < 10; ++i) { // let the window manager map and paint it
                pumpPendingMessages();
                Sleep(50);
            }
            if (!saveScreenshot(window, screenshot))
                result = 5;
        } else {
            showPlugin(window, report);
            ShowWindow(window, SW_SHOW);
            MSG msg;
            while (GetMessageW(&msg, nullptr, 0, 0) > 0) {
                TranslateMessage(&msg);
                DispatchMessageW(&msg);
            }
        }
        e.on_plugin_unload();
    }
    if (IsWindow(window))
        DestroyWindow(window);
    printf("unloaded\n");
    return result;
}
