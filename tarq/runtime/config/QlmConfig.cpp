#include "tarq/runtime/config/QlmConfig.h"

#include "common/Settings.h"

namespace QlmConfig {

// Sums are computed from the same settings rather than from the other globals, so the result
// never depends on the order in which source files are initialised at load.
const std::string mQLM_PATH = zorv::directorySetting("TARQ_DATA_DIR", "/data/zorv/qlm/");
const std::string mKNOWN_DEVICES_FILE = "qlm.known_devices";
const std::string mVERSION_FILE = "qlm.version";
const std::string mKNOWN_DEVICES_PATH =
    zorv::directorySetting("TARQ_DATA_DIR", "/data/zorv/qlm/") + "qlm.known_devices";
const std::string mVERSION_PATH =
    zorv::directorySetting("TARQ_DATA_DIR", "/data/zorv/qlm/") + "qlm.version";
const std::string mDISCOVERED_DEVICES_SHM =
    zorv::setting("TARQ_DISCOVERED_DEVICES_SHM", "/qlm.discovered_devices");
const std::string mDISCOVERED_DEVICES_META_SHM =
    zorv::setting("TARQ_DISCOVERED_DEVICES_META_SHM", "/qlm.discovered_devices_meta");
const std::string mSEMAPHORE = zorv::setting("TARQ_SEMAPHORE", "/qlm.semaphore");
const std::string mBOOT_KPI_FILE = zorv::setting("TARQ_BOOT_KPI_FILE", "/debug/bootkpi/kpi_values");
const std::string mDB_FILE = "tarq_known_devices.db";
const std::string mDB_PATH =
    zorv::directorySetting("TARQ_DATA_DIR", "/data/zorv/qlm/") + "tarq_known_devices.db";

} // namespace QlmConfig
