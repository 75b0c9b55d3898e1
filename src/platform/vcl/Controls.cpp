#include "platform/vcl/Controls.h"

#include <algorithm>

namespace vcl {

namespace {

const wchar_t kWindowClass[] = L"RemarkonControl";

HINSTANCE moduleInstance()
{
    HMODULE module = nullptr;
    GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                       reinterpret_cast<LPCWSTR>(&moduleInstance), &module);
    return module;
}

void registerWindowClass(WNDPROC procedure)
{
    static const bool registered = [procedure] {
        WNDCLASSEXW wc{};
        wc.cbSize = sizeof wc;
        wc.style = CS_DBLCLKS;
        wc.lpfnWndProc = procedure;
        wc.hInstance = moduleInstance();
        wc.hCursor = LoadCursorW(nullptr, reinterpret_cast<LPCWSTR>(IDC_ARROW));
        wc.lpszClassName = kWindowClass;
        return RegisterClassExW(&wc) != 0 || GetLastError() == ERROR_CLASS_ALREADY_EXISTS;
    }();
    (void)registered;
}

template <class T>
void eraseOne(std::vector<T*>& list, T* item)
{
    auto it = std::find(list.begin(), list.end(), item);
    if (it != list.end())
        list.erase(it);
}

} // namespace

// ---- TComponent

TComponent::TComponent(TComponent* owner)
{
    if (owner)
        owner->insertComponent(this);
}

TComponent::~TComponent()
{
    while (!m_components.empty())
        delete m_components.back(); // removes itself from the list
    if (m_owner)
        m_owner->removeComponent(this);
}

void TComponent::insertComponent(TComponent* component)
{
    m_components.push_back(component);
    component->m_owner = this;
}

void TComponent::removeComponent(TComponent* component)
{
    eraseOne(m_components, component);
    component->m_owner = nullptr;
}

void TPopupMenu::Popup(int, int) {}

// ---- TControl

TControl::TControl(TComponent* owner) : TComponent(owner) {}

TControl::~TControl() { setParent(nullptr); }

void TControl::setParent(TWinControl* parent)
{
    if (parent == m_parent)
        return;
    auto* self = dynamic_cast<TWinControl*>(this);
    if (m_parent) {
        eraseOne(m_parent->m_controls, this);
        if (self)
            self->DestroyHandle(); // its window lived inside the old parent's
    }
    m_parent = parent;
    if (parent)
        parent->m_controls.push_back(this);
}

void TControl::setColor(TColor colour)
{
    Color = colour;
    ParentColor = false;
    invalidate();
}

void TControl::setText(const std::wstring& text) { m_text = text; }

void TControl::setBounds(int left, int top, int width, int height)
{
    m_bounds = RECT{left, top, left + width, top + height};
    invalidate();
}

void TControl::invalidate()
{
    if (m_parent && m_parent->HandleAllocated()) {
        RECT r = m_bounds;
        InvalidateRect(m_parent->m_handle, &r, TRUE);
    }
}

// ---- TWinControl

void TWinControl::WindowDeleter::operator()(HWND window) const
{
    if (IsWindow(window))
        DestroyWindow(window);
}

TWinControl::TWinControl(TComponent* owner) : TControl(owner) {}

TWinControl::~TWinControl()
{
    // Child controls go with their parent, last first.
    while (!m_controls.empty())
        delete m_controls.back();
    DestroyHandle();
}

HWND TWinControl::Handle()
{
    if (m_handle)
        return m_handle;
    registerWindowClass(&TWinControl::windowProc);
    TCreateParams params;
    params.caption = Text();
    params.x = Left();
    params.y = Top();
    params.width = Width();
    params.height = Height();
    CreateParams(params);
    HWND window = CreateWindowExW(params.exStyle, kWindowClass, params.caption.c_str(), params.style, params.x,
                                  params.y, params.width, params.height, params.wndParent, nullptr,
                                  moduleInstance(), this);
    if (window) {
        m_handle = window;
        m_window.reset(window);
    }
    return m_handle;
}

void TWinControl::DestroyHandle()
{
    m_window.reset(); // WM_NCDESTROY clears m_handle
    m_handle = nullptr;
}

void TWinControl::CreateParams(TCreateParams& params)
{
    params.style = WS_CLIPCHILDREN | WS_CLIPSIBLINGS;
    if (Parent()) {
        params.style |= WS_CHILD;
        params.wndParent = Parent()->Handle();
    } else if (ParentWindow) {
        params.style |= WS_CHILD;
        params.wndParent = ParentWindow;
    }
}

void TWinControl::setText(const std::wstring& text)
{
    TControl::setText(text);
    if (m_handle)
        SetWindowTextW(m_handle, text.c_str());
}

void TWinControl::setBounds(int left, int top, int width, int height)
{
    TControl::setBounds(left, top, width, height);
    if (m_handle)
        SetWindowPos(m_handle, nullptr, left, top, width, height, SWP_NOZORDER | SWP_NOACTIVATE);
}

void TWinControl::invalidate()
{
    if (m_handle)
        InvalidateRect(m_handle, nullptr, TRUE);
}

LRESULT TWinControl::WndProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_MOVE || message == WM_SIZE) {
        RECT r{};
        GetWindowRect(m_handle, &r);
        if (HWND parent = GetAncestor(m_handle, GA_PARENT); parent && (GetWindowLongW(m_handle, GWL_STYLE) & WS_CHILD))
            MapWindowPoints(nullptr, parent, reinterpret_cast<POINT*>(&r), 2);
        m_bounds = r;
    }
    return DefWindowProcW(m_handle, message, wParam, lParam);
}

LRESULT CALLBACK TWinControl::windowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_NCCREATE) {
        auto* self = static_cast<TWinControl*>(reinterpret_cast<CREATESTRUCTW*>(lParam)->lpCreateParams);
        SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(self));
        self->m_handle = window;
    }
    auto* self = reinterpret_cast<TWinControl*>(GetWindowLongPtrW(window, GWLP_USERDATA));
    if (!self)
        return DefWindowProcW(window, message, wParam, lParam);
    if (message == WM_NCDESTROY) {
        SetWindowLongPtrW(window, GWLP_USERDATA, 0);
        self->m_window.release();
        self->m_handle = nullptr;
        return DefWindowProcW(window, message, wParam, lParam);
    }
    return self->WndProc(message, wParam, lParam);
}

// ---- TForm

TForm::TForm(TComponent* owner) : TWinControl(owner) { m_bounds = RECT{0, 0, 320, 240}; }

void TForm::CreateParams(TCreateParams& params)
{
    TWinControl::CreateParams(params);
    params.style |= WS_OVERLAPPEDWINDOW;
    params.exStyle |= WS_EX_CONTROLPARENT;
    if (Position != poDesigned && !params.wndParent) {
        params.x = CW_USEDEFAULT;
        params.y = CW_USEDEFAULT;
    }
}

void TForm::setWindowState(TWindowState state)
{
    m_windowState = state;
    if (!HandleAllocated() || !IsWindowVisible(Handle()))
        return;
    ShowWindow(Handle(), state == wsMaximized ? SW_MAXIMIZE : state == wsMinimized ? SW_MINIMIZE : SW_RESTORE);
}

} // namespace vcl
