// The visualization file of a viewpoint (a BCF archive's .bcfv entry): the
// components part in the dialects of BCF 1.0, 2.0 (with the issue service's
// variant) and 2.1, and the order in which the view's other elements follow.
#include "model/Viewpoint.h"

#include "framework/Helpfunctions.h"
#include "framework/Host_api.h"
#include "platform/vcl/Number_text.h"

#include <algorithm>
#include <climits>
#include <cwchar>
#include <optional>
#include <stdexcept>
#include <unordered_map>
#include <unordered_set>

namespace {

const wchar_t* const kSchemaInstance = L"http://www.w3.org/2001/XMLSchema-instance";

std::wstring visinfoSchemaLocation(FileFormat format)
{
    const wchar_t* release = format.isBcf20() ? L"release_2_0" : L"release_2_1";
    return std::wstring(L"https://github.com/buildingSMART/BCF-XML/blob/") + release + L"/Schemas/visinfo.xsd";
}

std::vector<uint64_t> askModelObjectIds(::HostHandle host);

} // namespace

struct ModelObjects::Objects {
    ::HostHandle host;
    bool idsKnown = false;
    std::vector<uint64_t> ids;
    std::unique_ptr<std::unordered_set<uint64_t>> idSet;
    // The ids with a representation in the model's order, and the place of
    // each in that list, when first asked for: what every view's visibility
    // is written against.
    bool representedKnown = false;
    std::vector<uint64_t> represented;
    std::unordered_map<uint64_t, size_t> representedAt;

    const std::vector<uint64_t>& all()
    {
        if (!idsKnown) {
            ids = askModelObjectIds(host);
            idsKnown = true;
        }
        return ids;
    }
    const std::unordered_set<uint64_t>& set()
    {
        if (!idSet)
            idSet = std::make_unique<std::unordered_set<uint64_t>>(all().begin(), all().end());
        return *idSet;
    }
    void knowRepresented()
    {
        if (representedKnown)
            return;
        representedKnown = true;
        for (uint64_t each : all())
            if (HostApi::has_representation(host, each) && representedAt.emplace(each, represented.size()).second)
                represented.push_back(each);
    }
    bool hasRepresentation(uint64_t id)
    {
        knowRepresented();
        return representedAt.count(id) != 0;
    }
};

namespace {

ModelObjects::Objects* modelObjectsOf(const ModelObjects* objects, ::HostHandle host)
{
    return objects ? objects->of(host) : nullptr;
}

} // namespace

bool hasRepresentation(::HostHandle host, uint64_t id, ModelObjects* given)
{
    if (ModelObjects::Objects* objects = modelObjectsOf(given, host))
        return objects->hasRepresentation(id);
    return HostApi::has_representation(host, id) != 0;
}

