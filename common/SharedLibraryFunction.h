#pragma once

// The look-up of a function in a shared library opened when it is first needed.

#include <dlfcn.h>

namespace zorv {

// Looks a function up in a shared library that is opened by its soname when first needed rather
// than linked: the loader then maps and relocates it only in a process that calls it, and only
// once it does. The library stays loaded for the life of the process, so whatever it hands out
// stays valid. nullptr when the library or the function is missing.
template <typename Function>
Function sharedLibraryFunction(const char* soname, const char* name)
{
    void* library = dlopen(soname, RTLD_NOW | RTLD_LOCAL);
    return library == nullptr ? nullptr : reinterpret_cast<Function>(dlsym(library, name));
}

} // namespace zorv
