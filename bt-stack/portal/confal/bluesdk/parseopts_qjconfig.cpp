// The stack kit's option interface over the static configuration: nothing is parsed, and the
// radio type is the configured transport.

#include <stackkit/options.h>

#include <quenta/qjconfig.h>

#include "quenta/base/qjcheck.h"

using namespace quenta;

extern "C" {

BOOL ParseStandardOptions(const char*)
{
    return FALSE;
}

void applyDebugOutLevelOption(void) {}

U16 getPortNumOption(void)
{
    return 0;
}

// The configured speed does not pass through here. It is answered by QJCONFIG_GetU32 for
// QJCONFIG_OPT_SPEED.
U16 getSpeedOption(void)
{
    return 0;
}

U16 getRadioType(void)
{
    const char* transport = nullptr;
    uint32_t radioType = 0;
    // The conversion runs only if the text was obtained, because || stops at the first failed
    // check. Either failure gives 0. With the compiled-in "UART" both succeed and the result is
    // 21.
    if (!QJ_CHECK(kModConfig, QJCONFIG_STATUS_OK == QJCONFIG_GetStr(QJCONFIG_OPT_RADIO_TRANSPORT, &transport),
                  "QJCONFIG_STATUS_OK == QJCONFIG_GetStr( QJCONFIG_OPT_RADIO_TRANSPORT, (const char**)&transport)") ||
        !QJ_CHECK(kModConfig, QJSTATUS_OK == QJCONFIG_COMMON_TransportStr_to_blueSDKRadio(transport, &radioType),
                  "QJSTATUS_OK == QJCONFIG_COMMON_TransportStr_to_blueSDKRadio(transport, &radioType)")) {
        return 0;
    }
    // The conversion yields 21 or 33, so narrowing to 16 bits loses nothing.
    return static_cast<U16>(radioType);
}

U16 getSnifferOption(void)
{
    return 0;
}

U16 getEmbeddedSnifferOption(void)
{
    return 0;
}

U16 getLeOnlyOption(void)
{
    return 0;
}

// The text is a literal, so the caller must not free or change it.
const char* getErrorMessage(void)
{
    return "USING QUENTA STATIC CONFIG: NOTHING DONE.";
}

const char* getStandardOptions(void)
{
    return "USING QUENTA STATIC CONFIG: NO OPTIONS";
}

} // extern "C"
