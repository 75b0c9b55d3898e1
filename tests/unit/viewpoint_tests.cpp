/*
 * Exercises a viewpoint from construction to storage: where its GUID and file names come from,
 * what a copy takes over, how the reference count moves, and how camera, lines, bitmaps and
 * clipping planes turn into XML and back. Small helpers build the streams, bitmaps, lines and XML
 * bodies used as input. A typical XML test gives a document its root, lets a viewpoint write into
 * it, compares the saved text byte for byte, and parses that text into a second viewpoint. The
 * readers treat bad input differently on purpose of these checks: some skip an element, some
 * raise, some read 0, so a change to one reader's rule shows up in its own test.
 */
#include "model/Viewpoint.h"
#include "framework/Helpfunctions.h"
#include "platform/vcl/Number_text.h"

#include "unit/Comma_locale.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cwctype>
#include <string>

namespace {

// Builds a stream whose position is past its last byte. Code that copies such a stream from its
// current position would get nothing, so the copy tests also prove that the whole content is taken
// wherever the position stands.
std::unique_ptr<vcl::MemoryStream> streamOf(const std::string& bytes)
{
    auto s = std::make_unique<vcl::MemoryStream>(bytes.data(), bytes.size());
    s->setPosition(static_cast<int64_t>(bytes.size())); // left at its end, as after a write
    return s;
}

// Takes the whole buffer and ignores the position, so comparing content neither depends on nor
// disturbs where the stream stands.
std::string bytesOf(const vcl::MemoryStream& s)
{
    return std::string(s.bytes().begin(), s.bytes().end());
}

// Accepts only the bare form of 36 characters, 8-4-4-4-12 without braces. Upper case hex digits
// fail, so this also pins the letter case of generated GUIDs.
bool isLowerGuid(const std::wstring& g)
{
    if (g.size() != 36)
        return false;
    for (size_t i = 0; i < g.size(); ++i) {
        // Groups of 8, 4, 4 and 4 digits put the dashes at 8, 8+1+4 = 13, 18 and 23.
        const bool dash = i == 8 || i == 13 || i == 18 || i == 23;
        if (dash ? g[i] != L'-' : !(std::iswdigit(g[i]) || (g[i] >= L'a' && g[i] <= L'f')))
            return false;
    }
    return true;
}

// Sets one coordinate in each vector and leaves the others at the defaults of a new Bitmap, which
// the XML tests expect to be written as 0. The format stays "png" whatever the reference says,
// since the two are independent fields.
Bitmap bitmap(const std::wstring& reference, const std::string& picture)
{
    Bitmap b;
    b.format = L"png";
    b.reference = reference;
    b.location[0] = 1;
    b.normal[2] = 1;
    b.up[1] = 1;
    b.height = 2.5;
    b.image = vcl::MemoryStream(picture.data(), picture.size());
    return b;
}

// Only the x coordinates differ from a new Line, which is enough to tell start from end and one
// line from another.
Line line(double x0, double x1)
{
    Line l;
    l.start[0] = x0;
    l.end[0] = x1;
    return l;
}


// Wraps a body in the root element the read methods are given. There is no declaration or
// indentation, so the readers are also tried on text that the writer would not produce.
xml::Document visualization(const std::string& body)
{
    return xml::Document::parse("<VisualizationInfo>" + body + "</VisualizationInfo>");
}

std::string saved(const xml::Document& doc)
{
    return doc.save();
}

// Gives the exact text expected from saving: declaration, root and line breaks. The body must
// bring its own two-space indentation and end with a line break, or the comparison fails on white
// space alone.
std::string document(const std::string& body)
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<VisualizationInfo>\n" + body + "</VisualizationInfo>\n";
}

} // namespace

// Two constructors make a new GUID and derive file names from it; the third takes over a GUID as
// given and leaves the names empty until they are read or generated.
TEST(Viewpoint, ConstructorsSetIdentityNamesAndDefaults)
{
    Viewpoint withSnapshot(streamOf("png"), 7, FileFormat::comments_2);
    Viewpoint plain(7, FileFormat::bcf_2_1);
    Viewpoint read(L"ABC-Given-Guid", 9, FileFormat::bcf_2_0);

    for (Viewpoint* v : {&withSnapshot, &plain}) {
        EXPECT_TRUE(isLowerGuid(v->Guid)) << std::string(v->Guid.begin(), v->Guid.end());
        EXPECT_EQ(v->ViewpointFileName, L"viewpoint_" + v->Guid + L".bcfv");
        EXPECT_EQ(v->SnapshotFileName, L"snapshot_" + v->Guid + L".png");
        EXPECT_EQ(v->OriginalSnapshotFileName, L"");
        EXPECT_EQ(v->HostHandle, 7);
        EXPECT_FALSE(v->OriginalSnapshot);
    }
    // Both objects get their GUID in the same way, so equal values would mean that their files
    // overwrite each other in one folder.
    EXPECT_NE(withSnapshot.Guid, plain.Guid);
    ASSERT_TRUE(withSnapshot.Snapshot);
    EXPECT_EQ(bytesOf(*withSnapshot.Snapshot), "png");
    EXPECT_FALSE(plain.Snapshot);
    EXPECT_EQ(plain.Format, FileFormat(FileFormat::bcf_2_1));

    // The given GUID keeps its mixed case and is not checked for form. Normalizing it here would
    // break the match with the place it was read from.
    EXPECT_EQ(read.Guid, L"ABC-Given-Guid");
    EXPECT_EQ(read.ViewpointFileName, L"");
    EXPECT_EQ(read.SnapshotFileName, L"");
    EXPECT_EQ(read.OriginalSnapshotFileName, L"");

    // Defined values everywhere, also in the camera that is written to files.
    for (const Viewpoint* v : {&withSnapshot, &plain, &read}) {
        EXPECT_EQ(v->Index, 0);
        EXPECT_EQ(v->referenceCount(), 0);
        EXPECT_TRUE(v->DefaultVisibility);
        EXPECT_FALSE(v->SpacesVisible || v->SpaceBoundariesVisible || v->OpeningsVisible || v->BimcollabView);
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ(v->Camera.viewPoint[i] + v->Camera.direction[i] + v->Camera.upVector[i], 0.0);
        EXPECT_EQ(v->Camera.fieldOfView, 60);
        EXPECT_EQ(v->Camera.scale, 1.0);
    }
}

