/*
 * An in-memory viewer host that a plugin can be run against without the real program. Each
 * exported function logs its call, then answers from or changes the single State object, or the
 * child lists kept beside it. Control runs the other way through fire and click, which invoke the
 * callbacks the plugin stored through the on_ functions and the button creators; those callbacks
 * then call back into the exports. lookup hands out the addresses of the exports by name. Strings
 * returned to the plugin point into State, so they last only until the value they came from
 * changes or reset replaces the State.
 */
#include "Host.h"
#include "Host_children.h"

#define WIN32_LEAN_AND_MEAN
#include <windows.h>
#include <commdlg.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <sstream>
#include <unordered_map>

namespace host {

namespace {

State* g_state = new State; // never freed: plugins may call in during exit
// Kept apart from State, so reset has to clear it separately.
std::map<HostId, std::vector<HostId>> g_children;

// Logged forms of an id array and of a colour.
struct Ids {
    const HostId* ids;
    int32_t count;
};

struct Hex {
    uint32_t value;
};

// A null string gets a visible mark, so in the log it differs from an empty one.
std::wstring text(const wchar_t* s) { return s ? s : L"(null)"; }

// Ids 7 and 9 give "[7 9]"; a count of zero or less gives "[]". The elements are read here before
// the calling export makes its own checks, so count must not exceed the array's real length.
std::wstring text(Ids list)
{
    if (!list.ids)
        return L"null";
    std::wstring out = L"[";
    for (int32_t i = 0; i < list.count; ++i)
        out += (i ? L" " : L"") + std::to_wstring(list.ids[i]);
    return out + L"]";
}

std::wstring text(Hex colour)
{
    wchar_t buffer[16];
    // Always eight digits: 0xFF becomes "0x000000FF", ten characters and a terminator, which fit
    // the 16.
    swprintf(buffer, 16, L"0x%08X", colour.value);
    return buffer;
}

std::wstring text(const char* s)
{
    if (!s)
        return L"(null)";
    // Each char becomes one wchar_t with no decoding, so only ASCII text comes through as itself.
    return std::wstring(s, s + strlen(s));
}

// Takes the types that have no overload above. Pointers are logged only as "ptr" or "null", since
// addresses differ from run to run and would make logs impossible to compare.
template <class T>
std::wstring text(T value)
{
    std::wostringstream out;
    // The branches must be if constexpr: all three are type dependent, and one-byte types go
    // through int because a stream would print a uint8_t as a character.
    if constexpr (std::is_pointer_v<T>)
        out << (value ? L"ptr" : L"null");
    else if constexpr (sizeof(T) == 1)
        out << static_cast<int>(value);
    else
        out << value;
    return out.str();
}

// Ends the recursion of the template below. It has to be declared first, because
// argument-dependent lookup on std::wstring searches only namespace std and would not find it
// later.
void join(std::wstring&) {}

// Peels off one argument per step and appends its text, so a null pointer followed by 5 gives
// "null, 5". The overload of text is chosen by the static type of the argument, which is why the
// exports wrap values in Ids or Hex to get another form.
template <class T, class... Rest>
void join(std::wstring& out, T first, Rest... rest)
{
    if (!out.empty())
        out += L", ";
    out += text(first);
    join(out, rest...);
}

template <class... Args>
void log(const char* name, Args... args)
{
    // Tested before any text is built, so with logging off the arguments are neither formatted
    // nor, for Ids, read through.
    if (!g_state->logCalls)
        return;
    Call call{name, L""};
    join(call.args, args...);
    g_state->calls.push_back(call);
    // The observer runs after the call is stored and gets the local copy, so it may clear or
    // extend the call list without invalidating its argument. It runs before the export does its
    // work and therefore sees the State as it was before the call.
    if (g_state->onCall)
        g_state->onCall(call);
}

std::wstring widen(const std::string& s)
{
    // MultiByteToWideChar reports a length of 0 as an error, so empty text is answered here.
    if (s.empty())
        return std::wstring();
    // The first pass only measures. The length is passed explicitly, so n counts no terminator and
    // the string gets exactly n units.
    const int n = MultiByteToWideChar(CP_UTF8, 0, s.data(), static_cast<int>(s.size()), nullptr, 0);
    std::wstring out(static_cast<size_t>(n), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, s.data(), static_cast<int>(s.size()), &out[0], n);
    return out;
}

// Language files: UTF-8 lines "key=text"; '#' starts a comment line; "\n" in
// a text stands for a line break.
bool loadTextFile(const std::wstring& path)
{
    // Binary mode leaves the line ends as they are in the file; the '\r' of a CRLF pair is removed
    // by hand below.
    std::ifstream in(path.c_str(), std::ios::binary);
    if (!in)
        return false;
    std::string line;
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        // 0xEF is the first byte of the three-byte UTF-8 byte order mark. It has to go before the
        // tests below, or a '#' or a key on the first line would not start at position 0. The cast
        // is needed because a signed char would hold the byte as a negative number.
        if (line.size() >= 3 && static_cast<unsigned char>(line[0]) == 0xEF)
            line.erase(0, 3);
        if (line.empty() || line[0] == '#')
            continue;
        // The first '=' splits the line, so "a=b=c" gives key "a" and text "b=c". A line without
        // one is skipped.
        const auto eq = line.find('=');
        if (eq == std::string::npos)
            continue;
        std::string value = line.substr(eq + 1);
        // The search resumes at the line break just written, which cannot itself begin a new
        // match, so i needs no step of its own.
        for (size_t i = 0; (i = value.find("\\n", i)) != std::string::npos;)
            value.replace(i, 2, "\n");
        // Texts are merged into those already loaded; for a repeated key the last line read wins.
        g_state->texts[line.substr(0, eq)] = widen(value);
    }
    return true;
}

// Positions of the objects by id and by GUID, made again when the list has
// moved or changed its size. Tests edit objects in place, so a hit is checked
// against the object and a miss walks the list as a host without an index would.
struct ObjectIndex {
    // Only compared with the current list's address, never read through, so it may be left
    // pointing at a freed list after reset.
    const Object* data = nullptr;
    size_t size = 0;
    std::unordered_map<HostId, size_t> byId;
    std::unordered_map<std::wstring, size_t> byGuid;
};
ObjectIndex g_index;

// Rebuilds the maps when the address or the size of the list differs from the last build. Edits in
// place, or a new list that lands on the same address with the same size, go unnoticed here, so
// callers must check each hit against the object. The positions are always below the current size,
// which makes that check itself valid.
const ObjectIndex& objectIndex()
{
    auto& objects = g_state->objects;
    if (g_index.data != objects.data() || g_index.size != objects.size()) {
        g_index.byId.clear();
        g_index.byGuid.clear();
        // Walks backwards so that the first of several equal keys is written last and stays, as in
        // a forward search. With ids 7, 9, 7 the entry for 7 is set to 2 and then to 0.
        for (size_t i = objects.size(); i-- > 0;) {
            g_index.byId[objects[i].id] = i;
            g_index.byGuid[objects[i].ifcGuid] = i;
        }
        g_index.data = objects.data();
        g_index.size = objects.size();
    }
    return g_index;
}

// Returns a pointer into the object list, or null for an unknown id. It is valid only until the
// list is resized or replaced, so it should be used within the call and not stored.
Object* findObject(HostId id)
{
    auto& objects = g_state->objects;
    const ObjectIndex& index = objectIndex();
    const auto hit = index.byId.find(id);
    if (hit != index.byId.end() && objects[hit->second].id == id)
        return &objects[hit->second];
    // Reached when the index has no entry or a stale one, for instance after a test gave an object
    // a new id in place. Unknown ids therefore cost a full walk.
    for (auto& o : objects)
        if (o.id == id)
            return &o;
    return nullptr;
}

// The counterpart of findObject for GUIDs, with the same check of the hit and the same walk after
// a miss. The comparison is exact, including case.
const Object* findObjectByGuid(const std::wstring& guid)
{
    auto& objects = g_state->objects;
    const ObjectIndex& index = objectIndex();
    const auto hit = index.byGuid.find(guid);
    if (hit != index.byGuid.end() && objects[hit->second].ifcGuid == guid)
        return &objects[hit->second];
    for (const auto& o : objects)
        if (o.ifcGuid == guid)
            return &o;
    return nullptr;
}

// Shared by the three id list exports. With a null buffer it counts all matches; with a buffer it
// writes at most capacity ids and returns how many it wrote. For five matches and a capacity of 3
// that is 5 and 3, so a caller asks for the size first and then for the ids.
template <class Pred>
int32_t fillIds(HostId* ids, int32_t capacity, Pred keep)
{
    int32_t count = 0;
    for (const auto& o : g_state->objects) {
        if (!keep(o))
            continue;
        if (ids && count < capacity)
            ids[count] = o.id;
        else if (ids)
            break;
        ++count;
    }
    return count;
}

// All button creators end here. The button is stored under its id for lookups, and the id is also
// appended to buttonOrder, which keeps the order of creation. The group is stored without a check
// that it exists.
int32_t newButton(int32_t group, ButtonKind kind, viewer::Callback callback)
{
    Button b;
    b.id = g_state->nextButton++;
    b.group = group;
    b.kind = kind;
    b.callback = callback;
    g_state->buttons[b.id] = b;
    g_state->buttonOrder.push_back(b.id);
    return b.id;
}

} // namespace

