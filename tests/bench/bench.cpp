// The exchange benchmark: builds a synthetic BCF 2.1 archive of N topics and
// times the plugin's own paths over it (the issue-server import, the BCF 2.1
// export, the own container's save and read, sorting by each column, the
// export again with every view written from a large model) against
// floors measured with the same zip library: inflating the entries that are
// read (every entry of the imported archive; those that the container read
// opens), deflating the bytes of the file that is written. Each floor runs in
// the same process but the container read's, which runs in a fresh one, in
// a heap that the steps before it have not left in holes. The read runs
// twice: here, after the import, export and save, and in a fresh process as
// a host just started would run it, which is the figure to compare across
// topic counts: here, a small read finds the blocks the save freed and pays
// for no new memory. Every box is answered by a script; a box that shows up
// is reported, because a failed step would otherwise look fast.
//
//   remarkon_bench.exe N FOLDER [import|window] [full] [one-thread]   prints one
//   table row per operation; with "import" it stops after the import, with
//   "window" it goes on from the import to the topics window; with "full" each
//   snapshot is a 1920 x 1080 capture instead of a picture of about 30 KB;
//   with "one-thread" the process runs on one processor, as on a host that
//   has only one, where the import reads its pictures on its own thread: it
//   prints the import and its floor only.
//   remarkon_bench.exe N FOLDER read-floor CONTAINER   measures the container
//   read's floor in a process of its own, for the run that started it;
//   read-fresh CONTAINER measures the read itself the same way
#include "Host.h"
#include "unit/Window_controls.h"

#include "base/Ks_localization.h"
#include "base/Smp_tree.h"
#include "framework/Helpfunctions.h"
#include "framework/Host_api.h"
#include "framework/Import_report.h"
#include "controls/Ks_common_grid.h"
#include "controls/Ks_tree_grid.h"
#include "gui/window/Comments_pane.h"
#include "gui/window/Details_pane.h"
#include "gui/Forms.h"
#include "controls/Interactive_canvas.h"
#include "gui/editor/Editor_view.h"
#include "platform/dx/Dx_bar.h"
#include "gui/window/Gui_topics.h"
#include "gui/painters/Picture_decoder.h"
#include "gui/painters/Picture_view.h"
#include "gui/painters/Topic_card_painter.h"
#include "model/Comments.h"
#include "model/Topic.h"
#include "model/Viewpoint.h"
#include "platform/png/Png_image.h"
#include "platform/dx/Dx_controls.h"
#include "platform/vcl/Std_ctrls.h"
#include "plugin/Plugin.h"
#include "storage/Vlf.h"
#include "storage/Zip.h"
#include "unit/Scripted_file_dialog.h"
#include "unit/Scripted_ui.h"
#include "unit/Modal_steps.h"
#include "unit/Jpeg_writer.h"

#include <zlib.h>

#include <windows.h>
#include <gdiplus.h>
#include <psapi.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <random>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace fs = std::filesystem;

namespace {

using window_controls::menuItem;
using window_controls::named;

constexpr int32_t kHandle = 7;
constexpr size_t kModelObjects = 4000;
// The model of the normalising export: a file of further objects added to it.
constexpr size_t kLargeModelObjects = 50000;
constexpr size_t kComponentsPerView = 20;

// --- the synthetic model and archive ---------------------------------------------

std::string ifcGuid(size_t n)
{
    static const char digits[] = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz_$";
    std::string text(22, '0');
    uint64_t value = n * 0x9E3779B97F4A7C15ull + 12345;
    for (size_t i = 0; i < text.size(); ++i) {
        text[i] = digits[value % 64];
        value = value / 64 + (i + 1) * 0x2545F4914F6CDD1Dull;
    }
    text[0] = '0' + static_cast<char>(n % 4); // the first digit of a packed GUID is 0 to 3
    return text;
}

std::string guidText(std::mt19937_64& random)
{
    char text[37];
    const uint64_t a = random(), b = random();
    snprintf(text, sizeof text, "%08x-%04x-%04x-%04x-%012llx", static_cast<unsigned>(a >> 32),
             static_cast<unsigned>(a >> 16) & 0xFFFF, (static_cast<unsigned>(a) & 0x0FFF) | 0x4000,
             (static_cast<unsigned>(b >> 48) & 0x3FFF) | 0x8000, static_cast<unsigned long long>(b & 0xFFFFFFFFFFFFull));
    return text;
}

void putBigEndian(std::string& out, uint32_t value)
{
    for (int shift = 24; shift >= 0; shift -= 8)
        out += static_cast<char>((value >> shift) & 0xFF);
}

void putChunk(std::string& png, const char* type, const std::string& data)
{
    putBigEndian(png, static_cast<uint32_t>(data.size()));
    const std::string typed = std::string(type, 4) + data;
    png += typed;
    putBigEndian(png, static_cast<uint32_t>(crc32(0, reinterpret_cast<const Bytef*>(typed.data()),
                                                  static_cast<uInt>(typed.size()))));
}

// A PNG of these rows, each already led by its filter byte.
std::string pngOf(int width, int height, const std::string& rows, int level)
{
    uLongf packedSize = compressBound(static_cast<uLong>(rows.size()));
    std::string packed(packedSize, '\0');
    compress2(reinterpret_cast<Bytef*>(&packed[0]), &packedSize, reinterpret_cast<const Bytef*>(rows.data()),
              static_cast<uLong>(rows.size()), level);
    packed.resize(packedSize);
    std::string header;
    putBigEndian(header, static_cast<uint32_t>(width));
    putBigEndian(header, static_cast<uint32_t>(height));
    header += std::string("\x08\x02\x00\x00\x00", 5);
    std::string png = "\x89PNG\r\n\x1a\n";
    putChunk(png, "IHDR", header);
    putChunk(png, "IDAT", packed);
    putChunk(png, "IEND", "");
    return png;
}

// A valid PNG of noise: as incompressible as a real snapshot, about 3 bytes a pixel.
std::string noisePng(int side, std::mt19937_64& random)
{
    std::string rows;
    for (int y = 0; y < side; ++y) {
        rows += '\0';
        for (int x = 0; x < side * 3; ++x)
            rows += static_cast<char>(random() & 0xFF);
    }
    return pngOf(side, side, rows, 1);
}

// A picture the size of a 3-D view's capture, made as a renderer's is: a sky
// and a ground shaded row by row, boxes of flat shaded colours with dark
// edges, and a sparse dither over it all, so that it packs about as well as
// a real capture (a few hundred kilobytes). Rows are stored with the "up"
// filter, as encoders choose for such pictures.
std::vector<uint8_t> scenePixels(int width, int height, std::mt19937_64& random)
{
    const size_t stride = static_cast<size_t>(width) * 3;
    std::vector<uint8_t> pixels(stride * height);
    for (int y = 0; y < height; ++y) {
        const bool sky = y < height * 2 / 5;
        const int shade = sky ? 150 + 80 * y / height : 90 + 40 * y / height;
        const uint8_t rgb[3] = {static_cast<uint8_t>(sky ? shade - 40 : shade),
                                static_cast<uint8_t>(sky ? shade - 10 : shade), static_cast<uint8_t>(sky ? 240 : shade - 20)};
        for (size_t x = 0; x < stride; ++x)
            pixels[y * stride + x] = rgb[x % 3];
    }
    for (int box = 0; box < 24; ++box) {
        const int w = 80 + static_cast<int>(random() % 500), h = 60 + static_cast<int>(random() % 400);
        const int left = static_cast<int>(random() % static_cast<uint64_t>(width - w));
        const int top = static_cast<int>(random() % static_cast<uint64_t>(height - h));
        const uint64_t colour = random();
        for (int y = top; y < top + h; ++y)
            for (int x = left; x < left + w; ++x) {
                const bool edge = y == top || y == top + h - 1 || x == left || x == left + w - 1;
                for (int c = 0; c < 3; ++c) {
                    const int base = static_cast<int>((colour >> (8 * c)) & 0xFF);
                    pixels[y * stride + x * 3 + c] = edge ? 30 : static_cast<uint8_t>(base * (3 * h - (y - top)) / (3 * h));
                }
            }
    }
    uint64_t state = random() | 1;
    for (uint8_t& byte : pixels) {
        state ^= state << 13;
        state ^= state >> 7;
        state ^= state << 17;
        if ((state & 15) == 0)
            byte = static_cast<uint8_t>(byte ^ ((state >> 8) & 7));
    }
    return pixels;
}

// The scene as a PNG; rows are stored with the "up" filter, as encoders
// choose for such pictures.
std::string scenePngOf(int width, int height, const std::vector<uint8_t>& pixels)
{
    const size_t stride = static_cast<size_t>(width) * 3;
    std::string rows;
    rows.reserve((stride + 1) * height);
    for (int y = 0; y < height; ++y) {
        rows += y == 0 ? '\0' : '\2';
        for (size_t x = 0; x < stride; ++x)
            rows += static_cast<char>(y == 0 ? pixels[x] : pixels[y * stride + x] - pixels[(y - 1) * stride + x]);
    }
    return pngOf(width, height, rows, 6);
}

std::string scenePng(int width, int height, std::mt19937_64& random)
{
    return scenePngOf(width, height, scenePixels(width, height, random));
}

// The scene as a JPEG, as a camera or another tool writes it (GDI+'s encoder).
std::string sceneJpegOf(int width, int height, std::vector<uint8_t> pixels)
{
    Gdiplus::Bitmap bitmap(width, height, width * 3, PixelFormat24bppRGB, pixels.data());
    IStream* stream = nullptr;
    CreateStreamOnHGlobal(nullptr, TRUE, &stream);
    const CLSID jpeg = {0x557cf401, 0x1a04, 0x11d3, {0x9a, 0x73, 0x00, 0x00, 0xf8, 0x1e, 0xf3, 0x2e}};
    std::string bytes;
    if (bitmap.Save(stream, &jpeg, nullptr) == Gdiplus::Ok) {
        STATSTG stat{};
        stream->Stat(&stat, STATFLAG_NONAME);
        bytes.resize(static_cast<size_t>(stat.cbSize.QuadPart));
        LARGE_INTEGER start{};
        stream->Seek(start, STREAM_SEEK_SET, nullptr);
        ULONG read = 0;
        stream->Read(&bytes[0], static_cast<ULONG>(bytes.size()), &read);
    }
    stream->Release();
    return bytes;
}

// A field photo's pixels: light that changes smoothly over the frame (a
// plasma of a few waves) with grain in every pixel, so that a JPEG of it
// holds real entropy and is about as large as a camera's (3-4 MB at 12
// megapixels), unlike a rendered scene of flat colours.
std::vector<uint8_t> photoPixels(int width, int height, std::mt19937_64& random)
{
    std::vector<uint8_t> pixels(static_cast<size_t>(width) * height * 3);
    const double phase[3] = {double(random() % 628) / 100, double(random() % 628) / 100, double(random() % 628) / 100};
    uint64_t state = random() | 1;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const double light = std::sin(x * 0.0031) + std::sin(y * 0.0047 + phase[0]) +
                                 std::sin((x + y) * 0.0023 + phase[1]) +
                                 std::sin(std::hypot(x - width / 3, y - height / 2) * 0.009 + phase[2]);
            for (int c = 0; c < 3; ++c) {
                state ^= state << 13;
                state ^= state >> 7;
                state ^= state << 17;
                const int grain = static_cast<int>((state >> 20) % 29) - 14;
                const int value = 128 + static_cast<int>(light * (22 + 8 * c)) + grain;
                pixels[(static_cast<size_t>(y) * width + x) * 3 + c] = static_cast<uint8_t>(std::clamp(value, 0, 255));
            }
        }
    return pixels;
}

