// A viewpoint captured from and applied to the stand-in host's view.
#include "Host.h"

#include "framework/Host_api.h"
#include "model/Viewpoint.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

// Appears as the first argument in the expected call texts below.
const HostHandle kHandle = 7;

// Widens byte by byte, which is right only for ASCII such as the host's function names.
std::wstring w(const std::string& s) { return std::wstring(s.begin(), s.end()); }

// The logged calls as "name(arguments)".
std::vector<std::wstring> calls()
{
    std::vector<std::wstring> out;
    for (const auto& c : host::state().calls)
        out.push_back(w(c.name) + L"(" + c.args + L")");
    return out;
}

// The id that addresses all objects at once. It is read from the host state so the expected calls
// do not depend on its value.
std::wstring all() { return std::to_wstring(host::state().allObjectsId); }

// Fields not set here keep the struct's defaults. The tests count on a new object being visible,
// having geometry, and being neither selected nor coloured.
host::Object object(HostId id, const std::wstring& guid, const std::string& type)
{
    host::Object o;
    o.id = id;
    o.ifcGuid = guid;
    o.type = type;
    return o;
}

// Red sits in the lowest byte and alpha in the highest: rgba(255, 128, 7, 100) is 0x640780FF.
// Alpha is cast first because a shift by 24 in a signed int would overflow from 128 up.
uint32_t rgba(uint8_t r, uint8_t g, uint8_t b, uint8_t a)
{
    return r | (g << 8) | (b << 16) | (static_cast<uint32_t>(a) << 24);
}

viewer::Camera camera(int32_t fieldOfView, double scale, double x)
{
    // Zeroed first, since the tests compare cameras byte by byte with memcmp and a field left
    // unset would make the result random.
    viewer::Camera c{};
    c.viewPoint[0] = x;
    c.viewPoint[1] = -4.5;
    c.viewPoint[2] = 12.25;
    c.direction[2] = -1;
    c.upVector[1] = 1;
    c.scale = scale;
    c.fieldOfView = fieldOfView;
    return c;
}

// Planes differ only in height, so the tests tell them apart by location[2].
viewer::CuttingPlane plane(double z)
{
    viewer::CuttingPlane p{};
    p.direction[2] = 1;
    p.location[2] = z;
    return p;
}

// Objects 1 to 7: two walls (the second selected, and coloured too), a red
// slab, a hidden space, a transparent door without a colour of its own, a
// storey without geometry and a hidden opening.
void loadSmallModel()
{
    auto& s = host::state();
    // Without a loaded file a capture leaves the colours as they were, so the colour tests depend
    // on this entry.
    s.modelFiles = {L"C:\\models\\small.ifc"};
    s.objects = {object(1, L"wall-a", "IfcWall"),   object(2, L"wall-b", "IfcWall"),
                 object(3, L"slab", "IfcSlab"),     object(4, L"space", "IfcSpace"),
                 object(5, L"door", "IfcDoor"),     object(6, L"storey", "IfcBuildingStorey"),
                 object(7, L"opening", "IfcOpeningElement")};
    // The vector counts from 0 and the ids from 1: objects[1] is wall-b with id 2.
    s.objects[1].selected = true;
    s.objects[1].coloured = true;
    s.objects[1].colour = rgba(0, 0, 255, 255);
    s.objects[2].coloured = true;
    s.objects[2].colour = rgba(255, 0, 0, 255);
    s.objects[3].visible = false;
    s.objects[4].transparent = true;
    s.objects[5].represented = false;
    s.objects[6].visible = false;
    s.camera = camera(60, 1, 3.5);
    s.planes = {plane(2.5)};
}

// Gives each test a reset host bound through host::lookup and a viewpoint on the same handle. The
// bindings are dropped again afterwards, so they do not leak into other tests of the program.
class ViewpointHost : public ::testing::Test {
protected:
    void SetUp() override { bindTo(host::lookup); }
    void TearDown() override { resetHostApiForTests(); }

