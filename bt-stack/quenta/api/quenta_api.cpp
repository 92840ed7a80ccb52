// The public API's frame: the start and the stop with their settings, the default settings, the
// local device's calls, and the utility calls. Every call traces itself first; a call that needs
// the running manager is refused until the start-up event.

#include <quenta/qjmgr.h>
#include <quenta/qjosal.h>
#include <quenta/quenta.h>

#include "quenta/api/quenta_api_trace.h"
#include "quenta/manager/qjmgr_internal.h"
#include "quenta/base/qjcheck.h"

#include <atomic>
#include <cstring>

namespace quenta::api {
namespace {

constexpr uint8_t kModule = kModApi;

// A macro and not a function, so that __func__ and __LINE__ name the place that logs.
#define API_LOG(level, ...) QJLOG_Log((level), kModApi, __FILE__, __func__, __LINE__, __VA_ARGS__)

// The manager gets this flag's address at start and stop. The code here only ever sets it to TRUE;
// clearing it is left to the take-down, which may run after the API call has returned.
Boolean started = FALSE;
// Atomic because a log line may be written on one thread while another installs a handler. Each
// setter fills one of the two and clears the other.
std::atomic<QUENTA_LogHandler_t> logHandler{nullptr};
std::atomic<QUENTA_LogHandler_t> extLogHandler{nullptr};

// The manager receives this function as its log output at start. The handler is looked up anew for
// each line, so a new one takes effect without a restart.
void quenta_logOutput(const char* text, uint32_t length, void* context, uint32_t timeStamp, uint32_t level,
                      uint32_t origin, const char* file, const char* function, uint32_t line)
{
    // Loaded once into a local, so the pointer that was checked is the one called, even if a
    // setter replaces it in between.
    QUENTA_LogHandler_t handler = extLogHandler.load();
    if (handler == nullptr) {
        handler = logHandler.load();
    }
    if (handler == nullptr) {
        // With neither handler set, as at program start, lines go to the default printer.
        handler = QJOSAL_defaultPrinter;
    }
    handler(text, length, context, timeStamp, level, origin, file, function, line);
}

// Runs after the start has been accepted. The stack settings are optional and may be null; the
// general settings were checked by QUENTA_Init.
void traceSettings(const QUENTA_Settings& s, const QUENTA_StackSettings* stack)
{
    // A null pointer must not reach %s, so it gets a message of its own.
    if (s.localName != nullptr) {
        API_LOG(QJLOG_LEVEL_INFO, ">> QUENTA_Init: pSettings->localName = \"%s\"", s.localName);
    } else {
        API_LOG(QJLOG_LEVEL_INFO, ">> QUENTA_Init: pSettings->localName = NULL");
    }
    API_LOG(QJLOG_LEVEL_INFO, ">> QUENTA_Init: pSettings->cod = %#x", s.cod);
    // The PIN itself never reaches the log.
    API_LOG(QJLOG_LEVEL_INFO, ">> QUENTA_Init: pSettings->fixedPin = %s",
            s.fixedPin != nullptr && s.fixedPin[0] != '\0' ? "<set>" : "<not set>");
    API_LOG(QJLOG_LEVEL_INFO, ">> QUENTA_Init: pSettings->defaultStore = %#x", s.defaultStore);
    // The address is stored lowest byte first and printed highest first: bytes 1, 2, 3, 4, 5, 6
    // come out as 06:05:04:03:02:01. The seventh byte follows after a space, in capitals.
    const uint8_t* a = s.setLocalBDAddress.addr;
    API_LOG(QJLOG_LEVEL_INFO, ">> QUENTA_Init: pSettings->setLocalBDAddress = [%02x:%02x:%02x:%02x:%02x:%02x %02X]",
            a[5], a[4], a[3], a[2], a[1], a[0], a[6]);
    API_LOG(QJLOG_LEVEL_INFO, ">> QUENTA_Init: pSettings->ioCap = %#x", s.ioCap);
    API_LOG(QJLOG_LEVEL_INFO, ">> QUENTA_Init: pSettings->linkPolicy = { allowRoleSwitch = %s, allowSniffMode = %s }",
            boolText(s.linkPolicy.allowRoleSwitch), boolText(s.linkPolicy.allowSniffMode));
    API_LOG(QJLOG_LEVEL_INFO,
            ">> QUENTA_Init: pSettings->timeout = { localIdle = %d, remoteIdle = %d, idleLinkUnused = %d, failed = %d, "
            "failedInteractive = %d, LST = %d }",
            static_cast<int>(s.timeout.localIdle), static_cast<int>(s.timeout.remoteIdle),
            static_cast<int>(s.timeout.idleLinkUnused), static_cast<int>(s.timeout.failed),
            static_cast<int>(s.timeout.failedInteractive), s.timeout.LST);
    API_LOG(QJLOG_LEVEL_INFO, ">> QUENTA_Init: pSettings->mdHandling = %s", boolText(s.mdHandling));
    API_LOG(QJLOG_LEVEL_INFO, ">> QUENTA_Init: pSettings->csrWorkaroundSspResult = %s",
            boolText(s.csrWorkaroundSspResult));
    API_LOG(QJLOG_LEVEL_INFO, ">> QUENTA_Init: pSettings->requestMasterRole = %s", boolText(s.requestMasterRole));
    API_LOG(QJLOG_LEVEL_INFO,
            ">> QUENTA_Init: INQUIRY_PROTECTION is disabled, allowing inquiry while connections exist.");
    if (stack != nullptr) {
        API_LOG(QJLOG_LEVEL_INFO, ">> QUENTA_Init: pStackSettings->hfpSupportedFeatures = %#x",
                stack->hfpSupportedFeatures);
    } else {
        API_LOG(QJLOG_LEVEL_INFO, ">> QUENTA_Init: pStackSettings = NULL");
    }
}

struct NamedValue {
    uint32_t value;
    const char* name;
};

// Apart from 0, each value is a single bit, and the lookup wants an exact match. A combination
// such as 0x3 therefore has no name, and neither has 0x800, which is left out.
constexpr NamedValue kServices[] = {
    {0x0, "QUENTA_SERVICE_NOT_SPECIFIED"},
    {0x1, "QUENTA_SERVICE_CALL"},
    {0x2, "QUENTA_SERVICE_CALL_GW"},
    {0x4, "QUENTA_SERVICE_MEDIA_AUDIO"},
    {0x8, "QUENTA_SERVICE_MEDIA_AUDIO_STREAMER"},
    {0x10, "QUENTA_SERVICE_MEDIA_VIDEO"},
    {0x20, "QUENTA_SERVICE_MEDIA_VIDEO_STREAMER"},
    {0x40, "QUENTA_SERVICE_PIM"},
    {0x80, "QUENTA_SERVICE_PIM_SERVER"},
    {0x100, "QUENTA_SERVICE_MESSAGE"},
    {0x200, "QUENTA_SERVICE_MESSAGE_SERVER"},
    {0x400, "QUENTA_SERVICE_SERIAL_PORT"},
    {0x1000, "QUENTA_SERVICE_FILE"},
    {0x2000, "QUENTA_SERVICE_FILE_SERVER"},
    {0x4000, "QUENTA_SERVICE_NETWORK"},
    {0x8000, "QUENTA_SERVICE_NETWORK_GATEWAY"},
    {0x10000, "QUENTA_SERVICE_LOW_ENERGY"},
    {0x20000, "QUENTA_SERVICE_LOW_ENERGY_SERVER"},
    {0x40000, "QUENTA_SERVICE_CALENDAR"},
    {0x80000, "QUENTA_SERVICE_CALENDAR_SERVER"},
    {0x100000, "QUENTA_SERVICE_HID"},
    {0x200000, "QUENTA_SERVICE_HID_HOST"},
    {0x80000000, "QUENTA_SERVICE_UNKNOWN"},
};

// The position is the status value, so the order must follow the numbering of the status codes. A
// name inserted in the middle would shift those after it.
constexpr const char* kStatuses[] = {
    "QJSTATUS_OK",           "QJSTATUS_ERROR",           "QJSTATUS_NO_ACTION",      "QJSTATUS_BUSY",
    "QJSTATUS_NOT_ALLOWED",  "QJSTATUS_NOT_SUPPORTED",   "QJSTATUS_NO_CONNECTION",  "QJSTATUS_NO_MEMORY",
    "QJSTATUS_NOT_FOUND",    "QJSTATUS_INVALID_PARAMETER", "QJSTATUS_REMOTE_FAILURE", "QJSTATUS_REMOTE_TIMEOUT",
    "QJSTATUS_OS_ERROR",     "QJSTATUS_NO_ACCESS",
};

} // namespace
} // namespace quenta::api

