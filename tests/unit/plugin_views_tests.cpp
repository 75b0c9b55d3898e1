// New topics and comments with their views and pictures, view states, going
// to views and the 3-D labels, against the stand-in host's model.
#include "unit/Language_keys.h"
#include "unit/Plugin_fixture.h"
#include "unit/Standin_calls.h"
#include "unit/Png_fixture.h"
#include "unit/Topic_fixture.h"

#include "plugin/Window_service.h"
#include "model/Viewpoint.h"
#include "platform/png/Png_image.h"

#include <windows.h>
#include <gdiplus.h>
#include <shlwapi.h>

#include <cstring>
#include <limits>

namespace {

const HostId kSlab = 1001, kSouthWall = 1002, kDoor = 1007;

// The log grows until a test clears host::state().calls, so a count that is meant for one step
// needs a clear just before that step.
size_t count(const std::string& name) { return host::callNames({name}).size(); }

// A picture's pixels, top row first, three bytes red, green, blue each.
struct Picture {
    int width = 0;
    int height = 0;
    // Filled when the pixels could be locked, then holding width * height * 3 bytes without row
    // padding; otherwise it stays empty.
    std::vector<uint8_t> rgb;
};

// A PNG that can't be read gives a picture of 0 x 0 instead of an error, so callers notice it by
// checking width and height.
Picture decode(const uint8_t* png, size_t size)
{
    Picture picture;
    // SHCreateMemStream copies the bytes into memory of its own, so the stream doesn't depend on
    // the caller's buffer. It returns null on failure.
    IStream* stream = SHCreateMemStream(png, static_cast<UINT>(size));
    if (!stream)
        return picture;
    {
        // GDI+ may go on reading from the stream for as long as the bitmap lives. The inner block
        // therefore destroys the bitmap before the stream is released below.
        Gdiplus::Bitmap bitmap(stream);
        if (bitmap.GetLastStatus() == Gdiplus::Ok) {
            picture.width = static_cast<int>(bitmap.GetWidth());
            picture.height = static_cast<int>(bitmap.GetHeight());
            Gdiplus::Rect all(0, 0, picture.width, picture.height);
            Gdiplus::BitmapData data{};
            // Asking for 24 bits per pixel makes GDI+ convert whatever format the PNG has, so the
            // loop below can count on three bytes per pixel.
            if (bitmap.LockBits(&all, Gdiplus::ImageLockModeRead, PixelFormat24bppRGB, &data) == Gdiplus::Ok) {
                for (int y = 0; y < picture.height; ++y) {
                    // Rows are Stride bytes apart, not width * 3, because each is padded to a
                    // multiple of four: two pixels take 6 bytes but the next row starts at 8.
                    // Stride is signed, hence the multiplication in ptrdiff_t.
                    const auto* row = static_cast<const uint8_t*>(data.Scan0) + static_cast<ptrdiff_t>(y) * data.Stride;
                    // PixelFormat24bppRGB lies in memory as blue, green, red. Reading offsets 2,
                    // 1, 0 gives the red, green, blue order of Picture::rgb.
                    for (int x = 0; x < picture.width; ++x)
                        picture.rgb.insert(picture.rgb.end(), {row[x * 3 + 2], row[x * 3 + 1], row[x * 3]});
                }
                // A successful LockBits has to be paired with this call before the bitmap is
                // destroyed.
                bitmap.UnlockBits(&data);
            }
        }
    }
    stream->Release();
    return picture;
}

// Takes the whole buffer and ignores the stream's position, so it also works on a snapshot whose
// position was left at its end.
Picture decode(const vcl::MemoryStream& stream) { return decode(stream.data(), stream.bytes().size()); }

// The host's picture of its view, turned top row first as a PNG holds it.
std::vector<uint8_t> hostPictureTopDown(int width, int height)
{
    // The cast comes first so that the whole product is computed in size_t and not in int.
    std::vector<uint8_t> bottomUp(static_cast<size_t>(width) * height * 3);
    host::renderPicture(width, height, bottomUp.data());
    std::vector<uint8_t> topDown;
    // Whole rows are copied from last to first, with the bytes inside a row left in order. For
    // height 3 the rows go out as 2, 1, 0.
    for (int row = height - 1; row >= 0; --row)
        topDown.insert(topDown.end(), bottomUp.begin() + row * width * 3, bottomUp.begin() + (row + 1) * width * 3);
    return topDown;
}

// Fixture for the tests that need a running plugin. It adds short ways to load the sample model,
// reach the document and take functions away from the host.
class PluginViews : public LoadedPluginTest {
protected:
    void SetUp() override
    {
        // The base class has to prepare its part before load() can run, so this order must stay.
        LoadedPluginTest::SetUp();
        load();
    }

    // Texts as a host in another language gives them.
    void useTexts()
    {
        // Both texts differ from the English ones, so a test that finds them knows that they came
        // from the host's table. They must be set before the topic or comment is made.
        host::state().texts["new_topic_title"] = L"Neues Thema";
        host::state().texts["new_comment"] = L"Neuer Kommentar";
    }

    void loadSample()
    {
        std::wstring error;
        // A fatal assertion leaves just the function it stands in, which must return void. After a
        // failure here the calling test carries on without its model.
        ASSERT_TRUE(host::loadModel(kSampleModel, error)) << error;
    }

    CommentFile& file() { return *plugin->document(); }

    // A topic's bytes are kept by the document and looked up by topic, while a comment holds its
    // own in viewStateBytes. The result is null when the topic has none.
    const std::vector<uint8_t>* topicBytes(Topic* topic) { return file().viewStateBytes(topic); }

    // Rebinds the plugin to the host with these functions left out.
    void leaveOut(std::initializer_list<const char*> names)
    {
        // Names are added to those already missing, so several calls in one test add up.
        for (const char* name : names)
            host::state().missing.insert(name);
        // The names must be in the missing set before this point, since binding looks the
        // functions up again through host::lookup. Any other lookup a test had bound is replaced
        // too.
        resetHostApiForTests();
        bindHostApi(host::lookup);
    }
};

// Records what the plugin asked of the topics window.
class WatchedWindows : public WindowService {
public:
    // Installs itself at once and keeps the service that was there before, so the plugin's window
    // requests arrive here from the declaration onwards.
    WatchedWindows() : m_previous(setWindowService(this)) {}
    // Puts the earlier service back at the end of the test's scope. Without this the plugin would
    // be left with a pointer to a destroyed object.
    ~WatchedWindows() override { setWindowService(m_previous); }

    // Set by the test to pretend that the window is already open, or by the create and destroy
    // calls below.
    bool exists = false;
    Topic* selected = nullptr;
    // Refreshes and shows in the order they came. Creating, restoring or bringing the window to
    // the front leaves no entry, so expectations on this list say nothing about those.
    std::vector<std::string> asked;

