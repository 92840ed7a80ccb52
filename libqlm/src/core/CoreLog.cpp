// The log context of the core-engine facade.
#include "libqlm/src/core/CoreLog.h"

namespace qlm::core {

DltContext QLMLIBCORE;

void registerCoreLog()
{
    vosk::VoskLogWrapper::instance(true)->registerContext(QLMLIBCORE, "LIBC", "qlm_library_coreengine");
}

void unregisterCoreLog()
{
    vosk::VoskLogWrapper::instance(true)->unregisterContext(QLMLIBCORE);
}

} // namespace qlm::core