// The photo as a camera's JPEG (libjpeg's encoder at quality 95).
std::string photoJpegOf(int width, int height, const std::vector<uint8_t>& pixels)
{
    const std::vector<uint8_t> bytes = jpeg_writer::write(
        width, height,
        [&](int x, int y) {
            const uint8_t* p = &pixels[(static_cast<size_t>(y) * width + x) * 3];
            return uint32_t(p[0]) << 16 | uint32_t(p[1]) << 8 | p[2];
        },
        jpeg_writer::Form::baseline);
    return std::string(bytes.begin(), bytes.end());
}

// An arithmetic-coded JPEG of about a hundred bytes declaring width x
// height: one scan of a few zero bytes, which an arithmetic decoder reads
// as flat blocks for as long as the sides ask, without a word.
std::string declaredLargeArithmeticJpeg(uint16_t width, uint16_t height)
{
    std::string out = {'\xFF', '\xD8', '\xFF', '\xDB', '\x00', '\x43', '\x00'};
    out.append(64, '\x01');
    const char frame[] = {'\xFF', '\xC9', 0, 11, 8, char(height >> 8), char(height), char(width >> 8), char(width), 1,
                          1, '\x11', 0};
    out.append(frame, sizeof frame);
    const char scan[] = {'\xFF', '\xDA', 0, 8, 1, 1, 0, 0, '\x3F', 0};
    out.append(scan, sizeof scan);
    out.append(16, '\0');
    out.append("\xFF\xD9", 2);
    return out;
}

// A small JPEG whose frame header declares `side` x `side`: a few hundred
// bytes that a decoder trusting the header spends a large picture on.
std::string declaredLargeJpeg(int side, std::mt19937_64& random)
{
    std::vector<uint8_t> pixels(16 * 16 * 3);
    for (uint8_t& byte : pixels)
        byte = static_cast<uint8_t>(random());
    std::string jpeg = sceneJpegOf(16, 16, pixels);
    for (size_t at = 2; at + 9 <= jpeg.size();) {
        const uint8_t code = static_cast<uint8_t>(jpeg[at + 1]);
        if (code == 0xC0 || code == 0xC2) {
            jpeg[at + 5] = jpeg[at + 7] = static_cast<char>(side >> 8);
            jpeg[at + 6] = jpeg[at + 8] = static_cast<char>(side & 0xFF);
            return jpeg;
        }
        at += 2 + (size_t(uint8_t(jpeg[at + 2])) << 8 | uint8_t(jpeg[at + 3]));
    }
    throw std::runtime_error("the small JPEG has no frame header");
}

std::string components(size_t topic, size_t first, size_t count)
{
    std::string out;
    for (size_t i = 0; i < count; ++i)
        out += "<Component IfcGuid=\"" + ifcGuid((topic * 7 + first + i) % kModelObjects) + "\"/>";
    return out;
}

std::string markup(size_t n, const std::string& topic, const std::string& view, std::mt19937_64& random)
{
    const std::string date = "2024-03-0" + std::to_string(1 + n % 9) + "T10:" + std::to_string(10 + n % 50) + ":00Z";
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Markup>"
           "<Header><File IfcProject=\"" + ifcGuid(0) + "\" isExternal=\"true\"><Filename>bench.ifc</Filename>"
           "<Date>2024-01-01T00:00:00Z</Date></File></Header>"
           "<Topic Guid=\"" + topic + "\" TopicType=\"" + (n % 3 ? "Issue" : "Clash") + "\" TopicStatus=\"" +
           (n % 4 ? "Open" : "Closed") + "\"><Title>Topic " + std::to_string((n * 7919) % 100003) +
           "</Title><Priority>" + (n % 2 ? "Normal" : "High") + "</Priority><Index>" + std::to_string(n) +
           "</Index><Labels>Structure</Labels><Labels>Level " + std::to_string(n % 12) + "</Labels>"
           "<CreationDate>" + date + "</CreationDate><CreationAuthor>author" + std::to_string(n % 13) +
           "@example.com</CreationAuthor><ModifiedDate>" + date + "</ModifiedDate><ModifiedAuthor>editor" +
           std::to_string(n % 5) + "@example.com</ModifiedAuthor><DueDate>2024-06-01T00:00:00Z</DueDate>"
           "<AssignedTo>worker" + std::to_string(n % 7) + "@example.com</AssignedTo><Stage>Design</Stage>"
           "<Description>A wall of level " + std::to_string(n % 12) + " crosses a duct.</Description></Topic>"
           "<Comment Guid=\"" + guidText(random) + "\"><Date>" + date + "</Date><Author>author" +
           std::to_string(n % 13) + "@example.com</Author><Comment>Please move the duct.</Comment>"
           "<Viewpoint Guid=\"" + view + "\"/></Comment>"
           "<Comment Guid=\"" + guidText(random) + "\"><Date>" + date + "</Date><Author>editor" +
           std::to_string(n % 5) + "@example.com</Author><Comment>Moved in revision " + std::to_string(n % 40) +
           ".</Comment></Comment>"
           "<Viewpoints Guid=\"" + view + "\"><Viewpoint>viewpoint.bcfv</Viewpoint>"
           "<Snapshot>snapshot.png</Snapshot></Viewpoints></Markup>";
}

std::string visualization(size_t n, const std::string& view)
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<VisualizationInfo Guid=\"" + view + "\"><Components>"
           "<Selection>" + components(n, 0, 8) + "</Selection>"
           "<Visibility DefaultVisibility=\"true\"><Exceptions>" + components(n, 8, 6) + "</Exceptions></Visibility>"
           "<Coloring><Color Color=\"FF0000\">" + components(n, 14, kComponentsPerView - 14) + "</Color></Coloring>"
           "</Components><PerspectiveCamera>"
           "<CameraViewPoint><X>12.5</X><Y>-3.25</Y><Z>7</Z></CameraViewPoint>"
           "<CameraDirection><X>-0.5</X><Y>0.5</Y><Z>-0.7071</Z></CameraDirection>"
           "<CameraUpVector><X>0</X><Y>0</Y><Z>1</Z></CameraUpVector>"
           "<FieldOfView>60</FieldOfView></PerspectiveCamera></VisualizationInfo>";
}

