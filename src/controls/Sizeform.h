// Form bases of the library's dialogs. TSizeForm keeps the client area from
// being sized below a minimum, paints without erasing, tells the library's
// controls while a window is moved or sized, and takes the application's
// typing mode for its edits when it is built.
#pragma once

#include "platform/vcl/Controls.h"

class TKSForm : public vcl::TForm {
public:
    explicit TKSForm(vcl::TComponent* owner = nullptr) : vcl::TForm(owner) {}
};

class TSizeForm : public TKSForm {
public:
    // The message offered to the application's hook when a form is built;
    // its lParam comes back 0 for overwrite typing, anything else for insert.
    static constexpr UINT kInsertModeQuery = 5028;

    // Always built without an owner; whoever makes it destroys it.
    explicit TSizeForm(vcl::TComponent* owner = nullptr);
    ~TSizeForm() override;

    // True while any of these forms is in the system's move or size loop.
    static bool sizeMoveActive;
    // Told of every form just before it is shown; none by default.
    static void (*shownHook)(TSizeForm* form);

    int MinClientWidth = 0;
    int MinClientHeight = 0;

    void AfterConstruction() override;

    // Runs just before the form is shown; a descendant finishes its layout.
    virtual void beforeShow();
    virtual void notifyShown(TSizeForm* form);
    // The typing mode of every library edit and combo box on the form.
    virtual void setEditsInsertMode(bool insert);
    // Makes the control the active one when it and all its parents are
    // visible and enabled; a refusal leaves the focus where it was.
    void safeFocus(vcl::TWinControl* control);

protected:
    void WndProc(vcl::TMessage& message) override;
    void DoShow() override;

private:
    void sizing(WPARAM edge, RECT& proposed);

    bool m_inSizeMove = false;
};
