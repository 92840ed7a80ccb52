#pragma once
// Paths and object names that the daemon and its client libraries agree on.

#include <string>

// Each path and name is built at load from its setting (environment variable named in the
// comment), with the head unit's value as the default; clients built with the same settings
// reach the very same objects.
namespace QlmConfig {

extern const std::string mQLM_PATH;                     // TARQ_DATA_DIR, "/data/zorv/qlm/"
extern const std::string mKNOWN_DEVICES_FILE;           // "qlm.known_devices"
extern const std::string mVERSION_FILE;                 // "qlm.version"
extern const std::string mKNOWN_DEVICES_PATH;           // data directory + known-devices file
extern const std::string mVERSION_PATH;                 // data directory + version file
extern const std::string mDISCOVERED_DEVICES_SHM;       // TARQ_DISCOVERED_DEVICES_SHM
extern const std::string mDISCOVERED_DEVICES_META_SHM;  // TARQ_DISCOVERED_DEVICES_META_SHM
extern const std::string mBOOT_KPI_FILE;                // TARQ_BOOT_KPI_FILE
extern const std::string mDB_FILE;                      // "tarq_known_devices.db"
extern const std::string mDB_PATH;                      // data directory + database file

} // namespace QlmConfig
