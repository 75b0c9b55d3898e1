/*
 * Supplies the control library's texts from a fixed table of keys and Polish defaults, with one
 * replaceable callback deciding whether the defaults are used. A lookup by id finds the table
 * entry and hands its key to the callback; a lookup by key skips the table and takes its default
 * from the caller. Once a callback is installed its answer is final in both, and the default does
 * not stand in for a key it cannot answer. The callback is read at each lookup, so changing it
 * affects later lookups but not strings already copied out.
 */
#include "base/Ks_localization.h"

namespace {
// Null means the defaults are in use. There is no lock, and the lookups test the pointer and then
// read it again for the call, so change it only while no other thread looks up a text.
LibraryTranslateCallback g_callback = nullptr;
}

// The position in the list is the id; the numbers beside the entries are comments and do not set
// it. An entry put in the middle shifts the ids after it, so a new one belongs at the end, with
// libraryTextCount raised by one. More entries than the count do not compile, but fewer leave null
// keys and texts in the rest, and getLibraryText must not build a string from those.
const LibraryText libraryTexts[libraryTextCount] = {
    /* 0 */ {"common.close", L"Zamknij"},
    /* 1 */ {"common.name", L"Nazwa"},
    /* 2 */ {"grid.choose_columns", L"Wybierz kolumny"},
    /* 3 */ {"grid.export_into_file", L"Eksportuj zawartość do pliku"},
    /* 4 */ {"grid.one_row_list", L"Lista jednowierszowa"},
    /* 5 */ {"grid.adjust_col_size", L"Dopasuj szerokości kolumn"},
    /* 6 */ {"grid.print", L"Drukuj"},
    /* 7 */ {"grid.selection", L"Zaznaczenie"},
    /* 8 */ {"grid.calc_column", L"Dolicz kolumnę"},
    /* 9 */ {"grid.calc_columns", L"Doliczaj kolumny"},
    /* 10 */ {"grid.move_up", L"Przenieś w górę"},
    /* 11 */ {"grid.move_down", L"Przenieś w dół"},
    /* 12 */ {"grid.get_defaults", L"Przywróć domyślne"},
    /* 13 */ {"grid.expand_all", L"Rozwiń wszystkie"},
    /* 14 */ {"grid.collapse_all", L"Zwiń wszystkie"},
    /* 15 */ {"grid.cant_write_file", L"Nie można zapisać pliku. Plik może być używany przez inny program."},
    /* 16 */ {"editor.too_high_value", L"Zbyt duża wartość.\n\nMaksymalna wartość to %lf"},
    /* 17 */ {"editor.too_low_value", L"Zbyt mała wartość.\n\nMinimalna wartość to %lf"},
    /* 18 */ {"warning.ok", L"OK"},
    /* 19 */ {"warning.cancel", L"Anuluj"},
    /* 20 */ {"warning.ok_cancel", L"OK|Anuluj"},
    /* 21 */ {"warning.abort_retry_ignore", L"Porzuć|Ponów|Ignoruj"},
    /* 22 */ {"warning.yes_no_cancel", L"Tak|Nie|Anuluj"},
    /* 23 */ {"warning.yes_no", L"Tak|Nie"},
    /* 24 */ {"warning.retry_cancel", L"Ponów|Anuluj"},
    /* 25 */ {"warning.fatal_error", L"Błąd krytyczny"},
    /* 26 */ {"warning.error", L"Błąd"},
    /* 27 */ {"warning.warning", L"Ostrzeżenie"},
    /* 28 */ {"warning.message", L"Komunikat"},
    /* 29 */ {"warning.question", L"Pytanie"},
    /* 30 */ {"warning.attention", L"Uwaga"},
    /* 31 */ {"warning.information", L"Informacja"},
    /* 32 */ {"progress.please_wait", L"Proszę czekać..."},
    /* 33 */ {"progress.in_progress", L"Trwa przetwarzanie"},
    /* 34 */ {"progress.break", L"Przerwij"},
    /* 35 */ {"download.minutes_left", L"Pozostało %d m %d s"},
    /* 36 */ {"download.kbytes_downloaded", L"Ściągnięto %d z %d KB"},
    /* 37 */ {"print.zoom", L"Powiększenie|Zmienia powiększenie podglądu"},
    /* 38 */ {"print.page", L"Strona|Numer pokazanej strony"},
    /* 39 */ {"print.index", L"Spis treści"},
    /* 40 */ {"print.index_hint", L"Spis treści|Pokazuje panel ze spisem treści"},
    /* 41 */ {"print.first_page", L"Pierwsza strona|Przechodzi do pierwszej strony"},
    /* 42 */ {"print.prev_page", L"Poprzednia strona|Przechodzi do poprzedniej strony"},
    /* 43 */ {"print.next_page", L"Następna strona|Przechodzi do następnej strony"},
    /* 44 */ {"print.last_page", L"Ostatnia strona|Przechodzi do ostatniej strony"},
    /* 45 */ {"print.preview", L"Podgląd wydruku"},
    /* 46 */ {"print.page_width", L"Szerokość strony|Dopasowuje podgląd do szerokości strony"},
    /* 47 */ {"print.whole_page", L"Cała strona|Pokazuje całą stronę"},
    /* 48 */ {"print.page_range", L"Zakres stron|Drukuje wybrany zakres stron"},
    /* 49 */ {"combo.show_menu", L"Wysuń menu"},
    /* 50 */ {"check.dont_show_again", L"Nie pokazuj więcej komunikatu"},
    /* 51 */ {"error.out_of_memory", L"Brak dostępnej pamięci."},
    /* 52 */ {"error.file_not_found", L"Nie znaleziono pliku."},
    /* 53 */ {"error.cant_read_file", L"Nie można odczytać pliku."},
    /* 54 */ {"error.cant_write_file", L"Nie można zapisać pliku."},
    /* 55 */ {"day.mo", L"Pn"},
    /* 56 */ {"day.tu", L"Wt"},
    /* 57 */ {"day.we", L"Śr"},
    /* 58 */ {"day.th", L"Cz"},
    /* 59 */ {"day.fr", L"Pt"},
    /* 60 */ {"day.sa", L"So"},
    /* 61 */ {"day.su", L"N"},
    /* 62 */ {"schedule.day_no_short", L"%d. dzień"},
    /* 63 */ {"schedule.week_no_short", L"%d. tyd."},
    /* 64 */ {"schedule.week_no_long", L"%d. tydzień"},
    /* 65 */ {"schedule.month_no_short", L"%d. m-c"},
    /* 66 */ {"schedule.month_no_long", L"%d. miesiąc"},
    /* 67 */ {"schedule.quarter_no_short", L"%d. kw."},
    /* 68 */ {"schedule.quarter_no_long", L"%d. kwartał"},
    /* 69 */ {"schedule.quarter_year_short", L"%s kw. %d"},
    /* 70 */ {"month.january", L"Styczeń"},
    /* 71 */ {"month.february", L"Luty"},
    /* 72 */ {"month.march", L"Marzec"},
    /* 73 */ {"month.april", L"Kwiecień"},
    /* 74 */ {"month.may", L"Maj"},
    /* 75 */ {"month.june", L"Czerwiec"},
    /* 76 */ {"month.july", L"Lipiec"},
    /* 77 */ {"month.august", L"Sierpień"},
    /* 78 */ {"month.september", L"Wrzesień"},
    /* 79 */ {"month.october", L"Październik"},
    /* 80 */ {"month.november", L"Listopad"},
    /* 81 */ {"month.december", L"Grudzień"},
    /* 82 */ {"number.first", L"I"},
    /* 83 */ {"number.second", L"II"},
    /* 84 */ {"number.third", L"III"},
    /* 85 */ {"number.fourth", L"IV"},
    /* 86 */ {"open.open_in_default_app", L"Otwórz w domyślnym programie"},
    /* 87 */ {"grid.column_label", L"Kolumna:"},
    // The schedule chart's column dialog.
    /* 88 */ {"schedule.manage_columns", L"Zarządzanie kolumnami"},
    /* 89 */ {"schedule.move_column_up", L"Przesuń w górę|Przesuwa kolumnę w górę"},
    /* 90 */ {"schedule.move_column_down", L"Przesuń w dół|Przesuwa kolumnę w dół"},
    /* 91 */ {"schedule.restore_columns", L"Przywróć domyślne|Przywraca domyślne ustawienie kolumn"},
    // The file types of the grid export.
    /* 92 */ {"grid.excel_workbook", L"Arkusz kalkulacyjny Excel"},
    /* 93 */ {"grid.csv_files", L"Pliki CSV"},
};

