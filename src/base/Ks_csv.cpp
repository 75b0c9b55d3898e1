/*
 * Splits a line in two passes: the scan cuts at separators outside quotes but leaves the quote
 * characters in the text, then each finished field is unquoted. No quote state carries over
 * between calls, so a quoted field cannot span two of them.
 */
#include "base/Ks_csv.h"

Csv_Buffer::Csv_Buffer(char separator, bool strictEndOfQuote) : separator_(separator), strict_(strictEndOfQuote) {}

namespace {

void unquote(std::string& field, char quote)
{
    // The size test keeps a field of one single quote from serving as its own opening and closing
    // quote.
    if (field.size() < 2 || field.front() != quote || field.back() != quote)
        return;
    field = field.substr(1, field.size() - 2);
    std::string single;
    single.reserve(field.size());
    for (size_t i = 0; i < field.size(); ++i) {
        single += field[i];
        if (field[i] == quote && i + 1 < field.size() && field[i + 1] == quote)
            ++i;
    }
    field = std::move(single);
}

} // namespace

void Csv_Buffer::split(const std::string& text)
{
    fields_.clear();
    if (text.empty())
        return;
    std::string field;
    bool inQuotes = false;
    const size_t n = text.size();
    for (size_t i = 0; i < n; ++i) {
        const char c = text[i];
        if (c == '\\' && i + 1 < n && text[i + 1] == separator_) {
            field += separator_; // escaped: plain text, never a separator
            ++i;
        } else if (c == quote_) {
            // Strict example with ';': in "a"b";c the middle quote is followed by b and stays
            // text, giving a"b and c.
            const bool endsHere = !inQuotes || !strict_ || (i + 1 < n && text[i + 1] == separator_)
                                  || (i + 2 < n && text[i + 1] == '\r' && text[i + 2] == '\n');
            if (endsHere)
                inQuotes = !inQuotes;
            field += c;
        } else if (c == separator_ && !inQuotes) {
            fields_.push_back(std::move(field));
            field.clear();
        } else {
            field += c;
        }
    }
    if (!field.empty())
        fields_.push_back(std::move(field));
    for (auto& f : fields_)
        unquote(f, quote_);
}