// Each field gets a value unlike its default, so a field left out of the copy constructor shows up
// as a mismatch. A field added to the class needs a line here as well as in that constructor.
TEST(Viewpoint, CopyIsCompleteAndIndependent)
{
    Viewpoint source(streamOf("current"), 3, FileFormat::bcf_2_1);
    source.OriginalSnapshot = streamOf("original");
    source.Index = 4;
    // Raises the source to 1, so that a copied count can be told from a fresh one: the copy must
    // start at 0, because nobody holds a reference to it yet.
    source.addReference();
    source.ExceptionGuids = {L"e1", L"e2"};
    source.ExceptionIds = {11, 12};
    source.DefaultVisibility = false;
    source.SpacesVisible = source.SpaceBoundariesVisible = source.OpeningsVisible = source.BimcollabView = true;
    source.Coloring[0xFF0000FFu] = {L"c1"};
    source.SelectionGuids = {L"s1"};
    source.SelectionIds = {21};
    source.ClippingPlanes.push_back({{0, 0, -1}, {1, 2, 3}});
    source.Camera.viewPoint[0] = 5;
    source.Camera.scale = 0.25;
    // A field of view of 0 is what marks an orthogonal camera, so it must survive the copy as 0
    // and not fall back to the default of 60.
    source.Camera.fieldOfView = 0;
    source.Lines = {line(1, 2)};
    source.Bitmaps = {bitmap(L"t/a.png", "picture")};
    source.HiddenIds = {31};
    source.VisibleIds = {32, 33};

    Viewpoint copy(source);

    // Identity is not copied: the copy has its own GUID, and its three file names follow from that
    // one. Otherwise saving both would write to the same files.
    EXPECT_TRUE(isLowerGuid(copy.Guid));
    EXPECT_NE(copy.Guid, source.Guid);
    EXPECT_EQ(copy.ViewpointFileName, L"viewpoint_" + copy.Guid + L".bcfv");
    EXPECT_EQ(copy.SnapshotFileName, L"snapshot_" + copy.Guid + L".png");
    EXPECT_EQ(copy.OriginalSnapshotFileName, L"org_snapshot_" + copy.Guid + L".png");
    EXPECT_EQ(copy.referenceCount(), 0);
    // The source has Index 4, yet the copy starts at 0: like the GUID and the count, the index
    // belongs to the one object and not to its content.
    EXPECT_EQ(copy.Index, 0);
    EXPECT_EQ(copy.HostHandle, 3);
    EXPECT_EQ(copy.Format, source.Format);
    EXPECT_EQ(copy.ExceptionGuids, source.ExceptionGuids);
    EXPECT_EQ(copy.ExceptionIds, source.ExceptionIds);
    EXPECT_FALSE(copy.DefaultVisibility);
    EXPECT_TRUE(copy.SpacesVisible && copy.SpaceBoundariesVisible && copy.OpeningsVisible && copy.BimcollabView);
    EXPECT_EQ(copy.Coloring, source.Coloring);
    EXPECT_EQ(copy.SelectionGuids, source.SelectionGuids);
    EXPECT_EQ(copy.SelectionIds, source.SelectionIds);
    ASSERT_EQ(copy.ClippingPlanes.size(), 1u);
    EXPECT_EQ(copy.ClippingPlanes[0].location[2], 3);
    EXPECT_EQ(copy.Camera.viewPoint[0], 5);
    EXPECT_EQ(copy.Camera.scale, 0.25);
    EXPECT_EQ(copy.Camera.fieldOfView, 0);
    EXPECT_EQ(copy.HiddenIds, source.HiddenIds);
    EXPECT_EQ(copy.VisibleIds, source.VisibleIds);
    ASSERT_EQ(copy.Lines.size(), 1u);
    EXPECT_EQ(copy.Lines[0].end[0], 2);

    // Own streams with the same bytes, at position 0.
    ASSERT_TRUE(copy.Snapshot && copy.OriginalSnapshot);
    // The pointers must differ. Sharing one stream would let a write or a seek through the copy
    // change the source.
    EXPECT_NE(copy.Snapshot.get(), source.Snapshot.get());
    EXPECT_EQ(bytesOf(*copy.Snapshot), "current");
    EXPECT_EQ(bytesOf(*copy.OriginalSnapshot), "original");
    EXPECT_EQ(copy.Snapshot->position(), 0);
    EXPECT_EQ(copy.OriginalSnapshot->position(), 0);

    // Changing the copy leaves the source alone.
    copy.Snapshot->write("X", 1);
    // With the position at 0 this overwrites the first byte of the copy's picture, so a shared
    // buffer would turn the source's "picture" into "Yicture".
    copy.Bitmaps[0].image.write("Y", 1);
    copy.Bitmaps[0].reference = L"other";
    copy.Lines[0].end[0] = 9;
    copy.Coloring[0xFF0000FFu].push_back(L"c2");
    EXPECT_EQ(bytesOf(*source.Snapshot), "current");
    EXPECT_EQ(bytesOf(source.Bitmaps[0].image), "picture");
    EXPECT_EQ(source.Bitmaps[0].reference, L"t/a.png");
    EXPECT_EQ(source.Lines[0].end[0], 2);
    EXPECT_EQ(source.Coloring[0xFF0000FFu].size(), 1u);
    EXPECT_EQ(source.referenceCount(), 1);
}

