// The stand-in host: a programmable in-memory model behind the host functions
// that the plugin binds by name. Every call is logged so that tests can check
// order and arguments; any function can be left out as an older host would.
#pragma once

#include "framework/Host_functions.h"

#include <cstdint>
#include <functional>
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

// One object of the model. Colours are bytes red, green, blue, alpha, lowest first.
struct Object {
    HostId id = 0;
    std::wstring ifcGuid;    // empty: the host reports no GUID (a null text)
    std::string type;        // IFC type name; empty: a null text
    bool represented = true;
    bool visible = true;
    bool selected = false;
    bool transparent = false;
    bool coloured = false;   // has a colour of its own
    uint32_t colour = 0;
    std::wstring name;
    bool active = true;
    uint32_t secondColour = 0;
    // Where it stands, model coordinates: minimum and maximum corner. The
    // plain top view draws and picks with it; a zero box is not drawn.
    double box[6] = {0, 0, 0, 0, 0, 0};
    // What get_object_info reports as its kind: 1 for a loaded model file.
    int32_t kind = 0;
    // Property sets in order, each with its properties (name, value) in order.
    struct PropertySet {
        std::wstring name;
        std::vector<std::pair<std::wstring, std::wstring>> properties;
    };
    std::vector<PropertySet> propertySets;
};

// A label as draw_label received it, its texts copied during the call.
struct DrawnLabel {
    viewer::Label record{};
    bool line1Null = true, line2Null = true;
    std::wstring line1, line2;
};

// A picture as draw_absolute_image received it, its PNG bytes copied.
struct DrawnImage {
    viewer::ImageRecord record{};
    std::vector<uint8_t> png;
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
    // Every record set_camera_pos received, in order.
    std::vector<viewer::CameraPosition> cameraPositions;
    std::vector<viewer::CuttingPlane> planes;
    // The host's own ribbon items that item_command reaches ("is_checked",
    // "click"), such as "btn_show_spaces_1"; an unknown item is unchecked.
    std::map<std::wstring, bool> checkedItems;

    // the 3-D view: its rectangle, the picture it renders, what the plugin drew
    int32_t viewRect[4] = {0, 0, 640, 480};
    bool screenshotFails = false;
    int32_t screenshotStyle = -1;
    std::vector<DrawnLabel> drawnLabels;
    std::vector<viewer::LineRecord> drawnLines;
    std::vector<DrawnImage> drawnImages;
    // The last click in the view; get_clicked_pos answers it while picked.
    bool clickPicked = false;
    viewer::PickRecord click{};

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

    // The host's open-file dialog: a test puts its answer here beforehand;
    // with `showsOpenDialog` (the stand-in executable) the system's open
    // dialog asks the user each time and the choice lands here.
    std::vector<std::wstring> dialogFiles;
    bool showsOpenDialog = false;

    // Called with each call as it is logged, before the host acts on it: a
    // test can change the model between two calls of the plugin.
    std::function<void(const Call&)> onCall;
    // Cleared, calls go unlogged (and onCall is not called): for measuring the
    // plugin rather than the log.
    bool logCalls = true;
};

State& state();
void reset();
// The theme (0 white, 1 blue, 2 dark) with a GUI colour palette to match.
void useTheme(int32_t theme);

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

// The view-state bytes of the current view (camera, clipping planes, the
// spaces and openings items, each object's visibility, selection, activity
// and colours), and the view restored from them; false for bytes that are not
// a view state of this host (nothing changes then).
std::vector<uint8_t> encodeViewState();
size_t viewStateSize();
void encodeViewState(uint8_t* bytes); // into viewStateSize() bytes
bool decodeViewState(const uint8_t* bytes, size_t size);

// The picture of the view as render_screenshot gives it: width x height
// pixels of red, green, blue, the first row being the bottom one. A plain top
// view: the visible represented objects' boxes over a background.
void renderPicture(int32_t width, int32_t height, uint8_t* bottomUpRgb);

// The object under a point of the picture (top-down pixel coordinates), and
// the point on its top face; false when the point hits nothing.
bool pickAt(int32_t width, int32_t height, int32_t x, int32_t y, viewer::PickRecord& pick);

// Where a model point lies in that picture (top-down pixel coordinates).
void pictureAt(int32_t width, int32_t height, const double point[3], double& x, double& y);

// Loads a model file of this host (XML, see Model_file.cpp) as the host loads
// an IFC file: the objects, camera and clipping planes replace the model's.
// False with a message when the file cannot be read.
bool loadModel(const std::wstring& path, std::wstring& error);

} // namespace host
