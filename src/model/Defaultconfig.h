// The user's default value lists (default.cfg): topic statuses, topic types,
// stages, priorities, labels, BIM snippet types and user id types, each with
// a default value. Every new topic container starts from them.
#pragma once

#include "base/Ks_config.h"

#include <cstdint>
#include <string>
#include <vector>

class DefaultConfig : public KS_config {
public:
    // The lists by index, in the order every part of the plugin uses.
    enum List : uint8_t {
        topicStatuses = 0,
        topicTypes = 1,
        stages = 2,
        priorities = 3,
        labels = 4,
        snippetTypes = 5,
        userIdTypes = 6,
    };
    static constexpr uint8_t listCount = 7;

    // Every list at its built-in values; the stored ones replace them when
    // the object is made as Stored<DefaultConfig>.
    explicit DefaultConfig(std::wstring filePath);

    // Indexes outside 0 to 6 give nothing and change nothing.
    void getList(uint8_t index, std::vector<std::wstring>& values) const;
    void setList(uint8_t index, const std::vector<std::wstring>& values);
    std::wstring getDefault(uint8_t index) const;
    void setDefault(uint8_t index, const std::wstring& value);
    // The built-in values again; for lists 0 to 3 also the built-in default,
    // the others keep theirs.
    void resetList(uint8_t index);

    const vcl::PropertyList& publishedProperties() const override;

    std::vector<std::wstring> Statuses;
    std::wstring DefaultStatus;
    std::vector<std::wstring> Types;
    std::wstring DefaultType;
    std::vector<std::wstring> StageList;
    std::wstring DefaultStage;
    std::vector<std::wstring> PriorityList;
    std::wstring DefaultPriority;
    std::vector<std::wstring> LabelList;
    std::vector<std::wstring> SnippetTypeList;
    std::vector<std::wstring> UserIdTypeList;

private:
    using ListField = std::vector<std::wstring> DefaultConfig::*;
    using DefaultField = std::wstring DefaultConfig::*;
    static const ListField lists[listCount];
    static const DefaultField defaults[listCount];

    // Kept while the plugin runs, never stored.
    std::wstring m_defaultLabel;
    std::wstring m_defaultSnippetType;
    std::wstring m_defaultUserIdType;
};