    // Can also be called in the middle of a test to start over or to bind another resolver. It
    // resets the host's state, so a model has to be loaded after it, not before. The old bindings
    // are cleared first so that no function from the previous resolver stays in use.
    static void bindTo(HostResolver resolver)
    {
        host::reset();
        resetHostApiForTests();
        bindHostApi(resolver);
    }

    // Constructed with the fixture, before SetUp binds the host. It also survives a later bindTo,
    // so its fields carry over from one part of a test to the next.
    Viewpoint viewpoint{kHandle, FileFormat()};
};

} // namespace

TEST_F(ViewpointHost, CaptureAsksTheHostInOrder)
{
    loadSmallModel();
    viewpoint.fillFromHost(false);

    // Lists are fetched in two steps: a call with null asks for the count, the next one fills a
    // buffer of that size. Five objects are visible, and the storey drops out for lack of
    // geometry, which leaves [1 2 3 5]. A colour is read only for objects that have one or are
    // transparent, so wall 1 gets no reading call. Two hidden objects against four visible ones
    // make the hidden the exceptions, hence the GUID query for [4 7].
    const std::vector<std::wstring> expected = {
        L"get_visible(7, null, 0)",
        L"get_visible(7, ptr, 5)",
        L"has_representation(7, 1)",
        L"has_representation(7, 2)",
        L"has_representation(7, 3)",
        L"has_representation(7, 5)",
        L"has_representation(7, 6)",
        L"get_object_info2(7, [1 2 3 5], ptr, 4)",
        L"get_object_state(7, [1 2 3 5], ptr, 4)",
        L"get_loaded_ifc_files_count(7)",
        L"retrieve_color(7, 1, null, null, 1, 8)",
        L"is_transparent(7, 1)",
        // 2 is selected: never asked for its colour
        L"retrieve_color(7, 3, null, null, 1, 8)",
        L"is_transparent(7, 3)",
        L"retrieve_color(7, 3, ptr, null, 1, 1)",
        L"retrieve_color(7, 5, null, null, 1, 8)",
        L"is_transparent(7, 5)",
        L"retrieve_color(7, 5, ptr, null, 1, 1)",
        L"get_all_objects(7, null, 0)",
        L"get_all_objects(7, ptr, 7)",
        L"get_object_state(7, [1 2 3 4 5 6 7], ptr, 7)",
        L"has_representation(7, 1)",
        L"has_representation(7, 2)",
        L"has_representation(7, 3)",
        L"has_representation(7, 4)",
        L"has_representation(7, 5)",
        L"has_representation(7, 6)",
        L"has_representation(7, 7)",
        L"get_object_info(7, [1 2 3 5], ptr, 4)",
        L"get_object_info(7, [1 2 3 5], ptr, 4)",
        L"get_object_info2(7, [4 7], ptr, 2)",
        L"get_cutting_planes(7, null, 0)",
        L"get_cutting_planes(7, ptr, 1)",
        L"get_direction_camera(7)",
    };
    // The whole log is compared, so an added, dropped or reordered host call fails here even when
    // the captured values stay right.
    EXPECT_EQ(calls(), expected);
}