    bool topicsWindowExists() override { return exists; }
    // No real window is made; flipping the flag is enough for a later topicsWindowExists() to
    // answer true.
    void createTopicsWindow(Plugin&) override { exists = true; }
    void destroyTopicsWindow() override { exists = false; }
    HWND topicsWindowHandle() override { return nullptr; }
    void refreshTopics(bool last) override { asked.push_back(last ? "refresh last" : "refresh"); }
    // Keeps the last topic asked for, as a plain pointer without ownership, and reports success
    // whatever it is given.
    bool selectTopic(Topic* topic) override
    {
        selected = topic;
        return true;
    }
    // Stays false even after showTopicsWindow(), so the plugin sees a window that is not visible
    // throughout a test.
    bool topicsWindowVisible() override { return false; }
    bool topicsWindowMinimized() override { return false; }
    void showTopicsWindow() override { asked.push_back("show"); }
    void restoreTopicsWindow() override {}
    void bringTopicsWindowToFront() override {}
    void applyHostColors() override {}
    void forgetTopics() override {}
    void destroyColorForm() override {}

private:
    WindowService* m_previous;
};

} // namespace

// --- new topics and comments ----------------------------------------------------

TEST_F(PluginViews, NewTopicCarriesTheViewItsPictureAndAFirstComment)
{
    loadSample();
    // The rectangle is left, top, right, bottom. 330 - 10 and 260 - 20 give the 320 x 240 expected
    // of the picture and of the render_screenshot calls below.
    host::state().viewRect[0] = 10;
    host::state().viewRect[1] = 20;
    host::state().viewRect[2] = 330;
    host::state().viewRect[3] = 260;
    // The selection is part of what a viewpoint captures; this wall's IFC GUID is the one expected
    // in SelectionGuids.
    object(kSouthWall)->selected = true;
    ViewMarkup shown{{lineOf(1, 2)}, {bitmapOf(L"old/picture.png")}};
    shown.bitmaps[0].image.write("png!", 4);
    // The markup has to be in the view before the topic is made, because each captured viewpoint
    // takes a copy of the lines and bitmaps shown at that time.
    plugin->showMarkup(shown);
    useTexts();
    // Loading the model and showing the markup may have left calls behind; the exact list compared
    // below must hold those of newTopic() alone.
    host::state().calls.clear();

    Topic* topic = plugin->newTopic(false);
    ASSERT_NE(topic, nullptr);

    EXPECT_EQ(plugin->currentTopic(), topic);
    EXPECT_EQ(topic->Title, L"Neues Thema");
    EXPECT_EQ(topic->CreationAuthor, plugin->currentUser().name);
    EXPECT_EQ(topic->Index, 0);
    EXPECT_EQ(topic->comments.size(), 1u);
    Comment* comment = topic->currentComment();
    // Comparing with the first entry's address also proves the pointer is not null, which the
    // lines below rely on.
    ASSERT_EQ(comment, topic->comments[0].get());
    EXPECT_EQ(comment->Author, plugin->currentUser().name);
    EXPECT_EQ(comment->Text, L"Neuer Kommentar");
    EXPECT_EQ(comment->TopicGuid, topic->Guid);

    // Two captures, each held once by the topic's map: the topic's own view
    // and the comment's, never one shared.
    Viewpoint* main = topic->viewpoint();
    ASSERT_NE(main, nullptr);
    ASSERT_NE(comment->viewpoint(), nullptr);
    EXPECT_NE(main, comment->viewpoint());
    EXPECT_EQ(topic->viewpoints().size(), 2u);
    for (Viewpoint* viewpoint : {main, comment->viewpoint()}) {
        EXPECT_EQ(topic->viewpointByGuid(viewpoint->Guid), viewpoint);
        EXPECT_EQ(viewpoint->referenceCount(), 1);
        // A view captured from the host has no file format yet. One rebuilt from stored bytes gets
        // comments_2 instead, as a later test shows.
        EXPECT_EQ(viewpoint->Format, FileFormat::none);
        EXPECT_EQ(viewpoint->SelectionGuids, std::vector<std::wstring>{L"1hOSvn6df7F8_7GcBWlRGQ"});
        EXPECT_EQ(viewpoint->Camera.fieldOfView, host::state().camera.fieldOfView);
        ASSERT_EQ(viewpoint->lines().size(), 1u);
        EXPECT_EQ(viewpoint->lines()[0].start[1], 2);
        ASSERT_EQ(viewpoint->bitmaps().size(), 1u);
        // The name is built from the topic's GUID as folder, the viewpoint's GUID and the bitmap's
        // index. Two viewpoints that copy the same picture therefore get different names and can't
        // overwrite each other.
        EXPECT_EQ(viewpoint->bitmaps()[0].reference, topic->Guid + L"/bitmap_" + viewpoint->Guid + L"-0.png");

        // The picture: a PNG of the view's size, the host's rows turned over.
        ASSERT_NE(viewpoint->Snapshot, nullptr);
        // Writing the PNG leaves the position at the end, so code that reads from the current
        // position must rewind first.
        EXPECT_EQ(viewpoint->Snapshot->position(), viewpoint->Snapshot->size());
        const Picture picture = decode(*viewpoint->Snapshot);
        EXPECT_EQ(picture.width, 320);
        EXPECT_EQ(picture.height, 240);
        EXPECT_TRUE(picture.rgb == hostPictureTopDown(320, 240));
    }
    EXPECT_EQ(plugin->viewMarkup().bitmaps[0].reference, L"old/picture.png") << "the view's own list is copied, not renamed";

    // The view state goes with both, as the host gave it.
    const std::vector<uint8_t> state = host::encodeViewState();
    ASSERT_NE(topicBytes(topic), nullptr);
    EXPECT_EQ(*topicBytes(topic), state);
    ASSERT_NE(comment->viewStateBytes, nullptr);
    EXPECT_EQ(*comment->viewStateBytes, state);

    // The result follows the order of the calls, not of the names asked for: enable_button comes
    // before need_save_vlf. The two screenshot pairs belong to the two viewpoints.
    EXPECT_EQ(calls({"set_screenshot_style", "render_screenshot", "need_save_vlf", "enable_button"}),
              (std::vector<std::wstring>{L"set_screenshot_style(7, 0)", L"render_screenshot(7, 320, 240, ptr)",
                                         L"set_screenshot_style(7, 0)", L"render_screenshot(7, 320, 240, ptr)",
                                         L"enable_button(7, " + std::to_wstring(plugin->buttons().save) + L", 1)",
                                         L"need_save_vlf(7, 1)"}));
    EXPECT_TRUE(plugin->isModified());

    EXPECT_EQ(plugin->newTopic(false)->Index, 1) << "each new topic is the last one";
}

