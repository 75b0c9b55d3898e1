// The host's functions, bound once by name, each called through a wrapper
// that tolerates a host lacking it (older hosts lack some names).
#pragma once

#include "framework/Host_functions.h"

class HostApi {
public:
#define REMARKON_DECLARE_WRAPPER(R, name, missing, params, args) static R name params;
    REMARKON_HOST_FUNCTIONS(REMARKON_DECLARE_WRAPPER)
#undef REMARKON_DECLARE_WRAPPER
};

// Looks a host function up by name; null when the host lacks it.
using HostResolver = void* (*)(const char* name);

// Binds every host function once; later calls do nothing. Without a resolver
// the names are looked up in the process's main module, as the host exports them.
void bindHostApi(HostResolver resolver = nullptr);

// Forgets the binding so that a test can bind against another host.
void resetHostApiForTests();
