// The record in which a grid describes one cell to its owner and to its
// drawing steps, the smaller records of its events, and the rows of its
// text-style and font tables.
#pragma once

#include "platform/vcl/Canvas.h"
#include "platform/vcl/Colors.h"
#include "platform/vcl/Grids.h"

#include <cstdint>
#include <string>

class KS_standard_grid;
class Smp_Node;

// One text style of a grid: the font (an index into the grid's font table)
// and the colours. The name only describes the entry.
struct TEXT_ELEM {
    const char* name;
    int32_t reserved;
    int32_t font;
    vcl::TColor textColor;
    vcl::TColor background;
};
#if defined(__i386__)
static_assert(sizeof(TEXT_ELEM) == 20, "a text style is five 32-bit words");
#endif

// One font of a grid with the metrics the cells are laid out by; the average
// character width is the horizontal padding of a cell.
struct KS_FONT {
    vcl::TFont* font;
    int32_t height;
    int32_t aveCharWidth;
};

enum GRID_CELL_TYPE : uint8_t {
    gctNormal = 0,
    gctHeader = 1,
    gctRowMessage = 8,
};

enum GridCheckboxButton : uint8_t { gcbNone = 0, gcbSpace = 1, gcbLeft = 2, gcbRight = 3, gcbMiddle = 4 };

// The platform's draw state of a cell.
using vcl::gdFixed;
using vcl::gdFocused;
using vcl::gdSelected;
using vcl::TGridDrawState;

// Cell flags.
enum : int32_t {
    gcfSelected = 0x0001,
    gcfFocused = 0x0002,
    gcfFixed = 0x0004,
    gcfReadOnly = 0x0008,
    gcfEditable = 0x0010,
    gcfLabel = 0x0020,
    gcfBold = 0x0040,
    gcfError = 0x0080,
    gcfHighlighted = 0x0100,
    gcfStrikeOut = 0x0800,
    gcfCheckbox = 0x1000,
    gcfEditorReplaced = 0x2000,
    gcfItalic = 0x4000,
    gcfLink = 0x8000,
    gcfMailLink = 0x10000,
};

// Default drawing steps a cell runs.
enum : int32_t { gdpText = 0x01, gdpBackground = 0x02, gdpBottomLine = 0x08, gdpRightLine = 0x20, gdpAll = 0x3F };

// A colour override that is not set.
constexpr vcl::TColor clNotSet = 0x1FFFFFFF;

// The text element a kind of cell is drawn with.
int textElemIndexOfKind(uint8_t kind);

struct GridCellData {
    int32_t column = 0;
    int32_t columnId = 0;
    int32_t row = 0;
    std::wstring text;
    std::wstring secondText;
    RECT rect{0, 0, 0, 0};
    uint8_t kind = gctNormal;
    int32_t flags = 0;
    int32_t textFormat = 0;
    int32_t drawParts = 0;
    bool forEditor = false;
    vcl::TColor textColorOverride = clNotSet;
    vcl::TColor backgroundOverride = clNotSet;
    vcl::TColor frameColorOverride = clNotSet;
    int32_t fontSize = 0;
    uint8_t checkState = 0;
    bool checkEnabled = true;
    uint8_t checkButton = gcbNone;
    Smp_Node* node = nullptr;
    TEXT_ELEM textElem{nullptr, 0, 0, vcl::clBlack, vcl::clWhite};
    TGridDrawState drawState = 0;
    KS_standard_grid* grid = nullptr;

    void setEditable() { flags = (flags & ~gcfReadOnly) | gcfEditable; }
    void setReadOnly() { flags = (flags & ~gcfEditable) | gcfReadOnly; }
    void setFlags(int32_t bits) { flags |= bits; }
    void clearFlags(int32_t bits) { flags &= ~bits; }
    bool hasFlags(int32_t bits) const { return (flags & bits) != 0; }
    void clearDrawParts(int32_t bits) { drawParts &= ~bits; }
    bool hasDrawParts(int32_t bits) const { return (drawParts & bits) == bits; }
    void addTextFlags(int32_t bits) { textFormat |= bits; }
    void removeTextFlags(int32_t bits) { textFormat &= ~bits; }
    bool hasTextFlags(int32_t bits) const { return (textFormat & bits) == bits; }

    // Made ready for one cell of the grid: defaults everywhere, flags from
    // the draw state, kind 1 for a fixed cell in row 0, word-wrapped text.
    void init(KS_standard_grid* owner, int32_t col, TGridDrawState state, const RECT& cellRect, int32_t dataRow);
    // The text style and colours from the grid's text-element table by kind
    // and flags, then the overrides.
    void resolveColors();
    // The canvas font becomes the style's font with the cell's flags and size.
    void applyFont(vcl::TCanvas& canvas) const;
    // The error colour for an error cell, else the resolved text colour.
    vcl::TColor textColor() const;
    vcl::TColor frameColor(vcl::TColor fallback) const
    {
        return frameColorOverride != clNotSet ? frameColorOverride : fallback;
    }

    // These need the grid's columns, current row and editor; they are
    // defined with the grid.
    void invokeCustomEditor();
    void setRowMessage(const std::wstring& message);
    void setLabel(bool highlight);
};

// What a selection change hands to its event.
struct GridSelectCell {
    int32_t oldRow = 0;
    int32_t oldColumn = 0;
    int32_t oldColumnId = 0;
    int32_t newRow = 0;
    int32_t newColumn = 0;
    int32_t newColumnId = 0;
    bool canSelect = true;
    uint8_t how = 0; // 1 mouse press, 2 key, 3 mouse wheel
    Smp_Node* node = nullptr;
};

// What a custom-editor request hands to its event.
struct GridEditorCell {
    int32_t row = 0;
    int32_t column = 0;
    int32_t columnId = 0;
    std::wstring text;
    Smp_Node* node = nullptr;
};

// A cursor over the checked rows of a grid.
// Walks from the bottom up, so rows can be removed while walking.
struct GridCheckIterator {
    int32_t row = 0;
    KS_standard_grid* grid = nullptr;

    // The highest checked data row, or the current row when none is
    // checked; -1 when only fixed rows are.
    int first();
    // The next checked data row below; -1 at the end.
    int next();
};