TEST_F(PluginViews, WithoutAModelATopicAndItsCommentHaveNoView)
{
    // An empty object list is what counts as having no model for capturing a view.
    host::state().objects.clear();
    useTexts();
    Topic* topic = plugin->newTopic(false);
    ASSERT_NE(topic, nullptr);
    Comment* comment = topic->currentComment();
    ASSERT_NE(comment, nullptr);

    EXPECT_EQ(topic->Title, L"Neues Thema");
    EXPECT_EQ(comment->Text, L"Neuer Kommentar");
    EXPECT_EQ(topic->viewpoint(), nullptr);
    EXPECT_TRUE(topic->viewpoints().empty());
    const auto english = englishTexts();
    // Each count is 0 or 1, so a sum of 2 means that both keys have an English text as well.
    EXPECT_EQ(english.count("new_topic_title") + english.count("new_comment"), 2u);
    EXPECT_EQ(topic->snapshot(), nullptr);
    EXPECT_EQ(topicBytes(topic), nullptr);
    EXPECT_EQ(comment->viewpoint(), nullptr);
    EXPECT_EQ(comment->viewStateBytes, nullptr);
    // Neither a picture nor a view state is even asked for; the counts are unsigned, so a sum of
    // zero means both are zero.
    EXPECT_EQ(count("render_screenshot") + count("get_view_state"), 0u);
    // Without a model the change is announced through need_save_changes, whereas the test above,
    // with the sample loaded, sees need_save_vlf.
    EXPECT_EQ(calls({"need_save_vlf", "need_save_changes"}), std::vector<std::wstring>{L"need_save_changes(7, 1)"});
}

TEST_F(PluginViews, ACommentWhoseTopicIsNotOpenGetsNoView)
{
    loadSample();
    Topic stray;
    // The topic lives on the stack and was never added to the document, so its GUID can't be found
    // there even though a model is loaded.
    stray.Guid = L"not-in-the-container";
    Comment comment;
    comment.TopicGuid = stray.Guid;
    EXPECT_EQ(plugin->captureCommentViewpoint(&stray, &comment, false), nullptr);
    EXPECT_EQ(comment.viewpoint(), nullptr);
    EXPECT_TRUE(stray.viewpoints().empty());
    // The missing topic costs the comment its view but not its existence: a comment is still
    // returned.
    Comment* made = plugin->newComment(&stray, false);
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->viewpoint(), nullptr);
    EXPECT_TRUE(stray.viewpoints().empty());
}

// --- the snapshot ---------------------------------------------------------------

TEST(PngFromRenderer, FirstRowOfTheBufferIsTheBottomOfThePicture)
{
    // This is a plain TEST, so no fixture set-up has run and the test must do its own before
    // making and decoding a PNG.
    dx::initialize();
    // Two pixels wide, three rows; each pixel distinct in red, green and blue.
    const uint8_t rows[] = {255, 0, 0,  0, 0, 255,     // bottom row: red, blue
                            0, 255, 0,  10, 20, 30,    // middle row
                            1, 2, 3,    200, 100, 50}; // top row
    // Input rows are 6 bytes each with no padding. A width of 2 also makes decode() deal with
    // padded rows, as GDI+ puts them 8 bytes apart.
    const auto png = png::PngImage::fromBottomUpRgb(rows, 2, 3);
    ASSERT_NE(png, nullptr);
    const Picture picture = decode(png->bytes().data(), png->bytes().size());
    ASSERT_EQ(picture.width, 2);
    ASSERT_EQ(picture.height, 3);
    // The last six input bytes come first and the first six come last, while the pixels within
    // each row keep their order.
    EXPECT_EQ(picture.rgb, (std::vector<uint8_t>{1, 2, 3, 200, 100, 50, 0, 255, 0, 10, 20, 30, 255, 0, 0, 0, 0, 255}));

    // A zero size or a missing buffer gives a null pointer, not an empty PNG.
    EXPECT_EQ(png::PngImage::fromBottomUpRgb(rows, 0, 3), nullptr);
    EXPECT_EQ(png::PngImage::fromBottomUpRgb(nullptr, 2, 3), nullptr);
}

TEST_F(PluginViews, NoPictureWhereTheHostCannotGiveOne)
{
    // Width is right minus left and height is bottom minus top. "No width" gives 100 - 100 = 0,
    // the upside-down rectangle a height of 0 - 480 = -480. The last row is 4000000000 wide, above
    // the int limit of 2147483647, so the difference has to be taken in a wider type.
    const struct {
        const char* what;
        int32_t rect[4];
        bool objects;
        bool fails;
        bool renders; // render_screenshot is asked
    } cases[] = {
        {"no model objects", {0, 0, 640, 480}, false, false, false},
        {"no width", {100, 0, 100, 480}, true, false, false},
        {"upside-down rectangle", {0, 480, 640, 0}, true, false, false},
        {"renderer fails", {0, 0, 640, 480}, true, true, true},
        // 40000 x 40000 x 3 wraps round to about 500 MB in 32 bits.
        {"too big to hold", {0, 0, 40000, 40000}, true, false, false},
        {"wider than any int", {-2000000000, 0, 2000000000, 10}, true, false, false},
    };
    for (const auto& c : cases) {
        // Loaded again for each row because an earlier one may have emptied the object list.
        loadSample();
        if (!c.objects)
            host::state().objects.clear();
        std::copy(std::begin(c.rect), std::end(c.rect), host::state().viewRect);
        // Written on each turn, so the failure of one row doesn't carry over into the next.
        host::state().screenshotFails = c.fails;
        host::state().calls.clear();
        EXPECT_EQ(plugin->renderSnapshot(), nullptr) << c.what;
        // A null result looks the same for each cause. The count tells a size or model rejected
        // before the host is asked from a renderer that was asked and failed.
        EXPECT_EQ(count("render_screenshot"), c.renders ? 1u : 0u) << c.what;
    }

    // Without the host's view rectangle there is no size, hence no picture;
    // the topic is still made, with its view.
    leaveOut({"get_view_rect"});
    loadSample();
    Topic* topic = plugin->newTopic(false);
    ASSERT_NE(topic->viewpoint(), nullptr);
    EXPECT_EQ(topic->viewpoint()->Snapshot, nullptr);
}

// --- view states ------------------------------------------------------------------

