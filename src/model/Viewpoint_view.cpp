// The camera, clipping planes, lines and bitmaps of a viewpoint in the XML of
// a visualization file. Numbers are written and read with "." whatever the
// locale (the conversions of platform/vcl/Number_text.h ignore it).
#include "model/Viewpoint.h"

#include "framework/Helpfunctions.h"
#include "model/Xml_point.h"

#include <cmath>

namespace {

// Used by the writers, which need an element to add to. The readers go through document.root()
// themselves.
xml::Node documentElement(xml::Document& document)
{
    xml::Node root = document.root();
    if (!root)
        throw xml::Error("XML document without a document element");
    return root;
}

// Only the exact 2.0 code gives the plural; the issue service's 2.0 variant has its own code and
// gets "Bitmap".
const wchar_t* bitmapElementName(FileFormat format)
{
    return format.code() == FileFormat::bcf_2_0 ? L"Bitmaps" : L"Bitmap";
}

} // namespace

// Cuts the angle to whole degrees, after a round trip through its text form so that it matches
// what a file would hold. Outside 45 to 90 it becomes 65: 60.7 gives 60, 90.5 gives 90, 44.9 is
// cut to 44 and gives 65.
int32_t wholeFieldOfView(double degrees)
{
    const double written = std::trunc(model_xml::numberOf(model_xml::numberText(degrees)));
    return (written < 45 || written > 90) ? 65 : static_cast<int32_t>(written);
}

// Gives back the exact angle read from a file as long as the camera still holds the whole number
// derived from it. After reading 60.7 the camera holds 60 and the answer is 60.7; if the camera is
// then set to 70, the answer is 70. An angle of 30 is held as 65 but still written as 30.
double Viewpoint::fieldOfView() const
{
    if (Camera.fieldOfView != 0 && ReadFieldOfView != 0 && std::isfinite(ReadFieldOfView) &&
        wholeFieldOfView(ReadFieldOfView) == Camera.fieldOfView)
        return ReadFieldOfView;
    return Camera.fieldOfView;
}

void Viewpoint::writeCamera(xml::Document& document) const
{
    // A field of view of 0 marks an orthogonal camera; readCamera sets the same mark.
    const bool perspective = Camera.fieldOfView != 0;
    xml::Node camera = documentElement(document).addChild(perspective ? L"PerspectiveCamera" : L"OrthogonalCamera");
    model_xml::writePoint(camera, L"CameraViewPoint", Camera.viewPoint);
    model_xml::writePoint(camera, L"CameraDirection", Camera.direction);
    model_xml::writePoint(camera, L"CameraUpVector", Camera.upVector);
    if (perspective) {
        camera.addChild(L"FieldOfView").setText(model_xml::numberText(fieldOfView()));
    } else {
        // A scale of 0 has no reciprocal; "0" reads back as a scale of 0.
        const double viewToWorld = Camera.scale != 0 ? 1.0 / Camera.scale : 0.0;
        camera.addChild(L"ViewToWorldScale").setText(model_xml::numberText(viewToWorld));
    }
}

// An orthogonal camera wins if the file has both kinds. With neither, the present camera stays.
void Viewpoint::readCamera(const xml::Document& document)
{
    const xml::Node root = document.root();
    xml::Node camera = root.child(L"OrthogonalCamera");
    const bool orthogonal = !camera.isNull();
    if (!orthogonal)
        camera = root.child(L"PerspectiveCamera");
    if (!camera)
        return;

    // Filled on a copy, so that a failed conversion changes nothing.
    viewer::Camera read = Camera;
    // Stays 0 for an orthogonal camera, which has no angle to give back.
    double readFieldOfView = 0;
    model_xml::readPoint(camera.child(L"CameraViewPoint"), read.viewPoint);
    model_xml::readPoint(camera.child(L"CameraDirection"), read.direction);
    model_xml::readPoint(camera.child(L"CameraUpVector"), read.upVector);
    if (orthogonal) {
        const double viewToWorld = model_xml::numberOf(camera.child(L"ViewToWorldScale").text());
        read.fieldOfView = 0;
        // The file holds the reciprocal of the scale: 4 in the file becomes 0.25 here, and
        // writeCamera turns it back into 4.
        read.scale = viewToWorld != 0 ? 1.0 / viewToWorld : 0.0;
    } else {
        readFieldOfView = model_xml::numberOf(camera.child(L"FieldOfView").text());
        read.fieldOfView = wholeFieldOfView(readFieldOfView);
        read.scale = 1.0;
    }
    // The camera and the angle it came from change together, because fieldOfView() compares them.
    Camera = read;
    ReadFieldOfView = readFieldOfView;
}

