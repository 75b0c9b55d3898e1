/*
 * Loads settings objects from XML files and saves them back, driven by the property lists the
 * objects publish. Saving walks such a list through BodyWriter into a text in memory, which then
 * goes to a temporary file and is committed over the old one. Loading parses the file and matches
 * its Property elements to the list by name, going down into collections. load and save share the
 * file path and a protection flag, which stops a save from overwriting a file that could be
 * neither read nor moved aside. The window classes build on this to store and restore placements.
 */
#include "base/Ks_config.h"

#include "base/Ks_csv.h"
#include "base/Ks_file.h"
#include "base/Xml_simple_dom.h"
#include "platform/Replacing_file.h"
#include "platform/Text_helpers.h"
#include "platform/vcl/Work_area.h"

#include <windows.h>

#include <algorithm>
#include <filesystem>
#include <optional>

namespace {

using vcl::Property;
using vcl::PropertyKind;
using vcl::TPersistent;

// The names the settings files use, in any letter case.
const char* const kKnownNames[] = {"Aktywny", "encoding", "Name", "Item", "Items",
                                   "Object",  "Property", "Type", "version", "xml"};

// Value types of the component stream, as the files number them.
enum ValueType : int {
    vaNull = 0, vaList = 1, vaInt8 = 2, vaInt16 = 3, vaInt32 = 4, vaExtended = 5, vaString = 6, vaIdent = 7,
    vaFalse = 8, vaTrue = 9, vaBinary = 10, vaSet = 11, vaLString = 12, vaNil = 13, vaCollection = 14,
    vaSingle = 15, vaCurrency = 16, vaDate = 17, vaWString = 18, vaInt64 = 19, vaUTF8String = 20, vaDouble = 21
};

bool sameIgnoringCase(std::string_view a, std::string_view b)
{
    // The sizes must be compared first: std::equal reads as many characters of b as a has.
    return a.size() == b.size() &&
           std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) { return asciiLower(x) == asciiLower(y); });
}

// ---- writing

class BodyWriter {
public:
    explicit BodyWriter(Xml_Writer& out) : out_(out) {}

    // The line break comes first because the object follows whatever was written before it; none
    // is written after the closing tag.
    void object(TPersistent& object, int level)
    {
        out_.writeChar('\n');
        indent(level);
        out_.writeRaw("<Object>\n");
        properties(object, level + 1);
        indent(level);
        out_.writeRaw("</Object>");
    }

private:
    void indent(int level) { out_.writeRaw(std::string(static_cast<size_t>(level) * 3, ' ')); }

    void begin(int level, const std::string& name, int type)
    {
        indent(level);
        out_.writeRaw("<Property Name=\"" + name + "\" Type=\"" + std::to_string(type) + "\">");
    }

    void end() { out_.writeRaw("</Property>\n"); }

    // The reader drops the blanks a text starts with, so a first blank goes
    // as a character reference (a line feed as CR LF, as the reader gives
    // every other line feed back).
    void value(const std::string& text)
    {
        // Carriage returns at the start are dropped, and a text of nothing else is written as
        // empty.
        size_t i = text.find_first_not_of('\r');
        if (i == std::string::npos)
            return;
        const char c = text[i];
        if (c == '\n')
            out_.writeRaw("&#13;&#10;");
        else if (c == ' ' || c == '\t' || c == '\v' || c == '\f')
            out_.writeRaw("&#" + std::to_string(static_cast<int>(c)) + ";");
        else
            --i;
        out_.writeText(std::string_view(text).substr(i + 1));
    }

    void simple(int level, const std::string& name, int type, const std::string& text)
    {
        begin(level, name, type);
        value(text);
        end();
    }

    static int integerType(int64_t v)
    {
        // The narrowest type that holds the value: 127 is vaInt8, 200 is vaInt16, 40000 is
        // vaInt32. The reader takes all four alike, so the choice does not affect what comes back.
        if (v >= INT8_MIN && v <= INT8_MAX)
            return vaInt8;
        if (v >= INT16_MIN && v <= INT16_MAX)
            return vaInt16;
        return v >= INT32_MIN && v <= INT32_MAX ? vaInt32 : vaInt64;
    }

