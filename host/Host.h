// The stand-in host: a programmable in-memory model behind the host functions
// that the plugin binds by name. Every call is logged so that tests can check
// order and arguments; any function can be left out as an older host would.
#pragma once

#include "framework/Host_functions.h"

#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace host {

struct Call {
    std::string name;
    std::wstring args;
};

enum class ButtonKind { Button, Dropdown, Sub, Sub2 };

struct Button {
    int32_t id = 0;
    int32_t group = -1;
    ButtonKind kind = ButtonKind::Button;
    viewer::Callback callback = nullptr;
    std::wstring text, hint, image, smallImage;
    bool enabled = true;
    bool inContextMenu = false;
    std::vector<int32_t> children; // a child id of 0 stands for a separator
};

struct Object {
    HostId id = 0;
    std::wstring ifcGuid;
    std::wstring type;
    bool represented = true;
    bool visible = true;
    bool selected = false;
    bool transparent = false;
    bool coloured = false;
    uint32_t colour = 0;
};

struct State {
    std::vector<Call> calls;
    std::set<std::string> missing;

    // language and look
    std::wstring language = L"en";
    std::map<std::string, std::wstring> texts;
    std::vector<std::wstring> loadedTextFiles;
    int32_t theme = 0;
    bool touchMode = false;
    std::map<int32_t, uint32_t> guiColors;

    // ribbon
    std::vector<std::wstring> groups;
    std::map<int32_t, Button> buttons;
    std::vector<int32_t> buttonOrder;
    int32_t nextButton = 100;
    int32_t clickedButton = 0;
    int32_t drawObjectId = 0;

    // events the plugin registered, by host function name
    std::map<std::string, viewer::Callback> events;

    // the model
    std::wstring modelPath;
    std::vector<std::wstring> modelFiles;
    bool fileWasAdded = false;
    double unitFactor = 1.0;
    std::vector<Object> objects;
    HostId allObjectsId = 0xA110000000000001ull;
    HostId selectedId = 0x5E10000000000001ull;
    viewer::Camera camera{};
    std::vector<viewer::CuttingPlane> planes;
    std::vector<uint8_t> viewState;

    // project sub-files
    std::map<std::wstring, std::vector<uint8_t>> subFiles;
    std::wstring readName;
    size_t readPosition = 0;
    std::wstring writeName;
    std::vector<const wchar_t*> subFileList;
    bool needSaveVlf = false;
    bool needSaveChanges = false;

    // other plugins
    std::map<std::wstring, viewer::PluginStatus> plugins;
    std::vector<std::pair<std::wstring, viewer::PluginMessage>> sentMessages;

    // file dialog answers
    std::vector<std::wstring> dialogFiles;
};

State& state();
void reset();

// The address of a host function, or null when it is left out (or unknown).
void* lookup(const char* name);

// The names of the logged calls, in order; only those in `only` when given.
std::vector<std::string> callNames(const std::set<std::string>& only = {});

// Fires a registered event that takes no arguments; false when not registered.
bool fire(const std::string& event);

// Clicks a plugin button as the host would: records it, then calls its callback.
bool click(int32_t buttonId);

// The button whose text is `text`, or 0.
int32_t findButton(const std::wstring& text);

// The names of every host function the stand-in provides.
std::vector<std::string> functionNames();

} // namespace host