namespace {

// The ids of all objects of the model.
std::vector<uint64_t> modelObjectIds(::HostHandle host, const ModelObjects* given = nullptr)
{
    if (ModelObjects::Objects* objects = modelObjectsOf(given, host))
        return objects->all();
    return askModelObjectIds(host);
}

// Count first. The second answer may be smaller than the first: only the ids
// written are kept.
std::vector<uint64_t> askModelObjectIds(::HostHandle host)
{
    const int32_t n = HostApi::get_all_objects(host, nullptr, 0);
    if (n <= 0)
        return {};
    std::vector<uint64_t> ids(static_cast<size_t>(n));
    const int32_t written = HostApi::get_all_objects(host, ids.data(), n);
    ids.resize(static_cast<size_t>(std::clamp(written, 0, n)));
    return ids;
}

// The IFC GUID of each object, in the same order; a host that names none
// gives an empty text, so that the two lists stay aligned.
std::vector<std::wstring> ifcGuidsOf(::HostHandle host, const std::vector<uint64_t>& ids)
{
    std::vector<viewer::ObjectInfo2> infos(ids.size(), viewer::ObjectInfo2{});
    if (!ids.empty())
        HostApi::get_object_info2(host, ids.data(), infos.data(), static_cast<int32_t>(ids.size()));
    std::vector<std::wstring> guids;
    guids.reserve(infos.size());
    for (const auto& info : infos)
        guids.push_back(info.ifcGuid ? std::wstring(info.ifcGuid) : std::wstring());
    return guids;
}

// "Components" among the children of the document element, or a null Node.
xml::Node componentsOf(const xml::Document& document)
{
    return document.root().child(L"Components");
}

// One "Component" child per GUID, in order.
void addComponents(xml::Node parent, const std::vector<std::wstring>& guids)
{
    for (const auto& guid : guids)
        parent.addChild(L"Component").setAttribute(L"IfcGuid", guid);
}

// The "IfcGuid" of every child; a child without one raises.
std::vector<std::wstring> requiredGuidsOf(xml::Node parent)
{
    std::vector<std::wstring> guids;
    for (const xml::Node& child : parent.children())
        guids.push_back(child.requiredAttribute(L"IfcGuid"));
    return guids;
}

uint32_t hexPair(const std::wstring& text, size_t position)
{
    if (position >= text.size())
        return 0;
    const std::wstring pair = text.substr(position, 2);
    return static_cast<uint32_t>(static_cast<unsigned long>(std::wcstol(pair.c_str(), nullptr, 16))) & 0xFFu;
}

} // namespace

// ---------------------------------------------------------------------------
// The whole file

bool normalisesVisibility(const Viewpoint& viewpoint, FileFormat format, FileFormat documentFormat)
{
    if (format != documentFormat)
        return true;
    // Some 2.0 readers take one visibility for every listed component from
    // the first one, so a captured view that mixes hidden exceptions with
    // selected or coloured components is written in its normalised form
    // (every visible component listed), which every reader takes alike.
    return format.code() == FileFormat::bcf_2_0 && viewpoint.Format.isNone();
}

namespace {

// What normalising the visibility for a file changes, given back to the view
// once the file is written: a writer leaves the view as it found it, with no
// id lists of the model it was written against.
class VisibilityAsItWas {
public:
    explicit VisibilityAsItWas(Viewpoint& view)
        : m_view(view), m_exceptionGuids(view.ExceptionGuids), m_exceptionIds(view.ExceptionIds),
          m_hiddenIds(view.HiddenIds), m_visibleIds(view.VisibleIds), m_default(view.DefaultVisibility),
          m_spaces(view.SpacesVisible), m_openings(view.OpeningsVisible)
    {
    }
    ~VisibilityAsItWas()
    {
        m_view.ExceptionGuids.swap(m_exceptionGuids);
        m_view.ExceptionIds.swap(m_exceptionIds);
        m_view.HiddenIds.swap(m_hiddenIds);
        m_view.VisibleIds.swap(m_visibleIds);
        m_view.DefaultVisibility = m_default;
        m_view.SpacesVisible = m_spaces;
        m_view.OpeningsVisible = m_openings;
    }
    VisibilityAsItWas(const VisibilityAsItWas&) = delete;
    VisibilityAsItWas& operator=(const VisibilityAsItWas&) = delete;

private:
    Viewpoint& m_view;
    std::vector<std::wstring> m_exceptionGuids;
    std::vector<uint64_t> m_exceptionIds, m_hiddenIds, m_visibleIds;
    bool m_default, m_spaces, m_openings;
};

} // namespace

