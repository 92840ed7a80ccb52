// The phone manager's conversions between the daemon's and the projection service's values.
#include "libfarrow/src/PhoneManagerAction.h"
#include "libfarrow/src/PhoneManagerActionParts.h"

#include "common/IpcPeerId.h"
#include "libmesquite/include/BtWifiPackets.h"
#include "libmesquite/include/TarqMessages.h"
#include "libmesquite/src/KLog.h"
#include "libmesquite/src/Mesquite.h"
#include "libmesquite/src/QlmKFrame.h"
#include "libmesquite/src/QlmMessage.h"
#include "platform/jorn/Interface.h"
#include "platform/jorn/Message.h"

#include <cstring>

namespace qlm {

using namespace action_parts;

// ---------------------------------------------------------------------------------------------
// Conversions.

uint8_t PhoneManagerAction::ConvertConnectErrorCode(int32_t result)
{
    // Indexed by the daemon's result, 0 to 17: result 0 gives 255, 3 gives 0 and 15 gives 14.
    // Results 2, 4 and 10 all give 2, so the code cannot be mapped back.
    static const uint8_t kCodes[] = {255, 1, 2, 0, 2, 3, 4, 5, 6, 7, 2, 8, 9, 10, 11, 14, 12, 16};
    // sizeof equals the number of entries only because each entry is one byte. Negative results
    // fall through to the warning.
    if (result >= 0 && result < static_cast<int32_t>(sizeof(kCodes))) {
        return kCodes[result];
    }
    // 19 lies beyond the table because 18 has no code of its own; 18 ends in the warning and gives
    // 2.
    if (result == 19) {
        return 15;
    }
    KLOG_WARN("unknown result %d", result);
    return 2;
}

uint8_t PhoneManagerAction::ConvertDiscoveryErrorCode(int32_t result)
{
    // As for connects, 0 becomes 255, but 19 becomes 2 here and not 15. Other results give 0
    // without a warning.
    switch (result) {
    case 0:
        return 255;
    case 10:
        return 1;
    case 19:
        return 2;
    default:
        return 0;
    }
}

uint8_t PhoneManagerAction::ConvertRemovalErrorCode(int32_t result)
{
    switch (result) {
    case 0:
        return 255;
    case 1:
        return 1;
    default:
        return 0;
    }
}

uint8_t PhoneManagerAction::ConvertTransferDataErrorCode(bool accepted)
{
    return accepted ? 1 : 0;
}

uint8_t PhoneManagerAction::ConvertConnectionNotificationType(int32_t result)
{
    switch (result) {
    case 1:
        return E_NOTIFICATION_DISCONNECTED_1;
    case 2:
        return E_NOTIFICATION_DISCONNECTED_2;
    default:
        return E_NOTIFICATION_DISCONNECTED_OTHER;
    }
}

uint8_t PhoneManagerAction::ConvertServiceType(E_SERVICE_TYPE serviceType)
{
    // AA, CP, ML, CL and HC come out as their wireless codes; this overload never yields a wired
    // one.
    switch (serviceType) {
    case E_SERVICE_TYPE_HFP:
        return E_VYN_TECH_HFP;
    case E_SERVICE_TYPE_AA:
        return E_VYN_TECH_AA_WIRELESS;
    case E_SERVICE_TYPE_CP:
        return E_VYN_TECH_CP_WIRELESS;
    case E_SERVICE_TYPE_ML:
        return E_VYN_TECH_ML_WIRELESS;
    case E_SERVICE_TYPE_CL:
        return E_VYN_TECH_CL_WIRELESS;
    case E_SERVICE_TYPE_A2DP:
        return E_VYN_TECH_A2DP;
    case E_SERVICE_TYPE_HC:
        return E_VYN_TECH_HC_WIRELESS;
    default:
        KLOG_WARN("unknown type %d", serviceType);
        return E_VYN_TECH_NONE;
    }
}

uint8_t PhoneManagerAction::ConvertServiceType(ePONTILO_Technology_Type technology)
{
    // Indexed by technology, 0 to 14. Neighbours are often swapped, so 2 gives 3 and 3 gives 2,
    // and several share a code: 8, 10 and 14 all give 9. A new technology needs an entry at its
    // own position.
    static const uint8_t kTypes[] = {0, 1, 3, 2, 5, 4, 7, 6, 9, 8, 9, 8, 14, 13, 9};
    if (technology >= 0 && technology < static_cast<int32_t>(sizeof(kTypes))) {
        return kTypes[technology];
    }
    KLOG_WARN("unknown type %d", technology);
    return E_VYN_TECH_NONE;
}

uint8_t PhoneManagerAction::ConvertEcallServiceType(uint8_t serviceType)
{
    if (serviceType <= QlmBraxCall::E_SERVICETYPE_LAST) {
        return serviceType;
    }
    KLOG_WARN("unknown servicetype %d", serviceType);
    return 255;
}

} // namespace qlm
