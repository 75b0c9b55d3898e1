// Splits one line of separated values into fields.
#pragma once

#include <string>
#include <vector>

class Csv_Buffer {
public:
    // With `strictEndOfQuote`, a quote inside quotes ends them only when a
    // separator or CR LF follows it.
    Csv_Buffer(char separator, bool strictEndOfQuote);

    // Replaces the fields by those of `text`. A backslash before the separator
    // keeps the separator in the field; separators inside quotes stay in the
    // field; an empty last field is not listed. A field wholly in quotes loses
    // them and a doubled quote inside it becomes one.
    void split(const std::string& text);

    const std::vector<std::string>& fields() const { return fields_; }

private:
    char separator_;
    bool strict_;
    char quote_ = '"';
    std::vector<std::string> fields_;
};