xml::Document Viewpoint::writeVisualization(FileFormat format, bool normalise, ModelObjects* objects)
{
    std::optional<VisibilityAsItWas> asItWas;
    if (normalise)
        asItWas.emplace(*this);
    xml::Document document;
    xml::Node root = document.addRoot(L"VisualizationInfo");
    const int32_t code = format.code();
    // The published 2.0 schema gives the root no "Guid"; the reader takes
    // the GUID from the markup in every format.
    if (code != FileFormat::bcf_2_0)
        root.setAttribute(L"Guid", Guid);
    if (code == FileFormat::bcf_2_0 || code == FileFormat::bcf_2_1) {
        root.setAttribute(L"xmlns:xsi", kSchemaInstance);
        root.setAttribute(L"xsi:noNamespaceSchemaLocation", visinfoSchemaLocation(format));
    }

    switch (code) {
    case FileFormat::bcf_1_0:
        writeComponents10(root.addChild(L"Components"));
        break;
    case FileFormat::bcf_2_0:
        // The 2.0 schema wants at least one component in a "Components".
        if (normalise)
            normaliseVisibility(true, objects);
        if (!componentMap20().empty())
            writeComponents20(root.addChild(L"Components"), false);
        break;
    case FileFormat::bcf_2_1: {
        xml::Node components = root.addChild(L"Components");
        writeViewSetupHints(components);
        writeSelection(components);
        writeVisibility(components, normalise, objects);
        writeColoring(components);
        break;
    }
    default:
        break;
    }

    // Lines before clipping planes, in the order of the published schemas.
    writeCamera(document);
    writeLines(document);
    writeClippingPlanes(document);
    writeBitmaps(document, format);
    return document;
}

void Viewpoint::readVisualization(const xml::Document& document, FileFormat format)
{
    switch (format.code()) {
    case FileFormat::bcf_1_0:
        readComponents10(document);
        break;
    case FileFormat::bcf_2_0:
    case FileFormat::bcf_2_0_bimcollab:
        readComponents20(document, format.code() == FileFormat::bcf_2_0_bimcollab);
        break;
    case FileFormat::bcf_2_1:
    case FileFormat::bcf_2_1_bimcollab:
        readViewSetupHints(document);
        readColoring(document);
        readVisibility(document);
        readSelection(document);
        break;
    default:
        break;
    }
    readCamera(document);
    readLines(document);
    readClippingPlanes(document);
    readBitmaps(document, format);
}

// ---------------------------------------------------------------------------
// BCF 1.0

void Viewpoint::writeComponents10(xml::Node components) const
{
    addComponents(components, SelectionGuids);
}

void Viewpoint::readComponents10(const xml::Document& document)
{
    const xml::Node components = componentsOf(document);
    if (!components)
        return;
    SelectionGuids = requiredGuidsOf(components);
    SelectionIds.clear();
}

// ---------------------------------------------------------------------------
// BCF 2.0

Viewpoint::ComponentMap Viewpoint::componentMap20() const
{
    ComponentMap map;
    for (const auto& guid : SelectionGuids) {
        Component& c = map[guid];
        c.selected = true;
        c.selectedSet = true;
    }
    for (const auto& guid : ExceptionGuids) {
        Component& c = map[guid];
        c.visible = !DefaultVisibility;
        c.visibleSet = true;
    }
    for (const auto& [colour, guids] : Coloring)
        for (const auto& guid : guids) {
            Component& c = map[guid];
            c.colour = colour;
            c.colourSet = true;
        }
    return map;
}

void Viewpoint::writeComponents20(xml::Node components, bool normalise)
{
    if (normalise)
        normaliseVisibility(true);
    const ComponentMap map = componentMap20();
    const auto write = [&](const std::wstring& guid, const Component& c) {
        xml::Node element = components.addChild(L"Component");
        element.setAttribute(L"IfcGuid", guid);
        // A component listed only as visible says "Selected" too.
        if (c.selectedSet || (c.visibleSet && c.visible))
            element.setAttribute(L"Selected", vcl::boolToText(c.selected));
        // Readers take a missing "Visible" as visible: with a hidden default
        // every listed component says what it is.
        if (c.visibleSet || !DefaultVisibility)
            element.setAttribute(L"Visible", vcl::boolToText(c.visibleSet && c.visible));
        if (c.colourSet)
            element.setAttribute(L"Color", colourToText(c.colour));
    };
    // The first component tells readers the default, so with a hidden
    // default the visible exceptions lead.
    for (const auto& [guid, c] : map)
        if (DefaultVisibility || c.visibleSet)
            write(guid, c);
    if (!DefaultVisibility)
        for (const auto& [guid, c] : map)
            if (!c.visibleSet)
                write(guid, c);
}