namespace {

// Stands in for the host's get_view_state and is called through a pointer, so the signature and
// calling convention must match exactly.
int32_t VIEWER_CALL shortViewState(HostHandle h, int32_t zero, uint8_t* bytes, int32_t capacity)
{
    using Function = int32_t(VIEWER_CALL*)(HostHandle, int32_t, uint8_t*, int32_t);
    const auto real = reinterpret_cast<Function>(host::lookup("get_view_state"));
    const int32_t size = real(h, zero, bytes, capacity);
    // With a null buffer the caller is asking for the size and gets the true one. The second call,
    // with a buffer, then claims at most 10 bytes.
    return bytes ? std::min(size, 10) : size;
}

void* shortViewStateHost(const char* name)
{
    // One name is swapped and the others go through to the host, so the rest of the plugin works
    // as before.
    return strcmp(name, "get_view_state") == 0 ? reinterpret_cast<void*>(&shortViewState) : host::lookup(name);
}

} // namespace

TEST_F(PluginViews, ViewStateBytesComeAndGoAsTheHostHasThem)
{
    loadSample();
    // Filled beforehand to show that getViewState() replaces what the vector held instead of
    // appending to it.
    std::vector<uint8_t> bytes(3, 0xEE);
    plugin->getViewState(bytes);
    EXPECT_EQ(bytes, host::encodeViewState());
    // The bytes are fetched in two steps: a null buffer with capacity 0 asks for the size, then a
    // buffer of just that size is filled.
    EXPECT_EQ(calls({"get_view_state"}),
              (std::vector<std::wstring>{L"get_view_state(7, 0, null, 0)",
                                         L"get_view_state(7, 0, ptr, " + std::to_wstring(bytes.size()) + L")"}));

    // Handed back only with a model and only when there are any.
    host::state().calls.clear();
    // Two calls are made before the count: this one has a model but no bytes, the next has bytes
    // but no model. A count of zero covers both.
    plugin->setViewState({});
    host::state().modelFiles.clear();
    plugin->setViewState(bytes);
    EXPECT_EQ(count("set_view_state"), 0u);
    host::state().modelFiles = {kSampleModel};
    plugin->setViewState(bytes);
    EXPECT_EQ(calls({"set_view_state"}),
              std::vector<std::wstring>{L"set_view_state(7, 0, ptr, " + std::to_wstring(bytes.size()) + L")"});

    // A host that writes fewer bytes than it announced leaves only those.
    resetHostApiForTests();
    bindHostApi(shortViewStateHost);
    plugin->getViewState(bytes);
    const std::vector<uint8_t> whole = host::encodeViewState();
    // The vector is first sized for the announced length and then cut to the 10 bytes reported, so
    // no unfilled tail is kept.
    EXPECT_EQ(bytes, std::vector<uint8_t>(whole.begin(), whole.begin() + 10));

    // A host without view states: nothing is kept, and nothing replaced.
    Topic* topic = file().newTopic();
    // The arguments are a count and a value: two bytes that are both 1.
    file().setViewStateBytes(topic, std::make_unique<std::vector<uint8_t>>(2, 1));
    // This also binds host::lookup again, which ends the short-writing host above.
    leaveOut({"get_view_state"});
    plugin->getViewState(bytes);
    EXPECT_TRUE(bytes.empty());
    // getViewState() empties its argument when the host can't answer, but a capture that fails
    // returns false and leaves the topic's earlier bytes in place.
    EXPECT_FALSE(plugin->captureTopicViewState(topic));
    EXPECT_EQ(*topicBytes(topic), std::vector<uint8_t>(2, 1));
}

TEST_F(PluginViews, MadeViewStateIsTheViewpointAppliedOverTheDefault)
{
    loadSample();
    // Remembers the untouched sample view as the default. The viewpoint is applied on top of it,
    // so changes made to the host afterwards must not show in the result.
    plugin->replaceDefaultState();
    Topic* topic = plugin->newTopic(false);
    // The slab is hidden and the camera moved after the capture, so the host's view now differs
    // from the topic's viewpoint.
    object(kSlab)->visible = false;
    host::state().camera = cameraAt(42);
    Comment* comment = topic->currentComment();
    comment->viewStateBytes.reset();
    // The captured bytes are removed from comment and topic, so any found below must have been
    // made from the viewpoint.
    file().setViewStateBytes(topic, nullptr);
    const std::vector<uint8_t> captured = host::encodeViewState();

    // The topic's viewpoint was taken with everything visible and the file's camera.
    plugin->makeTopicViewState(topic);
    ASSERT_NE(topicBytes(topic), nullptr);
    EXPECT_TRUE(object(kSlab)->visible);
    EXPECT_EQ(host::state().camera.fieldOfView, 60);
    EXPECT_EQ(*topicBytes(topic), host::encodeViewState()) << "the host's view is left as the viewpoint made it";
    EXPECT_NE(*topicBytes(topic), captured);

    plugin->makeCommentViewState(comment);
    ASSERT_NE(comment->viewStateBytes, nullptr);
    EXPECT_EQ(*comment->viewStateBytes, host::encodeViewState());

    // Without a viewpoint or a model nothing is made.
    Topic* bare = file().newTopic();
    host::state().calls.clear();
    plugin->makeTopicViewState(bare);
    host::state().modelFiles.clear();
    plugin->makeTopicViewState(topic);
    // The first call had a model but no viewpoint, the second a viewpoint but no model. Neither
    // touched the host's view.
    EXPECT_EQ(count("set_view_state") + count("get_view_state"), 0u);
    EXPECT_EQ(topicBytes(bare), nullptr);
}

