// Messages between plugins: the requests that any plugin may send through the
// host, and the exchange with the issue-server plugin, which goes through a
// command file and BCF archives in the data folder.
#include "plugin/Plugin.h"

#include "framework/Helpfunctions.h"
#include "framework/Host_api.h"
#include "framework/Import_report.h"
#include "plugin/Window_service.h"
#include "platform/Replacing_file.h"
#include "platform/xml/Xml_document.h"
#include "storage/Bcf.h"
#include "storage/Vlf.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <iterator>
#include <limits>
#include <memory>
#include <set>
#include <unordered_map>

namespace {

const wchar_t kSiblingDll[] = L"syncora.dll";
const wchar_t kCommandFileName[] = L"bimcollab_data.txt";
// The sibling's answers are short; anything beyond this is not read.
const size_t kMaxCommandFileBytes = 1000;

enum PluginCommand : int32_t {
    removeOwnTopics = 0,
    createTopic = 1,
    addComponents = 2,
    refresh = 3,
};

struct FileCloser {
    void operator()(FILE* file) const { fclose(file); }
};
using File = std::unique_ptr<FILE, FileCloser>;

// An address that another plugin put into a slot. On 32 bits only the low
// four bytes carry one; a slot with anything in its high bytes is no address
// of this process.
bool slotAddress(uint64_t slot, uintptr_t& address)
{
    address = static_cast<uintptr_t>(slot);
    return address != 0 && static_cast<uint64_t>(address) == slot;
}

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

void removeFolderTree(const std::wstring& folder)
{
    std::error_code ignored;
    std::filesystem::remove_all(std::filesystem::path(folder), ignored);
}

// The documents a topic extracted under `from` move to the same place under
// `to`, replacing what is there; one that cannot be moved stays where it is.
void moveDocuments(Topic& topic, const std::wstring& from, const std::wstring& to)
{
    const auto move = [&](DocumentReference& reference) {
        if (reference.isExternal || reference.LocalPath.compare(0, from.size(), from) != 0)
            return;
        const std::wstring target = to + reference.LocalPath.substr(from.size());
        std::error_code ignored;
        std::filesystem::create_directories(std::filesystem::path(target).parent_path(), ignored);
        // Two references to one document: the second finds it moved.
        const bool moved =
            MoveFileExW(reference.LocalPath.c_str(), target.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_COPY_ALLOWED) ||
            (GetFileAttributesW(reference.LocalPath.c_str()) == INVALID_FILE_ATTRIBUTES &&
             GetFileAttributesW(target.c_str()) != INVALID_FILE_ATTRIBUTES);
        if (moved)
            reference.LocalPath = target;
    };
    for (DocumentReference& reference : topic.DocumentReferences)
        move(reference);
    for (const auto& comment : topic.comments)
        for (DocumentReference& reference : comment->DocumentReferences)
            move(reference);
}

} // namespace

std::wstring Plugin::commandFilePath() { return dataFolder() + kCommandFileName; }

// --- requests of other plugins ---------------------------------------------------

void Plugin::on_plugin_message(const wchar_t* senderDll, viewer::PluginMessage* message)
{
    const uint64_t senderId = hashText(senderDll);
    if (senderDll && wcscmp(senderDll, kSiblingDll) == 0) {
        readSiblingCommandFile();
        return;
    }
    if (message)
        runPluginCommand(senderId, *message);
}

void Plugin::runPluginCommand(uint64_t senderId, viewer::PluginMessage& message)
{
    const int32_t command = message.code;
    if (command < removeOwnTopics || command > refresh)
        return; // the sender sees its own code come back
    // The arguments are taken before the answer overwrites them.
    const uint64_t slot1 = message.slot[0];
    const uint64_t slot2 = message.slot[1];
    const uint64_t slot3 = message.slot[2];
    message.slot[0] = message.slot[1] = message.slot[2] = 0;

    switch (command) {
    case removeOwnTopics:
        removeTopicsOfPlugin(senderId);
        refreshAfterPluginCommand();
        message.code = 1;
        break;
    case createTopic: {
        uintptr_t title = 0, description = 0;
        if ((slot1 && !slotAddress(slot1, title)) || (slot2 && !slotAddress(slot2, description))) {
            message.code = 0;
            break;
        }
        Topic* topic = newTopic(false);
        if (!topic) {
            message.code = 0;
            break;
        }
        topic->originPluginId = senderId;
        if (title)
            topic->Title = reinterpret_cast<const wchar_t*>(title);
        if (description)
            topic->Description = reinterpret_cast<const wchar_t*>(description);
        message.slot[0] = static_cast<uint64_t>(reinterpret_cast<uintptr_t>(topic));
        message.code = 1;
        break;
    }
    case addComponents: {
        uintptr_t handleAddress = 0, idsAddress = 0;
        // A count above the int32 range is a negative or garbled number, and
        // the ids must lie within the address space.
        const bool valid = slotAddress(slot1, handleAddress) && slotAddress(slot3, idsAddress) && slot2 != 0 &&
                           slot2 <= static_cast<uint64_t>(std::numeric_limits<int32_t>::max()) &&
                           slot2 <= (std::numeric_limits<uintptr_t>::max() - idsAddress) / sizeof(uint64_t);
        if (!valid) {
            message.code = 0;
            break;
        }
        // The handle is only compared with the open topics, never followed
        // before it was found among them.
        Topic* topic = reinterpret_cast<Topic*>(handleAddress);
        if (!m_commentFile || !m_commentFile->containsTopic(topic)) {
            message.code = 2;
            break;
        }
        const auto* ids = reinterpret_cast<const uint64_t*>(idsAddress);
        topic->Components.insert(topic->Components.end(), ids, ids + static_cast<size_t>(slot2));
        setDataModified(true);
        message.code = 1;
        break;
    }
    case refresh:
        refreshAfterPluginCommand();
        message.code = 1;
        break;
    }
}

