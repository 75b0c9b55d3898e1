// The visualization file of a viewpoint in every BCF dialect: components,
// element order, whole-file round trips, normalising the visibility against
// the loaded model, and the sample archives of other tools.
#include "Host.h"

#include "framework/Host_api.h"
#include "model/Comments.h"
#include "model/Viewpoint.h"
#include "platform/vcl/Number_text.h"
#include "storage/Viewpoint_file.h"
#include "storage/Vlf.h"

#include "unit/Temp_folder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <limits>
#include <cstring>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

// The handle given to the viewpoints in these tests; no test compares its value.
const HostHandle kHandle = 7;

// Packs a colour the way the keys of Coloring hold it: red in the lowest byte, alpha in the
// highest. rgba(0, 0, 255, 128) is 0x80FF0000 and rgba(255, 0, 0, 255) is 0xFF0000FF, so a map
// ordered by this number puts the half transparent blue before the opaque red.
uint32_t rgba(uint8_t r, uint8_t g, uint8_t b, uint8_t a)
{
    // A uint8_t is promoted to int before a shift, and 255 << 24 does not fit in a signed 32-bit
    // int. The alpha is therefore widened to uint32_t first; the smaller shifts stay in range.
    return r | (g << 8) | (b << 16) | (static_cast<uint32_t>(a) << 24);
}

// A valid 22-character IFC GUID that ends in the two digits of n.
std::wstring ifcGuid(int n)
{
    // Good for n from 0 to 99: 7 gives "07" and 12 gives "12". From 100 on, the first character
    // would lie beyond '9'. The padding also makes text order equal number order, which the
    // expected component lists rely on.
    const wchar_t digits[] = {static_cast<wchar_t>(L'0' + n / 10), static_cast<wchar_t>(L'0' + n % 10), 0};
    return std::wstring(L"2O2Fr$t4X7Zf8NOew3FL") + digits;
}

// The saved document on one line: line ends and indentation dropped.
std::string flat(const xml::Document& document)
{
    std::string out;
    bool lineStart = false;
    // Blanks are dropped only between a line end and the next other character, so the blanks
    // between attributes stay. Expected texts can then be written without indentation but must
    // still match every blank inside a tag.
    for (char c : document.save()) {
        if (c == '\n') {
            lineStart = true;
            continue;
        }
        if (lineStart && c == ' ')
            continue;
        lineStart = false;
        out += c;
    }
    return out;
}

// The "Components" element of a saved document, on one line ("" when none).
std::string componentsOf(const xml::Document& document)
{
    const std::string all = flat(document);
    // The search text has no closing bracket, so it finds both the empty form "<Components />" and
    // an opening tag with content.
    const size_t begin = all.find("<Components");
    if (begin == std::string::npos)
        return "";
    // 14 is the length of "<Components />". The empty form has no end tag, so it has to be handled
    // before the search for one below.
    if (all.compare(begin, 14, "<Components />") == 0)
        return "<Components />";
    const size_t end = all.find("</Components>", begin);
    // 13 is the length of "</Components>", so the cut includes the end tag. This needs the element
    // to be closed, as it is in a saved document.
    return all.substr(begin, end + 13 - begin);
}

// The names of the document element's children, in order.
std::vector<std::wstring> topElements(const xml::Document& document)
{
    // Only the direct children are collected; elements nested in "Components" or a camera do not
    // appear. Comparing the whole vector checks presence, absence and order at once.
    std::vector<std::wstring> names;
    for (const auto& child : document.root().children())
        names.push_back(child.name());
    return names;
}

// Wraps a fragment in the document element that the readers expect, so a test spells out just the
// part it is about. The body may hold several sibling elements, or none of those the reader looks
// for.
xml::Document visualization(const std::string& body)
{
    return xml::Document::parse("<VisualizationInfo>" + body + "</VisualizationInfo>");
}

// Keeps written entries in memory and can be told to refuse an open or a write. Call open before
// write, because the bytes go to the entry named last. Names are stored exactly as given, with no
// change to slashes, so a lookup must use the same spelling.
class MemoryWriter final : public VLFWriter {
public:
    bool open(const wchar_t* name) override
    {
        if (failOpen)
            return false;
        current = name;
        // The index operator creates a new entry or finds the old one, and clear empties it, so
        // opening a name twice replaces its content rather than adding to it.
        entries[current].clear();
        return true;
    }
    bool write(const void* buffer, int32_t size) override
    {
        // Counted before the refusal, so the number includes failed attempts. A count of 0 thus
        // shows that write was not called at all.
        ++writes;
        if (failWrite)
            return false;
        // Several writes to one entry are joined in order; a caller that writes in pieces still
        // leaves one complete text.
        entries[current].append(static_cast<const char*>(buffer), static_cast<size_t>(size));
        return true;
    }

    std::map<std::wstring, std::string> entries;
    std::wstring current;
    bool failOpen = false;
    bool failWrite = false;
    int writes = 0;
};

// Serves entries from a map, such as the one a MemoryWriter filled. A successful open must come
// before read and size, since both use the current entry through a pointer that starts as null.
class MemoryReader final : public VLFReader {
public:
    explicit MemoryReader(std::map<std::wstring, std::string> entries) : m_entries(std::move(entries)) {}
    bool open(const wchar_t* name) override
    {
        const auto it = m_entries.find(name);
        if (it == m_entries.end())
            return false;
        // The pointer refers into m_entries, which is not changed after construction, so it stays
        // valid for the reader's life. A failed open returns before this line and leaves the
        // earlier entry and position in place.
        m_current = &it->second;
        m_position = 0;
        return true;
    }
    int32_t read(void* buffer, int32_t size) override
    {
        // At most the remaining bytes are handed out: with 3 left, a request for 10 returns 3, and
        // the next one returns 0. Together with promisedExtra this gives the caller a short read.
        const size_t n = std::min(static_cast<size_t>(size), m_current->size() - m_position);
        std::memcpy(buffer, m_current->data() + m_position, n);
        m_position += n;
        return static_cast<int32_t>(n);
    }
    // The size announced can exceed what read delivers. With 100 bytes held and promisedExtra at
    // 10 it answers 110, while read stops after 100.
    int64_t size() override { return static_cast<int64_t>(m_current->size()) + promisedExtra; }

    int32_t promisedExtra = 0; // a header that promises more than the entry holds

private:
    std::map<std::wstring, std::string> m_entries;
    const std::string* m_current = nullptr;
    size_t m_position = 0;
};

// A bound stand-in host and the document the views are written from, whose
// format the test sets.
class Visualization : public ::testing::Test {
protected:
    void SetUp() override
    {
        host::reset();
        resetHostApiForTests();
        bindHostApi(host::lookup);
        container = std::make_unique<VLCommentFile>(L"", L"");
    }
    void TearDown() override
    {
        // Drops the binding so that it does not outlast the test. The host's own state is not
        // touched here; the next SetUp resets it.
        resetHostApiForTests();
    }

    // Objects 1 to n with the GUIDs ifcGuid(1..n), all represented and shown.
    static void loadModel(int n)
    {
        // The former objects are replaced, not added to, so a test may load a model of another
        // size at any time.
        auto& objects = host::state().objects;
        objects.clear();
        for (int i = 1; i <= n; ++i) {
            host::Object o;
            // The id and the last digits of the GUID are the same number. A test can therefore
            // name a component by GUID and expect its plain number in the id lists, as with
            // ifcGuid(4) and id 4.
            o.id = static_cast<HostId>(i);
            o.ifcGuid = ifcGuid(i);
            o.type = "IfcWall";
            objects.push_back(o);
        }
        // Set for n = 0 as well: that model has a file name but no objects.
        host::state().modelFiles = {L"C:\\models\\m.ifc"};
    }

    std::unique_ptr<VLCommentFile> container;
};

