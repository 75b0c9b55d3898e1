// Saving by replacement: a file is written under a temporary name beside its
// place and only then put in place, so a failed save leaves the old file.
#pragma once

#include <string>

// A name in the same folder as `path` (so the final move stays on one volume).
std::wstring temporaryPathBeside(const std::wstring& path);

// Moves the finished temporary file over `path`; on failure the temporary
// file is deleted and `path` is untouched.
bool replaceWithTemporary(const std::wstring& temporary, const std::wstring& path);

// Deletes a temporary file that is not going to be used.
void discardTemporary(const std::wstring& temporary);