TEST_F(ViewpointHost, CaptureRecordsSelectionColoursExceptionsPlanesAndCamera)
{
    loadSmallModel();
    // Snapshot and Guid belong to the viewpoint, not to the view, so both are noted now and must
    // be the same after the capture.
    viewpoint.Snapshot = std::make_unique<vcl::MemoryStream>("png", 3);
    const std::wstring guid = viewpoint.Guid;
    viewpoint.fillFromHost(false);

    EXPECT_EQ(viewpoint.SelectionGuids, std::vector<std::wstring>{L"wall-b"});
    EXPECT_EQ(viewpoint.SelectionIds, std::vector<uint64_t>{2});
    const std::map<uint32_t, std::vector<std::wstring>> colours = {
        {rgba(255, 0, 0, 255), {L"slab"}},
        {rgba(255, 255, 255, 255), {L"door"}}, // transparent, no colour written: opaque white
    };
    EXPECT_EQ(viewpoint.Coloring, colours) << "the selected wall keeps out of the colours";
    // The storey, id 6, is visible in the host but has no geometry, so it appears in neither the
    // visible nor the hidden list.
    EXPECT_EQ(viewpoint.VisibleIds, (std::vector<uint64_t>{1, 2, 3, 5}));
    EXPECT_EQ(viewpoint.HiddenIds, (std::vector<uint64_t>{4, 7}));
    // Two hidden against four visible: the hidden list is shorter, so objects are visible by
    // default and the hidden ones are the exceptions.
    EXPECT_TRUE(viewpoint.DefaultVisibility);
    EXPECT_EQ(viewpoint.ExceptionGuids, (std::vector<std::wstring>{L"space", L"opening"}));
    EXPECT_EQ(viewpoint.ExceptionIds, (std::vector<uint64_t>{4, 7}));
    // The flag tells whether a space is among the visible objects; the only one in the model is
    // hidden.
    EXPECT_FALSE(viewpoint.SpacesVisible);
    EXPECT_FALSE(viewpoint.OpeningsVisible);
    ASSERT_EQ(viewpoint.ClippingPlanes.size(), 1u);
    EXPECT_EQ(viewpoint.ClippingPlanes[0].location[2], 2.5);
    EXPECT_EQ(memcmp(&viewpoint.Camera, &host::state().camera, sizeof(viewer::Camera)), 0);
    EXPECT_EQ(viewpoint.Guid, guid);
    EXPECT_EQ(viewpoint.Snapshot->size(), 3) << "a capture leaves the snapshot alone";
}

TEST_F(ViewpointHost, CaptureTwiceKeepsOnlyTheSecond)
{
    loadSmallModel();
    viewpoint.fillFromHost(false);
    auto& s = host::state();
    // The selection moves to the other wall, the slab changes colour and the door loses its
    // transparency, so that each captured list has something old to forget.
    s.objects[1].selected = false;
    s.objects[0].selected = true;
    s.objects[2].colour = rgba(0, 255, 0, 128);
    s.objects[4].transparent = false;
    s.planes.clear();
    viewpoint.fillFromHost(false);

    EXPECT_EQ(viewpoint.SelectionGuids, std::vector<std::wstring>{L"wall-a"});
    EXPECT_EQ(viewpoint.SelectionIds, std::vector<uint64_t>{1});
    // wall-b is no longer selected, so its own blue now counts. The door is neither coloured nor
    // transparent any more and drops out, and the slab's new colour keeps its alpha of 128.
    const std::map<uint32_t, std::vector<std::wstring>> colours = {{rgba(0, 255, 0, 128), {L"slab"}},
                                                                   {rgba(0, 0, 255, 255), {L"wall-b"}}};
    EXPECT_EQ(viewpoint.Coloring, colours);
    EXPECT_TRUE(viewpoint.ClippingPlanes.empty());
}

