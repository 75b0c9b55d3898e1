/*
 * Builds the names of archive entries and of extracted files, so that text from outside cannot
 * choose a place freely. entryName composes each name from nameGuid, which turns any text into
 * GUID form, and from safeExtension or safeFileName for what is taken from a foreign name.
 * Documents also pass isReservedEntryName, whose patterns must cover what entryName makes: a new
 * kind of entry needs a change in both. Comparisons work on folded names, upper-case and with '/',
 * while safeExtractionPath checks a stored name before it is joined to a folder.
 */
#include "model/Entry_names.h"

#include "platform/File_names.h"
#include "platform/Text_helpers.h"

#include <cstdint>
#include <cwchar>

namespace {

// The result depends only on the text and the seed, so a derived name stays the same from one run
// to the next. Each character goes in as two 16-bit halves; where wchar_t has 16 bits, the upper
// half is zero.
uint64_t hashOf(const std::wstring& text, uint64_t seed)
{
    uint64_t hash = seed;
    for (wchar_t c : text) {
        hash = (hash ^ static_cast<uint16_t>(c)) * 1099511628211ull;
        hash = (hash ^ (static_cast<uint32_t>(c) >> 16)) * 1099511628211ull;
    }
    return hash;
}

// ".png" of "x/pic.png": at most a few letters and digits, or nothing.
std::wstring safeExtension(const std::wstring& from)
{
    const std::wstring name = fileNameOf(from);
    const size_t dot = name.rfind(L'.');
    // Accepts 1 to 10 characters after the last dot. "a.tar.gz" gives ".gz", and "pic." gives
    // nothing.
    if (dot == std::wstring::npos || dot + 1 == name.size() || name.size() - dot - 1 > 10)
        return std::wstring();
    for (size_t i = dot + 1; i < name.size(); ++i) {
        const wchar_t c = name[i];
        if (!((c >= L'0' && c <= L'9') || (c >= L'a' && c <= L'z') || (c >= L'A' && c <= L'Z')))
            return std::wstring();
    }
    return name.substr(dot);
}

bool isDeviceName(const std::wstring& name)
{
    // Windows looks at the part before the first dot, so "con.txt" is as much a device name as
    // "CON".
    const std::wstring stem = asciiUpper(name.substr(0, name.find(L'.')));
    if (stem == L"CON" || stem == L"PRN" || stem == L"AUX" || stem == L"NUL")
        return true;
    return stem.size() == 4 && (stem.compare(0, 3, L"COM") == 0 || stem.compare(0, 3, L"LPT") == 0) &&
           stem[3] >= L'1' && stem[3] <= L'9';
}

// Longer file names are cut, keeping their extension.
const size_t kLongestFileName = 120;

// A relative path of a few elements, each a safe file name as it stands.
bool isPlainPath(const std::wstring& path)
{
    size_t elements = 0;
    size_t start = 0;
    // Running up to and including the size makes a trailing separator yield one last empty
    // element, which is refused like a leading or doubled one. An empty path fails the same way.
    while (start <= path.size()) {
        size_t end = path.find_first_of(L"\\/", start);
        if (end == std::wstring::npos)
            end = path.size();
        const std::wstring element = path.substr(start, end - start);
        // An element passes only if safeFileName would leave it unchanged; ".." fails because it
        // would become "document". The count refuses a fifth element.
        if (element.empty() || safeFileName(element) != element || ++elements > 4)
            return false;
        start = end + 1;
    }
    return true;
}

bool startsWith(const std::wstring& text, const wchar_t* start)
{
    return text.compare(0, std::wcslen(start), start) == 0;
}

template <class Text>
Text foldedName(Text name)
{
    for (auto& c : name)
        c = c == '\\' ? '/' : asciiUpper(c);
    return name;
}

// "..", and the forms Windows trims to it (trailing dots and blanks).
bool leadsUp(const std::wstring& element)
{
    if (element.find(L"..") == std::wstring::npos)
        return false;
    // "..." and ".. " count as leading up, but "a..b" does not, because it holds other characters.
    return element.find_first_not_of(L". ") == std::wstring::npos;
}

} // namespace

const wchar_t kUnreadContainerFolder[] = L"unread-container";

std::wstring foldedEntryName(std::wstring name) { return foldedName(std::move(name)); }

std::string foldedEntryName(std::string utf8Name) { return foldedName(std::move(utf8Name)); }

std::optional<std::wstring> safeExtractionPath(const std::wstring& folder, const std::wstring& entryName)
{
    // Checked on the whole name before it is split, since a leading separator or a colon would let
    // the name override the folder put in front of it.
    if (entryName.empty() || isSeparator(entryName.front()) || entryName.find(L':') != std::wstring::npos)
        return std::nullopt;
    std::wstring relative;
    size_t start = 0;
    while (start <= entryName.size()) {
        size_t end = start;
        while (end < entryName.size() && !isSeparator(entryName[end]))
            ++end;
        const std::wstring element = entryName.substr(start, end - start);
        if (leadsUp(element))
            return std::nullopt;
        relative += element;
        // Either separator becomes '\', so "Documents/a.pdf" in "C:\tmp" gives
        // "C:\tmp\Documents\a.pdf".
        if (end < entryName.size())
            relative += L'\\';
        start = end + 1;
    }
    std::wstring target = folder;
    if (!target.empty() && !isSeparator(target.back()))
        target += L'\\';
    return target + relative;
}

bool isKeptBesideName(const std::wstring& name)
{
    // A test of the beginning only, so "Unread-Container-2/x" matches too, and so does any longer
    // name with this start.
    return startsWith(foldedEntryName(name), foldedEntryName(kUnreadContainerFolder).c_str());
}