// The reference goes stale at the next reset, so callers should fetch it anew rather than keep it.
State& state() { return *g_state; }

void useTheme(int32_t theme)
{
    // Colours 0-19 by theme (as TColor, 0x00BBGGRR): panels, windows, borders,
    // pane captions, lines, header borders, text, gradients, pressed and
    // hover accents. The plugin draws black captions on panels and pressed or
    // hovered buttons, white captions on colour 3, the grid text colour 10
    // on windows, background and selection, and the card's fixed colours on
    // cells; so every theme keeps those light and colour 3 dark. The dark
    // theme darkens its chrome and captions, and its content background is
    // the grey that has the cards draw their author and date black.
    static const uint32_t palettes[3][20] = {
        {0xFFFFFF, 0xF7F7F7, 0xF0F0F0, 0x965E2C, 0xFFFFFF, 0xD4D4D4, 0xFFFFFF, 0xE1E1E1, 0xFFFFFF, 0xD0D0D0,
         0x303030, 0xFAFAFA, 0xEBEBEB, 0xF2F2F2, 0xEEC090, 0xE5E5E5, 0xF9F9F9, 0xEDEDED, 0xF7D8B0, 0x808080},
        {0xF9EEE4, 0xFFF8F0, 0xF5E6D6, 0x794E1F, 0xFFFFFF, 0xC8A888, 0xFCF4EC, 0xE6D3BF, 0xFFFFFF, 0xC0A080,
         0x5B3A15, 0xFFF6EC, 0xF0DCC8, 0xF5E9DC, 0xFFB070, 0xEBD9C6, 0xFFF9F2, 0xF3E4D4, 0xFFCC99, 0x8A6A4A},
        {0xC8C8C8, 0xE4E4E4, 0xB4B4B4, 0x2B2B2B, 0xF0F0F0, 0x5A5A5A, 0xC1C1C1, 0x7A7A7A, 0xF0F0F0, 0x505050,
         0x1A1A1A, 0xE0E0E0, 0xC4C4C4, 0xD8D8D8, 0x60A0E0, 0xCFCFCF, 0xE8E8E8, 0xC8C8C8, 0x90C8F0, 0x606060},
    };
    // An unknown theme takes the colours of theme 0, but the number itself is stored as given:
    // theme 5 makes get_gui_theme answer 5 with the first palette.
    const int32_t index = theme >= 0 && theme <= 2 ? theme : 0;
    state().theme = theme;
    // Overwrites entries 0 to 19 only; a colour a test has set under another number stays.
    for (int32_t n = 0; n < 20; ++n)
        state().guiColors[n] = palettes[index][n];
}

// Puts back a fresh State, which drops registered events, buttons, objects and the call log
// together. Strings and references obtained earlier dangle afterwards, and a plugin that is to be
// driven again must register its callbacks again. The object index needs no clearing, as its hits
// are checked.
void reset()
{
    delete g_state;
    g_state = new State;
    g_children.clear();
}

