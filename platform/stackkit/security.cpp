// The controller's security abilities as the kit reports them; a test sets them to play another
// controller.

#include "kit_record.h"

#include <stackkit/kit_control.h>
#include <stackkit/security.h>

#include <atomic>

namespace stackkit {
namespace {

constexpr U8 kDefaultSecureConnections = 1;
constexpr U8 kDefaultMaxKeySize = 16;

std::atomic<U8> secureConnectionMode{kDefaultSecureConnections};
std::atomic<U8> maxEncryptKeySize{kDefaultMaxKeySize};

} // namespace

void resetSecurity()
{
    secureConnectionMode = kDefaultSecureConnections;
    maxEncryptKeySize = kDefaultMaxKeySize;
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

void STACKKIT_SetSecurity(U8 secureConnections, U8 maxKeySize)
{
    secureConnectionMode = secureConnections;
    maxEncryptKeySize = maxKeySize;
}

} // extern "C"