// Absent streams stay absent and must not be dereferenced by the copy constructor. The name for
// the original snapshot is set all the same, so a name is no proof that there is a picture.
TEST(Viewpoint, CopyWithoutSnapshotsHasNone)
{
    Viewpoint source(L"given", 1, FileFormat::bcf_2_0);
    Viewpoint copy(source);
    EXPECT_FALSE(copy.Snapshot);
    EXPECT_FALSE(copy.OriginalSnapshot);
    EXPECT_EQ(copy.OriginalSnapshotFileName, L"org_snapshot_" + copy.Guid + L".png");
}

// The count moves by exactly one per call and has no lower limit: a single release gives -1.
// Reaching 0 does not end the object, as "+-+-" passes 0 and goes on with the same variable, which
// lives on the stack.
TEST(Viewpoint, ReferenceCountFollowsAddAndRelease)
{
    const struct {
        const char* steps; // '+' add, '-' release
        int32_t count;
    } cases[] = {{"", 0}, {"+", 1}, {"++-", 1}, {"+-+-", 0}, {"+++--", 1}, {"-", -1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.steps);
        Viewpoint v(1, FileFormat::none);
        for (const char* s = c.steps; *s; ++s) {
            if (*s == '+')
                EXPECT_EQ(v.addReference(), &v);
            else
                v.releaseReference();
        }
        EXPECT_EQ(v.referenceCount(), c.count);
    }
}

TEST(Viewpoint, SetLinesCopiesOtherListsOnly)
{
    Viewpoint v(1, FileFormat::none);
    std::vector<Line> given = {line(1, 2), line(3, 4)};
    v.setLines(given);
    // Changes the caller's list after the call; the viewpoint must still hold 1, which shows that
    // the lines were copied.
    given[0].start[0] = 99;
    ASSERT_EQ(v.lines().size(), 2u);
    EXPECT_EQ(v.lines()[0].start[0], 1);

    // Passes the viewpoint its own list. A version that clears the member before copying from the
    // argument would end up with no lines, as both are the same vector.
    v.setLines(v.lines());
    EXPECT_EQ(v.lines().size(), 2u);
    EXPECT_EQ(v.lines()[1].end[0], 4);

    v.setLines({});
    EXPECT_TRUE(v.lines().empty());
}

namespace {
const std::wstring kTopic = L"7ddc3ef0-0ab7-43f1-918a-45e38b42369c";
const std::wstring kView = L"11111111-2222-4333-8444-555555555555";
} // namespace

// setBitmaps does two things: it takes over the pictures and then rewrites the references for the
// given folder. Only the copies are renamed; the caller's list keeps its old references.
TEST(Viewpoint, SetBitmapsCopiesDeeplyAndUpdatesReferences)
{
    Viewpoint v(kView, 1, FileFormat::none);
    std::vector<Bitmap> given = {bitmap(L"x/a.png", "A"), bitmap(L"b", "B")};
    v.setBitmaps(given, kTopic, true);
    given[0].image.write("changed", 7);
    ASSERT_EQ(v.bitmaps().size(), 2u);
    EXPECT_EQ(bytesOf(v.bitmaps()[0].image), "A");
    EXPECT_EQ(v.bitmaps()[0].image.position(), 0);
    // The pattern is folder, "/bitmap_", the viewpoint's GUID, the index in the list and the old
    // extension. The index keeps names apart within one viewpoint, and the second bitmap, "b", had
    // no extension and gets none.
    EXPECT_EQ(v.bitmaps()[0].reference, kTopic + L"/bitmap_" + kView + L"-0.png");
    EXPECT_EQ(v.bitmaps()[1].reference, kTopic + L"/bitmap_" + kView + L"-1");
    EXPECT_EQ(given[0].reference, L"x/a.png");

    // The own list: no copy, but the references still follow the folder.
    v.setBitmaps(v.bitmaps(), L"u", false);
    ASSERT_EQ(v.bitmaps().size(), 2u);
    EXPECT_EQ(v.bitmaps()[0].reference, L"u/bitmap_" + kView + L"-0.png");
    EXPECT_EQ(bytesOf(v.bitmaps()[1].image), "B");
}

