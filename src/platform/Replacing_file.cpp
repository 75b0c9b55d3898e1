#include "platform/Replacing_file.h"

#include "framework/Helpfunctions.h"

#include <windows.h>

ReplacingFile::ReplacingFile(std::wstring target)
    : m_target(std::move(target))
    , m_temporary(m_target + L"." + newGuidText().substr(0, 8) + L".tmp")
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
