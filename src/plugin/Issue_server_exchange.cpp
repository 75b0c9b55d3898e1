// The exchange with the issue-server plugin: a command file in the data
// folder that names a command and a BCF archive, read when the sibling's
// message comes and written before a message goes to it.
#include "plugin/Issue_server_exchange.h"
#include "plugin/Plugin.h"

#include "framework/Helpfunctions.h"
#include "framework/Host_api.h"
#include "framework/Import_report.h"
#include "plugin/Window_service.h"
#include "platform/Replacing_file.h"
#include "storage/Vlf.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>

namespace {

const wchar_t kSiblingDll[] = L"syncora.dll";
const wchar_t kCommandFileName[] = L"bimcollab_data.txt";
// The sibling's answers are short; anything beyond this is not read.
const size_t kMaxCommandFileBytes = 1000;

struct FileCloser {
    void operator()(FILE* file) const { fclose(file); }
};
using File = std::unique_ptr<FILE, FileCloser>;

// The command file is UTF-8; bytes that are not leave nothing to act on.
bool strictUtf8ToWide(const std::string& bytes, std::wstring& text)
{
    text.clear();
    if (bytes.empty())
        return true;
    const int size = static_cast<int>(bytes.size());
    const int n = MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, bytes.data(), size, nullptr, 0);
    if (n <= 0)
        return false;
    text.resize(static_cast<size_t>(n));
    return MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, bytes.data(), size, &text[0], n) == n;
}

bool startsWith(const std::wstring& text, const std::wstring& word) { return text.compare(0, word.size(), word) == 0; }

// What follows the command word and the one separator character after it.
std::wstring afterCommandWord(const std::wstring& text, const std::wstring& word)
{
    return text.size() > word.size() ? text.substr(word.size() + 1) : std::wstring();
}

} // namespace

bool isIssueServerPlugin(const wchar_t* dll) { return dll && wcscmp(dll, kSiblingDll) == 0; }

std::wstring Plugin::commandFilePath() { return dataFolder() + kCommandFileName; }

// --- the command file of the issue-server plugin ------------------------------------

void Plugin::readSiblingCommandFile()
{
    const std::wstring path = commandFilePath();
    std::string bytes;
    {
        File file(_wfopen(path.c_str(), L"rb"));
        if (!file) {
            showError(topicsWindowHandle(), "message.BIMcollab.UnableOpenConfigFile", path);
            return;
        }
        bytes.resize(kMaxCommandFileBytes);
        bytes.resize(fread(&bytes[0], 1, bytes.size(), file.get()));
    }
    std::wstring text;
    if (bytes.empty() || !strictUtf8ToWide(bytes.substr(0, bytes.find('\0')), text)) {
        showError(topicsWindowHandle(), "message.BIMcollab.UnableToGetPathFromConfigFile", path);
        return;
    }

    if (startsWith(text, L"extensions")) {
        if (loadExtensionsFromBcf(afterCommandWord(text, L"extensions")))
            showInfo(topicsWindowHandle(), "message.BIMcollab.ExtensionsLoaded");
        saveRecentExtensions();
    } else if (startsWith(text, L"reopen")) {
        reopenTopicsFromBcf(afterCommandWord(text, L"reopen"));
    } else if (startsWith(text, L"import")) {
        importFromSibling(afterCommandWord(text, L"import"));
    } else {
        showError(topicsWindowHandle(), "message.BIMcollab.UnknownCommandInConfigFile", text, path);
    }
}

void Plugin::importFromSibling(const std::wstring& path)
{
    // What an open editor holds goes into its topic before the question
    // and before the topics can be replaced.
    windowService().commitPendingEdit();
    const size_t before = topicCount();
    // Asked once the archive has been read, so that an archive that gives
    // nothing never costs the open topics.
    bool declined = false;
    const auto confirm = [&] {
        declined = before != 0 && !askQuestion(topicsWindowHandle(), "message.BIMcollab.OpenTopics");
        return !declined;
    };
    // The question and the import's reports let the unload in.
    const auto imported = whileLoaded([&] {
        FileVLFReader reader(path, m_defaultSaveFormat, L"");
        reader.usePrefix = false;
        try {
            return importBcf(reader, true, confirm);
        } catch (...) {
            showError(topicsWindowHandle(), "message.BIMcollab.LoadBcfError", reader.path);
            return false;
        }
    });
    if (declined || !imported)
        return;
    HostApi::enable_button(handle, m_buttons.topics, true);
    if (*imported && (before != 0 || topicCount() != 0)) {
        // The host learns that the project changed; the topics themselves are
        // as the issue server has them.
        setDataModified(true);
        m_modified = false;
    }
    updateEditLocks();
    updateTopicsButton();
    try {
        showTopicsWindow(*this, nullptr, true);
    } catch (...) {
        showError(topicsWindowHandle(), "message.BIMcollab.ShowTopicsFormError");
    }
    enableUpdateButton(true);
}

void Plugin::removeTemporaryFile(const std::wstring& path)
{
    if (_wremove(path.c_str()) == 0)
        return;
    const int error = errno;
    if (error != ENOENT)
        showError(topicsWindowHandle(), "message.BIMcollab.UnableToRemoveOldTemporaryFile", path,
                  errnoMessage(error));
}

void Plugin::sendSiblingCommand(const std::wstring& bcfPath, const std::wstring& command,
                                const std::wstring& argument)
{
    FileVLFWriter writer(bcfPath, m_defaultSaveFormat, L"", true);
    const auto exported = whileLoaded([&] { return exportBcf(writer); });
    if (!exported)
        return; // unloaded inside its question or report: nothing is sent for it
    if (!*exported) {
        writer.discard(); // the export has said why
        return;
    }
    // The sibling may answer from inside the message, so the archive is
    // complete on disk before the command file names it.
    if (!writer.close()) {
        showError(topicsWindowHandle(), "message.BIMcollab.UnableWriteConfigFile", bcfPath);
        return;
    }

    sendCommandFile(
        wideToUtf8(command + L"\n" + dataFolder() + L"BCF_tmp" + m_defaultExtension + L"\n" + argument + L"\n"));
}

bool Plugin::sendCommandFile(const std::string& content)
{
    // Written aside and moved into place: the sibling never meets half a command.
    const std::wstring path = commandFilePath();
    ReplacingFile replacing(path);
    FILE* opened = nullptr;
    const errno_t error = _wfopen_s(&opened, replacing.temporaryPath().c_str(), L"wb");
    File file(opened);
    if (error != 0 || !file) {
        showError(topicsWindowHandle(), "message.BIMcollab.UnableOpenConfigFileWithError", path,
                  errnoMessage(error != 0 ? error : errno));
        return false;
    }
    const bool written = fwrite(content.data(), 1, content.size(), file.get()) == content.size();
    const bool closed = fclose(file.release()) == 0;
    if (!written || !closed || !replacing.commit()) {
        showError(topicsWindowHandle(), "message.BIMcollab.UnableWriteConfigFile", path);
        return false;
    }
    viewer::PluginMessage message{};
    HostApi::send_plugin_massage(handle, kSiblingDll, &message);
    return true;
}
