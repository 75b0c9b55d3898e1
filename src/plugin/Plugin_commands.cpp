// The commands behind the plugin's ribbon buttons.
#include "plugin/Plugin.h"

#include "framework/Helpfunctions.h"
#include "framework/Import_report.h"
#include "framework/Host_api.h"
#include "plugin/Window_service.h"
#include "platform/File_names.h"
#include "platform/vcl/File_dialog.h"
#include "platform/vcl/Screen_cursor.h"
#include "plugin/User_settings.h"
#include "storage/Import.h"
#include "storage/Vlf.h"

#include <string>
#include <vector>

namespace {

// Entry names of our own container sit under this folder inside a zip file.
const wchar_t kContainerPrefix[] = L"remarkon\\";

std::wstring loadedModelPath(HostHandle handle)
{
    const wchar_t* path = HostApi::get_loaded_ifc_path(handle);
    return path ? path : L"";
}

// The host takes colours with blue in the lowest byte; a VCL colour has red
// there. Its highest byte (system colour flags) passes unchanged.
uint32_t hostColorOf(uint32_t vclColor)
{
    return (vclColor & 0xFF00FF00u) | ((vclColor & 0xFFu) << 16) | ((vclColor >> 16) & 0xFFu);
}

// The second colour of a coloured object: each channel at half, opaque.
uint32_t halfToneOf(uint32_t color)
{
    uint32_t result = 0xFF000000u;
    for (int shift = 0; shift < 24; shift += 8)
        result |= (((color >> shift) & 0xFFu) / 2) << shift;
    return result;
}

} // namespace

void Plugin::on_button_click(int32_t id)
{
    // Ids of buttons that were not made are 0: a click never matches them.
    bool endLabelPlacing = true;
    if (id == 0) {
    } else if (id == m_buttons.topics) {
        showTopicsWindow(*this, nullptr, false);
    } else if (id == m_buttons.newTopic) {
        Topic* topic = newTopic(false);
        showTopicsWindow(*this, topic, false);
        updateTopicsButton();
    } else if (id == m_buttons.setColor) {
        enableColorMenu();
    } else if (id == m_buttons.custom) {
        colorSelection();
    } else if (id == m_buttons.original) {
        removeColorOfSelection();
    } else if (id == m_buttons.lastSelection) {
        selectLastSelection();
    } else if (id == m_buttons.defaultState) {
        restoreDefaultState();
    } else if (id == m_buttons.load) {
        endLabelPlacing = openDocumentCommand();
    } else if (id == m_buttons.save) {
        endLabelPlacing = saveDocumentCommand();
    } else if (id == m_buttons.loadBimcollab) {
        loadFromIssueServer();
    } else if (id == m_buttons.saveBimcollab) {
        saveToIssueServer();
    } else if (id == m_buttons.user) {
        userCommand();
    } else if (id == m_buttons.replaceDefaultState) {
        replaceDefaultState();
    } else if (id == m_buttons.updateBimcollab) {
        updateOnIssueServer();
    }
    if (endLabelPlacing)
        m_tooltipPlacing = false;
}

// --- colours --------------------------------------------------------------------

void Plugin::enableColorMenu()
{
    const bool selection = HostApi::get_selected(handle, nullptr, 0) != 0;
    HostApi::enable_button(handle, m_buttons.custom, selection);
    HostApi::enable_button(handle, m_buttons.original, selection);
    HostApi::enable_button(handle, m_buttons.lastSelection, !m_lastSelectionIds.empty());
}

void Plugin::colorSelection()
{
    uint32_t chosen = 0;
    if (!whileLoaded([&] { return windowService().chooseColor(*this, chosen); }).value_or(false))
        return;
    const uint32_t color = hostColorOf(chosen);
    HostApi::assign_color(handle, selectedId, color, nullptr, 1, nullptr);
    HostApi::assign_color(handle, selectedId, halfToneOf(color), nullptr, 2, nullptr);
    forgetSelectionAfterColoring();
}

void Plugin::removeColorOfSelection()
{
    HostApi::deactivate_color(handle, selectedId, 3, 0);
    forgetSelectionAfterColoring();
}

