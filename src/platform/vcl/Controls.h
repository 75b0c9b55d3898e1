// Controls and forms. A control has a parent windowed control, bounds in the
// parent's client area and a message procedure (WndProc); a windowed control
// also owns its window once asked for it. Messages run WndProc, then a
// handler (Dispatch), then the default (the system's window procedure).
#pragma once

#include "platform/vcl/Application.h"
#include "platform/vcl/Canvas.h"
#include "platform/vcl/Classes.h"
#include "platform/vcl/Colors.h"
#include "platform/vcl/Form_placement.h"
#include "platform/vcl/Graphics.h"
#include "platform/vcl/Menus.h"
#include "platform/vcl/Messages.h"

#include <windows.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace vcl {

class TControl;
class TWinControl;

enum TAlign : int { alNone = 0, alTop = 1, alBottom = 2, alLeft = 3, alRight = 4, alClient = 5, alCustom = 6 };

// Room kept around a control aligned with margins.
struct TMargins {
    int Left = 3;
    int Top = 3;
    int Right = 3;
    int Bottom = 3;
};

using TMouseEvent = std::function<void(TControl* sender, TMouseButton button, TShiftState shift, int x, int y)>;
using TMouseMoveEvent = std::function<void(TControl* sender, TShiftState shift, int x, int y)>;
using TMouseWheelEvent =
    std::function<void(TControl* sender, TShiftState shift, int delta, POINT mousePos, bool& handled)>;
using TControlNotifyEvent = std::function<void(TControl* sender)>;
using TKeyEvent = std::function<void(TComponent* sender, WORD& key, TShiftState shift)>;
using TKeyPressEvent = std::function<void(TComponent* sender, wchar_t& key)>;

// ---- The mouse cursor over a control
enum TCursor : int { crDefault = 0, crArrow = -2, crHSplit = -14, crHandPoint = -21, crSizeWE = -9, crSizeAll = -22 };
// The system cursor that stands for the value; null for crDefault.
HCURSOR systemCursor(TCursor cursor);

class TControl : public TComponent {
public:
    explicit TControl(TComponent* owner = nullptr);
    ~TControl() override;

    TWinControl* Parent() const { return m_parent; }
    // Moves the control into the parent's children (last, the top of the
    // z-order); null takes it out.
    virtual void setParent(TWinControl* parent);

    // Sends a message straight to the control's WndProc and answers its result.
    LRESULT Perform(UINT message, WPARAM wParam = 0, LPARAM lParam = 0);
    virtual void WndProc(TMessage& message);

    bool Visible() const { return m_visible; }
    virtual void setVisible(bool visible);
    void Show() { setVisible(true); }
    void Hide() { setVisible(false); }
    // Visible, and so is every parent up to a window of its own.
    bool Showing() const;

    bool Enabled() const { return m_enabled; }
    virtual void setEnabled(bool enabled);

    TColor Color() const { return m_color; }
    // Setting a colour of its own ends taking the parent's.
    void setColor(TColor colour);
    bool ParentColor() const { return m_parentColor; }
    void setParentColor(bool value);

    // A change sends CM_FONTCHANGED and ends taking the parent's font.
    TFont& Font() { return m_font; }
    const TFont& Font() const { return m_font; }
    bool ParentFont() const { return m_parentFont; }
    void setParentFont(bool value);

    virtual std::wstring Text() const { return m_text; }
    // Sends CM_TEXTCHANGED after every change. A control that shows its
    // text in a way of its own takes it here, whoever sets it.
    virtual void setText(const std::wstring& text);
    const std::wstring& Caption() const { return m_text; }
    void setCaption(const std::wstring& text) { setText(text); }


    const std::wstring& Hint() const { return m_hint; }
    void setHint(const std::wstring& hint) { m_hint = hint; }
    bool ShowHint() const { return m_showHint; }
    void setShowHint(bool value);
    bool ParentShowHint() const { return m_parentShowHint; }
    void setParentShowHint(bool value);
    // ShowHint, or the parent's when ParentShowHint holds.
    bool hintEnabled() const;

