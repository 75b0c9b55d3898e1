// The requests that any plugin may send through the host: make a topic, add
// components to one, remove its topics, refresh. A message of the
// issue-server plugin means its command file instead.
#include "plugin/Plugin.h"

#include "framework/Helpfunctions.h"
#include "framework/Host_api.h"
#include "plugin/Issue_server_exchange.h"
#include "plugin/Window_service.h"

#include <cstring>
#include <limits>

namespace {

enum PluginCommand : int32_t {
    removeOwnTopics = 0,
    createTopic = 1,
    addComponents = 2,
    refresh = 3,
};

// An address that another plugin put into a slot. On 32 bits only the low
// four bytes carry one; a slot with anything in its high bytes is no address
// of this process.
bool slotAddress(uint64_t slot, uintptr_t& address)
{
    address = static_cast<uintptr_t>(slot);
    return address != 0 && static_cast<uint64_t>(address) == slot;
}

} // namespace

// --- requests of other plugins ---------------------------------------------------

void Plugin::on_plugin_message(const wchar_t* senderDll, viewer::PluginMessage* message)
{
    const uint64_t senderId = hashText(senderDll);
    if (isIssueServerPlugin(senderDll)) {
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
