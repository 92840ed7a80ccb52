// The Broadcom chip's commands: those of the bring-up go through the polled mini HCI; the PCM
// routing commands go through the stack kit once it runs, the blocking ones waiting for the
// controller's answer with a deadline.

#include <stackkit/me.h>
#include <stackkit/osapi.h>

#include <quenta/qjlog.h>
#include <quenta/qjminihci.h>
#include <quenta/qjosal_heap.h>
#include <quenta/qjradio.h>

#include "portal/osal/common/qjosal_lock.h"
#include "portal/hwal/radio/bcm/bcm_internal.h"
#include "portal/osal/posix/qjclock_internal.h"
#include "quenta/base/qjcheck.h"

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>

namespace quenta::bcmchip {

using namespace quenta::radio;

namespace {

constexpr uint16_t kOpReset = 0x0C03;
constexpr uint16_t kOpReadLocalFeatures = 0x1003;
constexpr uint16_t kOpWriteBdAddr = 0xFC01;
constexpr uint16_t kOpWriteLocalFeatures = 0xFC0B;
constexpr uint16_t kOpUpdateBaudRate = 0xFC18;
constexpr uint16_t kOpWriteScoPcmInt = 0xFC1C;
constexpr uint16_t kOpWritePcmDataFormat = 0xFC1E;
constexpr uint16_t kOpWriteScoTimeSlot = 0xFC22;
constexpr uint16_t kOpDownloadMinidriver = 0xFC2E;
constexpr uint16_t kOpWriteI2sPcmInterface = 0xFC6D;
constexpr uint16_t kOpReadVerboseVersion = 0xFC79;
constexpr uint16_t kOpPcmClockControl = 0xFDBD;
constexpr uint8_t kCommandCompleteStatusLength = 4;
constexpr uint8_t kVerboseVersionLength = 10;
constexpr uint8_t kLocalFeaturesLength = 12;
constexpr uint32_t kResetAnswerLength = 4;
// Beyond the transport's 10 s command watchdog, which fails the transport first.
constexpr uint64_t kBlockingCommandDeadlineMs = 12000;
constexpr uint32_t kBlockingPollMs = 3;

#define RADIO_LOG(level, ...) QJLOG_Log((level), kModule, __FILE__, __func__, __LINE__, __VA_ARGS__)

// The blocking command's state, shared with the kit's pass that ends it. Whoever comes second
// (the waiter after its deadline, or the kit's completion after the waiter gave up) frees it.
struct BlockingWait {
    std::atomic<int> state{0}; // 0 waiting, 1 done, 2 abandoned
    std::atomic<bool> succeeded{false};
};

void blockingCommandEnded(uint16_t, bool completed, void* context)
{
    auto* wait = static_cast<BlockingWait*>(context);
    wait->succeeded = completed;
    int waiting = 0;
    if (!wait->state.compare_exchange_strong(waiting, 1)) {
        delete wait;
    }
}

uint32_t simpleMiniCmd(uint16_t opcode, uint8_t length, const uint8_t* params)
{
    return QJHCI_SimpleCmd(opcode, length, params) == 0 ? 0 : 1;
}

uint32_t nonWaitingCommand(uint16_t opcode, const uint8_t* param, const char* name)
{
    const BtStatus status = sendKitCommand(opcode, param, 1, nullptr, nullptr);
    if (status != BT_STATUS_PENDING) {
        RADIO_LOG(QJLOG_LEVEL_DEBUG, "Sending %s returned %d", name, status);
        return 1;
    }
    return 0;
}

// One of the PCM routing commands, sent and waited for.
uint32_t pcmCommand(const char* name, uint16_t opcode, const uint8_t* params, uint8_t length, const char* failure)
{
    RADIO_LOG(QJLOG_LEVEL_DEBUG, "Sending %s", name);
    if (BcmCmd_SimpleBlockingCmd(opcode, length, params) != 0) {
        RADIO_LOG(QJLOG_LEVEL_ERROR, "%s", failure);
        return 1;
    }
    return 0;
}

uint8_t pcmClockMode = 0;
uint8_t pcmTimeSlot = 0;

} // namespace

extern "C" {

QJ_API uint32_t BcmHciCmdReset(void)
{
    return simpleMiniCmd(kOpReset, 0, nullptr);
}

QJ_API uint32_t BcmResetWithRetry(uint32_t attempts)
{
    uint32_t result = 1;
    for (uint32_t attempt = 1; attempt <= attempts; ++attempt) {
        if (QJHCI_SendCmd(kOpReset, 0, nullptr) != 0) {
            RADIO_LOG(QJLOG_LEVEL_DEBUG, "Failed to send HCI reset to chipset attempt %d", static_cast<int>(attempt));
            result = 1;
            continue;
        }
        uint8_t answer[kResetAnswerLength] = {};
        if (QJHCI_ReceiveCmdComplete(kOpReset, kResetAnswerLength, answer) != 0) {
            RADIO_LOG(QJLOG_LEVEL_DEBUG, "Reset did not receive command complete, attempt %d",
                      static_cast<int>(attempt));
            result = 1;
            continue;
        }
        RADIO_LOG(QJLOG_LEVEL_DEBUG, "HCI reset command completed on attempt %d", static_cast<int>(attempt));
        return 0;
    }
    return result;
}

QJ_API uint8_t* BcmCmdPatchFileOpen(const char* path, uint32_t* size)
{
    FILE* file = path != nullptr ? fopen(path, "rb") : nullptr;
    if (file == nullptr) {
        RADIO_LOG(QJLOG_LEVEL_ERROR, "Unable to open BCM patch file: %s", path != nullptr ? path : "NULL");
        return nullptr;
    }
    uint8_t* buffer = nullptr;
    long length = -1;
    if (fseek(file, 0, SEEK_END) == 0) {
        length = ftell(file);
    }
    if (length >= 0 && fseek(file, 0, SEEK_SET) == 0) {
        buffer = static_cast<uint8_t*>(QJOSAL_Malloc(static_cast<uint32_t>(length) + 1));
        if (buffer != nullptr && fread(buffer, 1, static_cast<size_t>(length), file) != static_cast<size_t>(length)) {
            QJOSAL_Free(buffer);
            buffer = nullptr;
        }
    }
    fclose(file);
    if (buffer == nullptr) {
        RADIO_LOG(QJLOG_LEVEL_ERROR, "Unable to allocate/read in BCM patch file: %s", path);
        return nullptr;
    }
    *size = static_cast<uint32_t>(length);
    RADIO_LOG(QJLOG_LEVEL_INFO, "Opened BCM patch file '%s' OK with size: %d", path, static_cast<int>(length));
    return buffer;
}

QJ_API uint32_t BcmCmdPatch(const uint8_t* patch, uint32_t size, uint32_t delayMs)
{
    // A record that claims more bytes than the file holds is found before anything is sent, so
    // that the controller never gets part of a broken patch.
    uint32_t offset = 0;
    while (offset < size) {
        if (size - offset < 3 || patch[offset + 2] > size - offset - 3) {
            RADIO_LOG(QJLOG_LEVEL_ERROR, "Bad patch file.");
            return 1;
        }
        offset += 3u + patch[offset + 2];
    }
    if (QJHCI_SimpleCmd(kOpDownloadMinidriver, 0, nullptr) != 0) {
        RADIO_LOG(QJLOG_LEVEL_ERROR, "Failed to initiate device patching.");
        return 1;
    }
    clock::pause(delayMs);
    offset = 0;
    while (offset < size) {
        const uint16_t opcode = QJUTILS_LoadLE16(patch + offset);
        const uint8_t length = patch[offset + 2];
        const int32_t status = QJHCI_SimpleCmd(opcode, length, patch + offset + 3);
        if (status != 0) {
            RADIO_LOG(QJLOG_LEVEL_ERROR, "Failed to patch device. Status: %d OpCode: 0x%04X Length: %d",
                      static_cast<int>(status), opcode, length);
            return 1;
        }
        offset += 3u + length;
        QJLOG_Log(QJLOG_LEVEL_VERBOSE, kModule, __FILE__, __func__, __LINE__, "Patch progress %d of %d bytes written.",
                  static_cast<int>(offset), static_cast<int>(size));
    }
    return 0;
}

QJ_API uint32_t BcmCmdUpdateBaudRate(uint32_t bitsPerSecond)
{
    const uint8_t params[6] = {0,
                               0,
                               static_cast<uint8_t>(bitsPerSecond),
                               static_cast<uint8_t>(bitsPerSecond >> 8),
                               static_cast<uint8_t>(bitsPerSecond >> 16),
                               static_cast<uint8_t>(bitsPerSecond >> 24)};
    if (simpleMiniCmd(kOpUpdateBaudRate, sizeof params, params) != 0) {
        RADIO_LOG(QJLOG_LEVEL_ERROR, "Failed to change device baud rate.");
        return 1;
    }
    RADIO_LOG(QJLOG_LEVEL_INFO, "Device baud rate changed to %d.", static_cast<int>(bitsPerSecond));
    return 0;
}

QJ_API uint32_t BcmCmdWriteBdAddr(const uint8_t* address)
{
    if (simpleMiniCmd(kOpWriteBdAddr, 6, address) != 0) {
        RADIO_LOG(QJLOG_LEVEL_ERROR, "Failed to set BD addr.");
        return 1;
    }
    return 0;
}

QJ_API uint8_t BcmGetCustomData(uint8_t* buffer)
{
    if (QJHCI_SimpleCmdEx(kOpReadVerboseVersion, 0, nullptr, kVerboseVersionLength, buffer) != 0 || buffer[3] != 0) {
        RADIO_LOG(QJLOG_LEVEL_WARNING, "Failed to read verbose version info.");
        return 0;
    }
    return kVerboseVersionLength;
}

QJ_API uint32_t BcmCmdDisableSniffSubrate(void)
{
    uint8_t answer[kLocalFeaturesLength] = {};
    if (QJHCI_SimpleCmdEx(kOpReadLocalFeatures, 0, nullptr, kLocalFeaturesLength, answer) != 0 || answer[3] != 0) {
        RADIO_LOG(QJLOG_LEVEL_ERROR, "Failed to get local features");
        return 1;
    }
    uint8_t features[8];
    memcpy(features, answer + 4, sizeof features);
    features[5] = static_cast<uint8_t>(features[5] & ~0x02u);
    if (simpleMiniCmd(kOpWriteLocalFeatures, sizeof features, features) != 0) {
        RADIO_LOG(QJLOG_LEVEL_ERROR, "Failed to set local features");
        return 1;
    }
    return 0;
}

QJ_API uint32_t BcmCmd_SimpleBlockingCmd(uint16_t opcode, uint8_t length, const uint8_t* params)
{
    auto* wait = new BlockingWait;
    const BtStatus status = sendKitCommand(opcode, params, length, blockingCommandEnded, wait);
    if (!QJ_SOFT_CHECK(kModule, status == BT_STATUS_PENDING, "btStatus == BT_STATUS_PENDING")) {
        delete wait;
        return 1;
    }
    const uint64_t deadline = clock::nowMs() + kBlockingCommandDeadlineMs;
    while (wait->state.load() == 0 && clock::nowMs() < deadline) {
        const timespec poll = clock::sleepBefore(kBlockingPollMs);
        nanosleep(&poll, nullptr);
    }
    int waiting = 0;
    if (wait->state.compare_exchange_strong(waiting, 2)) {
        RADIO_LOG(QJLOG_LEVEL_ERROR, "HCI command %02Xh got no answer in time", opcode);
        return 1;
    }
    const bool succeeded = wait->succeeded.load();
    delete wait;
    return succeeded ? 0 : 1;
}

QJ_API uint32_t BcmCmdWriteScoPcmInt(const uint8_t* pcmBlock)
{
    return pcmCommand("BcmCmdWriteScoPcmInt", kOpWriteScoPcmInt, pcmBlock + QJHWAL_PCM_SCO_NB, 5,
                      "Failed to set SCO PCM init.");
}

QJ_API uint32_t BcmCmdWritePcmDataFormat(const uint8_t* pcmBlock)
{
    return pcmCommand("BcmCmdWritePcmDataFormat", kOpWritePcmDataFormat, pcmBlock + QJHWAL_PCM_DATA_FORMAT, 5,
                      "Failed to set PCM data format.");
}

QJ_API uint32_t BcmCmdWriteI2sPcmInterfaceParam(const uint8_t* pcmBlock)
{
    return pcmCommand("BcmCmdWriteI2sPcmInterfaceParam", kOpWriteI2sPcmInterface, pcmBlock + QJHWAL_PCM_I2S_NB, 4,
                      "Failed to set I2S PCM param.");
}

QJ_API uint32_t BcmCmdWriteScoTimeSlot(uint8_t slot)
{
    RADIO_LOG(QJLOG_LEVEL_DEBUG, "Sending BcmCmdWriteScoTimeSlot %d timeSlot %x", slot, kOpWriteScoTimeSlot);
    pcmTimeSlot = slot;
    return nonWaitingCommand(kOpWriteScoTimeSlot, &pcmTimeSlot, "BcmCmdWriteScoTimeSlot");
}

QJ_API uint32_t BcmCmdWritePcmClockControl(uint8_t mode)
{
    pcmClockMode = mode != 0 ? 1 : 0;
    RADIO_LOG(QJLOG_LEVEL_DEBUG, "Sending BcmCmdWritePcmClockControl %d synchronous %x", pcmClockMode,
              kOpPcmClockControl);
    return nonWaitingCommand(kOpPcmClockControl, &pcmClockMode, "BcmCmdWritePcmClockControl");
}

} // extern "C"

} // namespace quenta::bcmchip

