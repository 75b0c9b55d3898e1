// The platform's general error, raised for programming errors that the
// caller is expected to see at once (an unsupported control handed to a
// grid). The message is kept as wide text; what() gives it in UTF-8.
#pragma once

#include <stdexcept>
#include <string>

namespace vcl {

class Exception : public std::runtime_error {
public:
    explicit Exception(const std::wstring& message);

    const std::wstring& Message() const { return m_message; }

private:
    std::wstring m_message;
};

} // namespace vcl