// A viewpoint with something of every kind: selection, a hidden exception,
// two colours, a perspective camera, a line, a clipping plane and a bitmap.
std::unique_ptr<Viewpoint> fullViewpoint(FileFormat format)
{
    // The GUIDs used run from ifcGuid(2) to ifcGuid(6), and no component has two roles: 2 is
    // selected, 3 is hidden, 4 to 6 are coloured. A component that turns up under the wrong
    // heading in a written file is thus easy to trace.
    auto v = std::make_unique<Viewpoint>(L"0a6b1c2d-3e4f-4a5b-8c6d-7e8f9a0b1c2d", kHandle, format);
    v->SelectionGuids = {ifcGuid(2)};
    v->ExceptionGuids = {ifcGuid(3)};
    v->DefaultVisibility = true;
    v->SpacesVisible = true;
    v->Coloring[rgba(255, 0, 0, 255)] = {ifcGuid(4)};
    // Two components share this colour, so the writers have to put both under one entry and the
    // readers have to group them again.
    v->Coloring[rgba(0, 0, 255, 128)] = {ifcGuid(5), ifcGuid(6)};
    // Starts from the default camera and changes one number in each vector, so the field of view
    // and scale remain the default ones.
    v->Camera = Viewpoint::defaultCamera();
    v->Camera.viewPoint[0] = 12.5;
    v->Camera.direction[1] = 1;
    v->Camera.upVector[2] = 1;
    Line line;
    line.end[0] = 3;
    v->Lines = {line};
    viewer::CuttingPlane plane{};
    // The direction is the opposite of what the file holds: a plane whose file direction has Z = 1
    // is read as -1. A round trip gives -1 back only when the writer and the reader both turn the
    // sign.
    plane.direction[2] = -1;
    plane.location[2] = 2.5;
    v->ClippingPlanes = {plane};
    Bitmap bitmap;
    bitmap.format = L"PNG";
    bitmap.reference = L"topic/bitmap_0.png";
    bitmap.normal[2] = 1;
    bitmap.up[1] = 1;
    bitmap.height = 2;
    v->Bitmaps = {bitmap};
    return v;
}

} // namespace

// ---- colour texts ----

TEST(VisualizationColour, WrittenAlphaFirstInUpperCase)
{
    EXPECT_EQ(Viewpoint::colourToText(rgba(255, 0, 0, 255)), L"FFFF0000");
    // The alpha 0x0A must keep its leading zero. Written as a single digit it would shift all
    // pairs that follow when the text is read by position.
    EXPECT_EQ(Viewpoint::colourToText(rgba(0x34, 0x98, 0xDB, 0x0A)), L"0A3498DB");
}

TEST(VisualizationColour, ReadByLength)
{
    // The length decides whether the text starts with an alpha pair. Seven and eight characters
    // do, so "80112233" has alpha 0x80; six or fewer start with red and get alpha 255. Damaged
    // pairs give a value instead of raising an error, unlike damaged booleans.
    const struct {
        const wchar_t* text;
        uint32_t expected;
    } cases[] = {
        {L"FFFF0000", rgba(255, 0, 0, 255)},
        {L"80112233", rgba(0x11, 0x22, 0x33, 0x80)},
        {L"ff00ff00", rgba(0, 255, 0, 255)},
        {L"FF0000", rgba(255, 0, 0, 255)},     // six: red, green, blue, opaque
        {L"3498DB", rgba(0x34, 0x98, 0xDB, 255)},
        {L"1122334", rgba(0x22, 0x33, 0x04, 0x11)}, // seven: the last pair is one digit
        {L"1122", rgba(0x11, 0x22, 0, 255)},   // a missing pair gives 0
        {L"", rgba(0, 0, 0, 255)},
        {L"ZZ00FF", rgba(0, 0, 0xFF, 255)},    // no hexadecimal digit gives 0
        {L" F00FF00", rgba(0, 0xFF, 0, 0x0F)}, // leading blank skipped
        {L"-1000000", rgba(0, 0, 0, 0xFF)},    // a negative pair keeps its lowest byte
    };
    // The message shows the text that failed. Copying wide characters one by one into a narrow
    // string works because the texts are plain ASCII.
    for (const auto& c : cases)
        EXPECT_EQ(Viewpoint::colourFromText(c.text), c.expected) << std::string(c.text, c.text + wcslen(c.text));
}

// ---- BCF 1.0 ----

TEST_F(Visualization, Bcf10ListsTheSelectionOnly)
{
    // The viewpoint also has an exception and colours, so the expected text below shows that they
    // are left out and not merely absent.
    auto v = fullViewpoint(FileFormat::bcf_1_0);
    xml::Document document;
    v->writeComponents10(document.addRoot(L"VisualizationInfo").addChild(L"Components"));
    EXPECT_EQ(componentsOf(document),
              "<Components><Component IfcGuid=\"2O2Fr$t4X7Zf8NOew3FL02\" /></Components>");

    Viewpoint read(L"g", kHandle, FileFormat::bcf_1_0);
    // Filled beforehand to tell apart what the reader replaces from what it leaves alone. The old
    // id has to go with the old GUID, or the two lists would name different components.
    read.SelectionGuids = {L"earlier"};
    read.SelectionIds = {99};
    read.DefaultVisibility = false;
    // Component "b" says Visible="false" and is still taken as selected, and it does not become an
    // exception: this dialect's reader looks at the GUID alone.
    read.readComponents10(visualization("<Components><Component IfcGuid=\"a\"/><Component IfcGuid=\"b\" "
                                        "Visible=\"false\"/></Components>"));
    EXPECT_EQ(read.SelectionGuids, (std::vector<std::wstring>{L"a", L"b"}));
    EXPECT_TRUE(read.SelectionIds.empty());
    EXPECT_FALSE(read.DefaultVisibility); // untouched
    EXPECT_TRUE(read.ExceptionGuids.empty());

    // Without a "Components" element the reader changes nothing, so the two GUIDs from the
    // previous read are still there. An element that is present but has a component without
    // IfcGuid raises an error instead.
    read.readComponents10(visualization("<Other/>"));
    EXPECT_EQ(read.SelectionGuids.size(), 2u);
    EXPECT_THROW(read.readComponents10(visualization("<Components><Component/></Components>")), xml::Error);
}

// ---- BCF 2.0 ----

TEST_F(Visualization, Bcf20ComponentsMergeSelectionExceptionsAndColours)
{
    const std::wstring a = ifcGuid(1), b = ifcGuid(2), c = ifcGuid(3), d = ifcGuid(4);
    // Each case is written, compared with the expected text, and read back. When visible is the
    // default, "Visible" appears only on exceptions; when hidden is the default, every component
    // carries it. The reason is that a component without the attribute counts as visible when
    // read, so a hidden one has to say so.
    const struct {
        const char* name;
        bool defaultVisibility;
        std::vector<std::wstring> selection, exceptions, coloured;
        std::string expected; // empty: not compared
    } cases[] = {
        {"visible by default", true, {b}, {a}, {c},
         "<Components><Component IfcGuid=\"2O2Fr$t4X7Zf8NOew3FL01\" Visible=\"false\" />"
         "<Component IfcGuid=\"2O2Fr$t4X7Zf8NOew3FL02\" Selected=\"true\" />"
         "<Component IfcGuid=\"2O2Fr$t4X7Zf8NOew3FL03\" Color=\"FFFF0000\" /></Components>"},
        {"hidden by default", false, {b}, {a}, {c},
         "<Components><Component IfcGuid=\"2O2Fr$t4X7Zf8NOew3FL01\" Selected=\"false\" Visible=\"true\" />"
         "<Component IfcGuid=\"2O2Fr$t4X7Zf8NOew3FL02\" Selected=\"true\" Visible=\"false\" />"
         "<Component IfcGuid=\"2O2Fr$t4X7Zf8NOew3FL03\" Visible=\"false\" Color=\"FFFF0000\" /></Components>"},
        // The first component gives readers the default: a visible one leads.
        {"hidden by default, the exception sorting last", false, {a}, {c}, {},
         "<Components><Component IfcGuid=\"2O2Fr$t4X7Zf8NOew3FL03\" Selected=\"false\" Visible=\"true\" />"
         "<Component IfcGuid=\"2O2Fr$t4X7Zf8NOew3FL01\" Selected=\"true\" Visible=\"false\" /></Components>"},
        {"one component for everything", false, {a}, {a}, {a},
         "<Components><Component IfcGuid=\"2O2Fr$t4X7Zf8NOew3FL01\" Selected=\"true\" Visible=\"true\" "
         "Color=\"FFFF0000\" /></Components>"},
        {"nothing", true, {}, {}, {}, "<Components />"},
        // Read back only: hidden components among selected ones, either default.
        {"hidden among selected", true, {a, d}, {b, c}, {}, ""},
        {"shown among hidden selected and coloured", false, {a}, {c, d}, {b}, ""},
    };
    for (const auto& t : cases) {
        SCOPED_TRACE(t.name);
        Viewpoint v(L"g", kHandle, FileFormat::bcf_2_0);
        v.DefaultVisibility = t.defaultVisibility;
        v.SelectionGuids = t.selection;
        v.ExceptionGuids = t.exceptions;
        // An empty list must not be stored: it would leave a colour without components in the map.
        // No component in the file could carry that colour, so the comparison of the two maps at
        // the end would fail.
        if (!t.coloured.empty())
            v.Coloring[rgba(255, 0, 0, 255)] = t.coloured;
        xml::Document document;
        v.writeComponents20(document.addRoot(L"VisualizationInfo").addChild(L"Components"), false);
        if (!t.expected.empty())
            EXPECT_EQ(componentsOf(document), t.expected);

        // Every component reads back as it was meant.
        Viewpoint read(L"g", kHandle, FileFormat::bcf_2_0);
        // The saved text is parsed again, so the check covers the file form and not just the nodes
        // in memory. In the case "nothing" the empty element tells no default, and the comparison
        // holds because a new viewpoint already starts as visible.
        read.readComponents20(visualization(componentsOf(document)), false);
        EXPECT_EQ(read.DefaultVisibility, t.defaultVisibility);
        // The file lists components in its own order, by GUID and with a visible one first where
        // needed, not in the order of the original lists. Both sides are sorted so that only the
        // content counts.
        const auto sorted = [](std::vector<std::wstring> guids) {
            std::sort(guids.begin(), guids.end());
            return guids;
        };
        EXPECT_EQ(sorted(read.ExceptionGuids), sorted(t.exceptions));
        EXPECT_EQ(sorted(read.SelectionGuids), sorted(t.selection));
        EXPECT_EQ(read.Coloring, v.Coloring);
    }
}

