// Records and calling convention of the host's plugin interface.
#pragma once

#include <cstddef>
#include <cstdint>

// Every host function, event callback and export uses the host's convention:
// stdcall on i686 (the callee removes its arguments); x86_64 has only one.
#if defined(_WIN32) && !defined(_WIN64)
#define VIEWER_CALL __stdcall
#else
#define VIEWER_CALL
#endif

namespace viewer {

using ObjectId = uint64_t;

// Filled by get_plugin_info: six UTF-16 texts owned by the plugin.
struct PluginInfo {
    const wchar_t* displayName;
    const wchar_t* company;
    const wchar_t* webPage;
    const wchar_t* email;
    const wchar_t* description;
    const wchar_t* pluginFolder;
};

// Direction first, then location; the direction points away from the BCF one.
struct CuttingPlane {
    double direction[3];
    double location[3];
};

struct ObjectState {
    int32_t shown;
    uint8_t active;    // must be set for shown and for selected to count
    uint8_t selected;
    uint8_t reserved[2];
};

struct ObjectInfo {
    int32_t kind;            // 1 for the objects an Excel export lists
    uint8_t reserved[4];
    const wchar_t* name;     // owned by the host
    uint8_t reserved2[4];
    const char* ifcType;     // "IfcSpace", ...; owned by the host, may be null
    uint8_t tail[12];
};

struct ObjectInfo2 {
    uint8_t reserved[32];
    const wchar_t* ifcGuid;
    uint8_t tail[4];
};

// The camera record handed whole to get_direction_camera/set_direction_camera.
struct Camera {
    double viewPoint[3];
    double direction[3];
    double upVector[3];
    double scale;           // orthogonal cameras; BCF's ViewToWorldScale is 1/scale
    int32_t fieldOfView;    // whole degrees, 0 for an orthogonal camera
    int32_t padding;
};

struct PluginStatus {
    int32_t state;          // a sibling counts as present unless 0 or 1
    int32_t version[4];
    uint8_t beta;
    uint8_t reserved[3];
};

// What get_clicked_pos writes: the picked object and the point on it.
struct PickRecord {
    ObjectId objectId;
    double position[3];
};

// A 3-D text label given to draw_label; the host copies the texts during the call.
struct Label {
    int32_t colour;
    uint8_t reserved[4];
    PickRecord anchor;       // a click in the view writes here directly
    const wchar_t* line1;    // null for an empty line
    const wchar_t* line2;
    int32_t one;             // always 1
    int32_t bottom;          // the tooltip's bottom flag
};

// A line given to draw_absolute_line; laid out as the model's Line.
struct LineRecord {
    double start[3];
    double end[3];
    uint8_t colour[4];       // red, green, blue, alpha
    uint8_t flag;
    int32_t value1;
    int32_t value2;
};

// A picture given to draw_absolute_image. Normal comes before Up here.
struct ImageRecord {
    const uint8_t* png;
    int32_t pngSize;
    double location[3];
    double normal[3];
    double up[3];
    double height;
};

// The host's camera position record as old comment files store it: ten
// doubles and one byte, handed to set_camera_pos unchanged.
struct CameraPosition {
    double values[10];
    uint8_t flag;
    uint8_t padding[7];
};

// Records whose layout is given by the code that uses them.
// One record of the flat property list get_object_properties fills: a record
// of kind 1 starts a property set (name: the set's name), the records of
// kind 0 after it are its properties; other kinds are none of these.
struct PropertySetData {
    int32_t kind;
    uint8_t reserved[8];
    const wchar_t* name;     // owned by the host
    uint8_t reserved2[8];
    const wchar_t* value;    // owned by the host; properties only
    uint8_t tail[20];
};

// The 32-byte record exchanged with sibling plugins.
struct PluginMessage {
    int32_t code;
    int32_t reserved;
    uint64_t slot[3];
};

using Callback = void(VIEWER_CALL*)();

} // namespace viewer

#if defined(_WIN32) && !defined(_WIN64)
static_assert(sizeof(viewer::PluginInfo) == 24, "host record");
static_assert(sizeof(viewer::CuttingPlane) == 48, "host record");
static_assert(sizeof(viewer::ObjectState) == 8, "host record");
static_assert(sizeof(viewer::ObjectInfo) == 32, "host record");
static_assert(offsetof(viewer::ObjectInfo, name) == 8 && offsetof(viewer::ObjectInfo, ifcType) == 16, "host record");
static_assert(sizeof(viewer::ObjectInfo2) == 40, "host record");
static_assert(sizeof(viewer::PropertySetData) == 48, "host record");
static_assert(offsetof(viewer::PropertySetData, name) == 12 && offsetof(viewer::PropertySetData, value) == 24,
              "host record");
static_assert(offsetof(viewer::ObjectInfo2, ifcGuid) == 32, "host record");
static_assert(sizeof(viewer::Camera) == 88, "host record");
static_assert(sizeof(viewer::PluginStatus) == 24, "host record");
static_assert(sizeof(viewer::PluginMessage) == 32, "host record");
static_assert(sizeof(viewer::CameraPosition) == 88 && offsetof(viewer::CameraPosition, flag) == 80, "host record");
static_assert(sizeof(viewer::PickRecord) == 32, "host record");
static_assert(sizeof(viewer::Label) == 56, "host record");
static_assert(offsetof(viewer::Label, anchor) == 8 && offsetof(viewer::Label, line1) == 40 &&
                  offsetof(viewer::Label, line2) == 44 && offsetof(viewer::Label, one) == 48 &&
                  offsetof(viewer::Label, bottom) == 52,
              "host record");
static_assert(sizeof(viewer::LineRecord) == 64, "host record");
static_assert(offsetof(viewer::LineRecord, colour) == 48 && offsetof(viewer::LineRecord, flag) == 52 &&
                  offsetof(viewer::LineRecord, value1) == 56,
              "host record");
static_assert(sizeof(viewer::ImageRecord) == 88, "host record");
static_assert(offsetof(viewer::ImageRecord, pngSize) == 4 && offsetof(viewer::ImageRecord, location) == 8 &&
                  offsetof(viewer::ImageRecord, normal) == 32 && offsetof(viewer::ImageRecord, up) == 56 &&
                  offsetof(viewer::ImageRecord, height) == 80,
              "host record");
#endif