    TPopupMenu* PopupMenu() const { return m_popupMenu; }
    void setPopupMenu(TPopupMenu* menu) { setReference(m_popupMenu, menu); }

    // A linked control follows the action (ActionChange) and runs it when
    // clicked, in place of OnClick.
    TAction* Action() const { return m_action; }
    void setAction(TAction* action);

    int Left() const { return m_bounds.left; }
    int Top() const { return m_bounds.top; }
    int Width() const { return m_bounds.right - m_bounds.left; }
    int Height() const { return m_bounds.bottom - m_bounds.top; }
    RECT BoundsRect() const { return m_bounds; }
    virtual void setBounds(int left, int top, int width, int height);
    void setLeft(int value) { setBounds(value, Top(), Width(), Height()); }
    void setTop(int value) { setBounds(Left(), value, Width(), Height()); }
    void setWidth(int value) { setBounds(Left(), Top(), value, Height()); }
    void setHeight(int value) { setBounds(Left(), Top(), Width(), value); }
    virtual RECT ClientRect() const { return RECT{0, 0, Width(), Height()}; }
    int ClientWidth() const { return ClientRect().right; }
    int ClientHeight() const { return ClientRect().bottom; }
    // Client coordinates of this control to screen coordinates and back.
    POINT ClientToScreen(POINT point) const;
    POINT ScreenToClient(POINT point) const;

    TAlign Align() const { return m_align; }
    void setAlign(TAlign align);
    bool AlignWithMargins() const { return m_alignWithMargins; }
    void setAlignWithMargins(bool value);
    const TMargins& Margins() const { return m_margins; }
    void setMargins(const TMargins& margins);

    bool AutoSize() const { return m_autoSize; }
    void setAutoSize(bool value);
    // Fits the size to the content when AutoSize is on; nothing here.
    virtual void AdjustSize() {}

    // Asks for a repaint of what is visible of the control.
    virtual void invalidate();
    // Paints the control's invalid area now.
    virtual void Repaint();

    // The mouse button presses go to this control while one is held.
    bool CaptureMouse = true;
    // A left press and release inside runs Click; off for a control that
    // decides its clicks itself.
    bool ClickEvents = true;
    bool MouseInControl() const;

    // The cursor shown while the mouse is over the control (WM_SETCURSOR);
    // crDefault leaves it to the window class. A change shows at once
    // when the mouse is over the control.
    TCursor Cursor() const { return m_cursor; }
    void setCursor(TCursor cursor);

    TNotifyEvent OnClick;
    TNotifyEvent OnDblClick;
    TMouseEvent OnMouseDown;
    TMouseEvent OnMouseUp;
    TMouseMoveEvent OnMouseMove;
    TNotifyEvent OnMouseEnter;
    TNotifyEvent OnMouseLeave;
    TMouseWheelEvent OnMouseWheel;

protected:
    void Notification(TComponent* component, TOperation operation) override;

    // Runs the handler of the message, or DefaultHandler when it has none.
    virtual void Dispatch(TMessage& message);
    virtual void DefaultHandler(TMessage& message);

    // Runs the linked action, or OnClick without one.
    virtual void Click();
    virtual void DblClick();
    // Takes the action's caption, hint, state and visibility; a control that
    // shows an image takes its image too.
    virtual void ActionChange(const TAction& action);
    virtual void MouseDown(TMouseButton button, TShiftState shift, int x, int y);
    virtual void MouseUp(TMouseButton button, TShiftState shift, int x, int y);
    virtual void MouseMove(TShiftState shift, int x, int y);
    virtual void MouseEnter();
    virtual void MouseLeave();
    virtual bool DoMouseWheel(TShiftState shift, int delta, POINT mousePos);

    // A change of a setting that moves aligned controls.
    void RequestAlign();
    // The window the control draws on: its own or its parent's.
    virtual HWND paintWindow() const;

    RECT m_bounds{0, 0, 0, 0};

private:
    friend class TWinControl;
    friend class TForm;
    void mouseButton(TMessage& message, TMouseButton button, bool down, bool doubleClick);
    void fontChanged();
    void takeParentFont();
    // Finds the menu from this control up its parents; false when none has one.
    bool showPopupMenu(TMessage& message);