    void properties(TPersistent& object, int level)
    {
        for (const Property& p : object.publishedProperties())
            property(object, p, level);
    }

    void property(TPersistent& object, const Property& p, int level)
    {
        // A collection is written from the live object and has no value to get, so it must branch
        // off before p.get.
        if (p.kind == PropertyKind::Collection) {
            collection(p.collection(object), p.name, level);
            return;
        }
        const vcl::PropertyValue v = p.get(object);
        if (const auto* ordinal = std::get_if<int64_t>(&v)) {
            // An ordinal equal to its stored default is left out. Since the reader leaves absent
            // properties alone, the value comes back only in an object that starts out with that
            // same default.
            if (p.storedDefault && *p.storedDefault == *ordinal)
                return;
        }
        switch (p.kind) {
        case PropertyKind::Integer: {
            const int64_t n = std::get<int64_t>(v);
            simple(level, p.name, integerType(n), std::to_string(n));
            break;
        }
        case PropertyKind::Boolean:
            if (std::get<int64_t>(v))
                simple(level, p.name, vaTrue, "1");
            else
                simple(level, p.name, vaFalse, "0");
            break;
        case PropertyKind::Enumeration: {
            const int64_t n = std::get<int64_t>(v);
            // A number without an identifier is not written at all, so a later load leaves that
            // property as it is.
            if (n >= 0 && n < static_cast<int64_t>(p.identifiers.size()))
                simple(level, p.name, vaIdent, p.identifiers[static_cast<size_t>(n)]);
            break;
        }
        case PropertyKind::Set: {
            const auto mask = static_cast<uint64_t>(std::get<int64_t>(v));
            std::string members;
            // Bit i stands for identifier i: a mask of 5 over A, B, C gives "A, C". The limit of
            // 64 keeps the shift within the width of the mask.
            for (size_t i = 0; i < p.identifiers.size() && i < 64; ++i)
                if (mask & (uint64_t{1} << i))
                    members += (members.empty() ? "" : ", ") + p.identifiers[i];
            simple(level, p.name, vaSet, members);
            break;
        }
        case PropertyKind::Text:
            simple(level, p.name, vaWString, wideToUtf8(std::get<std::wstring>(v)));
            break;
        case PropertyKind::AnsiText: {
            const std::string& text = std::get<std::string>(v);
            simple(level, p.name, text.size() <= 255 ? vaString : vaLString, text);
            break;
        }
        case PropertyKind::Strings:
            strings(std::get<std::vector<std::wstring>>(v), p.name, level);
            break;
        case PropertyKind::Collection:
            break;
        }
    }

    void strings(const std::vector<std::wstring>& list, const std::string& name, int level)
    {
        // findProperty expects this suffix for string lists, and the plain name would not match.
        begin(level, name + ".Strings", vaList);
        for (const auto& item : list) {
            out_.writeChar('\n');
            indent(level + 1);
            out_.writeRaw("<Property Type=\"18\">");
            value(wideToUtf8(item));
            out_.writeRaw("</Property>");
        }
        out_.writeChar('\n');
        indent(level);
        end();
    }

    void collection(vcl::TCollection& items, const std::string& name, int level)
    {
        // The nesting is Property, Items, Item and then the item's own properties, three levels
        // deeper. The reader relies on this depth, not on the names Items and Item.
        begin(level, name, vaCollection);
        out_.writeChar('\n');
        indent(level + 1);
        out_.writeRaw("<Items>");
        for (size_t i = 0; i < items.count(); ++i) {
            out_.writeChar('\n');
            indent(level + 2);
            out_.writeRaw("<Item>\n");
            properties(items.itemAt(i), level + 3);
            indent(level + 2);
            out_.writeRaw("</Item>");
        }
        out_.writeChar('\n');
        indent(level + 1);
        out_.writeRaw("</Items>\n");
        indent(level);
        end();
    }