void Plugin::refreshAfterPluginCommand()
{
    if (windowService().topicsWindowExists())
        windowService().refreshTopics(false);
    updateButtons(false);
}

void Plugin::removeTopicsOfPlugin(uint64_t pluginId)
{
    const size_t before = topicCount();
    // An editor open on a topic that goes closes first; what it holds is
    // stored afterwards where it still can be, or the person is told.
    windowService().holdPendingEdit();
    if (m_commentFile)
        m_commentFile->removeTopicsOfOrigin(pluginId);
    m_currentTopic = nullptr;
    m_tooltipPlacing = false;
    m_modified = true;
    windowService().commitPendingEdit();
    // The host must ask to save what another plugin removed, also when no
    // topic is left.
    if (topicCount() != before)
        tellHostDataModified(true);
}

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
    bool imported = false;
    {
        FileVLFReader reader(path, m_defaultSaveFormat, L"");
        reader.usePrefix = false;
        try {
            imported = importBcf(reader, true, confirm);
        } catch (...) {
            showError(topicsWindowHandle(), "message.BIMcollab.LoadBcfError", reader.path);
        }
    }
    if (declined)
        return;
    HostApi::enable_button(handle, m_buttons.topics, true);
    if (imported && (before != 0 || topicCount() != 0)) {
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
    if (!exportBcf(writer)) {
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

// --- value lists of the issue server -----------------------------------------------

bool Plugin::loadExtensionsFromBcf(const std::wstring& path)
{
    FileVLFReader reader(path, m_defaultSaveFormat, L"");
    reader.usePrefix = false;
    std::vector<std::wstring> entries;
    reader.listEntries(entries);
    if (entries.empty())
        return false;
    // Taken by position: the schema is the archive's first entry, whatever its name.
    const std::wstring& entry = entries.front();
    if (!reader.open(entry.c_str())) {
        showError(topicsWindowHandle(), "message.BIMcollab.NoFileInBcf", entry, path);
        return false;
    }
    // A schema that fails halfway leaves every list as it was.
    const auto before = m_commentFile ? m_commentFile->valueLists : decltype(m_commentFile->valueLists)();
    try {
        std::string bytes;
        if (!readEntry(reader, entry.c_str(), bytes))
            throw std::runtime_error("the schema entry ends early");
        const xml::Document schema = xml::Document::parse(bytes);
        if (const xml::Node redefine = schema.root().childWithLocalName(L"redefine")) {
            for (const xml::Node& child : redefine.children())
                if (child.localName() == L"simpleType")
                    readExtensionRestrictions(child);
        }
        return true;
    } catch (...) {
        if (m_commentFile)
            m_commentFile->valueLists = before;
        showError(topicsWindowHandle(), "message.BIMcollab.ExtensionsLoadedError");
        return false;
    }
}

void Plugin::readExtensionRestrictions(const xml::Node& simpleType)
{
    readValueListRestriction(simpleType, m_commentFile.get());
}

void Plugin::saveRecentExtensions()
{
    // The one blank before the entry name is how the file has always been
    // written; the loader takes the first entry whatever its name.
    FileVLFWriter writer(m_recentExtensionsPath, m_defaultSaveFormat, L" ", true);
    if (!m_commentFile)
        throw std::runtime_error("no open topics");
    writeExtensionsXsd(writer, *m_commentFile);
    writer.close();
}

void Plugin::forgetRecentExtensions()
{
    if (!m_recentExtensionsPath.empty())
        DeleteFileW(m_recentExtensionsPath.c_str());
}

void Plugin::loadRecentExtensions()
{
    try {
        loadExtensionsFromBcf(m_recentExtensionsPath);
    } catch (...) {
        // The lists stay as they are.
    }
}

void Plugin::reopenTopicsFromBcf(const std::wstring& path)
{
    if (!m_commentFile)
        return;
    FileVLFReader reader(path, m_defaultSaveFormat, L"");
    if (!reader.isOpen()) {
        showError(topicsWindowHandle(), "message.LoadFileError", path);
        return;
    }
    reader.usePrefix = false;
    std::vector<std::wstring> entries;
    reader.listEntries(entries);
    ImportReport report;
    // The open topics by GUID, the first of each in list order, and
    // what takes their places once every topic is read: found and put in
    // place once for all of them.
    std::unordered_map<Guid, Topic*> openByGuid;
    for (int32_t index = 0; index < m_commentFile->topicCount(); ++index) {
        Topic* open = m_commentFile->topicAt(static_cast<size_t>(index));
        openByGuid.emplace(static_cast<const Guid&>(open->Guid), open);
    }
    std::vector<std::pair<Topic*, std::unique_ptr<Topic>>> replacements;
    std::set<Guid> seen; // the first topic of a GUID is the one read
    // Every markup is read aside, into one document with a working folder of
    // its own, against one record of the archive's documents: a document
    // that topics share is extracted, charged and told once, and joins the
    // open ones with the first topic that read.
    std::unique_ptr<VLCommentFile> aside = makeReadingAside();
    DocumentEntries documents;
    for (const std::wstring& entry : entries) {
        const size_t slash = entry.find(L'/');
        if (slash == std::wstring::npos || entry.find(L'/', slash + 1) != std::wstring::npos)
            continue;
        if (asciiLower(entry.substr(slash + 1)) != L"markup.bcf")
            continue;
        const std::wstring guid = entry.substr(0, slash);
        if (!isGuid(guid)) {
            report.add(ImportReport::unreadableMarkup, entry);
            continue;
        }
        if (!seen.insert(guid).second) {
            report.add(ImportReport::duplicateTopic, entry);
            continue;
        }
        // One that does not read was told by the read.
        std::unique_ptr<Topic> topic = readTopicDetached(reader, entry, guid, *aside, documents, report);
        if (!topic)
            continue;
        const auto found = openByGuid.find(Guid(guid));
        Topic* old = found != openByGuid.end() ? found->second : nullptr;
        if (!old)
            report.add(ImportReport::unknownTopic, guid);
        if (old && old == m_currentTopic) {
            m_currentTopic = nullptr;
            m_tooltipPlacing = false;
        }
        replacements.emplace_back(old, std::move(topic));
    }
    discardCommentFile(*this, std::move(aside));
    const bool changed = !replacements.empty();
    // An editor open on a topic that is replaced closes first; what it holds
    // is stored into the server's version when the user may change it, or
    // the person is told.
    windowService().holdPendingEdit();
    // The old topics go with their pictures and view states.
    m_commentFile->replaceTopics(std::move(replacements));
    if (changed)
        updateEditLocks();
    windowService().commitPendingEdit();
    if (changed) {
        setDataModified(true);
        showTopicsWindow(*this, nullptr, true);
    }
    report.show(topicsWindowHandle(), path);
}

std::unique_ptr<VLCommentFile> Plugin::makeReadingAside()
{
    // The documents join the open ones only with a topic that read.
    std::unique_ptr<VLCommentFile> aside = makeCommentFile(std::wstring());
    const std::wstring openFolder = m_commentFile->workingFolder;
    if (!openFolder.empty()) {
        std::wstring own = openFolder;
        while (!own.empty() && (own.back() == L'\\' || own.back() == L'/'))
            own.pop_back();
        own += L".reading-topic\\";
        removeFolderTree(own);
        aside->workingFolder = own;
        CreateDirectoryW(own.c_str(), nullptr);
    }
    aside->previewedDocumentsFolder = m_commentFile->previewedDocumentsFolder;
    aside->fileFormat = m_commentFile->fileFormat;
    return aside;
}

std::unique_ptr<Topic> Plugin::readTopicDetached(FileVLFReader& reader, const std::wstring& entry,
                                                 const std::wstring& guid, VLCommentFile& aside,
                                                 DocumentEntries& documents, ImportReport& report)
{
    Topic* topic = aside.newTopic();
    topic->Guid = guid;
    const bool read = readMarkup(reader, entry, *topic, aside, handle, &report, documents);
    std::unique_ptr<Topic> taken = read ? aside.takeTopic(topic) : nullptr;
    // A document an earlier topic shares went with that topic: this one
    // finds it moved.
    if (taken && !m_commentFile->workingFolder.empty())
        moveDocuments(*taken, aside.workingFolder, m_commentFile->workingFolder);
    return taken;
}