TEST_F(ViewpointHost, ExceptionsAreTheShorterListWithTiesToTheVisible)
{
    host::state().objects = {object(1, L"a", "IfcWall"), object(2, L"b", "ifcspace"), object(3, L"c", "IfcWall"),
                             object(4, L"d", "IFCOPENINGELEMENT")};
    struct Case {
        std::vector<uint64_t> visible, hidden;
        bool bimcollab, preferVisible;
        bool defaultVisibility;
        std::vector<std::wstring> exceptions;
        bool spaces, openings;
    };
    // Normally the visible objects are listed if they are no more than the hidden ones, and
    // DefaultVisibility is then false: 2 against 2 and 0 against 0 both go that way, 3 against 1
    // does not. The BIMcollab row lists three hidden objects although only one is visible. In the
    // last row the wish for the visible list wins over both the count and the BIMcollab flag.
    const Case cases[] = {
        {{1, 2}, {3, 4}, false, false, false, {L"a", L"b"}, true, false}, // tie: the visible ones
        {{}, {}, false, false, false, {}, false, false},
        {{1, 2, 4}, {3}, false, false, true, {L"c"}, true, true},
        {{3}, {1, 2, 4}, true, false, true, {L"a", L"b", L"d"}, false, false}, // BIMcollab: always the hidden
        {{1, 2, 4}, {3}, true, true, false, {L"a", L"b", L"d"}, true, true},   // preferred visible list
    };
    for (const auto& c : cases) {
        viewpoint.VisibleIds = c.visible;
        viewpoint.HiddenIds = c.hidden;
        viewpoint.BimcollabView = c.bimcollab;
        // A leftover that must vanish in each row, also in the one where both lists are empty.
        viewpoint.ExceptionGuids = {L"stale"};
        viewpoint.updateVisibilityExceptions(c.preferVisible);
        SCOPED_TRACE(testing::Message() << c.visible.size() << " visible, " << c.hidden.size() << " hidden");
        EXPECT_EQ(viewpoint.DefaultVisibility, c.defaultVisibility);
        EXPECT_EQ(viewpoint.ExceptionGuids, c.exceptions);
        EXPECT_EQ(viewpoint.ExceptionIds.size(), c.exceptions.size());
        EXPECT_EQ(viewpoint.SpacesVisible, c.spaces) << "type names compare without case";
        EXPECT_EQ(viewpoint.OpeningsVisible, c.openings);
    }
}

namespace {

// Parameters and calling convention must match the real host functions. The pointers pass through
// void*, so the compiler cannot notice a difference.
int32_t VIEWER_CALL negativeCount(HostHandle, HostId*, int32_t) { return -5; }
int32_t VIEWER_CALL negativePlanes(HostHandle, viewer::CuttingPlane*, int32_t) { return -1; }

// A resolver that swaps in the negative answers for three functions and passes other names on to
// the normal host, so only the counts are odd. The two id queries share a signature and can share
// one function.
void* negativeCounts(const char* name)
{
    if (!strcmp(name, "get_visible") || !strcmp(name, "get_all_objects"))
        return reinterpret_cast<void*>(&negativeCount);
    if (!strcmp(name, "get_cutting_planes"))
        return reinterpret_cast<void*>(&negativePlanes);
    return host::lookup(name);
}

} // namespace

TEST_F(ViewpointHost, CaptureCopesWithOddHostAnswers)
{
    // Counts below zero: nothing is asked for and nothing allocated.
    bindTo(negativeCounts);
    loadSmallModel();
    // An old plane, to show that a negative count empties the list instead of leaving it as it
    // was.
    viewpoint.ClippingPlanes = {plane(1)};
    viewpoint.fillFromHost(false);
    EXPECT_TRUE(viewpoint.VisibleIds.empty());
    EXPECT_TRUE(viewpoint.SelectionGuids.empty());
    EXPECT_TRUE(viewpoint.ClippingPlanes.empty());
    // Both id lists are empty, which is a tie, and a tie hides by default.
    EXPECT_FALSE(viewpoint.DefaultVisibility);
    // The host's negative answer is handed back to the caller, not turned into 0.
    EXPECT_EQ(viewpoint.captureClippingPlanes(), -1);

    // The second answer smaller than the first: only what was written is kept.
    bindTo(host::lookup);
    loadSmallModel();
    auto& s = host::state();
    s.planes = {plane(1), plane(2), plane(3)};
    // Shrinks the model when the second, filling call arrives. That call is known by "ptr" in its
    // arguments, while the counting call before it logs null. The count is then 3 planes but one
    // is written, and 5 visible ids but four are written.
    s.onCall = [](const host::Call& call) {
        if (call.name == "get_cutting_planes" && call.args.find(L"ptr") != std::wstring::npos)
            host::state().planes.resize(1);
        if (call.name == "get_visible" && call.args.find(L"ptr") != std::wstring::npos)
            host::state().objects[0].visible = false;
    };
    EXPECT_EQ(viewpoint.captureClippingPlanes(), 1);
    ASSERT_EQ(viewpoint.ClippingPlanes.size(), 1u);
    EXPECT_EQ(viewpoint.ClippingPlanes[0].location[2], 1);
    viewpoint.fillFromHost(false);
    // The four come from the visible ids, the seven from the walk over all objects. Using the
    // first count would give 12 calls.
    EXPECT_EQ(host::callNames({"has_representation"}).size(), 4u + 7u) << "four visible ids were written, not five";

    // Null texts: an object without GUID or type name.
    bindTo(host::lookup);
    host::state().modelFiles = {L"m.ifc"};
    host::state().objects = {object(1, L"", ""), object(2, L"", "")};
    host::state().objects[0].selected = true;
    host::state().objects[1].visible = false;
    viewpoint.fillFromHost(false);
    EXPECT_EQ(viewpoint.SelectionGuids, std::vector<std::wstring>{L""});
    // One visible and one hidden object are a tie, so the visible one is the exception. Its
    // missing GUID is kept as an empty entry, which keeps the GUID list as long as the id list.
    EXPECT_EQ(viewpoint.ExceptionGuids, std::vector<std::wstring>{L""});
    EXPECT_FALSE(viewpoint.SpacesVisible);
}

