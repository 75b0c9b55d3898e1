#include "controls/Ks_common_grid.h"

#include "framework/Helpfunctions.h"

namespace {

const FONTS_ELEM defaultFontDescriptions[KS_common_grid::fontCount] = {
    {"Tahoma", 8, EASTEUROPE_CHARSET, vcl::fpDefault, 0},
    {"Tahoma", 8, EASTEUROPE_CHARSET, vcl::fpDefault, 0},
    {"Tahoma", 8, EASTEUROPE_CHARSET, vcl::fpDefault, 0},
    {"Tahoma", 8, EASTEUROPE_CHARSET, vcl::fpDefault, 0},
    {"Arial", 10, EASTEUROPE_CHARSET, vcl::fpDefault, vcl::fsBold},
    {"Arial", 10, EASTEUROPE_CHARSET, vcl::fpDefault, vcl::fsBold},
    {"Arial", 10, EASTEUROPE_CHARSET, vcl::fpDefault, vcl::fsBold},
    {"Tahoma", 8, EASTEUROPE_CHARSET, vcl::fpDefault, vcl::fsItalic},
    {"Courier New", 9, EASTEUROPE_CHARSET, vcl::fpFixed, 0},
    {"Arial", 10, EASTEUROPE_CHARSET, vcl::fpDefault, vcl::fsBold},
    {"Tahoma", 8, EASTEUROPE_CHARSET, vcl::fpDefault, vcl::fsStrikeOut},
    {"Tahoma", 8, EASTEUROPE_CHARSET, vcl::fpDefault, 0},
};

bool g_fontsBuilt = false;

} // namespace

TEXT_ELEM KS_common_grid::DefElems[textElemCount] = {
    {"Markowany tekst", 0, 0, vcl::clHighlightText, vcl::clHighlight},
    {"Nagłówek tabeli", 0, 2, vcl::clBtnText, vcl::clBtnFace},
    {"Nakład zablokowany", 0, 7, 0x000000, 0xFFFFFF},
    {"Pole aktywne", 0, 0, 0x000000, vcl::clHighlight},
    {"Pole wyróżnione", 0, 0, 0x000000, 0xC0C0C0},
    {"Nazwa elementu", 0, 6, 0x0000FF, 0xFFFFFF},
    {"Opis opcji", 0, 0, 0x000000, 0xFFFFFF},
    {"Pole edytowane", 0, 0, 0x000000, 0x80FFFF},
    {"Pole niedostępne", 0, 0, 0x000000, 0xFAF1E9},
    {"Pole podstawowe", 0, 0, 0x000000, 0xFFFFFF},
    {"Tekst stały", 0, 0, 0x000000, 0xFFFFFF},
    {"Teksty przeglądane", 0, 3, 0x000000, 0xFFFFFF},
    {"Zakładka aktywna", 0, 1, 0x0000FF, vcl::clBtnFace},
    {"Zakładka nieaktywna", 0, 1, 0x000000, vcl::clBtnFace},
    {"Nazwa grupy", 0, 5, 0xFF0000, 0xFFFFFF},
    {"Nazwa rozdziału", 0, 4, 0x008000, 0xFFFFFF},
    {"Notatka", 0, 8, 0x000000, 0xFFFFFF},
    {"Nazwa kosztorysu", 0, 9, 0xFF00FF, 0xFFFFFF},
    {"Inspektor nadzoru", 0, 10, 0x808080, 0xFFFFFF},
    {"Komentarz", 0, 11, 0x000000, 0xFFFFFF},
};

KS_FONT KS_common_grid::DefFonts[fontCount] = {};
int KS_common_grid::m_ref_count = 0;

// Every grid, down to the base, takes the common grid's defaults.
TEXT_ELEM* KS_standard_grid::DefaultTextElemTable = KS_common_grid::DefElems;

KS_FONT* KS_standard_grid::defaultFontTable()
{
    KS_common_grid::initialize_static_variables();
    return KS_common_grid::DefFonts;
}

KS_common_grid::KS_common_grid(vcl::TComponent* owner) : KS_column_grid(owner)
{
    initialize_static_variables();
    ++m_ref_count;
}

KS_common_grid::~KS_common_grid() { --m_ref_count; }

void KS_common_grid::SetKsFont(KS_FONT* table, const FONTS_ELEM& entry, int index)
{
    auto* font = new vcl::TFont;
    font->setName(utf8ToWide(entry.face));
    font->setSize(entry.size);
    font->setPitch(static_cast<vcl::TFontPitch>(entry.pitch));
    font->setCharset(entry.charset);
    font->setStyle(entry.style);
    const TEXTMETRICW metrics = font->metrics();
    table[index] = KS_FONT{font, metrics.tmHeight, metrics.tmAveCharWidth};
}

void KS_common_grid::initialize_static_variables()
{
    if (g_fontsBuilt)
        return;
    for (int i = 0; i < fontCount; ++i)
        SetKsFont(DefFonts, defaultFontDescriptions[i], i);
    g_fontsBuilt = true;
}

void KS_common_grid::deinitialize_static_variables()
{
    for (KS_FONT& entry : DefFonts) {
        delete entry.font;
        entry = KS_FONT{nullptr, 0, 0};
    }
    g_fontsBuilt = false;
}
