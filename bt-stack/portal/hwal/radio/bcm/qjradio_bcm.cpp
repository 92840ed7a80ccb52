// The Broadcom radio layer: the bring-up before the stack kit runs, and the SCO services' PCM
// routing once it does.

#include <stackkit/me.h>

#include <quenta/qjconfig.h>
#include <quenta/qjlog.h>
#include <quenta/qjminihci.h>
#include <quenta/qjosal_heap.h>
#include <quenta/qjradio.h>

#include "portal/hwal/radio/bcm/bcm_internal.h"
#include "portal/osal/posix/qjclock_internal.h"
#include "quenta/base/qjcheck.h"

#include <cstring>

namespace quenta::bcmradio {

using namespace quenta::radio;

namespace {

constexpr uint32_t kInitialSpeed = 115200;
constexpr uint32_t kSettlePauseMs = 10;
constexpr uint32_t kPatchDelayMs = 10;
constexpr uint32_t kResetAttempts = 4;
constexpr size_t kMaxScoServices = 4;
constexpr uint8_t kDefaultPcmBlock[QJHWAL_PCM_BLOCK_SIZE] = {
    0x01, 0x00, 0x00, 0x02,       // I2S narrowband: enable, slave, 8 kHz, clock
    0x00, 0x02, 0x00, 0x00, 0x00, // SCO PCM narrowband
    0x01, 0x00, 0x01, 0x02,       // I2S wideband: 16 kHz
    0x00, 0x02, 0x00, 0x00, 0x00, // SCO PCM wideband
    0x00, 0x00, 0x03, 0x00, 0x00, // PCM data format
    0x00, 0x00,                   // time-slot flag, time slot
};

#define RADIO_LOG(level, ...) QJLOG_Log((level), kModule, __FILE__, __func__, __LINE__, __VA_ARGS__)

struct ScoChannelConfig {
    QUENTA_ServiceId serviceId;
    uint16_t timeSlotFlag;
    uint8_t timeSlot;
};

struct RadioState {
    const QJUART_Operations_t* transport = nullptr;
    uint8_t customControllerData[10]{};
    uint8_t customControllerDataLength = 0;
    ScoChannelConfig* scoChannels[kMaxScoServices]{};
    uint32_t scoHandlerCount = 0;
    uint8_t pcmBlock[QJHWAL_PCM_BLOCK_SIZE]{};
};

RadioState radio;

bool sameService(const QUENTA_ServiceId& a, const QUENTA_ServiceId& b)
{
    return a.id == b.id && a.service == b.service;
}

void freePatch(uint8_t* patch)
{
    if (patch != nullptr) {
        QJ_CHECK(kModule, QJOSAL_Free(patch), "QJOSAL_Free( pPatch )");
    }
}

bool hostSpeed(uint32_t bitsPerSecond)
{
    return radio.transport->SetSpeed(bitsPerSecond) == 0;
}

uint32_t bringUp(const uint8_t* bdAddr)
{
    const char* patchName = nullptr;
    uint32_t patchSize = 0;
    uint8_t* patch = nullptr;
    if (QJCONFIG_GetStr(QJCONFIG_OPT_FW_NAME, &patchName) == QJCONFIG_STATUS_OK) {
        RADIO_LOG(QJLOG_LEVEL_INFO, "QJCONIG_OPT_FW_NAME: %s", patchName);
        patch = BcmCmdPatchFileOpen(patchName, &patchSize);
    }
    if (patch == nullptr) {
        RADIO_LOG(QJLOG_LEVEL_ERROR, "No patch file found");
        return 1;
    }
    const auto fail = [&](const char* text) {
        freePatch(patch);
        RADIO_LOG(QJLOG_LEVEL_ERROR, "%s", text);
        return 1u;
    };
    uint32_t speed = 0;
    if (QJCONFIG_GetU32(QJCONFIG_OPT_SPEED, &speed) != QJCONFIG_STATUS_OK) {
        return fail("TRANSPORT: Baudrate option not found");
    }
    RADIO_LOG(QJLOG_LEVEL_INFO, "QJCONFIG_OPT_SPEED: %d", static_cast<int>(speed));
    if (QJHCI_Init(radio.transport) != 0) {
        return fail("Failed to initialize Mini HCI driver.");
    }
    if (!hostSpeed(kInitialSpeed)) {
        return fail("Failed to change local baud rate to initial speed.");
    }
    clock::pause(kSettlePauseMs);
    RADIO_LOG(QJLOG_LEVEL_INFO, "Initializing Broadcom Bluetooth device.");
    if (BcmHciCmdReset() != 0) {
        return fail("Failed to reset Broadcom Bluetooth device.");
    }
    if (BcmCmdUpdateBaudRate(speed) != 0) {
        return fail("Failed to change chip baud rate.");
    }
    if (!hostSpeed(speed)) {
        return fail("Failed to change local baud rate to target speed.");
    }
    clock::pause(kSettlePauseMs);
    RADIO_LOG(QJLOG_LEVEL_INFO, "Patching Broadcom Bluetooth device, patch size %d bytes.",
              static_cast<int>(patchSize));
    if (BcmCmdPatch(patch, patchSize, kPatchDelayMs) != 0) {
        return fail("Failed to patch Broadcom Bluetooth device.");
    }
    freePatch(patch);
    // The patched firmware starts again at its default speed.
    hostSpeed(kInitialSpeed);
    BcmResetWithRetry(kResetAttempts);
    if (BcmCmdUpdateBaudRate(speed) != 0) {
        RADIO_LOG(QJLOG_LEVEL_ERROR, "Failed to change host baud rate.");
        return 1;
    }
    clock::pause(kSettlePauseMs);
    if (!hostSpeed(speed)) {
        RADIO_LOG(QJLOG_LEVEL_ERROR, "Failed to change UART device baud rate.");
        return 1;
    }
    RADIO_LOG(QJLOG_LEVEL_INFO, "UART device speed changed to %d", static_cast<int>(speed));
    if (bdAddr != nullptr && BcmCmdWriteBdAddr(bdAddr) != 0) {
        RADIO_LOG(QJLOG_LEVEL_ERROR, "Failed to set Broadcom BD addr");
        return 1;
    }
    if (BcmCmdDisableSniffSubrate() != 0) {
        RADIO_LOG(QJLOG_LEVEL_ERROR, "Failed to disable sniff subrate feature");
        return 1;
    }
    radio.customControllerDataLength = BcmGetCustomData(radio.customControllerData);
    radio.scoHandlerCount = 0;
    return 0;
}

} // namespace


extern "C" {

QJ_API uint32_t QJRADIO_Init(const QJUART_Operations_t* transport, const uint8_t* bdAddr)
{
    radio.transport = transport;
    radio.customControllerDataLength = 0;
    if (transport == nullptr) {
        return 1;
    }
    return bringUp(bdAddr);
}

QJ_API void QJRADIO_Deinit(const QJUART_Operations_t*)
{
    // The manager stops only once every call service is gone, and each gave its SCO
    // configuration back. One still here would keep the speech-codec switch and its use of the
    // job queues after the library's end: it goes with the radio.
    bool left = false;
    for (auto& record : radio.scoChannels) {
        if (record != nullptr) {
            QJOSAL_Free(record);
            record = nullptr;
            left = true;
        }
    }
    if (left || radio.scoHandlerCount > 0) {
        RADIO_LOG(QJLOG_LEVEL_WARNING, "SCO configurations still registered at the radio's stop");
        QJRADIO_DeinitScoCodecHandlerWbs();
    }
    radio.scoHandlerCount = 0;
}

QJ_API uint8_t QJRADIO_GetCustomControllerData(const uint8_t** out)
{
    if (radio.customControllerDataLength == 0) {
        return 0;
    }
    if (out != nullptr) {
        *out = radio.customControllerData + 3;
    }
    return static_cast<uint8_t>(radio.customControllerDataLength - 3);
}

QJ_API uint32_t QJRADIO_InitScoCodecHandler(QUENTA_ServiceId serviceId, const pcmSettings* settings)
{
    if (settings == nullptr) {
        return 1;
    }
    size_t slot = 0;
    while (slot < kMaxScoServices && radio.scoChannels[slot] != nullptr) {
        ++slot;
    }
    if (slot == kMaxScoServices) {
        RADIO_LOG(QJLOG_LEVEL_ERROR, "Failed to get free SCO config channel");
        return 1;
    }
    auto* record = static_cast<ScoChannelConfig*>(QJOSAL_Malloc(sizeof(ScoChannelConfig)));
    if (!QJ_CHECK(kModule, record != nullptr, "pBcmScoChannelConfig != NULL")) {
        return 1;
    }
    record->serviceId = serviceId;
    record->timeSlotFlag = settings->pcmConfig[QJHWAL_PCM_TIME_SLOT_FLAG];
    record->timeSlot = settings->scoTimeSlot;
    radio.scoChannels[slot] = record;
    RADIO_LOG(QJLOG_LEVEL_DEBUG, "PCM Sco time slot value: %d", record->timeSlot);
    if (settings->customPcm != 0) {
        memcpy(radio.pcmBlock, settings->pcmConfig, sizeof settings->pcmConfig);
    } else {
        memcpy(radio.pcmBlock, kDefaultPcmBlock, sizeof radio.pcmBlock);
        radio.pcmBlock[QJHWAL_PCM_TIME_SLOT_FLAG] = settings->pcmConfig[QJHWAL_PCM_TIME_SLOT_FLAG];
    }
    radio.pcmBlock[QJHWAL_PCM_TIME_SLOT] = settings->scoTimeSlot;
    if (radio.scoHandlerCount > 0) {
        ++radio.scoHandlerCount;
        return 0;
    }
    const char* failure = nullptr;
    if (BcmCmdWriteScoPcmInt(radio.pcmBlock) != 0) {
        failure = "Failed to set SCO PCM initialization in Broadcom Bluetooth device.";
    } else if (BcmCmdWritePcmDataFormat(radio.pcmBlock) != 0) {
        failure = "Failed to set PCM data format in Broadcom Bluetooth device.";
    } else if (BcmCmdWriteI2sPcmInterfaceParam(radio.pcmBlock) != 0) {
        failure = "Failed set I2S PCM interface parameters in Broadcom Bluetooth device.";
    }
    if (failure != nullptr) {
        QJOSAL_Free(record);
        radio.scoChannels[slot] = nullptr;
        RADIO_LOG(QJLOG_LEVEL_ERROR, "%s", failure);
        return 1;
    }
    QJRADIO_InitScoCodecHandlerWbs(radio.pcmBlock);
    ++radio.scoHandlerCount;
    return 0;
}

QJ_API void QJRADIO_DeinitScoCodecHandler(QUENTA_ServiceId serviceId)
{
    if (radio.scoHandlerCount == 1) {
        QJRADIO_DeinitScoCodecHandlerWbs();
    }
    for (auto& record : radio.scoChannels) {
        if (record != nullptr && sameService(record->serviceId, serviceId)) {
            QJOSAL_Free(record);
            record = nullptr;
            if (radio.scoHandlerCount > 0) {
                --radio.scoHandlerCount;
            }
        }
    }
}

QJ_API void QJRADIO_BeforeScoAudioAccepted(QUENTA_ServiceId serviceId)
{
    const ScoChannelConfig* found = nullptr;
    for (const auto* record : radio.scoChannels) {
        if (record != nullptr && sameService(record->serviceId, serviceId)) {
            found = record;
            break;
        }
    }
    if (found == nullptr) {
        RADIO_LOG(QJLOG_LEVEL_ERROR, "Failed set time slot in Broadcom Bluetooth device.");
    } else if (found->timeSlotFlag != 0) {
        QJLOG_Log(QJLOG_LEVEL_VERBOSE, kModule, __FILE__, __func__, __LINE__, "Set new value for sco time slot: %d",
                  found->timeSlot);
        BcmCmdWriteScoTimeSlot(found->timeSlot);
    }
    QJRADIO_BeforeScoAudioAcceptedWbs(serviceId);
}

QJ_API void QJRADIO_ScoAudioDisconnected(void)
{
    CmgrAudioParms parms{};
    CMGR_GetAudioCustomParms(&parms);
    RADIO_LOG(QJLOG_LEVEL_DEBUG, "BtScoTxParms - txBw: %02X, rxBw %02X, maxLat %02X, retEff %02X, pktType %02X",
              static_cast<unsigned>(parms.transmitBandwidth), static_cast<unsigned>(parms.receiveBandwidth),
              parms.maxLatency, parms.retransmissionEffort, parms.eScoPktType);
}

} // extern "C"

} // namespace quenta::bcmradio
