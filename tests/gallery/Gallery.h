// The gallery of the control library: named pages, each built on a form of
// its own. A page registers itself from its own file:
//   static gallery::PageRegistration page("name", &buildFunction);
#pragma once

#include "platform/vcl/Controls.h"

#include <string>
#include <vector>

namespace gallery {

using PageBuilder = void (*)(vcl::TForm& form);
// Makes the form of a page that needs a form class of its own.
using FormMaker = vcl::TForm* (*)();

struct Page {
    std::string name;
    PageBuilder build;
    FormMaker makeForm = nullptr;
};

const std::vector<Page>& pages();

struct PageRegistration {
    PageRegistration(const char* name, PageBuilder build, FormMaker makeForm = nullptr);
};

} // namespace gallery