// Colours are not part of the document: nothing becomes modified.
void Plugin::forgetSelectionAfterColoring()
{
    rememberSelection();
    // The selection's highlight would hide the colour.
    HostApi::select(handle, selectedId, false);
    HostApi::invalidate(handle);
}

void Plugin::selectLastSelection()
{
    if (m_lastSelectionIds.empty())
        return;
    HostApi::select_many(handle, m_lastSelectionIds.data(), static_cast<int32_t>(m_lastSelectionIds.size()), 2);
    HostApi::invalidate(handle);
}

// --- opening and saving -----------------------------------------------------------

bool Plugin::openDocumentCommand()
{
    // What an open editor holds counts as unsaved before the question.
    windowService().commitPendingEdit();
    const HWND owner = topicsWindowHandle();
    const auto goOn = whileLoaded([&] { return !m_modified || askWarning(owner, "message.NeedSaveData"); });
    if (!goOn)
        return false; // unloaded inside the question
    if (!*goOn)
        return false;

    ui::OpenDialogRequest request;
    request.owner = owner;
    request.filter = translate("load.filter2");
    const std::wstring modelPath = loadedModelPath(handle);
    std::wstring chosen;
    const auto chose = whileLoaded([&] { return ui::fileDialogService().openFile(request, chosen) && !chosen.empty(); });
    if (!chose)
        return false; // unloaded inside the dialog: nothing is read for it
    if (*chose) {
        vcl::WaitCursor wait;
        notifyClashPlugin();
        const size_t before = topicCount();
        utils::WinControlRedrawBlocker frozen(topicsWindowHandle());
        const auto read = whileLoaded([&] { return readDocumentFile(chosen, modelPath); });
        if (!read)
            return false; // unloaded inside its questions or reports: nothing more is done for it
        if (*read) {
            m_documentName = chosen;
            if (before != 0 || topicCount() != 0) {
                setDataModified(true); // the host keeps the project's changes to save
                m_modified = false;      // what was just opened needs no question
            }
            updateEditLocks();
            updateTopicsButton();
            showTopicsWindow(*this, nullptr, true);
        }
    }
    enableSaveButtons(topicCount() != 0);
    return true;
}

bool Plugin::readDocumentFile(const std::wstring& path, const std::wstring& modelPath)
{
    const HWND owner = topicsWindowHandle();
    const std::wstring extension = asciiUpper(extensionOf(path));
    if (extension == L".COMMENTS") {
        // The old format lives beside the model whatever file was chosen. It
        // is read aside and put in place once read: a file that does not
        // read does not cost the open topics.
        const std::wstring oldFile = modelPath + L".comments";
        std::unique_ptr<VLCommentFile> file;
        OldCommentsImport outcome = OldCommentsImport::unreadable;
        try {
            file = makeDetachedCommentFile(path);
            outcome = importCommentsFile(modelPath, *this, *file);
        } catch (...) {
            discardCommentFile(*this, std::move(file));
            showError(owner, "message.LoadFileError", oldFile);
            return false;
        }
        if (outcome != OldCommentsImport::imported) {
            discardCommentFile(*this, std::move(file));
            if (outcome == OldCommentsImport::noModel)
                showError(owner, "message.OldCommentsFileNeedsModel");
            else
                showError(owner, "message.OldCommentsFileUnreadable", oldFile);
            return false;
        }
        adoptCommentFile(std::move(file));
        return true;
    }

    const bool bcf = extension == L".BCFZIP" || extension == L".BCF";
    const FileFormat format = extension == L".BCFZIP" ? FileFormat::bcf_1_0
                              : extension == L".BCF"  ? FileFormat::bcf_2_1
                                                      : FileFormat::none;
    FileVLFReader reader(path, format, bcf ? L"" : kContainerPrefix);
    if (bcf)
        return importBcf(reader, false); // says itself why an archive gives nothing
    if (!reader.isOpen()) {
        showError(owner, "message.LoadFileError", path);
        return false;
    }
    if (!reader.open(L"comments.xml")) {
        // A zip of another kind: there is nothing to put in place of the open topics.
        showError(owner, "message.ReadFileError", std::wstring(kContainerPrefix) + L"comments.xml", path);
        return false;
    }
    ImportReport report;
    ContainerFault fault;
    std::unique_ptr<VLCommentFile> file = readContainerDetached(reader, path, report, &fault);
    const bool read = file != nullptr;
    if (read)
        adoptCommentFile(std::move(file));
    showReadOutcome(fault, report, path);
    return read;
}

