/*
 * Checks how one grid cell's drawing record is filled, how its colours and font are worked out,
 * and how the shared default fonts live. A cell goes through init, which clears it and takes flags
 * from the draw state, then gets its kind, flags and overrides, then resolveColors picks its text
 * element, and applyFont puts the font on a canvas. Setting fields before init would lose them.
 * The expected colours are read from the default element table instead of being repeated, while
 * the fonts are statics shared between grids and tests.
 */
#include "controls/Grid_cell_data.h"

#include "controls/Ks_common_grid.h"
#include "platform/vcl/Bitmap.h"

#include <gtest/gtest.h>

namespace {

// Expected values are taken from the live table, so a changed default colour doesn't break the
// tests, but a changed element index does.
const TEXT_ELEM* defaults() { return KS_common_grid::DefElems; }

} // namespace

TEST(GridCellData, InitTakesFlagsAndKindFromTheDrawState)
{
    KS_standard_grid grid;
    // A fixed cell is a header only in row 0; in row 2 it keeps the normal kind. Fixed also shuts
    // out selection: gdFixed with gdSelected gives gcfFixed alone.
    const struct {
        TGridDrawState state;
        int32_t row;
        int32_t flags;
        uint8_t kind;
    } cases[] = {
        {0, 3, 0, gctNormal},
        {gdFixed, 0, gcfFixed, gctHeader},
        {gdFixed, 2, gcfFixed, gctNormal},
        {gdSelected | gdFocused, 4, gcfSelected | gcfFocused, gctNormal},
        {gdSelected, 4, gcfSelected, gctNormal},
        {gdFixed | gdSelected, 0, gcfFixed, gctHeader},
    };
    for (const auto& c : cases) {
        GridCellData cell;
        // Dirty values go in first, so the checks below show that init clears what an earlier cell
        // left in a reused record.
        cell.text = L"old";
        cell.fontSize = 12;
        cell.textColorOverride = 1;
        cell.init(&grid, 2, c.state, RECT{1, 2, 3, 4}, c.row);
        EXPECT_EQ(cell.flags, c.flags) << int(c.state);
        EXPECT_EQ(cell.kind, c.kind) << int(c.state);
        EXPECT_EQ(cell.columnId, 2);
        // 0x3F sets the six low bits, so a fresh cell starts with all of those parts switched on.
        EXPECT_EQ(cell.drawParts, 0x3F);
        EXPECT_EQ(cell.textFormat, DT_WORDBREAK);
        EXPECT_TRUE(cell.text.empty());
        EXPECT_EQ(cell.fontSize, 0);
        EXPECT_EQ(cell.textColorOverride, clNotSet);
        EXPECT_EQ(cell.grid, &grid);
    }

    GridCellData cell;
    // Read-only and editable exclude each other: setting one clears the other, and the last call
    // wins.
    cell.setEditable();
    cell.setReadOnly();
    EXPECT_EQ(cell.flags & (gcfReadOnly | gcfEditable), gcfReadOnly);
    cell.setEditable();
    EXPECT_EQ(cell.flags & (gcfReadOnly | gcfEditable), gcfEditable);
    // The two tests differ on purpose. With 0x01 set and 0x09 asked, the common bits are 0x01: not
    // all of 0x09, so hasDrawParts fails, but not zero, so hasFlags holds.
    cell.drawParts = 0x01;
    EXPECT_FALSE(cell.hasDrawParts(0x09)) << "all bits are needed";
    cell.flags = 0x01;
    EXPECT_TRUE(cell.hasFlags(0x09)) << "any bit is enough";
}

