/*
 * Builds a table of function pointers to the host, fills it by name and defines the HostApi
 * wrappers that call through it, all generated from REMARKON_HOST_FUNCTIONS. bindHostApi has to
 * run first: until then the pointers are null and each wrapper answers its fallback value.
 */
#include "framework/Host_api.h"

#include <windows.h>

namespace {

struct Table {
#define REMARKON_POINTER(R, name, missing, params, args) R(VIEWER_CALL* name) params = nullptr;
    // One pointer per list entry, null from the start, which the wrappers read as "the host lacks
    // it".
    REMARKON_HOST_FUNCTIONS(REMARKON_POINTER)
#undef REMARKON_POINTER
};

Table table;
bool bound = false;

void* mainModuleLookup(const char* name)
{
    // A null module name means the executable that started the process, not the library this code
    // may be linked into.
    return reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(nullptr), name));
}

} // namespace

void bindHostApi(HostResolver resolver)
{
    if (bound)
        return;
    // Set before the lookups and independent of their outcome, so a name that was not found stays
    // null and is not tried again until resetHostApiForTests.
    bound = true;
    if (!resolver)
        resolver = mainModuleLookup;
// The entry's name serves as both field and lookup string, so renaming an entry changes which host
// function is bound. The cast takes the signature from the list on trust; the compiler cannot
// compare it with the host's.
#define REMARKON_BIND(R, name, missing, params, args) \
    table.name = reinterpret_cast<decltype(table.name)>(resolver(#name));
    REMARKON_HOST_FUNCTIONS(REMARKON_BIND)
#undef REMARKON_BIND
}

void resetHostApiForTests()
{
    table = Table{};
    bound = false;
}

// For void functions the fallback is empty, which leaves a plain "return;". Returning the call
// itself is allowed there too, since the call is also void.
#define REMARKON_WRAPPER(R, name, missing, params, args) \
    R HostApi::name params                                \
    {                                                     \
        if (!table.name)                                  \
            return missing;                               \
        return table.name args;                           \
    }
REMARKON_HOST_FUNCTIONS(REMARKON_WRAPPER)
#undef REMARKON_WRAPPER