// Null brings the default texts back. Only the address is kept, so the module holding the function
// has to stay loaded until the callback is replaced or cleared.
void setLibraryTranslateCallback(LibraryTranslateCallback callback) { g_callback = callback; }

LibraryTranslateCallback libraryTranslateCallback() { return g_callback; }

// The result is a copy, so it stays valid even if the callback reuses its buffer for the next key.
std::wstring getLibraryText(int id)
{
    // The id is signed, so both ends are checked: -1 and 94 give an empty text, 93 is the last id
    // with an entry.
    if (id < 0 || id >= libraryTextCount)
        return std::wstring();
    const LibraryText& entry = libraryTexts[id];
    if (!g_callback)
        return entry.text;
    // For id 18 the callback receives "warning.ok"; it is not told the default text.
    const wchar_t* text = g_callback(entry.key);
    // A std::wstring cannot be built from null, so a null answer becomes an empty text.
    return text ? text : L"";
}

// Returns a pointer without copying: the caller's own `text` when there is no callback, otherwise
// the callback's storage or a static empty string. It is good only as long as that storage is. The
// key needs no entry in the table.
const wchar_t* translateLibraryText(const char* key, const wchar_t* text)
{
    if (!g_callback)
        return text;
    const wchar_t* translated = g_callback(key);
    return translated ? translated : L"";
}