void Viewpoint::writeClippingPlanes(xml::Document& document) const
{
    if (ClippingPlanes.empty())
        return;
    xml::Node planes = documentElement(document).addChild(L"ClippingPlanes");
    for (const viewer::CuttingPlane& record : ClippingPlanes) {
        xml::Node plane = planes.addChild(L"ClippingPlane");
        // The file's direction points opposite to the host's: (0, 0, -1) in the record is written
        // as (0, 0, 1). readClippingPlanes negates again, so both places must change together.
        const double direction[3] = {-record.direction[0], -record.direction[1], -record.direction[2]};
        model_xml::writePoint(plane, L"Location", record.location);
        model_xml::writePoint(plane, L"Direction", direction);
    }
}

// A coordinate reads as 0 when its text is empty or no number; the element
// itself must be there.
static void readPlaneVector(xml::Node plane, const wchar_t* name, double v[3])
{
    const xml::Node vector = plane.requiredChild(name);
    v[0] = textToDouble(vector.requiredChild(L"X").text());
    v[1] = textToDouble(vector.requiredChild(L"Y").text());
    v[2] = textToDouble(vector.requiredChild(L"Z").text());
}

// Adds to the planes already in the view instead of replacing them, so reading into a filled view
// keeps the old ones too.
void Viewpoint::readClippingPlanes(const xml::Document& document)
{
    std::vector<viewer::CuttingPlane> planes;
    for (const xml::Node& element : document.root().child(L"ClippingPlanes").children()) {
        if (element.name() != L"ClippingPlane")
            continue;
        viewer::CuttingPlane record{};
        double direction[3];
        readPlaneVector(element, L"Location", record.location);
        readPlaneVector(element, L"Direction", direction);
        for (int i = 0; i < 3; ++i)
            record.direction[i] = -direction[i];
        planes.push_back(record);
    }
    // All or nothing: a plane that fails leaves the list as it was.
    ClippingPlanes.insert(ClippingPlanes.end(), planes.begin(), planes.end());
}

void Viewpoint::writeLines(xml::Document& document) const
{
    if (Lines.empty())
        return;
    xml::Node lines = documentElement(document).addChild(L"Lines");
    for (const Line& line : Lines)
        line.writeXml(lines);
}

// Lines are appended one at a time, after those already there. An element that readXml turns down
// is left out and the rest are still read.
void Viewpoint::readLines(const xml::Document& document)
{
    for (const xml::Node& element : document.root().child(L"Lines").children()) {
        if (element.name() != L"Line")
            continue;
        Line line;
        if (line.readXml(element))
            Lines.push_back(line);
    }
}

// Each bitmap gets its own element directly under the document element, without a common parent,
// even where the name is the plural "Bitmaps".
void Viewpoint::writeBitmaps(xml::Document& document, FileFormat format) const
{
    if (Bitmaps.empty())
        return;
    xml::Node root = documentElement(document);
    for (const Bitmap& bitmap : Bitmaps)
        bitmap.writeXml(root.addChild(bitmapElementName(format)));
}

// The name depends on the format, so the file must be read with the naming it was written in:
// under 2.0 an element called "Bitmap" is passed over. Bitmaps found are added to those present.
void Viewpoint::readBitmaps(const xml::Document& document, FileFormat format)
{
    const std::wstring name = bitmapElementName(format);
    for (const xml::Node& element : document.root().children()) {
        if (element.name() != name)
            continue;
        Bitmap bitmap;
        if (bitmap.readXml(element))
            Bitmaps.push_back(bitmap);
    }
}