// Without renaming, only the folder part is replaced; with renaming, the name is built anew and
// just the extension is taken from the old one. Both slash and backslash count as separators, so
// "x\y\c.jpeg" becomes the folder plus "/c.jpeg" or the new name plus ".jpeg".
TEST(Viewpoint, BitmapReferencesAndFileNames)
{
    const std::wstring renamed = kTopic + L"/bitmap_" + kView + L"-0";
    // The extension starts at the last dot of the last path part: "a.tar.gz" gives ".gz", while
    // "dir.v2/pic" gives none. In "a.png\.." the last part is "..", which has nothing after its
    // dot, and the colon in "p:ng" makes that extension unusable too, so both end without one.
    const struct {
        const wchar_t* old;
        bool rename;
        std::wstring expected;
    } cases[] = {
        {L"x/a.png", true, renamed + L".png"},
        {L"b", true, renamed},
        {L"x/a.png", false, kTopic + L"/a.png"},
        {L"b", false, kTopic + L"/b"},
        {L"x\\y\\c.jpeg", false, kTopic + L"/c.jpeg"},
        {L"x\\y\\c.jpeg", true, renamed + L".jpeg"},
        {L"dir.v2/pic", true, renamed},  // a dot in a folder is no extension
        {L"a.tar.gz", true, renamed + L".gz"},
        {L"", true, renamed},
        {L"", false, kTopic + L"/"},
        // Of a name from a file only a plain extension stays.
        {L"../comments.xml", true, renamed + L".xml"},
        {L"a.p:ng", true, renamed},
        {L"a.png\\..", true, renamed},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.old);
        Viewpoint v(kView, 1, FileFormat::none);
        v.Bitmaps = {bitmap(c.old, "")};
        v.updateBitmapReferences(kTopic, c.rename);
        EXPECT_EQ(v.Bitmaps[0].reference, c.expected);
    }

    Viewpoint v(kView, 1, FileFormat::none);
    v.generateViewpointFileName();
    v.generateSnapshotFileName();
    v.generateOriginalSnapshotFileName();
    EXPECT_EQ(v.ViewpointFileName, L"viewpoint_" + kView + L".bcfv");
    EXPECT_EQ(v.SnapshotFileName, L"snapshot_" + kView + L".png");
    EXPECT_EQ(v.OriginalSnapshotFileName, L"org_snapshot_" + kView + L".png");

    // A GUID that is none names its files by a GUID made from it.
    for (const wchar_t* guid : {L"G-1", L"..\\..\\x", L"comments.xml"}) {
        SCOPED_TRACE(guid);
        Viewpoint odd(guid, 1, FileFormat::none);
        odd.Bitmaps = {bitmap(L"a.png", "")};
        // The odd text serves as folder and as viewpoint GUID at once, so both places in the
        // reference are tested by one call.
        odd.updateBitmapReferences(guid, true);
        odd.generateViewpointFileName();
        const std::wstring& reference = odd.Bitmaps[0].reference;
        // 36 for the folder, 8 for "/bitmap_", 36 for the GUID and 6 for "-0.png" make 86
        // characters. A text used unchanged in either place would give another length.
        ASSERT_EQ(reference.size(), 36 + 8 + 36 + 6u) << wideToUtf8(reference);
        EXPECT_EQ(reference.find(guid), std::wstring::npos);
        // The GUID starts at 36 + 8 = 44. It must be the same in the bitmap reference and in the
        // viewpoint file name, so the replacement has to be derived from the text and not drawn at
        // random on each call.
        EXPECT_EQ(odd.ViewpointFileName, L"viewpoint_" + reference.substr(44, 36) + L".bcfv");
    }
}

// Copy construction and assignment are separate paths, so both are tried before the source picture
// is changed.
TEST(Bitmap, CopyAndAssignmentOwnTheirPicture)
{
    Bitmap a = bitmap(L"r", "abc");
    Bitmap b(a);
    Bitmap c;
    c = a;
    a.image.write("Z", 1); // position 0 after the copy: overwrites the first byte
    EXPECT_EQ(bytesOf(a.image), "Zbc");
    EXPECT_EQ(bytesOf(b.image), "abc");
    EXPECT_EQ(bytesOf(c.image), "abc");
    EXPECT_EQ(c.reference, L"r");
    EXPECT_EQ(c.height, 2.5);
    Bitmap& self = c;
    // Assigning to itself must keep the picture; releasing the own buffer before copying would
    // leave nothing to copy from.
    c = self;
    EXPECT_EQ(bytesOf(c.image), "abc");
}

// ---- camera, clipping planes, lines and bitmaps in XML ----

class ViewXml : public ::testing::Test {
protected:
    CommaLocale comma; // written and read numbers must not follow it
    // If no comma locale could be set, the test fails here and its body does not run. Without this
    // check the number tests would pass under a point locale and prove nothing.
    void SetUp() override { ASSERT_TRUE(comma.active()); }
};

// A field of view other than 0 selects the perspective form, which stores the angle and no scale.
TEST_F(ViewXml, PerspectiveCameraWrittenAndRead)
{
    Viewpoint v(L"g", 1, FileFormat::bcf_2_1);
    const double viewPoint[3] = {1.5, -2.25, 1e-7};
    std::copy(viewPoint, viewPoint + 3, v.Camera.viewPoint);
    // The sum is 0.30000000000000004 as a double but is written as 0.3, so the writer rounds to
    // fewer than 17 digits. Reading therefore gives 0.3 and not the original bits.
    v.Camera.direction[0] = 0.1 + 0.2;
    v.Camera.upVector[2] = 1;
    v.Camera.fieldOfView = 60;
    xml::Document doc;
    doc.addRoot(L"VisualizationInfo");
    v.writeCamera(doc);
    const std::string expected = document(
        "  <PerspectiveCamera>\n"
        "    <CameraViewPoint>\n      <X>1.5</X>\n      <Y>-2.25</Y>\n      <Z>1E-7</Z>\n    </CameraViewPoint>\n"
        "    <CameraDirection>\n      <X>0.3</X>\n      <Y>0</Y>\n      <Z>0</Z>\n    </CameraDirection>\n"
        "    <CameraUpVector>\n      <X>0</X>\n      <Y>0</Y>\n      <Z>1</Z>\n    </CameraUpVector>\n"
        "    <FieldOfView>60</FieldOfView>\n"
        "  </PerspectiveCamera>\n");
    EXPECT_EQ(saved(doc), expected);

    Viewpoint back(L"h", 1, FileFormat::bcf_2_1);
    // A value left from before: reading a perspective camera must put the scale back to 1, as the
    // file has no scale to replace it.
    back.Camera.scale = 7;
    back.readCamera(xml::Document::parse(expected));
    EXPECT_EQ(back.Camera.viewPoint[0], 1.5);
    EXPECT_EQ(back.Camera.viewPoint[1], -2.25);
    EXPECT_EQ(back.Camera.viewPoint[2], 1e-7);
    EXPECT_EQ(back.Camera.direction[0], 0.3);
    EXPECT_EQ(back.Camera.upVector[2], 1);
    EXPECT_EQ(back.Camera.fieldOfView, 60);
    EXPECT_EQ(back.Camera.scale, 1.0);
}