void writeEntry(Zip_Write_File& zip, const std::string& name, const std::string& bytes)
{
    zip.openEntry(name.c_str());
    zip.write(bytes.data(), bytes.size());
}

// Per topic a markup with two comments, one viewpoint of 20 components and a
// snapshot: of about 30 KB at every N, or, with `fullSize`, a whole 3-D
// view's capture of 1920 x 1080.
void writeSyntheticArchive(const std::wstring& path, size_t topics, bool fullSize)
{
    std::mt19937_64 random(topics);
    const int side = 100; // 100 x 100 pixels of noise: 30 KB
    Zip_Write_File zip(path, true);
    writeEntry(zip, "bcf.version",
               "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Version VersionId=\"2.1\">"
               "<DetailedVersion>2.1</DetailedVersion></Version>");
    writeEntry(zip, "project.bcfp",
               "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<ProjectExtension><Project ProjectId=\"" +
                   guidText(random) + "\"><Name>Benchmark</Name></Project></ProjectExtension>");
    for (size_t n = 0; n < topics; ++n) {
        const std::string topic = guidText(random);
        const std::string view = guidText(random);
        writeEntry(zip, topic + "/markup.bcf", markup(n, topic, view, random));
        writeEntry(zip, topic + "/viewpoint.bcfv", visualization(n, view));
        writeEntry(zip, topic + "/snapshot.png", fullSize ? scenePng(1920, 1080, random) : noisePng(side, random));
    }
    if (!zip.close())
        throw std::runtime_error("the synthetic archive was not written");
}

// Objects from `first` on, up to `count`; the first also names the model.
void loadSyntheticModel(size_t first = 0, size_t count = kModelObjects)
{
    host::State& state = host::state();
    if (first == 0) {
        state.modelPath = L"C:\\models\\bench.ifc";
        state.modelFiles = {state.modelPath};
        state.objects.clear();
    }
    for (size_t i = first; i < count; ++i) {
        host::Object object;
        object.id = 1000 + i;
        const std::string guid = ifcGuid(i);
        object.ifcGuid.assign(guid.begin(), guid.end());
        object.type = i % 10 == 0 ? "IfcSpace" : "IfcWall";
        object.name = L"Element " + std::to_wstring(i);
        const double x = static_cast<double>(i % 64), y = static_cast<double>(i / 64);
        const double box[6] = {x, y, 0, x + 0.8, y + 0.8, 3};
        std::copy(box, box + 6, object.box);
        state.objects.push_back(object);
    }
}

// --- floors ------------------------------------------------------------------------

// Every entry of the archive inflated by the zip layer that the plugin reads
// with. Kept: each entry in a buffer of its own, all held to the end, as a
// reader that keeps what it read must (on some machines touching that much
// new memory costs more than inflating); else through one reused buffer.
void inflateAll(const std::wstring& path, bool keep)
{
    Zip_File zip(path);
    if (!zip.isOpen())
        throw std::runtime_error("the floor's archive does not open");
    std::vector<std::vector<char>> kept;
    std::vector<char> buffer(1 << 16);
    for (bool more = zip.first(); more; more = zip.next()) {
        if (keep) {
            kept.emplace_back(zip.currentSize());
            if (!kept.back().empty())
                zip.read(kept.back().data(), static_cast<int32_t>(kept.back().size()));
            continue;
        }
        while (zip.read(buffer.data(), static_cast<int32_t>(buffer.size())) > 0) {
        }
    }
}

// Reads a container file through the plugin's own reader and notes every
// entry that opened, so that the read's floor inflates exactly those.
class NotingReader final : public VLFReader {
public:
    NotingReader(const std::wstring& path, const std::wstring& prefix) : m_inner(path, prefix), m_prefix(prefix) {}

    bool open(const wchar_t* name) override
    {
        const bool opened = m_inner.open(name);
        if (opened && name)
            names.push_back(wideToUtf8(m_prefix + name));
        return opened;
    }
    int32_t read(void* buffer, int32_t size) override { return m_inner.read(buffer, size); }
    int64_t size() override { return m_inner.size(); }

    std::vector<std::string> names;

private:
    FileVLFReader m_inner;
    std::wstring m_prefix;
};

// As stored, with '/'.
std::set<std::string> entriesTheReadOpens(Plugin& plugin, const std::wstring& path)
{
    NotingReader reader(path, L"remarkon\\");
    // What the read meets is let go: only the entries it opens count here.
    ImportReport ignored;
    discardCommentFile(plugin, plugin.readContainerDetached(reader, path, ignored));
    std::set<std::string> names;
    for (std::string name : reader.names) {
        std::replace(name.begin(), name.end(), '\\', '/');
        names.insert(name);
    }
    return names;
}

// Every entry but the pictures beside comments.xml: each viewpoint here is
// kept whole with its own pictures, so the read leaves those unread. Found
// without a read of the plugin's, which would leave the heap behind it in
// another state than the timed read finds; checked against one at the end.
std::vector<std::string> entriesTheReadNeeds(const std::wstring& path)
{
    std::vector<std::string> names;
    Zip_File zip(path);
    for (bool more = zip.first(); more; more = zip.next()) {
        const std::string& name = zip.currentName();
        const bool besideXml = name.find('/', std::string("remarkon/").size()) == std::string::npos;
        if (!(besideXml && name.size() > 4 && name.compare(name.size() - 4, 4, ".png") == 0))
            names.push_back(name);
    }
    return names;
}

// Those entries inflated in the same order, each into a block of its own
// kept to the end, as the read keeps it, by the zip layer's whole-entry
// reader: the least any reader of those entries can do.
void inflateNamed(const std::wstring& path, const std::vector<std::string>& names)
{
    Zip_File zip(path);
    std::vector<std::vector<uint8_t>> kept(names.size());
    for (size_t i = 0; i < names.size(); ++i) {
        if (!zip.locateFile(names[i].c_str()))
            throw std::runtime_error("the floor's entry is missing: " + names[i]);
        if (!zip.readCurrentWhole(kept[i]))
            throw std::runtime_error("the floor's entry does not read: " + names[i]);
    }
}

using Entries = std::vector<std::pair<std::string, std::string>>;

Entries readAll(const std::wstring& path)
{
    Entries entries;
    Zip_File zip(path);
    for (bool more = zip.first(); more; more = zip.next()) {
        std::string bytes(zip.currentSize(), '\0');
        if (!bytes.empty() && zip.read(&bytes[0], static_cast<int32_t>(bytes.size())) != static_cast<int32_t>(bytes.size()))
            throw std::runtime_error("an entry of the written archive does not read");
        entries.emplace_back(zip.currentName(), std::move(bytes));
    }
    return entries;
}

// The same entries deflated into a new archive by the same zip layer.
void deflateAll(const Entries& entries, const std::wstring& path)
{
    Zip_Write_File zip(path, true);
    for (const auto& entry : entries)
        writeEntry(zip, entry.first, entry.second);
    if (!zip.close())
        throw std::runtime_error("the floor's archive was not written");
}

// --- measuring ---------------------------------------------------------------------

// The peak is counted again from here on where the system lets a process do
// that; elsewhere it stays the process's peak so far.
void restartPeak()
{
    FILE* file = _wfopen(L"Z:\\proc\\self\\clear_refs", L"w");
    if (!file)
        return;
    fputs("5", file);
    fclose(file);
}

// Memory the process has taken for itself and holds now.
double privateMegabytes()
{
    PROCESS_MEMORY_COUNTERS counters{};
    counters.cb = sizeof counters;
    GetProcessMemoryInfo(GetCurrentProcess(), &counters, sizeof counters);
    return static_cast<double>(counters.PagefileUsage) / (1024.0 * 1024.0);
}

// Memory of the process that is in use now.
double workingSetMegabytes()
{
    PROCESS_MEMORY_COUNTERS counters{};
    counters.cb = sizeof counters;
    GetProcessMemoryInfo(GetCurrentProcess(), &counters, sizeof counters);
    return static_cast<double>(counters.WorkingSetSize) / (1024.0 * 1024.0);
}

double peakMegabytes()
{
    PROCESS_MEMORY_COUNTERS counters{};
    counters.cb = sizeof counters;
    GetProcessMemoryInfo(GetCurrentProcess(), &counters, sizeof counters);
    return static_cast<double>(counters.PeakWorkingSetSize) / (1024.0 * 1024.0);
}

// The highest working set seen while it lives, watched every millisecond
// from a thread of its own: for the rows whose memory is judged on its own.
// The process's own peak cannot be counted again from a point under Wine (a
// write to /proc/self/clear_refs is made by the server's process, not this
// one), so there it shows only what rises above every earlier step.
class PeakWatch {
public:
    PeakWatch() : m_held(workingSetMegabytes()), m_peak(m_held), m_thread([this] { watch(); }) {}
    ~PeakWatch()
    {
        m_stop = true;
        m_thread.join();
    }
    PeakWatch(const PeakWatch&) = delete;
    PeakWatch& operator=(const PeakWatch&) = delete;

