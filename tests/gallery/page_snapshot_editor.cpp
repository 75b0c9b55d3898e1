// The page "snapshot-editor": the snapshot editor over a picture of a small
// house, with an ellipse, a rectangle, an arrow and a text drawn on it by
// mouse and keyboard input, the rectangle tool chosen last. The page
// "snapshot-editor-tip" is the same with the mouse resting on the Undo item
// and its tip shown.
#include "Gallery.h"
#include "Gallery_texts.h"

#include "controls/Interactive_canvas.h"
#include "gui/editor/Editor_view.h"
#include "platform/dx/Dx_bar.h"
#include "platform/dx/Gp_canvas.h"
#include "platform/png/Png_image.h"
#include "platform/vcl/Hint_window.h"

#include <windows.h>

#include <cstdio>

namespace {

vcl::MemoryStream housePicture()
{
    dx::TdxGPCanvas c(720, 400);
    const dx::GpPen none{0, 1.0f, dx::GpDash::solid, 0};
    c.clear(RGB(205, 225, 245), 255);
    c.polygon({{0, 300}, {720, 300}, {720, 400}, {0, 400}}, RGB(150, 175, 120), 255, none);
    c.polygon({{220, 170}, {500, 170}, {500, 320}, {220, 320}}, RGB(225, 215, 195), 255, none);
    c.polygon({{200, 175}, {360, 80}, {520, 175}}, RGB(160, 80, 60), 255, none);
    c.polygon({{330, 240}, {380, 240}, {380, 320}, {330, 320}}, RGB(110, 80, 50), 255, none);
    c.polygon({{250, 200}, {300, 200}, {300, 240}, {250, 240}}, RGB(140, 180, 220), 255, none);
    c.polygon({{420, 200}, {470, 200}, {470, 240}, {420, 240}}, RGB(140, 180, 220), 255, none);
    const auto png = c.png();
    return png ? vcl::MemoryStream(png->bytes()) : vcl::MemoryStream();
}

TEditorView* g_editor = nullptr;

vcl::TForm* makeEditor()
{
    const vcl::MemoryStream picture = housePicture();
    g_editor = new TEditorView(nullptr, &picture, &picture);
    return g_editor;
}

void drag(HWND canvas, POINT from, POINT to)
{
    SendMessageW(canvas, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(from.x, from.y));
    SendMessageW(canvas, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM((from.x + to.x) / 2, (from.y + to.y) / 2));
    SendMessageW(canvas, WM_LBUTTONUP, 0, MAKELPARAM(to.x, to.y));
}

void buildEditor(vcl::TForm& form)
{
    auto& editor = static_cast<TEditorView&>(form);
    gallery::useEnglishTexts(false);
    editor.setTexts(0);
    editor.setWindowState(vcl::wsNormal);
    RECT frame{0, 0, 961, 536};
    AdjustWindowRectEx(&frame, GetWindowLongW(editor.Handle(), GWL_STYLE), FALSE,
                       GetWindowLongW(editor.Handle(), GWL_EXSTYLE));
    editor.setBounds(20, 20, frame.right - frame.left, frame.bottom - frame.top);
    editor.Show();
    UpdateWindow(editor.Handle());

    HWND canvas = editor.canvasView->Handle();
    const RECT d = editor.displayRect();
    auto at = [&](int x, int y) { return POINT{d.left + x, d.top + y}; };
    editor.colorCombo->setColor(vcl::clRed);
    editor.buttonEllipse->Click();
    drag(canvas, at(230, 60), at(490, 190));
    editor.colorCombo->setColor(RGB(0, 0, 255));
    editor.buttonArrow->Click();
    drag(canvas, at(600, 80), at(400, 250));
    editor.buttonText->Click();
    drag(canvas, at(520, 40), at(700, 60));
    for (wchar_t c : std::wstring(L"Check the door frame"))
        SendMessageW(canvas, WM_CHAR, c, 1);
    SendMessageW(canvas, WM_CHAR, 13, 1);
    editor.colorCombo->setColor(RGB(0, 160, 0));
    editor.buttonRectangle->Click();
    drag(canvas, at(320, 230), at(390, 330));
    editor.bar->invalidate();
    UpdateWindow(editor.Handle());
}

// The mouse brought to rest on the item, as a user does, and held there
// until the tip shows.
void restOn(TEditorView& editor, TdxBarItem* item)
{
    const RECT r = editor.bar->itemRect(item);
    POINT p{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
    POINT screen = p;
    ClientToScreen(editor.bar->Handle(), &screen);
    SetCursorPos(screen.x, screen.y);
    SendMessageW(editor.bar->Handle(), WM_MOUSEMOVE, 0, MAKELPARAM(p.x, p.y));
    vcl::HintManager& hints = vcl::HintManager::instance();
    // However busy the machine, the tip comes long before a minute: past
    // that only a fault would hold the gallery, and the page goes without it.
    const ULONGLONG giveUp = GetTickCount64() + 60000;
    MSG message;
    while (!hints.showing()) {
        if (GetTickCount64() >= giveUp) {
            std::fprintf(stderr, "the tip over the editor's item did not show within a minute\n");
            return;
        }
        while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
            TranslateMessage(&message);
            DispatchMessageW(&message);
        }
        MsgWaitForMultipleObjectsEx(0, nullptr, 10, QS_ALLINPUT, MWMO_INPUTAVAILABLE);
    }
}

void buildEditorWithTip(vcl::TForm& form)
{
    buildEditor(form);
    auto& editor = static_cast<TEditorView&>(form);
    restOn(editor, editor.buttonUndo);
}

gallery::PageRegistration snapshotEditorPage("snapshot-editor", &buildEditor, &makeEditor);
gallery::PageRegistration snapshotEditorTipPage("snapshot-editor-tip", &buildEditorWithTip, &makeEditor);

} // namespace