// Replaces any earlier list for this parent. Neither the parent nor the children need to exist as
// objects.
void setChildren(HostId parent, std::vector<HostId> children) { g_children[parent] = std::move(children); }

// The names of the logged calls in the order they were made, repeats included. An empty set means
// no filter.
std::vector<std::string> callNames(const std::set<std::string>& only)
{
    std::vector<std::string> names;
    for (const auto& c : g_state->calls)
        if (only.empty() || only.count(c.name))
            names.push_back(c.name);
    return names;
}

// Plays the host raising an event. The event is the name of its registration function, such as
// "on_draw". The result is false when nothing, or a null callback, is registered. State the
// callback will ask for, such as a picked position, must be set beforehand.
bool fire(const std::string& event)
{
    auto it = g_state->events.find(event);
    if (it == g_state->events.end() || !it->second)
        return false;
    it->second();
    return true;
}

// Plays a press of the button. The enabled flag is not consulted, so a disabled button still runs
// its callback; false means an unknown id or a button without a callback.
bool click(int32_t buttonId)
{
    auto it = g_state->buttons.find(buttonId);
    if (it == g_state->buttons.end() || !it->second.callback)
        return false;
    // Set before the callback runs, since the callback takes no argument and one shared by several
    // buttons learns which was pressed through clicked_button.
    g_state->clickedButton = buttonId;
    it->second.callback();
    return true;
}

// Returns the first button found with exactly this caption, or 0 if there is none. Captions need
// not be unique.
int32_t findButton(const std::wstring& caption)
{
    for (const auto& [id, b] : g_state->buttons)
        if (b.text == caption)
            return id;
    return 0;
}

} // namespace host

using namespace host;

// C linkage keeps the names free of C++ mangling; it also rules out overloads, so each exported
// name can be defined once.
#define HOST_EXPORT extern "C" __declspec(dllexport)

// model and files
HOST_EXPORT const wchar_t* VIEWER_CALL get_loaded_ifc_path(HostHandle h)
{
    log("get_loaded_ifc_path", h);
    // No model is reported as null rather than as an empty string.
    return state().modelPath.empty() ? nullptr : state().modelPath.c_str();
}

HOST_EXPORT int32_t VIEWER_CALL get_loaded_ifc_files_count(HostHandle h)
{
    log("get_loaded_ifc_files_count", h);
    return static_cast<int32_t>(state().modelFiles.size());
}

HOST_EXPORT const wchar_t* VIEWER_CALL get_loaded_ifc_filename(HostHandle h, int32_t index)
{
    log("get_loaded_ifc_filename", h, index);
    if (index < 0 || index >= static_cast<int32_t>(state().modelFiles.size()))
        return nullptr;
    return state().modelFiles[static_cast<size_t>(index)].c_str();
}

HOST_EXPORT int32_t VIEWER_CALL file_was_added(HostHandle h)
{
    log("file_was_added", h);
    return state().fileWasAdded;
}

// Opens no file: it only records the path as the single loaded model. No callback is run either,
// so a test that wants the plugin to see a load has to fire on_model_load itself.
HOST_EXPORT int32_t VIEWER_CALL load_ifc(HostHandle h, const wchar_t* path)
{
    log("load_ifc", h, path);
    if (!path)
        return 0;
    state().modelPath = path;
    state().modelFiles.assign(1, path);
    return 1;
}

HOST_EXPORT double VIEWER_CALL get_unit_factor(HostHandle h)
{
    log("get_unit_factor", h);
    return state().unitFactor;
}

HOST_EXPORT HostId VIEWER_CALL calculate_object_id(HostHandle h, const char* guid)
{
    log("calculate_object_id", h, guid);
    if (!guid)
        return 0;
    const Object* o = findObjectByGuid(std::wstring(guid, guid + strlen(guid)));
    return o ? o->id : 0;
}

HOST_EXPORT HostId VIEWER_CALL get_project(HostHandle h, HostId id)
{
    log("get_project", h, id);
    // Answers 1 for any known object, whatever its id, and 0 for an unknown one.
    return findObject(id) ? 1 : 0;
}

// Returns the full number of children even when fewer fit, unlike the id lists made by fillIds:
// with five children and a capacity of 3, three are copied and 5 is returned.
HOST_EXPORT int32_t VIEWER_CALL get_childs(HostHandle h, HostId id, HostId* children, int32_t capacity)
{
    log("get_childs", h, id, capacity);
    const auto found = g_children.find(id);
    if (found == g_children.end())
        return 0;
    const std::vector<HostId>& known = found->second;
    // A negative capacity is raised to 0 before the cast, which would otherwise turn it into a
    // huge size.
    if (children)
        std::copy_n(known.begin(), std::min<size_t>(known.size(), static_cast<size_t>(std::max(capacity, 0))), children);
    return static_cast<int32_t>(known.size());
}

// project sub-files
HOST_EXPORT int32_t VIEWER_CALL begin_read_vlf_v2(HostHandle h, const wchar_t* name)
{
    log("begin_read_vlf_v2", h, name);
    if (!name || !state().subFiles.count(name))
        return 0;
    state().readName = name;
    state().readPosition = 0;
    return 1;
}

// Copies the next piece and moves the position on. Ten bytes read four at a time give 4, 4, 2 and
// then 0, so 0 marks the end as well as a missing sub-file or a bad argument.
HOST_EXPORT int64_t VIEWER_CALL read_vlf_v2(HostHandle h, void* buffer, int64_t count)
{
    log("read_vlf_v2", h, count);
    auto it = state().subFiles.find(state().readName);
    if (it == state().subFiles.end() || !buffer || count <= 0)
        return 0;
    const size_t left = it->second.size() - state().readPosition;
    const size_t n = std::min(left, static_cast<size_t>(count));
    if (n)
        memcpy(buffer, it->second.data() + state().readPosition, n);
    state().readPosition += n;
    return static_cast<int64_t>(n);
}

HOST_EXPORT int64_t VIEWER_CALL get_vlf_size_v2(HostHandle h)
{
    log("get_vlf_size_v2", h);
    auto it = state().subFiles.find(state().readName);
    return it == state().subFiles.end() ? 0 : static_cast<int64_t>(it->second.size());
}

