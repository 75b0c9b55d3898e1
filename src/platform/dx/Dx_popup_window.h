// The windows of an open pack popup menu: one per level (the menu and each
// open sub-menu), driven by the thread's own message loop. The menu level
// takes the activation, so keys reach it, and the mouse capture, so a click
// anywhere else closes it.
#pragma once

#include "platform/Alive_token.h"
#include "platform/dx/Dx_controls.h"

#include <windows.h>

#include <memory>
#include <string>
#include <vector>

class TdxBarPopupWindow {
public:
    TdxBarPopupWindow(TdxBarCustomPopupMenu& menu, const TdxPopupPlacement& placement);
    ~TdxBarPopupWindow();
    TdxBarPopupWindow(const TdxBarPopupWindow&) = delete;
    TdxBarPopupWindow& operator=(const TdxBarPopupWindow&) = delete;

    std::vector<HWND> windows() const;
    bool isOpen() const { return !m_levels.empty(); }
    // Where the item shows, in screen coordinates; the deepest level first.
    bool itemRect(const TdxBarItem* item, RECT& screen) const;
    // The level window and client rectangle of the item named `name`.
    bool itemPlace(const std::wstring& name, HWND& window, RECT& rect) const;

private:
    struct Row {
        TdxBarItem* item;
        bool beginGroup;
        RECT rect; // client coordinates of the level
    };
    struct Level {
        HWND window = nullptr;
        std::vector<Row> rows;
        int hot = -1;
        RECT bounds{}; // screen
    };
    class Watch;

    static LRESULT CALLBACK windowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
    static LRESULT CALLBACK hookProc(int code, WPARAM wParam, LPARAM lParam);

    LRESULT handle(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
    bool openLevel(const TdxBarItemLinks& links, POINT at, const RECT* beside);
    void closeLevelsAfter(size_t level);
    void closeAll();
    void layout(Level& level, const TdxBarItemLinks& links);
    void paint(const Level& level, HDC dc);

    int levelOf(HWND window) const;
    bool hitTest(POINT screen, size_t& level, int& row) const;
    void hover(POINT screen);
    void press(POINT screen);
    void release(POINT screen);
    void key(WPARAM key);
    void character(wchar_t ch);
    // The item of the deepest level whose caption marks `ch` with '&': one
    // such item is chosen, several take the highlight in turn.
    bool mnemonic(wchar_t ch);
    // Keys of the edit item that has the highlight; false when not one of them.
    bool editKey(WPARAM key);
    void editCharacter(wchar_t ch);
    // Puts `text` in place of the edit's selection, as much as MaxLength lets in.
    void replaceSelection(const std::wstring& text);
    // Follows the highlight: an edit that gets it starts with the caret after its text.
    TdxBarEdit* editing();
    void editChanged(const std::wstring& text);
    void moveHot(int step);
    void activate(size_t level, int row, bool fromKeyboard);
    void setHot(size_t level, int row);
    void invalidateAll();
    void itemGone();
    TdxBarEdit* hotEdit() const;

    TdxBarCustomPopupMenu& m_menu;
    std::vector<Level> m_levels;
    std::unique_ptr<Watch, vcl::Destroyer> m_watch;
    HWND m_ownerForm = nullptr;
    RECT m_monitor{};
    bool m_pressed = false;
    // The edit being typed in, its caret and the other end of its selection.
    TdxBarEdit* m_editing = nullptr;
    size_t m_caret = 0;
    size_t m_anchor = 0;
    HHOOK m_hook = nullptr;
    AliveToken m_alive;
};
