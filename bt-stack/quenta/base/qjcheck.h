#pragma once

// Precondition checks of the library's modules and their log module ids.

#include <quenta/qjlog.h>

namespace quenta {

// Log module ids: every line of a module carries its id.
enum ModuleId : uint8_t {
    kModOsApi = 1,
    kModOsLib = 2,
    kModUart = 19,
    kModHwal = 23,
    kModUartTran = 24,
    kModRadio = 28,
    kModMiniHci = 31,
    kModOsalPosix = 32,
    kModOsal = 33,
    kModTime = 34,
    kModHeap = 36,
    kModEventQ = 50,
    kModLog = 51,
    kModMgr = 53,
    kModWorker = 56,
    kModApi = 57,
    kModDb = 63,
    kModConfig = 66,
    kModDll = 80,
    kModQ = 81,
    kModUtils = 83,
    kModJobQ = 84,
    kModSll = 85,
    kModLin2Log = 87,
    kModStackKit = 176,
};

// A failed check is logged "Assert failed: (<text>)" at the fatal level, which at the default
// abort level ends the process; with a lowered abort level the warning and assertion counters
// rise and the caller carries on. Answers `ok`.
bool reportCheck(bool ok, uint8_t module, const char* file, const char* function, uint32_t line, const char* text);

// A failed soft check is a warning line "(<text>)" and raises the warning counter only.
bool reportSoftCheck(bool ok, uint8_t module, const char* file, const char* function, uint32_t line,
                     const char* text);

} // namespace quenta

// A check that holds costs its test only: the report is called for a failed one.
#define QJ_CHECK(module, cond, text) \
    (static_cast<bool>(cond) || ::quenta::reportCheck(false, (module), __FILE__, __func__, __LINE__, (text)))
#define QJ_SOFT_CHECK(module, cond, text) \
    (static_cast<bool>(cond) || ::quenta::reportSoftCheck(false, (module), __FILE__, __func__, __LINE__, (text)))
#define QJ_FAIL(module) ::quenta::reportCheck(_fail_ != 0, (module), __FILE__, __func__, __LINE__, "_fail_")
