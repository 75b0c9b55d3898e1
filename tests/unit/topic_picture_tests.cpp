// Every topic shows one picture, in its card and in the picture pane, and the
// snapshot editor opens that picture: archives opened as a person opens them
// (the ribbon's open command and its file dialog), then the window's pixels.
#include "Archive_files.h"
#include "Control_fixture.h"
#include "Jpeg_writer.h"
#include "Modal_steps.h"
#include "Plugin_fixture.h"
#include "Png_fixture.h"
#include "Poisoned_heap.h"
#include "Scripted_file_dialog.h"
#include "Scripted_ui.h"
#include "Temp_folder.h"
#include "Waiting.h"
#include "Window_controls.h"
#include "Xlsx_reader.h"

#include "controls/Interactive_canvas.h"
#include "gui/window/Comments_pane.h"
#include "controls/Ks_common_grid.h"
#include "controls/Ks_custom_button.h"
#include "gui/editor/Editor_view.h"
#include "gui/Forms.h"
#include "gui/window/Gui_topics.h"
#include "gui/painters/Topic_card_painter.h"
#include "gui/painters/Picture_decoder.h"
#include "gui/painters/Picture_view.h"
#include "model/Comments.h"
#include "model/Topic.h"
#include "model/Topic_picture.h"
#include "model/Viewpoint.h"
#include "platform/dx/Dx_controls.h"
#include "platform/dx/Dx_pack.h"
#include "platform/vcl/Std_controls.h"
#include "storage/Zip.h"

#include <filesystem>
#include <set>

namespace {

using window_controls::windowButton;

namespace fs = std::filesystem;
using testing_controls::pumpMessages;
using testing_controls::Rendered;

using Entries = std::vector<std::pair<std::string, std::string>>;

std::string text(const std::vector<uint8_t>& bytes) { return std::string(bytes.begin(), bytes.end()); }

// The editor draws in red: the picture is blue.
bool bluish(uint32_t rgb) { return (rgb >> 16) < 0x40 && ((rgb >> 8) & 0xFF) < 0x40 && (rgb & 0xFF) > 0xC0; }

TEditorView* openEditor() { return dynamic_cast<TEditorView*>(vcl::TWinControl::fromHandle(GetActiveWindow())); }

class TopicPictures : public LoadedPluginTest {
protected:
    void SetUp() override
    {
        LoadedPluginTest::SetUp();
        dx::initialize();
        hostWindow = CreateWindowExW(0, L"STATIC", L"host", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 100, 50, 1400, 900,
                                     nullptr, nullptr, nullptr, nullptr);
        fs::create_directories(plugin->dataFolder());
        std::error_code ignored;
        fs::remove(plugin->dataFolder() + L"topics.cfg", ignored);
        plugin->on_plugin_load(kHandle, 0, hostWindow);
        loaded = true;
    }

    void TearDown() override
    {
        LoadedPluginTest::TearDown();
        DestroyWindow(hostWindow);
    }

    // The archive opened through the ribbon's open command, which shows the
    // topics window; the first card then clicked.
    Tfrm_topics& openAndClickFirstCard(const std::wstring& path)
    {
        files.choices = {path};
        plugin->on_button_click(plugin->buttons().load);
        pumpMessages();
        EXPECT_NE(_frm_topics, nullptr);
        Tfrm_topics& window = *_frm_topics;
        EXPECT_GE(window.list().grid()->RowCount(), 1);
        const int h = window.list().grid()->DefaultRowHeight();
        const HWND grid = window.list().grid()->Handle();
        SendMessageW(grid, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(200, h / 2));
        SendMessageW(grid, WM_LBUTTONUP, 0, MAKELPARAM(200, h / 2));
        pumpMessages();
        waitForPictures(window);
        return window;
    }

    // A large picture is decoded away from the window and shows a moment
    // later, as a person sees it.
    static void waitForPictures(Tfrm_topics& window)
    {
        const PictureDecoder& decoder = *window.list().pictures().decoder();
        testing_waits::pumpUntil("the card pictures' decoder to be idle", [&] { return decoder.idle(); });
        pumpMessages();
    }