TEST_F(ViewpointHost, WithoutLoadedFilesColoursStay)
{
    loadSmallModel();
    host::state().modelFiles.clear();
    // The host could not have supplied this entry, so its survival shows that the colour step was
    // skipped, not that it ran and found nothing.
    viewpoint.Coloring = {{rgba(1, 2, 3, 4), {L"kept"}}};
    viewpoint.fillFromHost(false);
    EXPECT_EQ(viewpoint.Coloring.size(), 1u);
    EXPECT_EQ(viewpoint.Coloring.begin()->second, std::vector<std::wstring>{L"kept"});
    EXPECT_TRUE(host::callNames({"retrieve_color", "is_transparent"}).empty());
}

TEST_F(ViewpointHost, ApplyTellsTheHostInOrder)
{
    loadSmallModel();
    viewpoint.Camera = camera(0, 0.05, 1);
    viewpoint.DefaultVisibility = true;
    viewpoint.ExceptionGuids = {L"space", L"opening"};
    viewpoint.SelectionGuids = {L"wall-b"};
    viewpoint.Coloring = {{rgba(255, 128, 7, 100), {L"slab"}}};
    viewpoint.ClippingPlanes = {plane(2)};
    viewpoint.applyToHost();

    const std::wstring a = all();
    // Spaces and openings are switched on before any GUID is resolved. Exceptions, selection and
    // colours are then resolved ahead of the camera, and the slab once more when its colour is
    // assigned, because colour groups keep no ids. Each colour is assigned twice: as stored,
    // 0x640780FF, and then with red, green and blue halved and alpha set to 255, which gives
    // 0xFF03407F.
    const std::vector<std::wstring> expected = {
        L"get_all_objects_id(7)",
        L"set_object_active(7, " + a + L", 1, 1)",
        L"item_command(7, btn_show_spaces_1, is_checked)",
        L"item_command(7, btn_show_spaces_1, click)",
        L"item_command(7, btn_show_openings, is_checked)",
        L"item_command(7, btn_show_openings, click)",
        L"calculate_object_id(7, space)",
        L"calculate_object_id(7, opening)",
        L"calculate_object_id(7, wall-b)",
        L"calculate_object_id(7, slab)",
        // the exceptions list an opening and a space: both buttons stay checked
        L"get_object_info(7, [4 7], ptr, 2)",
        L"get_object_info(7, [4 7], ptr, 2)",
        L"set_direction_camera(7)",
        L"get_all_objects_id(7)",
        L"set_visible(7, " + a + L", 1)",
        L"set_visible_many_objects(7, [4 7], 2, 0)",
        L"get_all_objects_id(7)",
        L"deactivate_color(7, " + a + L", 3, 0)",
        L"calculate_object_id(7, slab)",
        L"assign_color(7, 3, 0x640780FF, null, 1, null)",
        L"assign_color(7, 3, 0xFF03407F, null, 2, null)", // 127, 64, 3, opaque
        L"get_all_objects_id(7)",
        L"select(7, " + a + L", 0)",
        L"select_many(7, [2], 1, 2)",
        L"set_cutting_planes(7, ptr, 1)",
    };
    EXPECT_EQ(calls(), expected);
    EXPECT_EQ(memcmp(&host::state().camera, &viewpoint.Camera, sizeof(viewer::Camera)), 0);
}

