/*
 * Shared helpers for writing BCF archives and reading them back. On the way out, an XML document
 * is saved to bytes in memory and passed through writeBytes to the archive writer, as are pictures
 * held in streams. On the way in, an entry's bytes are read whole and parsed, and a failed read is
 * raised as an exception. The remaining helpers sort out entry names, ask the host about the
 * loaded model and pass problems to an optional report.
 */
#include "storage/Bcf_shared.h"

#include "framework/Helpfunctions.h"
#include "framework/Ks_plugin_base.h"
#include "model/Comments.h"
#include "storage/Entry_writer.h"
#include "storage/Storage_host.h"
#include "storage/Vlf.h"
#include "storage/Zip.h"

#include <windows.h>

#include <algorithm>
#include <stdexcept>

namespace bcf {

std::wstring schemaLocation(bool release20, const wchar_t* file)
{
    return std::wstring(L"https://github.com/buildingSMART/BCF-XML/blob/") +
           (release20 ? L"release_2_0" : L"release_2_1") + L"/Schemas/" + file;
}

void writeBytes(VLFWriter& writer, const std::wstring& name, const void* data, size_t size)
{
    writeEntry(writer, name, data, size);
}

void writeDocument(VLFWriter& writer, const std::wstring& name, const xml::Document& document)
{
    const std::string bytes = document.save();
    writeBytes(writer, name, bytes.data(), bytes.size());
}

void writeStream(VLFWriter& writer, const std::wstring& name, const vcl::MemoryStream& stream)
{
    writeBytes(writer, name, stream.data(), stream.bytes().size());
}

// The last root entry (no '/' in its name) that is `name` in any letter case.
std::wstring findRootEntry(const std::vector<std::wstring>& entries, const wchar_t* name)
{
    // Walks backwards so that the later of two matching entries wins. Only the entry is lowered,
    // so `name` must be passed in lower case; the result keeps the archive's own spelling.
    for (auto it = entries.rbegin(); it != entries.rend(); ++it)
        if (it->find(L'/') == std::wstring::npos && asciiLower(*it) == name)
            return *it;
    return std::wstring();
}

// The first child whose qualified or local name is `name`.
xml::Document parseEntry(VLFReader& reader, const std::wstring& name)
{
    std::string bytes;
    if (!readEntry(reader, name.c_str(), bytes))
        throw std::runtime_error("the entry does not read");
    return xml::Document::parse(bytes);
}

// The entry that the last open() made current.
xml::Document parseCurrentEntry(VLFReader& reader)
{
    std::string bytes;
    // Import code catches this and asks sizeRefused(reader) to tell an oversized entry from an
    // unreadable one.
    if (!readCurrentEntry(reader, bytes))
        throw std::runtime_error("the entry does not read");
    return xml::Document::parse(bytes);
}

std::wstring folderOf(const std::wstring& entry)
{
    // Both separators count: "a/b\markup.bcf" gives "a/b", and a bare file name gives an empty
    // folder.
    const size_t separator = entry.find_last_of(L"\\/");
    return separator == std::wstring::npos ? std::wstring() : entry.substr(0, separator);
}

// Whether the entry's file name is "markup.bcf" in any letter case, asked of
// every entry without copying its name.
bool namesMarkup(const std::wstring& entry)
{
    static const wchar_t markup[] = L"markup.bcf";
    const size_t length = sizeof markup / sizeof markup[0] - 1;
    if (entry.size() < length)
        return false;
    const size_t start = entry.size() - length;
    // The match must be a whole file name: "a/markup.bcf" passes, "xmarkup.bcf" does not.
    if (start > 0 && entry[start - 1] != L'\\' && entry[start - 1] != L'/')
        return false;
    for (size_t i = 0; i < length; ++i) {
        const wchar_t c = entry[start + i];
        if (asciiLower(c) != markup[i])
            return false;
    }
    return true;
}

HostId projectOfModel(StorageHost& host)
{
    const std::vector<uint64_t>& objects = host.modelObjectIds();
    // Without objects the answer is 0, since front() needs a non-empty vector.
    return objects.empty() ? 0 : HostApi::get_project(host.hostHandle(), objects.front());
}

std::wstring ifcGuidOf(StorageHost& host, HostId id)
{
    viewer::ObjectInfo2 info{};
    HostApi::get_object_info2(host.hostHandle(), &id, &info, 1);
    // A null GUID becomes empty text, because a wstring cannot be built from a null pointer.
    return info.ifcGuid ? info.ifcGuid : L"";
}

// The loaded model's path, empty without one.
std::wstring loadedModelPath(StorageHost& host)
{
    const wchar_t* path = HostApi::get_loaded_ifc_path(host.hostHandle());
    return path ? path : L"";
}

bool modelLoaded(StorageHost& host) { return HostApi::get_loaded_ifc_files_count(host.hostHandle()) > 0; }

void addProblem(ImportReport* report, ImportReport::Kind kind, const std::wstring& name)
{
    if (report)
        report->add(kind, name);
}

} // namespace bcf