// The list ends with a null pointer, so no count is needed. It is rebuilt in State on each call,
// which ends the life of the array returned before.
HOST_EXPORT const wchar_t** VIEWER_CALL get_vlf_dir_file_list_v2(HostHandle h)
{
    log("get_vlf_dir_file_list_v2", h);
    auto& list = state().subFileList;
    list.clear();
    // Bound by reference so that c_str points at the key in the map; a copied name would die with
    // the loop step. Each pointer lasts as long as its sub-file.
    for (const auto& [name, bytes] : state().subFiles)
        list.push_back(name.c_str());
    list.push_back(nullptr);
    return list.data();
}

// Writes the whole sub-file selected by begin_read_vlf_v2, however far read_vlf_v2 has got.
HOST_EXPORT int32_t VIEWER_CALL save_vlf_sub_file_v2(HostHandle h, const wchar_t* path)
{
    log("save_vlf_sub_file_v2", h, path);
    auto it = state().subFiles.find(state().readName);
    if (it == state().subFiles.end() || !path)
        return 0;
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(it->second.data()), static_cast<std::streamsize>(it->second.size()));
    return out.good();
}

// Creates the sub-file, or empties an existing one, at once. Writing has its own selected name,
// separate from the one for reading.
HOST_EXPORT int32_t VIEWER_CALL begin_write_vlf_v2(HostHandle h, const wchar_t* name)
{
    log("begin_write_vlf_v2", h, name);
    if (!name)
        return 0;
    state().writeName = name;
    state().subFiles[name].clear();
    return 1;
}

// Appends to the sub-file chosen by begin_write_vlf_v2, so content may come in several pieces. No
// closing call is needed; the bytes are there for reading straight away. A null buffer is accepted
// only with a count of 0.
HOST_EXPORT int32_t VIEWER_CALL write_vlf_v2(HostHandle h, const void* buffer, int64_t count)
{
    log("write_vlf_v2", h, count);
    auto it = state().subFiles.find(state().writeName);
    if (it == state().subFiles.end() || (!buffer && count > 0) || count < 0)
        return 0;
    const auto* bytes = static_cast<const uint8_t*>(buffer);
    it->second.insert(it->second.end(), bytes, bytes + count);
    return 1;
}

HOST_EXPORT void VIEWER_CALL need_save_vlf(HostHandle h, uint8_t flag)
{
    log("need_save_vlf", h, flag);
    state().needSaveVlf = flag != 0;
}

HOST_EXPORT void VIEWER_CALL need_save_changes(HostHandle h, uint8_t flag)
{
    log("need_save_changes", h, flag);
    state().needSaveChanges = flag != 0;
}

// objects and their state
HOST_EXPORT HostId VIEWER_CALL get_selected_id(HostHandle h)
{
    log("get_selected_id", h);
    return state().selectedId;
}

// An id that stands for all objects. set_visible, set_object_active, deactivate_color and select
// treat it so; the other calls look it up like an ordinary id.
HOST_EXPORT HostId VIEWER_CALL get_all_objects_id(HostHandle h)
{
    log("get_all_objects_id", h);
    return state().allObjectsId;
}

HOST_EXPORT int32_t VIEWER_CALL get_all_objects(HostHandle h, HostId* ids, int32_t capacity)
{
    log("get_all_objects", h, ids, capacity);
    return fillIds(ids, capacity, [](const Object&) { return true; });
}

HOST_EXPORT int32_t VIEWER_CALL get_selected(HostHandle h, HostId* ids, int32_t capacity)
{
    log("get_selected", h, ids, capacity);
    return fillIds(ids, capacity, [](const Object& o) { return o.selected; });
}

HOST_EXPORT int32_t VIEWER_CALL get_visible(HostHandle h, HostId* ids, int32_t capacity)
{
    log("get_visible", h, ids, capacity);
    return fillIds(ids, capacity, [](const Object& o) { return o.visible; });
}

HOST_EXPORT void VIEWER_CALL get_object_state(HostHandle h, const HostId* ids, viewer::ObjectState* states, int32_t count)
{
    log("get_object_state", h, Ids{ids, count}, states, count);
    for (int32_t i = 0; ids && states && i < count; ++i) {
        const Object* o = findObject(ids[i]);
        // Cleared before the lookup, so an unknown id yields a default record and not what the
        // caller's memory held.
        states[i] = viewer::ObjectState{};
        if (!o)
            continue;
        states[i].shown = o->visible;
        states[i].active = o->active;
        states[i].selected = o->selected;
    }
}

HOST_EXPORT int32_t VIEWER_CALL is_transparent(HostHandle h, HostId id)
{
    log("is_transparent", h, id);
    const Object* o = findObject(id);
    return o && o->transparent;
}

HOST_EXPORT int32_t VIEWER_CALL has_representation(HostHandle h, HostId id)
{
    log("has_representation", h, id);
    const Object* o = findObject(id);
    return o && o->represented;
}

HOST_EXPORT void VIEWER_CALL get_object_info(HostHandle h, const HostId* ids, viewer::ObjectInfo* infos, int32_t count)
{
    log("get_object_info", h, Ids{ids, count}, infos, count);
    for (int32_t i = 0; ids && infos && i < count; ++i) {
        infos[i] = viewer::ObjectInfo{};
        const Object* o = findObject(ids[i]);
        if (!o)
            continue;
        infos[i].kind = o->kind;
        // The pointers lead into the object itself and last until its strings change. An empty
        // type is reported as null, an empty name as an empty string.
        infos[i].name = o->name.c_str();
        infos[i].ifcType = o->type.empty() ? nullptr : o->type.c_str();
    }
}

HOST_EXPORT void VIEWER_CALL get_object_info2(HostHandle h, const HostId* ids, viewer::ObjectInfo2* infos, int32_t count)
{
    log("get_object_info2", h, Ids{ids, count}, infos, count);
    for (int32_t i = 0; ids && infos && i < count; ++i) {
        infos[i] = viewer::ObjectInfo2{};
        if (const Object* o = findObject(ids[i]))
            infos[i].ifcGuid = o->ifcGuid.empty() ? nullptr : o->ifcGuid.c_str();
    }
}

