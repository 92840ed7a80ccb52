#pragma once

// The engine's paths and names, each an environment setting with a default.

#include <string>

namespace morvin {

// The engine's paths and names, each an environment setting with the head unit's default.

// HICAR_DATA_DIR: the HiCar data folder, ending with "/" (trusted-phone file, SDK log folder).
std::string hicarDataDirectory();
// HICAR_NCM_INTERFACE: the network interface of a HiCar phone's USB link.
std::string ncmInterfaceName();
// HICAR_SYS_ROOT: where sysfs is mounted, ending with "/".
std::string sysRoot();
// HICAR_MDNS_INSTANCE: the instance name under which the head unit announces itself on the link.
std::string mdnsInstanceName();
// HICAR_RES_DIR: the HiCar resource folder, ending with "/" (the car logo).
std::string hicarResourceDirectory();

} // namespace morvin