TEST_F(ViewpointHost, AppliedCaptureRestoresAChangedView)
{
    for (const auto& cam : {camera(60, 1, 3.5), camera(0, 0.02, -8)}) { // perspective and orthogonal
        // Each camera starts from an untouched host, so the second pass does not inherit what the
        // first one applied.
        bindTo(host::lookup);
        loadSmallModel();
        auto& s = host::state();
        s.camera = cam;
        s.planes = {plane(2.5), plane(-1)};
        // A copy, because the objects in the host are changed below.
        const std::vector<host::Object> before = s.objects;
        // A new viewpoint in each pass, so no ids or colours are left from the camera before.
        Viewpoint captured(kHandle, FileFormat());
        captured.fillFromHost(false);

        // The user moves on: other camera, other visibility, selection and colours.
        s.camera = camera(45, 3, 100);
        s.planes.clear();
        // Visibility and selection are inverted and a foreign colour is put on each object, so a
        // step that applyToHost left out would show.
        for (auto& o : s.objects) {
            o.visible = !o.visible;
            o.selected = !o.selected;
            o.coloured = true;
            o.colour = rgba(9, 9, 9, 255);
        }
        captured.applyToHost();

        SCOPED_TRACE(cam.fieldOfView);
        EXPECT_EQ(memcmp(&s.camera, &cam, sizeof cam), 0);
        ASSERT_EQ(s.planes.size(), 2u);
        EXPECT_EQ(s.planes[1].location[2], -1);
        for (size_t i = 0; i < before.size(); ++i) {
            // The storey has no geometry and is not captured, so nothing is promised about its
            // state.
            if (!before[i].represented)
                continue;
            SCOPED_TRACE(before[i].ifcGuid);
            EXPECT_EQ(s.objects[i].visible, before[i].visible);
            EXPECT_EQ(s.objects[i].selected, before[i].selected);
            // A selected object's colour is not captured, so wall-b comes back selected but
            // without its blue.
            const bool colourKept = before[i].coloured && !before[i].selected;
            // The transparent door had no colour of its own. It was captured as opaque white and
            // therefore comes back coloured.
            EXPECT_EQ(s.objects[i].coloured, colourKept || before[i].transparent);
            if (colourKept)
                EXPECT_EQ(s.objects[i].colour, before[i].colour);
        }
    }
}

TEST_F(ViewpointHost, SpacesAndOpeningsButtons)
{
    struct Case {
        const char* what;
        bool spacesChecked, openingsChecked; // before
        bool spacesVisible, openingsVisible; // in the viewpoint
        bool selectSpace, colourOpening;
        bool spacesAfter, openingsAfter;
        size_t clicks;
    };
    // A button that is off is clicked on first, and clicked off again later if the viewpoint
    // neither shows that kind nor lists such an object. Both off with nothing listed thus costs 2
    // + 2 = 4 clicks. In "flags decide", spaces take one click off and openings one click on. With
    // a selected space, spaces take one click and stay on, while openings take two, which makes 3.
    const Case cases[] = {
        {"nothing listed, both off", false, false, false, false, false, false, false, false, 4},
        {"nothing listed, both on", true, true, true, true, false, false, true, true, 0},
        {"flags decide", true, false, false, true, false, false, false, true, 2},
        {"a selected space keeps spaces on", false, false, false, false, true, false, true, false, 3},
        {"a coloured opening keeps openings on", true, true, true, false, false, true, true, true, 0},
    };
    for (const auto& c : cases) {
        bindTo(host::lookup);
        loadSmallModel();
        host::state().checkedItems = {{L"btn_show_spaces_1", c.spacesChecked}, {L"btn_show_openings", c.openingsChecked}};
        Viewpoint vp(kHandle, FileFormat());
        vp.SpacesVisible = c.spacesVisible;
        vp.OpeningsVisible = c.openingsVisible;
        if (c.selectSpace)
            vp.SelectionGuids = {L"space"};
        if (c.colourOpening)
            vp.Coloring[rgba(1, 1, 1, 255)] = {L"opening"};
        vp.applyViewSetup();

        SCOPED_TRACE(c.what);
        EXPECT_EQ(host::state().checkedItems[L"btn_show_spaces_1"], c.spacesAfter);
        EXPECT_EQ(host::state().checkedItems[L"btn_show_openings"], c.openingsAfter);
        size_t clicks = 0;
        // The same host function also answers the is_checked queries, so the argument text has to
        // tell the clicks apart.
        for (const auto& call : host::state().calls)
            clicks += call.name == "item_command" && call.args.find(L"click") != std::wstring::npos;
        EXPECT_EQ(clicks, c.clicks);
    }
}

