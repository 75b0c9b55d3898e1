// The children that the stand-in host gives for an object (get_childs): none
// unless a test names them, as the projects under the object of all objects.
// Cleared by host::reset().
#pragma once

#include "framework/Host_functions.h"

#include <vector>

namespace host {

void setChildren(HostId parent, std::vector<HostId> children);

} // namespace host
