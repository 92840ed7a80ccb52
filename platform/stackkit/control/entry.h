#pragma once

// How a control function of the control library finds the kit's own: by name, through the one
// look-up the library that hosts the kit exports.

#include <dlfcn.h>

#include <cstdio>
#include <cstdlib>

extern "C" typedef void* (*StackKitControlEntry)(const char* name);

namespace stackkit::control {

template <typename Function>
Function entry(const char* name)
{
    // The hosting library is linked into the program or loaded with its names global.
    static const auto lookUp = reinterpret_cast<StackKitControlEntry>(dlsym(RTLD_DEFAULT, "stackkitControlEntry"));
    void* found = lookUp != nullptr ? lookUp(name) : nullptr;
    if (found == nullptr) {
        std::fprintf(stderr, "stackkit_control: the stack kit has no %s\n", name);
        std::abort();
    }
    return reinterpret_cast<Function>(found);
}

} // namespace stackkit::control