TEST(GridCellData, ColoursResolveByKindFlagsAndOverrides)
{
    KS_standard_grid grid;
    // A colour unlike the others in the table below, so a cell showing it can have got it only as
    // the error colour.
    grid.Colors.setColor(KS_Colors::ErrorColor, 0x0000AA);
    const TEXT_ELEM* d = defaults();
    // Colours and font are chosen apart. Flags can switch the colours to another element while the
    // font stays with the kind: a normal read-only cell takes its colours from element 8 but its
    // font from element 9.
    const struct {
        const char* what;
        uint8_t kind;
        int32_t flags;
        vcl::TColor textOverride, backgroundOverride;
        vcl::TColor text, background;
        int font;
    } cases[] = {
        {"normal", 0, 0, clNotSet, clNotSet, d[9].textColor, d[9].background, d[9].font},
        {"header kind", 1, 0, clNotSet, clNotSet, d[1].textColor, d[1].background, d[1].font},
        {"row message", 8, 0, clNotSet, clNotSet, d[2].textColor, d[2].background, d[2].font},
        {"kind 9", 9, 0, clNotSet, clNotSet, d[11].textColor, d[11].background, d[11].font},
        {"read-only", 0, gcfReadOnly, clNotSet, clNotSet, d[8].textColor, d[8].background, d[9].font},
        {"read-only keeps a header's text", 1, gcfReadOnly, clNotSet, clNotSet, d[1].textColor, d[8].background, d[1].font},
        {"read-only and focused: focus wins", 0, gcfReadOnly | gcfSelected | gcfFocused, clNotSet, clNotSet,
         d[3].textColor, d[3].background, d[9].font},
        {"fixed", 0, gcfFixed, clNotSet, clNotSet, d[1].textColor, d[1].background, d[9].font},
        {"selected", 0, gcfSelected, clNotSet, clNotSet, d[4].textColor, d[4].background, d[9].font},
        {"link with overrides", 0, gcfLink | gcfError, 0x00AA00, 0x123456, 0x00AA00, 0x123456, d[9].font},
        {"mail link", 0, gcfMailLink, clNotSet, clNotSet, vcl::clBlue, d[9].background, d[9].font},
    };
    for (const auto& c : cases) {
        GridCellData cell;
        // init resets kind, flags and overrides, so the case's values have to be written after it.
        cell.init(&grid, 1, 0, RECT{}, 1);
        cell.kind = c.kind;
        cell.flags = c.flags;
        cell.textColorOverride = c.textOverride;
        cell.backgroundOverride = c.backgroundOverride;
        cell.resolveColors();
        EXPECT_EQ(cell.textElem.textColor, c.text) << c.what;
        EXPECT_EQ(cell.textElem.background, c.background) << c.what;
        EXPECT_EQ(cell.textElem.font, c.font) << c.what;
        // The error colour isn't stored in textElem; textColor() applies it on reading. In the
        // link case textElem keeps the override 0x00AA00 while textColor() gives 0x0000AA.
        EXPECT_EQ(cell.textColor(), (c.flags & gcfError) ? 0x0000AA : c.text) << c.what << ": the error colour wins last";
    }

    // A grid with its own table resolves from it.
    TEXT_ELEM own[KS_standard_grid::textElemCount];
    std::copy(d, d + KS_standard_grid::textElemCount, own);
    // Only element 9 differs from the defaults, and that is the one a cell of kind 0 uses, so the
    // new background proves which table was read.
    own[9].background = 0x0F0F0F;
    grid.setTextElemTable(own);
    GridCellData cell;
    cell.init(&grid, 1, 0, RECT{}, 1);
    cell.resolveColors();
    EXPECT_EQ(cell.textElem.background, 0x0F0F0F);
    // The argument is the fallback, returned until the cell has a frame colour of its own.
    EXPECT_EQ(cell.frameColor(0x42), 0x42);
    cell.frameColorOverride = 7;
    EXPECT_EQ(cell.frameColor(0x42), 7);

    // Pairs of kind and element index. Kinds 2, 3 and 10 have no colour case above; 2 and 3 share
    // element 9 with the normal kind, and 10 has element 19.
    const int kinds[][2] = {{0, 9}, {1, 1}, {2, 9}, {3, 9}, {4, 17}, {5, 15}, {6, 14}, {7, 5}, {8, 2}, {9, 11}, {10, 19}};
    for (const auto& k : kinds)
        EXPECT_EQ(textElemIndexOfKind(static_cast<uint8_t>(k[0])), k[1]) << "kind " << k[0];
}

TEST(GridCellData, DefaultFontsAreBuiltOnceWithTheirMetricsAndFreedAtUnload)
{
    // Other tests may already have built the fonts, so they are freed first to start from a known
    // empty table.
    KS_common_grid::deinitialize_static_variables();
    EXPECT_EQ(KS_common_grid::DefFonts[0].font, nullptr);
    KS_FONT* fonts = KS_standard_grid::defaultFontTable();
    ASSERT_EQ(fonts, KS_common_grid::DefFonts);
    // Kept to compare addresses: a second grid must get the same font object, not an equal copy.
    vcl::TFont* first = fonts[0].font;
    KS_common_grid grid;
    EXPECT_EQ(grid.fontTable()[0].font, first) << "built once";
    for (int i = 0; i < KS_common_grid::fontCount; ++i) {
        ASSERT_NE(fonts[i].font, nullptr) << i;
        EXPECT_EQ(fonts[i].font->Charset(), EASTEUROPE_CHARSET) << i;
        // Height and average width are stored beside the font, so they have to match what the font
        // itself measures.
        EXPECT_EQ(fonts[i].height, fonts[i].font->tmHeight()) << i;
        EXPECT_EQ(fonts[i].aveCharWidth, fonts[i].font->tmAveCharWidth()) << i;
        EXPECT_GT(fonts[i].height, 0) << i;
    }
    EXPECT_EQ(fonts[4].font->Style(), vcl::fsBold);
    EXPECT_EQ(fonts[8].font->Pitch(), vcl::fpFixed);
    EXPECT_EQ(fonts[8].font->Name(), L"Courier New");
    EXPECT_EQ(fonts[10].font->Style(), vcl::fsStrikeOut);
    EXPECT_EQ(fonts[0].font->Size(), 8);

    // The cell's font: the style's font with the cell's own style bits and size.
    vcl::TBitmap bitmap(10, 10);
    GridCellData cell;
    cell.init(&grid, 1, 0, RECT{}, 1);
    cell.kind = 9; // text element 11, font 3
    // Bold comes from one flag and the underline from the link flag; together they give the style
    // checked below.
    cell.flags = gcfBold | gcfLink;
    // Nonzero, so it takes the place of the style's own size; init leaves 0 here.
    cell.fontSize = 11;
    cell.resolveColors();
    cell.applyFont(bitmap.Canvas());
    EXPECT_EQ(bitmap.Canvas().Font.Name(), L"Tahoma");
    EXPECT_EQ(bitmap.Canvas().Font.Style(), vcl::fsBold | vcl::fsUnderline);
    EXPECT_EQ(bitmap.Canvas().Font.Size(), 11);

    KS_common_grid::deinitialize_static_variables();
    EXPECT_EQ(KS_common_grid::DefFonts[0].font, nullptr);
    // Freeing isn't final: asking for the table once more fills it, so the order of unload and a
    // late use does no harm here.
    EXPECT_NE(KS_standard_grid::defaultFontTable()[0].font, nullptr) << "built again on the next use";
}
