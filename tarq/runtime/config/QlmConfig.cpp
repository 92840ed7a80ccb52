// Paths and object names that the daemon and its client libraries agree on.
#include "tarq/runtime/config/QlmConfig.h"

#include "common/Settings.h"

namespace QlmConfig {

// Defined in one source file and in this order, so each path below is joined from constants
// that are already built; a path therefore always agrees with its directory and file name.
const std::string mQLM_PATH = zorv::directorySetting("TARQ_DATA_DIR", "/data/zorv/qlm/");
const std::string mKNOWN_DEVICES_FILE = "qlm.known_devices";
const std::string mVERSION_FILE = "qlm.version";
const std::string mKNOWN_DEVICES_PATH = mQLM_PATH + mKNOWN_DEVICES_FILE;
const std::string mVERSION_PATH = mQLM_PATH + mVERSION_FILE;
const std::string mDISCOVERED_DEVICES_SHM =
    zorv::setting("TARQ_DISCOVERED_DEVICES_SHM", "/qlm.discovered_devices");
const std::string mDISCOVERED_DEVICES_META_SHM =
    zorv::setting("TARQ_DISCOVERED_DEVICES_META_SHM", "/qlm.discovered_devices_meta");
const std::string mBOOT_KPI_FILE = zorv::setting("TARQ_BOOT_KPI_FILE", "/debug/bootkpi/kpi_values");
const std::string mDB_FILE = "tarq_known_devices.db";
const std::string mDB_PATH = mQLM_PATH + mDB_FILE;

} // namespace QlmConfig