    Xml_Writer& out_;
};

// ---- reading

std::string textOf(const Xml_Tree_Node& e)
{
    const char* t = e.text();
    return t ? t : "";
}

std::optional<std::wstring> wideValue(int type, const Xml_Tree_Node& e)
{
    // The type decides how the bytes are decoded: the writer hands Text over as UTF-8 under
    // vaWString, and AnsiText unconverted under vaString or vaLString.
    switch (type) {
    case vaString:
    case vaLString:
    case vaUTF8String: return ansiToWide(textOf(e));
    case vaWString: return utf8ToWide(textOf(e));
    default: return std::nullopt;
    }
}

std::optional<std::string> ansiValue(int type, const Xml_Tree_Node& e)
{
    switch (type) {
    case vaString:
    case vaLString:
    case vaUTF8String: return textOf(e);
    case vaWString: return wideToAnsi(utf8ToWide(textOf(e)));
    default: return std::nullopt;
    }
}

std::optional<int64_t> identifierValue(const Property& p, const std::string& name)
{
    for (size_t i = 0; i < p.identifiers.size(); ++i)
        if (sameIgnoringCase(p.identifiers[i], name))
            return static_cast<int64_t>(i);
    return std::nullopt;
}

std::optional<int64_t> setValue(const Property& p, const std::string& text)
{
    Csv_Buffer csv(',', false);
    csv.split(text);
    uint64_t mask = 0;
    for (const std::string& field : csv.fields()) {
        auto isTrimmed = [](char c) { return static_cast<unsigned char>(c) <= ' '; };
        const auto first = std::find_if_not(field.begin(), field.end(), isTrimmed);
        // The reverse search ends just past the last character kept. For a field of blanks only,
        // last comes before first, hence the test below before the string is built.
        const auto last = std::find_if_not(field.rbegin(), field.rend(), isTrimmed).base();
        const auto member = identifierValue(p, first < last ? std::string(first, last) : std::string());
        // One unknown name rejects the whole set rather than giving a partial one, and a member
        // from 64 up has no bit in the mask.
        if (!member || *member >= 64)
            return std::nullopt;
        mask |= uint64_t{1} << *member;
    }
    return static_cast<int64_t>(mask);
}

const Property* findProperty(const TPersistent& object, std::string_view path)
{
    static const std::string_view kStrings = ".Strings";
    for (const Property& p : object.publishedProperties()) {
        if (p.kind == PropertyKind::Strings) {
            if (path.size() == p.name.size() + kStrings.size()
                && sameIgnoringCase(path.substr(0, p.name.size()), p.name)
                && sameIgnoringCase(path.substr(p.name.size()), kStrings))
                return &p;
        } else if (sameIgnoringCase(path, p.name)) {
            return &p;
        }
    }
    return nullptr;
}

void readProperties(TPersistent& object, const Xml_Tree_Node& element);

