/*
 * Keeps seven text lists, each with a default value, and lets callers reach them by index as well
 * as by field. Two tables of member pointers turn an index into the field to read or write, and
 * the built-in values follow the same order, so a list added or moved must change in all three.
 * Construction runs resetList over every index. The published properties name the fields directly
 * and do not use the index.
 */
#include "model/Defaultconfig.h"

#include <utility>

namespace {

struct BuiltIn {
    std::vector<std::wstring> values;
    const wchar_t* defaultValue; // null: a reset keeps the default
};

// Does no range check of its own: resetList, its caller, has already turned away an index of 7 or
// more.
const BuiltIn& builtIn(uint8_t index)
{
    static const BuiltIn lists[DefaultConfig::listCount] = {
        {{L"Open", L"In Progress", L"Closed", L"ReOpened"}, L"Open"},
        {{L"Comment", L"Issue", L"Request", L"Solution"}, L"Issue"},
        {{L"Preliminary Planning End", L"Construction Start", L"Construction End"}, L""},
        {{L"Low", L"Normal", L"High", L"Critical"}, L""},
        {{L"Architecture", L"Structure", L"Mechanical", L"Electrical", L"Specifications", L"Technology"}, nullptr},
        {{L".ifc", L".ifcXML", L".xlsx"}, nullptr},
        {{}, nullptr},
    };
    return lists[index];
}

} // namespace

DefaultConfig::DefaultConfig(std::wstring filePath)
    : KS_config(std::move(filePath))
{
    for (uint8_t index = 0; index < listCount; ++index)
        resetList(index);
}

// Pointers to members, not to data, so one table serves every object; entry n must belong to the
// same list as entry n of the defaults below.
const DefaultConfig::ListField DefaultConfig::lists[listCount] = {
    &DefaultConfig::Statuses,  &DefaultConfig::Types,           &DefaultConfig::StageList,
    &DefaultConfig::PriorityList, &DefaultConfig::LabelList, &DefaultConfig::SnippetTypeList,
    &DefaultConfig::UserIdTypeList};

const DefaultConfig::DefaultField DefaultConfig::defaults[listCount] = {
    &DefaultConfig::DefaultStatus,  &DefaultConfig::DefaultType,         &DefaultConfig::DefaultStage,
    &DefaultConfig::DefaultPriority, &DefaultConfig::m_defaultLabel, &DefaultConfig::m_defaultSnippetType,
    &DefaultConfig::m_defaultUserIdType};

void DefaultConfig::getList(uint8_t index, std::vector<std::wstring>& values) const
{
    // An index out of range empties the caller's vector, so values left from an earlier call
    // cannot pass for an answer.
    if (index < listCount)
        values = this->*lists[index];
    else
        values.clear();
}

void DefaultConfig::setList(uint8_t index, const std::vector<std::wstring>& values)
{
    if (index < listCount)
        this->*lists[index] = values;
}

std::wstring DefaultConfig::getDefault(uint8_t index) const
{
    return index < listCount ? this->*defaults[index] : std::wstring();
}

void DefaultConfig::setDefault(uint8_t index, const std::wstring& value)
{
    // The value is not compared with the list, so a default may be a text that the list does not
    // contain.
    if (index < listCount)
        this->*defaults[index] = value;
}

void DefaultConfig::resetList(uint8_t index)
{
    if (index >= listCount)
        return;
    this->*lists[index] = builtIn(index).values;
    // An empty text is not null: resetting list 2 or 3 clears its default, while null for lists 4
    // to 6 leaves theirs as it was.
    if (builtIn(index).defaultValue)
        this->*defaults[index] = builtIn(index).defaultValue;
}

const vcl::PropertyList& DefaultConfig::publishedProperties() const
{
    static const vcl::PropertyList properties{
        vcl::published("Statuses", &DefaultConfig::Statuses),
        vcl::published("DefaultStatus", &DefaultConfig::DefaultStatus),
        vcl::published("Types", &DefaultConfig::Types),
        vcl::published("DefaultType", &DefaultConfig::DefaultType),
        vcl::published("StageList", &DefaultConfig::StageList),
        vcl::published("DefaultStage", &DefaultConfig::DefaultStage),
        vcl::published("PriorityList", &DefaultConfig::PriorityList),
        vcl::published("DefaultPriority", &DefaultConfig::DefaultPriority),
        vcl::published("LabelList", &DefaultConfig::LabelList),
        vcl::published("SnippetTypeList", &DefaultConfig::SnippetTypeList),
        vcl::published("UserIdTypeList", &DefaultConfig::UserIdTypeList),
    };
    return properties;
}