void Viewpoint::readComponents20(const xml::Document& document, bool bimcollab)
{
    const xml::Node components = componentsOf(document);
    if (!components)
        return;
    SelectionGuids.clear();
    SelectionIds.clear();
    ExceptionGuids.clear();
    ExceptionIds.clear();
    Coloring.clear();

    const std::vector<xml::Node> children = components.children();
    if (bimcollab) {
        DefaultVisibility = true;
        if (children.empty()) {
            // Nothing listed as visible: every object of the model is hidden.
            ExceptionIds = modelObjectIds(HostHandle);
            ExceptionGuids = ifcGuidsOf(HostHandle, ExceptionIds);
            return;
        }
        DefaultVisibility = false;
    } else if (!children.empty()) {
        // The first component decides the default.
        const auto visible = children.front().attribute(L"Visible");
        DefaultVisibility = visible ? !vcl::textToBool(*visible) : true;
    }

    for (const xml::Node& child : children) {
        const auto guid = child.attribute(L"IfcGuid");
        if (!guid)
            continue;
        const auto selected = child.attribute(L"Selected");
        if (selected && vcl::textToBool(*selected))
            SelectionGuids.push_back(*guid);
        // The service lists the visible components only; elsewhere each
        // component whose own visibility (visible when unsaid) differs from
        // the default is an exception.
        const auto visible = child.attribute(L"Visible");
        if (bimcollab || (visible ? vcl::textToBool(*visible) : true) != DefaultVisibility)
            ExceptionGuids.push_back(*guid);
        if (const auto colour = child.attribute(L"Color"))
            Coloring[colourFromText(*colour)].push_back(*guid);
    }
}

// ---------------------------------------------------------------------------
// BCF 2.1

void Viewpoint::writeViewSetupHints(xml::Node components) const
{
    xml::Node hints = components.addChild(L"ViewSetupHints");
    hints.setAttribute(L"SpacesVisible", vcl::boolToText(SpacesVisible));
    hints.setAttribute(L"SpaceBoundariesVisible", vcl::boolToText(SpaceBoundariesVisible));
    hints.setAttribute(L"OpeningsVisible", vcl::boolToText(OpeningsVisible));
}

void Viewpoint::readViewSetupHints(const xml::Document& document)
{
    const xml::Node hints = componentsOf(document).child(L"ViewSetupHints");
    const std::pair<const wchar_t*, bool*> flags[] = {{L"SpacesVisible", &SpacesVisible},
                                                      {L"SpaceBoundariesVisible", &SpaceBoundariesVisible},
                                                      {L"OpeningsVisible", &OpeningsVisible}};
    for (const auto& [name, flag] : flags)
        if (const auto value = hints.attribute(name))
            *flag = vcl::textToBool(*value);
}

void Viewpoint::writeSelection(xml::Node components) const
{
    if (!SelectionGuids.empty())
        addComponents(components.addChild(L"Selection"), SelectionGuids);
}

void Viewpoint::readSelection(const xml::Document& document)
{
    const xml::Node selection = componentsOf(document).child(L"Selection");
    if (!selection)
        return;
    const std::vector<std::wstring> guids = requiredGuidsOf(selection);
    SelectionGuids.insert(SelectionGuids.end(), guids.begin(), guids.end());
    SelectionIds.clear();
}