// With a null buffer it returns the number of records there are, otherwise the number written.
// Sets of three and one properties make six records; with a capacity of 4 the caller gets the
// first set and its three properties. The unused argument zero is only logged.
HOST_EXPORT int32_t VIEWER_CALL get_object_properties(HostHandle h, HostId id, int32_t zero, viewer::PropertySetData* sets, int32_t capacity)
{
    log("get_object_properties", h, id, zero, sets, capacity);
    const Object* o = findObject(id);
    if (!o)
        return 0;
    // A flat list: a set record (kind 1), then its property records (kind 0).
    std::vector<viewer::PropertySetData> records;
    for (const auto& set : o->propertySets) {
        viewer::PropertySetData record{};
        record.kind = 1;
        record.name = set.name.c_str();
        records.push_back(record);
        // The references matter: the records keep pointers to the object's own strings, which
        // outlive the temporary vector.
        for (const auto& [name, value] : set.properties) {
            record = viewer::PropertySetData{};
            record.kind = 0;
            record.name = name.c_str();
            record.value = value.c_str();
            records.push_back(record);
        }
    }
    const int32_t total = static_cast<int32_t>(records.size());
    if (!sets)
        return total;
    const int32_t written = std::min(total, std::max(0, capacity));
    std::copy(records.begin(), records.begin() + written, sets);
    return written;
}

// visibility, colours, selection
HOST_EXPORT void VIEWER_CALL set_visible(HostHandle h, HostId id, int32_t visible)
{
    log("set_visible", h, id, visible);
    // Tested first, so the id for all objects is never looked up as a single one.
    if (id == state().allObjectsId) {
        for (auto& o : state().objects)
            o.visible = visible != 0;
    } else if (Object* o = findObject(id)) {
        o->visible = visible != 0;
    }
}

// Unlike set_visible, this gives the id for all objects no special meaning.
HOST_EXPORT void VIEWER_CALL set_visible_object(HostHandle h, HostId id, int32_t visible)
{
    log("set_visible_object", h, id, visible);
    if (Object* o = findObject(id))
        o->visible = visible != 0;
}

HOST_EXPORT void VIEWER_CALL set_visible_many_objects(HostHandle h, const HostId* ids, int32_t count, int32_t visible)
{
    log("set_visible_many_objects", h, Ids{ids, count}, count, visible);
    for (int32_t i = 0; ids && i < count; ++i)
        if (Object* o = findObject(ids[i]))
            o->visible = visible != 0;
}

HOST_EXPORT void VIEWER_CALL set_object_active(HostHandle h, HostId id, uint8_t a, uint8_t b)
{
    log("set_object_active", h, id, a, b);
    for (auto& o : state().objects)
        if (id == state().allObjectsId || o.id == id)
            o.active = a != 0;
}

// Reports a colour only after assign_color has set the main one; otherwise it returns 0 and leaves
// the output alone. A null colour pointer just asks whether there is one. The last three arguments
// are only logged.
HOST_EXPORT int32_t VIEWER_CALL retrieve_color(HostHandle h, HostId id, uint32_t* colour, void* second, uint8_t flag, uint8_t selector)
{
    log("retrieve_color", h, id, colour, second, flag, selector);
    const Object* o = findObject(id);
    if (!o || !o->coloured)
        return 0;
    if (colour)
        *colour = o->colour;
    return 1;
}

// Colours one object, or all selected ones when given the selection's id. The result tells whether
// anything matched, so an empty selection gives 0.
HOST_EXPORT int32_t VIEWER_CALL assign_color(HostHandle h, HostId id, uint32_t colour, void* p1, int32_t mode, void* p2)
{
    log("assign_color", h, id, Hex{colour}, p1, mode, p2);
    bool found = false;
    for (auto& o : state().objects)
        if (o.id == id || (id == state().selectedId && o.selected)) {
            // Mode 2 stores a second colour beside the main one and does not set coloured, so
            // retrieve_color does not report it.
            if (mode == 2) {
                o.secondColour = colour;
            } else {
                o.coloured = true;
                o.colour = colour;
            }
            found = true;
        }
    return found;
}

// Accepts the id for all objects as well, which assign_color does not, and clears both colours
// whatever the mode.
HOST_EXPORT int32_t VIEWER_CALL deactivate_color(HostHandle h, HostId id, int32_t mode, int32_t zero)
{
    log("deactivate_color", h, id, mode, zero);
    bool found = false;
    for (auto& o : state().objects)
        if (id == state().allObjectsId || o.id == id || (id == state().selectedId && o.selected)) {
            o.coloured = false;
            o.colour = o.secondColour = 0;
            found = true;
        }
    return found;
}

// Selecting an object adds it to the selection and leaves the others selected. To replace the
// selection, call this first with the selection's id and 0. No on_selection_change callback is
// run; the test fires it.
HOST_EXPORT void VIEWER_CALL select(HostHandle h, HostId id, uint8_t selected)
{
    log("select", h, id, selected);
    if (id == state().selectedId) {
        // Only unselecting through the selection's own id means something.
        if (!selected)
            for (auto& o : state().objects)
                o.selected = false;
    } else if (id == state().allObjectsId) {
        for (auto& o : state().objects)
            o.selected = selected != 0;
    } else if (Object* o = findObject(id)) {
        o->selected = selected != 0;
    }
}

// Only ever adds to the selection. Unknown ids are passed over, and mode is merely logged.
HOST_EXPORT void VIEWER_CALL select_many(HostHandle h, const HostId* ids, int32_t count, int32_t mode)
{
    log("select_many", h, Ids{ids, count}, count, mode);
    for (int32_t i = 0; ids && i < count; ++i)
        if (Object* o = findObject(ids[i]))
            o->selected = true;
}

HOST_EXPORT void VIEWER_CALL invalidate(HostHandle h) { log("invalidate", h); }
HOST_EXPORT void VIEWER_CALL clear_measure(HostHandle h) { log("clear_measure", h); }