TEST_F(Visualization, Bcf20ComponentsOrderedByGuidAndLaterColourWins)
{
    Viewpoint v(L"g", kHandle, FileFormat::bcf_2_0);
    // The order is by character code: "B" (66), "a" (97), "b" (98). "b" and "B" stay two
    // components, because upper and lower case are different digits in an IFC GUID.
    v.SelectionGuids = {L"b", L"B", L"a"};
    v.Coloring[rgba(1, 0, 0, 255)] = {L"a"};
    // A component has room for one "Color" attribute. The colours are taken in ascending number,
    // 0xFF000001 and then 0xFF000002, so the second overwrites the first and the text is FF020000.
    v.Coloring[rgba(2, 0, 0, 255)] = {L"a"};
    xml::Document document;
    v.writeComponents20(document.addRoot(L"VisualizationInfo").addChild(L"Components"), false);
    EXPECT_EQ(componentsOf(document),
              "<Components><Component IfcGuid=\"B\" Selected=\"true\" />"
              "<Component IfcGuid=\"a\" Selected=\"true\" Color=\"FF020000\" />"
              "<Component IfcGuid=\"b\" Selected=\"true\" /></Components>");
}

// An explicit Visible="true" on the first component means that the file lists visible components,
// so the default is hidden. If it is "false" or absent, the default is visible. Exceptions are
// then the components whose own visibility differs from that default, and a missing attribute
// counts as visible.
TEST_F(Visualization, Bcf20ReaderTakesTheDefaultFromTheFirstComponentAndEachExceptionFromItsOwnVisibility)
{
    using Guids = std::vector<std::wstring>;
    // In the first case "a" is visible, so the default is hidden; "a" and "c" are exceptions and
    // "b" equals the default. In the case without IfcGuid, the first child still sets the default
    // although it is not listed itself; otherwise "b", which has no Visible, would have made the
    // default visible. That case also shows that the name of the child element does not matter.
    const struct {
        const char* name;
        std::string components;
        bool bimcollab;
        bool defaultVisibility;
        Guids exceptions, selection;
    } cases[] = {
        {"first visible, a later one hidden",
         "<Component IfcGuid=\"a\" Visible=\"true\"/><Component IfcGuid=\"b\" Visible=\"false\"/>"
         "<Component IfcGuid=\"c\"/>",
         false, false, {L"a", L"c"}, {}},
        {"first hidden", "<Component IfcGuid=\"a\" Visible=\"FALSE\" Selected=\"1\"/><Component IfcGuid=\"b\"/>",
         false, true, {L"a"}, {L"a"}},
        // Selected components around hidden ones, as other tools write them.
        {"first without Visible",
         "<Component IfcGuid=\"a\" Selected=\"true\"/><Component IfcGuid=\"b\" Visible=\"false\" "
         "Selected=\"false\"/><Component IfcGuid=\"c\" Visible=\"false\"/><Component IfcGuid=\"d\" "
         "Selected=\"true\"/>",
         false, true, {L"b", L"c"}, {L"a", L"d"}},
        {"child without IfcGuid skipped", "<Component Visible=\"true\"/><Other IfcGuid=\"b\" Selected=\"true\"/>",
         false, false, {L"b"}, {L"b"}},
        {"issue service: listed are visible", "<Component IfcGuid=\"a\" Visible=\"false\"/><Component IfcGuid=\"b\"/>",
         true, false, {L"a", L"b"}, {}},
    };
    for (const auto& t : cases) {
        SCOPED_TRACE(t.name);
        Viewpoint v(L"g", kHandle, FileFormat::bcf_2_0);
        // Starts from the opposite of the expected value, so a reader that forgot to set the
        // default would fail in each case.
        v.DefaultVisibility = !t.defaultVisibility;
        // Leftovers of an earlier read. The reader has to clear the ids, selection and colours
        // even when the new components mention none of them, or the view would mix two files.
        v.ExceptionIds = {42};
        v.SelectionGuids = {L"earlier"};
        v.Coloring[5] = {L"earlier"};
        v.readComponents20(visualization("<Components>" + t.components + "</Components>"), t.bimcollab);
        EXPECT_EQ(v.DefaultVisibility, t.defaultVisibility);
        EXPECT_EQ(v.ExceptionGuids, t.exceptions);
        EXPECT_TRUE(v.ExceptionIds.empty());
        EXPECT_EQ(v.SelectionGuids, t.selection);
        EXPECT_TRUE(v.Coloring.empty());
    }
}

TEST_F(Visualization, Bcf20ReaderGroupsColoursAndRejectsBadBooleans)
{
    Viewpoint v(L"g", kHandle, FileFormat::bcf_2_0);
    // "FF00FF00" and "00FF00" are the same number, because six digits mean opaque. Components "a"
    // and "b" therefore end up in one list, in file order.
    v.readComponents20(visualization("<Components><Component IfcGuid=\"a\" Color=\"FF00FF00\"/>"
                                     "<Component IfcGuid=\"b\" Color=\"00FF00\"/>"
                                     "<Component IfcGuid=\"c\" Color=\"80FF0000\"/></Components>"),
                       false);
    const std::map<uint32_t, std::vector<std::wstring>> expected = {{rgba(0, 255, 0, 255), {L"a", L"b"}},
                                                                     {rgba(255, 0, 0, 128), {L"c"}}};
    EXPECT_EQ(v.Coloring, expected);

    // Booleans are strict where colours are lenient: "yes" raises an error. Accepted forms seen in
    // these tests are true and false in either case, and 1.
    EXPECT_THROW(v.readComponents20(visualization("<Components><Component IfcGuid=\"a\" Selected=\"yes\"/>"
                                                  "</Components>"),
                                    false),
                 vcl::ConvertError);
    // An attribute that is there but empty is not the same as a missing one. Missing means
    // visible; empty is a text that cannot be converted.
    EXPECT_THROW(v.readComponents20(visualization("<Components><Component IfcGuid=\"a\" Visible=\"\"/>"
                                                  "</Components>"),
                                    false),
                 vcl::ConvertError);
}

