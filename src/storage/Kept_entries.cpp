/*
 * Copies chosen entries of an archive into numbered files in a temporary folder, and later streams
 * them from there into a writer without needing the reader again. hold fills the folder, writeTo
 * reads it, and clear, which the destructor also runs, removes it. An entry's index in m_names is
 * also the number of its file, so the order of that list must not change while the files exist.
 * hold keeps all the entries or none.
 */
#include "storage/Kept_entries.h"

#include "platform/File_handle.h"
#include "platform/Text_helpers.h"
#include "storage/Entry_names.h"
#include "storage/Entry_writer.h"
#include "storage/Vlf.h"
#include "storage/Zip.h"

#include <windows.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <stdexcept>

namespace {

// Each entry streams through a buffer of this size, both ways.
constexpr size_t kStep = 256 * 1024;

// Rises with each folder tried; together with the process id it keeps the folders of several
// KeptEntries apart.
unsigned g_keeps = 0;

// The folder already ends in a separator, so index 3 gives the file 3.kept inside it. The entry's
// own name stays out of the path, so its subfolders need not exist on disk.
std::wstring fileOf(const std::wstring& folder, size_t index) { return folder + std::to_wstring(index) + L".kept"; }

// A folder of its own under the temporary folder; empty when none could be made.
std::wstring makeFolder()
{
    wchar_t temp[MAX_PATH + 1] = {};
    const DWORD length = GetTempPathW(MAX_PATH + 1, temp);
    // When the buffer is too small, GetTempPathW returns the size it needs, so a length above
    // MAX_PATH means that temp holds no usable path.
    if (length == 0 || length > MAX_PATH)
        return std::wstring();
    std::wstring base = temp;
    if (!base.empty() && base.back() != L'\\' && base.back() != L'/')
        base += L'\\';
    for (int attempt = 0; attempt < 100; ++attempt) {
        const std::wstring folder = base + L"remarkon-kept-" + std::to_wstring(GetCurrentProcessId()) + L"-" +
                                    std::to_wstring(++g_keeps) + L"\\";
        if (CreateDirectoryW(folder.c_str(), nullptr))
            return folder;
        // A folder left by an earlier process with the same id only costs one number, and the next
        // is tried. Any other error ends the search at once.
        if (GetLastError() != ERROR_ALREADY_EXISTS)
            return std::wstring();
    }
    return std::wstring();
}

// Copies the reader's current entry into the file; false unless every byte
// the entry's size promises arrived and reached the disk.
bool copyEntry(VLFReader& reader, const std::wstring& path, std::vector<uint8_t>& buffer)
{
    const int64_t size = reader.size();
    if (size < 0)
        return false;
    FileHandle file(CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file.valid())
        return false;
    uint64_t left = static_cast<uint64_t>(size);
    // With a 256 KiB buffer an entry of 600 KiB is copied as 256, 256 and 88 KiB. An empty entry
    // skips the loop and leaves an empty file, which counts as copied.
    while (left > 0) {
        const int32_t wanted = static_cast<int32_t>(std::min<uint64_t>(left, buffer.size()));
        if (reader.read(buffer.data(), wanted) != wanted)
            return false;
        DWORD written = 0;
        if (!WriteFile(file.get(), buffer.data(), static_cast<DWORD>(wanted), &written, nullptr) ||
            written != static_cast<DWORD>(wanted))
            return false;
        left -= static_cast<uint64_t>(wanted);
    }
    return true;
}

// The name as XML text writes it.
std::string escaped(const std::string& text)
{
    std::string out;
    // Each character of the input is looked at once, so the ampersand that an escape brings in is
    // not escaped again.
    for (char c : text) {
        switch (c) {
        case '&': out += "&amp;"; break;
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        case '"': out += "&quot;"; break;
        case '\'': out += "&apos;"; break;
        default: out += c;
        }
    }
    return out;
}

// Whether the XML holds the text as a whole attribute value or element text.
bool holdsValue(const std::string& xml, const std::string& text)
{
    // Goes on past a hit that fails the test, since it may lie inside a longer name: looking for
    // a.pdf, the hit in "ba.pdf" has a b before it and is passed over, while a later "a.pdf" in
    // quotes counts.
    for (size_t at = xml.find(text); at != std::string::npos; at = xml.find(text, at + 1)) {
        const size_t end = at + text.size();
        // A reference names it relative to comments.xml, perhaps after ".\".
        size_t start = at;
        if (start >= 2 && xml[start - 2] == '.' && (xml[start - 1] == '\\' || xml[start - 1] == '/'))
            start -= 2;
        // At either end of the XML the '\0' stands for a missing neighbour and matches no
        // delimiter.
        const char before = start > 0 ? xml[start - 1] : '\0';
        const char after = end < xml.size() ? xml[end] : '\0';
        if ((before == '"' || before == '>' || before == '\'') && (after == '"' || after == '<' || after == '\''))
            return true;
    }
    return false;
}

} // namespace

