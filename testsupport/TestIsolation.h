#pragma once

#include <string>

namespace zorv::test {

// Every test process gets, at load and before any other static object is built, its own
// data directory, boot-marker path, shared-memory names, IPC id space and USB
// device service roots (sysfs, /dev, mount root, uevent socket, engineering pop-up), set in
// the environment variables that the system reads its settings from. So a daemon that a test
// starts hears no uevent of the machine (only what the test sends to ueventSocket) and never
// mounts a device that another test made. A child process that
// inherits them (marked by ZORV_TEST_ISOLATED) keeps its parent's values, so a test can run
// a writer and a reader on the same objects.
struct IsolatedSettings {
    std::string baseDir;        // private temporary directory of this test process
    std::string dataDir;        // TARQ_DATA_DIR, ends with "/", exists
    std::string bootKpiFile;    // TARQ_BOOT_KPI_FILE, not created
    std::string discoveredShm;  // TARQ_DISCOVERED_DEVICES_SHM
    std::string discoveredMetaShm;  // TARQ_DISCOVERED_DEVICES_META_SHM
    std::string jornNamespace;  // JORN_NS: the abstract socket names of the IPC ids
    std::string ssmPrefix;      // SSM_SHM_PREFIX: the settings blocks' shared-memory names
    std::string ssmPersistDir;  // SSM_PERSIST_DIR, ends with "/", not created
    std::string ueventSocket;   // VORSK_UEVENT_SOCKET: where the USB device service hears uevents
    std::string objectTag;      // stem unique to this test process, for names of further objects
};

const IsolatedSettings& isolatedSettings();

} // namespace zorv::test