// A value of the wrong kind leaves the property as it was.
void readProperty(TPersistent& object, const Xml_Tree_Node& e)
{
    const char* path = e.attribute("Name");
    if (!path)
        return;
    const Property* p = findProperty(object, path);
    if (!p)
        return;
    // Without a Type the value counts as vaNull, which none of the cases below accepts, so the
    // element changes nothing.
    const int type = e.intAttribute("Type", vaNull);
    std::optional<vcl::PropertyValue> value;
    switch (p->kind) {
    case PropertyKind::Integer:
        if (type == vaInt8 || type == vaInt16 || type == vaInt32 || type == vaInt64) {
            const std::string text = textOf(e);
            // strtoll stops at the first character that is no digit: "12px" gives 12, and text
            // without a number gives 0. Numbers beyond 64 bits are clamped to the nearest limit.
            value = static_cast<int64_t>(std::strtoll(text.c_str(), nullptr, 10));
        }
        break;
    case PropertyKind::Boolean:
        // The type alone carries the value; the "1" or "0" inside the element is not read.
        if (type == vaFalse || type == vaTrue)
            value = int64_t{type == vaTrue ? 1 : 0};
        break;
    case PropertyKind::Enumeration:
        if (type == vaIdent)
            if (auto v = identifierValue(*p, textOf(e)))
                value = *v;
        break;
    case PropertyKind::Set:
        if (type == vaSet)
            if (auto v = setValue(*p, textOf(e)))
                value = *v;
        break;
    case PropertyKind::Text:
        if (auto v = wideValue(type, e))
            value = std::move(*v);
        break;
    case PropertyKind::AnsiText:
        if (auto v = ansiValue(type, e))
            value = std::move(*v);
        break;
    case PropertyKind::Strings: {
        if (type != vaList)
            break;
        std::vector<std::wstring> list;
        for (const Xml_Tree_Node* item : e.elements()) {
            auto v = wideValue(item->intAttribute("Type", vaNull), *item);
            // Leaves before set is called, so one item of the wrong type keeps the whole old list
            // in place.
            if (!v)
                return;
            list.push_back(std::move(*v));
        }
        value = std::move(list);
        break;
    }
    case PropertyKind::Collection:
        if (type == vaCollection) {
            vcl::TCollection& items = p->collection(object);
            // Items from the file replace those already there instead of adding to them. With no
            // Items element inside, the collection ends up empty.
            items.clear();
            if (const Xml_Tree_Node* list = e.firstElement())
                for (const Xml_Tree_Node* item : list->elements())
                    readProperties(items.addItem(), *item);
        }
        return;
    }
    if (value)
        p->set(object, *value);
}

void readProperties(TPersistent& object, const Xml_Tree_Node& element)
{
    for (const Xml_Tree_Node* child : element.elements()) {
        if (!sameIgnoringCase(child->name(), "Property"))
            continue;
        try {
            readProperty(object, *child);
        } catch (...) {
            // One unreadable property does not stop the others.
        }
    }
}

bool writeWhole(KsFile& file, const std::string& bytes)
{
    size_t done = 0;
    while (done < bytes.size()) {
        // Pieces of at most 1 MiB keep the length within an int. A short write is fine, as the
        // next round goes on from what was taken; zero or less ends the loop as a failure.
        const int n = file.write(bytes.data() + done, static_cast<int>(std::min<size_t>(bytes.size() - done, 1 << 20)));
        if (n <= 0)
            return false;
        done += static_cast<size_t>(n);
    }
    return true;
}

bool saveReplacing(const std::wstring& path, const std::string& bytes)
{
    // Declared before file, and so destroyed after it on every way out.
    ReplacingFile replacing(path);
    KsFile file;
    if (!file.open(replacing.temporaryPath(), ksBinary | ksWriteOnly | ksCreate | ksTruncate))
        return false;
    const bool written = writeWhole(file, bytes) && file.flush();
    // close stands first in the condition so that it runs even after a failed write. commit is
    // reached only when writing, flushing and closing have all succeeded.
    if (!file.close() || !written)
        return false; // the destructor discards the temporary file
    return replacing.commit();
}

} // namespace

KS_config::KS_config(std::wstring filePath) : filePath_(std::move(filePath)) {}

KS_config::~KS_config() = default;

void KS_config::load(const std::wstring& path)
{
    // An empty path means the file used last. A given path becomes the current one and lifts the
    // protection, which belonged to the earlier file.
    if (!path.empty()) {
        filePath_ = path;
        protectFile_ = false;
    }
    // A hidden or system file is the user's file all the same: skipping it
    // would let the next save put defaults in its place.
    if (filePath_.empty() ||
        !(isFile(filePath_, 0) || isFile(filePath_, FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM)))
        return;
    bool read = false;
    try {
        Xml_Tree tree(kKnownNames, static_cast<int>(std::size(kKnownNames)));
        if (tree.readFile(filePath_)) {
            if (const Xml_Tree_Node* root = tree.firstElement())
                readComponent(*root);
            read = true;
        }
    } catch (...) {
        // Not well-formed, or no memory to hold it: handled below like a
        // file that cannot be read.
    }
    // Reached with read still false when readFile reports failure or something throws. A missing
    // file has returned above already, and then afterLoad is not called either.
    if (!read)
        keepAside();
    try {
        afterLoad();
    } catch (...) {
    }
}