    // Megabytes above the working set the watch began with.
    double above()
    {
        note(workingSetMegabytes());
        return m_peak - m_held;
    }

private:
    void note(double now)
    {
        double seen = m_peak;
        while (now > seen && !m_peak.compare_exchange_weak(seen, now)) {
        }
    }
    void watch()
    {
        while (!m_stop) {
            note(workingSetMegabytes());
            Sleep(1);
        }
    }

    const double m_held;
    std::atomic<double> m_peak;
    std::atomic<bool> m_stop{false};
    std::thread m_thread;
};

struct Measured {
    double seconds = 0;
    double peak = 0;
};

Measured measure(const std::function<void()>& work)
{
    restartPeak();
    const auto start = std::chrono::steady_clock::now();
    work();
    const auto end = std::chrono::steady_clock::now();
    return {std::chrono::duration<double>(end - start).count(), peakMegabytes()};
}

void printRow(const char* operation, size_t topics, const Measured& measured, double floorSeconds)
{
    char ratio[32] = "-";
    if (floorSeconds > 0)
        snprintf(ratio, sizeof ratio, "%.2f", measured.seconds / floorSeconds);
    printf("%-28s %7zu %10.3f %8s %10.0f\n", operation, topics, measured.seconds, ratio, measured.peak);
    fflush(stdout);
}

void fail(const std::string& what)
{
    fprintf(stderr, "remarkon_bench: %s\n", what.c_str());
    exit(1);
}

// The process may run on one of its processors only, from here on.
void holdToOneProcessor()
{
    DWORD_PTR process = 0, system = 0;
    if (!GetProcessAffinityMask(GetCurrentProcess(), &process, &system) || process == 0 ||
        !SetProcessAffinityMask(GetCurrentProcess(), process & (~process + 1)))
        fail("the process cannot be held to one processor");
}

// The container read or its floor ("read-fresh" or "read-floor"), measured
// in a process of its own: this process's heap has held the import, the
// export and the save by then, and a floor that keeps each entry in a block
// of its own would pay for the holes they left as much as the read does, or
// more, where a read that leaves none beats it. A fresh heap is every read's
// best case, and the same case at every topic count.
const wchar_t* const kFreshResult = L"fresh-process.txt";

Measured measureInFreshProcess(const char* what, const fs::path& folder, size_t topics, const std::wstring& container)
{
    wchar_t self[MAX_PATH];
    GetModuleFileNameW(nullptr, self, MAX_PATH);
    const fs::path result = folder / kFreshResult;
    std::error_code ignored;
    fs::remove(result, ignored);
    std::wstring command = L"\"" + std::wstring(self) + L"\" " + std::to_wstring(topics) + L" \"" +
                           folder.wstring() + L"\" " + utf8ToWide(what) + L" \"" +
                           fs::path(container).filename().wstring() + L"\"";
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process{};
    if (!CreateProcessW(nullptr, &command[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &process))
        fail(std::string(what) + " does not start");
    WaitForSingleObject(process.hProcess, INFINITE);
    DWORD code = 1;
    GetExitCodeProcess(process.hProcess, &code);
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    Measured floor;
    FILE* file = _wfopen(result.c_str(), L"r");
    const bool read = file && fscanf(file, "%lf %lf", &floor.seconds, &floor.peak) == 2;
    if (file)
        fclose(file);
    fs::remove(result, ignored);
    if (code != 0 || !read)
        fail(std::string(what) + " did not run");
    return floor;
}

class BenchPlugin : public Plugin {
public:
    BenchPlugin() : Plugin(GetModuleHandleW(nullptr)) {}

protected:
    // Installed as the 64-bit plugin, so the issue-server commands are on.
    std::wstring ownModulePath() const override { return L"C:\\Program Files\\Vistrel\\plugins_x64\\remarkon.dll"; }
};

double megabytes(const std::wstring& path) { return static_cast<double>(fs::file_size(path)) / (1024.0 * 1024.0); }

// Each box is answered: OK, or "No" to a question (no model goes into an
// archive). Questions are part of the paths; any other box tells of a fault.
void reportBoxes(ScriptedUi& ui, const char* step)
{
    for (const ShownBox& box : ui.boxes)
        if ((box.flags & MB_TYPEMASK) == MB_OK)
            fprintf(stderr, "remarkon_bench: %s showed a box: %s\n", step, wideToUtf8(box.text).c_str());
    ui.boxes.clear();
}

// A file this run is to write: what an earlier run (of this program or of
// another build's, on the same folder) left under its name goes first, so
// that a step that writes nothing cannot pass on an older file.
void removeEarlier(const std::wstring& path)
{
    std::error_code error;
    fs::remove(path, error);
    if (fs::exists(path))
        fail("an earlier run's file cannot be removed: " + wideToUtf8(path));
}

// The entries of a file that `step` of this run wrote; a file that is
// missing, empty or does not read back fails the run.
Entries writtenBy(const std::wstring& path, const char* step)
{
    std::error_code error;
    const uintmax_t size = fs::file_size(path, error);
    if (error || size == 0)
        fail(std::string(step) + " wrote nothing" + (error ? ": " + error.message() : std::string()) + " (" + wideToUtf8(path) + ")");
    try {
        Entries entries = readAll(path);
        if (entries.empty())
            fail(std::string(step) + " wrote an archive without entries");
        return entries;
    } catch (const std::exception& e) {
        fail(std::string(step) + " wrote a file that does not read back: " + e.what());
    }
    return {};
}

int indexOfFormat(Plugin& plugin, int32_t code)
{
    const std::vector<FileFormat> formats = plugin.saveFormats();
    for (size_t i = 0; i < formats.size(); ++i)
        if (formats[i].code() == code)
            return static_cast<int>(i) + 1;
    fail("the open topics cannot be saved in format " + std::to_string(code));
    return 0;
}

} // namespace

void pumpMessages()
{
    MSG msg;
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
    }
}

// The issue server's import command: its command file written, then the
// message that tells the plugin to read it.
void importThroughIssueServer(Plugin& plugin, const std::wstring& archive)
{
    FILE* file = _wfopen(plugin.commandFilePath().c_str(), L"wb");
    const std::string command = "import\n" + wideToUtf8(archive);
    fwrite(command.data(), 1, command.size(), file);
    fclose(file);
    viewer::PluginMessage empty{};
    plugin.on_plugin_message(L"syncora.dll", &empty);
}

// The work done `times` times, each measured; the median of the times.
Measured median(int times, const std::function<void()>& work)
{
    std::vector<Measured> runs;
    for (int i = 0; i < times; ++i)
        runs.push_back(measure(work));
    std::sort(runs.begin(), runs.end(), [](const Measured& a, const Measured& b) { return a.seconds < b.seconds; });
    return runs[runs.size() / 2];
}