void Viewpoint::writeVisibility(xml::Node components, bool normalise, ModelObjects* objects)
{
    if (normalise)
        normaliseVisibility(false, objects);
    xml::Node visibility = components.addChild(L"Visibility");
    visibility.setAttribute(L"DefaultVisibility", vcl::boolToText(DefaultVisibility));
    if (!ExceptionGuids.empty())
        addComponents(visibility.addChild(L"Exceptions"), ExceptionGuids);
}

void Viewpoint::readVisibility(const xml::Document& document)
{
    const xml::Node visibility = componentsOf(document).child(L"Visibility");
    const auto defaultVisibility = visibility.attribute(L"DefaultVisibility");
    if (!defaultVisibility)
        return;
    const bool value = vcl::textToBool(*defaultVisibility);
    const xml::Node exceptions = visibility.child(L"Exceptions");
    if (exceptions) {
        ExceptionGuids = requiredGuidsOf(exceptions);
        // The ids belonged to the GUIDs replaced; the apply step resolves anew.
        ExceptionIds.clear();
    }
    DefaultVisibility = value;
}

void Viewpoint::writeColoring(xml::Node components) const
{
    if (Coloring.empty())
        return;
    xml::Node coloring = components.addChild(L"Coloring");
    for (const auto& [colour, guids] : Coloring) {
        xml::Node element = coloring.addChild(L"Color");
        element.setAttribute(L"Color", colourToText(colour));
        addComponents(element, guids);
    }
}

void Viewpoint::readColoring(const xml::Document& document)
{
    const xml::Node coloring = componentsOf(document).child(L"Coloring");
    for (const xml::Node& element : coloring.children()) {
        std::vector<std::wstring> guids = requiredGuidsOf(element);
        Coloring[colourFromText(element.requiredAttribute(L"Color"))] = std::move(guids);
    }
}

// ---------------------------------------------------------------------------
// Visibility against the loaded model

void Viewpoint::normaliseVisibility(bool preferVisibleList, ModelObjects* given)
{
    if (SelectionGuids.empty() && Coloring.empty())
        return;
    // One list of the model's objects for the view when the caller holds
    // none for all of them.
    std::optional<ModelObjects> own;
    if (!modelObjectsOf(given, HostHandle))
        given = &own.emplace(HostHandle);
    if (!modelHoldsComponents(given))
        return;
    if (Format.isNone()) {
        // A captured view lists what it showed and hid.
        updateVisibilityExceptions(preferVisibleList);
        return;
    }
    // The work goes with the exceptions and what is written, not with the
    // model: the visible and hidden objects are counted from the places of
    // the exceptions in the model's list, and only the list written is made.
    ModelObjects::Objects& objects = *modelObjectsOf(given, HostHandle);
    objects.knowRepresented();
    resolveObjectIds(ExceptionIds, ExceptionGuids);
    std::vector<size_t> listed;
    listed.reserve(ExceptionIds.size());
    for (uint64_t id : ExceptionIds) {
        const auto at = objects.representedAt.find(id);
        if (at != objects.representedAt.end())
            listed.push_back(at->second);
    }
    std::sort(listed.begin(), listed.end());
    listed.erase(std::unique(listed.begin(), listed.end()), listed.end());
    const size_t total = objects.represented.size();
    const size_t shown = DefaultVisibility ? total - listed.size() : listed.size();
    // As a capture chooses (updateVisibilityExceptions): the shorter list,
    // the visible one on a tie or when preferred, the hidden one for the
    // issue service's views.
    const bool listShown = preferVisibleList || (!BimcollabView && shown <= total - shown);
    std::vector<uint64_t> exceptions;
    if (listShown != DefaultVisibility) {
        exceptions.reserve(listed.size());
        for (size_t at : listed)
            exceptions.push_back(objects.represented[at]);
    } else {
        exceptions.reserve(total - listed.size());
        auto next = listed.begin();
        for (size_t at = 0; at < total; ++at) {
            if (next != listed.end() && *next == at)
                ++next;
            else
                exceptions.push_back(objects.represented[at]);
        }
    }
    DefaultVisibility = !listShown;
    ExceptionGuids = ifcGuidsOf(HostHandle, exceptions);
    ExceptionIds = std::move(exceptions);
}