void KS_config::keepAside()
{
    const std::wstring aside = filePath_ + L".bad";
    // settings.xml becomes settings.xml.bad, replacing an earlier one. If the move fails, the
    // unread file still stands under its own name, and the flag makes save leave it alone until a
    // path is given.
    if (!MoveFileExW(filePath_.c_str(), aside.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
        protectFile_ = true;
}

void KS_config::save(const std::wstring& path)
{
    if (!path.empty()) {
        filePath_ = path;
        protectFile_ = false;
    }
    if (filePath_.empty())
        return;
    // Cleared before the protection check, so a save that is refused also counts as failed. With
    // no path at all, the result of the previous save stays.
    savedOk_ = false;
    if (protectFile_)
        return;
    try {
        std::error_code ignored; // a folder that cannot be made fails the write below
        const std::filesystem::path folder = std::filesystem::path(filePath_).parent_path();
        if (!folder.empty())
            std::filesystem::create_directories(folder, ignored);
        // The whole text is built in memory before any file is opened, so an exception from
        // writeComponent leaves the settings on disk as they were.
        std::string text;
        Xml_Writer out;
        out.setEncoding(xmlEncodingNone);
        out.beginBufferOutput(text);
        writeComponent(out, 0);
        out.endOutput();
        savedOk_ = saveReplacing(filePath_, text);
    } catch (...) {
        savedOk_ = false;
    }
}

// The name of the root element is not checked; only the Property elements in it matter.
void KS_config::readComponent(const Xml_Tree_Node& root) { readProperties(*this, root); }

void KS_config::writeComponent(Xml_Writer& out, int level) { BodyWriter(out).object(*this, level); }

// ---- window positions

const vcl::PropertyList& KS_window_config::publishedProperties() const
{
    // Built once, on the first call, and shared by all objects of the class, since its entries
    // hold member pointers and not values.
    static const vcl::PropertyList list{
        vcl::published("Id", &KS_window_config::Id),
        vcl::published("Left", &KS_window_config::Left),
        vcl::published("Top", &KS_window_config::Top),
        vcl::published("Width", &KS_window_config::Width),
        vcl::published("Height", &KS_window_config::Height),
        vcl::published("WindowState", &KS_window_config::WindowState, {"wsNormal", "wsMinimized", "wsMaximized"})
            .withDefault(vcl::wsNormal),
        vcl::published("Data", &KS_window_config::Data),
    };
    return list;
}

namespace {

// Keeps at least 100 pixels of [start, start + size) within [low, high).
int32_t keepOnDesktop(int32_t start, int size, LONG low, LONG high)
{
    const int64_t s = start;
    // Off the low side: with low 0 and size 300, a start of -250 would show 50 pixels and becomes
    // -200, which shows 100. The sums are made in 64 bits because a start read from a file may be
    // near the int32 limits.
    if (s + size - 100 < low)
        return static_cast<int32_t>(int64_t{low} - size + 100);
    // Off the high side: with high 1920, a start of 1900 becomes 1820.
    if (high < s + 100)
        return static_cast<int32_t>(int64_t{high} - 100);
    return start;
}

} // namespace

std::string KS_window_config::restoreWindow(vcl::FormPlacement& form) const
{
    return restoreWindow(form, vcl::workAreas());
}

std::string KS_window_config::restoreWindow(vcl::FormPlacement& form, const std::vector<RECT>& workAreas) const
{
    // Without a list of work areas, the bounds of the whole virtual screen serve instead. Its
    // origin can be negative when a monitor lies left of or above the primary one.
    if (workAreas.empty()) {
        const int x = GetSystemMetrics(SM_XVIRTUALSCREEN);
        const int y = GetSystemMetrics(SM_YVIRTUALSCREEN);
        const RECT desktop{x, y, x + GetSystemMetrics(SM_CXVIRTUALSCREEN), y + GetSystemMetrics(SM_CYVIRTUALSCREEN)};
        return restoreWindow(form, desktop);
    }
    // Parts that were not stored are filled in from the form, just to get a full rectangle for
    // choosing the work area. The form itself is not changed here.
    const int32_t left = Left != kNotSet ? Left : form.Left();
    const int32_t top = Top != kNotSet ? Top : form.Top();
    const int32_t width = Width != kNotSet ? Width : form.Width();
    const int32_t height = Height != kNotSet ? Height : form.Height();
    const RECT stored{left, top, static_cast<LONG>(int64_t{left} + width), static_cast<LONG>(int64_t{top} + height)};
    return restoreWindow(form, vcl::workAreaOf(stored, workAreas));
}


std::string KS_window_config::restoreWindow(vcl::FormPlacement& form, const RECT& desktop) const
{
    // The size goes before the position, because keepOnDesktop needs the width and height the form
    // has after these calls. Values that are not set leave the form's own.
    if (Width != kNotSet)
        form.setWidth(Width);
    if (Height != kNotSet)
        form.setHeight(Height);
    if (Left != kNotSet)
        form.setLeft(keepOnDesktop(Left, form.Width(), desktop.left, desktop.right));
    if (Top != kNotSet)
        form.setTop(keepOnDesktop(Top, form.Height(), desktop.top, desktop.bottom));
    form.setWindowState(WindowState);
    return Data;
}

void KS_window_config::readPlacement(const vcl::FormPlacement& form, const std::string& data)
{
    WINDOWPLACEMENT placement{};
    // GetWindowPlacement fails unless length is set beforehand. On failure the stored placement
    // and Data both stay as they were.
    placement.length = sizeof placement;
    if (!GetWindowPlacement(form.windowHandle(), &placement))
        return;
    if (placement.showCmd == SW_SHOWNORMAL) {
        Left = form.Left();
        Top = form.Top();
        Width = form.Width();
        Height = form.Height();
    } else {
        // For a minimized or maximized window this is the rectangle it returns to, so its normal
        // size survives being saved in that state.
        const RECT& r = placement.rcNormalPosition;
        Left = r.left;
        Top = r.top;
        Width = r.right - r.left;
        Height = r.bottom - r.top;
    }
    // A minimized window is stored as normal, so that it does not come back minimized.
    WindowState = placement.showCmd == SW_SHOWMAXIMIZED ? vcl::wsMaximized : vcl::wsNormal;
    Data = data;
}

KS_window_config* KS_windows_config::findById(const std::string& id) { return findItemById(*this, id); }

void KS_windows_config::storeWindow(const std::string& id, const vcl::FormPlacement& form, const std::string& data)
{
    // Without an id the entry could not be told apart later, so nothing is stored. Otherwise an
    // existing entry is reused, which keeps one per id.
    if (id.empty())
        return;
    KS_window_config* item = findById(id);
    if (!item) {
        item = &add();
        item->Id = id;
    }
    item->readPlacement(form, data);
}

// ---- Grid layouts

const vcl::PropertyList& config::GridColumn::publishedProperties() const
{
    // These names are the keys in the files. After a rename, findProperty no longer matches the
    // old name and the saved values are ignored.
    static const vcl::PropertyList list{
        vcl::published("Name", &GridColumn::Name),
        vcl::published("Width", &GridColumn::Width),
        vcl::published("Hidden", &GridColumn::Hidden),
    };
    return list;
}

const vcl::PropertyList& config::Grid::publishedProperties() const
{
    // The order here is the order of writing; reading goes by name, so entries can be moved
    // without making existing files unreadable.
    static const vcl::PropertyList list{
        vcl::published("Id", &Grid::Id),
        vcl::published("Align", &Grid::Align),
        vcl::published("OneLineList", &Grid::OneLineList),
        vcl::published("Columns", &Grid::Columns),
    };
    return list;
}
