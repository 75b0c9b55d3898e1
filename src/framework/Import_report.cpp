#include "framework/Import_report.h"

#include "framework/Helpfunctions.h"
#include "framework/Ks_plugin_base.h"

namespace {

// Names shown in the box per kind; the rest are counted there and the first
// of them listed in the debug output.
const size_t kNamesShown = 3;
// Names written to the debug output per kind; the rest are counted there.
const size_t kNamesLogged = 50;

const char* const kKindKeys[ImportReport::kindCount] = {
    "message.Import.MissingFiles",     "message.Import.UnreadableFiles", "message.Import.UnreadableMarkups",
    "message.Import.DuplicateTopics",  "message.Import.DuplicateEntries", "message.Import.DroppedFields",
    "message.Import.UnknownTopics",    "message.Import.TooLarge",       "message.Import.NotKept",
    "message.Import.VersionGuessed",
    "message.Import.OtherGuid",        "message.Import.ViewWithoutGuid",
    "message.Import.DocumentRenamed",  "message.Import.DocumentNotPlaced",
};

// A name read from a file can be of any length; the box and the debug
// output take its start.
const size_t kLongestName = 260;

std::wstring shortened(const std::wstring& name)
{
    return name.size() <= kLongestName ? name : name.substr(0, kLongestName) + L"…";
}

// The line of one kind for `count` problems: one speaks in the singular
// ("1 file is missing") when the language has a text for it.
std::wstring kindText(int kind, size_t count)
{
    if (count == 1) {
        const std::string one = std::string(kKindKeys[kind]) + ".one";
        const std::wstring text = translateText(one.c_str());
        if (!text.empty() && text != std::wstring(one.begin(), one.end()))
            return text;
    }
    return translateText(kKindKeys[kind]);
}

void debugLine(const std::wstring& text) { OutputDebugStringW((L"remarkon: " + text + L"\n").c_str()); }

} // namespace

void ImportReport::add(Kind kind, const std::wstring& name)
{
    if (kind >= 0 && kind < kindCount)
        m_names[kind].push_back(shortened(name));
}

size_t ImportReport::total() const
{
    size_t sum = 0;
    for (const auto& names : m_names)
        sum += names.size();
    return sum;
}

std::wstring ImportReport::summary() const
{
    std::wstring text;
    for (int kind = 0; kind < kindCount; ++kind) {
        const std::vector<std::wstring>& names = m_names[kind];
        if (names.empty())
            continue;
        std::wstring shown;
        for (size_t i = 0; i < names.size() && i < kNamesShown; ++i)
            shown += (i ? L", " : L"") + names[i];
        if (names.size() > kNamesShown)
            shown += L", …";
        text += L"\n" + formatText(kindText(kind, names.size()), {std::to_wstring(names.size()), shown});
    }
    return text;
}

void ImportReport::show(HWND owner, const std::wstring& path, const char* titleKey) const
{
    if (total() == 0)
        return;
    // Each line costs the debugger a round trip: a file of many thousand
    // problems must not keep the host waiting on its debug output.
    for (int kind = 0; kind < kindCount; ++kind) {
        const std::vector<std::wstring>& names = m_names[kind];
        const std::wstring lead = path + L": " + utf8ToWide(kKindKeys[kind]) + L": ";
        for (size_t i = 0; i < names.size() && i < kNamesLogged; ++i)
            debugLine(lead + names[i]);
        if (names.size() > kNamesLogged)
            debugLine(lead + std::to_wstring(names.size() - kNamesLogged) + L" more");
    }
    if (titleKey)
        showWarning(owner, titleKey, summary());
    else
        showWarning(owner, "message.Import.Problems", path, summary());
}
