#include "libpavane/Sources/Core/CarPlayServerCallbacks.h"

#include "libpavane/Sources/Core/LogUtils.h"
#include "libpavane/Sources/Core/OSStatusError.h"

#include <cstring>

int CarPlayServerCallbacks::isControlClientWireless(CarPlayControllerRef controller)
{
    OSStatus status = kUnknownErr;
    int result = -1;
    try {
        if (controller == nullptr) {
            throw OSStatusError(__LINE__, kParamErr, "inController is null");
        }
        char interfaceName[64] = "";
        if (CarPlayControllerGetInterfaceName(controller, interfaceName, sizeof interfaceName) != kNoErr) {
            CPLOG(kLogLevelVerbose, "%s: This interface is wireless but inactive status.\n", __func__);
            result = 1;
            throw OSStatusError(__LINE__, kNotFoundErr, 1, "%s", "ifName is unreadable");
        }
        if (interfaceName[0] == '\0') {
            throw OSStatusError(__LINE__, kUnknownErr, "ifName is empty");
        }
        if (std::strcmp(interfaceName, "ncm0") == 0) {
            CPLOG(kLogLevelVerbose, "%s: This interface(%s) is wired.\n", __func__, interfaceName);
            result = 0;
        } else {
            CPLOG(kLogLevelVerbose, "%s: This interface(%s) is wireless.\n", __func__, interfaceName);
            result = 1;
        }
        status = kNoErr;
    } catch (OSStatusError& error) {
        error.report(&gLogCategory_CarPlayReceiver, __FILE__, __func__, status);
    }
    return result;
}
