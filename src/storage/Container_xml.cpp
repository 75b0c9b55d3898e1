// comments.xml of the own container: the root with Version and
// PluginVersion, then the value lists and the topics.
#include "storage/Own_container.h"
#include "storage/Storage_host.h"

#include "framework/Import_report.h"
#include "model/Comments.h"
#include "model/Read_options.h"
#include "platform/vcl/Memory_stream.h"
#include "platform/xml/Xml_document.h"

#include <limits>
#include <optional>
#include <stdexcept>

namespace {

// The integer of a Version text; raises for anything else.
int32_t versionNumber(const std::wstring& text)
{
    size_t first = text.find_first_not_of(L' ');
    size_t last = text.find_last_not_of(L' ');
    // Only blanks are trimmed, so an empty or all-blank text stops here, before `digits[0]` is
    // looked at; a tab stays in and fails as a non-digit below.
    if (first == std::wstring::npos)
        throw std::runtime_error("Version is empty");
    std::wstring digits = text.substr(first, last - first + 1);
    bool negative = false;
    if (digits[0] == L'+' || digits[0] == L'-') {
        negative = digits[0] == L'-';
        digits.erase(0, 1);
    }
    // Ten digits are enough for 2147483647 and keep the sum below far inside int64_t. Leading
    // zeros count too: "00000000002" is refused for its eleven digits.
    if (digits.empty() || digits.size() > 10)
        throw std::runtime_error("Version is not a number");
    int64_t value = 0;
    for (wchar_t c : digits) {
        if (c < L'0' || c > L'9')
            throw std::runtime_error("Version is not a number");
        value = value * 10 + (c - L'0');
    }
    if (negative)
        value = -value;
    // Checked after the sign is applied, because the range is lopsided: "-2147483648" passes,
    // "2147483648" raises.
    if (value > std::numeric_limits<int32_t>::max() || value < std::numeric_limits<int32_t>::min())
        throw std::runtime_error("Version is out of range");
    return static_cast<int32_t>(value);
}

} // namespace

// With a null `file` the stream still gets a document, its root carrying just the two attributes.
void writeCommentsXml(CommentFile* file, StorageHost& plugin, vcl::MemoryStream& stream)
{
    xml::Document document;
    xml::Node root = document.addRoot(L"REMARKON");
    root.setAttribute(L"Version", std::to_wstring(plugin.containerVersion()));
    root.setAttribute(L"PluginVersion", plugin.pluginVersionText());
    if (file)
        file->writeCommentsBody(document);
    const std::string bytes = document.save();
    stream.write(bytes.data(), bytes.size());
}

void readCommentsXml(CommentFile* file, StorageHost& plugin, vcl::MemoryStream& stream, ImportReport& report)
{
    const xml::Document document = xml::Document::parse(stream.data(), stream.bytes().size());
    // Containers from version 2 on write ISO dates and '.' numbers.
    ReadOptions options;
    // Without a Version attribute the options keep their defaults and no version is refused; a
    // malformed one raises out of this function.
    if (const std::optional<std::wstring> text = document.root().attribute(L"Version")) {
        const int32_t version = versionNumber(*text);
        if (version >= 2) {
            options.datesAsIso8601 = true;
            options.tooltipNumbersAsText = true;
        }
        // Must come before the body is read: if containerVersion() is 3, a 4 in the file throws
        // while `file` is still untouched.
        if (version > plugin.containerVersion())
            throw NewerContainerVersion();
    }
    if (file)
        file->readCommentsBody(document, options, report);
}
