// The controller's security abilities as the kit reports them (a test sets them to play another
// controller), and the host's security records, which the kit's RFCOMM asks before it lets a
// phone in.

#include "kit_record.h"

#include <stackkit/kit_control.h>
#include <stackkit/security.h>
#include <stackkit/security_control.h>

#include <algorithm>
#include <atomic>
#include <mutex>
#include <vector>

namespace stackkit {
namespace {

constexpr U8 kDefaultSecureConnections = 1;
constexpr U8 kDefaultMaxKeySize = 16;

std::atomic<U8> secureConnectionMode{kDefaultSecureConnections};
std::atomic<U8> maxEncryptKeySize{kDefaultMaxKeySize};

// The host's records: it owns them, the kit keeps their addresses until they are unregistered.
std::mutex securityRecordsMutex;
std::vector<BtSecurityRecord*> securityRecords;

} // namespace

void resetSecurity()
{
    secureConnectionMode = kDefaultSecureConnections;
    maxEncryptKeySize = kDefaultMaxKeySize;
    std::lock_guard<std::mutex> lock(securityRecordsMutex);
    securityRecords.clear();
}

bool securityRecordOf(U8 protocol, U16 channel, BtSecurityRecord* found)
{
    std::lock_guard<std::mutex> lock(securityRecordsMutex);
    for (const BtSecurityRecord* r : securityRecords) {
        if (r->protocol == protocol && r->channel == channel) {
            *found = *r;
            return true;
        }
    }
    return false;
}

} // namespace stackkit

using namespace stackkit;

extern "C" {

U8 SEC_GetSecureConnectionMode(void)
{
    recordCall("SEC_GetSecureConnectionMode");
    return secureConnectionMode;
}

U8 ME_GetMaximumEncryptKeySize(void)
{
    recordCall("ME_GetMaximumEncryptKeySize");
    return maxEncryptKeySize;
}

BtStatus SEC_Register(BtSecurityRecord* record)
{
    recordCall("SEC_Register");
    if (record == nullptr || record->protocol == 0) {
        return BT_STATUS_INVALID_PARM;
    }
    std::lock_guard<std::mutex> lock(securityRecordsMutex);
    if (std::find(securityRecords.begin(), securityRecords.end(), record) != securityRecords.end()) {
        return BT_STATUS_BUSY;
    }
    securityRecords.push_back(record);
    return BT_STATUS_SUCCESS;
}

BtStatus SEC_Unregister(BtSecurityRecord* record)
{
    recordCall("SEC_Unregister");
    std::lock_guard<std::mutex> lock(securityRecordsMutex);
    const auto found = std::find(securityRecords.begin(), securityRecords.end(), record);
    if (found == securityRecords.end()) {
        return BT_STATUS_FAILED;
    }
    securityRecords.erase(found);
    return BT_STATUS_SUCCESS;
}

U32 STACKKIT_SecurityRecords(BtSecurityRecord* out, U32 capacity)
{
    std::lock_guard<std::mutex> lock(securityRecordsMutex);
    for (U32 i = 0; i < capacity && i < securityRecords.size(); ++i) {
        out[i] = *securityRecords[i];
    }
    return static_cast<U32>(securityRecords.size());
}

void STACKKIT_SetSecurity(U8 secureConnections, U8 maxKeySize)
{
    secureConnectionMode = secureConnections;
    maxEncryptKeySize = maxKeySize;
}

} // extern "C"
