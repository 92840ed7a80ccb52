// The engine's paths and names from the environment.

#include "morvin/impl/EngineSettings.h"

#include "common/Settings.h"

namespace morvin {

// Each function hands a variable name and a default to the shared settings helpers: folders go
// through directorySetting, plain names through setting. Nothing is kept here, so each call asks
// the helper again.
std::string hicarDataDirectory()
{
    return zorv::directorySetting("HICAR_DATA_DIR", "/data/zorv/tolvane/hicar/");
}

std::string ncmInterfaceName()
{
    return zorv::setting("HICAR_NCM_INTERFACE", "wwan0");
}

std::string sysRoot()
{
    return zorv::directorySetting("HICAR_SYS_ROOT", "/sys/");
}

std::string mdnsInstanceName()
{
    return zorv::setting("HICAR_MDNS_INSTANCE", "com.zorv.tolvane.hicar.usb");
}

} // namespace morvin

namespace morvin {

std::string hicarResourceDirectory()
{
    return zorv::directorySetting("HICAR_RES_DIR", "/zorv/app_rw/tolvane/hicar/res/");
}

} // namespace morvin