bool Plugin::saveDocumentCommand()
{
    windowService().commitPendingEdit();
    const HWND owner = topicsWindowHandle();
    ui::SaveDialogRequest request;
    request.owner = owner;
    const std::wstring modelPath = loadedModelPath(handle);
    if (!modelPath.empty())
        request.fileName = withoutExtension(fileNameOf(modelPath));
    const std::vector<FileFormat> formats = saveFormats();
    request.filter = fileDialogFilter(formats);
    request.filterIndex = 1;

    std::wstring name;
    int filterIndex = request.filterIndex;
    const auto chose = whileLoaded([&] { return ui::fileDialogService().saveFile(request, name, filterIndex); });
    if (!chose)
        return false; // unloaded inside the dialog: nothing is written for it
    if (!*chose || name.empty() || formats.empty())
        return true;

    vcl::WaitCursor wait;
    if (filterIndex < 1 || static_cast<size_t>(filterIndex) > formats.size())
        filterIndex = 1;
    const FileFormat format = formats[static_cast<size_t>(filterIndex) - 1];
    const std::wstring extension = format.extension();
    if (asciiUpper(extension) != asciiUpper(extensionOf(name)))
        name += extension;

    // The model question and the report let the unload in too.
    if (const auto saved = whileLoaded([&] { return saveDocumentAs(name, format, owner); }))
        m_modified = !*saved;
    return false;
}

bool Plugin::saveDocumentAs(const std::wstring& name, const FileFormat& format, HWND owner)
{
    try {
        FileVLFWriter writer(name, format, format.isComments2() ? kContainerPrefix : L"", true);
        if (!(format.isComments2() ? writeCommentsContainer(writer) : exportBcf(writer))) {
            writer.discard(); // the writer has said why; the previous file stays
            return false;
        }
        if (writer.close())
            return true;
    } catch (...) {
    }
    showError(owner, "message.SaveError");
    return false;
}

// --- the current user ---------------------------------------------------------------

void Plugin::userCommand()
{
    bool editEverything = m_user.editEverything;
    if (whileLoaded([&] { return windowService().showUserDialog(*this, editEverything); }).value_or(0) != 1)
        return;
    {
        // The dialog has just stored the name mode and the custom name.
        Stored<UserSettings> settings(userConfigPath());
        setUserName(currentUserName(settings, static_cast<uint8_t>(settings.UserType)));
    }
    m_user.editEverything = editEverything;
    updateEditLocks();
    if (windowService().topicsWindowExists())
        windowService().refreshTopics(false);
}

// --- the issue server ---------------------------------------------------------------

void Plugin::loadFromIssueServer()
{
    sendCommandFile("import");
    enableSaveButtons(topicCount() != 0);
}

void Plugin::saveToIssueServer()
{
    windowService().commitPendingEdit();
    const std::wstring path = dataFolder() + L"BCF_tmp" + m_defaultExtension;
    removeTemporaryFile(path);
    sendSiblingCommand(path, L"export", std::wstring());
}

void Plugin::updateOnIssueServer()
{
    windowService().commitPendingEdit();
    const std::wstring path = dataFolder() + L"BCF_tmp.bcf";
    removeTemporaryFile(path);
    const HWND owner = topicsWindowHandle();
    if (!m_currentTopic)
        showError(owner, "message.BIMcollab.NoTopicSelected");
    else if (m_currentTopic->Guid.empty())
        showError(owner, "message.MissingTopicGuid");
    else
        sendSiblingCommand(path, L"update", m_currentTopic->Guid);
}
