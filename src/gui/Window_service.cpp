#include "plugin/Window_service.h"

#include "gui/Forms.h"
#include "gui/dialogs/Gui_color.h"
#include "gui/window/Gui_topics.h"
#include "gui/dialogs/Gui_user.h"
#include "plugin/Plugin.h"
#include "platform/vcl/Std_ctrls.h"

#include <memory>
#include <utility>

namespace gui {
namespace {

// The plugin's windows: the topics window lives in _frm_topics.
class PluginWindows : public ::WindowService {
public:
    bool topicsWindowExists() override { return _frm_topics != nullptr; }
    void createTopicsWindow(Plugin& plugin) override
    {
        if (!_frm_topics)
            _frm_topics = new Tfrm_topics(&plugin);
    }
    void destroyTopicsWindow() override
    {
        // Forgotten first: nothing reaches the window while it goes. Its
        // dialogs hear of the end while it is whole, so that their exits may
        // still reach it.
        Tfrm_topics* window = _frm_topics;
        _frm_topics = nullptr;
        vcl::destroy(window);
    }
    HWND topicsWindowHandle() override { return _frm_topics ? _frm_topics->Handle() : nullptr; }
    void refreshTopics(bool selectLastComment) override
    {
        if (_frm_topics)
            _frm_topics->refreshTopics(selectLastComment);
    }
    bool selectTopic(Topic* topic) override { return _frm_topics && _frm_topics->selectTopic(topic); }
    bool topicsWindowVisible() override
    {
        return _frm_topics && _frm_topics->HandleAllocated() && IsWindowVisible(_frm_topics->Handle());
    }
    bool topicsWindowMinimized() override
    {
        return _frm_topics && _frm_topics->HandleAllocated() && IsIconic(_frm_topics->Handle());
    }
    void showTopicsWindow() override
    {
        if (_frm_topics)
            _frm_topics->Show();
    }
    void restoreTopicsWindow() override
    {
        if (_frm_topics)
            ShowWindow(_frm_topics->Handle(), SW_RESTORE);
    }
    void bringTopicsWindowToFront() override
    {
        if (!_frm_topics)
            return;
        BringWindowToTop(_frm_topics->Handle());
        SetForegroundWindow(_frm_topics->Handle());
    }
    void applyHostColors() override
    {
        if (_frm_topics)
            _frm_topics->applyHostColors();
    }
    void forgetTopics() override
    {
        if (_frm_topics)
            _frm_topics->forgetTopics();
    }
    void commitPendingEdit() override
    {
        if (_frm_topics)
            _frm_topics->commitPendingEdit();
    }
    void holdPendingEdit() override
    {
        if (_frm_topics)
            _frm_topics->holdPendingEdit();
    }

    // ---- The colour form and the user dialog
    void destroyColorForm() override
    {
        vcl::destroy(std::exchange(_frm_color, nullptr));
    }
    bool chooseColor(Plugin& plugin, uint32_t& color) override
    {
        if (!_frm_color)
            _frm_color = new Tfrm_color(&plugin);
        return _frm_color->choose(plugin.hostWindow, color);
    }
    void destroyCommandDialogs() override { vcl::destroy(std::exchange(m_commandDialogs, nullptr)); }
    int showUserDialog(Plugin& plugin, bool& editEverything) override
    {
        auto dialog = vcl::hold<Tfrm_user>(&plugin, commandDialogs());
        dialog->cbx_adnim->setChecked(editEverything);
        const int result = dialog->ShowModal();
        if (!dialog)
            return vcl::mrCancel;
        editEverything = dialog->cbx_adnim->Checked();
        return result;
    }

private:
    // One owner of the ribbon's dialogs, as the topics window owns its own:
    // the unload frees it, and a dialog open then with it.
    vcl::TComponent* commandDialogs()
    {
        if (!m_commandDialogs)
            m_commandDialogs = new vcl::TComponent(nullptr);
        return m_commandDialogs;
    }

    vcl::TComponent* m_commandDialogs = nullptr;
};

} // namespace
} // namespace gui

WindowService& ownWindows()
{
    static gui::PluginWindows windows;
    return windows;
}
