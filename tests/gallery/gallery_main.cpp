// Shows one page of the gallery with the stand-in host's colours and theme,
// or writes it (or every page) to PNG and ends.
//   remarkon_gallery PAGE [--theme N] [--headless] [--screenshot FILE.png]
//   remarkon_gallery --all FOLDER [--theme N]     every page, FOLDER/PAGE.png
#include "Gallery.h"
#include "Gallery_texts.h"

#include "Host.h"
#include "framework/Host_api.h"
#include "platform/dx/Dx_pack.h"
#include "platform/vcl/Screenshot.h"

#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <cwchar>
#include <memory>

namespace gallery {

namespace {

std::vector<Page>& registry()
{
    static std::vector<Page> list;
    return list;
}

std::string narrow(const std::wstring& text) { return std::string(text.begin(), text.end()); }

void pumpPending()
{
    MSG message;
    for (int round = 0; round < 3; ++round) {
        while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
            TranslateMessage(&message);
            DispatchMessageW(&message);
        }
        Sleep(20);
    }
}

// Builds the page on a new form and shows it; null for an unknown name.
std::unique_ptr<vcl::TForm> showPage(const std::string& name)
{
    const auto& all = registry();
    const auto page = std::find_if(all.begin(), all.end(), [&](const Page& p) { return p.name == name; });
    if (page == all.end())
        return nullptr;
    std::unique_ptr<vcl::TForm> form(page->makeForm ? page->makeForm() : new vcl::TForm());
    form->Position = vcl::poDesigned;
    form->setBounds(40, 40, 680, 560);
    form->setText(L"Gallery: " + std::wstring(name.begin(), name.end()));
    page->build(*form);
    ShowWindow(form->Handle(), SW_SHOWNOACTIVATE);
    UpdateWindow(form->Handle());
    pumpPending();
    return form;
}

bool writePage(const std::string& name, const std::wstring& path)
{
    // Each page's time is printed, so that a slow page stands out in the test log.
    const ULONGLONG start = GetTickCount64();
    auto form = showPage(name);
    if (!form) {
        std::fprintf(stderr, "no gallery page \"%s\"\n", name.c_str());
        return false;
    }
    if (!vcl::captureToPng(form->Handle(), path)) {
        std::fprintf(stderr, "the page \"%s\" was not written to %s\n", name.c_str(), narrow(path).c_str());
        return false;
    }
    std::printf("page \"%s\" written to %s in %.1f s\n", name.c_str(), narrow(path).c_str(),
                (GetTickCount64() - start) / 1000.0);
    return true;
}

int usage()
{
    std::fprintf(stderr, "usage: remarkon_gallery PAGE [--theme N] [--headless] [--screenshot FILE.png]\n"
                         "       remarkon_gallery --all FOLDER [--theme N]\npages:");
    for (const Page& page : registry())
        std::fprintf(stderr, " %s", page.name.c_str());
    std::fprintf(stderr, "\n");
    return 2;
}

} // namespace

const std::vector<Page>& pages() { return registry(); }

PageRegistration::PageRegistration(const char* name, PageBuilder build, FormMaker makeForm)
{
    registry().push_back(Page{name, build, makeForm});
}

} // namespace gallery

int wmain(int argc, wchar_t** argv)
{
    std::string page;
    std::wstring screenshot, allFolder;
    bool headless = false;
    int theme = 0;
    for (int i = 1; i < argc; ++i) {
        const std::wstring a = argv[i];
        if (a == L"--theme" && i + 1 < argc)
            theme = _wtoi(argv[++i]);
        else if (a == L"--headless")
            headless = true;
        else if (a == L"--screenshot" && i + 1 < argc)
            screenshot = argv[++i];
        else if (a == L"--all" && i + 1 < argc)
            allFolder = argv[++i];
        else if (a.rfind(L"--", 0) != 0 && page.empty())
            page = gallery::narrow(a);
        else
            return gallery::usage();
    }
    if (page.empty() && allFolder.empty())
        return gallery::usage();

    host::useTheme(theme);
    bindHostApi(host::lookup);
    // Every page reads the host's English texts, as a user of the plugin
    // sees them, not text keys nor the library's built-in defaults.
    if (!gallery::useEnglishTexts()) {
        std::fprintf(stderr, "the gallery's texts (remarkon_data\\lang.en beside it) cannot be read\n");
        return 1;
    }
    dx::initialize();
    int status = 0;
    if (!allFolder.empty()) {
        CreateDirectoryW(allFolder.c_str(), nullptr);
        for (const gallery::Page& p : gallery::pages())
            if (!gallery::writePage(p.name, allFolder + L"\\" + std::wstring(p.name.begin(), p.name.end()) + L".png"))
                status = 1;
    } else if (headless || !screenshot.empty()) {
        if (screenshot.empty())
            screenshot = std::wstring(page.begin(), page.end()) + L".png";
        status = gallery::writePage(page, screenshot) ? 0 : 1;
    } else {
        auto form = gallery::showPage(page);
        if (!form)
            return gallery::usage();
        HWND window = form->Handle();
        MSG message;
        while (IsWindow(window) && GetMessageW(&message, nullptr, 0, 0) > 0) {
            TranslateMessage(&message);
            DispatchMessageW(&message);
        }
    }
    dx::finalize();
    return status;
}
