// Save by replacement: a file is written under a temporary name beside its
// target and moved over the target only when everything was written, so a
// failed save never destroys the previous file.
#pragma once

#include <string>

class ReplacingFile {
public:
    explicit ReplacingFile(std::wstring target);
    // With a temporary name of the caller's choosing, which must lie in the
    // target's folder (a writer that cannot take every name picks one it can).
    ReplacingFile(std::wstring target, std::wstring temporary);
    ~ReplacingFile();

    ReplacingFile(const ReplacingFile&) = delete;
    ReplacingFile& operator=(const ReplacingFile&) = delete;

    const std::wstring& target() const { return m_target; }
    // Where the new content is written; in the target's folder, so that the
    // final move is a rename on the same volume.
    const std::wstring& temporaryPath() const { return m_temporary; }

    // Moves the temporary file over the target. True when the target now holds
    // the new content; on false the previous target is untouched and the
    // temporary file is gone.
    bool commit();
    // Removes the temporary file; the target stays as it was.
    void discard();

    bool finished() const { return m_finished; }

private:
    std::wstring m_target;
    std::wstring m_temporary;
    bool m_finished = false;
};