    // The middle of the first card's picture.
    static uint32_t cardPictureCentre(Tfrm_topics& window)
    {
        const HWND grid = window.list().grid()->Handle();
        const int h = window.list().grid()->DefaultRowHeight();
        RedrawWindow(grid, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
        Rendered rendered(grid, window.list().grid()->Width(), h + 2);
        return rendered.at(pictureWidthFor(h) / 2, h / 2);
    }

    // How many colours the first card's picture shows across its middle: a
    // picture, not the card's background, when more than a few.
    static size_t cardPictureColours(Tfrm_topics& window)
    {
        const int h = window.list().grid()->DefaultRowHeight();
        Rendered card(window.list().grid()->Handle(), window.list().grid()->Width(), h + 2);
        const int pw = pictureWidthFor(h);
        std::set<uint32_t> across;
        for (int x = pw / 4; x < pw * 3 / 4; x += 4)
            across.insert(card.at(x, h / 2));
        return across.size();
    }

    static uint32_t paneCentre(Tfrm_topics& window)
    {
        TPictureView& view = *window.picture().view();
        Rendered rendered(view.Handle(), view.Width(), view.Height());
        return rendered.at(view.Width() / 2, view.Height() / 2);
    }

    static uint32_t paneBackground(Tfrm_topics& window)
    {
        const uint32_t c = static_cast<uint32_t>(vcl::colorToRgb(window.picture().view()->backgroundColor));
        return ((c & 0xFF) << 16) | (c & 0xFF00) | ((c >> 16) & 0xFF);
    }

    // The workbook of the open topics, exported through the window's Excel
    // button with the pictures kept as they are (High quality).
    XlsxFile exportWorkbook(Tfrm_topics& window, const std::wstring& path,
                            const wchar_t* quality = L"buttonImagesHighQualityExcel")
    {
        window_controls::menuItem(window, quality)->Click();
        files.choices = {path};
        window_controls::clickControl(*window.comments().exportButton());
        pumpMessages();
        return XlsxFile(path);
    }

    // The snapshot editor opened on the picture the pane shows, through the
    // window's Edit picture button; a rectangle drawn in its corner and saved.
    // Answers the colour the editor showed in the middle of the picture.
    uint32_t annotateInEditor(Tfrm_topics& window)
    {
        uint32_t middle = 0xFFFFFFFFu;
        testing_controls::runInLoop({[&] {
            TEditorView* editor = openEditor();
            ASSERT_NE(editor, nullptr);
            const HWND canvas = editor->canvasView->Handle();
            const RECT d = editor->displayRect();
            {
                Rendered shown(canvas, editor->canvasView->Width(), editor->canvasView->Height());
                middle = shown.at((d.left + d.right) / 2, (d.top + d.bottom) / 2);
            }
            editor->buttonRectangle->Click();
            PostMessageW(canvas, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(d.left + 2, d.top + 2));
            PostMessageW(canvas, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(d.left + 10, d.top + 8));
            PostMessageW(canvas, WM_LBUTTONUP, 0, MAKELPARAM(d.left + 12, d.top + 10));
            pumpMessages();
            PostMessageW(editor->buttonSave->Handle(), BM_CLICK, 0, 0);
        }});
        window_controls::clickControl(*windowButton(window, L"buttonEditSnapshot"));
        pumpMessages();
        return middle;
    }

    HWND hostWindow = nullptr;
    TempFolder temp;
    ScriptedFileDialog files;
    ScriptedUi ui;
};

// A BCF 1.0 topic has its picture on its own view, its comments none: with
// its comment clicked the pane still shows the topic's picture, which is not
// the comment's to annotate; with the card clicked again the view commands
// work on the topic, and the editor opens and annotates its picture.
TEST_F(TopicPictures, ABcf10TopicsPictureShowsInCardAndPaneAndIsAnnotated)
{
    const std::string guid = "a1a1a1a1-0000-4000-8000-000000000001";
    const std::string markup =
        "<Markup><Topic Guid=\"" + guid + "\"><Title>Roof</Title></Topic>"
        "<Comment Guid=\"b2b2b2b2-0000-4000-8000-000000000002\"><Status>Info</Status><Date>2024-05-06T07:08:09Z</Date>"
        "<Author>ana</Author><Comment>See the roof</Comment><Topic Guid=\"" + guid + "\"/></Comment></Markup>";
    const std::string blue = text(makePng(120, 80, 0xff0000ff));
    const std::wstring path = temp.file(L"old.bcfzip");
    writeArchive(path, {{guid + "/markup.bcf", markup},
                        {guid + "/viewpoint.bcfv", "<VisualizationInfo><Components/></VisualizationInfo>"},
                        {guid + "/snapshot.png", blue}});
    Tfrm_topics& window = openAndClickFirstCard(path);
    Topic* topic = window.list().current();
    ASSERT_NE(topic, nullptr);
    // The user may edit everything: no lock stands in the way of the commands.
    chooseEditEverything(*plugin, true);
    // The comment clicked: a comment without a view of its own.
    const RECT cell = window.comments().grid()->CellRect(1, window.comments().grid()->FixedRows());
    const LPARAM inside = MAKELPARAM((cell.left + cell.right) / 2, (cell.top + cell.bottom) / 2);
    SendMessageW(window.comments().grid()->Handle(), WM_LBUTTONDOWN, MK_LBUTTON, inside);
    SendMessageW(window.comments().grid()->Handle(), WM_LBUTTONUP, 0, inside);
    pumpMessages();
    ASSERT_NE(topic->currentComment(), nullptr) << "the comment is current";
    ASSERT_EQ(topic->currentComment()->viewpoint(), nullptr);

    EXPECT_TRUE(bluish(cardPictureCentre(window))) << std::hex << cardPictureCentre(window);
    EXPECT_TRUE(bluish(paneCentre(window))) << std::hex << paneCentre(window);

    EXPECT_FALSE(windowButton(window, L"buttonEditSnapshot")->Enabled()) << "the comment has no picture of its own";
    const int h = window.list().grid()->DefaultRowHeight();
    SendMessageW(window.list().grid()->Handle(), WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(200, h / 2));
    SendMessageW(window.list().grid()->Handle(), WM_LBUTTONUP, 0, MAKELPARAM(200, h / 2));
    pumpMessages();
    ASSERT_EQ(topic->currentComment(), nullptr);

    // The editor opens the picture the pane shows; saved, the topic's view
    // keeps the unedited picture beside the annotated one.
    ASSERT_TRUE(windowButton(window, L"buttonEditSnapshot")->Enabled());
    bool opened = false;
    testing_controls::runInLoop({[&] {
        TEditorView* editor = openEditor();
        ASSERT_NE(editor, nullptr);
        opened = true;
        editor->buttonRectangle->Click();
        const HWND canvas = editor->canvasView->Handle();
        const RECT d = editor->displayRect();
        PostMessageW(canvas, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(d.left + 5, d.top + 5));
        PostMessageW(canvas, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(d.left + 20, d.top + 15));
        PostMessageW(canvas, WM_LBUTTONUP, 0, MAKELPARAM(d.left + 30, d.top + 20));
        pumpMessages();
        PostMessageW(editor->buttonSave->Handle(), BM_CLICK, 0, 0);
    }});
    const HWND bar = windowButton(window, L"buttonEditSnapshot")->Parent()->Handle();
    const KS_custom_button* edit = windowButton(window, L"buttonEditSnapshot");
    const LPARAM at = MAKELPARAM(edit->Left() + 4, edit->Top() + 4);
    PostMessageW(bar, WM_LBUTTONDOWN, MK_LBUTTON, at);
    PostMessageW(bar, WM_LBUTTONUP, 0, at);
    pumpMessages();
    EXPECT_TRUE(opened);
    const Viewpoint* view = topic->viewpoint();
    ASSERT_NE(view, nullptr);
    ASSERT_NE(view->OriginalSnapshot, nullptr);
    EXPECT_EQ(text(view->OriginalSnapshot->bytes()), blue);
    ASSERT_NE(view->Snapshot, nullptr);
    EXPECT_NE(text(view->Snapshot->bytes()), blue);
    // The pane draws the annotated picture over the unedited one.
    EXPECT_EQ(window.picture().view()->stream, view->OriginalSnapshot.get());
    EXPECT_NE(window.picture().view()->overlay(), nullptr);
    EXPECT_TRUE(bluish(paneCentre(window)));
}

// The public 3.0 sample keeps its only picture on the view its comment
// names, with no unedited copy: the card shows it as the pane does.
TEST_F(TopicPictures, TheLabelsSamplesCardShowsTheCommentsPicture)
{
    const fs::path sample = fs::path(REMARKON_TESTDATA) / "bcf-xml" / "cases" / "v3.0" / "Markup" / "Labels" /
                            "Labels.bcf";
    if (!fs::exists(sample))
        GTEST_SKIP() << "the public BCF samples are not beside the project: " << sample.string();
    Tfrm_topics& window = openAndClickFirstCard(sample.wstring());
    ASSERT_NE(window.list().current(), nullptr);
    EXPECT_EQ(window.list().current()->Title, L"Labels");

    EXPECT_GT(cardPictureColours(window), 3u) << "the card shows a picture";
    EXPECT_NE(paneCentre(window), paneBackground(window)) << "the pane shows it too";
}

// Public samples whose topic keeps its only picture on a view that is not
// its main view and that no comment names: the card and the pane show it,
// and the Excel export holds it in the topic's block.
TEST_F(TopicPictures, APictureOnAViewNothingNamesShowsInCardPaneAndWorkbook)
{
    const fs::path cases = fs::path(REMARKON_TESTDATA) / "bcf-xml" / "cases";
    const fs::path samples[] = {
        cases / "v2.1" / "Visualization" / "PerspectiveCamera" / "PerspectiveCamera.bcf",
        cases / "v2.1" / "Visualization" / "OrthogonalCamera" / "OrthogonalCamera.bcf",
        cases / "v2.1" / "Visualization" / "Component Selection" / "Component Selection.bcf",
        cases / "v3.0" / "Visualization" / "Perspective camera" / "perspective camera.bcf",
    };
    for (const fs::path& sample : samples)
        if (!fs::exists(sample))
            GTEST_SKIP() << "the public BCF samples are not beside the project: " << sample.string();
    for (const fs::path& sample : samples) {
        SCOPED_TRACE(sample.filename().string());
        Tfrm_topics& window = openAndClickFirstCard(sample.wstring());
        const Topic* topic = window.list().current();
        ASSERT_NE(topic, nullptr);
        ASSERT_EQ(topic->viewpoint(), nullptr) << "the picture is not on a main view";
        EXPECT_GT(cardPictureColours(window), 3u) << "the card shows a picture";
        EXPECT_NE(paneCentre(window), paneBackground(window)) << "the pane shows it too";
    }

    // The last sample exported through a click on the window's Excel button.
    const std::wstring book = temp.file(L"topics.xlsx");
    files.choices = {book};
    KS_custom_button* button = _frm_topics->comments().exportButton();
    const LPARAM at = MAKELPARAM(button->Left() + 4, button->Top() + 4);
    SendMessageW(button->Parent()->Handle(), WM_LBUTTONDOWN, MK_LBUTTON, at);
    SendMessageW(button->Parent()->Handle(), WM_LBUTTONUP, 0, at);
    pumpMessages();
    const XlsxFile workbook(book);
    ASSERT_EQ(workbook.pictures.size(), 1u) << "the topic's picture; the topic has no comments";
    EXPECT_EQ(workbook.media.size(), 1u);
}

// A BCF 2.1 topic whose main view's picture is `picture`, stored as `name`;
// with `second`, a comment names a second view holding that picture.
Entries topicArchive(const std::string& name, const std::string& picture, const std::string& second = "")
{
    const std::string topic = "c3c3c3c3-0000-4000-8000-000000000003";
    const std::string mainView = "d4d4d4d4-0000-4000-8000-000000000004";
    const std::string commentView = "e5e5e5e5-0000-4000-8000-000000000005";
    std::string markup =
        "<Markup><Topic Guid=\"" + topic + "\" TopicType=\"Issue\" TopicStatus=\"Open\"><Title>Photo</Title>"
        "<CreationDate>2024-05-06T07:08:09Z</CreationDate><CreationAuthor>ana</CreationAuthor></Topic>";
    if (!second.empty())
        markup += "<Comment Guid=\"f6f6f6f6-0000-4000-8000-000000000006\"><Date>2024-05-06T07:08:09Z</Date>"
                  "<Author>ana</Author><Comment>Look</Comment><Viewpoint Guid=\"" + commentView + "\"/></Comment>";
    markup += "<Viewpoints Guid=\"" + mainView + "\"><Viewpoint>viewpoint.bcfv</Viewpoint><Snapshot>" + name +
              "</Snapshot></Viewpoints>";
    if (!second.empty())
        markup += "<Viewpoints Guid=\"" + commentView + "\"><Viewpoint>second.bcfv</Viewpoint>"
                  "<Snapshot>second.png</Snapshot></Viewpoints>";
    markup += "</Markup>";
    Entries entries = {{"bcf.version", "<Version VersionId=\"2.1\"/>"},
                       {topic + "/markup.bcf", markup},
                       {topic + "/viewpoint.bcfv", "<VisualizationInfo/>"},
                       {topic + "/" + name, picture}};
    if (!second.empty()) {
        entries.push_back({topic + "/second.bcfv", "<VisualizationInfo/>"});
        entries.push_back({topic + "/second.png", second});
    }
    return entries;
}

// Snapshots are told by their bytes, not their names: a PNG or a JPEG under
// either name shows in the card and the pane, goes into the workbook as
// itself, and opens in the snapshot editor, which keeps it as the unedited
// picture beside the annotated one.
TEST_F(TopicPictures, PngAndJpegSnapshotsUnderEitherNameShowEverywhere)
{
    const std::string png = text(makePng(120, 80, 0xff0000ff));
    const std::string jpeg = text(makeJpeg(120, 80, 0xff0000ff));
    const struct {
        const char* name;
        const std::string& bytes;
        const char* media; // the workbook's file type for it
    } cases[] = {
        {"snapshot.png", png, ".png"},
        {"snapshot.jpg", png, ".png"},
        {"snapshot.png", jpeg, ".jpeg"},
        {"snapshot.jpg", jpeg, ".jpeg"},
    };
    chooseEditEverything(*plugin, true);
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.name) + (&c.bytes == &jpeg ? " holding a JPEG" : " holding a PNG"));
        const std::wstring path = temp.file(L"photo" + std::to_wstring(++n) + L".bcf");
        writeArchive(path, topicArchive(c.name, c.bytes));
        Tfrm_topics& window = openAndClickFirstCard(path);
        Topic* topic = window.list().current();
        ASSERT_NE(topic, nullptr);
        // Under another name than snapshot.png it is a view nothing names.
        const Viewpoint* view = pictureOfTopic(*topic).viewpoint;
        ASSERT_NE(view, nullptr);
        EXPECT_TRUE(bluish(cardPictureCentre(window))) << std::hex << cardPictureCentre(window);
        EXPECT_TRUE(bluish(paneCentre(window))) << std::hex << paneCentre(window);

