// The stand-in host's own model files: a small XML form of what its view
// needs, loaded where the real host would load an IFC file.
//
//   <model>
//     <camera viewpoint="x y z" direction="x y z" up="x y z" scale="1" fieldOfView="60"/>
//     <item name="btn_show_spaces_1" checked="true"/>          (the host's own ribbon items)
//     <plane direction="x y z" location="x y z"/>              (clipping planes)
//     <object id="1001" guid="2O2Fr$t4X7Zf8NOew3FLOH" type="IfcWall" name="North wall"
//             box="x0 y0 z0 x1 y1 z1" represented="true" visible="true" selected="false"
//             transparent="false" colour="RRGGBBAA"/>
//   </model>
//
// Every attribute but an object's id is optional.
#include "Host.h"

#include <pugixml.hpp>

#include <windows.h>

#include <locale>
#include <sstream>

namespace host {

namespace {

std::wstring widen(const char* s)
{
    const int n = MultiByteToWideChar(CP_UTF8, 0, s, -1, nullptr, 0);
    if (n <= 1)
        return std::wstring();
    std::wstring out(static_cast<size_t>(n - 1), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, s, -1, &out[0], n);
    return out;
}

// Reads `count` numbers from an attribute; false when it holds fewer.
bool numbers(const pugi::xml_node& node, const char* name, double* out, int count)
{
    const pugi::xml_attribute a = node.attribute(name);
    if (!a)
        return false;
    std::istringstream in(a.value());
    in.imbue(std::locale::classic());
    for (int i = 0; i < count; ++i)
        if (!(in >> out[i]))
            return false;
    return true;
}

bool flag(const pugi::xml_node& node, const char* name, bool fallback)
{
    const pugi::xml_attribute a = node.attribute(name);
    return a ? a.as_bool() : fallback;
}

// "RRGGBBAA" as the host keeps colours: red in the lowest byte.
bool colour(const char* text, uint32_t& out)
{
    const std::string t(text);
    if (t.size() != 8 || t.find_first_not_of("0123456789abcdefABCDEF") != std::string::npos)
        return false;
    const unsigned long rgba = std::stoul(t, nullptr, 16);
    out = ((rgba >> 24) & 0xFF) | (((rgba >> 16) & 0xFF) << 8) | (((rgba >> 8) & 0xFF) << 16) | ((rgba & 0xFF) << 24);
    return true;
}

} // namespace

bool loadModel(const std::wstring& path, std::wstring& error)
{
    pugi::xml_document document;
    const pugi::xml_parse_result parsed = document.load_file(path.c_str());
    if (!parsed) {
        error = L"cannot read " + path + L": " + widen(parsed.description());
        return false;
    }
    const pugi::xml_node model = document.child("model");
    if (!model) {
        error = path + L" holds no <model> element";
        return false;
    }

    std::vector<Object> objects;
    for (const pugi::xml_node node : model.children("object")) {
        Object o;
        const pugi::xml_attribute id = node.attribute("id");
        if (!id || (o.id = id.as_ullong()) == 0) {
            error = path + L": an object without an id";
            return false;
        }
        o.ifcGuid = widen(node.attribute("guid").value());
        o.type = node.attribute("type").value();
        o.name = widen(node.attribute("name").value());
        numbers(node, "box", o.box, 6);
        o.represented = flag(node, "represented", true);
        o.visible = flag(node, "visible", true);
        o.selected = flag(node, "selected", false);
        o.transparent = flag(node, "transparent", false);
        o.coloured = colour(node.attribute("colour").value(), o.colour);
        objects.push_back(std::move(o));
    }

    viewer::Camera camera{};
    camera.scale = 1;
    camera.fieldOfView = 60;
    if (const pugi::xml_node c = model.child("camera")) {
        numbers(c, "viewpoint", camera.viewPoint, 3);
        numbers(c, "direction", camera.direction, 3);
        numbers(c, "up", camera.upVector, 3);
        camera.scale = c.attribute("scale").as_double(1.0);
        camera.fieldOfView = c.attribute("fieldOfView").as_int(60);
    }
    std::vector<viewer::CuttingPlane> planes;
    for (const pugi::xml_node node : model.children("plane")) {
        viewer::CuttingPlane p{};
        numbers(node, "direction", p.direction, 3);
        numbers(node, "location", p.location, 3);
        planes.push_back(p);
    }

    State& s = state();
    s.objects = std::move(objects);
    s.camera = camera;
    s.planes = std::move(planes);
    for (const pugi::xml_node node : model.children("item"))
        s.checkedItems[widen(node.attribute("name").value())] = node.attribute("checked").as_bool();
    s.modelPath = path;
    s.modelFiles.assign(1, path);
    s.fileWasAdded = false;
    return true;
}

} // namespace host
