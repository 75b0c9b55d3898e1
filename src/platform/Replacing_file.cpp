#include "platform/Replacing_file.h"

#include <windows.h>

#include <atomic>
#include <cwchar>

namespace {

// A name part no other writer of the same target uses: the process, the
// moment and a count. No COM call: settings are saved at unload, under the
// loader lock.
std::wstring uniqueTag()
{
    static std::atomic<unsigned> counter{0};
    wchar_t tag[40];
    swprintf(tag, 40, L"%lx-%lx-%x", static_cast<unsigned long>(GetCurrentProcessId()),
             static_cast<unsigned long>(GetTickCount()), counter.fetch_add(1) & 0xFFFFu);
    return tag;
}

} // namespace

ReplacingFile::ReplacingFile(std::wstring target)
    : m_target(std::move(target))
    , m_temporary(m_target + L"." + uniqueTag() + L".tmp")
{
}

ReplacingFile::ReplacingFile(std::wstring target, std::wstring temporary)
    : m_target(std::move(target))
    , m_temporary(std::move(temporary))
{
}

ReplacingFile::~ReplacingFile() { discard(); }

bool ReplacingFile::commit()
{
    if (m_finished)
        return false;
    m_finished = true;
    if (MoveFileExW(m_temporary.c_str(), m_target.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
        return true;
    DeleteFileW(m_temporary.c_str());
    return false;
}

void ReplacingFile::discard()
{
    if (m_finished)
        return;
    m_finished = true;
    DeleteFileW(m_temporary.c_str());
}