    TWinControl* m_parent = nullptr;
    bool m_visible = true;
    bool m_enabled = true;
    TColor m_color = clBtnFace;
    bool m_parentColor = false;
    TFont m_font;
    bool m_parentFont = true;
    bool m_takingParentFont = false;
    std::wstring m_text;
    std::wstring m_hint;
    bool m_showHint = false;
    bool m_parentShowHint = true;
    TPopupMenu* m_popupMenu = nullptr;
    TAction* m_action = nullptr;
    TAlign m_align = alNone;
    bool m_alignWithMargins = false;
    TMargins m_margins;
    bool m_autoSize = false;
    bool m_clicked = false;
    TCursor m_cursor = crDefault;
};

// A control with no window of its own: its parent paints it, after its own
// painting and clipped to it, and hands it the mouse over its area.
class TGraphicControl : public TControl {
public:
    explicit TGraphicControl(TComponent* owner = nullptr);

    TCanvas& Canvas() { return m_canvas; }

protected:
    // Draws the control on Canvas(), in its own client coordinates.
    virtual void Paint() {}
    void Dispatch(TMessage& message) override;

private:
    TCanvas m_canvas;
};

// What a windowed control asks the system for when it makes its window.
struct TCreateParams {
    std::wstring caption;
    DWORD style = 0;
    DWORD exStyle = 0;
    int x = 0, y = 0, width = 0, height = 0;
    HWND wndParent = nullptr;
    // A system window class (L"BUTTON") the control is built on; empty for
    // the library's own.
    std::wstring winClassName;
};

using TEnterEvent = TNotifyEvent;

// A windowed control. Its window is made on first need (Handle()), inside its
// parent's window when it has a parent, together with its children's, and
// destroyed with the control.
class TWinControl : public TControl {
public:
    explicit TWinControl(TComponent* owner = nullptr);
    ~TWinControl() override;

    const std::vector<TControl*>& Controls() const { return m_controls; }
    int ControlCount() const { return static_cast<int>(m_controls.size()); }

    HWND Handle();
    bool HandleAllocated() const { return m_handle != nullptr; }
    void DestroyHandle();
    // Makes the window anew with the current settings; the children's
    // windows follow.
    void RecreateWnd();

    std::wstring Text() const override;
    void setBounds(int left, int top, int width, int height) override;
    void setVisible(bool visible) override;
    void setEnabled(bool enabled) override;
    RECT ClientRect() const override;
    void invalidate() override;
    void Repaint() override;

    // A frame of this width in Color around the client area, outside it.
    int BorderWidth() const { return m_borderWidth; }
    void setBorderWidth(int width);
    bool DoubleBuffered = false;
    bool TabStop = false;

    // Places the aligned children in the client area (AdjustClientRect).
    void Realign();
    // The topmost visible, enabled graphic child under the client point.
    TControl* ControlAtPos(POINT point) const;

    // Focus. SetFocus answers whether the control has it afterwards.
    virtual bool CanFocus() const;
    bool Focused() const;
    bool SetFocus();
    // Hands the focus to `target`, a control of the same window tree, as a
    // step inside one piece of work rather than a change of the focused
    // control: neither an exit nor an enter runs. An in-cell editor steps
    // aside this way while its cell is out of view, and takes it back after.
    bool passFocusTo(TWinControl* target);
    // The control of this window tree that has the focus (the form's
    // active control); null when none of its children has it.
    TWinControl* FocusedControl() const;

    TEnterEvent OnEnter;
    TEnterEvent OnExit;
    TKeyEvent OnKeyDown;
    TKeyEvent OnKeyUp;
    TKeyPressEvent OnKeyPress;

    // The window that holds this one when the control has no parent.
    HWND ParentWindow = nullptr;

