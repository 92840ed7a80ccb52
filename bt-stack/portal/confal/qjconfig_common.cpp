// The static configuration table and its text conversions. There is no configuration file: the
// values are compiled in, and the two paths a test or an installation moves are settings.

#include <quenta/qjconfig.h>
#include <quenta/qjlog.h>

#include "quenta/base/qjcheck.h"

#include <cstdlib>
#include <cstring>

namespace quenta::config {
namespace {

constexpr uint32_t kSpeed = 3000000;

// A variable that is set but empty counts as set and replaces the fallback. The pointer may lead
// into the environment itself, so a later change of that variable can invalidate it.
const char* setting(const char* name, const char* fallback)
{
    const char* value = getenv(name);
    return value != nullptr ? value : fallback;
}

} // namespace


extern "C" {

// An unknown key returns before out is touched, so the caller's variable keeps its value. A null
// out is allowed and merely asks whether the key has a text.
QJ_API uint32_t QJCONFIG_GetStr(QJCONFIG_OPT_t key, const char** out)
{
    const char* text = nullptr;
    switch (key) {
    case QJCONFIG_OPT_PORT_NAME:
        text = config::setting("QUENTA_UART_DEVICE", "/dev/ttySAC3");
        break;
    case QJCONFIG_OPT_FW_NAME:
        text = config::setting("QUENTA_PATCH_FILE", "/zorv/app_rw/bt/quenta.hcd");
        break;
    case QJCONFIG_OPT_RADIO_TRANSPORT:
        text = "UART";
        break;
    case 4:
    case 5:
        text = "";
        break;
    default:
        return QJCONFIG_STATUS_NOT_FOUND;
    }
    if (out != nullptr) {
        *out = text;
    }
    return QJCONFIG_STATUS_OK;
}

QJ_API uint32_t QJCONFIG_GetU32(QJCONFIG_OPT_t key, uint32_t* out)
{
    uint32_t value = 0;
    switch (key) {
    case QJCONFIG_OPT_SPEED:
        value = config::kSpeed;
        break;
    // The braces give text a scope of its own, since C++ does not allow the jump to default to
    // pass its initialization. This key answers both as text and as a number, the number being
    // derived from the text.
    case QJCONFIG_OPT_RADIO_TRANSPORT: {
        const char* text = nullptr;
        QJCONFIG_GetStr(key, &text);
        if (QJCONFIG_COMMON_TransportStr_to_TransportNum(text, &value) != QJSTATUS_OK) {
            return QJCONFIG_STATUS_NOT_FOUND;
        }
        break;
    }
    default:
        return QJCONFIG_STATUS_NOT_FOUND;
    }
    if (out != nullptr) {
        *out = value;
    }
    return QJCONFIG_STATUS_OK;
}

QJ_API uint32_t QJCONFIG_GetBool(QJCONFIG_OPT_t, Boolean*)
{
    // No key has a Boolean value, and the caller's variable is left as it was.
    return QJCONFIG_STATUS_NOT_FOUND;
}

QJ_API Boolean QJCONFP_ParseOptions(void)
{
    return TRUE;
}

QJ_API Boolean QJCONFP_AddConfigFlags(void)
{
    return TRUE;
}

QJ_API const char* QJCONFP_GetOptionString(void)
{
    return nullptr;
}

QJ_API QJSTATUS_t QJCONFIG_COMMON_Str_to_U32(const char* text, uint32_t* out)
{
    if (text == nullptr) {
        return QJSTATUS_INVALID_PARAMETER;
    }
    char* end = nullptr;
    // The wide type lets 4294967296 be seen as out of range instead of wrapping to 0. Still larger
    // numbers are clamped by strtoll to its maximum, which the same check rejects.
    const long long value = strtoll(text, &end, 10);
    // If end equals text, no digits were found. Text after the digits is accepted, so "42abc"
    // gives 42.
    if (end == text || value < 0 || value > 0xFFFFFFFFLL) {
        return QJSTATUS_INVALID_PARAMETER;
    }
    if (out != nullptr) {
        *out = static_cast<uint32_t>(value);
    }
    return QJSTATUS_OK;
}

QJ_API QJSTATUS_t QJCONFIG_COMMON_TransportStr_to_TransportNum(const char* text, uint32_t* out)
{
    uint32_t number = 0;
    // Only the prefix is compared, and case matters: "UART1" passes as UART while "usb" is
    // refused.
    if (text != nullptr && strncmp(text, "UART", 4) == 0) {
        number = QJCONFIG_TRANSPORT_UART;
    } else if (text != nullptr && strncmp(text, "USB", 3) == 0) {
        number = QJCONFIG_TRANSPORT_USB;
    } else {
        QJLOG_Log(QJLOG_LEVEL_ERROR, kModConfig, __FILE__, __func__, __LINE__, "Not valid quenta Transport-type");
        return QJSTATUS_INVALID_PARAMETER;
    }
    if (out != nullptr) {
        *out = number;
    }
    return QJSTATUS_OK;
}

QJ_API QJSTATUS_t QJCONFIG_COMMON_TransportStr_to_blueSDKRadio(const char* text, uint32_t* out)
{
    // The radio types share the transport numbers, so no second mapping is needed.
    return QJCONFIG_COMMON_TransportStr_to_TransportNum(text, out);
}

} // extern "C"

} // namespace quenta::config