// The file holds world units per view unit turned round, 1 / scale: 0.5 is written as 2 and 4 as
// 0.25. A scale of 0 has no reciprocal, so it is written as 0 and read back as 0 instead of
// dividing.
TEST_F(ViewXml, OrthogonalCameraScaleIsTheReciprocalAndZeroReadsBack)
{
    const struct {
        double scale;
        const char* text;
    } cases[] = {{0.5, "2"}, {4, "0.25"}, {0, "0"}, {1.0 / 3.0, "3"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        Viewpoint v(L"g", 1, FileFormat::bcf_2_1);
        v.Camera.fieldOfView = 0;
        v.Camera.scale = c.scale;
        xml::Document doc;
        doc.addRoot(L"VisualizationInfo");
        v.writeCamera(doc);
        const std::string text = saved(doc);
        EXPECT_NE(text.find("<OrthogonalCamera>"), std::string::npos);
        EXPECT_NE(text.find(std::string("<ViewToWorldScale>") + c.text + "</ViewToWorldScale>"), std::string::npos)
            << text;
        EXPECT_EQ(text.find("FieldOfView"), std::string::npos);

        Viewpoint back(L"h", 1, FileFormat::bcf_2_1);
        back.readCamera(xml::Document::parse(text));
        EXPECT_EQ(back.Camera.fieldOfView, 0);
        // A third passes through two divisions and a text, so the comparison allows the few last
        // bits that DOUBLE_EQ tolerates.
        EXPECT_DOUBLE_EQ(back.Camera.scale, c.scale);
    }
}

TEST_F(ViewXml, CameraReadRules)
{
    const std::string vectors = "<CameraViewPoint><X>1</X><Y>2</Y><Z>3</Z></CameraViewPoint>";
    const struct {
        const char* name;
        std::string body;
        int32_t fieldOfView;
        double scale;
    } cases[] = {
        {"60.9 truncates", "<PerspectiveCamera>" + vectors + "<FieldOfView>60.9</FieldOfView></PerspectiveCamera>", 60, 1},
        {"below 45", "<PerspectiveCamera><FieldOfView>30</FieldOfView></PerspectiveCamera>", 65, 1},
        {"44.99", "<PerspectiveCamera><FieldOfView>44.99</FieldOfView></PerspectiveCamera>", 65, 1},
        {"45 stays", "<PerspectiveCamera><FieldOfView>45</FieldOfView></PerspectiveCamera>", 45, 1},
        {"90 stays", "<PerspectiveCamera><FieldOfView>90.5</FieldOfView></PerspectiveCamera>", 90, 1},
        {"above 90", "<PerspectiveCamera><FieldOfView>120</FieldOfView></PerspectiveCamera>", 65, 1},
        {"huge", "<PerspectiveCamera><FieldOfView>1E300</FieldOfView></PerspectiveCamera>", 65, 1},
        {"orthogonal wins", "<PerspectiveCamera><FieldOfView>50</FieldOfView></PerspectiveCamera>"
                            "<OrthogonalCamera><ViewToWorldScale>2</ViewToWorldScale></OrthogonalCamera>", 0, 0.5},
        {"no camera", "<Other/>", 33, 3},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Viewpoint v(L"g", 1, FileFormat::bcf_2_1);
        // Start values that no rule produces: they show which fields a read has set, and without a
        // camera element both must remain.
        v.Camera.fieldOfView = 33;
        v.Camera.scale = 3;
        v.readCamera(visualization(c.body));
        EXPECT_EQ(v.Camera.fieldOfView, c.fieldOfView);
        EXPECT_EQ(v.Camera.scale, c.scale);
    }
}

// A vector is taken as a whole or not at all. Z is empty in the first and missing in the second,
// so their valid X values 1 and 4 are dropped and 7 and 8 stay. Neither case raises, and the
// complete up vector and the angle are still read.
TEST_F(ViewXml, CameraVectorWithAnEmptyCoordinateKeepsItsValues)
{
    Viewpoint v(L"g", 1, FileFormat::bcf_2_1);
    v.Camera.viewPoint[0] = 7;
    v.Camera.direction[0] = 8;
    v.readCamera(visualization("<PerspectiveCamera>"
                               "<CameraViewPoint><X>1</X><Y>2</Y><Z></Z></CameraViewPoint>"
                               "<CameraDirection><X>4</X><Y>5</Y></CameraDirection>"
                               "<CameraUpVector><X>0</X><Y>0</Y><Z>1</Z></CameraUpVector>"
                               "<FieldOfView>50</FieldOfView></PerspectiveCamera>"));
    EXPECT_EQ(v.Camera.viewPoint[0], 7);
    EXPECT_EQ(v.Camera.viewPoint[1], 0);
    EXPECT_EQ(v.Camera.direction[0], 8);
    EXPECT_EQ(v.Camera.upVector[2], 1);
    EXPECT_EQ(v.Camera.fieldOfView, 50);
}

// A missing, empty or malformed angle or scale raises, and so does a coordinate that is no number.
// The first case has a valid view point before the error, yet viewPoint stays 0: values must be
// gathered first and stored only when all have been converted. "60,5" is refused even though the
// locale uses a comma.
TEST_F(ViewXml, CameraWithoutItsNumberRaisesAndChangesNothing)
{
    const char* cases[] = {
        "<PerspectiveCamera><CameraViewPoint><X>1</X><Y>2</Y><Z>3</Z></CameraViewPoint></PerspectiveCamera>",
        "<PerspectiveCamera><FieldOfView></FieldOfView></PerspectiveCamera>",
        "<PerspectiveCamera><FieldOfView>wide</FieldOfView></PerspectiveCamera>",
        "<PerspectiveCamera><FieldOfView>60,5</FieldOfView></PerspectiveCamera>",
        "<OrthogonalCamera><CameraViewPoint><X>1</X><Y>2</Y><Z>3</Z></CameraViewPoint>"
        "<ViewToWorldScale/></OrthogonalCamera>",
        "<OrthogonalCamera><CameraViewPoint><X>1</X><Y>2</Y><Z>x</Z></CameraViewPoint>"
        "<ViewToWorldScale>1</ViewToWorldScale></OrthogonalCamera>",
    };
    for (const char* body : cases) {
        SCOPED_TRACE(body);
        Viewpoint v(L"g", 1, FileFormat::bcf_2_1);
        EXPECT_THROW(v.readCamera(visualization(body)), vcl::ConvertError);
        EXPECT_EQ(v.Camera.viewPoint[0], 0);
        EXPECT_EQ(v.Camera.fieldOfView, 60);
        EXPECT_EQ(v.Camera.scale, 1);
    }
}

TEST_F(ViewXml, LinesWrittenAndRead)
{
    Viewpoint v(L"g", 1, FileFormat::bcf_2_1);
    xml::Document empty;
    empty.addRoot(L"VisualizationInfo");
    // With no lines there is no "Lines" element either, so the root stays empty.
    v.writeLines(empty);
    EXPECT_EQ(saved(empty), "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<VisualizationInfo />\n");

    Line l = line(0.5, -1.25);
    // Large numbers are written as 1E20, without a plus sign or padded exponent, unlike the output
    // of printf. The colour set next is there to show that it is not stored.
    l.start[2] = 1e20;
    l.colour[1] = 200;
    v.Lines = {l};
    xml::Document doc;
    doc.addRoot(L"VisualizationInfo");
    v.writeLines(doc);
    const std::string expected = document(
        "  <Lines>\n"
        "    <Line>\n"
        "      <StartPoint>\n        <X>0.5</X>\n        <Y>0</Y>\n        <Z>1E20</Z>\n      </StartPoint>\n"
        "      <EndPoint>\n        <X>-1.25</X>\n        <Y>0</Y>\n        <Z>0</Z>\n      </EndPoint>\n"
        "    </Line>\n"
        "  </Lines>\n");
    EXPECT_EQ(saved(doc), expected);

    Viewpoint back(L"h", 1, FileFormat::bcf_2_1);
    back.Lines = {line(9, 9)}; // reading appends
    back.readLines(xml::Document::parse(expected));
    ASSERT_EQ(back.Lines.size(), 2u);
    const Line& r = back.Lines[1];
    EXPECT_EQ(r.start[0], 0.5);
    EXPECT_EQ(r.start[2], 1e20);
    EXPECT_EQ(r.end[0], -1.25);
    // Only the points are stored: the rest has the values of a new line.
    EXPECT_EQ(r.colour[0], 255);
    EXPECT_EQ(r.colour[1], 0);
    EXPECT_EQ(r.colour[3], 255);
    EXPECT_EQ(r.flag, 1);
}

// Element names are case sensitive, so "line" is passed over. A line that lacks a point or a
// coordinate, or has an empty one, is skipped without an error, and the good line at the end shows
// that reading goes on after each of them.
TEST_F(ViewXml, IncompleteOrMisnamedLinesAreSkipped)
{
    const std::string good = "<StartPoint><X>1</X><Y>2</Y><Z>3</Z></StartPoint><EndPoint><X>4</X><Y>5</Y><Z>6</Z></EndPoint>";
    Viewpoint v(L"g", 1, FileFormat::bcf_2_1);
    v.readLines(visualization("<Lines>"
                              "<line>" + good + "</line>"
                              "<Line><StartPoint><X>1</X><Y>2</Y><Z>3</Z></StartPoint>"
                              "<EndPoint><X>4</X><Z>6</Z></EndPoint></Line>"
                              "<Line><EndPoint><X>4</X><Y>5</Y><Z>6</Z></EndPoint></Line>"
                              "<Line><StartPoint><X>1</X><Y></Y><Z>3</Z></StartPoint><EndPoint><X>4</X><Y>5</Y><Z>6</Z></EndPoint></Line>"
                              "<!-- a comment is no line -->"
                              "<Line>" + good + "</Line>"
                              "</Lines>"));
    ASSERT_EQ(v.Lines.size(), 1u);
    EXPECT_EQ(v.Lines[0].end[2], 6);

    Viewpoint bad(L"g", 1, FileFormat::bcf_2_1);
    // Text that is present but no number is not skipped: it raises, and the comma is no decimal
    // point here whatever the locale says.
    EXPECT_THROW(bad.readLines(visualization("<Lines><Line><StartPoint><X>1,5</X><Y>2</Y><Z>3</Z></StartPoint>"
                                             "<EndPoint><X>4</X><Y>5</Y><Z>6</Z></EndPoint></Line></Lines>")),
                 vcl::ConvertError);
}

// The format decides the name of the outer element: "Bitmaps" in BCF 2.0, "Bitmap" in 2.1. Each
// bitmap has its own outer element, and the inner "Bitmap" holding the picture format has the same
// name in both.
TEST_F(ViewXml, BitmapsWrittenAndReadByFormat)
{
    Viewpoint v(L"g", 1, FileFormat::bcf_2_1);
    Bitmap b = bitmap(L"t/bitmap_g-0.png", "PNG");
    b.location[1] = 0.125;
    v.Bitmaps = {b, b};

    xml::Document doc21;
    doc21.addRoot(L"VisualizationInfo");
    v.writeBitmaps(doc21, FileFormat::bcf_2_1);
    const std::string one =
        "    <Bitmap>png</Bitmap>\n"
        "    <Reference>t/bitmap_g-0.png</Reference>\n"
        "    <Location>\n      <X>1</X>\n      <Y>0.125</Y>\n      <Z>0</Z>\n    </Location>\n"
        "    <Normal>\n      <X>0</X>\n      <Y>0</Y>\n      <Z>1</Z>\n    </Normal>\n"
        "    <Up>\n      <X>0</X>\n      <Y>1</Y>\n      <Z>0</Z>\n    </Up>\n"
        "    <Height>2.5</Height>\n";
    EXPECT_EQ(saved(doc21), document("  <Bitmap>\n" + one + "  </Bitmap>\n  <Bitmap>\n" + one + "  </Bitmap>\n"));

    xml::Document doc20;
    doc20.addRoot(L"VisualizationInfo");
    v.writeBitmaps(doc20, FileFormat::bcf_2_0);
    const std::string text20 = saved(doc20);
    EXPECT_EQ(text20, document("  <Bitmaps>\n" + one + "  </Bitmaps>\n  <Bitmaps>\n" + one + "  </Bitmaps>\n"));

    // "Bitmaps" only for BCF 2.0; the issue server's 2.0 variant uses "Bitmap".
    const struct {
        const std::string* text;
        int32_t format;
        size_t count;
    } reads[] = {
        {&text20, FileFormat::bcf_2_0, 2},
        {&text20, FileFormat::bcf_2_0_bimcollab, 0},
        {&text20, FileFormat::bcf_2_1, 0},
    };
    // A wrong element name is no error, the list just stays empty. Passing the wrong format
    // therefore loses bitmaps silently.
    for (const auto& r : reads) {
        SCOPED_TRACE(r.format);
        Viewpoint back(L"h", 1, FileFormat(r.format));
        back.readBitmaps(xml::Document::parse(*r.text), FileFormat(r.format));
        EXPECT_EQ(back.Bitmaps.size(), r.count);
    }
    const std::string text21 = saved(doc21);
    for (int32_t format : {FileFormat::bcf_2_0_bimcollab, FileFormat::bcf_2_1, FileFormat::bcf_1_0}) {
        Viewpoint back(L"h", 1, FileFormat(format));
        back.readBitmaps(xml::Document::parse(text21), FileFormat(format));
        ASSERT_EQ(back.Bitmaps.size(), 2u);
        const Bitmap& r = back.Bitmaps[0];
        EXPECT_EQ(r.format, L"png");
        EXPECT_EQ(r.reference, L"t/bitmap_g-0.png");
        EXPECT_EQ(r.location[1], 0.125);
        EXPECT_EQ(r.normal[2], 1);
        EXPECT_EQ(r.up[1], 1);
        EXPECT_EQ(r.height, 2.5);
        EXPECT_EQ(r.image.size(), 0); // the picture comes from its own entry
    }
}

// Height is the last part and is required: the first two bitmaps are complete but for it and are
// dropped. The third has a height but no format or vectors, so only the one with height 4 remains.
TEST_F(ViewXml, IncompleteBitmapsAreSkipped)
{
    const std::string vec = "<X>1</X><Y>2</Y><Z>3</Z>";
    const std::string full = "<Bitmap>png</Bitmap><Reference>r</Reference><Location>" + vec + "</Location><Normal>" +
                             vec + "</Normal><Up>" + vec + "</Up>";
    Viewpoint v(L"g", 1, FileFormat::bcf_2_1);
    v.readBitmaps(visualization("<Bitmap>" + full + "</Bitmap>"                       // no Height
                                "<Bitmap>" + full + "<Height></Height></Bitmap>"      // empty Height
                                "<Bitmap><Reference>r</Reference><Height>1</Height></Bitmap>"
                                "<Bitmap>" + full + "<Height>4</Height></Bitmap>"),
                  FileFormat::bcf_2_1);
    ASSERT_EQ(v.Bitmaps.size(), 1u);
    EXPECT_EQ(v.Bitmaps[0].height, 4);

    Bitmap partial;
    // readXml fills the object step by step and reports failure by its result, so after false the
    // object is half filled. The caller must discard it, as readBitmaps does by not adding it.
    EXPECT_FALSE(partial.readXml(visualization("<Bitmap>jpg</Bitmap><Reference>r</Reference>").root()));
    EXPECT_EQ(partial.format, L"jpg"); // what came before the failing step is kept
    EXPECT_EQ(partial.reference, L"r");
}

// Directions have the opposite sign in the file: (0, 0, -1) is written as 0, 0, 1 and turned back
// on reading. A zero must be written as "0" and not as "-0", which plain negation of a double
// would give.
TEST_F(ViewXml, ClippingPlanesWrittenAndRead)
{
    Viewpoint v(L"g", 1, FileFormat::bcf_2_1);
    xml::Document none;
    none.addRoot(L"VisualizationInfo");
    v.writeClippingPlanes(none);
    EXPECT_EQ(saved(none), "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<VisualizationInfo />\n");

    // Each plane lists its direction first and its location second, while the file has Location
    // before Direction.
    v.ClippingPlanes = {{{0, 0, -1}, {1, 2, 3}}, {{0.5, 0, 0}, {-1.5, 0, 2.5e-6}}};
    xml::Document doc;
    doc.addRoot(L"VisualizationInfo");
    v.writeClippingPlanes(doc);
    const std::string expected = document(
        "  <ClippingPlanes>\n"
        "    <ClippingPlane>\n"
        "      <Location>\n        <X>1</X>\n        <Y>2</Y>\n        <Z>3</Z>\n      </Location>\n"
        "      <Direction>\n        <X>0</X>\n        <Y>0</Y>\n        <Z>1</Z>\n      </Direction>\n"
        "    </ClippingPlane>\n"
        "    <ClippingPlane>\n"
        "      <Location>\n        <X>-1.5</X>\n        <Y>0</Y>\n        <Z>2.5E-6</Z>\n      </Location>\n"
        "      <Direction>\n        <X>-0.5</X>\n        <Y>0</Y>\n        <Z>0</Z>\n      </Direction>\n"
        "    </ClippingPlane>\n"
        "  </ClippingPlanes>\n");
    EXPECT_EQ(saved(doc), expected);

    Viewpoint back(L"h", 1, FileFormat::bcf_2_1);
    back.ClippingPlanes = {{{9, 9, 9}, {9, 9, 9}}}; // reading appends
    back.readClippingPlanes(xml::Document::parse(expected));
    ASSERT_EQ(back.ClippingPlanes.size(), 3u);
    const viewer::CuttingPlane& p = back.ClippingPlanes[1];
    EXPECT_EQ(p.location[0], 1);
    EXPECT_EQ(p.location[2], 3);
    EXPECT_EQ(p.direction[2], -1);
    EXPECT_EQ(back.ClippingPlanes[2].direction[0], 0.5);
    EXPECT_EQ(back.ClippingPlanes[2].location[2], 2.5e-6);

    xml::Document again;
    again.addRoot(L"VisualizationInfo");
    // Drops the plane that was there before reading, so that the two planes read from the text
    // must reproduce it exactly.
    back.ClippingPlanes.erase(back.ClippingPlanes.begin());
    back.writeClippingPlanes(again);
    EXPECT_EQ(saved(again), expected);
}

TEST_F(ViewXml, ClippingPlaneReadRules)
{
    const std::string location = "<Location><X>1</X><Y>2</Y><Z>3</Z></Location>";
    // Only "ClippingPlane" children are planes; empty or non-numeric
    // coordinates read as 0.
    Viewpoint v(L"g", 1, FileFormat::bcf_2_1);
    v.readClippingPlanes(visualization(
        "<ClippingPlanes>"
        "<clippingplane>" + location + "<Direction><X>1</X><Y>1</Y><Z>1</Z></Direction></clippingplane>"
        "<Other/>"
        "<!-- no plane -->"
        "<ClippingPlane>" + location + "<Direction><X></X><Y>abc</Y><Z>2.5xyz</Z></Direction></ClippingPlane>"
        "</ClippingPlanes>"));
    ASSERT_EQ(v.ClippingPlanes.size(), 1u);
    EXPECT_EQ(v.ClippingPlanes[0].location[1], 2);
    EXPECT_EQ(v.ClippingPlanes[0].direction[0], 0);
    EXPECT_EQ(v.ClippingPlanes[0].direction[1], 0);
    // The leading number of "2.5xyz" counts and the rest is ignored; the sign is then turned,
    // which gives -2.5. Camera and lines are stricter and raise on text that is no number.
    EXPECT_EQ(v.ClippingPlanes[0].direction[2], -2.5);

    // A missing element fails the whole read and adds nothing.
    const std::string missing[] = {
        "<ClippingPlane><Direction><X>0</X><Y>0</Y><Z>1</Z></Direction></ClippingPlane>",
        "<ClippingPlane>" + location + "</ClippingPlane>",
        "<ClippingPlane>" + location + "<Direction><X>0</X><Z>1</Z></Direction></ClippingPlane>",
    };
    // A complete plane stands before the broken one and must not be kept either, so planes have to
    // be collected aside and appended only after the last has been read. Unlike incomplete lines
    // and bitmaps, an incomplete plane is not skipped, since a raised xml::Error ends the read.
    for (const std::string& plane : missing) {
        SCOPED_TRACE(plane);
        Viewpoint w(L"g", 1, FileFormat::bcf_2_1);
        const std::string good = "<ClippingPlane>" + location + "<Direction><X>0</X><Y>0</Y><Z>1</Z></Direction></ClippingPlane>";
        EXPECT_THROW(w.readClippingPlanes(visualization("<ClippingPlanes>" + good + plane + "</ClippingPlanes>")),
                     xml::Error);
        EXPECT_TRUE(w.ClippingPlanes.empty());
    }
}