        XlsxFile book = exportWorkbook(window, temp.file(L"photo" + std::to_wstring(n) + L".xlsx"));
        ASSERT_EQ(book.pictures.size(), 1u);
        ASSERT_EQ(book.media.size(), 1u);
        EXPECT_EQ(book.media[0].substr(book.media[0].rfind('.')), c.media);
        EXPECT_EQ(book.entry(book.media[0]), c.bytes) << "the snapshot's own bytes";

        const uint32_t edited = annotateInEditor(window);
        EXPECT_TRUE(bluish(edited)) << "the editor shows the picture: " << std::hex << edited;
        ASSERT_NE(view->OriginalSnapshot, nullptr);
        EXPECT_EQ(text(view->OriginalSnapshot->bytes()), c.bytes);
        ASSERT_NE(view->Snapshot, nullptr);
        const auto annotated = png::PngImage::fromBytesDecoded(view->Snapshot->data(), view->Snapshot->bytes().size());
        ASSERT_TRUE(annotated);
        EXPECT_EQ(std::make_pair(annotated->width(), annotated->height()), std::make_pair(120, 80));
        const uint32_t centre = annotated->premultipliedPixels().at(40 * 120 + 60) & 0xFFFFFFu;
        EXPECT_TRUE(bluish(centre)) << "the annotation is drawn over the picture: " << std::hex << centre;
        EXPECT_TRUE(bluish(paneCentre(window)));
        ui.answers.push_back(IDYES); // the next archive opened over the annotation
    }
}

