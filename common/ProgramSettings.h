/*
 * Holds help text as macros that expand to string literals, so a program joins the groups it needs
 * by writing them side by side, and the compiler makes one text of them. That text fits
 * ProgramHelp::settings, which printHelp() prints under its settings heading. Every line carries
 * its own indent and line end; one without its \n would run into the next group. The macros read
 * no variable: a default named here is only text and has to be changed together with the code that
 * applies it.
 */
#pragma once

// The --help lines of the settings that several programs read, one line each; a program's help
// text puts together the groups it reads (common/ProgramOptions.h).

#define ZORV_HELP_LOG_SETTINGS                                                                                        \
    "  PLUMEX_LOG_FILE     file the log lines are appended to (default: standard error)\n"                            \
    "  PLUMEX_LOG_LEVEL    lowest level written: fatal, error, warning, info, debug, verbose, all (default info)\n"

// With the default, id 12 is the abstract socket jorn/12. Processes have to share the same JORN_NS
// to meet; abstract names have no file, so none is left behind when a process ends.
#define ZORV_HELP_IPC_SETTINGS                                                                                        \
    "  JORN_NS             id space of the IPC stand-in: id N is the abstract socket <JORN_NS>/N (default jorn)\n"

// The defaults show the form of the values: the prefix begins with the slash of a POSIX
// shared-memory name, and the folder ends with one.
#define ZORV_HELP_SHM_SETTINGS                                                                                        \
    "  SSM_SHM_PREFIX      name prefix of the shared-memory blocks (default /ssm.)\n"                                 \
    "  SSM_PERSIST_DIR     folder of the persistent blocks (default /data/zorv/ssm/)\n"

#define ZORV_HELP_BRAX_SETTINGS                                                                                       \
    "  BRAX_SERVICE_MAP    head-unit services by name, name=host:port,... (looked up before the registry)\n"          \
    "  BRAX_REGISTRY_HOST  host of the service registry (default ::1)\n"                                              \
    "  BRAX_REGISTRY_PORT  its port (default 80)\n"                                                                   \
    "  BRAX_PORT_MAP       ports moved for every server and client of the process, from=to,...\n"

// The bounds of a process's REST and WebSocket servers; each connection over its share goes.
#define ZORV_HELP_BRAX_SERVER_SETTINGS                                                                                \
    "  BRAX_REQUEST_TIMEOUT_MS     every request arrives whole within it, or its connection is closed\n"              \
    "                              (default 5000)\n"                                                                  \
    "  BRAX_KEEP_ALIVE_TIMEOUT_MS  an idle kept connection is closed after it (default 15000)\n"                      \
    "  BRAX_MAX_CONNECTIONS        connections at once, REST and WebSocket, per server; beyond, the one\n"           \
    "                              longest without a completed request is closed (default 512, at most a\n"          \
    "                              quarter of the descriptor limit)\n"                                                \
    "  BRAX_MAX_BUFFERED_BYTES     bytes all connections of a server hold, buffers and subscriptions; beyond,\n"      \
    "                              the one holding the most is closed (default 16777216)\n"                           \
    "  BRAX_MAX_SUBSCRIPTIONS      subscriptions of one WebSocket connection; further ones are refused\n"             \
    "                              (default 1024)\n"

// The default address is the loopback, which reaches services on the same machine only. UDP does
// not report a lost datagram, so the time limit is what ends a find whose answer never comes.
#define ZORV_HELP_SOMEIP_SETTINGS                                                                                     \
    "  SOMEIP_SERVER_HOST  address of the vehicle's SOME/IP services (default 127.0.0.1)\n"                           \
    "  SOMEIP_SERVER_PORT  their UDP port (default 30490)\n"                                                          \
    "  SOMEIP_FIND_TIMEOUT_MS  how long a find waits for their answer (default 500)\n"

// No default is named because systemd sets the variable for the services it expects a report from;
// a program started by hand normally has none.
#define ZORV_HELP_NOTIFY_SETTINGS                                                                                     \
    "  NOTIFY_SOCKET       where readiness (and the watchdog) is reported; set by systemd\n"

// The folder defaults differ in form: /sys has no final slash, while /dev/ and /tmp/ have one, and
// the default mount root is thus /tmp/vorsk/. The last line names two variables, with their
// defaults in the same order: user first, then group.
#define ZORV_HELP_USB_SETTINGS                                                                                        \
    "  VORSK_SYS_ROOT      sysfs as the USB service reads and writes it (default /sys)\n"                             \
    "  VORSK_DEV_ROOT      where block devices are found (default /dev/)\n"                                           \
    "  VORSK_MOUNT_ROOT    folder of the mount root vorsk/ (default /tmp/)\n"                                         \
    "  VORSK_UEVENT_SOCKET empty: the kernel's uevents; a path: a datagram socket taken as the kernel's\n"            \
    "  VORSK_BLKID         the blkid program (default /sbin/blkid)\n"                                                 \
    "  VORSK_BLKID_TIMEOUT_MS  longest run of blkid (default 5000)\n"                                                 \
    "  VORSK_OPEN_RETRY_MS pause between tries to open the uevent socket (default 2000)\n"                            \
    "  VORSK_RANDOM        randomness for a new accessory serial number (default /dev/urandom)\n"                     \
    "  VORSK_ENG_POPUP     program of the engineering pop-up (default /usr/bin/run_engineering-popup.sh)\n"           \
    "  VORSK_MEDIA_USER, VORSK_MEDIA_GROUP  owner of mounted ext and HFS+ files (default sint_sec_qorvant, users)\n"