HOST_EXPORT int32_t VIEWER_CALL item_command(HostHandle h, const wchar_t* item, const wchar_t* command)
{
    log("item_command", h, item, command);
    if (!item || !command)
        return 0;
    // Makes an unchecked entry for an item seen for the first time, so "is_checked" answers 0 for
    // it. The reference lets "click" flip the stored value.
    bool& checked = state().checkedItems[item];
    if (wcscmp(command, L"is_checked") == 0)
        return checked ? 1 : 0;
    if (wcscmp(command, L"click") == 0) {
        checked = !checked;
        return 1;
    }
    return 0;
}

// camera, clipping planes, view state
HOST_EXPORT void VIEWER_CALL set_camera_pos(HostHandle h, const viewer::CameraPosition* position)
{
    log("set_camera_pos", h);
    if (position)
        state().cameraPositions.push_back(*position);
}

HOST_EXPORT void VIEWER_CALL get_direction_camera(HostHandle h, viewer::Camera* camera)
{
    log("get_direction_camera", h);
    if (camera)
        *camera = state().camera;
}

HOST_EXPORT void VIEWER_CALL set_direction_camera(HostHandle h, const viewer::Camera* camera)
{
    log("set_direction_camera", h);
    if (camera)
        state().camera = *camera;
}

HOST_EXPORT int32_t VIEWER_CALL get_cutting_planes(HostHandle h, viewer::CuttingPlane* planes, int32_t capacity)
{
    log("get_cutting_planes", h, planes, capacity);
    const auto& have = state().planes;
    if (!planes)
        return static_cast<int32_t>(have.size());
    // A negative capacity survives the minimum, hence the clamp to 0 in the two lines below.
    const int32_t n = std::min<int32_t>(capacity, static_cast<int32_t>(have.size()));
    std::copy(have.begin(), have.begin() + std::max(n, 0), planes);
    return std::max(n, 0);
}

HOST_EXPORT void VIEWER_CALL set_cutting_planes(HostHandle h, const viewer::CuttingPlane* planes, int32_t count)
{
    log("set_cutting_planes", h, planes, count);
    // The new planes replace the old ones. A null pointer or a count of zero or less makes an
    // empty range, which removes all planes.
    state().planes.assign(planes, planes + (planes && count > 0 ? count : 0));
}

HOST_EXPORT int32_t VIEWER_CALL get_view_state(HostHandle h, int32_t zero, uint8_t* bytes, int32_t capacity)
{
    log("get_view_state", h, zero, bytes, capacity);
    const size_t size = viewStateSize();
    if (!bytes)
        return static_cast<int32_t>(size);
    // The sign is tested before the cast, because -1 as a size_t would pass for ample room. With
    // enough room the state is encoded straight into the caller's buffer, without a temporary
    // copy.
    if (capacity >= 0 && static_cast<size_t>(capacity) >= size) {
        encodeViewState(bytes);
        return static_cast<int32_t>(size);
    }
    // Too little room: as much as fits.
    const std::vector<uint8_t> have = encodeViewState();
    const int32_t n = std::max(0, std::min<int32_t>(capacity, static_cast<int32_t>(have.size())));
    std::copy(have.begin(), have.begin() + n, bytes);
    return n;
}

HOST_EXPORT void VIEWER_CALL set_view_state(HostHandle h, int32_t zero, const uint8_t* bytes, int32_t count)
{
    log("set_view_state", h, zero, bytes, count);
    if (bytes && count > 0)
        decodeViewState(bytes, static_cast<size_t>(count));
}

// Copies the whole viewRect without a size argument, so the caller must have room for all of its
// elements.
HOST_EXPORT void VIEWER_CALL get_view_rect(HostHandle h, int32_t* rect)
{
    log("get_view_rect", h, rect);
    if (rect)
        std::copy(std::begin(state().viewRect), std::end(state().viewRect), rect);
}

// snapshot
HOST_EXPORT void VIEWER_CALL set_screenshot_style(HostHandle h, int32_t style)
{
    log("set_screenshot_style", h, style);
    state().screenshotStyle = style;
}

// The caller owns the pixel buffer, which renderPicture fills. screenshotFails lets a test
// exercise the plugin's handling of a failed render; the buffer is then left untouched.
HOST_EXPORT int32_t VIEWER_CALL render_screenshot(HostHandle h, int32_t width, int32_t height, uint8_t* pixels)
{
    log("render_screenshot", h, width, height, pixels);
    if (!pixels || width <= 0 || height <= 0 || state().screenshotFails)
        return 0;
    renderPicture(width, height, pixels);
    return 1;
}

// overlay drawing and picking
HOST_EXPORT void VIEWER_CALL draw_absolute_line(HostHandle h, const viewer::LineRecord* line)
{
    log("draw_absolute_line", h, line);
    if (line)
        state().drawnLines.push_back(*line);
}

HOST_EXPORT int32_t VIEWER_CALL draw_absolute_image(HostHandle h, const viewer::ImageRecord* image)
{
    log("draw_absolute_image", h, image);
    if (image) {
        DrawnImage drawn;
        drawn.record = *image;
        // The image bytes are copied because the record holds only the plugin's pointer. Later
        // readers should use drawn.png, not the pointer in the record.
        if (image->png && image->pngSize > 0)
            drawn.png.assign(image->png, image->png + image->pngSize);
        state().drawnImages.push_back(std::move(drawn));
    }
    return 1;
}

HOST_EXPORT void VIEWER_CALL draw_label(HostHandle h, const viewer::Label* label)
{
    log("draw_label", h, label);
    if (!label)
        return;
    DrawnLabel drawn;
    drawn.record = *label;
    // Null and empty lines both end up as an empty string below, so these flags keep the
    // difference.
    drawn.line1Null = !label->line1;
    drawn.line2Null = !label->line2;
    drawn.line1 = label->line1 ? label->line1 : L"";
    drawn.line2 = label->line2 ? label->line2 : L"";
    drawn.record.line1 = drawn.record.line2 = nullptr; // the plugin's texts do not outlive the call
    state().drawnLabels.push_back(std::move(drawn));
}

HOST_EXPORT int32_t VIEWER_CALL get_clicked_pos(HostHandle h, viewer::PickRecord* pick)
{
    log("get_clicked_pos", h, pick);
    // clickPicked says whether the click hit something. On 0 the caller's record is left as it
    // was.
    if (!pick || !state().clickPicked)
        return 0;
    *pick = state().click;
    return 1;
}

