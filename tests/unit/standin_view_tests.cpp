// The stand-in host's model files, view-state bytes and top view, on which
// the view tests and the executable rely.
#include "Host.h"

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>

namespace {

// A wide literal next to a narrow one makes the whole string wide, so the directory macro can stay
// an ordinary string.
const std::wstring kSample = L"" REMARKON_SOURCE_DIR "/host/models/sample-house.xml";

// Searches the objects in order and returns null if none has the GUID. The pointer goes into the
// host's vector, so it must not be used after the model is loaded again.
const host::Object* find(const std::wstring& guid)
{
    for (const auto& o : host::state().objects)
        if (o.ifcGuid == guid)
            return &o;
    return nullptr;
}

} // namespace

TEST(StandinView, SampleModelLoads)
{
    host::reset();
    std::wstring error;
    ASSERT_TRUE(host::loadModel(kSample, error)) << std::string(error.begin(), error.end());
    const auto& s = host::state();
    EXPECT_EQ(s.modelFiles, std::vector<std::wstring>{kSample});
    EXPECT_EQ(s.objects.size(), 11u);
    const host::Object* storey = find(L"3vB2YO$MX4xv5uCqZZG05x");
    ASSERT_TRUE(storey);
    EXPECT_FALSE(storey->represented);
    const host::Object* window = find(L"0Z3y$6wAr1gf9l7PEvB4dy");
    ASSERT_TRUE(window);
    EXPECT_EQ(window->type, "IfcWindow");
    EXPECT_TRUE(window->transparent);
    EXPECT_EQ(window->box[3], 10.05);
    EXPECT_EQ(s.camera.fieldOfView, 60);
    EXPECT_EQ(s.camera.viewPoint[2], 14);
    // at() throws for a missing entry, so this demands that the button is known as well as
    // switched off.
    EXPECT_FALSE(s.checkedItems.at(L"btn_show_spaces_1"));

    // The load must report a reason and leave the 11 objects in place, so a mistyped path does not
    // cost the user the open model.
    const std::wstring bad = L"" REMARKON_SOURCE_DIR "/host/models/no-such-model.xml";
    EXPECT_FALSE(host::loadModel(bad, error));
    EXPECT_FALSE(error.empty());
    EXPECT_EQ(host::state().objects.size(), 11u) << "a failed load keeps the model";
}

TEST(StandinView, ViewStateBytesRestoreTheView)
{
    host::reset();
    std::wstring error;
    ASSERT_TRUE(host::loadModel(kSample, error));
    auto& s = host::state();
    // Each kind of change goes to a different object, so a mix-up of flags or of object order
    // shows in the comparison.
    s.objects[2].visible = false;
    s.objects[3].selected = true;
    s.objects[4].coloured = true;
    s.objects[4].colour = 0xFF0000FFu;
    s.planes.push_back(viewer::CuttingPlane{{0, 0, 1}, {0, 0, 2}});
    const std::vector<uint8_t> bytes = host::encodeViewState();
    const std::vector<host::Object> before = s.objects;
    const viewer::Camera camera = s.camera;

    // Undoes the changes in memory, so that whatever is found afterwards must have come out of the
    // bytes.
    for (auto& o : s.objects) {
        o.visible = true;
        o.selected = false;
        o.coloured = false;
    }
    s.planes.clear();
    s.camera.viewPoint[0] = 99;
    ASSERT_TRUE(host::decodeViewState(bytes.data(), bytes.size()));
    // Compares the camera bit by bit, so no rounding on the way through the bytes is accepted.
    EXPECT_EQ(memcmp(&s.camera, &camera, sizeof camera), 0);
    EXPECT_EQ(s.planes.size(), 1u);
    for (size_t i = 0; i < before.size(); ++i) {
        EXPECT_EQ(s.objects[i].visible, before[i].visible);
        EXPECT_EQ(s.objects[i].selected, before[i].selected);
        EXPECT_EQ(s.objects[i].coloured, before[i].coloured);
        EXPECT_EQ(s.objects[i].colour, before[i].colour);
    }
    // Encoding the restored view again must give the same bytes, which also covers fields not
    // compared one by one.
    EXPECT_EQ(host::encodeViewState(), bytes);

    const uint8_t foreign[] = {1, 2, 3};
    EXPECT_FALSE(host::decodeViewState(foreign, sizeof foreign));
    EXPECT_FALSE(host::decodeViewState(bytes.data(), bytes.size() - 1)) << "cut bytes change nothing";
}

TEST(StandinView, TopViewPicksWhatItDraws)
{
    host::reset();
    std::wstring error;
    ASSERT_TRUE(host::loadModel(kSample, error));
    const int32_t width = 400, height = 300;
    // Three bytes for each pixel and no padding between rows, 360000 bytes in all.
    std::vector<uint8_t> picture(static_cast<size_t>(width) * height * 3);
    host::renderPicture(width, height, picture.data());

    // The middle of the room: the floor slab (the space is not shown while
    // its button is off), at the slab's top.
    viewer::PickRecord pick{};
    ASSERT_TRUE(host::pickAt(width, height, width / 2, height / 2, pick));
    EXPECT_EQ(pick.objectId, 1001u);
    EXPECT_EQ(pick.position[2], 0);
    host::state().checkedItems[L"btn_show_spaces_1"] = true;
    // The same point now hits the space instead of the slab: picking follows the button just as
    // drawing does.
    ASSERT_TRUE(host::pickAt(width, height, width / 2, height / 2, pick));
    EXPECT_EQ(pick.objectId, 1006u);
    EXPECT_FALSE(host::pickAt(width, height, 1, 1, pick)) << "the corner is background";

    // Bottom-up rows: the first row of the buffer is the bottom of the view,
    // which is background in the middle of the south margin.
    const uint8_t* bottomMiddle = &picture[(width / 2) * 3];
    // The last row in the buffer is the top of the view: (299 * 400 + 200) * 3 = 359400 is the
    // offset of its middle pixel.
    const uint8_t* topMiddle = &picture[(static_cast<size_t>(height - 1) * width + width / 2) * 3];
    EXPECT_LT(bottomMiddle[0], topMiddle[0]) << "the background is lighter at the top";
}