bool reddish(uint32_t rgb) { return (rgb >> 16) > 0xA0 && ((rgb >> 8) & 0xFF) < 0x60 && (rgb & 0xFF) < 0x60; }

bool notBluish(uint32_t rgb) { return !bluish(rgb); }

std::string cut(const std::vector<uint8_t>& bytes, size_t size) { return std::string(bytes.begin(), bytes.begin() + size); }

// A view whose picture does not decode leaves the topic's picture to the
// next view that has one: the card, the workbook and the snapshot editor
// all show the comment's view's picture. A picture that structure
// alone passes (cut short, cut after its scan's header, garbage for its
// data, a row filter no decoder knows, an arithmetic-coded JPEG declaring
// far more than its bytes code, a progressive JPEG missing its last scan)
// counts as not decoding, in either format; one that decodes stands for the
// topic, among them a JPEG padded before its end marker or missing only that
// marker (sequential or progressive), as devices write them. The
// workbook agrees at every quality. Without a second view, Edit picture is
// offered only on a picture that decodes.
TEST_F(TopicPictures, AViewWhosePictureDoesNotDecodeLeavesItToTheNextView)
{
    const std::string blue = text(makePng(120, 80, 0xff0000ff));
    const std::vector<uint8_t> jpeg = makeNoisyPicture(120, 80, true), png = makeNoisyPicture(120, 80, false);
    ASSERT_GT(jpeg_parts::scanDataAt(jpeg), 0u);
    ASSERT_LT(jpeg_parts::scanDataAt(jpeg), jpeg.size() * 6 / 10) << "the cut falls into the scan data";
    const std::vector<uint8_t> pngCutData = pngWithCutData();
    const std::vector<uint8_t> progressive =
        jpeg_writer::write(120, 80, [](int, int) { return 0xFF0000u; }, jpeg_writer::Form::progressive);
    const struct {
        const char* name;
        std::string bytes;
        bool decodes;
        // How the picture looks where it shows; red unless said.
        bool (*looks)(uint32_t rgb) = nullptr;
    } firstViews[] = {
        {"not a picture", "GIF89a, or anything else", false},
        {"a JPEG declaring 65535 x 65535", text(jpeg_parts::withDeclaredSides(makeJpeg(120, 80), 65535, 65535)), false},
        {"a JPEG without a frame", std::string("\xFF\xD8\xFF\xD9", 4), false},
        {"a sound JPEG", text(jpeg), true},
        {"a JPEG cut at 60 %", cut(jpeg, jpeg.size() * 6 / 10), false},
        {"a JPEG ending after its scan's header", cut(jpeg, jpeg_parts::scanDataAt(jpeg)), false},
        {"a JPEG with garbage scan data", text(jpeg_parts::withGarbageScan(jpeg)), false},
        {"a sound PNG", text(png), true},
        {"a PNG cut at 60 %", cut(png, png.size() * 6 / 10), false},
        {"a PNG ending after its header", text(pngHeaderOnly(120, 80)), false},
        {"a PNG whose data stops halfway", text(pngCutData), false},
        {"a PNG whose row has an unknown filter", text(pngWithUnknownFilter()), false},
        {"a JPEG padded before its end marker", text(jpeg_parts::withPaddingBeforeEnd(jpeg, 40)), true},
        {"a JPEG without its end marker", cut(jpeg, jpeg.size() - 2), true},
        {"a progressive JPEG without its end marker", cut(progressive, progressive.size() - 2), true, reddish},
        {"a progressive JPEG ending where its last scan starts",
         cut(progressive, jpeg_parts::scanMarkers(progressive).back()), false},
        {"an arithmetic-coded JPEG", text(jpeg_parts::arithmetic(120, 80)), true, notBluish},
        {"an arithmetic-coded JPEG declaring 16384 x 4096", text(jpeg_parts::arithmetic(16384, 4096)), false},
        {"a PNG declaring 16384 x 4096 in a few bytes", text(pngHeaderAndData(16384, 4096)), false},
    };
    chooseEditEverything(*plugin, true);
    int n = 0;
    for (const auto& first : firstViews) {
        SCOPED_TRACE(first.name);
        auto shown = [&](uint32_t rgb) {
            return first.decodes ? (first.looks ? first.looks(rgb) : reddish(rgb)) : bluish(rgb);
        };
        const std::wstring path = temp.file(L"next" + std::to_wstring(++n) + L".bcf");
        writeArchive(path, topicArchive("snapshot.png", first.bytes, blue));
        Tfrm_topics& window = openAndClickFirstCard(path);
        Topic* topic = window.list().current();
        ASSERT_NE(topic, nullptr);
        EXPECT_EQ(bool(pictureOfTopic(*topic).viewpoint == topic->viewpoint()), first.decodes);
        EXPECT_TRUE(shown(cardPictureCentre(window))) << std::hex << cardPictureCentre(window);
        // The pane shows the current comment's own picture.
        EXPECT_TRUE(bluish(paneCentre(window))) << std::hex << paneCentre(window);
        XlsxFile book = exportWorkbook(window, temp.file(L"next" + std::to_wstring(n) + L".xlsx"));
        ASSERT_EQ(book.pictures.size(), 2u) << "the topic's block and its comment's";
        EXPECT_EQ(book.pictures[0].column, 0);
        EXPECT_EQ(book.entry(book.media[0]), first.decodes ? first.bytes : blue);
        // Shrunk into the workbook at the other qualities: the same picture.
        for (const wchar_t* quality : {L"buttonImagesLowQualityExcel", L"buttonImagesMediumQualityExcel"}) {
            SCOPED_TRACE(std::string(quality, quality + wcslen(quality)));
            XlsxFile smaller = exportWorkbook(window, temp.file(L"next" + std::to_wstring(n) + quality + L".xlsx"),
                                              quality);
            ASSERT_EQ(smaller.pictures.size(), 2u);
            ASSERT_EQ(smaller.pictures[0].column, 0);
            const std::string stored = smaller.entry(smaller.media[0]);
            const auto decoded = png::PngImage::fromBytesDecoded(stored.data(), stored.size());
            ASSERT_TRUE(decoded);
            const uint32_t centre =
                decoded->premultipliedPixels().at(size_t(decoded->height() / 2) * decoded->width() +
                                                  decoded->width() / 2) &
                0xFFFFFFu;
            EXPECT_TRUE(shown(centre)) << std::hex << centre;
        }
        ASSERT_TRUE(windowButton(window, L"buttonEditSnapshot")->Enabled());
        const uint32_t edited = annotateInEditor(window);
        EXPECT_TRUE(shown(edited)) << "the editor opens the picture shown: " << std::hex << edited;

        // The same view alone: nothing else to show.
        ui.answers.push_back(IDYES); // the next archive opened over the annotation
        const std::wstring alone = temp.file(L"alone" + std::to_wstring(n) + L".bcf");
        writeArchive(alone, topicArchive("snapshot.png", first.bytes));
        Tfrm_topics& again = openAndClickFirstCard(alone);
        ASSERT_NE(again.list().current(), nullptr);
        EXPECT_EQ(bool(pictureOfTopic(*again.list().current())), first.decodes);
        if (first.looks) // a flat picture
            EXPECT_TRUE(first.looks(cardPictureCentre(again)));
        else
            EXPECT_EQ(cardPictureColours(again) > 3, first.decodes) << "a picture, not the card's background";
        EXPECT_EQ(paneCentre(again) != paneBackground(again), first.decodes);
        EXPECT_EQ(windowButton(again, L"buttonEditSnapshot")->Enabled(), first.decodes);
        XlsxFile lone = exportWorkbook(again, temp.file(L"alone" + std::to_wstring(n) + L".xlsx"));
        EXPECT_EQ(lone.pictures.size(), first.decodes ? 1u : 0u);
    }
}

