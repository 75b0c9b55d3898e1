#include "gui/Window_service.h"

namespace gui {
namespace {

class NoWindows : public WindowService {
public:
    bool topicsWindowExists() override { return false; }
    void createTopicsWindow(Plugin&) override {}
    void destroyTopicsWindow() override {}
    HWND topicsWindowHandle() override { return nullptr; }
    void refreshTopics(bool) override {}
    bool selectTopic(Topic*) override { return false; }
    bool topicsWindowVisible() override { return false; }
    bool topicsWindowMinimized() override { return false; }
    void showTopicsWindow() override {}
    void restoreTopicsWindow() override {}
    void bringTopicsWindowToFront() override {}
    void applyHostColors() override {}
    void resetPictureView() override {}
    void destroyColorForm() override {}
};

NoWindows g_none;
WindowService* g_current = &g_none;

} // namespace

bool WindowService::chooseColor(Plugin&, uint32_t&) { return false; }

int WindowService::showUserDialog(Plugin&, bool&) { return 0; }

WindowService& windowService() { return *g_current; }

WindowService* setWindowService(WindowService* replacement)
{
    WindowService* previous = g_current;
    g_current = replacement ? replacement : &g_none;
    return previous == &g_none ? nullptr : previous;
}

} // namespace gui