HOST_EXPORT int32_t VIEWER_CALL get_draw_object_id(HostHandle h)
{
    log("get_draw_object_id", h);
    return state().drawObjectId;
}

// ribbon and context menu
HOST_EXPORT int32_t VIEWER_CALL create_group(HostHandle h, int32_t zero, const wchar_t* caption)
{
    log("create_group", h, zero, caption);
    state().groups.push_back(caption ? caption : L"");
    // Group numbers start at 1: the size after the push is the position plus one.
    return static_cast<int32_t>(state().groups.size());
}

HOST_EXPORT int32_t VIEWER_CALL create_button(HostHandle h, int32_t group, viewer::Callback callback)
{
    log("create_button", h, group);
    return newButton(group, ButtonKind::Button, callback);
}

HOST_EXPORT int32_t VIEWER_CALL create_dropdown_button(HostHandle h, int32_t group, viewer::Callback callback)
{
    log("create_dropdown_button", h, group);
    return newButton(group, ButtonKind::Dropdown, callback);
}

// Made without a callback, so click returns false for it.
HOST_EXPORT int32_t VIEWER_CALL create_sub_button(HostHandle h, int32_t group, uint8_t flag)
{
    log("create_sub_button", h, group, flag);
    return newButton(group, ButtonKind::Sub, nullptr);
}

HOST_EXPORT int32_t VIEWER_CALL create_sub_button2(HostHandle h, int32_t group, uint8_t flag, viewer::Callback callback)
{
    log("create_sub_button2", h, group, flag);
    return newButton(group, ButtonKind::Sub2, callback);
}

// Only the parent is looked up; an unknown one is ignored, while the child id is stored unchecked.
HOST_EXPORT void VIEWER_CALL add_button(HostHandle h, int32_t parent, int32_t button)
{
    log("add_button", h, parent, button);
    auto it = state().buttons.find(parent);
    if (it != state().buttons.end())
        it->second.children.push_back(button);
}

HOST_EXPORT void VIEWER_CALL add_separator(HostHandle h, int32_t parent, int32_t zero)
{
    log("add_separator", h, parent, zero);
    auto it = state().buttons.find(parent);
    if (it != state().buttons.end())
        it->second.children.push_back(0);
}

HOST_EXPORT void VIEWER_CALL set_button_text(HostHandle h, int32_t button, const wchar_t* caption, const wchar_t* hint)
{
    log("set_button_text", h, button, caption, hint);
    auto it = state().buttons.find(button);
    if (it == state().buttons.end())
        return;
    // Caption and hint are both replaced on each call; passing null for one empties it.
    it->second.text = caption ? caption : L"";
    it->second.hint = hint ? hint : L"";
}

HOST_EXPORT void VIEWER_CALL set_button_image(HostHandle h, int32_t button, const wchar_t* path)
{
    log("set_button_image", h, button, path);
    auto it = state().buttons.find(button);
    if (it != state().buttons.end())
        it->second.image = path ? path : L"";
}

HOST_EXPORT void VIEWER_CALL set_button_small_image(HostHandle h, int32_t button, const wchar_t* path)
{
    log("set_button_small_image", h, button, path);
    auto it = state().buttons.find(button);
    if (it != state().buttons.end())
        it->second.smallImage = path ? path : L"";
}

HOST_EXPORT void VIEWER_CALL enable_button(HostHandle h, int32_t button, uint8_t enabled)
{
    log("enable_button", h, button, enabled);
    auto it = state().buttons.find(button);
    if (it != state().buttons.end())
        it->second.enabled = enabled != 0;
}

HOST_EXPORT int32_t VIEWER_CALL clicked_button(HostHandle h)
{
    log("clicked_button", h);
    return state().clickedButton;
}

HOST_EXPORT void VIEWER_CALL begin_control_group(HostHandle h) { log("begin_control_group", h); }

HOST_EXPORT void VIEWER_CALL add_context_button(HostHandle h, int32_t button)
{
    log("add_context_button", h, button);
    auto it = state().buttons.find(button);
    if (it != state().buttons.end())
        it->second.inContextMenu = true;
}

// host file dialog
namespace {

// The files the user chooses in the system's open dialog over the active
// window; none when it is cancelled. One chosen file comes back as its whole
// path, several as the folder followed by the names.
std::vector<std::wstring> askForFiles()
{
    // Zero-filled because the dialog reads the buffer first as the proposed file name, and the
    // zeros also guarantee an end for the walk over the names below.
    std::vector<wchar_t> buffer(32768, L'\0');
    OPENFILENAMEW dialog{};
    dialog.lStructSize = sizeof dialog;
    dialog.hwndOwner = GetActiveWindow();
    // The filter list must end with two nulls: one is written out, the other is the literal's own
    // terminator.
    dialog.lpstrFilter = L"All files (*.*)\0*.*\0";
    dialog.nFilterIndex = 1;
    dialog.lpstrFile = buffer.data();
    dialog.nMaxFile = static_cast<DWORD>(buffer.size());
    // With multiple selection, OFN_EXPLORER gives the result as null-separated strings, the form
    // the loop below relies on.
    dialog.Flags = OFN_EXPLORER | OFN_ALLOWMULTISELECT | OFN_HIDEREADONLY | OFN_PATHMUSTEXIST | OFN_FILEMUSTEXIST |
                   OFN_NOCHANGEDIR;
    std::vector<std::wstring> files;
    if (!GetOpenFileNameW(&dialog))
        return files;
    const std::wstring first = buffer.data();
    // Starts behind the first string. The folder "C:\models" followed by "a.ifc" and "b.ifc" gives
    // two full paths. The separator is added only when missing, as the root "C:\" already ends in
    // one.
    for (const wchar_t* name = buffer.data() + first.size() + 1; *name; name += wcslen(name) + 1)
        files.push_back(first + (first.back() == L'\\' ? L"" : L"\\") + name);
    // With a single file the first string is the whole path and nothing follows it, so the loop
    // added nothing.
    if (files.empty())
        files.push_back(first);
    return files;
}

} // namespace