// Topics of their own, each with `pictures[i]` as its main view's snapshot.
Entries photoTopics(const std::vector<std::string>& pictures)
{
    Entries entries = {{"bcf.version", "<Version VersionId=\"2.1\"/>"}};
    for (size_t i = 0; i < pictures.size(); ++i) {
        const std::string n = std::to_string(10 + i);
        const std::string topic = "c3c3c3c3-0000-4000-8000-0000000000" + n;
        const std::string view = "d4d4d4d4-0000-4000-8000-0000000000" + n;
        const std::string markup =
            "<Markup><Topic Guid=\"" + topic + "\" TopicType=\"Issue\" TopicStatus=\"Open\"><Title>Photo " + n +
            "</Title><CreationDate>2024-05-06T07:08:09Z</CreationDate><CreationAuthor>ana</CreationAuthor></Topic>"
            "<Viewpoints Guid=\"" + view + "\"><Viewpoint>viewpoint.bcfv</Viewpoint><Snapshot>snapshot.png</Snapshot>"
            "</Viewpoints></Markup>";
        entries.push_back({topic + "/markup.bcf", markup});
        entries.push_back({topic + "/viewpoint.bcfv", "<VisualizationInfo/>"});
        entries.push_back({topic + "/snapshot.png", pictures[i]});
    }
    return entries;
}

