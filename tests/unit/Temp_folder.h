// A fresh folder under the system's temporary folder, with a name that is not
// ASCII, removed with everything in it afterwards.
#pragma once

#include <windows.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

// The constructor makes the folder on disk and the destructor deletes it, so the folder lasts as
// long as the object does. The name joins the process id with a counter, so two objects in one
// process, or two processes at once, get different folders (…-4120-1 and …-4120-2 in process
// 4120).
class TempFolder {
public:
    TempFolder()
    {
        wchar_t base[MAX_PATH];
        GetTempPathW(MAX_PATH, base);
        static int n = 0;
        path_ = std::filesystem::path(base)
                / (L"remarkon-zażółć-" + std::to_wstring(GetCurrentProcessId()) + L"-" + std::to_wstring(++n));
        // An earlier process with the same id may have left this folder behind; its files would
        // otherwise show up in the new test.
        std::filesystem::remove_all(path_);
        std::filesystem::create_directories(path_);
    }
    ~TempFolder()
    {
        // With an error code, remove_all reports a failure here instead of throwing out of the
        // destructor.
        std::error_code ignored;
        std::filesystem::remove_all(path_, ignored);
    }
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    std::wstring file(const std::wstring& name) const { return (path_ / name).wstring(); }
    const std::filesystem::path& path() const { return path_; }

private:
    std::filesystem::path path_;
};

inline void writeBytes(const std::filesystem::path& path, const std::string& bytes)
{
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

// A missing file and an empty one both read as an empty string.
inline std::string readBytes(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream all;
    all << in.rdbuf();
    return all.str();
}
