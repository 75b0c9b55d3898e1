// The stand-in host's 3-D view: its view-state bytes, the picture it renders
// for screenshots and the picking of a point. The "3-D" view is a plain top
// view of the objects' boxes, enough to see and to click what a model holds.
#include "Host.h"

#include <algorithm>
#include <cstring>
#include <unordered_map>

namespace host {

namespace {

// Opens every view state; decodeViewState() refuses bytes that start otherwise.
const char kMagic[4] = {'V', 'S', 'T', '1'};

// Writes into a block that has room for all it is given.
class Writer {
public:
    explicit Writer(uint8_t* bytes) : m_bytes(bytes) {}

    // Copies the value's raw bytes, so T must be trivially copyable. For a whole struct such as
    // the camera, a change to its layout changes the stored format too.
    template <class T>
    void put(const T& value)
    {
        memcpy(m_bytes + m_position, &value, sizeof(T));
        m_position += sizeof(T);
    }

private:
    uint8_t* m_bytes;
    size_t m_position = 0;
};

// Per object: id, four flags, two colours (field by field: no padding bytes).
constexpr size_t kObjectViewSize = sizeof(HostId) + 4 + 2 * sizeof(uint32_t);

// Reads values back in the order Writer put them, without going past the end. A get() that does
// not fit returns false and leaves both the value and the position as they were.
class Reader {
public:
    Reader(const uint8_t* data, size_t size) : m_data(data), m_size(size) {}

    template <class T>
    bool get(T& value)
    {
        // The position never passes the size, so this subtraction cannot wrap around; adding
        // sizeof(T) to the position and comparing would not have that guarantee.
        if (m_size - m_position < sizeof(T))
            return false;
        memcpy(&value, m_data + m_position, sizeof(T));
        m_position += sizeof(T);
        return true;
    }
    size_t left() const { return m_size - m_position; }

private:
    const uint8_t* m_data;
    size_t m_size;
    size_t m_position = 0;
};

// The stored part of an object, one member for each field of its block. Name, type, box and the
// transparent flag are not part of a view state.
struct ObjectView {
    HostId id = 0;
    uint8_t visible = 0, selected = 0, active = 0, coloured = 0;
    uint32_t colour = 0, secondColour = 0;
};

void restore(Object& o, const ObjectView& v)
{
    o.visible = v.visible;
    o.selected = v.selected;
    o.active = v.active;
    o.coloured = v.coloured;
    o.colour = v.colour;
    o.secondColour = v.secondColour;
}

// Shared by rendering and picking, so that what cannot be seen cannot be clicked. A box is left
// out as empty only when it has no extent in both X and Y.
bool drawn(const Object& o)
{
    if (!o.represented || !o.visible || (o.box[3] <= o.box[0] && o.box[4] <= o.box[1]))
        return false;
    const auto& items = state().checkedItems;
    // Looks up with find() rather than operator[], which would add the item to the map and so to
    // the encoded view state.
    auto checked = [&](const wchar_t* item) {
        auto it = items.find(item);
        return it != items.end() && it->second;
    };
    if (o.type == "IfcSpace" && !checked(L"btn_show_spaces_1"))
        return false;
    if (o.type == "IfcOpeningElement" && !checked(L"btn_show_openings"))
        return false;
    return true;
}

// Model X, Y to picture pixels (top-down): every box of the model fits, with
// a margin, whatever is shown, so the layout does not jump.
struct Fit {
    double scale = 1, minX = 0, maxY = 0, offsetX = 0, offsetY = 0;

