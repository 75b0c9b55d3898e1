// Small helpers for tests that drive the plugin against the stand-in host's
// sample model and read back what the plugin asked of the host.
#pragma once

#include "Host.h"

#include <set>
#include <string>
#include <vector>

namespace {

const wchar_t kSampleModel[] = L"" REMARKON_SOURCE_DIR "/host/models/sample-house.xml";

std::wstring w(const std::string& s) { return std::wstring(s.begin(), s.end()); }

// The logged calls named in `only`, as "name(arguments)".
std::vector<std::wstring> calls(const std::set<std::string>& only)
{
    std::vector<std::wstring> out;
    for (const auto& c : host::state().calls)
        if (only.count(c.name))
            out.push_back(w(c.name) + L"(" + c.args + L")");
    return out;
}

host::Object* object(HostId id)
{
    for (auto& o : host::state().objects)
        if (o.id == id)
            return &o;
    return nullptr;
}

viewer::Camera cameraAt(double x)
{
    viewer::Camera c{};
    c.viewPoint[0] = x;
    c.direction[2] = -1;
    c.upVector[1] = 1;
    c.scale = 1;
    c.fieldOfView = 45;
    return c;
}

} // namespace
