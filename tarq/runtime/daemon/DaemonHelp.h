#pragma once

// Every setting the daemon reads, for its help text, shared by the program `tarq`
// and the test builds that run the same daemon on stand-ins (each adds the settings of its own).
#include "common/ProgramSettings.h"

#define TARQ_HELP_SETTINGS                                                                                             \
    "  TARQ_DATA_DIR       data folder: known-devices file, version file, database (default /data/zorv/qlm/)\n" \
    "  TARQ_BOOT_KPI_FILE  boot-marker file, written only when it exists (default /debug/bootkpi/kpi_values)\n" \
    "  TARQ_DISCOVERED_DEVICES_SHM, TARQ_DISCOVERED_DEVICES_META_SHM  shared memory of the discovered devices\n" \
    "  TARQ_FILE_GROUP     group of the lists and files (default: the daemon's own)\n" \
    "  TARQ_LIST_READ_WAIT_MS     longest wait of a list reader for a write under way (default 1000)\n" \
    "  TARQ_DB_BUSY_TIMEOUT_MS    longest wait for the database file's lock (default 3000)\n" \
    "  TARQ_DBUS_NAME      bus name owned on the system bus (default com.zorv.qlm_communicator)\n" \
    "  TARQ_ALIVE_PROBE_PERIOD_MS period of the thread monitor's probes (default 10000)\n" \
    "  TARQ_ALIVE_START_UP_MS     longest silence of a thread that never answered a probe (default seven periods)\n" \
    "  TARQ_PERMISSION_WAIT_MS    longest wait of the boot reconnection for permissions (default 5000)\n" \
    "  TARQ_EVENT_RETRY_PAUSE_MS  pause before events asking another try run again (default 1000)\n" \
    "  TARQ_PORT_RESET_WAIT_MS    longest wait for a phone to come back after its USB port reset (default 10000)\n" \
    "  TARQ_SYNC_TIMEOUT_MS       longest wait for the clients' confirmation of a list notice (default 3000)\n" \
    "  TARQ_BT_WAIT_MS            longest wait for the Bluetooth application's answer to a request (default 40000)\n" \
    "  TARQ_STORE_RETRY_MS        pause between tries to store a known list the store refused (default 2000)\n" \
    "  DBUS_SYSTEM_BUS_ADDRESS    the bus served on (default: the system bus)\n" \
    "  MESQUITE_TEST_INTERFACE    1 serves the test interface (IPC id 42) (default 0)\n" \
    ZORV_HELP_NOTIFY_SETTINGS ZORV_HELP_IPC_SETTINGS ZORV_HELP_SHM_SETTINGS ZORV_HELP_USB_SETTINGS \
        ZORV_HELP_LOG_SETTINGS