TEST_F(ViewpointHost, IdCachesAreResolvedOnceColoursEveryTime)
{
    loadSmallModel();
    viewpoint.DefaultVisibility = false;
    viewpoint.ExceptionGuids = {L"wall-a", L"slab"};
    viewpoint.SelectionGuids = {L"slab"};
    viewpoint.Coloring = {{rgba(0, 0, 0, 255), {L"door"}}};
    viewpoint.applyToHost();
    // The first apply has filled the id lists from the GUIDs; until they are cleared, later
    // applies use them as they are.
    EXPECT_EQ(viewpoint.ExceptionIds, (std::vector<uint64_t>{1, 3}));
    EXPECT_EQ(viewpoint.SelectionIds, std::vector<uint64_t>{3});

    // Emptied so that the counts below belong to the second apply alone.
    host::state().calls.clear();
    viewpoint.applyToHost();
    for (const auto& call : host::state().calls)
        if (call.name == "calculate_object_id")
            EXPECT_EQ(call.args, L"7, door") << "only the colour group is resolved again";
    // Both calls are for the door: one during the preparation and one when its colour is assigned.
    EXPECT_EQ(host::callNames({"calculate_object_id"}).size(), 2u);

    // Another model gives the same GUIDs other ids: cleared caches follow it.
    for (auto& o : host::state().objects)
        o.id += 100;
    // Has to be called whenever the model changes. The cached ids 1 and 3 no longer exist after
    // the shift by 100, and an apply without clearing would still send them.
    viewpoint.clearObjectIdCaches();
    viewpoint.applyToHost();
    EXPECT_EQ(viewpoint.ExceptionIds, (std::vector<uint64_t>{101, 103}));
    EXPECT_EQ(viewpoint.SelectionIds, std::vector<uint64_t>{103});
    EXPECT_TRUE(host::state().objects[0].visible && host::state().objects[2].visible);
    EXPECT_FALSE(host::state().objects[1].visible);
}