// Photos too large to decode in a paint are judged by the decodes their
// cards make away from the window, on every path that asks whether a topic
// has a picture: the card height, the picture pane and Edit picture wait
// for those verdicts and follow them once they came, and the window's
// thread decodes none of the photos, opened and clicked through card by
// card. A list whose only photo turns out not to decode has cards without
// pictures once its verdict came. Under the poisoned heap, and with the
// topic removed while its verdict is coming.
TEST_F(TopicPictures, LargePicturesAreJudgedAwayFromTheWindowOnEveryPath)
{
    const auto noise = [](int x, int y) { return uint32_t(x * 2654435761u ^ y * 40503u) & 0xFFFFFF; };
    const std::string photo = text(jpeg_writer::write(1200, 900, noise, jpeg_writer::Form::baseline));
    const std::string progressive = text(jpeg_writer::write(1000, 800, noise, jpeg_writer::Form::progressive));
    const std::string cutPhoto = cut(std::vector<uint8_t>(photo.begin(), photo.end()), photo.size() * 6 / 10);
    const std::string largePng = text(makePng(1000, 700, 0xff0000ff));
    ASSERT_TRUE(PictureDecoder::worthIt(1000, 700)) << "every photo goes to the decoder";
    chooseEditEverything(*plugin, true);
    testing_controls::PoisonedHeap poisoned;
    const struct {
        const char* name;
        std::vector<std::string> photos;
    } lists[] = {
        {"photos, one that does not decode", {photo, cutPhoto, largePng, progressive}},
        {"only a photo that does not decode", {cutPhoto}},
    };
    // The window made first, with the pictures of its own buttons.
    const std::wstring first = temp.file(L"first.bcf");
    writeArchive(first, photoTopics({text(makePng(40, 30))}));
    openAndClickFirstCard(first);
    int n = 0;
    for (const auto& list : lists) {
        SCOPED_TRACE(list.name);
        const std::wstring path = temp.file(L"photos" + std::to_wstring(++n) + L".bcf");
        writeArchive(path, photoTopics(list.photos));
        ui.answers.push_back(IDYES); // opened over the topics before
        const uint64_t decodesBefore = png::decodesOnThisThread();
        Tfrm_topics& window = openAndClickFirstCard(path);
        ASSERT_EQ(window.list().grid()->RowCount(), int(list.photos.size()));
        const bool anyShows = list.photos.size() > 1;
        EXPECT_EQ(window.list().grid()->DefaultRowHeight(),
                  TopicPainter::cardHeight(window.list().cards(), window.list().grid()->ClientWidth(), anyShows));
        const HWND grid = window.list().grid()->Handle();
        for (int row = 0; row < window.list().grid()->RowCount(); ++row) {
            SCOPED_TRACE(row);
            const int h = window.list().grid()->DefaultRowHeight();
            SendMessageW(grid, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(200, row * h + h / 2));
            SendMessageW(grid, WM_LBUTTONUP, 0, MAKELPARAM(200, row * h + h / 2));
            pumpMessages();
            waitForPictures(window);
            const Topic* topic = window.list().current();
            ASSERT_NE(topic, nullptr);
            ASSERT_TRUE(topic->viewpoint() && topic->viewpoint()->Snapshot);
            const bool shows = text(topic->viewpoint()->Snapshot->bytes()) != cutPhoto;
            EXPECT_EQ(paneCentre(window) != paneBackground(window), shows);
            EXPECT_EQ(windowButton(window, L"buttonEditSnapshot")->Enabled(), shows);
        }
        EXPECT_EQ(png::decodesOnThisThread(), decodesBefore) << "no photo decoded on the window's thread";
        EXPECT_EQ(window.list().grid()->DefaultRowHeight(),
                  TopicPainter::cardHeight(window.list().cards(), window.list().grid()->ClientWidth(), anyShows));
    }

    // A topic removed while the verdict on its picture is coming: the
    // verdict finds the topic made current instead.
    const std::wstring path = temp.file(L"removed.bcf");
    writeArchive(path, photoTopics({progressive, photo}));
    ui.answers.push_back(IDYES);
    files.choices = {path};
    plugin->on_button_click(plugin->buttons().load);
    Tfrm_topics& window = *_frm_topics;
    ASSERT_EQ(window.list().grid()->RowCount(), 2);
    ui.answers.push_back(IDYES); // the removal asked
    window_controls::clickControl(*windowButton(window, L"buttonRemoveTopic"));
    waitForPictures(window);
    ASSERT_EQ(window.list().grid()->RowCount(), 1);
    ASSERT_NE(window.list().current(), nullptr);
    EXPECT_NE(paneCentre(window), paneBackground(window));
    EXPECT_TRUE(windowButton(window, L"buttonEditSnapshot")->Enabled());
}

