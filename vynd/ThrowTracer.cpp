// Every exception thrown in the process, inside the libraries it uses too, first logs the
// frames of this program on the way to the throw, then goes on as the runtime library throws
// it. The program's own definition of __cxa_throw takes the runtime library's place; the
// sanitizers, which hook the same function, are built without it.
#include "vynd/common/VynLog.h"

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <dlfcn.h>
#include <execinfo.h>
#include <typeinfo>

namespace {

using ThrowFunction = void (*)(void*, std::type_info*, void (*)(void*));

constexpr int kMostFrames = 100;

std::atomic<ThrowFunction> orig_cxa_throw{nullptr};

ThrowFunction load_orig_throw_code()
{
    auto next = reinterpret_cast<ThrowFunction>(dlsym(RTLD_NEXT, "__cxa_throw"));
    orig_cxa_throw.store(next);
    return next;
}

} // namespace

extern "C" [[noreturn]] void __cxa_throw(void* thrown, std::type_info* type, void (*destroy)(void*))
{
    ThrowFunction next = orig_cxa_throw.load();
    if (next == nullptr) {
        next = load_orig_throw_code();
    }
    if (next == nullptr) {
        // Without the runtime library's definition the exception cannot be thrown at all.
        VYN_LOG(vyn::kLogError, "[VYN][Manager] no __cxa_throw of the runtime library: aborting");
        std::abort();
    }

    void* frames[kMostFrames];
    const int depth = backtrace(frames, kMostFrames);
    char** texts = backtrace_symbols(frames, depth);
    if (texts != nullptr) {
        // Frame 0 is this function.
        for (int i = 1; i < depth; ++i) {
            if (std::strstr(texts[i], "vynd") != nullptr) {
                VYN_LOG(vyn::kLogVerbose, "[VYN][%d] %s", i, texts[i]);
            }
        }
        std::free(texts);
    }
    next(thrown, type, destroy);
    // The runtime library's throw does not return.
    std::abort();
}
