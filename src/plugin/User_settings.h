// Where the current user's name comes from: user.cfg keeps how the name is
// made (UserType) and a name typed by the user (CustomUser).
#pragma once

#include "base/Ks_config.h"

#include <cstdint>
#include <optional>
#include <string>

class UserSettings : public KS_config {
public:
    // How the name is made.
    enum Type : int32_t {
        loginName = 0,
        loginAndComputer = 1,
        customName = 2,
        loginAndDomain = 3,
    };

    using KS_config::KS_config;

    const vcl::PropertyList& publishedProperties() const override;

    int32_t UserType = loginName;
    std::wstring CustomUser;
};

// The names the system gives; an empty optional is one it did not give.
struct SystemNames {
    std::wstring login; // empty when it cannot be read
    std::optional<std::wstring> computer;
    std::optional<std::wstring> dnsDomain;
    std::optional<std::wstring> netBiosName;

    // Asks the system now.
    static SystemNames current();
};

// The user's name for a user type (its low byte): the login name, with
// " / " and the computer name (type 1) or "@" and the DNS domain, else the
// NetBIOS name (type 3); the custom name (type 2); nothing for other types.
// A computer or domain name counts only when it has 1 to 15 characters.
// Trimmed of blanks and control characters; "unknown" when nothing is left.
std::wstring userNameFrom(uint8_t userType, const std::wstring& customUser, const SystemNames& names);

// The same with the system's names and the settings' custom name.
std::wstring currentUserName(const UserSettings& settings, uint8_t userType);

// Where currentUserName takes the system's names from (SystemNames::current
// unless replaced); answers the source it replaces. Null restores the system.
using SystemNamesSource = SystemNames (*)();
SystemNamesSource setSystemNamesSource(SystemNamesSource source);
