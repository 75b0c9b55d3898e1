// Actions: one command's caption, hint, image, state and shortcut kept in one
// place. Controls and menu items linked to an action show what it shows and
// run it when clicked; a form runs the shortcut of an enabled action of its
// action lists.
#pragma once

#include "platform/vcl/Classes.h"
#include "platform/vcl/Messages.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace vcl {

class TImageList;

// A key with its modifiers: the virtual key in the low byte.
using TShortCut = uint16_t;
constexpr TShortCut scShift = 0x2000;
constexpr TShortCut scCtrl = 0x4000;
constexpr TShortCut scAlt = 0x8000;
TShortCut ShortCut(WORD key, TShiftState shift);

using TNotifyEvent = std::function<void(TComponent* sender)>;

class TActionList;

class TAction : public TComponent {
public:
    using Follower = std::function<void(const TAction& action)>;

    using TComponent::TComponent;
    ~TAction() override;

    // Every setter tells the linked clients when the value changes.
    const std::wstring& Caption() const { return m_caption; }
    void setCaption(const std::wstring& caption);
    const std::wstring& Hint() const { return m_hint; }
    void setHint(const std::wstring& hint);
    bool Enabled() const { return m_enabled; }
    void setEnabled(bool enabled);
    bool Visible() const { return m_visible; }
    void setVisible(bool visible);
    int ImageIndex() const { return m_imageIndex; }
    void setImageIndex(int index);
    TShortCut ShortCut() const { return m_shortCut; }
    void setShortCut(TShortCut cut);

    TActionList* ActionList() const { return m_list; }
    void setActionList(TActionList* list);

    TNotifyEvent OnExecute;

    // Runs OnExecute when the action is enabled and has one; true when it ran.
    virtual bool Execute();

    // `client` follows the action: `follow` runs now and after every change,
    // until unlink or until either of the two is destroyed.
    void link(TComponent* client, Follower follow);
    void unlink(TComponent* client);

protected:
    void Notification(TComponent* component, TOperation operation) override;

private:
    struct Client {
        TComponent* component;
        Follower follow;
    };
    void changed();

    std::wstring m_caption;
    std::wstring m_hint;
    bool m_enabled = true;
    bool m_visible = true;
    int m_imageIndex = -1;
    TShortCut m_shortCut = 0;
    TActionList* m_list = nullptr;
    std::vector<Client> m_clients;
};

// The actions of a form, in the order they joined; it owns none of them.
class TActionList : public TComponent {
public:
    using TComponent::TComponent;
    ~TActionList() override;

    int Count() const { return static_cast<int>(m_actions.size()); }
    TAction* Actions(int index) const { return m_actions.at(static_cast<size_t>(index)); }

    TImageList* Images() const { return m_images; }
    void setImages(TImageList* images);

    // Runs the first enabled action with this shortcut; false when none ran,
    // so the key goes on to the focused control.
    bool IsShortCut(TShortCut cut);

protected:
    void Notification(TComponent* component, TOperation operation) override;

private:
    friend class TAction;
    std::vector<TAction*> m_actions;
    TImageList* m_images = nullptr;
};

} // namespace vcl