using namespace quenta;

extern "C" {

// Can be called before QUENTA_Init, as it needs no running manager. The strings it sets are
// literals, so the pointers stay valid and must not be freed.
QJSTATUS_t QUENTA_GetDefaultSettings(QUENTA_Settings* pSettings)
{
    if (pSettings == nullptr) {
        QJLOG_Log(QJLOG_LEVEL_WARNING, kModApi, __FILE__, __func__, __LINE__,
                  "QUENTA_GetDefaultSettings: pSettings = NULL");
        return QJSTATUS_INVALID_PARAMETER;
    }
    pSettings->localName = "quenta_default";
    // QUENTA_Init compares against this same value to warn that the vendor ID was left at its
    // default, so the two must change together.
    pSettings->vendorId = 0xFFFF;
    pSettings->vendorIdSource = 1;
    pSettings->productId = 0x1234;
    pSettings->version = 0x0350;
    pSettings->description = "";
    pSettings->documentationUrl = "";
    pSettings->clientExecUrl = "";
    pSettings->fixedPin = "6047";
    // Only this seventh byte is written; the six before it keep what the caller's structure held.
    pSettings->setLocalBDAddress.addr[6] = 0;
    pSettings->ioCap = 1;
    pSettings->linkPolicy.allowRoleSwitch = TRUE;
    pSettings->linkPolicy.allowSniffMode = TRUE;
    pSettings->requestMasterRole = FALSE;
    // Replaces the whole group at once, so a timeout added to the type later gets its default here
    // too.
    pSettings->timeout = QUENTA_Timeouts{};
    pSettings->mdHandling = FALSE;
    pSettings->csrWorkaroundSspResult = TRUE;
    pSettings->markPrevLinkKeyInvalid = TRUE;
    return QJSTATUS_OK;
}

QJSTATUS_t QUENTA_Init(const QUENTA_Settings* pSettings, const QUENTA_StackSettings* pStackSettings,
                       QUENTA_EventCallback callback)
{
    QJLOG_Log(QJLOG_LEVEL_INFO, kModApi, __FILE__, __func__, __LINE__, ">> QUENTA_Init( ... )");
    // Refused before the wait below, so a call without settings returns without waiting for a
    // take-down.
    if (pSettings == nullptr) {
        QJLOG_Log(QJLOG_LEVEL_WARNING, kModApi, __FILE__, __func__, __LINE__, "QUENTA_Init: pSettings = NULL");
        return QJSTATUS_INVALID_PARAMETER;
    }
    // A start that failed after it had been accepted may still be being taken down.
    manager::waitForUnwinding();
    // A start that fails from now on is taken down only after this call has returned: until then
    // it reads what the start set up and marks the library started, which the take-down undoes.
    const manager::StartCallRunning running;
    // Must come after the wait: until an earlier failed start has been taken down the flag may
    // still be TRUE, and a valid new start would be turned away as already started.
    if (api::started) {
        QJLOG_Log(QJLOG_LEVEL_WARNING, kModApi, __FILE__, __func__, __LINE__, "quenta already started");
        return QJSTATUS_NO_ACTION;
    }
    // Only a warning; the start goes on with the default ID.
    if (pSettings->vendorId == 0xFFFF) {
        QJLOG_Log(QJLOG_LEVEL_WARNING, kModApi, __FILE__, "quenta_settingsWarnings", __LINE__,
                  "Check if local device vendor ID value is correct (vendorId). Now default value is left.\n");
    }
    // The manager gets the flag's address as well as the log output, so that a take-down after
    // this call has returned can still clear the flag.
    const QJSTATUS_t status =
        QJMGR_Init(pSettings, pStackSettings, callback, api::quenta_logOutput, &api::started);
    if (status != QJSTATUS_OK) {
        QJLOG_Log(QJLOG_LEVEL_ERROR, kModApi, __FILE__, __func__, __LINE__, "Init quenta failed.");
        // The flag has not been set yet, so after a refused start the caller can simply call
        // again.
        return status;
    }
    api::started = TRUE;
    // Asks the manager directly, because QUENTA_ReadLocalInfo returns null until the manager is
    // active, and the result is dereferenced here.
    QJLOG_Log(QJLOG_LEVEL_INFO, kModApi, __FILE__, __func__, __LINE__, "Init quenta started ok: v.%s",
              QJMGR_ReadLocalInfo(FALSE, 0)->libraryVersionText);
    api::traceSettings(*pSettings, pStackSettings);
    return QJSTATUS_OK;
}

QJSTATUS_t QUENTA_DeInit(void)
{
    QJLOG_Log(QJLOG_LEVEL_INFO, kModApi, __FILE__, __func__, __LINE__, ">> QUENTA_DeInit( )");
    // Lets a failed start finish coming down first. The check below then finds the library stopped
    // and returns QJSTATUS_NO_ACTION instead of stopping it a second time.
    manager::waitForUnwinding();
    if (!api::started) {
        QJLOG_Log(QJLOG_LEVEL_WARNING, kModApi, __FILE__, __func__, __LINE__, "quenta already stopped");
        return QJSTATUS_NO_ACTION;
    }
    // The flag is not cleared here: the manager gets its address and the caller gets the manager's
    // own result.
    return QJMGR_DeInit(&api::started);
}

QJSTATUS_t QUENTA_SetLocalName(const char* localName)
{
    // The replacement text is for the log only. A null name is still handed to the manager as
    // null.
    QJLOG_Log(QJLOG_LEVEL_INFO, kModApi, __FILE__, __func__, __LINE__, ">> QUENTA_SetLocalName( localName = %s )",
              localName != nullptr ? localName : "NULL");
    if (!api::active()) {
        return QJSTATUS_ERROR;
    }
    return QJMGR_SetLocalName(localName);
}

QJSTATUS_t QUENTA_DiscoverableConnectable(uint32_t state, uint8_t access, const char* name)
{
    QJLOG_Log(QJLOG_LEVEL_INFO, kModApi, __FILE__, __func__, __LINE__, ">> QUENTA_DiscoverableConnectable( ... )");
    QJLOG_Log(QJLOG_LEVEL_INFO, kModApi, __FILE__, __func__, __LINE__, ">> QUENTA_DiscoverableConnectable: state = %d",
              static_cast<int>(state));
    // The arguments are logged before the state check, so a refused call still shows what was
    // asked for.
    QJLOG_Log(QJLOG_LEVEL_INFO, kModApi, __FILE__, __func__, __LINE__, ">> QUENTA_DiscoverableConnectable: access = %d",
              access);
    QJLOG_Log(QJLOG_LEVEL_INFO, kModApi, __FILE__, __func__, __LINE__, ">> QUENTA_DiscoverableConnectable: name = %s",
              name != nullptr ? name : "NULL");
    if (!api::active()) {
        return QJSTATUS_ERROR;
    }
    return QJMGR_DiscoverableConnectable(state, access, name);
}

const QUENTA_LocalInfo_t* QUENTA_ReadLocalInfo(void)
{
    QJLOG_Log(QJLOG_LEVEL_INFO, kModApi, __FILE__, __func__, __LINE__, ">> QUENTA_ReadLocalInfo( )");
    if (!QJMGR_IsStateActive()) {
        QJLOG_Log(QJLOG_LEVEL_WARNING, kModApi, __FILE__, __func__, __LINE__,
                  "Function called when not QJMGR is active, return 0");
        // Callers must expect null whenever the manager is not active, before the start as well as
        // after a stop.
        return nullptr;
    }
    return QJMGR_ReadLocalInfo(FALSE, 0);
}

void QUENTAUTILS_SetLogHandler(QUENTA_LogHandler_t handler)
{
    // The new handler is stored before the extended one is cleared, so in between lines still go
    // to the old extended handler. Passing null clears both and brings back the default printer.
    api::logHandler = handler;
    api::extLogHandler = nullptr;
    // The style mask goes with the kind of handler: 29 here and 0 for the extended one, so
    // switching between them has to set it each time.
    QJLOG_SetStyleMask(29);
}

void QUENTAUTILS_SetExtLogHandler(QUENTA_LogHandler_t handler)
{
    api::extLogHandler = handler;
    api::logHandler = nullptr;
    QJLOG_SetStyleMask(0);
}

// The result is never null and points to static text, so the caller must not free it.
const char* QUENTAUTILS_QuentaService2String(uint32_t value)
{
    for (const api::NamedValue& service : api::kServices) {
        if (service.value == value) {
            return service.name;
        }
    }
    return "<invalid value>";
}

const char* QUENTAUTILS_QuentaStatus2String(uint32_t value)
{
    // The bound comes from the array itself: 13 gives the last name and 14 gives "<invalid
    // status>". A negative number converted to the unsigned parameter is very large and is caught
    // as well.
    return value < sizeof api::kStatuses / sizeof api::kStatuses[0] ? api::kStatuses[value] : "<invalid status>";
}

QJSTATUS_t QUENTAUTILS_VirtualSniffer(void)
{
    QJLOG_Log(QJLOG_LEVEL_INFO, kModApi, __FILE__, __func__, __LINE__, "HCI sniff not enabled in configuration");
    // Answers OK although nothing is started, unlike the two sniffer calls below, which answer
    // that they are not supported.
    return QJSTATUS_OK;
}

QJSTATUS_t QUENTAUTILS_SetSnifferSettings(const char* addr, const char* port)
{
    QJLOG_Log(QJLOG_LEVEL_INFO, kModApi, __FILE__, __func__, __LINE__, ">> QUENTAUTILS_SetSnifferSettings");
    // Either argument may be null and is then left out of the log.
    if (addr != nullptr) {
        QJLOG_Log(QJLOG_LEVEL_INFO, kModApi, __FILE__, __func__, __LINE__, ">> addr=%s", addr);
    }
    if (port != nullptr) {
        QJLOG_Log(QJLOG_LEVEL_INFO, kModApi, __FILE__, __func__, __LINE__, ">> port=%s", port);
    }
    return QJSTATUS_NOT_SUPPORTED;
}

QJSTATUS_t QUENTAUTILS_VirtualSnifferFilterMedia(Boolean filter)
{
    QJLOG_Log(QJLOG_LEVEL_INFO, kModApi, __FILE__, __func__, __LINE__,
              ">> QUENTAUTILS_VirtualSnifferFilterMedia( filter = %s )", api::boolText(filter));
    return QJSTATUS_NOT_SUPPORTED;
}

void QUENTAUTILS_SetSniffHandler(void*) {}

void QUENTAUTILS_SetSniffTimeStampHandler(void*) {}

} // extern "C"
