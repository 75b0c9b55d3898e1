// Components, controls and forms: an owner owns and frees its components, a
// windowed control holds its children and, once asked for, its own window.
#pragma once

#include "platform/vcl/Colors.h"
#include "platform/vcl/Form_placement.h"

#include <windows.h>

#include <cstdint>
#include <memory>
#include <string>
#include <typeinfo>
#include <vector>

namespace vcl {

// True when the object is of exactly class T (not a descendant).
template <class T, class U>
bool isExactly(const U* object)
{
    return object && typeid(*object) == typeid(T);
}

// True when the object is of class T or descends from it.
template <class T, class U>
bool inheritsFrom(const U* object)
{
    return dynamic_cast<const T*>(object) != nullptr;
}

// Deleting a component deletes the components it owns, last added first.
class TComponent {
public:
    explicit TComponent(TComponent* owner = nullptr);
    virtual ~TComponent();

    TComponent(const TComponent&) = delete;
    TComponent& operator=(const TComponent&) = delete;

    // Runs once the most derived constructor has finished; see create().
    virtual void AfterConstruction() {}

    TComponent* Owner() const { return m_owner; }
    const std::vector<TComponent*>& Components() const { return m_components; }

    std::wstring Name;
    intptr_t Tag = 0;

private:
    void insertComponent(TComponent* component);
    void removeComponent(TComponent* component);

    TComponent* m_owner = nullptr;
    std::vector<TComponent*> m_components;
};

// Builds an object and then runs its AfterConstruction, as every component
// that relies on it must be built.
template <class T, class... Args>
T* create(Args&&... args)
{
    T* object = new T(std::forward<Args>(args)...);
    try {
        object->AfterConstruction();
    } catch (...) {
        delete object;
        throw;
    }
    return object;
}

class TWinControl;
class TPopupMenu;

class TControl : public TComponent {
public:
    explicit TControl(TComponent* owner = nullptr);
    ~TControl() override;

    TWinControl* Parent() const { return m_parent; }
    // Moves the control into the parent's children (last); null takes it out.
    void setParent(TWinControl* parent);

    // Setting a colour of its own ends taking the parent's.
    void setColor(TColor colour);

    const std::wstring& Text() const { return m_text; }
    virtual void setText(const std::wstring& text);
    const std::wstring& Hint() const { return m_hint; }
    void setHint(const std::wstring& hint) { m_hint = hint; }

    virtual int Left() const { return m_bounds.left; }
    virtual int Top() const { return m_bounds.top; }
    virtual int Width() const { return m_bounds.right - m_bounds.left; }
    virtual int Height() const { return m_bounds.bottom - m_bounds.top; }
    virtual void setBounds(int left, int top, int width, int height);
    RECT ClientRect() const { return RECT{0, 0, Width(), Height()}; }

    // Asks for a repaint of what is visible of the control.
    virtual void invalidate();

    TColor Color = clBtnFace;
    bool ParentColor = false;
    bool Enabled = true;
    TPopupMenu* PopupMenu = nullptr;

protected:
    RECT m_bounds{0, 0, 0, 0};

private:
    TWinControl* m_parent = nullptr;
    std::wstring m_text;
    std::wstring m_hint;
};

// What a windowed control asks the system for when it makes its window.
struct TCreateParams {
    std::wstring caption;
    DWORD style = 0;
    DWORD exStyle = 0;
    int x = 0, y = 0, width = 0, height = 0;
    HWND wndParent = nullptr;
};

// A windowed control. Its window is made on first need (Handle()), inside its
// parent's window when it has a parent, and destroyed with the control.
// Messages reach WndProc, which a descendant overrides and ends by calling the
// inherited one.
class TWinControl : public TControl {
public:
    explicit TWinControl(TComponent* owner = nullptr);
    ~TWinControl() override;

    const std::vector<TControl*>& Controls() const { return m_controls; }

    HWND Handle();
    bool HandleAllocated() const { return m_handle != nullptr; }
    void DestroyHandle();

    void setText(const std::wstring& text) override;
    void setBounds(int left, int top, int width, int height) override;
    void invalidate() override;

    // The window that holds this one when the control has no parent.
    HWND ParentWindow = nullptr;

protected:
    virtual void CreateParams(TCreateParams& params);
    virtual LRESULT WndProc(UINT message, WPARAM wParam, LPARAM lParam);

private:
    friend class TControl;
    static LRESULT CALLBACK windowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

    struct WindowDeleter {
        void operator()(HWND window) const;
    };

    std::vector<TControl*> m_controls;
    HWND m_handle = nullptr;
    std::unique_ptr<std::remove_pointer_t<HWND>, WindowDeleter> m_window;
};

enum TPosition : int { poDesigned = 0, poDefault = 1, poScreenCenter = 4, poMainFormCenter = 5, poOwnerFormCenter = 6 };

// A form: a windowed control with its own frame. With a ParentWindow it is
// made as a child of that window, unless CreateParams says otherwise.
class TForm : public TWinControl, public FormPlacement {
public:
    explicit TForm(TComponent* owner = nullptr);

    int Left() const override { return TControl::Left(); }
    int Top() const override { return TControl::Top(); }
    int Width() const override { return TControl::Width(); }
    int Height() const override { return TControl::Height(); }
    void setLeft(int value) override { setBounds(value, Top(), Width(), Height()); }
    void setTop(int value) override { setBounds(Left(), value, Width(), Height()); }
    void setWidth(int value) override { setBounds(Left(), Top(), value, Height()); }
    void setHeight(int value) override { setBounds(Left(), Top(), Width(), value); }
    void setWindowState(TWindowState state) override;
    HWND windowHandle() const override { return const_cast<TForm*>(this)->Handle(); }

    TWindowState WindowState() const { return m_windowState; }

    TPosition Position = poDefault;

protected:
    void CreateParams(TCreateParams& params) override;

private:
    TWindowState m_windowState = wsNormal;
};

// A component with a caption and a hint: menu items and actions.
class TCaptionedComponent : public TComponent {
public:
    using TComponent::TComponent;
    const std::wstring& Caption() const { return m_caption; }
    void setCaption(const std::wstring& caption) { m_caption = caption; }
    const std::wstring& Hint() const { return m_hint; }
    void setHint(const std::wstring& hint) { m_hint = hint; }

private:
    std::wstring m_caption;
    std::wstring m_hint;
};

class TMenuItem : public TCaptionedComponent {
public:
    using TCaptionedComponent::TCaptionedComponent;
};

class TAction : public TCaptionedComponent {
public:
    using TCaptionedComponent::TCaptionedComponent;
};

class TPopupMenu : public TComponent {
public:
    using TComponent::TComponent;
    // Shows the menu at the screen point.
    virtual void Popup(int x, int y);
};

class TComboBox : public TWinControl {
public:
    using TWinControl::TWinControl;
    std::vector<std::wstring> Items;
};

class TStringGrid : public TWinControl {
public:
    using TWinControl::TWinControl;
};

} // namespace vcl
