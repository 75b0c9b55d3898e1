// The library's browse list: lines of 8-bit text shown as a text-mode report
// viewer would, with the box-drawing characters of the DOS character set
// drawn as real lines scaled to the font. Each line is split into its text
// and its graphics; lines come from an event, all at once or when a row is
// first painted.
#pragma once

#include "platform/vcl/Grids.h"

#include <functional>
#include <string>
#include <utility>
#include <vector>

// The kind of a half-line, 0..17.
using COOPERANT_type = int;
// The filled part of a block: left, right, upper or lower half, or whole.
enum DRAW_RECT_type : int { drLeft = 0, drRight = 1, drUpper = 2, drLower = 3, drWhole = 4 };
// The edge a half-line starts from.
enum BrowseEdge : int { edgeLeft, edgeRight, edgeTop, edgeBottom };

class KS_browse;
using TGetTextLineEvent = std::function<bool(KS_browse* sender, int row, std::string& text, void* param)>;
using TChangeTextEvent = std::function<void(KS_browse* sender, int row, std::string& text, std::string& graph)>;

// The segments (from, to; the end pixel excluded) of one half-line of
// `type` from the middle of `edge` of the character box to its centre, for
// a pen `w` pixels wide.
std::vector<std::pair<POINT, POINT>> halfLineSegments(const RECT& box, BrowseEdge edge, COOPERANT_type type, int w);
// The part of the box a block fills.
RECT blockPart(const RECT& box, DRAW_RECT_type part);
// Splits a line: graphics characters become spaces in `text`, all others
// spaces in the returned graphics.
std::string splitGraphics(std::string& text, bool fullGraphics);

class KS_browse : public vcl::TStringGrid {
public:
    enum ColorIndex : int { NormFrgr = 0, NormBkgr = 1, ActvFrgr = 2, ActvBkgr = 3 };
    // The 8-bit graphics sets: with FullGrahics, and without it (where the
    // codes that are Polish letters in Windows-1250 stay text).
    static const std::string f_graphics;
    static const std::string s_graphics;
    // The code page the text column is read with; the system's by default.
    static UINT textCodePage;

    explicit KS_browse(vcl::TComponent* owner = nullptr);
    ~KS_browse() override;

    void* userData = nullptr;
    int fixedChars = 0;
    int cellWidth = 0;
    int longestRow = 0;
    int letterWidth = 0;
    int letterHeight = 0;
    bool DrawFrames = true;
    bool FullGrahics = true;
    TGetTextLineEvent GetTextLine;
    TChangeTextEvent ChangeText;

    void prepare(void* param, int chars, int rows);
    void fill(void* param, int rows);
    void clear();
    void add_line(std::string text, int row);
    virtual void read_line_data(int row);
    int get_some_cols_width(int from, int to) const;
    int left_col_shift() const { return get_some_cols_width(FixedCols(), LeftCol()); }
    int left_move(int col) const { return col * cellWidth; }
    void set_font(const vcl::TFont& font);
    vcl::TColor color(int index) const { return m_colors[index]; }
    void set_color(int index, vcl::TColor colour);
    void Update();
    int penWidth() const { return m_penWidth; }

protected:
    void WndProc(vcl::TMessage& message) override;
    void DrawCell(int col, int row, const RECT& rect, vcl::TGridDrawState state) override;
    void DoEnter() override;
    void DoExit() override;
    void KeyDown(WORD& key, vcl::TShiftState shift) override;
    virtual void prepare_draw(const std::string& text, const RECT& rect, int row, int col);
    virtual void draw_text(const std::wstring& text, const RECT& rect, int row, int col);
    void draw_graphics(const std::wstring& graph, int col, const RECT& rowRect);
    void draw_line(HDC dc, const RECT& box, BrowseEdge from, COOPERANT_type type);
    void draw_rect(HDC dc, const RECT& box, DRAW_RECT_type part);

private:
    SIZE textSize(const std::wstring& text) const;
    void set_default_dimentions();
    void set_letters_dimentions();
    void reset_rows_height();
    void reset_cols_width(const std::string& text, int row);
    bool unread(int row) const { return Objects(0, row) != nullptr; }

    int m_penWidth = 1;
    HBRUSH m_blockBrush = nullptr;
    // The paint-pass memory: the row drawn last and the cell after it.
    int m_lastDrawRow = -1;
    int m_lastDrawCol = -1;
    vcl::TColor m_colors[4] = {vcl::clWindowText, vcl::clWindow, vcl::clWindowText, vcl::clWindow};
};
