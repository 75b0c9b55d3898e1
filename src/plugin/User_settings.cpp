/*
 * Works out the name under which the user's topics and comments are signed. The system's names are
 * gathered into a SystemNames, and userNameFrom combines them with the settings by plain rules,
 * without asking Windows itself. currentUserName joins the two through a replaceable source
 * function, which is called anew each time, so a changed login or computer name shows at the next
 * call.
 */
#include "plugin/User_settings.h"

#include "framework/Helpfunctions.h"

#include <windows.h>

namespace {

// Longer computer or domain names do not count.
constexpr size_t kLongestMachineName = 15;

std::optional<std::wstring> computerNameEx(COMPUTER_NAME_FORMAT format)
{
    // The first call only reports the size with the ending null, the second the length without it:
    // "CORP" gives 5, then 4, and the resize drops the null.
    DWORD size = 0;
    GetComputerNameExW(format, nullptr, &size);
    if (size == 0)
        return std::nullopt;
    std::wstring name(size, L'\0');
    if (!GetComputerNameExW(format, &name[0], &size))
        return std::nullopt;
    name.resize(size);
    return name;
}

std::optional<std::wstring> computerName()
{
    wchar_t name[MAX_COMPUTERNAME_LENGTH + 1] = {};
    DWORD size = MAX_COMPUTERNAME_LENGTH + 1;
    if (!GetComputerNameW(name, &size))
        return std::nullopt;
    return std::wstring(name, size);
}

std::wstring loginName()
{
    wchar_t name[257] = {};
    DWORD size = 257;
    if (!GetUserNameW(name, &size))
        return std::wstring();
    // GetUserNameW counts the ending null in its size, so the string is built up to the null and
    // not from the size.
    return name;
}

bool available(const std::optional<std::wstring>& name)
{
    return name && !name->empty() && name->size() <= kLongestMachineName;
}

std::wstring joined(const std::wstring& login, const wchar_t* separator, const std::wstring& machine)
{
    // Without a login the separator goes too, leaving "PC01" and not " / PC01".
    return login.empty() ? machine : login + separator + machine;
}


} // namespace

const vcl::PropertyList& UserSettings::publishedProperties() const
{
    static const vcl::PropertyList properties{
        vcl::published("UserType", &UserSettings::UserType),
        vcl::published("CustomUser", &UserSettings::CustomUser),
    };
    return properties;
}

SystemNames SystemNames::current()
{
    SystemNames names;
    names.login = loginName();
    names.computer = computerName();
    names.dnsDomain = computerNameEx(ComputerNameDnsDomain);
    names.netBiosName = computerNameEx(ComputerNameNetBIOS);
    return names;
}

std::wstring userNameFrom(uint8_t userType, const std::wstring& customUser, const SystemNames& names)
{
    std::wstring name;
    switch (userType) {
    case UserSettings::loginName:
        name = names.login;
        break;
    case UserSettings::loginAndComputer:
        // A computer name of 16 characters is not cut but left out, giving the login alone.
        name = available(names.computer) ? joined(names.login, L" / ", *names.computer) : names.login;
        break;
    case UserSettings::customName:
        name = customUser;
        break;
    case UserSettings::loginAndDomain:
        if (available(names.dnsDomain))
            name = joined(names.login, L"@", *names.dnsDomain);
        else if (available(names.netBiosName))
            name = joined(names.login, L"@", *names.netBiosName);
        else
            name = names.login;
        break;
    default:
        break;
    }
    // Trimming comes before the empty test, so a custom name of blanks also ends as "unknown".
    name = trimmedText(name);
    return name.empty() ? L"unknown" : name;
}

namespace {
SystemNamesSource g_namesSource = &SystemNames::current;
} // namespace

SystemNamesSource setSystemNamesSource(SystemNamesSource source)
{
    const SystemNamesSource previous = g_namesSource;
    g_namesSource = source ? source : &SystemNames::current;
    return previous;
}

std::wstring currentUserName(const UserSettings& settings, uint8_t userType)
{
    return userNameFrom(userType, settings.CustomUser, g_namesSource());
}