TEST_F(ViewpointHost, VisibilityDefaultsAndSelectionCount)
{
    loadSmallModel();
    viewpoint.DefaultVisibility = false;
    viewpoint.applyVisibility();
    for (const auto& o : host::state().objects)
        EXPECT_FALSE(o.visible) << "hidden by default, no exceptions";
    // An empty exception list sends no call at all instead of one with a count of 0.
    EXPECT_TRUE(host::callNames({"set_visible_many_objects"}).empty());

    viewpoint.DefaultVisibility = true;
    // The apply above had no exceptions, so the id cache is still empty and these GUIDs are
    // resolved now.
    viewpoint.ExceptionGuids = {L"wall-a", L"door"};
    viewpoint.applyVisibility();
    for (const auto& o : host::state().objects)
        EXPECT_EQ(o.visible, o.ifcGuid != L"wall-a" && o.ifcGuid != L"door") << o.ifcGuid;

    // A cache that came to hold fewer ids than GUIDs: the host is told how many ids it gets.
    viewpoint.SelectionGuids = {L"wall-a", L"door"};
    // Filled by hand with one id for two GUIDs. The cache is not empty, so it is not resolved
    // again, and the count sent must be 1, the number of ids, or the host would read past the
    // buffer.
    viewpoint.SelectionIds = {1};
    viewpoint.applySelection();
    EXPECT_EQ(host::state().calls.back().args, L"7, [1], 1, 2");
    viewpoint.SelectionGuids.clear();
    viewpoint.SelectionIds.clear();
    viewpoint.applySelection();
    const std::wstring last = host::state().calls.back().args;
    // Only the end is compared, so the test does not depend on how an empty id list is logged. The
    // call is made even with a count of 0, because it is part of clearing the selection.
    EXPECT_EQ(last.substr(last.size() - 6), L", 0, 2");
    for (const auto& o : host::state().objects)
        EXPECT_FALSE(o.selected);

    viewpoint.ClippingPlanes.clear();
    viewpoint.applyClippingPlanes();
    EXPECT_TRUE(host::state().planes.empty()) << "no planes removes the host's";
}

TEST_F(ViewpointHost, MatchesModel)
{
    loadSmallModel();
    const std::vector<uint64_t> model = {1, 2, 3, 4, 5, 6, 7};
    struct Case {
        std::vector<std::wstring> exceptions, selection, coloured;
        std::vector<uint64_t> modelIds;
        bool fits;
    };
    // A viewpoint fits when each object it names resolves to an id found in the model. One that
    // names nothing fits even an empty model. A single unknown GUID spoils the match, and so does
    // the slab, id 3, in a model of only 1 and 2.
    const Case cases[] = {
        {{}, {}, {}, {}, true},
        {{L"wall-a"}, {}, {}, {}, false},
        {{L"wall-a"}, {L"slab"}, {L"door"}, model, true},
        {{}, {}, {L"unknown"}, model, false},
        {{}, {L"slab"}, {}, {1, 2}, false},
    };
    for (const auto& c : cases) {
        Viewpoint vp(kHandle, FileFormat());
        vp.ExceptionGuids = c.exceptions;
        vp.SelectionGuids = c.selection;
        if (!c.coloured.empty())
            vp.Coloring[rgba(1, 2, 3, 255)] = c.coloured;
        EXPECT_EQ(vp.matchesModel(c.modelIds), c.fits);
    }
    // The first argument holds the model's ids and the second those looked for. An empty second
    // list gives false here, although matchesModel accepts a viewpoint without any objects.
    EXPECT_FALSE(Viewpoint::allIdsIn({}, {}));
    EXPECT_FALSE(Viewpoint::allIdsIn({1}, {}));
    EXPECT_TRUE(Viewpoint::allIdsIn({1, 0xFFFFFFFF00000001ull}, {0xFFFFFFFF00000001ull}));
    // Cut to 32 bits, 0x100000001 would be 1 and match by mistake.
    EXPECT_FALSE(Viewpoint::allIdsIn({1}, {0x100000001ull})) << "all 64 bits compared";
}

TEST_F(ViewpointHost, MissingHostFunctionsGiveAnEmptyCapture)
{
    // Answers null for each name, as if the host offered none of the functions.
    bindTo([](const char*) -> void* { return nullptr; });
    Viewpoint vp(kHandle, FileFormat());
    vp.fillFromHost(true);
    EXPECT_TRUE(vp.BimcollabView);
    EXPECT_TRUE(vp.ExceptionGuids.empty() && vp.SelectionGuids.empty() && vp.Coloring.empty());
    EXPECT_TRUE(vp.ClippingPlanes.empty());
    // With both lists empty, the usual tie rule would give false; the true comes from the
    // BIMcollab flag passed to fillFromHost.
    EXPECT_TRUE(vp.DefaultVisibility) << "BIMcollab mode keeps everything visible";
    vp.applyToHost(); // nothing to call, nothing to fail
}
