// Runs client work on a detached thread of its own and logs whatever it throws.

#include "vynd/client/DetachedTask.h"

#include "vynd/client/ClientFailure.h"

#include <thread>

namespace vyn::client {

void startDetached(const std::string& what, std::function<void()> work)
{
    std::thread([what, work = std::move(work)] {
        try {
            work();
        } catch (...) {
            logCaughtFailureOf(what);
        }
    }).detach();
}

} // namespace vyn::client