TEST_F(PluginViews, ViewpointRebuiltFromStoredBytesTakesTheStoredPicture)
{
    loadSample();
    plugin->replaceDefaultState();
    const viewer::Camera defaultCamera = host::state().camera;

    // A topic as our own container reads it: bytes and a picture, no viewpoint.
    Topic* topic = file().newTopic();
    // The host is put into the state to be stored, encoded, and then put back. The encoding has to
    // happen between the two changes, or the bytes would describe the default view.
    host::state().camera = cameraAt(7);
    object(kDoor)->selected = true;
    file().setViewStateBytes(topic, std::make_unique<std::vector<uint8_t>>(host::encodeViewState()));
    const std::vector<uint8_t> png = makePng(4, 3);
    file().setSnapshot(topic, std::make_unique<vcl::MemoryStream>(png));
    host::state().camera = defaultCamera;
    object(kDoor)->selected = false;
    host::state().calls.clear();

    plugin->makeTopicViewpointFromViewState(topic, false);
    Viewpoint* viewpoint = topic->viewpoint();
    ASSERT_NE(viewpoint, nullptr);
    EXPECT_EQ(viewpoint->Format, FileFormat::comments_2);
    EXPECT_EQ(viewpoint->referenceCount(), 1);
    // The value 7 existed in the stored bytes alone, since the camera was reset before the call.
    // The bytes are thus applied to the host, captured from there, and the default view restored
    // after.
    EXPECT_EQ(viewpoint->Camera.viewPoint[0], 7);
    EXPECT_EQ(viewpoint->SelectionGuids, std::vector<std::wstring>{L"2sN7vbhE93tOhF0YsQx3ML"});
    ASSERT_NE(viewpoint->Snapshot, nullptr);
    EXPECT_EQ(viewpoint->Snapshot->bytes(), png);
    EXPECT_EQ(file().snapshotStream(topic), nullptr) << "the container no longer keeps the picture";
    EXPECT_EQ(host::state().camera.viewPoint[0], defaultCamera.viewPoint[0]) << "the default view is back";
    EXPECT_FALSE(object(kDoor)->selected);
    ASSERT_EQ(host::state().sentMessages.size(), 1u);
    EXPECT_EQ(host::state().sentMessages[0].first, L"clashtrov.dll");

    // A topic that has its viewpoint already keeps its own picture; the
    // container's copy is dropped all the same, not left behind.
    file().setSnapshot(topic, std::make_unique<vcl::MemoryStream>(makePng(2, 2)));
    // Called again for a topic that now has a viewpoint: the 2 x 2 picture is discarded and the 4
    // x 3 one stays.
    plugin->makeTopicViewpointFromViewState(topic, false);
    EXPECT_EQ(topic->viewpoint(), viewpoint);
    EXPECT_EQ(viewpoint->Snapshot->bytes(), png);
    EXPECT_EQ(file().snapshotStream(topic), nullptr);

    // A comment's bytes give it a viewpoint of its own in the topic's map.
    Comment* comment = file().newComment(topic);
    host::state().camera = cameraAt(-3);
    comment->viewStateBytes = std::make_unique<std::vector<uint8_t>>(host::encodeViewState());
    host::state().camera = defaultCamera;
    plugin->makeCommentViewpointFromViewState(topic, comment, false);
    ASSERT_NE(comment->viewpoint(), nullptr);
    EXPECT_EQ(comment->viewpoint()->Format, FileFormat::comments_2);
    EXPECT_EQ(comment->viewpoint()->Camera.viewPoint[0], -3);
    EXPECT_EQ(topic->viewpoints().size(), 2u);
    EXPECT_EQ(host::state().camera.viewPoint[0], defaultCamera.viewPoint[0]);
}

TEST_F(PluginViews, ReplacedViewGoesToTheCurrentCommentElseToTheTopic)
{
    loadSample();
    Topic* topic = plugin->newTopic(false);
    Comment* comment = topic->currentComment();
    // The pointer is kept to show that replacing a view updates the same viewpoint object instead
    // of making another.
    Viewpoint* commentView = comment->viewpoint();
    const std::vector<uint8_t> oldPicture = commentView->Snapshot->bytes();
    // A different name from the one the topic was made under, so that ModifiedAuthor can be told
    // from the original author.
    plugin->setUserName(L"editor");
    host::state().camera = cameraAt(5);
    host::state().viewRect[2] = 64;
    host::state().viewRect[3] = 48;

    plugin->replaceView(topic, false, true);
    EXPECT_EQ(comment->viewpoint(), commentView);
    EXPECT_EQ(commentView->Camera.viewPoint[0], 5);
    EXPECT_EQ(comment->ModifiedAuthor, L"editor");
    EXPECT_EQ(*comment->viewStateBytes, host::encodeViewState());
    // For a comment the new picture goes into OriginalSnapshot and Snapshot is emptied. For a
    // topic that is replacing its view it is the other way round, as the last part shows.
    ASSERT_NE(commentView->OriginalSnapshot, nullptr);
    EXPECT_EQ(decode(*commentView->OriginalSnapshot).width, 64) << "the new picture";
    EXPECT_EQ(commentView->Snapshot, nullptr);
    EXPECT_NE(topic->viewpoint()->Camera.viewPoint[0], 5) << "the topic's view stays";

    // Without a current comment the topic's view is replaced; its picture
    // only while the topic is replacing its view.
    topic->setCurrentComment(nullptr);
    host::state().camera = cameraAt(6);
    // The bytes are copied, since a replaced view may also replace the stream that holds them.
    const std::vector<uint8_t> topicPicture = topic->viewpoint()->Snapshot->bytes();
    plugin->replaceView(topic, false, true);
    EXPECT_EQ(topic->viewpoint()->Camera.viewPoint[0], 6);
    EXPECT_EQ(*topicBytes(topic), host::encodeViewState());
    EXPECT_EQ(topic->viewpoint()->Snapshot->bytes(), topicPicture);

    topic->setReplacingView(true);
    // Planted so that the check for null below proves that the call removed it.
    topic->viewpoint()->OriginalSnapshot = std::make_unique<vcl::MemoryStream>(oldPicture);
    plugin->replaceView(topic, false, true);
    EXPECT_EQ(decode(*topic->viewpoint()->Snapshot).width, 64);
    EXPECT_EQ(topic->viewpoint()->OriginalSnapshot, nullptr);

    // A topic without a view and without a comment has nothing to replace.
    Topic* bare = file().newTopic();
    // The earlier steps marked the data as changed. Clearing the mark makes the last check tell
    // about this one call.
    plugin->setDataModified(false);
    plugin->replaceView(bare, false, false);
    EXPECT_EQ(bare->viewpoint(), nullptr);
    EXPECT_FALSE(plugin->isModified());
}

// --- going to views --------------------------------------------------------------