    Fit(int32_t width, int32_t height)
    {
        // A model without any box gets the unit square, which keeps the scale finite.
        double x0 = 0, y0 = 0, x1 = 1, y1 = 1;
        bool any = false;
        for (const auto& o : state().objects) {
            if (o.box[3] <= o.box[0] && o.box[4] <= o.box[1])
                continue;
            x0 = any ? std::min(x0, o.box[0]) : o.box[0];
            y0 = any ? std::min(y0, o.box[1]) : o.box[1];
            x1 = any ? std::max(x1, o.box[3]) : o.box[3];
            y1 = any ? std::max(y1, o.box[4]) : o.box[4];
            any = true;
        }
        // The floor keeps the division below defined when all boxes are flat along one axis; the
        // other axis then decides the scale.
        const double w = std::max(x1 - x0, 1e-9), h = std::max(y1 - y0, 1e-9);
        // The smaller ratio wins, so both sides fit in 90% of the picture. A 10 x 6 model in 640 x
        // 480 gives min(57.6, 72) = 57.6, with offsets of 32 and 67.2 that centre it.
        scale = std::min(width * 0.9 / w, height * 0.9 / h);
        minX = x0;
        maxY = y1;
        offsetX = (width - w * scale) / 2;
        offsetY = (height - h * scale) / 2;
    }
    double px(double x) const { return offsetX + (x - minX) * scale; }
    // Model Y grows upwards and picture rows grow downwards, hence the distance from maxY;
    // modelY() is the exact inverse.
    double py(double y) const { return offsetY + (maxY - y) * scale; }
    double modelX(double px) const { return minX + (px - offsetX) / scale; }
    double modelY(double py) const { return maxY - (py - offsetY) / scale; }
};

// The colour of an object that has none of its own, with red in the lowest byte: the slab's
// 0xFFAABED2 is red 210, green 190, blue 170.
uint32_t typeColour(const std::string& type)
{
    if (type == "IfcWall" || type == "IfcWallStandardCase")
        return 0xFFA0A0A0u;
    if (type == "IfcSlab")
        return 0xFFAABED2u;
    if (type == "IfcSpace")
        return 0xFFF0D2AAu;
    if (type == "IfcDoor")
        return 0xFF3C6496u;
    if (type == "IfcWindow")
        return 0xFFDCB478u;
    if (type == "IfcOpeningElement")
        return 0xFF78DCFAu;
    return 0xFFB4B4B4u;
}

uint8_t channel(uint32_t colour, int shift) { return static_cast<uint8_t>((colour >> shift) & 0xFF); }

// The objects in drawing order: lower tops first, so the highest one is on top.
std::vector<const Object*> drawingOrder()
{
    std::vector<const Object*> order;
    for (const auto& o : state().objects)
        if (drawn(o))
            order.push_back(&o);
    // Stable, so among equal tops the later object in the model is drawn last, and pickAt(),
    // walking backwards, finds that same one first.
    std::stable_sort(order.begin(), order.end(), [](const Object* a, const Object* b) { return a->box[5] < b->box[5]; });
    return order;
}

} // namespace

// Must count exactly what encodeViewState() writes, as the Writer does not check for room. An item
// named "btn_show_openings" takes 4 + 17 * 2 + 1 = 39 bytes.
size_t viewStateSize()
{
    size_t size = sizeof(kMagic) + sizeof(viewer::Camera) + sizeof(int32_t) +
                  state().planes.size() * sizeof(viewer::CuttingPlane) + sizeof(int32_t);
    for (const auto& item : state().checkedItems)
        size += sizeof(int32_t) + item.first.size() * sizeof(uint16_t) + 1;
    return size + sizeof(int32_t) + state().objects.size() * kObjectViewSize;
}

// Writes mark, camera, planes, items and objects, with a count before each list. The caller
// provides viewStateSize() bytes, and the model must not change between asking the size and this
// call.
void encodeViewState(uint8_t* bytes)
{
    Writer w(bytes);
    for (char c : kMagic)
        w.put(c);
    w.put(state().camera);
    w.put(static_cast<int32_t>(state().planes.size()));
    for (const auto& p : state().planes)
        w.put(p);
    w.put(static_cast<int32_t>(state().checkedItems.size()));
    for (const auto& [item, checked] : state().checkedItems) {
        w.put(static_cast<int32_t>(item.size()));
        // Two bytes per character lose nothing on Windows, where wchar_t is 16 bits wide.
        for (wchar_t c : item)
            w.put(static_cast<uint16_t>(c));
        w.put(static_cast<uint8_t>(checked));
    }
    w.put(static_cast<int32_t>(state().objects.size()));
    for (const auto& o : state().objects) {
        w.put(o.id);
        // The order of the flags and of the colours after them is fixed by objectAt() in
        // decodeViewState(), which reads them back one by one.
        for (bool flag : {o.visible, o.selected, o.active, o.coloured})
            w.put(static_cast<uint8_t>(flag));
        w.put(o.colour);
        w.put(o.secondColour);
    }
}

std::vector<uint8_t> encodeViewState()
{
    std::vector<uint8_t> bytes(viewStateSize());
    encodeViewState(bytes.data());
    return bytes;
}

// Reads and checks everything into locals first and touches the model only after the last check,
// so a refused block leaves the view as it was.
bool decodeViewState(const uint8_t* bytes, size_t size)
{
    if (!bytes)
        return false;
    Reader r(bytes, size);
    char magic[4];
    for (char& c : magic)
        if (!r.get(c))
            return false;
    if (memcmp(magic, kMagic, sizeof(kMagic)) != 0)
        return false;
    viewer::Camera camera;
    int32_t count = 0;
    if (!r.get(camera) || !r.get(count) || count < 0)
        return false;
    std::vector<viewer::CuttingPlane> planes;
    for (int32_t i = 0; i < count; ++i) {
        viewer::CuttingPlane p;
        if (!r.get(p))
            return false;
        planes.push_back(p);
    }
    std::map<std::wstring, bool> items;
    if (!r.get(count) || count < 0)
        return false;
    for (int32_t i = 0; i < count; ++i) {
        int32_t length = 0;
        if (!r.get(length) || length < 0)
            return false;
        std::wstring item;
        // Grows the name character by character instead of reserving the stated length, so a
        // length beyond the data ends at a failed read, not in a huge allocation.
        for (int32_t k = 0; k < length; ++k) {
            uint16_t c;
            if (!r.get(c))
                return false;
            item += static_cast<wchar_t>(c);
        }
        uint8_t checked;
        if (!r.get(checked))
            return false;
        items[item] = checked != 0;
    }
    // The objects' block is the rest, and it is taken as it lies.
    if (!r.get(count) || count < 0 || r.left() % kObjectViewSize != 0 ||
        r.left() / kObjectViewSize != static_cast<size_t>(count))
        return false;
    // What is left is exactly the objects' block, so its start is the total size less the rest.
    const uint8_t* block = bytes + (size - r.left());
    const auto objectAt = [block](size_t i) {
        Reader one(block + i * kObjectViewSize, kObjectViewSize);
        ObjectView v;
        // The block's size was checked: every field is there.
        one.get(v.id);
        one.get(v.visible);
        one.get(v.selected);
        one.get(v.active);
        one.get(v.coloured);
        one.get(v.colour);
        one.get(v.secondColour);
        return v;
    };
    // Reads the id alone, the first field of a block, so that comparing the order does not unpack
    // whole objects.
    const auto idAt = [block](size_t i) {
        HostId id;
        memcpy(&id, block + i * kObjectViewSize, sizeof id);
        return id;
    };

    state().camera = camera;
    state().planes = std::move(planes);
    // Replaces the whole map: an item missing from the bytes counts as unchecked afterwards,
    // whatever it was before.
    state().checkedItems = std::move(items);
    // Every object of a stored id takes its stored state. Bytes taken from
    // this model list its objects in its own order, which needs no look-up.
    auto& model = state().objects;
    const size_t stored = static_cast<size_t>(count);
    // Equal counts are required first, which keeps model[i] in range in the comparison.
    bool sameOrder = stored == model.size();
    for (size_t i = 0; sameOrder && i < stored; ++i)
        sameOrder = idAt(i) == model[i].id;
    if (sameOrder) {
        for (size_t i = 0; i < stored; ++i)
            restore(model[i], objectAt(i));
        return true;
    }
    std::unordered_map<HostId, size_t> positions; // the last of an id counts
    for (size_t i = 0; i < stored; ++i)
        positions[idAt(i)] = i;
    // Goes by the model's objects: one whose id is not stored keeps its present state, and a
    // stored id the model lacks is ignored.
    for (auto& o : model) {
        const auto found = positions.find(o.id);
        if (found != positions.end())
            restore(o, objectAt(found->second));
    }
    return true;
}

// Paints into a top-down picture of 32-bit pixels, then copies it flipped into the caller's
// buffer. That buffer needs width * height * 3 bytes, with no padding between rows: 921600 for 640
// x 480.
void renderPicture(int32_t width, int32_t height, uint8_t* bottomUpRgb)
{
    if (width <= 0 || height <= 0 || !bottomUpRgb)
        return;
    std::vector<uint32_t> picture(static_cast<size_t>(width) * static_cast<size_t>(height));
    for (int32_t y = 0; y < height; ++y) { // a sky-like background, lighter at the top
        // At a height of 480 the shade falls from 235 in the top row to 196 in the last; blue, in
        // the third byte, is 15 higher.
        const uint32_t shade = static_cast<uint32_t>(235 - 40 * y / height);
        const uint32_t colour = shade | (shade << 8) | (std::min<uint32_t>(shade + 15, 255) << 16);
        std::fill_n(picture.begin() + static_cast<ptrdiff_t>(y) * width, width, colour);
    }
    const Fit fit(width, height);
    for (const Object* o : drawingOrder()) {
        // Selection overrides the object's own colour, which overrides the one for its type.
        uint32_t colour = o->selected ? 0xFFFF8C3Cu : (o->coloured ? o->colour : typeColour(o->type));
        // An own colour counts as see-through below half alpha, but not while the selection colour
        // covers it; the transparent flag counts either way.
        const bool halfSeen = o->transparent || (o->coloured && !o->selected && channel(o->colour, 24) < 128);
        const int32_t x0 = std::clamp(static_cast<int32_t>(fit.px(o->box[0])), 0, width);
        const int32_t x1 = std::clamp(static_cast<int32_t>(fit.px(o->box[3])), 0, width);
        // The box's maximum Y gives the upper row. In the 10 x 6 example, a box over the full
        // depth runs from row 67 up to but not including row 412.
        const int32_t y0 = std::clamp(static_cast<int32_t>(fit.py(o->box[4])), 0, height);
        const int32_t y1 = std::clamp(static_cast<int32_t>(fit.py(o->box[1])), 0, height);
        for (int32_t y = y0; y < y1; ++y)
            for (int32_t x = x0; x < x1; ++x) {
                uint32_t& p = picture[static_cast<size_t>(y) * width + x];
                const bool edge = x == x0 || y == y0 || x == x1 - 1 || y == y1 - 1;
                if (edge) {
                    p = 0xFF404040u;
                } else if (halfSeen) {
                    // Averages each channel with what is already there, so 200 over 100 gives 150.
                    // This relies on lower objects having been drawn before. The top byte becomes
                    // 0, which does no harm as only three channels are copied out.
                    p = ((channel(p, 0) + channel(colour, 0)) / 2) | (((channel(p, 8) + channel(colour, 8)) / 2) << 8) |
                        (((channel(p, 16) + channel(colour, 16)) / 2) << 16);
                } else {
                    p = colour;
                }
            }
    }
    for (int32_t row = 0; row < height; ++row) {
        // Output row 0 takes the last picture row, as the result starts at the bottom.
        const uint32_t* source = &picture[static_cast<size_t>(height - 1 - row) * width];
        uint8_t* target = bottomUpRgb + static_cast<size_t>(row) * width * 3;
        for (int32_t x = 0; x < width; ++x) {
            target[x * 3] = channel(source[x], 0);
            target[x * 3 + 1] = channel(source[x], 8);
            target[x * 3 + 2] = channel(source[x], 16);
        }
    }
}

// Uses the same Fit and drawing order as renderPicture(), so a pixel maps to the object seen there
// only if width and height are those of the rendered picture. On a miss, the pick record is left
// untouched.
bool pickAt(int32_t width, int32_t height, int32_t x, int32_t y, viewer::PickRecord& pick)
{
    if (width <= 0 || height <= 0)
        return false;
    const Fit fit(width, height);
    // Half a pixel is added to test the pixel's centre rather than its upper left corner.
    const double mx = fit.modelX(x + 0.5), my = fit.modelY(y + 0.5);
    const auto order = drawingOrder();
    // From the highest top down, so the first hit is the object drawn over the others.
    for (auto it = order.rbegin(); it != order.rend(); ++it) {
        const Object& o = **it;
        if (mx >= o.box[0] && mx <= o.box[3] && my >= o.box[1] && my <= o.box[4]) {
            pick.objectId = o.id;
            pick.position[0] = mx;
            pick.position[1] = my;
            pick.position[2] = o.box[5];
            return true;
        }
    }
    return false;
}

void pictureAt(int32_t width, int32_t height, const double point[3], double& x, double& y)
{
    // Sizes below 1 are raised to 1, so the scale stays positive. The point's Z plays no part in a
    // top view, and the result may lie outside the picture.
    const Fit fit(std::max(width, 1), std::max(height, 1));
    x = fit.px(point[0]);
    y = fit.py(point[1]);
}

} // namespace host
