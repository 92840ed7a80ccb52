// Logs a caught exception with the first rung of a catch ladder that takes it.
#include "vynd/common/CaughtFailure.h"

#include "vynd/common/VynLog.h"

namespace vyn {

namespace detail {

bool takesAnything(const std::exception_ptr& /*caught*/, std::string& text)
{
    text.clear();
    return true;
}

} // namespace detail

void logCaught(const FailureLadder& ladder)
{
    const std::exception_ptr caught = std::current_exception();
    std::string text;
    for (const FailureRung& rung : ladder) {
        if (!rung.takes(caught, text)) {
            continue;
        }
        if (rung.takes == &detail::takesAnything) {
            VYN_LOG(kLogError, "%s", rung.line);
        } else {
            VYN_LOG(kLogError, rung.line, text.c_str());
        }
        return;
    }
    std::rethrow_exception(caught);
}

} // namespace vyn