// A picture that decodes but is larger than the snapshot editor holds
// shows in card and pane; Edit picture says so in one box and opens no
// editor, decoding nothing at its size.
TEST_F(TopicPictures, APictureTooLargeToEditIsRefusedInOneBox)
{
    const std::vector<uint8_t> huge =
        jpeg_writer::write(7200, 6000, [](int x, int y) { return uint32_t((x ^ y) & 0xFF) << 16; },
                           jpeg_writer::Form::grey);
    const std::wstring path = temp.file(L"huge.bcf");
    writeArchive(path, topicArchive("snapshot.jpg", text(huge)));
    chooseEditEverything(*plugin, true);
    Tfrm_topics& window = openAndClickFirstCard(path);
    ASSERT_NE(window.list().current(), nullptr);
    EXPECT_TRUE(bool(pictureOfTopic(*window.list().current())));
    EXPECT_NE(paneCentre(window), paneBackground(window));
    ASSERT_TRUE(windowButton(window, L"buttonEditSnapshot")->Enabled());

    bool editorOpened = false;
    testing_controls::runInLoop({[&] {
        if (TEditorView* editor = openEditor()) {
            editorOpened = true;
            PostMessageW(editor->buttonCancel->Handle(), BM_CLICK, 0, 0);
        }
    }});
    const size_t boxesBefore = ui.boxes.size();
    window_controls::clickControl(*windowButton(window, L"buttonEditSnapshot"));
    pumpMessages();
    testing_controls::stopSteps();
    EXPECT_FALSE(editorOpened);
    ASSERT_EQ(ui.boxes.size(), boxesBefore + 1);
    EXPECT_FALSE(ui.boxes.back().text.empty());
    const Viewpoint* view = pictureOfTopic(*window.list().current()).viewpoint;
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view->OriginalSnapshot, nullptr) << "nothing annotated";
}

} // namespace