    // The control that owns the window, when the library made it.
    static TWinControl* fromHandle(HWND window);

protected:
    virtual void CreateParams(TCreateParams& params);
    void WndProc(TMessage& message) override;
    void Dispatch(TMessage& message) override;
    void DefaultHandler(TMessage& message) override;
    // The area the aligned children share; a descendant takes off its frame.
    virtual void AdjustClientRect(RECT& rect) const;
    // The part of BorderWidth kept outside the client area; a control that
    // paints its border itself keeps it inside.
    virtual int nonClientBorder() const { return m_borderWidth; }
    virtual void AlignControls(RECT rect);
    // Paints the control itself into the device context (the system
    // class's painting for a system window).
    virtual void PaintWindow(HDC dc);
    // Paints the graphic children into the context, in z-order.
    void PaintControls(HDC dc);
    virtual void DoEnter();
    virtual void DoExit();
    // Key handling of the focused control; a key or character set to 0
    // goes no further.
    virtual void KeyDown(WORD& key, TShiftState shift);
    virtual void KeyUp(WORD& key, TShiftState shift);
    virtual void KeyPress(wchar_t& key);
    HWND paintWindow() const override { return m_handle; }
    // True when the window was made from a system class.
    bool systemClass() const { return m_systemClass; }

private:
    friend class TControl;
    friend class TForm;
    static LRESULT CALLBACK windowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

    struct WindowDeleter {
        void operator()(HWND window) const;
    };

    void createChildHandles();
    void keyDownMessage(TMessage& message);
    void keyUpMessage(TMessage& message);
    void charMessage(TMessage& message);
    bool routeMouse(TMessage& message);
    void trackMouse(TControl* target);
    void paintHandler(TMessage& message);
    void printSystemWindow(TMessage& message, bool withGraphic);
    void paintBorder(HDC dc);
    void printSystemEdges(HDC dc);
    bool reflect(TMessage& message);
    void ctlColor(TMessage& message);
    void mouseWheel(TMessage& message);
    bool setCursorMessage(TMessage& message);
    TWinControl* root();
    void focusChanged(TWinControl* focused);
    bool changeFocus(TWinControl* focused, bool forced);
    void moveFocusToParent();
    bool containsFocus();

    // The bitmap a double-buffered control paints into, kept from one paint
    // to the next while the client size stays.
    struct PaintBuffer;
    std::unique_ptr<PaintBuffer> m_paintBuffer;
    std::vector<TControl*> m_controls;
    HWND m_handle = nullptr;
    std::unique_ptr<std::remove_pointer_t<HWND>, WindowDeleter> m_window;
    WNDPROC m_defWndProc = nullptr;
    bool m_systemClass = false;
    // Set while DestroyHandle destroys the window: not destroyed from outside.
    bool m_destroyingHandle = false;
    HBRUSH m_brush = nullptr;
    TColor m_brushColor = 0;
    int m_borderWidth = 0;
    bool m_aligning = false;
    TControl* m_captureControl = nullptr;
    // Kept by the root of a window tree only.
    TWinControl* m_activeControl = nullptr;
    int m_exiting = 0;
    TWinControl* m_refocus = nullptr;
};

// A windowed control that paints itself on its canvas.
class TCustomControl : public TWinControl {
public:
    using TWinControl::TWinControl;
    TCanvas& Canvas() { return m_canvas; }

protected:
    virtual void Paint() {}
    void PaintWindow(HDC dc) override;

private:
    TCanvas m_canvas;
};

enum TPosition : int { poDesigned = 0, poDefault = 1, poScreenCenter = 4, poMainFormCenter = 5, poOwnerFormCenter = 6 };
enum TFormBorderStyle : int { bsNone = 0, bsSingle = 1, bsSizeable = 2, bsDialog = 3, bsToolWindow = 4, bsSizeToolWin = 5 };
// Controls other than forms take only bsNone and bsSingle.
using TBorderStyle = TFormBorderStyle;
// Which scroll bars a memo or a grid shows.
enum TScrollStyle : int { ssNone = 0, ssHorizontal = 1, ssVertical = 2, ssBoth = 3 };
enum TBorderIcon : unsigned { biSystemMenu = 1, biMinimize = 2, biMaximize = 4 };
using TBorderIcons = unsigned;
enum TCloseAction : int { caNone = 0, caHide = 1, caFree = 2, caMinimize = 3 };
using TModalResult = int;
constexpr TModalResult mrNone = 0;
constexpr TModalResult mrOk = IDOK;
constexpr TModalResult mrCancel = IDCANCEL;
constexpr TModalResult mrYes = IDYES;
constexpr TModalResult mrNo = IDNO;
using TCloseEvent = std::function<void(TComponent* sender, TCloseAction& action)>;
using TCloseQueryEvent = std::function<void(TComponent* sender, bool& canClose)>;
using TShortCutEvent = std::function<void(WORD key, TShiftState shift, bool& handled)>;

