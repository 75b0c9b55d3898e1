// What the zip layer's reader and writer share: a password as they keep it.
#pragma once

#include <optional>
#include <string>

namespace zip {

inline std::optional<std::string> copyPassword(const char* password)
{
    if (!password)
        return std::nullopt;
    return std::string(password);
}

inline const char* passwordOf(const std::optional<std::string>& password)
{
    return password ? password->c_str() : nullptr;
}

} // namespace zip