TEST_F(Visualization, Bcf20EmptyOrMissingComponentsByDialect)
{
    loadModel(3);
    host::state().objects[2].represented = false; // still hidden: no filter on geometry

    // With no component to take the default from, the standard dialect keeps the value the
    // viewpoint had, here false, and makes no exceptions.
    Viewpoint standard(L"g", kHandle, FileFormat::bcf_2_0);
    standard.DefaultVisibility = false;
    standard.readComponents20(visualization("<Components/>"), false);
    EXPECT_FALSE(standard.DefaultVisibility);
    EXPECT_TRUE(standard.ExceptionGuids.empty());

    // For the service the listed components are the visible ones, so an empty list means that
    // nothing is shown. The reader expresses this as a visible default with every object of the
    // model as an exception, which is why it needs the host's object list.
    Viewpoint service(L"g", kHandle, FileFormat::bcf_2_0_bimcollab);
    service.readComponents20(visualization("<Components/>"), true);
    EXPECT_TRUE(service.DefaultVisibility);
    EXPECT_EQ(service.ExceptionIds, (std::vector<uint64_t>{1, 2, 3}));
    EXPECT_EQ(service.ExceptionGuids, (std::vector<std::wstring>{ifcGuid(1), ifcGuid(2), ifcGuid(3)}));

    // A missing element differs from an empty one: nothing is read and the viewpoint keeps its
    // content, in the service dialect too.
    Viewpoint missing(L"g", kHandle, FileFormat::bcf_2_0_bimcollab);
    missing.SelectionGuids = {L"kept"};
    missing.readComponents20(visualization("<Other/>"), true);
    EXPECT_EQ(missing.SelectionGuids, (std::vector<std::wstring>{L"kept"}));
    EXPECT_TRUE(missing.ExceptionGuids.empty());

    // An older host without the functions: nothing to hide by id.
    host::reset();
    // Names the functions that the lookup is to withhold. This has to be set after the reset,
    // which would wipe it, and before the host is bound again, so that binding meets the gaps.
    host::state().missing = {"get_all_objects", "get_object_info2"};
    resetHostApiForTests();
    bindHostApi(host::lookup);
    Viewpoint old(L"g", kHandle, FileFormat::bcf_2_0_bimcollab);
    old.readComponents20(visualization("<Components/>"), true);
    // Reading must get through without the object list and leave the exceptions empty, rather than
    // fail on a function that is not there.
    EXPECT_TRUE(old.ExceptionIds.empty());
    EXPECT_TRUE(old.ExceptionGuids.empty());
}

// ---- BCF 2.1 ----

TEST_F(Visualization, Bcf21ComponentsWritten)
{
    // Hints and visibility are written even for an empty viewpoint, while an empty selection or
    // colouring leaves no element behind.
    Viewpoint empty(L"g", kHandle, FileFormat::bcf_2_1);
    xml::Document document;
    xml::Node components = document.addRoot(L"VisualizationInfo").addChild(L"Components");
    empty.writeViewSetupHints(components);
    empty.writeSelection(components);
    empty.writeVisibility(components, false);
    empty.writeColoring(components);
    EXPECT_EQ(componentsOf(document),
              "<Components><ViewSetupHints SpacesVisible=\"false\" SpaceBoundariesVisible=\"false\" "
              "OpeningsVisible=\"false\" /><Visibility DefaultVisibility=\"true\" /></Components>");

    auto full = fullViewpoint(FileFormat::bcf_2_1);
    full->OpeningsVisible = true;
    xml::Document fullDocument;
    // The variable now refers to a node of the second document. The first one is finished and has
    // been compared already.
    components = fullDocument.addRoot(L"VisualizationInfo").addChild(L"Components");
    // The writers each add their own element in the order of the calls, so the calls must follow
    // the order wanted in the file: hints, selection, visibility, colours.
    full->writeViewSetupHints(components);
    full->writeSelection(components);
    full->writeVisibility(components, false);
    full->writeColoring(components);
    EXPECT_EQ(componentsOf(fullDocument),
              "<Components><ViewSetupHints SpacesVisible=\"true\" SpaceBoundariesVisible=\"false\" "
              "OpeningsVisible=\"true\" />"
              "<Selection><Component IfcGuid=\"2O2Fr$t4X7Zf8NOew3FL02\" /></Selection>"
              "<Visibility DefaultVisibility=\"true\"><Exceptions>"
              "<Component IfcGuid=\"2O2Fr$t4X7Zf8NOew3FL03\" /></Exceptions></Visibility>"
              // Colours in the order of their numbers (alpha is the top byte).
              "<Coloring><Color Color=\"800000FF\"><Component IfcGuid=\"2O2Fr$t4X7Zf8NOew3FL05\" />"
              "<Component IfcGuid=\"2O2Fr$t4X7Zf8NOew3FL06\" /></Color>"
              "<Color Color=\"FFFF0000\"><Component IfcGuid=\"2O2Fr$t4X7Zf8NOew3FL04\" /></Color>"
              "</Coloring></Components>");
}

TEST_F(Visualization, Bcf21ReadersKeepWhatTheFileLeavesOut)
{
    Viewpoint v(L"g", kHandle, FileFormat::bcf_2_1);
    // Each value differs from what a new viewpoint has, so the checks below can tell a value that
    // was kept from one that was reset.
    v.DefaultVisibility = false;
    v.ExceptionGuids = {L"kept"};
    v.SpacesVisible = true;
    v.SelectionGuids = {L"first"};
    v.Coloring[rgba(255, 0, 0, 255)] = {L"old"};
    v.Coloring[rgba(0, 255, 0, 255)] = {L"green"};
    v.readVisualization(visualization("<Components>"
                                      "<ViewSetupHints OpeningsVisible=\"true\"/>"
                                      "<Selection><Component IfcGuid=\"s\"/></Selection>"
                                      "<Visibility><Exceptions><Component IfcGuid=\"x\"/></Exceptions></Visibility>"
                                      "<Coloring><Color Color=\"FF0000\"><Component IfcGuid=\"r1\"/></Color>"
                                      "<Color Color=\"FFFF0000\"><Component IfcGuid=\"r2\"/>"
                                      "<Component IfcGuid=\"r3\"/></Color></Coloring>"
                                      "</Components>"),
                        FileFormat::bcf_2_1);
    EXPECT_TRUE(v.SpacesVisible);  // absent attribute
    EXPECT_TRUE(v.OpeningsVisible);
    EXPECT_FALSE(v.DefaultVisibility); // no DefaultVisibility: visibility untouched
    // The file does list the exception "x", but without DefaultVisibility it cannot be said
    // whether "x" is shown or hidden. The whole visibility part is skipped, and the old list stays
    // with the old default.
    EXPECT_EQ(v.ExceptionGuids, (std::vector<std::wstring>{L"kept"}));
    // This reader adds to the selection, unlike the BCF 1.0 and 2.0 readers, which replace it.
    // Whoever reads into a used viewpoint gets both lists.
    EXPECT_EQ(v.SelectionGuids, (std::vector<std::wstring>{L"first", L"s"}));
    // The same colour twice: the second list replaces the first; others stay.
    const std::map<uint32_t, std::vector<std::wstring>> expected = {{rgba(255, 0, 0, 255), {L"r2", L"r3"}},
                                                                     {rgba(0, 255, 0, 255), {L"green"}}};
    EXPECT_EQ(v.Coloring, expected);

    // With the default given, the exceptions are replaced by "y" instead of extended.
    v.ExceptionIds = {77};
    v.readVisibility(visualization("<Components><Visibility DefaultVisibility=\"true\"><Exceptions>"
                                   "<Component IfcGuid=\"y\"/></Exceptions></Visibility></Components>"));
    EXPECT_TRUE(v.DefaultVisibility);
    EXPECT_EQ(v.ExceptionGuids, (std::vector<std::wstring>{L"y"}));
    EXPECT_TRUE(v.ExceptionIds.empty()); // the old ids named other GUIDs
}

TEST_F(Visualization, Bcf21ReadersRaiseOnMissingRequiredAttributes)
{
    // Each body lacks one attribute that has no sensible substitute: the GUID of a selected,
    // excepted or coloured component, or the colour itself. BCF 2.0 differs here, since its reader
    // skips a component without a GUID.
    const char* bodies[] = {
        "<Components><Selection><Component/></Selection></Components>",
        "<Components><Visibility DefaultVisibility=\"false\"><Exceptions><Component/></Exceptions></Visibility>"
        "</Components>",
        "<Components><Coloring><Color Color=\"FF0000\"><Component/></Color></Coloring></Components>",
        "<Components><Coloring><Color><Component IfcGuid=\"a\"/></Color></Coloring></Components>",
    };
    for (const char* body : bodies) {
        // A fresh viewpoint for each body, because a read that raises may already have changed
        // part of it.
        Viewpoint v(L"g", kHandle, FileFormat::bcf_2_1);
        EXPECT_THROW(v.readVisualization(visualization(body), FileFormat::bcf_2_1), xml::Error) << body;
    }
    Viewpoint v(L"g", kHandle, FileFormat::bcf_2_1);
    // A hint may be absent, but when present it must be a boolean, and the error is then one of
    // conversion and not of XML.
    EXPECT_THROW(v.readVisualization(visualization("<Components><ViewSetupHints SpacesVisible=\"maybe\"/>"
                                                   "</Components>"),
                                     FileFormat::bcf_2_1),
                 vcl::ConvertError);
}

// ---- the whole file ----