TEST_F(PluginViews, GoingToATopicShowsItsStoredStateElseItsViewpoint)
{
    loadSample();
    Topic* topic = plugin->newTopic(false);
    // The line is added after the capture and is no part of the host's view state, so it has to be
    // shown from the topic's markup in both cases.
    topic->lines().push_back(lineOf(8, 9));
    const std::vector<uint8_t> taken = host::encodeViewState();

    const struct {
        const char* what;
        // The row with bytes must come first: the other row removes them from the topic and
        // nothing puts them back.
        bool keepBytes;
    } cases[] = {{"view-state bytes", true}, {"viewpoint only", false}};
    for (const auto& c : cases) {
        if (!c.keepBytes)
            file().setViewStateBytes(topic, nullptr);
        // Spoils the view, so that the checks below pass only if the topic's view was really shown
        // again.
        host::state().camera = cameraAt(99);
        object(kSlab)->visible = false;
        plugin->setCurrentTopic(nullptr);
        // Set directly to show that going to a topic ends a label placement under way.
        PluginTestAccess::placingTooltip(*plugin) = true;
        host::state().calls.clear();
        host::state().sentMessages.clear();

        plugin->gotoTopicView(topic);
        EXPECT_EQ(plugin->currentTopic(), topic) << c.what;
        EXPECT_FALSE(plugin->placingTooltip()) << c.what;
        // This is the sample's own camera position, in force when the topic was made and replaced
        // by 99 above.
        EXPECT_EQ(host::state().camera.viewPoint[0], -6) << c.what;
        EXPECT_TRUE(object(kSlab)->visible) << c.what;
        if (c.keepBytes)
            EXPECT_EQ(host::encodeViewState(), taken) << "the view is exactly as it was";
        // Tells which route was taken: stored bytes go through set_view_state, while a viewpoint
        // is applied without it.
        EXPECT_EQ(count("set_view_state"), c.keepBytes ? 1u : 0u) << c.what;
        ASSERT_EQ(plugin->viewMarkup().lines.size(), 1u) << c.what;
        EXPECT_EQ(plugin->viewMarkup().lines[0].start[0], 8) << c.what;
        EXPECT_EQ(host::state().sentMessages.size(), 1u) << c.what;
        EXPECT_EQ(host::callNames({"send_plugin_massage", "invalidate"}),
                  (std::vector<std::string>{"send_plugin_massage", "invalidate"}))
            << c.what;
    }

    // Neither bytes nor viewpoint: current, but no notice and no redraw.
    Topic* bare = file().newTopic();
    host::state().calls.clear();
    plugin->gotoTopicView(bare);
    EXPECT_EQ(plugin->currentTopic(), bare);
    EXPECT_EQ(count("send_plugin_massage") + count("invalidate"), 0u);

    // Without a model, or for no topic, only the notice and the redraw.
    for (Topic* target : {topic, static_cast<Topic*>(nullptr)}) {
        // Once emptied the list stays empty, so the second turn, with no topic, also runs without
        // a model.
        host::state().modelFiles.clear();
        host::state().calls.clear();
        plugin->gotoTopicView(target);
        EXPECT_EQ(plugin->currentTopic(), target);
        EXPECT_EQ(host::callNames({"send_plugin_massage", "invalidate", "set_view_state", "set_direction_camera"}),
                  (std::vector<std::string>{"send_plugin_massage", "invalidate"}));
    }
}

TEST_F(PluginViews, GoingToACommentShowsTheCurrentCommentsView)
{
    loadSample();
    Topic* topic = plugin->newTopic(false);
    Comment* first = topic->currentComment();
    // Moved between the two comments so that each has a view of its own: the first the sample's
    // camera, the second 11.
    host::state().camera = cameraAt(11);
    Comment* second = plugin->newComment(topic, false);
    second->lines().push_back(lineOf(4, 4));

    topic->setCurrentComment(first);
    plugin->gotoCommentView(topic);
    EXPECT_NE(host::state().camera.viewPoint[0], 11);
    topic->setCurrentComment(second);
    plugin->gotoCommentView(topic);
    EXPECT_EQ(host::state().camera.viewPoint[0], 11);
    EXPECT_EQ(plugin->viewMarkup().lines.size(), 1u);

    // Without bytes the comment's viewpoint is applied.
    second->viewStateBytes.reset();
    // Moved away from 11, so the 11 found below must come from the comment's viewpoint.
    host::state().camera = cameraAt(0);
    plugin->gotoCommentView(topic);
    EXPECT_EQ(host::state().camera.viewPoint[0], 11);

    // No current comment: the view stays, notice and redraw still come.
    topic->setCurrentComment(nullptr);
    host::state().camera = cameraAt(0);
    host::state().calls.clear();
    plugin->gotoCommentView(topic);
    EXPECT_EQ(host::state().camera.viewPoint[0], 0);
    EXPECT_EQ(host::callNames({"send_plugin_massage", "invalidate"}),
              (std::vector<std::string>{"send_plugin_massage", "invalidate"}));

    // A comment with neither bytes nor viewpoint: nothing more.
    Comment* bare = file().newComment(topic);
    topic->setCurrentComment(bare);
    host::state().calls.clear();
    plugin->gotoCommentView(topic);
    EXPECT_EQ(plugin->currentTopic(), topic);
    EXPECT_EQ(count("send_plugin_massage") + count("invalidate"), 0u);
}

TEST_F(PluginViews, DefaultStateIsRememberedAndRestoredWithItsLines)
{
    loadSample();
    plugin->showMarkup({{lineOf(1, 1)}, {}});
    plugin->replaceDefaultState();
    // The default consists of the host's bytes and the plugin's own lines and bitmaps. The host's
    // bytes don't hold the markup, so both parts are needed to restore it.
    EXPECT_EQ(plugin->defaultView().viewState, host::encodeViewState());
    EXPECT_EQ(plugin->defaultView().markup.lines.size(), 1u);
    const std::vector<uint8_t> taken = host::encodeViewState();

    // From here on the current topic, markup, camera and selection are all changed, so that each
    // part of the restore has something to undo.
    plugin->setCurrentTopic(plugin->newTopic(false));
    plugin->showMarkup(ViewMarkup());
    host::state().camera = cameraAt(3);
    object(kSouthWall)->selected = true;
    WatchedWindows windows;
    // Reports an open topics window, which the restore then asks to refresh its list.
    windows.exists = true;
    host::state().calls.clear();
    plugin->restoreDefaultState();
    EXPECT_EQ(host::encodeViewState(), taken);
    EXPECT_EQ(plugin->viewMarkup().lines.size(), 1u);
    EXPECT_EQ(plugin->currentTopic(), nullptr);
    EXPECT_EQ(host::callNames({"set_view_state", "clear_measure", "send_plugin_massage", "invalidate"}),
              (std::vector<std::string>{"set_view_state", "clear_measure", "send_plugin_massage", "invalidate"}));
    EXPECT_EQ(windows.asked, std::vector<std::string>{"refresh"});

    // The selection kept for the colour commands.
    object(kSlab)->selected = true;
    object(kDoor)->selected = true;
    plugin->rememberSelection();
    // The south wall selected earlier is missing from the list because restoring the default state
    // had cleared its selection.
    EXPECT_EQ(plugin->lastSelection(), (std::vector<uint64_t>{kSlab, kDoor}));
    // With no objects left the list is emptied; ids from the earlier model are not kept.
    host::state().objects.clear();
    plugin->rememberSelection();
    EXPECT_TRUE(plugin->lastSelection().empty());
}