// The topics window over the open topics: opening it, a sort, a keystroke in
// its search box (in the sorted list, as a user's would be), a page of
// scrolling through cards not seen before, each with the paint it causes.
// Large pictures are decoded away from the window and show a moment after
// the list moved: a page down is measured until the list is painted, and
// again until every picture of the page and the picture pane came. A person
// reads a page before the next, so the window settles between page downs;
// a held key does not let it, and has its own row. The window's settings of
// an earlier run are removed first, so each run starts alike.
void benchTopicsWindow(Plugin& plugin, size_t topics, const std::string& snapshots)
{
    std::error_code ignored;
    fs::remove(plugin.dataFolder() + L"topics.cfg", ignored);
    const double before = peakMegabytes();
    const Measured opened = measure([&] {
        showTopicsWindow(plugin, nullptr, false);
        pumpMessages();
    });
    Tfrm_topics* window = _frm_topics;
    if (!window || window->list().grid()->RowCount() != static_cast<int>(topics))
        fail("the topics window does not list every topic");
    const HWND grid = window->list().grid()->Handle();
    const HWND search = named<vcl::TCustomEdit>(*window, L"editSearch")->Handle();
    auto repaint = [grid] {
        RedrawWindow(grid, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
        pumpMessages();
    };
    const Measured sort = measure([&] {
        menuItem(*window, L"buttonSortTitle")->Click();
        repaint();
    });
    // Typing one letter and taking it back again, one keystroke each.
    bool typed = false;
    const Measured keystroke = median(9, [&] {
        SendMessageW(search, WM_CHAR, typed ? VK_BACK : L'1', 1);
        typed = !typed;
        repaint();
    });
    const PictureDecoder& decoder = *window->list().pictures().decoder();
    auto settle = [&] {
        while (!decoder.idle() || !window->picture().view()->decoded()) {
            Sleep(0);
            pumpMessages();
        }
        repaint();
    };
    window->selectTopic(window->list().topics().front());
    repaint();
    settle();
    const int first = window->list().grid()->Row();
    std::vector<Measured> pages, shown;
    for (int i = 0; i < 9; ++i) {
        const auto start = std::chrono::steady_clock::now();
        pages.push_back(measure([&] {
            SendMessageW(grid, WM_KEYDOWN, VK_NEXT, 1);
            repaint();
        }));
        settle();
        shown.push_back(Measured{std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count(),
                                 peakMegabytes()});
    }
    auto middle = [](std::vector<Measured> runs) {
        std::sort(runs.begin(), runs.end(), [](const Measured& a, const Measured& b) { return a.seconds < b.seconds; });
        return runs[runs.size() / 2];
    };
    const Measured page = middle(pages), pictures = middle(shown);
    const Measured held = median(9, [&] {
        SendMessageW(grid, WM_KEYDOWN, VK_NEXT, 1);
        repaint();
    });
    const Measured ended = measure(settle);
    // Eighteen page downs pass more than eighteen cards, unless the list ends first.
    const int lastRow = static_cast<int>(topics) - 1;
    if (window->list().grid()->Row() < std::min(first + 19, lastRow))
        fail("the list did not page down");
    printRow("topics window: open", topics, opened, 0);
    printRow("  filter keystroke (median)", topics, keystroke, 0);
    printRow("  sort by title", topics, sort, 0);
    printRow("  page down (median)", topics, page, 0);
    printRow("    and its pictures shown", topics, pictures, 0);
    printRow("  page down, key held", topics, held, 0);
    printRow("    pictures shown after", topics, ended, 0);
    printf("# topics window, %s: %.0f MB above the data (limit 64 MB); keystroke and page goal 0.016 s, "
           "open 0.250 s\n",
           snapshots.c_str(), peakMegabytes() - before);
}

// Where the long text of a topic goes.
enum class LongText { comment, description, title };

// One topic with one comment, both by `author`, its comment, its
// description or its title `size` characters of sentences.
void writeLongTextArchive(const std::wstring& path, size_t size, LongText where, const std::string& author)
{
    std::mt19937_64 random(size);
    std::string text;
    while (text.size() < size)
        text += "The plaster is cracked along the window frame. ";
    text.resize(size);
    const std::string topic = guidText(random);
    const bool inComment = where == LongText::comment;
    Zip_Write_File zip(path, true);
    writeEntry(zip, "bcf.version",
               "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Version VersionId=\"2.1\">"
               "<DetailedVersion>2.1</DetailedVersion></Version>");
    writeEntry(zip, topic + "/markup.bcf",
               "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Markup><Topic Guid=\"" + topic +
                   "\"><Title>" + (where == LongText::title ? text : "A long text") + "</Title><CreationDate>2024-03-01T10:00:00Z</CreationDate>"
                   "<CreationAuthor>" + author + "</CreationAuthor>" +
                   (where == LongText::description ? "<Description>" + text + "</Description>" : "") +
                   "</Topic><Comment Guid=\"" +
                   guidText(random) + "\"><Date>2024-03-01T10:00:00Z</Date><Author>" + author + "</Author>"
                   "<Comment>" + (inComment ? text : "A short comment") + "</Comment></Comment></Markup>");
    if (!zip.close())
        throw std::runtime_error("the long text's archive was not written");
}

// The cell's editor on a long text, each step with the paint it causes:
// opened by Enter, one letter typed at the end, left by Enter. The text
// `stored` then holds `size` characters and the letter.
void benchEditor(Tfrm_topics& window, KS_common_grid& grid, int col, int row, size_t size,
                 const std::function<const std::wstring&()>& stored)
{
    const auto press = [](HWND to, WORD key) {
        PostMessageW(to, WM_KEYDOWN, key, 1);
        PostMessageW(to, WM_KEYUP, key, 0xC0000001);
        pumpMessages();
    };
    window.setActiveControl(&grid);
    grid.FocusCell(col, row, true);
    pumpMessages();
    const Measured opened = measure([&] { press(grid.Handle(), VK_RETURN); });
    auto* editor = dynamic_cast<vcl::TCustomEdit*>(grid.getActiveEditor());
    if (!editor)
        fail("Enter did not open the cell's editor");
    editor->setSelStart(static_cast<int>(size));
    const Measured typed = measure([&] {
        PostMessageW(editor->Handle(), WM_CHAR, L'x', 1);
        pumpMessages();
    });
    const Measured left = measure([&] { press(editor->Handle(), VK_RETURN); });
    if (stored().size() != size + 1 || stored().back() != L'x')
        fail("the editor did not keep every character");
    printRow("  editor opened", 1, opened, 0);
    printRow("  one letter typed", 1, typed, 0);
    printRow("  editor left", 1, left, 0);
}

// A topic whose one comment is 1 KB, 64 KB and 1 MB long, then one whose
// description is 16 MB and one whose title is 1 MB, each imported from the
// issue server with the topics window open, then the grid showing the text
// painted again: the paint shows a few lines, so its time stays that of the
// shortest text whatever the length. The editor of the comments from 64 KB
// on and of the title opens, takes a letter and closes.
void benchLongComments(Plugin& plugin, const fs::path& folder, ScriptedUi& ui)
{
    Tfrm_topics* window = _frm_topics;
    if (!window)
        fail("the topics window is not open");
    const struct {
        size_t size;
        LongText where;
        const char* name;
        HWND grid;
    } cases[] = {
        {size_t(1) << 10, LongText::comment, "comment", window->comments().grid()->Handle()},
        {size_t(64) << 10, LongText::comment, "comment", window->comments().grid()->Handle()},
        {size_t(1) << 20, LongText::comment, "comment", window->comments().grid()->Handle()},
        {size_t(16) << 20, LongText::description, "description", window->details().grid()->Handle()},
        {size_t(1) << 20, LongText::title, "title", window->details().grid()->Handle()},
    };
    for (const auto& c : cases) {
        const std::wstring path = (folder / (L"long-" + std::to_wstring(c.size) + L".bcf")).wstring();
        writeLongTextArchive(path, c.size, c.where, wideToUtf8(plugin.currentUser().name));
        ui.answers.push_back(IDYES); // the open topics go
        const Measured imported = measure([&] {
            importThroughIssueServer(plugin, path);
            pumpMessages();
        });
        ui.answers.clear();
        reportBoxes(ui, "the long text's import");
        const Topic* topic =
            plugin.document() && plugin.document()->topicCount() == 1 ? plugin.document()->topicAt(0) : nullptr;
        const auto text = [&]() -> const std::wstring& {
            return c.where == LongText::title         ? topic->Title
                   : c.where == LongText::description ? topic->Description
                                                      : topic->comments.at(0)->Text;
        };
        const size_t read = topic && topic->comments.size() == 1 ? text().size() : 0;
        if (read != c.size)
            fail("the long text's import did not read it");
        window->selectTopic(plugin.document()->topicAt(0));
        pumpMessages();
        const Measured painted = median(9, [&] {
            RedrawWindow(c.grid, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
            pumpMessages();
        });
        char name[64];
        snprintf(name, sizeof name, "%s of %zu KB: import", c.name, c.size >> 10);
        printRow(name, 1, imported, 0);
        printRow(c.where == LongText::comment ? "  comments painted (median)" : "  details painted (median)", 1,
                 painted, 0);
        if (c.size >= size_t(64) << 10 && c.where != LongText::description)
            benchEditor(*window, c.where == LongText::title ? *window->details().grid() : *window->comments().grid(),
                        1, 0, c.size, text);
        std::error_code ignored;
        fs::remove(path, ignored);
    }
    printf("# a long comment or description: its paint keeps the time of the 1 KB comment\n");
}

// A plain click in a tree grid with checks on, over a forest of `parents`
// collapsed parents of `children` children each, with one check under a
// collapsed parent of the grid's for the click to clear: its cost follows
// what is checked, not the size of the forest. The grid shows the forest
// from its root `shownFrom` on; every node of the parents before it is
// checked, outside the grid's reach.
void benchTreeClick(const char* name, int parents, int children, int shownFrom)
{
    Smp_Tree tree;
    Smp_Node* last = nullptr;
    Smp_Node* shownRoot = nullptr;
    for (int p = 0; p < parents; ++p) {
        auto* parent = new Smp_Node;
        if (last)
            last->insertAfter(parent);
        else
            tree.addRoot(parent);
        last = parent;
        if (p == shownFrom)
            shownRoot = parent;
        for (int c = 0; c < children; ++c)
            parent->appendChild(new Smp_Node);
        if (p < shownFrom) {
            parent->setChecked(true);
            for (Smp_Node* child = parent->firstChild; child; child = child->nextSibling)
                child->setChecked(true);
        }
    }
    vcl::TForm form;
    form.Position = vcl::poDesigned;
    form.setBounds(0, 0, 400, 300);
    auto* grid = new KS_tree_grid(&form);
    grid->setParent(&form);
    grid->setBounds(0, 0, 380, 260);
    GRID_COLUMN cols[] = {{"Nr", L"Nr", L"888", 0, 0}, {"Name", L"Name", L"888888888888", 0, 0}};
    INIT_GRID def{};
    def.colCount = 2;
    def.rowCount = 2;
    def.alignColId = -1;
    def.fixedCols = 1;
    def.fixedRows = 1;
    def.treeColId = 1;
    grid->init_grid(&def, cols, false, shownRoot);
    form.Show();
    pumpMessages();
    if (grid->RowCount() != parents - shownFrom + 1 || !grid->UseChecks())
        fail("the tree grid does not show its parents with checks on");
    Smp_Node* hidden = shownRoot->firstChild;
    const RECT cell = grid->CellRect(1, 2);
    const LPARAM at = MAKELPARAM(cell.right - 4, (cell.top + cell.bottom) / 2);
    const Measured clicked = median(21, [&] {
        hidden->setChecked(true);
        SendMessageW(grid->Handle(), WM_LBUTTONDOWN, MK_LBUTTON, at);
        SendMessageW(grid->Handle(), WM_LBUTTONUP, 0, at);
        pumpMessages();
    });
    if (hidden->flags & Smp_Node::Checked)
        fail("a plain click in the tree grid left a check");
    if (shownFrom > 0 && !(tree.firstRoot->flags & Smp_Node::Checked))
        fail("a plain click in the tree grid cleared a check outside its roots");
    printRow(name, static_cast<size_t>(parents * (children + 1)), clicked, 0);
}

// One topic whose view's snapshot is `picture`, by `author`.
void writePictureArchive(const std::wstring& path, const std::string& picture, const std::string& author)
{
    std::mt19937_64 random(picture.size());
    const std::string topic = guidText(random), view = guidText(random);
    Zip_Write_File zip(path, true);
    writeEntry(zip, "bcf.version",
               "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Version VersionId=\"2.1\">"
               "<DetailedVersion>2.1</DetailedVersion></Version>");
    writeEntry(zip, topic + "/markup.bcf",
               "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Markup><Topic Guid=\"" + topic +
                   "\"><Title>A photo</Title><CreationDate>2024-03-01T10:00:00Z</CreationDate><CreationAuthor>" +
                   author + "</CreationAuthor></Topic><Viewpoints Guid=\"" + view +
                   "\"><Viewpoint>viewpoint.bcfv</Viewpoint><Snapshot>snapshot.png</Snapshot></Viewpoints></Markup>");
    writeEntry(zip, topic + "/viewpoint.bcfv", visualization(0, view));
    writeEntry(zip, topic + "/snapshot.png", picture);
    if (!zip.close())
        throw std::runtime_error("the picture's archive was not written");
}

// Topics whose snapshots are all `photo`, each its own stream, by `author`.
void writePhotoArchive(const std::wstring& path, size_t topics, const std::string& photo, const std::string& author)
{
    std::mt19937_64 random(topics);
    Zip_Write_File zip(path, true);
    writeEntry(zip, "bcf.version",
               "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Version VersionId=\"2.1\">"
               "<DetailedVersion>2.1</DetailedVersion></Version>");
    for (size_t i = 0; i < topics; ++i) {
        const std::string topic = guidText(random), view = guidText(random);
        writeEntry(zip, topic + "/markup.bcf",
                   "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Markup><Topic Guid=\"" + topic +
                       "\"><Title>Photo " + std::to_string(i) +
                       "</Title><CreationDate>2024-03-01T10:00:00Z</CreationDate><CreationAuthor>" + author +
                       "</CreationAuthor></Topic><Viewpoints Guid=\"" + view +
                       "\"><Viewpoint>viewpoint.bcfv</Viewpoint><Snapshot>snapshot.png</Snapshot></Viewpoints>"
                       "</Markup>");
        writeEntry(zip, topic + "/viewpoint.bcfv", visualization(0, view));
        writeEntry(zip, topic + "/snapshot.png", photo);
    }
    if (!zip.close())
        throw std::runtime_error("the photos' archive was not written");
}

// Paging through topics of field photos: the window's thread from the key
// until the list is painted (its cards' pictures decoded elsewhere, and no
// picture judged on it for them), then until every card's picture and the
// pane's came. The window settles between page downs, as a reader's does.
void benchPhotoPages(Plugin& plugin, const fs::path& folder, ScriptedUi& ui, const std::string& photo)
{
    constexpr size_t kPhotos = 40;
    const std::wstring path = (folder / L"photos.bcf").wstring();
    writePhotoArchive(path, kPhotos, photo, wideToUtf8(plugin.currentUser().name));
    ui.answers.push_back(IDYES); // the open topics go
    importThroughIssueServer(plugin, path);
    pumpMessages();
    ui.answers.clear();
    reportBoxes(ui, "the photos' import");
    Tfrm_topics* window = _frm_topics;
    if (!window || window->list().grid()->RowCount() != static_cast<int>(kPhotos))
        fail("the topics window does not list every photo");
    const HWND grid = window->list().grid()->Handle();
    const PictureDecoder& decoder = *window->list().pictures().decoder();
    auto repaint = [grid] {
        RedrawWindow(grid, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
        pumpMessages();
    };
    auto settle = [&] {
        while (!decoder.idle() || !window->picture().view()->decoded()) {
            Sleep(0);
            pumpMessages();
        }
        repaint();
    };
    window->selectTopic(window->list().topics().front());
    repaint();
    settle();
    std::vector<Measured> pages, shown;
    for (int i = 0; i < 5 && window->list().grid()->Row() + 1 < static_cast<int>(kPhotos); ++i) {
        const auto start = std::chrono::steady_clock::now();
        pages.push_back(measure([&] {
            SendMessageW(grid, WM_KEYDOWN, VK_NEXT, 1);
            repaint();
        }));
        settle();
        shown.push_back(Measured{std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count(),
                                 peakMegabytes()});
    }
    if (pages.empty())
        fail("the photos' list did not page down");
    auto middle = [](std::vector<Measured> runs) {
        std::sort(runs.begin(), runs.end(), [](const Measured& a, const Measured& b) { return a.seconds < b.seconds; });
        return runs[runs.size() / 2];
    };
    printRow("photo topics: page down (median)", kPhotos, middle(pages), 0);
    printRow("    and its pictures shown", kPhotos, middle(shown), 0);
    std::error_code ignored;
    fs::remove(path, ignored);
}

// Pictures as field tools write them, each the snapshot of a topic imported
// with the topics window open: the decode its card makes (at the card's
// size), the one the picture pane makes (at the pane's), the workbook
// exported through the window's Excel button at each picture quality, and
// the snapshot editor opened through Edit picture and cancelled. Each row
// gives its seconds and the megabytes it took above what the process held
// before it: a JPEG's card no slower than the same picture's as PNG; a small
// JPEG declaring 8192 x 8192, or an arithmetic-coded one 16384 x 4096, under
// 1 s and 64 MB everywhere; the editor on 12 megapixels in at most 3 s, or
// refusing it with a word, and its save of a drawn rectangle in at most 3 s;
// the workbook at every quality at most twice its time at High. Then a page
// down over photo topics.
void benchPictures(Plugin& plugin, const fs::path& folder, ScriptedUi& ui, ScriptedFileDialog& dialogs)
{
    Tfrm_topics* window = _frm_topics;
    if (!window)
        fail("the topics window is not open");
    std::mt19937_64 random(12);
    const int width = 4000, height = 3000;
    const std::string large = declaredLargeJpeg(8192, random);
    const std::string arithmetic = declaredLargeArithmeticJpeg(16384, 4096);
    std::string jpeg, png;
    {
        const std::vector<uint8_t> photo = photoPixels(width, height, random);
        jpeg = photoJpegOf(width, height, photo);
        png = scenePngOf(width, height, photo);
    }
    char largeName[64], arithmeticName[64];
    snprintf(largeName, sizeof largeName, "JPEG %zu B, 8192 x 8192", large.size());
    snprintf(arithmeticName, sizeof arithmeticName, "arithmetic JPEG %zu B, 16384 x 4096", arithmetic.size());
    const struct {
        const char* name;
        const std::string& bytes;
    } pictures[] = {{largeName, large},
                    {arithmeticName, arithmetic},
                    {"photo JPEG 4000 x 3000", jpeg},
                    {"photo PNG 4000 x 3000", png}};
    printf("# pictures: a photo of real entropy as a JPEG of %.1f MB and the same as a PNG of %.1f MB\n",
           jpeg.size() / 1048576.0, png.size() / 1048576.0);
    int n = 0;
    for (const auto& p : pictures) {
        const std::wstring path = (folder / (L"picture-" + std::to_wstring(++n) + L".bcf")).wstring();
        writePictureArchive(path, p.bytes, wideToUtf8(plugin.currentUser().name));
        ui.answers.push_back(IDYES); // the open topics go
        importThroughIssueServer(plugin, path);
        pumpMessages();
        ui.answers.clear();
        reportBoxes(ui, "the picture's import");
        if (!plugin.document() || plugin.document()->topicCount() != 1)
            fail("the picture's import did not read its topic");
        Topic* topic = plugin.document()->topicAt(0);
        window->selectTopic(topic);
        pumpMessages();
        const vcl::MemoryStream* stream = topic->viewpoint() ? topic->viewpoint()->Snapshot.get() : nullptr;
        if (!stream || stream->size() != static_cast<int64_t>(p.bytes.size()))
            fail("the picture's topic holds no snapshot");
        const int cardHeight = window->list().grid()->DefaultRowHeight();
        const TPictureView& view = *window->picture().view();
        const auto row = [&](const char* step, const std::function<void()>& work) {
            PeakWatch watch;
            const Measured measured = measure(work);
            const double above = watch.above();
            char name[96];
            snprintf(name, sizeof name, "%s: %s", p.name, step);
            printRow(name, 1, measured, 0);
            printf("#   %.0f MB above what the process held before\n", above);
        };
        row("card", [&] {
            const auto card = png::PngImage::fromBytesFitted(stream->data(), stream->bytes().size(),
                                                              pictureWidthFor(cardHeight), cardHeight);
        });
        row("picture view", [&] {
            const auto shown = png::PngImage::fromBytesUndecoded(stream->shared());
            const auto fitted = shown ? shown->fitted(view.Width(), view.Height()) : nullptr;
        });
        const std::wstring book = (folder / (L"picture-" + std::to_wstring(n) + L".xlsx")).wstring();
        const struct {
            const char* row;
            const wchar_t* button;
        } qualities[] = {{"workbook, High", L"buttonImagesHighQualityExcel"},
                         {"workbook, Medium", L"buttonImagesMediumQualityExcel"},
                         {"workbook, Low", L"buttonImagesLowQualityExcel"}};
        for (const auto& quality : qualities) {
            window_controls::menuItem(*window, quality.button)->Click();
            row(quality.row, [&] {
                dialogs.choices.push_back(book);
                window_controls::clickControl(*window->comments().exportButton());
                pumpMessages();
            });
            reportBoxes(ui, "the picture's workbook");
        }
        if (&p.bytes != &large && &p.bytes != &arithmetic) {
            bool shown = false;
            row("snapshot editor open", [&] {
                testing_controls::runInLoop({[&] {
                    auto* editor = dynamic_cast<TEditorView*>(vcl::TWinControl::fromHandle(GetActiveWindow()));
                    shown = editor != nullptr;
                    if (editor)
                        PostMessageW(editor->buttonCancel->Handle(), BM_CLICK, 0, 0);
                }});
                window_controls::clickControl(*window_controls::windowButton(*window, L"buttonEditSnapshot"));
                pumpMessages();
            });
            reportBoxes(ui, "the snapshot editor");
            if (!shown)
                printf("#   the editor did not open\n");
            // A rectangle drawn, then Save timed from its click until the
            // annotation is stored and shown.
            std::chrono::steady_clock::time_point saveClicked;
            bool saved = false;
            PeakWatch watch;
            restartPeak();
            testing_controls::runInLoop({
                [&] {
                    auto* editor = dynamic_cast<TEditorView*>(vcl::TWinControl::fromHandle(GetActiveWindow()));
                    if (!editor)
                        return;
                    const RECT item = editor->bar->itemRect(editor->buttonRectangle);
                    const LPARAM middle = MAKELPARAM((item.left + item.right) / 2, (item.top + item.bottom) / 2);
                    PostMessageW(editor->bar->Handle(), WM_LBUTTONDOWN, MK_LBUTTON, middle);
                    PostMessageW(editor->bar->Handle(), WM_LBUTTONUP, 0, middle);
                    HWND canvas = editor->canvasView->Handle();
                    PostMessageW(canvas, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(100, 80));
                    PostMessageW(canvas, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(200, 150));
                    PostMessageW(canvas, WM_LBUTTONUP, 0, MAKELPARAM(300, 220));
                },
                [&] {
                    auto* editor = dynamic_cast<TEditorView*>(vcl::TWinControl::fromHandle(GetActiveWindow()));
                    if (!editor)
                        return;
                    saved = editor->buttonSave->Enabled();
                    saveClicked = std::chrono::steady_clock::now();
                    PostMessageW(saved ? editor->buttonSave->Handle() : editor->buttonCancel->Handle(), BM_CLICK, 0, 0);
                },
            });
            window_controls::clickControl(*window_controls::windowButton(*window, L"buttonEditSnapshot"));
            pumpMessages();
            const Measured save{
                std::chrono::duration<double>(std::chrono::steady_clock::now() - saveClicked).count(), peakMegabytes()};
            char name[96];
            snprintf(name, sizeof name, "%s: snapshot editor save", p.name);
            printRow(name, 1, save, 0);
            printf("#   %.0f MB above what the process held before\n", watch.above());
            reportBoxes(ui, "the snapshot editor's save");
            if (!saved)
                printf("#   nothing was drawn to save\n");
        }
        std::error_code ignored;
        fs::remove(path, ignored);
        fs::remove(book, ignored);
    }
    benchPhotoPages(plugin, folder, ui, jpeg);
}

namespace {

// What a process of its own measured, in a file beside the container for
// the process that started it.
void tellStarter(const fs::path& folder, const Measured& measured)
{
    FILE* file = _wfopen((folder / kFreshResult).c_str(), L"w");
    if (!file || fprintf(file, "%.6f %.3f\n", measured.seconds, measured.peak) <= 0 || fclose(file) != 0)
        fail("a fresh process's figure is not written");
}

// The read's floor, in this process of its own: the entries the read needs
// inflated once, each kept as the read keeps it.
int measureReadFloor(const fs::path& folder, const fs::path& path)
{
    const std::wstring container = path.wstring();
    if (!fs::exists(path))
        fail("no container for the read's floor");
    const std::vector<std::string> names = entriesTheReadNeeds(container);
    tellStarter(folder, measure([&] { inflateNamed(container, names); }));
    return 0;
}

int run(int argc, char** argv)
{
    if (argc < 3) {
        fprintf(stderr, "usage: remarkon_bench N FOLDER [import|window|pictures] [full] [one-thread]\n");
        return 2;
    }
    const size_t topics = static_cast<size_t>(std::strtoul(argv[1], nullptr, 10));
    const fs::path folder = fs::path(utf8ToWide(argv[2]));
    if (argc == 5 && std::string(argv[3]) == "read-floor")
        return measureReadFloor(folder, folder / utf8ToWide(argv[4]));
    fs::create_directories(folder);
    // The container a process of its own reads, for the run that started it.
    const bool readFresh = argc == 5 && std::string(argv[3]) == "read-fresh";
    const std::wstring freshContainer = readFresh ? (folder / utf8ToWide(argv[4])).wstring() : std::wstring();
    std::string only; // "import" or "window", else every operation
    bool fullSize = false;
    bool oneThread = false;
    for (int i = 3; i < argc && !readFresh; ++i) {
        if (std::string(argv[i]) == "full")
            fullSize = true;
        else if (std::string(argv[i]) == "one-thread")
            oneThread = true;
        else
            only = argv[i];
    }
    if (oneThread)
        holdToOneProcessor();
    const std::wstring source =
        (folder / (L"topics-" + std::to_wstring(topics) + (fullSize ? L"-full" : L"") + L".bcf")).wstring();
    const std::wstring floorOut = (folder / L"floor.zip").wstring();

    if (!fs::exists(source)) // a kept archive is reused, for profiling
        writeSyntheticArchive(source, topics, fullSize);

    host::reset();
    host::state().logCalls = false; // the stand-in's call log is for tests
    host::state().plugins[L"syncora.dll"].state = 2;
    resetHostApiForTests();
    bindHostApi(host::lookup);
    ScriptedUi ui;
    ScriptedFileDialog dialogs;
    auto plugin = std::make_unique<BenchPlugin>();
    g_plugin = plugin.get();
    plugin->on_plugin_load(kHandle, 0, nullptr);
    fs::create_directories(fs::path(plugin->commandFilePath()).parent_path());
    // The texts beside this program: file names take their extensions from them.
    wchar_t self[MAX_PATH];
    GetModuleFileNameW(nullptr, self, MAX_PATH);
    HostApi::load_texts(kHandle, (fs::path(self).parent_path() / L"remarkon_data" / L"lang.en").c_str());
    loadSyntheticModel();
    plugin->on_model_load_v2(0);
    reportBoxes(ui, "the load");

    // Named as the save command would name them, by the texts just loaded.
    const std::wstring exported = (folder / (L"exported" + FileFormat(FileFormat::bcf_2_1).extension())).wstring();
    const std::wstring container = (folder / (L"container" + FileFormat(FileFormat::comments_2).extension())).wstring();
    const std::wstring normalised = (folder / (L"normalised" + FileFormat(FileFormat::bcf_2_1).extension())).wstring();
    if (!readFresh)
        for (const std::wstring& path : {floorOut, exported, container, normalised})
            removeEarlier(path);
    const auto finish = [&] {
        plugin->on_plugin_unload();
        plugin->vcl_ks::PluginBase::on_plugin_unload();
        setLibraryTranslateCallback(nullptr);
        plugin.reset();
        std::error_code ignored;
        fs::remove(floorOut, ignored);
        return 0;
    };
    const auto readContainer = [&](const std::wstring& path) {
        const Measured read = measure([&] {
            dialogs.choices.push_back(path);
            plugin->on_button_click(plugin->buttons().load);
        });
        reportBoxes(ui, "the container read");
        if (!plugin->document() || plugin->document()->topicCount() != static_cast<int32_t>(topics))
            fail("the container read did not read every topic");
        return read;
    };

    // The topics window is made once per process, on the first import or
    // the first click of its button, whatever the count: made here, before
    // anything is measured, so that the import's figure is its own work
    // (reading, replacing, refreshing the window) and the making is a row
    // of its own.
    const Measured windowMade = measure([&] {
        showTopicsWindow(*plugin, nullptr, false);
        pumpMessages();
    });
    // What the process holds before the import and its floors: the host
    // stand-in, the plugin with its texts, the model, the empty window. The
    // import's peak is judged above it; whatever the floors leave behind
    // counts against the import.
    if (readFresh) {
        if (!fs::exists(freshContainer))
            fail("no container for the read in a fresh process");
        tellStarter(folder, readContainer(freshContainer));
        return finish();
    }
    const double heldBefore = workingSetMegabytes();
    // Both floors run once before they are measured, as the import runs
    // with the archive in the file cache and a heap that has held as much.
    inflateAll(source, true);
    const Measured streamed = measure([&] { inflateAll(source, false); });
    const Measured importFloor = measure([&] { inflateAll(source, true); });
    const double privateBefore = privateMegabytes();
    const Measured imported = measure([&] {
        importThroughIssueServer(*plugin, source);
    });
    const double privateGrowth = privateMegabytes() - privateBefore;
    reportBoxes(ui, "the import");
    if (!plugin->document() || plugin->document()->topicCount() != static_cast<int32_t>(topics))
        fail("the import did not read every topic");
    for (int32_t i = 0; i < plugin->document()->topicCount(); ++i) {
        const Topic* topic = plugin->document()->topicAt(static_cast<size_t>(i));
        if (!topic->snapshot() || topic->comments.size() != 2)
            fail("the import lost a snapshot or a comment");
    }
    if (oneThread) {
        printRow("import BCF 2.1, one thread", topics, imported, importFloor.seconds);
        printRow("  floor: inflate all, kept", topics, importFloor, 0);
        return 0;
    }
    printRow("import BCF 2.1", topics, imported, importFloor.seconds);
    printRow("  floor: inflate all, kept", topics, importFloor, 0);
    printRow("  (inflate all, streamed)", topics, streamed, 0);
    printRow("topics window: made, empty", topics, windowMade, 0);
    // The peak column counts the whole process; the limit is the import's.
    printf("# archive %.1f MB; the import peaks %.0f MB above the %.0f MB held before it and its floors, "
           "keeps %.0f MB (limit 2 x archive + 64 MB: %.0f MB)\n",
           megabytes(source), imported.peak - heldBefore, heldBefore, privateGrowth, 2 * megabytes(source) + 64);
    if (only == "import")
        return 0;
    char snapshotsText[96];
    snprintf(snapshotsText, sizeof snapshotsText, "snapshots %s, archive %.1f MB",
             fullSize ? "1920 x 1080" : "100 x 100 (30 KB)", megabytes(source));
    const std::string snapshots = snapshotsText;
    if (only == "pictures") { // the picture rows alone, for profiling
        benchPictures(*plugin, folder, ui, dialogs);
        return finish();
    }
    benchTreeClick("tree grid: a plain click", 1000, 99, 0);
    // Shown from the middle of 2000 roots, 51 000 nodes checked before it.
    benchTreeClick("  shown from a later root", 2000, 50, 1000);
    if (only == "window") {
        benchTopicsWindow(*plugin, topics, snapshots);
        benchLongComments(*plugin, folder, ui);
        benchPictures(*plugin, folder, ui, dialogs);
        return finish();
    }

    const auto save = [&](const std::wstring& path, int32_t format) {
        dialogs.choices.push_back(path);
        dialogs.filterIndices.push_back(indexOfFormat(*plugin, format));
        plugin->on_button_click(plugin->buttons().save);
    };
    const Measured exportedTime = measure([&] { save(exported, FileFormat::bcf_2_1); });
    reportBoxes(ui, "the export");
    Entries entries = writtenBy(exported, "the export");
    const Measured exportFloor = measure([&] { deflateAll(entries, floorOut); });
    entries.clear();
    printRow("export BCF 2.1", topics, exportedTime, exportFloor.seconds);
    printRow("  floor: deflate the same", topics, exportFloor, 0);

    const Measured saved = measure([&] { save(container, FileFormat::comments_2); });
    reportBoxes(ui, "the container save");
    entries = writtenBy(container, "the container save");
    const Measured saveFloor = measure([&] { deflateAll(entries, floorOut); });
    entries.clear();
    printRow("save own container", topics, saved, saveFloor.seconds);
    printRow("  floor: deflate the same", topics, saveFloor, 0);

    const std::vector<std::string> readEntries = entriesTheReadNeeds(container);
    const Measured read = readContainer(container);

    const int first = static_cast<int>(SortColumn::Title), last = static_cast<int>(SortColumn::RelatedTopics);
    const Measured sorted = measure([&] {
        for (int column = first; column <= last; ++column) {
            plugin->document()->sortTopics(static_cast<SortColumn>(column), SortType::Ascending);
            plugin->document()->sortTopics(static_cast<SortColumn>(column), SortType::Descending);
        }
    });
    const std::string name = "sort: " + std::to_string(last - first + 1) + " columns, both ways";
    printRow(name.c_str(), topics, sorted, 0);

    if (entriesTheReadOpens(*plugin, container) != std::set<std::string>(readEntries.begin(), readEntries.end()))
        fail("the read's floor is not made of the entries the read opens");

    // Read from our own container, every view is written from the model: a
    // file added to it makes the model of the export a large one.
    host::state().fileWasAdded = true;
    host::state().modelFiles.push_back(L"C:\\models\\bench-added.ifc");
    loadSyntheticModel(kModelObjects, kLargeModelObjects);
    plugin->on_model_load_v2(0);
    reportBoxes(ui, "the added model file");
    const Viewpoint* view = plugin->document()->topicAt(0)->viewpoint();
    if (!view || !normalisesVisibility(*view, FileFormat::bcf_2_1, plugin->document()->fileFormat) || !view->modelHoldsComponents())
        fail("the export would not write the views from the model");
    const Measured normalisedTime = measure([&] { save(normalised, FileFormat::bcf_2_1); });
    reportBoxes(ui, "the normalising export");
    entries = writtenBy(normalised, "the normalising export");
    const Measured normalisedFloor = measure([&] { deflateAll(entries, floorOut); });
    entries.clear();
    char normalisedName[64];
    snprintf(normalisedName, sizeof normalisedName, "export, %zu objects", kLargeModelObjects);
    printRow(normalisedName, topics, normalisedTime, normalisedFloor.seconds);
    printRow("  floor: deflate the same", topics, normalisedFloor, 0);
    // The topics window sees the model of the other rows.
    host::state().objects.resize(kModelObjects);
    host::state().modelFiles.pop_back();
    plugin->on_model_load_v2(0);
    host::state().fileWasAdded = false;

    benchTopicsWindow(*plugin, topics, snapshots);
    benchLongComments(*plugin, folder, ui);
    benchPictures(*plugin, folder, ui, dialogs);

    // The processes of their own start last. Starting one copies this
    // process's pages on their next write: a step on the heels of a start
    // pays a fault for each page it writes, a third of the read's time, and
    // freeing a document of many topics twice its own.
    const Measured readFloor = measureInFreshProcess("read-floor", folder, topics, container);
    const Measured freshRead = measureInFreshProcess("read-fresh", folder, topics, container);
    printRow("read own container", topics, read, readFloor.seconds);
    printRow("  in a fresh process", topics, freshRead, readFloor.seconds);
    printRow("  floor: inflate those read", topics, readFloor, 0);
    return finish();
}

} // namespace

int main(int argc, char** argv)
{
    // A step that raises is a failed run, told as one.
    try {
        return run(argc, argv);
    } catch (const std::exception& e) {
        fail(e.what());
    }
    return 1;
}