TEST_F(Visualization, FileRootAndElementOrderByFormat)
{
    // The dialects differ in the document element as well as in the order: 2.0 writes no Guid
    // there, 1.0 no schema attributes, and the pictures are in "Bitmaps" for 2.0 but in "Bitmap"
    // for the other two.
    const struct {
        int code;
        const char* root;
        std::vector<std::wstring> elements;
    } cases[] = {
        {FileFormat::bcf_1_0, "<VisualizationInfo Guid=\"0a6b1c2d-3e4f-4a5b-8c6d-7e8f9a0b1c2d\">",
         {L"Components", L"PerspectiveCamera", L"Lines", L"ClippingPlanes", L"Bitmap"}},
        {FileFormat::bcf_2_0,
         "<VisualizationInfo xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\" "
         "xsi:noNamespaceSchemaLocation=\"https://github.com/buildingSMART/BCF-XML/blob/release_2_0/Schemas/"
         "visinfo.xsd\">",
         {L"Components", L"PerspectiveCamera", L"Lines", L"ClippingPlanes", L"Bitmaps"}},
        {FileFormat::bcf_2_1,
         "<VisualizationInfo Guid=\"0a6b1c2d-3e4f-4a5b-8c6d-7e8f9a0b1c2d\" "
         "xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\" "
         "xsi:noNamespaceSchemaLocation=\"https://github.com/buildingSMART/BCF-XML/blob/release_2_1/Schemas/"
         "visinfo.xsd\">",
         {L"Components", L"PerspectiveCamera", L"Lines", L"ClippingPlanes", L"Bitmap"}},
    };
    for (const auto& t : cases) {
        SCOPED_TRACE(t.code);
        auto v = fullViewpoint(t.code);
        const xml::Document document = v->writeVisualization(t.code, false);
        const std::string text = document.save();
        // A search from the back that may start only at position 0 asks whether the text begins
        // with the declaration. It returns 0 if so and npos otherwise.
        EXPECT_EQ(text.rfind("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n", 0), 0u);
        // The expected root includes the closing bracket, so an extra or reordered attribute makes
        // the search fail too.
        EXPECT_NE(text.find(t.root), std::string::npos) << text;
        EXPECT_EQ(topElements(document), t.elements);
    }

    // Nothing but a camera: 1.0 keeps its empty "Components", 2.0 has none
    // (its schema wants a component in it), 2.1 only hints and visibility.
    Viewpoint bare(L"0a6b1c2d-3e4f-4a5b-8c6d-7e8f9a0b1c2d", kHandle, FileFormat::bcf_2_1);
    // The viewpoint was made as 2.1 but is written in three dialects: the code passed in decides
    // the form, not the viewpoint's own format.
    EXPECT_EQ(topElements(bare.writeVisualization(FileFormat::bcf_1_0, false)),
              (std::vector<std::wstring>{L"Components", L"PerspectiveCamera"}));
    EXPECT_EQ(topElements(bare.writeVisualization(FileFormat::bcf_2_0, false)),
              (std::vector<std::wstring>{L"PerspectiveCamera"}));
    EXPECT_EQ(componentsOf(bare.writeVisualization(FileFormat::bcf_2_1, false)),
              "<Components><ViewSetupHints SpacesVisible=\"false\" SpaceBoundariesVisible=\"false\" "
              "OpeningsVisible=\"false\" /><Visibility DefaultVisibility=\"true\" /></Components>");
}

TEST_F(Visualization, RoundTripThroughAZipArchivePerFormat)
{
    TempFolder temp;
    for (int code : {FileFormat::bcf_1_0, FileFormat::bcf_2_0, FileFormat::bcf_2_1}) {
        SCOPED_TRACE(code);
        container->fileFormat = code; // same format: nothing is normalised
        // One archive per format, so that no round trip reads what another one wrote.
        const std::wstring path = temp.file(L"archiv-" + std::to_wstring(code) + L".bcf");
        auto written = fullViewpoint(FileFormat::none);
        if (code == FileFormat::bcf_2_0) {
            // As read from a 2.0 file (nothing normalised), in the one form
            // that 2.0 keeps whole: every listed component visible.
            written->Format = code;
            // This default goes with the list below: components 2 to 6 are all those the viewpoint
            // mentions, each is an exception to "hidden", and so each is written as visible. The
            // list is in GUID order, which lets the comparison after reading work without sorting.
            written->DefaultVisibility = false;
            written->ExceptionGuids = {ifcGuid(2), ifcGuid(3), ifcGuid(4), ifcGuid(5), ifcGuid(6)};
        }
        {
            // The block ends the writer's life before the archive is opened for reading. The close
            // is checked here, since an archive that was not completed could not be read back.
            FileVLFWriter writer(path, code, L"", true);
            // The entry is written with a backslash and read with a slash below; both spellings
            // have to lead to the same entry of the archive.
            writeViewpointFile(writer, L"topic\\viewpoint.bcfv", *written, code, container->fileFormat);
            ASSERT_TRUE(writer.close());
        }
        FileVLFReader reader(path, code, L"");
        Viewpoint read(written->Guid, kHandle, code);
        ASSERT_TRUE(readViewpointFile(reader, L"topic/viewpoint.bcfv", read, code));

        EXPECT_EQ(read.SelectionGuids, written->SelectionGuids);
        // Compares the first 84 bytes of the cameras bit by bit, with no tolerance. The numbers
        // therefore have to pass through their text form without losing a digit.
        EXPECT_EQ(std::memcmp(&read.Camera, &written->Camera, 84), 0);
        ASSERT_EQ(read.Lines.size(), 1u);
        EXPECT_EQ(read.Lines[0].end[0], 3);
        ASSERT_EQ(read.ClippingPlanes.size(), 1u);
        EXPECT_EQ(read.ClippingPlanes[0].direction[2], -1);
        ASSERT_EQ(read.Bitmaps.size(), 1u);
        EXPECT_EQ(read.Bitmaps[0].reference, L"topic/bitmap_0.png");
        // BCF 1.0 stores only the selection, so the exception and the colours are expected to be
        // gone and the default to be that of a new viewpoint.
        if (code == FileFormat::bcf_1_0) {
            EXPECT_TRUE(read.DefaultVisibility);
            EXPECT_TRUE(read.ExceptionGuids.empty());
            EXPECT_TRUE(read.Coloring.empty());
        } else {
            EXPECT_EQ(read.DefaultVisibility, written->DefaultVisibility);
            EXPECT_EQ(read.ExceptionGuids, written->ExceptionGuids);
            EXPECT_EQ(read.Coloring, written->Coloring);
        }
        if (code == FileFormat::bcf_2_1)
            EXPECT_TRUE(read.SpacesVisible);
    }
}

TEST_F(Visualization, NumbersThatAreNotFiniteAreNeverWrittenAndStillRead)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    auto v = fullViewpoint(FileFormat::bcf_2_1);
    // One bad number in each kind of element with coordinates or sizes: camera, line, clipping
    // plane and bitmap. Each could go through its own path in the writer.
    v->Camera.viewPoint[0] = nan;
    v->Camera.direction[1] = -inf;
    v->Lines[0].start[2] = inf;
    v->ClippingPlanes[0].location[0] = nan;
    v->Bitmaps[0].height = nan;
    auto orthogonal = fullViewpoint(FileFormat::bcf_2_1);
    // A field of view of 0 makes the camera orthogonal, so its scale is what gets written. The
    // reciprocal of 1e-320 would be about 1e320, above the largest double of about 1.8e308, hence
    // infinite.
    orthogonal->Camera.fieldOfView = 0;
    orthogonal->Camera.scale = 1e-320; // its reciprocal is infinite
    for (Viewpoint* view : {v.get(), orthogonal.get()}) {
        const std::string bytes = view->writeVisualization(FileFormat::bcf_2_1, false).save();
        // Searches with the bracket that ends a start tag in front, so the words are found only
        // where an element's text begins. Without it, the same letters in a name or GUID would
        // count as a hit.
        for (const char* word : {"NAN", "INF", "nan", "inf"})
            EXPECT_EQ(bytes.find(std::string(">") + word), std::string::npos) << word << "\n" << bytes;
    }

    // Texts that other writers use for such values read as 0; the rest of
    // the file is read as usual.
    const std::string point = "<X>NaN</X><Y>-INF</Y><Z>Infinity</Z>";
    Viewpoint read(L"g", kHandle, FileFormat::bcf_2_1);
    // The bad texts are mixed with proper numbers in neighbouring elements. The checks below look
    // at both, to show that a value read as 0 does not disturb what follows it.
    read.readVisualization(
        visualization("<PerspectiveCamera><CameraViewPoint>" + point +
                      "</CameraViewPoint><CameraDirection><X>1</X><Y>0</Y><Z>0</Z></CameraDirection>"
                      "<CameraUpVector><X>0</X><Y>0</Y><Z>1</Z></CameraUpVector><FieldOfView>NaN</FieldOfView>"
                      "</PerspectiveCamera><Lines><Line><StartPoint>" + point +
                      "</StartPoint><EndPoint><X>1</X><Y>2</Y><Z>3</Z></EndPoint></Line></Lines>"
                      "<ClippingPlanes><ClippingPlane><Location>" + point +
                      "</Location><Direction><X>0</X><Y>0</Y><Z>1</Z></Direction></ClippingPlane></ClippingPlanes>"),
        FileFormat::bcf_2_1);
    EXPECT_EQ(read.Camera.viewPoint[0], 0);
    EXPECT_EQ(read.Camera.viewPoint[1], 0);
    EXPECT_EQ(read.Camera.direction[0], 1);
    ASSERT_EQ(read.Lines.size(), 1u);
    EXPECT_EQ(read.Lines[0].start[2], 0);
    EXPECT_EQ(read.Lines[0].end[2], 3);
    ASSERT_EQ(read.ClippingPlanes.size(), 1u);
    EXPECT_EQ(read.ClippingPlanes[0].location[0], 0);
    // The file says Z = 1; the reader turns the direction of a clipping plane around, which gives
    // -1.
    EXPECT_EQ(read.ClippingPlanes[0].direction[2], -1);
}