TEST_F(PluginViews, AnotherModelMakesViewpointsLookTheirObjectsUpAgain)
{
    loadSample();
    object(kDoor)->selected = true;
    Topic* topic = plugin->newTopic(false);
    // Without stored bytes the topic has to be shown through its viewpoint, which is the route
    // that needs object ids.
    file().setViewStateBytes(topic, nullptr);
    ASSERT_EQ(topic->viewpoint()->SelectionIds, std::vector<uint64_t>{kDoor});

    // The same model again under other host ids, loaded for topics that stay
    // (as after a BCF archive that named its model).
    loadSample();
    // The IFC GUIDs stay and the ids move: the door goes from 1007 to 5007, so a remembered 1007
    // would no longer find it.
    for (auto& o : host::state().objects)
        o.id += 4000;
    // Lets the topics survive the model load that follows; the next assertion checks that the same
    // topic object is still there.
    PluginTestAccess::keepDocumentOnNextLoad(*plugin) = true;
    EXPECT_TRUE(plugin->on_model_load_v2(0));
    ASSERT_EQ(file().topicAt(0), topic);
    // The ids are dropped because they belong to the earlier load. The viewpoint finds its objects
    // again by GUID when it is next shown.
    for (const auto& entry : topic->viewpoints())
        EXPECT_TRUE(entry.second->SelectionIds.empty());

    host::state().calls.clear();
    plugin->gotoTopicView(topic);
    const auto selects = calls({"select_many"});
    ASSERT_EQ(selects.size(), 1u);
    EXPECT_NE(selects[0].find(L"[" + std::to_wstring(kDoor + 4000) + L"]"), std::wstring::npos) << selects[0];
    EXPECT_TRUE(object(kDoor + 4000)->selected);
}

// --- labels ---------------------------------------------------------------------

TEST_F(PluginViews, LabelLinesComeFromTheTooltipElseTitleAndDescription)
{
    loadSample();
    // A tooltip text wins and stands alone in the second line; otherwise title and description
    // fill the two. A line is cut at its first line break or after 25 characters and then gets
    // "...": 25 digits stay whole, 26 become 25 plus the dots. The 28 digits followed by a break
    // still get the dots just once.
    const struct {
        std::wstring title, description, text;
        const wchar_t* line1; // null: no text
        const wchar_t* line2;
    } cases[] = {
        {L"Crack", L"In the wall", L"", L"Crack", L"In the wall"},
        {L"Crack", L"", L"See here", nullptr, L"See here"},
        {L"Crack", L"abc\ndef", L"", L"Crack", L"abc..."},
        {L"Crack", L"abc\r\ndef", L"", L"Crack", L"abc..."},
        {L"", L"", L"", nullptr, nullptr},
        {L"1234567890123456789012345", L"", L"", L"1234567890123456789012345", nullptr},
        {L"12345678901234567890123456", L"", L"", L"1234567890123456789012345...", nullptr},
        {L"T", L"1234567890123456789012345678\nmore", L"", L"T", L"1234567890123456789012345..."},
        {L"T", L"", L"12345678901234567890123456789", nullptr, L"1234567890123456789012345..."},
    };
    for (const auto& c : cases) {
        Topic topic;
        topic.Title = c.title;
        topic.Description = c.description;
        topic.tooltip = std::make_unique<Tooltip>();
        topic.tooltip->Text = c.text;
        topic.tooltip->IfcGuid = L"1hOSvn6df7F8_7GcBWlRGQ";
        topic.tooltip->X = 1;
        topic.tooltip->Y = 2;
        topic.tooltip->Z = 3;
        topic.tooltip->Bottom = true;
        // Zeroed first, so a line pointer that is still null afterwards means the plugin gave no
        // text for it.
        viewer::Label label{};
        plugin->tooltipLabel(&topic, label);
        const std::wstring what = c.title + L"|" + c.description + L"|" + c.text;
        // A string can't be built from a null pointer, so null is compared as "(null)", which also
        // keeps it apart from an empty text.
        EXPECT_EQ(label.line1 ? std::wstring(label.line1) : L"(null)", c.line1 ? c.line1 : L"(null)") << what;
        EXPECT_EQ(label.line2 ? std::wstring(label.line2) : L"(null)", c.line2 ? c.line2 : L"(null)") << what;
        EXPECT_EQ(label.colour, 0xAFFFFF);
        EXPECT_EQ(label.one, 1);
        EXPECT_EQ(label.bottom, 1);
        // The tooltip stores an IFC GUID and the host wants an object id, so the label's anchor is
        // looked up in the loaded model.
        EXPECT_EQ(label.anchor.objectId, kSouthWall);
        EXPECT_EQ(label.anchor.position[2], 3);
    }

    // No label without a tooltip: the record is not touched.
    Topic plain;
    viewer::Label untouched{};
    // A marker value: if either call below wrote to the record, the 5 would be gone.
    untouched.colour = 5;
    plugin->tooltipLabel(&plain, untouched);
    plugin->tooltipLabel(nullptr, untouched);
    EXPECT_EQ(untouched.colour, 5);
}

TEST_F(PluginViews, AClickWhilePlacingAnchorsTheLabelOfTheCurrentTopic)
{
    loadSample();
    Topic* topic = plugin->newTopic(false);
    topic->Title = L"Door too narrow";
    // The newest topic is the current one, so an unwanted label from the first click would appear
    // on it.
    Topic* other = plugin->newTopic(false);

    // Not placing: a click is only a selection.
    host::state().clickPicked = true;
    host::state().click = {kDoor, {4.9, 0.2, 2.1}};
    plugin->on_selection_change();
    EXPECT_EQ(other->tooltip, nullptr);

    // Starting the placement also makes its topic current, which is how the later click knows
    // where the label belongs.
    plugin->beginTooltipPlacement(topic);
    EXPECT_EQ(plugin->currentTopic(), topic);
    EXPECT_TRUE(plugin->placingTooltip());
    plugin->setDataModified(false);
    plugin->on_selection_change();
    ASSERT_NE(topic->tooltip, nullptr);
    EXPECT_EQ(topic->tooltip->IfcGuid, L"2sN7vbhE93tOhF0YsQx3ML");
    EXPECT_EQ(topic->tooltip->X, 4.9);
    EXPECT_EQ(topic->tooltip->Z, 2.1);
    EXPECT_FALSE(plugin->placingTooltip());
    EXPECT_TRUE(plugin->isModified());
    viewer::Label placed{};
    plugin->tooltipLabel(topic, placed);
    EXPECT_EQ(placed.anchor.objectId, kDoor);
    EXPECT_EQ(std::wstring(placed.line1), L"Door too narrow");

    // An element without an IFC GUID, and a click that hits nothing.
    object(kSlab)->ifcGuid.clear();
    host::state().click = {kSlab, {1, 1, 0}};
    plugin->beginTooltipPlacement(topic);
    plugin->on_selection_change();
    EXPECT_EQ(topic->tooltip->IfcGuid, L"");
    EXPECT_EQ(topic->tooltip->X, 1);
    plugin->beginTooltipPlacement(topic);
    // A click that hits nothing doesn't use up the placement: the mode stays on and waits for the
    // next click.
    host::state().clickPicked = false;
    plugin->on_selection_change();
    EXPECT_TRUE(plugin->placingTooltip());

    // Removing the label leaves the topic without one.
    plugin->removeTooltip(topic);
    // The missed click had left the placement running, so this removal must both drop the label
    // and end the mode.
    EXPECT_EQ(topic->tooltip, nullptr);
    EXPECT_FALSE(plugin->placingTooltip());
}