HOST_EXPORT int32_t VIEWER_CALL open_file_dialog(HostHandle h, uint8_t flag)
{
    log("open_file_dialog", h, flag);
    // With showsOpenDialog off no window appears, and the files a test has put into dialogFiles
    // act as the user's choice. With it on, a cancelled dialog empties the list, and the result is
    // 0.
    if (state().showsOpenDialog)
        state().dialogFiles = askForFiles();
    return !state().dialogFiles.empty();
}

HOST_EXPORT const wchar_t* VIEWER_CALL get_open_dialog_file_nr(HostHandle h, int32_t index)
{
    log("get_open_dialog_file_nr", h, index);
    if (index < 0 || index >= static_cast<int32_t>(state().dialogFiles.size()))
        return nullptr;
    return state().dialogFiles[static_cast<size_t>(index)].c_str();
}

// language and look
HOST_EXPORT const wchar_t* VIEWER_CALL get_language(HostHandle h)
{
    log("get_language", h);
    return state().language.c_str();
}

// Only a file that could be opened is added to loadedTextFiles. Its texts join those loaded
// before.
HOST_EXPORT int32_t VIEWER_CALL load_texts(HostHandle h, const wchar_t* path)
{
    log("load_texts", h, path);
    if (!path || !loadTextFile(path))
        return 0;
    state().loadedTextFiles.push_back(path);
    return 1;
}

HOST_EXPORT const wchar_t* VIEWER_CALL get_text(HostHandle h, const char* key)
{
    log("get_text", h, key);
    if (!key)
        return nullptr;
    // Like the host, an unknown key answers the key itself.
    auto& texts = state().texts;
    auto it = texts.find(key);
    // The key's wide copy must live in State so that the returned pointer stays valid. The "\x01"
    // prefix keeps such entries from being found as real texts, so a key loaded later takes
    // effect. Asking again reuses the entry, as emplace does not add a second one.
    if (it == texts.end())
        it = texts.emplace(std::string("\x01") + key, std::wstring(key, key + strlen(key))).first;
    return it->second.c_str();
}

HOST_EXPORT uint32_t VIEWER_CALL get_gui_color(HostHandle h, int32_t n)
{
    log("get_gui_color", h, n);
    auto it = state().guiColors.find(n);
    // Numbers without an entry get a light grey rather than 0, which would be black.
    return it == state().guiColors.end() ? 0xF0F0F0u : it->second;
}

HOST_EXPORT int32_t VIEWER_CALL get_gui_theme(HostHandle h)
{
    log("get_gui_theme", h);
    return state().theme;
}

HOST_EXPORT int32_t VIEWER_CALL is_touch_mode(HostHandle h)
{
    log("is_touch_mode", h);
    return state().touchMode;
}

// other plugins
HOST_EXPORT void VIEWER_CALL get_plugin_status2(HostHandle h, const wchar_t* dll, viewer::PluginStatus* status)
{
    log("get_plugin_status2", h, dll);
    if (!dll || !status)
        return;
    auto it = state().plugins.find(dll);
    if (it != state().plugins.end())
        *status = it->second;
}

// Records the message for tests and delivers it to nobody; on_plugin_message is not run by it.
HOST_EXPORT int32_t VIEWER_CALL send_plugin_massage(HostHandle h, const wchar_t* dll, viewer::PluginMessage* message)
{
    log("send_plugin_massage", h, dll);
    if (!dll || !message)
        return 0;
    state().sentMessages.emplace_back(dll, *message);
    return 1;
}

// event registration
#define HOST_EVENT(name)                                                  \
    HOST_EXPORT void VIEWER_CALL name(HostHandle h, viewer::Callback cb) \
    {                                                                     \
        log(#name, h);                                                    \
        state().events[#name] = cb;                                       \
    }
// The macro's name argument serves as function name, log name and key in events, so the string
// given to fire always matches the registration. Registering again replaces the former callback,
// and a null one makes fire return false.
HOST_EVENT(on_measure_change)
HOST_EVENT(on_model_clear)
HOST_EVENT(on_main_form_close)
HOST_EVENT(on_selection_change)
HOST_EVENT(on_hover)
HOST_EVENT(on_draw)
HOST_EVENT(on_draw_object_click)
HOST_EVENT(on_context_menu)
HOST_EVENT(on_gallery_item_context_menu)
HOST_EVENT(on_tab_change)
HOST_EVENT(on_tab_sheet_placement)
HOST_EVENT(on_tab_sheet_change)
HOST_EVENT(on_plugin_message)
HOST_EVENT(on_property_change)
HOST_EVENT(on_object_list_changed)
HOST_EVENT(on_model_load)
HOST_EVENT(on_save_vlf)
#undef HOST_EVENT

namespace host {

namespace {

// Checks at compile time that each stand-in has the plugin's signature.
struct Entry {
    const char* name;
    void* address;
};

// The static_cast compiles only if the export's type is exactly the listed one; a direct cast to
// void* would accept a mismatch. The leading :: names the global export from inside this
// namespace. missing and args are not needed here.
#define HOST_ENTRY(R, name, missing, params, args) \
    Entry{#name, reinterpret_cast<void*>(static_cast<R(VIEWER_CALL*) params>(&::name))},
// Built from the shared function list, so adding a function to the list requires an export of that
// name above, or this table does not compile.
const Entry g_entries[] = {REMARKON_HOST_FUNCTIONS(HOST_ENTRY)};
#undef HOST_ENTRY

} // namespace

// Finds an export's address by name, or null. Names a test has put into missing are answered as
// null too, which imitates a host that lacks the function. Since the check is made on each lookup,
// missing must be filled before the plugin resolves its functions.
void* lookup(const char* name)
{
    if (!name || g_state->missing.count(name))
        return nullptr;
    for (const auto& e : g_entries)
        if (strcmp(e.name, name) == 0)
            return e.address;
    return nullptr;
}

// Lists the whole table in its order, including names that lookup currently hides through missing.
std::vector<std::string> functionNames()
{
    std::vector<std::string> names;
    for (const auto& e : g_entries)
        names.push_back(e.name);
    return names;
}

} // namespace host
