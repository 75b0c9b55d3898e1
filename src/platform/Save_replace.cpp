/*
 * Makes up a temporary name for the caller to write to, then moves that file over its target or
 * deletes it.
 */
#include "platform/Save_replace.h"

#include <windows.h>

#include <atomic>
#include <cwchar>

std::wstring temporaryPathBeside(const std::wstring& path)
{
    // Process and counter keep two writers of the same file apart.
    static std::atomic<unsigned> counter{0};
    wchar_t suffix[40];
    // In process 0x1a2c the first suffix is ".1a2c-1.tmp", the next ".1a2c-2.tmp".
    std::swprintf(suffix, 40, L".%lx-%x.tmp", static_cast<unsigned long>(GetCurrentProcessId()), ++counter);
    return path + suffix;
}

bool replaceWithTemporary(const std::wstring& temporary, const std::wstring& path)
{
    if (MoveFileExW(temporary.c_str(), path.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
        return true;
    DeleteFileW(temporary.c_str());
    return false;
}

void discardTemporary(const std::wstring& temporary) { DeleteFileW(temporary.c_str()); }