bool Viewpoint::modelHoldsComponents(ModelObjects* given) const
{
    ModelObjects::Objects* cached = modelObjectsOf(given, HostHandle);
    std::unordered_set<uint64_t> asked;
    if (!cached) {
        const std::vector<uint64_t> all = modelObjectIds(HostHandle);
        asked.insert(all.begin(), all.end());
    }
    const std::unordered_set<uint64_t>& model = cached ? cached->set() : asked;
    if (model.empty())
        return false;
    if (Format.isNone()) {
        // A captured view is rebuilt from the ids of its capture: after the
        // model changed they name nothing, and the view must stay as captured.
        const auto inModel = [&](uint64_t id) { return model.count(id) != 0; };
        return !(VisibleIds.empty() && HiddenIds.empty()) &&
               std::all_of(VisibleIds.begin(), VisibleIds.end(), inModel) &&
               std::all_of(HiddenIds.begin(), HiddenIds.end(), inModel);
    }
    const auto inModel = [&](const std::wstring& guid) {
        return model.count(HostApi::calculate_object_id(HostHandle, wideToAnsi(guid).c_str())) != 0;
    };
    const auto allInModel = [&](const std::vector<std::wstring>& guids) {
        return std::all_of(guids.begin(), guids.end(), inModel);
    };
    if (!allInModel(ExceptionGuids) || !allInModel(SelectionGuids))
        return false;
    return std::all_of(Coloring.begin(), Coloring.end(), [&](const auto& entry) { return allInModel(entry.second); });
}

void Viewpoint::rebuildVisibilityIds(ModelObjects* objects)
{
    if (Format.isNone())
        return;
    const std::vector<uint64_t> all = modelObjectIds(HostHandle, objects);
    VisibleIds.clear();
    HiddenIds.clear();
    resolveObjectIds(ExceptionIds, ExceptionGuids);
    const std::unordered_set<uint64_t> exceptions(ExceptionIds.begin(), ExceptionIds.end());
    for (uint64_t id : all) {
        if (!hasRepresentation(HostHandle, id, objects))
            continue;
        const bool shown = exceptions.count(id) != 0 ? !DefaultVisibility : DefaultVisibility;
        (shown ? VisibleIds : HiddenIds).push_back(id);
    }
}

ModelObjects::ModelObjects(HostHandle host) : m_objects(std::make_unique<Objects>())
{
    m_objects->host = host;
}

ModelObjects::~ModelObjects() = default;

ModelObjects::Objects* ModelObjects::of(HostHandle host) const
{
    return m_objects->host == host ? m_objects.get() : nullptr;
}

// ---------------------------------------------------------------------------
// Colour texts

std::wstring Viewpoint::colourToText(uint32_t colour)
{
    static const wchar_t digits[] = L"0123456789ABCDEF";
    const uint8_t bytes[4] = {static_cast<uint8_t>(colour >> 24), static_cast<uint8_t>(colour),
                              static_cast<uint8_t>(colour >> 8), static_cast<uint8_t>(colour >> 16)};
    std::wstring text;
    for (uint8_t b : bytes) {
        text += digits[b >> 4];
        text += digits[b & 0xF];
    }
    return text;
}

uint32_t Viewpoint::colourFromText(const std::wstring& text)
{
    uint32_t r, g, b, a;
    if (text.size() >= 7) {
        a = hexPair(text, 0);
        r = hexPair(text, 2);
        g = hexPair(text, 4);
        b = hexPair(text, 6);
    } else {
        r = hexPair(text, 0);
        g = hexPair(text, 2);
        b = hexPair(text, 4);
        a = 255;
    }
    return r | (g << 8) | (b << 16) | (a << 24);
}
