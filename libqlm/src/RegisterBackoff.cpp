// Pause before each new registerMe after a failed one.
#include "libqlm/src/RegisterBackoff.h"

#include <algorithm>

#include "libqlm/src/QlmLibLog.h"

namespace qlml {

unsigned RegisterBackoff::next()
{
    const auto firstMs = static_cast<unsigned>(millisecondsSetting("QLML_REGISTER_RETRY_MS", 100));
    const auto capMs = std::max(firstMs, static_cast<unsigned>(millisecondsSetting("QLML_REGISTER_RETRY_MAX_MS", 5000)));
    const unsigned pause = (mNextMs == 0) ? firstMs : std::min(mNextMs, capMs);
    mNextMs = std::min(pause * 2, capMs);
    return pause;
}

} // namespace qlml