namespace quenta::radio {
namespace {

#define RADIO_LOG(level, ...) QJLOG_Log((level), kModule, __FILE__, __func__, __LINE__, __VA_ARGS__)

// A kit command of the radio layer: the token, its parameters, and who is told of its end.
struct KitCommand {
    MeCommandToken token;
    uint8_t params[255];
    KitCommandDone done;
    void* context;
};

void kitCommandEnded(const BtEvent* event)
{
    auto* command = static_cast<KitCommand*>(event->p.meToken->context);
    const uint16_t opcode = command->token.in.opCode;
    RADIO_LOG(QJLOG_LEVEL_DEBUG, "%s, event: %d", __func__, event->eType);
    const bool completed = commandSucceeded(event);
    if (event->errCode != BEC_NO_ERROR && event->p.meToken->out.event != HCE_COMMAND_STATUS) {
        RADIO_LOG(QJLOG_LEVEL_WARNING, "HCI command %02Xh failed to complete", opcode);
    } else if (completed) {
        RADIO_LOG(QJLOG_LEVEL_DEBUG, "HCI command %02Xh returned Command Completed", opcode);
    } else {
        RADIO_LOG(QJLOG_LEVEL_ERROR, "HCI command %02Xh failed", opcode);
    }
    if (command->done != nullptr) {
        command->done(opcode, completed, command->context);
    }
    QJOSAL_Free(command);
}

} // namespace

bool commandSucceeded(const BtEvent* event)
{
    const MeCommandToken* token = event->p.meToken;
    return event->errCode == BEC_NO_ERROR && token->out.event == HCE_COMMAND_COMPLETE && token->out.parmLen >= 4 &&
           token->out.parms[3] == 0;
}

BtStatus sendKitCommand(uint16_t opcode, const uint8_t* params, uint8_t length, KitCommandDone done, void* context)
{
    auto* command = static_cast<KitCommand*>(QJOSAL_Malloc(sizeof(KitCommand)));
    if (!QJ_CHECK(kModule, command != nullptr, "pToken != NULL")) {
        return BT_STATUS_NO_RESOURCES;
    }
    memset(command, 0, sizeof *command);
    if (length > 0 && params != nullptr) {
        memcpy(command->params, params, length);
    }
    command->done = done;
    command->context = context;
    command->token.callback = kitCommandEnded;
    command->token.context = command;
    command->token.in.opCode = opcode;
    command->token.in.parmLen = length;
    command->token.in.parms = command->params;
    command->token.in.event = HCE_COMMAND_COMPLETE;
    QJOSAL_StackLocked stack;
    const BtStatus status = ME_SendHciCommandSync(&command->token);
    stack.unlock();
    if (status != BT_STATUS_PENDING) {
        RADIO_LOG(QJLOG_LEVEL_ERROR, "HCI command %02Xh not sent, kit status %d", opcode, status);
        QJOSAL_Free(command);
    }
    return status;
}

} // namespace quenta::radio