// Every windowed control below `root` that Tab visits, in tab order, depth
// first through nested containers.
std::vector<TWinControl*> tabOrderList(TWinControl* root);
// The next (or previous) control of the list after `current` that can take
// the focus, wrapping; null when none other qualifies.
TWinControl* findNextControl(TWinControl* root, TWinControl* current, bool forward);

// A form: a windowed control with its own frame, hidden until shown. With a
// ParentWindow it is made as a child of that window, unless CreateParams says
// otherwise.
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

    // The control that has, or gets when the form is activated, the focus.
    TWinControl* ActiveControl() const { return FocusedControl(); }
    bool setActiveControl(TWinControl* control);

    TPosition Position = poDefault;
    TFormBorderStyle BorderStyle = bsSizeable;
    // The smallest outer size the user may drag the form to; 0 leaves the
    // system's limit.
    struct SizeConstraints {
        int MinWidth = 0;
        int MinHeight = 0;
    } Constraints;
    TBorderIcons BorderIcons = biSystemMenu | biMinimize | biMaximize;
    // The form sees every key before its focused control does.
    bool KeyPreview = false;

    // Set while shown modally: a value other than mrNone ends ShowModal.
    TModalResult ModalResult = mrNone;
    // Shows the form modally through the UI service; answers ModalResult.
    TModalResult ShowModal();
    bool Modal() const { return m_modal; }
    // Asks OnCloseQuery, then closes as OnClose decides (hidden by default).
    // A modal form's ShowModal ends with mrCancel.
    void Close();
    virtual bool CloseQuery();
    // Deletes the form once the current message is handled.
    void Release();

    TNotifyEvent OnShow;
    TNotifyEvent OnHide;
    TCloseEvent OnClose;
    TCloseQueryEvent OnCloseQuery;
    TShortCutEvent OnShortCut;

    // The modal loop of the system's UI service: the thread's other windows
    // disabled, messages pumped until ModalResult is set and the form may
    // close, then enabling and activation put back.
    TModalResult runModalLoop();

protected:
    void CreateParams(TCreateParams& params) override;
    void Dispatch(TMessage& message) override;
    virtual void DoShow();
    virtual void DoHide();
    virtual void DoClose(TCloseAction& action);
    // Action and menu shortcuts; true when one took the key.
    virtual bool IsShortCut(WORD key, TShiftState shift);
    // Tab, arrows between radio buttons, Enter and Esc for the buttons.
    virtual bool DialogKey(WORD key, TShiftState shift);
    // Hidden as a form that frees itself is, so its edits commit.
    void ownerFreeing() override;

private:
    friend class TWinControl;
    void placeOnShow();
    void dialogKeyMessage(TMessage& message);
    void closeMessage(TMessage& message);
    // Ends a form that frees itself: hidden, then released.
    void hideAndRelease();
    enum class ModalEnd { stays, hides, frees, gone };
    // Asks whether a modal form may close and how it ends.
    ModalEnd closeModal();
    ModalEnd closeUnrefusable();
    void windowGoing();
    // The window that owns this top-level form.
    HWND ownerWindow();

    TWindowState m_windowState = wsNormal;
    bool m_modal = false;
    bool m_placed = false;
    bool m_shown = false;
};

// The form of a control: the root of its window tree when that is a form.
TForm* GetParentForm(TControl* control);

} // namespace vcl