TEST_F(Visualization, DriversReportOpenAndWriteFailures)
{
    auto v = fullViewpoint(FileFormat::bcf_2_1);
    container->fileFormat = FileFormat::bcf_2_1;

    // The same view is written to a driver that works, one that refuses to open and one that
    // refuses to write, and then read back from memory.
    MemoryWriter writer;
    writeViewpointFile(writer, L"t\\viewpoint.bcfv", *v, FileFormat::bcf_2_1, container->fileFormat);
    EXPECT_EQ(writer.writes, 1); // the whole document in one write
    const std::string bytes = writer.entries[L"t\\viewpoint.bcfv"];
    // The driver must add or change nothing: the entry holds exactly the saved document.
    EXPECT_EQ(bytes, v->writeVisualization(FileFormat::bcf_2_1, false).save());

    MemoryWriter refusesOpen;
    refusesOpen.failOpen = true;
    // Failures of the archive are raised as an int, not as an exception class, so a handler for
    // std::exception does not catch them.
    EXPECT_THROW(writeViewpointFile(refusesOpen, L"x", *v, FileFormat::bcf_2_1, container->fileFormat), int);
    // After a refused open there must be no write, since it would go to whatever entry was current
    // before.
    EXPECT_EQ(refusesOpen.writes, 0);
    MemoryWriter refusesWrite;
    refusesWrite.failWrite = true;
    EXPECT_THROW(writeViewpointFile(refusesWrite, L"x", *v, FileFormat::bcf_2_1, container->fileFormat), int);

    // "broken" is a document that stops before its end tags, to set a damaged entry apart from a
    // missing one.
    MemoryReader reader({{L"good", bytes}, {L"broken", "<VisualizationInfo><Components>"}});
    Viewpoint untouched(L"g", kHandle, FileFormat::bcf_2_1);
    untouched.SelectionGuids = {L"kept"};
    // A missing entry is an ordinary answer, false, and leaves the viewpoint as it was. An entry
    // that exists but cannot be parsed raises an error instead.
    EXPECT_FALSE(readViewpointFile(reader, L"missing", untouched, FileFormat::bcf_2_1));
    EXPECT_EQ(untouched.SelectionGuids, (std::vector<std::wstring>{L"kept"}));
    EXPECT_THROW(readViewpointFile(reader, L"broken", untouched, FileFormat::bcf_2_1), xml::Error);

    // The entry now claims 10 bytes more than it delivers. The reader has to notice the short read
    // itself and raise, although the bytes it did get form a complete document.
    reader.promisedExtra = 10;
    EXPECT_THROW(readViewpointFile(reader, L"good", untouched, FileFormat::bcf_2_1), std::runtime_error);
    // With the true size the same entry reads normally, so the error above came from the size
    // alone. A new viewpoint is used because the old one went through failed reads.
    reader.promisedExtra = 0;
    Viewpoint read(L"g", kHandle, FileFormat::bcf_2_1);
    EXPECT_TRUE(readViewpointFile(reader, L"good", read, FileFormat::bcf_2_1));
    EXPECT_EQ(read.Coloring, v->Coloring);
}

// ---- normalising the visibility against the loaded model ----

TEST_F(Visualization, RebuildSortsRepresentedObjectsByTheStoredVisibility)
{
    loadModel(5);
    // Objects are stored from index 0 and ids start at 1, hence index 3. The object keeps its GUID
    // but has no geometry to show.
    host::state().objects[3].represented = false; // object 4
    Viewpoint v(L"g", kHandle, FileFormat::bcf_2_1);
    v.DefaultVisibility = true;
    v.ExceptionGuids = {ifcGuid(2), ifcGuid(4)};
    v.rebuildVisibilityIds();
    // Every exception whose GUID is in the model gets its id, so 4 is listed. The visible and
    // hidden lists hold represented objects only, so 4 appears in neither: 1, 3 and 5 are visible
    // and 2 is hidden.
    EXPECT_EQ(v.ExceptionIds, (std::vector<uint64_t>{2, 4}));
    EXPECT_EQ(v.VisibleIds, (std::vector<uint64_t>{1, 3, 5}));
    EXPECT_EQ(v.HiddenIds, (std::vector<uint64_t>{2}));

    // The same exceptions now name the visible objects, so the two lists swap. Object 4 stays out
    // again because it is not represented. The lists are built anew and not added to.
    v.DefaultVisibility = false;
    v.rebuildVisibilityIds();
    EXPECT_EQ(v.VisibleIds, (std::vector<uint64_t>{2}));
    EXPECT_EQ(v.HiddenIds, (std::vector<uint64_t>{1, 3, 5}));

    // A captured view, with format none, already has its lists from the model. Neither 9 nor 8
    // exists in the loaded model, so their survival shows that nothing was recomputed.
    Viewpoint captured(kHandle, FileFormat::none);
    captured.VisibleIds = {9};
    captured.HiddenIds = {8};
    captured.rebuildVisibilityIds();
    EXPECT_EQ(captured.VisibleIds, (std::vector<uint64_t>{9}));
    EXPECT_EQ(captured.HiddenIds, (std::vector<uint64_t>{8}));
}

TEST_F(Visualization, AnotherContainerFormatNormalisesAgainstTheModel)
{
    // Five represented objects, one hidden: more visible than hidden.
    loadModel(5);
    container->fileFormat = FileFormat::bcf_2_0;
    // Makes a new viewpoint for each direction, so the second write cannot profit from anything
    // the first one left behind.
    const auto readFromFile = [] {
        auto v = std::make_unique<Viewpoint>(L"0a6b1c2d-3e4f-4a5b-8c6d-7e8f9a0b1c2d", kHandle,
                                             FileFormat::bcf_2_0);
        v->DefaultVisibility = true;
        v->ExceptionGuids = {ifcGuid(4)};
        v->SelectionGuids = {ifcGuid(1)};
        return v;
    };

    auto for21 = readFromFile();
    MemoryWriter writer;
    // The target format differs from the container's, which triggers the normalising. Four objects
    // are visible and one is hidden, so the shorter description is "visible except 4".
    writeViewpointFile(writer, L"a.bcfv", *for21, FileFormat::bcf_2_1, container->fileFormat);
    // This compares the raw bytes with their line ends and indentation, so a change in how the
    // document is laid out breaks it as well.
    EXPECT_NE(writer.entries[L"a.bcfv"].find("<Visibility DefaultVisibility=\"true\">\n      <Exceptions>\n"
                                             "        <Component IfcGuid=\"2O2Fr$t4X7Zf8NOew3FL04\" />\n"
                                             "      </Exceptions>"),
              std::string::npos);
    // Written from the model; the view keeps no id lists of it.
    EXPECT_TRUE(for21->HiddenIds.empty());
    EXPECT_TRUE(for21->VisibleIds.empty());

    container->fileFormat = FileFormat::bcf_2_1;
    auto for20 = readFromFile();
    // For 2.0 the list is turned round: the visible objects 1, 2, 3 and 5 are written, each with
    // Visible="true", and the hidden 4 is left out. A reader takes a hidden default from the first
    // component and so hides everything that is not listed.
    writeViewpointFile(writer, L"b.bcfv", *for20, FileFormat::bcf_2_0, container->fileFormat);
    const xml::Document document = xml::Document::parse(writer.entries[L"b.bcfv"]);
    EXPECT_EQ(componentsOf(document),
              "<Components><Component IfcGuid=\"2O2Fr$t4X7Zf8NOew3FL01\" Selected=\"true\" Visible=\"true\" />"
              "<Component IfcGuid=\"2O2Fr$t4X7Zf8NOew3FL02\" Selected=\"false\" Visible=\"true\" />"
              "<Component IfcGuid=\"2O2Fr$t4X7Zf8NOew3FL03\" Selected=\"false\" Visible=\"true\" />"
              "<Component IfcGuid=\"2O2Fr$t4X7Zf8NOew3FL05\" Selected=\"false\" Visible=\"true\" /></Components>");
    // The viewpoint stays as it was read.
    EXPECT_TRUE(for20->DefaultVisibility);
    EXPECT_EQ(for20->ExceptionGuids, std::vector<std::wstring>{ifcGuid(4)});
    EXPECT_TRUE(for20->ExceptionIds.empty() && for20->VisibleIds.empty() && for20->HiddenIds.empty());

    // Read back as 2.0: object 4 alone is hidden, as it was.
    Viewpoint read(L"g", kHandle, FileFormat::bcf_2_0);
    read.readVisualization(document, FileFormat::bcf_2_0);
    // The file read gives a hidden default with the exceptions 1, 2, 3 and 5. Only the loaded
    // model can tell which object is left over, so the ids have to be rebuilt before the hidden
    // list means anything.
    read.rebuildVisibilityIds();
    EXPECT_EQ(read.HiddenIds, (std::vector<uint64_t>{4}));
}

