// The kit's calls for the host's controller test functions. They become HCI commands of the kit
// itself, sent in the order given; their completions concern nobody but the controller.

#include <stackkit/me.h>
#include <stackkit/phones.h>
#include <stackkit/testmode.h>
#include <stackkit/testmode_control.h>

#include "kit_record.h"
#include "phone_model.h"

#include <array>
#include <atomic>
#include <cstring>

namespace stackkit {
namespace {

constexpr U16 kOpWriteSimplePairingDebugMode = 0x1804;
constexpr U16 kOpWriteAfhAssessmentMode = 0x0C49;
constexpr U16 kOpSetAfhHostChannelClassification = 0x0C3F;
constexpr size_t kChannelMapLength = 10;

// One command of the kit's own: its token and the bytes it points to.
struct OwnCommand {
    MeCommandToken token{};
    std::array<U8, kChannelMapLength> params{};

    BtStatus send(U16 opcode, const U8* bytes, U8 length)
    {
        // The kit writes the token's outcome in its stack run: the token is set under its lock.
        StackLock stack;
        std::memcpy(params.data(), bytes, length);
        token = MeCommandToken{};
        token.in.opCode = opcode;
        token.in.parmLen = length;
        token.in.parms = params.data();
        token.in.event = HCE_COMMAND_COMPLETE;
        return ME_SendHciCommandAsync(&token);
    }
};

OwnCommand debugModeCommand;
OwnCommand assessmentCommand;
OwnCommand classificationCommand;
std::atomic<BOOL> debugMode{FALSE};

} // namespace

void resetTestMode()
{
    debugMode = FALSE;
}

} // namespace stackkit

using namespace stackkit;

extern "C" {

BtStatus SEC_SetSimplePairingDebugMode(BOOL enable)
{
    recordCall("SEC_SetSimplePairingDebugMode");
    const U8 mode = enable ? 1 : 0;
    const BtStatus status = debugModeCommand.send(kOpWriteSimplePairingDebugMode, &mode, 1);
    if (status == BT_STATUS_PENDING) {
        debugMode = enable ? TRUE : FALSE;
        return BT_STATUS_SUCCESS;
    }
    return status;
}

BtStatus ME_SetChannelClassification(const U8* map, BOOL controllerToo)
{
    recordCall("ME_SetChannelClassification");
    if (map == nullptr) {
        return BT_STATUS_INVALID_PARM;
    }
    if (controllerToo) {
        const U8 assessmentOn = 1;
        const BtStatus status = assessmentCommand.send(kOpWriteAfhAssessmentMode, &assessmentOn, 1);
        if (status != BT_STATUS_PENDING) {
            return status;
        }
    }
    const BtStatus status = classificationCommand.send(kOpSetAfhHostChannelClassification, map, kChannelMapLength);
    return status == BT_STATUS_PENDING ? BT_STATUS_SUCCESS : status;
}

BtStatus ME_StartSniff(BtRemoteDevice* remDev, const BtSniffInfo* info)
{
    recordCall("ME_StartSniff");
    if (remDev == nullptr || info == nullptr || info->maxInterval == 0) {
        return BT_STATUS_INVALID_PARM;
    }
    if (ME_FindRemoteDeviceP(&remDev->bdAddr) != remDev) {
        return BT_STATUS_NO_CONNECTION;
    }
    // The link takes the longest interval it was offered, as the phones in this kit do.
    STACKKIT_PhoneSniff(remDev->bdAddr.addr, info->maxInterval);
    return BT_STATUS_PENDING;
}

BOOL STACKKIT_SimplePairingDebugMode(void)
{
    return debugMode.load();
}

} // extern "C"