TEST_F(PluginViews, EveryDrawShowsTheLabelsThenTheViewsLinesAndBitmaps)
{
    loadSample();
    Topic* first = plugin->newTopic(false);
    first->Title = L"First";
    first->tooltip = std::make_unique<Tooltip>();
    first->tooltip->IfcGuid = L"2sN7vbhE93tOhF0YsQx3ML";
    first->tooltip->X = 4.5;
    Topic* hidden = plugin->newTopic(false);
    hidden->tooltip = std::make_unique<Tooltip>();
    // Four topics are made but two labels expected: this one is switched off and the next has no
    // tooltip.
    hidden->tooltip->shown = false;
    plugin->newTopic(false); // no label
    Topic* second = plugin->newTopic(false);
    second->tooltip = std::make_unique<Tooltip>();
    second->tooltip->Text = L"Second text";
    second->tooltip->Bottom = true;

    Line line = lineOf(1.5, -2);
    // The components set here and below are unlike their neighbours, so a swapped or dropped one
    // would show in the records. Those left alone keep what lineOf() and bitmapOf() gave them.
    line.colour[0] = 10;
    line.colour[3] = 128;
    line.flag = 0;
    line.hostValue1 = 77;
    line.hostValue2 = -3;
    Bitmap bitmap = bitmapOf(L"a.png");
    const std::vector<uint8_t> png = makePng(3, 2);
    bitmap.image.write(png.data(), png.size());
    bitmap.up[0] = 0.25;
    bitmap.normal[1] = -1;
    plugin->showMarkup({{line, lineOf(0, 0)}, {bitmap}});
    host::state().calls.clear();

    plugin->on_draw();
    EXPECT_EQ(host::callNames({"draw_label", "draw_absolute_line", "draw_absolute_image"}),
              (std::vector<std::string>{"draw_label", "draw_label", "draw_absolute_line", "draw_absolute_line",
                                        "draw_absolute_image"}));
    const auto& labels = host::state().drawnLabels;
    ASSERT_EQ(labels.size(), 2u);
    EXPECT_EQ(labels[0].line1, L"First");
    // The first topic has no description, so its second line is null and not an empty string. The
    // second topic has a tooltip text, so its title is left out instead.
    EXPECT_TRUE(labels[0].line2Null);
    EXPECT_EQ(labels[0].record.anchor.objectId, kDoor);
    EXPECT_EQ(labels[0].record.anchor.position[0], 4.5);
    EXPECT_EQ(labels[0].record.bottom, 0);
    EXPECT_TRUE(labels[1].line1Null);
    EXPECT_EQ(labels[1].line2, L"Second text");
    EXPECT_EQ(labels[1].record.anchor.objectId, 0u) << "no GUID, no object";
    EXPECT_EQ(labels[1].record.bottom, 1);

    const viewer::LineRecord& drawn = host::state().drawnLines.at(0);
    // The raw arrays are turned into vectors because comparing them directly would compare
    // addresses, not contents.
    EXPECT_EQ(std::vector<double>(drawn.start, drawn.start + 3), std::vector<double>(line.start, line.start + 3));
    EXPECT_EQ(std::vector<double>(drawn.end, drawn.end + 3), std::vector<double>(line.end, line.end + 3));
    EXPECT_EQ(std::vector<uint8_t>(drawn.colour, drawn.colour + 4), (std::vector<uint8_t>{10, 0, 0, 128}));
    EXPECT_EQ(drawn.flag, 0);
    EXPECT_EQ(drawn.value1, 77);
    EXPECT_EQ(drawn.value2, -3);

    // at() throws when nothing was drawn, so the test fails there instead of reading past the end.
    const host::DrawnImage& image = host::state().drawnImages.at(0);
    EXPECT_EQ(image.png, png);
    EXPECT_EQ(image.record.pngSize, static_cast<int32_t>(png.size()));
    EXPECT_EQ(image.record.location[0], 1);
    EXPECT_EQ(std::vector<double>(image.record.normal, image.record.normal + 3), (std::vector<double>{0, -1, 1}));
    EXPECT_EQ(std::vector<double>(image.record.up, image.record.up + 3), (std::vector<double>{0.25, 1, 0}));
    EXPECT_EQ(image.record.height, 2.5);
}

// --- the context menu and its command ---------------------------------------------

TEST_F(PluginViews, ContextMenuOffersANewTopicThatTheClickMakes)
{
    host::state().objects.clear();
    plugin->on_context_menu();
    EXPECT_EQ(count("add_context_button"), 0u) << "an empty model has nothing to comment on";

    loadSample();
    plugin->on_context_menu();
    EXPECT_EQ(calls({"add_context_button"}),
              std::vector<std::wstring>{L"add_context_button(7, " + std::to_wstring(plugin->buttons().newTopic) + L")"});
    EXPECT_TRUE(button(plugin->buttons().newTopic).inContextMenu);

    WatchedWindows windows;
    PluginTestAccess::placingTooltip(*plugin) = true;
    plugin->on_button_click(plugin->buttons().newTopic);
    ASSERT_EQ(plugin->topicCount(), 1u);
    Topic* topic = file().topicAt(0);
    EXPECT_NE(topic->viewpoint(), nullptr);
    // The new topic is handed to the window for selection by pointer; it is the same object the
    // document holds.
    EXPECT_EQ(windows.selected, topic);
    // The window starts out as not existing here, and creating it leaves no entry, so the list
    // shows just the refresh and the show.
    EXPECT_EQ(windows.asked, (std::vector<std::string>{"refresh", "show"}));
    EXPECT_EQ(button(plugin->buttons().topics).text, L"btn_topics (1)");
    EXPECT_FALSE(plugin->placingTooltip());

    // Any other click only ends the label placing.
    PluginTestAccess::placingTooltip(*plugin) = true;
    // Neither id belongs to the new-topic button. The clicks make no topic, yet the placement set
    // just above is ended.
    plugin->on_button_click(0);
    plugin->on_button_click(12345);
    EXPECT_FALSE(plugin->placingTooltip());
    EXPECT_EQ(plugin->topicCount(), 1u);
}