TEST_F(Visualization, NormalisingWithoutTheViewpointsModelKeepsItsVisibility)
{
    const struct {
        const char* name;
        int objects; // the loaded model: objects 1..n
    } cases[] = {
        {"no model", 0},
        {"a model without the hidden component", 3},
    };
    for (const auto& t : cases) {
        SCOPED_TRACE(t.name);
        // The hidden component is object 4, which neither model contains. Lists rebuilt from them
        // would have no trace of it, so the stored default and exceptions must be written instead.
        loadModel(t.objects);
        container->fileFormat = FileFormat::bcf_2_1;
        Viewpoint v(L"0a6b1c2d-3e4f-4a5b-8c6d-7e8f9a0b1c2d", kHandle, FileFormat::bcf_2_1);
        v.DefaultVisibility = true;
        v.ExceptionGuids = {ifcGuid(4)};
        v.SelectionGuids = {ifcGuid(1)};
        MemoryWriter writer;
        writeViewpointFile(writer, L"a.bcfv", v, FileFormat::bcf_2_0, container->fileFormat);
        EXPECT_TRUE(v.DefaultVisibility);
        EXPECT_EQ(v.ExceptionGuids, (std::vector<std::wstring>{ifcGuid(4)}));
        // "Visible" follows the GUID directly, since with a visible default no "Selected" is
        // written for a component that is not selected. The hidden component is therefore named in
        // the file, not just left out.
        EXPECT_NE(writer.entries[L"a.bcfv"].find("IfcGuid=\"2O2Fr$t4X7Zf8NOew3FL04\" Visible=\"false\""),
                  std::string::npos);
    }
}

namespace {

// What a capture from a model of four objects leaves: object 3 hidden,
// object 1 selected.
void captureThirdHiddenFirstSelected(Viewpoint& captured)
{
    // The id lists and the GUID lists describe the same state twice: ids hold only for the model
    // at the time of capture, while GUIDs stay meaningful for another one. The numbers fit
    // loadModel(4).
    captured.VisibleIds = {1, 2, 4};
    captured.HiddenIds = {3};
    captured.DefaultVisibility = true;
    captured.ExceptionIds = {3};
    captured.ExceptionGuids = {ifcGuid(3)};
    captured.SelectionGuids = {ifcGuid(1)};
}

} // namespace

TEST_F(Visualization, CapturedViewSavedAfterTheModelChangedKeepsWhatItCaptured)
{
    loadModel(4);
    Viewpoint captured(kHandle, FileFormat::none);
    captureThirdHiddenFirstSelected(captured);
    captured.SpacesVisible = true;
    captured.OpeningsVisible = true;
    // Another model: none of the captured ids is one of its objects.
    auto& objects = host::state().objects;
    // The ids become 101 to 104 while the GUIDs stay. A writer that looked up the captured ids
    // would find nothing, although the components themselves are still in the model.
    for (host::Object& object : objects)
        object.id += 100;
    container->fileFormat = FileFormat::bcf_2_0;
    for (const FileFormat format : {FileFormat(FileFormat::bcf_2_1), FileFormat(FileFormat::bcf_2_0)}) {
        SCOPED_TRACE(format.code());
        // Both formats ask for normalising, for different reasons: 2.1 is not the container's
        // format, and 2.0 is, but the view was captured and not read from a 2.0 file.
        ASSERT_TRUE(normalisesVisibility(captured, format, container->fileFormat));
        MemoryWriter writer;
        writeViewpointFile(writer, L"a.bcfv", captured, format, container->fileFormat);
        const std::string& bytes = writer.entries[L"a.bcfv"];
        // An id that the host cannot resolve must not end up as a component with an empty GUID.
        EXPECT_EQ(bytes.find("IfcGuid=\"\""), std::string::npos);
        EXPECT_NE(bytes.find("IfcGuid=\"2O2Fr$t4X7Zf8NOew3FL03\""), std::string::npos);
        // Writing leaves the view unchanged. The second pass of the loop writes the same object,
        // so it depends on this too.
        EXPECT_TRUE(captured.DefaultVisibility);
        EXPECT_EQ(captured.ExceptionGuids, (std::vector<std::wstring>{ifcGuid(3)}));
        EXPECT_TRUE(captured.SpacesVisible);
        EXPECT_TRUE(captured.OpeningsVisible);
        // Only 2.1 has an element for these hints, so the text is not looked for in 2.0.
        if (format.isBcf21())
            EXPECT_NE(bytes.find("SpacesVisible=\"true\""), std::string::npos);
    }
}

TEST_F(Visualization, CapturedViewInABcf20ContainerKeepsItsHiddenComponents)
{
    // A view captured in a document opened from BCF 2.0: object 3 hidden,
    // object 1 selected, so the selected component sorts first.
    loadModel(4);
    // The captured view has no format of its own, so this setting takes part in the decision
    // whether to normalise.
    container->fileFormat = FileFormat::bcf_2_0;
    Viewpoint captured(kHandle, FileFormat::none);
    captureThirdHiddenFirstSelected(captured);
    EXPECT_TRUE(normalisesVisibility(captured, FileFormat::bcf_2_0, container->fileFormat));
    // The container is switched to 2.1 just for this question and back again below, because the
    // write that follows is about 2.0.
    container->fileFormat = FileFormat::bcf_2_1; // 2.1 keeps any mix as it is
    EXPECT_FALSE(normalisesVisibility(captured, FileFormat::bcf_2_1, container->fileFormat));
    container->fileFormat = FileFormat::bcf_2_0;

    MemoryWriter writer;
    writeViewpointFile(writer, L"a.bcfv", captured, FileFormat::bcf_2_0, container->fileFormat);
    Viewpoint read(L"g", kHandle, FileFormat::bcf_2_0);
    MemoryReader reader(writer.entries);
    ASSERT_TRUE(readViewpointFile(reader, L"a.bcfv", read, FileFormat::bcf_2_0));
    // The file names the visible objects 1, 2 and 4. Matching them with the loaded model brings
    // back the hidden 3, which makes the result equal to the capture.
    read.rebuildVisibilityIds();
    EXPECT_EQ(read.HiddenIds, (std::vector<uint64_t>{3}));
    EXPECT_EQ(read.VisibleIds, (std::vector<uint64_t>{1, 2, 4}));
    EXPECT_EQ(read.SelectionGuids, (std::vector<std::wstring>{ifcGuid(1)}));
}

// ---- files for the schema check of scripts/test ----