KeptEntries::~KeptEntries() { clear(); }

void KeptEntries::clear()
{
    if (!m_folder.empty()) {
        // The files go first, because RemoveDirectoryW only removes an empty folder. A name whose
        // file was never created just makes DeleteFileW fail, which is ignored.
        for (size_t i = 0; i < m_names.size(); ++i)
            DeleteFileW(fileOf(m_folder, i).c_str());
        RemoveDirectoryW(m_folder.c_str());
    }
    m_folder.clear();
    m_names.clear();
}

bool KeptEntries::hold(VLFReader& reader, const std::vector<std::wstring>& names)
{
    // What an earlier call kept is dropped here, even if this call then fails.
    clear();
    if (names.empty())
        return true;
    try {
        m_folder = makeFolder();
        if (m_folder.empty())
            return false;
        m_names.reserve(names.size());
        std::vector<uint8_t> buffer(kStep);
        for (const std::wstring& name : names) {
            // Named before the copy, so that clear() removes a file cut short.
            m_names.push_back(name);
            if (!reader.open(name.c_str()) || !copyEntry(reader, fileOf(m_folder, m_names.size() - 1), buffer)) {
                clear();
                return false;
            }
        }
    } catch (...) {
        // An exception, such as running out of memory, ends like a failed copy: the files made so
        // far are removed and the caller gets false.
        clear();
        return false;
    }
    return true;
}

void KeptEntries::writeTo(VLFWriter& writer, const std::wstring& folder, bool (*inFolder)(const std::wstring&)) const
{
    if (m_names.empty())
        return;
    std::vector<uint8_t> buffer(kStep);
    for (size_t i = 0; i < m_names.size(); ++i) {
        const std::wstring& name = m_names[i];
        // The folder is put in front as it stands, so it has to bring its own separator: "old\"
        // and "a.pdf" give "old\a.pdf". A name that inFolder accepts is left unchanged.
        const std::wstring target = folder.empty() || (inFolder && inFolder(name)) ? name : folder + name;
        FileHandle file(CreateFileW(fileOf(m_folder, i).c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                    FILE_ATTRIBUTE_NORMAL | FILE_FLAG_SEQUENTIAL_SCAN, nullptr));
        LARGE_INTEGER size{};
        if (!file.valid() || !GetFileSizeEx(file.get(), &size))
            throw std::runtime_error("kept entry");
        // Each piece is read on from where the last one ended, through the same handle. The kept
        // files stay in place, so the entries can be written again.
        writeEntryInPieces(writer, target, static_cast<uint64_t>(size.QuadPart), buffer,
                           [&file](uint8_t* piece, size_t bytes) {
                               DWORD got = 0;
                               // An empty kept file still asks for one piece, of 0 bytes, for
                               // which nothing is read.
                               if (bytes > 0 && (!ReadFile(file.get(), piece, static_cast<DWORD>(bytes), &got, nullptr) ||
                                                 got != static_cast<DWORD>(bytes)))
                                   throw std::runtime_error("kept entry");
                           });
    }
}

// Picks the names in their given order. A reserved name always counts, any other only if the
// comments XML refers to it, so an empty XML leaves just the reserved ones.
std::vector<std::wstring> entriesOfOurs(const std::vector<std::wstring>& names, const std::string& commentsXml)
{
    std::vector<std::wstring> ours;
    for (const std::wstring& name : names) {
        if (isReservedEntryName(name)) {
            ours.push_back(name);
            continue;
        }
        // A document: its reference in comments.xml names it, with either
        // separator, inside an attribute or an element.
        if (commentsXml.empty())
            continue;
        std::string utf8 = wideToUtf8(name);
        // The XML is searched as raw text, so the name has to be spelled as it would stand there:
        // docs\a.pdf is looked for as docs\a.pdf and as docs/a.pdf, both escaped and both matched
        // with case.
        std::string slashed = utf8;
        std::replace(slashed.begin(), slashed.end(), '\\', '/');
        const bool named = holdsValue(commentsXml, escaped(utf8)) || holdsValue(commentsXml, escaped(slashed));
        if (named)
            ours.push_back(name);
    }
    return ours;
}