bool isReservedEntryName(const std::wstring& name)
{
    if (isKeptBesideName(name))
        return true;
    const std::wstring folded = foldedEntryName(name);
    // These count only at the root: "docs/comments.xml" does not match and stays free for a
    // document.
    for (const wchar_t* root :
         {L"COMMENTS.XML", L"BCF.VERSION", L"PROJECT.BCFP", L"EXTENSIONS.XSD", L"REMARKON.VERSION"})
        if (folded == root)
            return true;
    const size_t slash = folded.find(L'/');
    if (slash == std::wstring::npos) {
        // A topic's or comment's own pictures and view state.
        if (folded.size() < 36 || !isGuid(folded.substr(0, 36)))
            return false;
        const std::wstring rest = folded.substr(36);
        return rest == L".PNG" || rest == L".VS" || rest == L"_EDITED.PNG";
    }
    // A GUID without braces fills positions 0 to 35, so the slash must stand at exactly 36 for the
    // folder to be a topic's.
    if (slash != 36 || !isGuid(folded.substr(0, 36)))
        return false;
    const std::wstring file = folded.substr(slash + 1);
    // Beginnings are enough here, because GUIDs, indexes and extensions follow them; this reserves
    // more names than entryName makes.
    return file == L"MARKUP.BCF" || startsWith(file, L"VIEWPOINT") || startsWith(file, L"SNAPSHOT") ||
           startsWith(file, L"ORG_SNAPSHOT") || startsWith(file, L"BITMAP_") || startsWith(file, L"COMMENT_");
}

std::wstring nameGuid(const std::wstring& text)
{
    if (isGuid(text))
        return text;
    // Two seeds give two 64-bit halves. The first fills the leading 16 hex digits and the second
    // the other 16, and the masks hold each group to its width. Changing a seed would change the
    // names derived for the same text.
    const uint64_t high = hashOf(text, 1469598103934665603ull);
    const uint64_t low = hashOf(text, 0x9E3779B97F4A7C15ull);
    wchar_t buffer[40];
    swprintf(buffer, 40, L"%08x-%04x-%04x-%04x-%012llx", static_cast<unsigned>(high >> 32),
             static_cast<unsigned>((high >> 16) & 0xFFFF), static_cast<unsigned>(high & 0xFFFF),
             static_cast<unsigned>(low >> 48), static_cast<unsigned long long>(low & 0xFFFFFFFFFFFFull));
    return buffer;
}

std::wstring safeFileName(const std::wstring& from)
{
    std::wstring name;
    for (wchar_t c : fileNameOf(from))
        if (c >= 0x20 && std::wcschr(L"<>\"|?*", c) == nullptr)
            name += c;
    // Runs after the forbidden characters are gone, since dropping them can expose a new ending:
    // "a.?" becomes "a." and then "a".
    while (!name.empty() && (name.back() == L'.' || name.back() == L' '))
        name.pop_back();
    const size_t first = name.find_first_not_of(L' ');
    name = first == std::wstring::npos ? std::wstring() : name.substr(first);
    if (name.size() > kLongestFileName) {
        const std::wstring extension = safeExtension(name);
        // The extension has at most 11 characters with its dot, so the subtraction cannot go below
        // zero. A 200-character name ending in ".pdf" keeps its first 116 characters and the
        // extension.
        name = name.substr(0, kLongestFileName - extension.size()) + extension;
    }
    if (name.empty())
        return L"document";
    // Checked last, on the final text, because the earlier steps can produce a device name:
    // "con?.txt" becomes "con.txt" and then "_con.txt".
    return isDeviceName(name) ? L"_" + name : name;
}

std::wstring entryName(EntryKind kind, const std::wstring& guid, const std::wstring& owner, size_t index,
                       const std::wstring& from)
{
    switch (kind) {
    case EntryKind::topicSnapshot:
    case EntryKind::commentPicture:
        return nameGuid(guid) + L".png";
    case EntryKind::topicViewState:
    case EntryKind::commentViewState:
        return nameGuid(guid) + L".vs";
    case EntryKind::commentEditedPicture:
        return nameGuid(guid) + L"_edited.png";
    case EntryKind::topicCommentPicture:
        return nameGuid(guid) + L"\\comment_" + nameGuid(owner) + L".png";
    case EntryKind::topicCommentEditedPicture:
        return nameGuid(guid) + L"\\comment_" + nameGuid(owner) + L"_edited.png";
    case EntryKind::topicCommentViewState:
        return nameGuid(guid) + L"\\comment_" + nameGuid(owner) + L".vs";
    case EntryKind::viewFile:
        return nameGuid(guid) + L"\\viewpoint_" + nameGuid(owner) + L".bcfv";
    case EntryKind::viewSnapshot:
        return nameGuid(guid) + L"\\snapshot_" + nameGuid(owner) + L".png";
    case EntryKind::viewOriginalSnapshot:
        return nameGuid(guid) + L"\\org_snapshot_" + nameGuid(owner) + L".png";
    case EntryKind::bitmap:
        return nameGuid(guid) + L"/bitmap_" + nameGuid(owner) + L"-" + std::to_wstring(index) + safeExtension(from);
    case EntryKind::document:
        // Index 0 may keep the name with its folders. "Documents\a.pdf" stays as it is, but with
        // index 2 it becomes "Documents\2\a.pdf"; "comments.xml" is reserved and becomes
        // "Documents\comments.xml".
        if (index == 0 && isPlainPath(from) && !isReservedEntryName(from))
            return from;
        return L"Documents\\" + (index > 0 ? std::to_wstring(index) + L"\\" : std::wstring()) + safeFileName(from);
    }
    return std::wstring();
}
