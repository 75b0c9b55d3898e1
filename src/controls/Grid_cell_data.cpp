/*
 * Prepares a grid cell's record for drawing: init resets it from the draw state, resolveColors
 * picks a text style from the grid's table, and applyFont and textColor turn that style into a
 * canvas font and a colour. Kind, flags and overrides set between init and resolveColors shape the
 * result. Since init leaves textElem as it was, resolveColors has to run before the last two.
 * Without a grid, the default tables are used.
 */
#include "controls/Grid_cell_data.h"

#include "controls/Ks_standard_grid.h"

#include <map>
#include <memory>
#include <tuple>

// Kinds without a case, gctNormal (0) among them, use entry 9.
int textElemIndexOfKind(uint8_t kind)
{
    switch (kind) {
    case 1: return 1;
    case 4: return 17;
    case 5: return 15;
    case 6: return 14;
    case 7: return 5;
    case 8: return 2;
    case 9: return 11;
    case 10: return 19;
    default: return 9;
    }
}

namespace {

const TEXT_ELEM* textElemsOf(const KS_standard_grid* grid)
{
    return grid ? const_cast<KS_standard_grid*>(grid)->textElemTable() : KS_standard_grid::DefaultTextElemTable;
}

} // namespace

void GridCellData::init(KS_standard_grid* owner, int32_t col, TGridDrawState state, const RECT& cellRect, int32_t dataRow)
{
    column = col;
    columnId = col;
    row = dataRow;
    grid = owner;
    rect = cellRect;
    drawState = state;
    drawParts = gdpAll;
    node = nullptr;
    forEditor = false;
    text.clear();
    secondText.clear();
    textColorOverride = backgroundOverride = frameColorOverride = clNotSet;
    fontSize = 0;
    checkState = 0;
    checkEnabled = true;
    checkButton = gcbNone;
    // Fixed wins over focused, and focused over selected. A cell that is only selected also counts
    // as focused when the grid's rowSelectFocused() says so.
    if (state & gdFixed)
        flags = gcfFixed;
    else if (state & gdFocused)
        flags = gcfSelected | gcfFocused;
    else if (state & gdSelected)
        flags = owner && owner->rowSelectFocused() ? gcfSelected | gcfFocused : gcfSelected;
    else
        flags = 0;
    kind = dataRow == 0 && (state & gdFixed) ? gctHeader : gctNormal;
    textFormat = DT_WORDBREAK;
}

void GridCellData::resolveColors()
{
    const TEXT_ELEM* table = textElemsOf(grid);
    textElem = table[textElemIndexOfKind(kind)];
    // Only a normal cell takes the read-only text colour; other kinds keep their own on the
    // read-only background.
    if (flags & gcfReadOnly) {
        textElem.background = table[8].background;
        if (kind == gctNormal)
            textElem.textColor = table[8].textColor;
    }
    // Later entries overwrite earlier ones: gcfSelected | gcfFocused takes the colours of entry 4,
    // then ends with those of entry 3. The font stays that of the kind.
    const struct {
        int32_t flag;
        int entry;
    } states[] = {{gcfFixed, 1}, {gcfSelected, 4}, {gcfFocused, 3}};
    for (const auto& s : states)
        if (flags & s.flag) {
            textElem.textColor = table[s.entry].textColor;
            textElem.background = table[s.entry].background;
        }
    // Link blue replaces even a selection's text colour, but an override still wins.
    if (flags & (gcfLink | gcfMailLink))
        textElem.textColor = vcl::clBlue;
    if (textColorOverride != clNotSet)
        textElem.textColor = textColorOverride;
    if (backgroundOverride != clNotSet)
        textElem.background = backgroundOverride;
}

namespace {

// Style and size variants of font-table fonts, made once and kept (with
// their system objects), so that drawing a bold or resized cell selects a
// font that exists rather than making one per cell.
const vcl::TFont& fontVariant(const vcl::TFont& base, vcl::TFontStyles style, int size)
{
    using Key = std::tuple<std::wstring, int, uint8_t, vcl::TFontPitch, vcl::TFontStyles, int>;
    static auto* kept = new std::map<Key, std::unique_ptr<vcl::TFont>>; // lives as long as the process
    std::unique_ptr<vcl::TFont>& font =
        (*kept)[Key{base.Name(), base.Height(), base.Charset(), base.Pitch(), style, size}];
    if (!font) {
        font = std::make_unique<vcl::TFont>();
        font->Assign(base);
        font->setStyle(style);
        if (size)
            font->setSize(size);
        font->Handle();
    }
    return *font;
}

} // namespace

void GridCellData::applyFont(vcl::TCanvas& canvas) const
{
    KS_FONT* fonts = grid ? grid->fontTable() : KS_standard_grid::defaultFontTable();
    const vcl::TFont* base = fonts ? fonts[textElem.font].font : nullptr;
    vcl::TFontStyles style = base ? base->Style() : canvas.Font.Style();
    if (flags & gcfBold)
        style |= vcl::fsBold;
    if (flags & gcfItalic)
        style |= vcl::fsItalic;
    if (flags & gcfStrikeOut)
        style |= vcl::fsStrikeOut;
    if (flags & (gcfLink | gcfMailLink))
        style |= vcl::fsUnderline;
    // With no table font, the flags add to whatever style the canvas already has, and a fontSize
    // of 0 keeps its size.
    if (!base) {
        canvas.Font.setStyle(style);
        if (fontSize)
            canvas.Font.setSize(fontSize);
    } else if (style == base->Style() && !fontSize) {
        canvas.Font.Assign(*base);
    } else {
        canvas.Font.Assign(fontVariant(*base, style, fontSize));
        // The variant's key holds no colour, so fonts differing only in colour share one variant;
        // the base's colour is set afterwards.
        canvas.Font.setColor(base->Color());
    }
}

vcl::TColor GridCellData::textColor() const
{
    // The error colour beats even textColorOverride, which resolveColors has already put into
    // textElem.
    if ((flags & gcfError) && grid)
        return grid->Colors.color(KS_Colors::ErrorColor);
    if (flags & gcfError)
        return KS_Colors::defaultColor(KS_Colors::ErrorColor);
    return textElem.textColor;
}
