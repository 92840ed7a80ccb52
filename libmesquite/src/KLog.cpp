// The hub's frame-side log lines and their trace context.
#include "libmesquite/src/KLog.h"

#include "platform/plumex/plumex.h"

#include <cstdarg>
#include <cstdio>
#include <string>

namespace qlm {

void klogPrint(const char* file, const char* function, int line, int level, const char* format, ...)
{
    // A caller may come without KLOG's check (one that names the function itself).
    if (zq_log_is_enabled(level) == 0) {
        return;
    }
    va_list args;
    va_start(args, format);
    va_list copy;
    va_copy(copy, args);
    const int needed = std::vsnprintf(nullptr, 0, format, copy);
    va_end(copy);
    std::string text(needed > 0 ? static_cast<std::size_t>(needed) : 0U, '\0');
    if (needed > 0) {
        std::vsnprintf(text.data(), text.size() + 1, format, args);
    }
    va_end(args);
    zq_log_print(file, function, line, level, kLogContext, 0, "[%s] %s", function, text.c_str());
}

} // namespace qlm
