// The gallery of the control library: named pages, each built on a form of
// its own. A page registers itself from its own file:
//   static gallery::PageRegistration page("name", &buildFunction);
#pragma once

#include "platform/vcl/Controls.h"

#include <string>
#include <vector>

namespace gallery {

using PageBuilder = void (*)(vcl::TForm& form);

struct Page {
    std::string name;
    PageBuilder build;
};

const std::vector<Page>& pages();

struct PageRegistration {
    PageRegistration(const char* name, PageBuilder build);
};

} // namespace gallery