TEST_F(Visualization, WritesSampleFilesForTheSchemaCheck)
{
    // Six objects cover all GUIDs that fullViewpoint uses, so the normalised file can find every
    // component in the model.
    loadModel(6);
    const fs::path out = fs::path(REMARKON_BCFV_OUT);
    for (const auto& [code, folder] : {std::pair<int, const char*>{FileFormat::bcf_2_0, "2.0"},
                                       std::pair<int, const char*>{FileFormat::bcf_2_1, "2.1"}}) {
        const fs::path dir = out / folder;
        // Old files are removed first: otherwise one that is no longer written would still be
        // checked against the schema and would upset the count at the end.
        fs::remove_all(dir);
        fs::create_directories(dir);

        auto full = fullViewpoint(code);
        Viewpoint bare(L"1b2c3d4e-5f60-4172-8394-a5b6c7d8e9f0", kHandle, code);
        Viewpoint orthogonal(L"2c3d4e5f-6071-4283-9405-b6c7d8e9f0a1", kHandle, code);
        // Gives the schema check a file with the other kind of camera, and with exceptions to a
        // hidden default.
        orthogonal.Camera.fieldOfView = 0;
        orthogonal.Camera.scale = 0.25;
        orthogonal.DefaultVisibility = false;
        orthogonal.ExceptionGuids = {ifcGuid(1), ifcGuid(2)};
        // Normalised against the model, as for another container format.
        auto normalised = fullViewpoint(code);
        // The files get different GUIDs, since this view is otherwise a copy of the first one.
        normalised->Guid = L"3d4e5f60-7182-4394-a5b6-c7d8e9f0a1b2";
        // The second argument asks for the visibility to be taken from the loaded model instead of
        // from the stored exceptions; the other files pass false.
        const std::string normalisedBytes = normalised->writeVisualization(code, true).save();

        const std::pair<const char*, std::string> files[] = {
            {"full.bcfv", full->writeVisualization(code, false).save()},
            {"bare.bcfv", bare.writeVisualization(code, false).save()},
            {"orthogonal.bcfv", orthogonal.writeVisualization(code, false).save()},
            {"normalised.bcfv", normalisedBytes},
        };
        for (const auto& [name, bytes] : files)
            writeBytes(dir / name, bytes);
        // Counts what is really in the folder, so a file that could not be written shows up here.
        EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator()), 4);
    }
}

// ---- the sample archives of other tools ----

class VisualizationSamples : public Visualization {
protected:
    void SetUp() override
    {
        // The skip leaves SetUp at once, before the host is bound. GoogleTest then omits the test
        // body but still calls TearDown, which needs nothing from the base SetUp.
        if (!fs::is_directory(fs::path(REMARKON_TESTDATA) / "bcf-xml" / "cases"))
            GTEST_SKIP() << "the BCF sample archives are not beside the project";
        Visualization::SetUp();
    }

    static std::wstring archive(const std::string& relative)
    {
        return (fs::path(REMARKON_TESTDATA) / "bcf-xml" / "cases" / relative).wstring();
    }

    // Reads the visualization entry whose name holds `part` (the first one).
    static std::unique_ptr<Viewpoint> readSample(const std::wstring& path, const std::wstring& part, FileFormat format)
    {
        FileVLFReader reader(path, format, L"");
        std::vector<std::wstring> names;
        reader.listEntries(names);
        // The length is tested before the ending is cut off: size() is unsigned, so for a shorter
        // name the subtraction would wrap round and substr would throw.
        for (const auto& name : names)
            if (name.find(part) != std::wstring::npos && name.size() > 5 && name.substr(name.size() - 5) == L".bcfv") {
                auto v = std::make_unique<Viewpoint>(L"g", kHandle, format);
                EXPECT_TRUE(readViewpointFile(reader, name, *v, format));
                return v;
            }
        // Records the failure and still returns an empty viewpoint, because the callers use the
        // result without testing the pointer. A fatal assertion is no choice here, as those need a
        // function that returns void.
        ADD_FAILURE() << "no visualization entry";
        return std::make_unique<Viewpoint>(L"g", kHandle, format);
    }
};

TEST_F(VisualizationSamples, Bcf21MaximumInformation)
{
    const auto v = readSample(archive("v2.1/Markup/MaximumInformation/MaximumInformation.bcf"),
                              L"Viewpoint_9a4a1878", FileFormat::bcf_2_1);
    EXPECT_EQ(v->SelectionGuids.size(), 5u);
    EXPECT_EQ(v->SelectionGuids.front(), L"0cSRUx$EX1NRjqiKcYQ$a0");
    EXPECT_TRUE(v->DefaultVisibility);
    EXPECT_EQ(v->ExceptionGuids.size(), 5u);
    EXPECT_TRUE(v->OpeningsVisible);
    EXPECT_FALSE(v->SpacesVisible);
    // Stops the test unless there is exactly one colour, since the next lines use the first
    // element of the map.
    ASSERT_EQ(v->Coloring.size(), 1u);
    EXPECT_EQ(v->Coloring.begin()->first, rgba(0x34, 0x98, 0xDB, 255));
    EXPECT_EQ(v->Coloring.begin()->second.size(), 4u);
    EXPECT_EQ(v->Camera.fieldOfView, 60);
    // Compared with a tolerance of four units in the last place, where the round trip above
    // demands equal bits: this number was written by another program.
    EXPECT_DOUBLE_EQ(v->Camera.viewPoint[0], -48.974571228027344);
}

TEST_F(VisualizationSamples, Bcf20VisibilityColoursAndBitmapsByDialect)
{
    const auto maximum = readSample(archive("v2.0/Markup/MaximumInformation/MaximumInformation.bcfzip"),
                                    L"Viewpoint_21dd4807", FileFormat::bcf_2_0);
    EXPECT_EQ(maximum->SelectionGuids.size(), 4u);
    // Nothing in this file is hidden, so a visible default without exceptions is expected.
    EXPECT_TRUE(maximum->DefaultVisibility);
    EXPECT_TRUE(maximum->ExceptionGuids.empty());

    const auto invisibleWall = readSample(archive("v2.0/Visualization/SingleInvisibleWall/SingleInvisibleWall.bcfzip"),
                                          L"viewpoint", FileFormat::bcf_2_0);
    // The only component is hidden; being the first one, it makes the default visible and is
    // itself the exception.
    EXPECT_TRUE(invisibleWall->DefaultVisibility);
    EXPECT_EQ(invisibleWall->ExceptionGuids, (std::vector<std::wstring>{L"1E8YkwPMfB$h99jtn_uAjI"}));

    const auto coloured = readSample(archive("v2.0/Visualization/ComponentColoring/ComponentColoring.bcfzip"),
                                     L"viewpoint", FileFormat::bcf_2_0);
    // Here the coloured component is marked as visible, so the default is hidden and the component
    // appears both as an exception and under its colour.
    EXPECT_FALSE(coloured->DefaultVisibility);
    EXPECT_EQ(coloured->ExceptionGuids, (std::vector<std::wstring>{L"1mrgg_O_bBBv_tvdtVwK59"}));
    const std::map<uint32_t, std::vector<std::wstring>> green = {{rgba(0, 255, 0, 255), {L"1mrgg_O_bBBv_tvdtVwK59"}}};
    EXPECT_EQ(coloured->Coloring, green);

    const std::wstring bitmapArchive = archive("v2.0/Visualization/Bitmap/Bitmap.bcfzip");
    EXPECT_EQ(readSample(bitmapArchive, L"viewpoint", FileFormat::bcf_2_0)->Bitmaps.size(), 1u);
    // The same entry is read twice and only the dialect differs: the service's form ignores the
    // bitmap that the standard form reads.
    EXPECT_EQ(readSample(bitmapArchive, L"viewpoint", FileFormat::bcf_2_0_bimcollab)->Bitmaps.size(), 0u);
}

TEST_F(VisualizationSamples, EveryVisualizationFileOfTheSamplesReads)
{
    int files = 0;
    for (const auto& [folder, format] : {std::pair<const char*, int>{"v2.0", FileFormat::bcf_2_0},
                                         std::pair<const char*, int>{"v2.1", FileFormat::bcf_2_1}}) {
        for (const auto& entry : fs::recursive_directory_iterator(fs::path(REMARKON_TESTDATA) / "bcf-xml" /
                                                                  "cases" / folder)) {
            if (!entry.is_regular_file())
                continue;
            // Every regular file below the folder is opened as an archive, whatever its extension.
            FileVLFReader reader(entry.path().wstring(), format, L"");
            std::vector<std::wstring> names;
            reader.listEntries(names);
            for (const auto& name : names) {
                if (name.size() < 5 || name.substr(name.size() - 5) != L".bcfv")
                    continue;
                ++files;
                Viewpoint v(L"g", kHandle, format);
                // The outer check catches an exception and lets the loop go on, so one run reports
                // all entries that cannot be read, each with the path of its archive.
                EXPECT_NO_THROW(EXPECT_TRUE(readViewpointFile(reader, name, v, format)))
                    << entry.path().string();
            }
        }
    }
    // Guards against a pass without any work: with empty folders the loops above would check
    // nothing and report no failure.
    EXPECT_GT(files, 40);
}
