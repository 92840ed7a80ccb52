// The switch between narrowband (CVSD) and wideband (mSBC) speech. A request is taken up on job
// queue 1; the worker sends the switch's commands through the kit one after the other, each step
// queued again when the controller completed the last one. Every request ends with one call of its
// completion: 0 when the controller runs the codec asked for, 1 when a command failed or the
// request could not be served.

#include <stackkit/me.h>

#include <quenta/qjjobqueue.h>
#include <quenta/qjlog.h>
#include <quenta/qjosal.h>
#include <quenta/qjradio.h>

#include "portal/osal/common/qjosal_lock.h"
#include "portal/hwal/radio/bcm/bcm_internal.h"
#include "portal/osal/posix/qjclock_internal.h"
#include "quenta/base/qjcheck.h"

#include <cstring>

namespace quenta::wbs {

using namespace quenta::radio;

namespace {

constexpr uint32_t kWbsQueue = 1;
constexpr uint32_t kTakeUpPauseMs = 10;
constexpr uint16_t kOpEnableWbs = 0xFC7E;
constexpr uint16_t kOpWriteScoPcmInt = 0xFC1C;
constexpr uint16_t kOpWriteI2sPcmInterface = 0xFC6D;
constexpr uint8_t kCodecCvsd = 1;
constexpr uint8_t kCodecMsbc = 2;

enum WbsState : uint32_t { kNarrowband = 0, kToWideband = 1, kWideband = 2, kToNarrowband = 3 };
// Worker steps: 1 waits for a command's end, 2 to 5 switch to wideband, 6 to 9 back to
// narrowband, 10 marks a request not yet taken up.
constexpr uint32_t kStepWaiting = 1;
constexpr uint32_t kStepRequested = 10;

#define WBS_LOG(level, ...) QJLOG_Log((level), kModule, __FILE__, __func__, __LINE__, __VA_ARGS__)

struct Wbs {
    bool running = false;
    // Guards the state and step of the wide-band speech switch; taken by the requests (the audio manager's job)
    // and the kit's thread delivering the controller's answers.
    QJOSAL_SemaHandle_t mutex = nullptr;
    uint32_t state = kNarrowband;
    uint32_t step = 0;
    uint32_t prevStep = 0;
    uint32_t nextStep = 0;
    // A step's command is out and its end not yet taken up: a reversal waits for it.
    bool commandOut = false;
    uint8_t codec = kCodecCvsd;
    uint8_t channel = 0;
    QJRADIO_CodecChangeComplete_t completeCb = nullptr;
    uint8_t pcmBlock[QJHWAL_PCM_BLOCK_SIZE]{};
    QJJOBQ_Allocator_t jobAllocator{};
    QJJOBQ_Job_t jobs[5]{};
};

Wbs wbs;

const char* codecName(uint8_t codec)
{
    return codec == kCodecCvsd ? "CVSD" : "mSBC";
}

void lock()
{
    QJOSAL_SemaPend(wbs.mutex, QJOSAL_INFINITE);
}

void unlock()
{
    QJOSAL_SemaPost(wbs.mutex);
}

using Locked = QJOSAL_ScopedLock<lock, unlock>;

// Takes the stored completion (under the mutex).
QJRADIO_CodecChangeComplete_t takeCompletion()
{
    QJRADIO_CodecChangeComplete_t cb = wbs.completeCb;
    wbs.completeCb = nullptr;
    return cb;
}

// Called without the mutex.
void wbs_notifyCodecChangeComplete(QJRADIO_CodecChangeComplete_t cb, uint32_t status)
{
    if (cb == nullptr) {
        WBS_LOG(QJLOG_LEVEL_DEBUG, "Codec change call is null.");
        return;
    }
    WBS_LOG(QJLOG_LEVEL_DEBUG, "Codec change complete.");
    cb(status);
}

Boolean wbs_worker_job(void*);

// The connection manager's audio parameters and voice setting for links of the codec: set as a
// switch begins, and set back when the controller refuses it.
void applyAudioSettings(uint8_t codec)
{
    if (codec == kCodecCvsd) {
        CMGR_SetAudioDefaultParms(5);
        CMGR_SetAudioVoiceSettings(0x0060);
    } else if (codec == kCodecMsbc) {
        CMGR_SetAudioVoiceSettings(0x0063);
        CMGR_SetAudioDefaultParms(8);
        CmgrAudioParms parms{};
        CMGR_GetAudioCustomParms(&parms);
        parms.maxLatency = 0xFFFF;
        parms.retransmissionEffort = 0xFF;
        parms.eScoPktType = 0x0388;
        CMGR_SetAudioCustomParms(&parms);
    }
}

void commandEnded(uint16_t opcode, bool completed, void*);

Boolean wbs_hci_command_complete_job(void*)
{
    {
        Locked locked;
        wbs.commandOut = false;
        wbs.step = wbs.nextStep;
    }
    return wbs_worker_job(nullptr);
}

Boolean wbs_hci_command_failed_job(void*)
{
    Locked locked;
    wbs.commandOut = false;
    // The controller kept the codec it had before the switch whose command it refused (steps 2
    // to 4 lead to wideband), and links are set up for that one again. A request reversed while
    // the command was out asked for that codec: it is served.
    const uint8_t kept = wbs.prevStep >= 2 && wbs.prevStep <= 4 ? kCodecCvsd : kCodecMsbc;
    wbs.state = kept == kCodecCvsd ? kNarrowband : kWideband;
    wbs.step = 0;
    const uint32_t status = wbs.codec == kept ? 0 : 1;
    QJRADIO_CodecChangeComplete_t cb = takeCompletion();
    locked.unlock();
    WBS_LOG(QJLOG_LEVEL_WARNING, "Codec change refused by the controller, staying with %s", codecName(kept));
    applyAudioSettings(kept);
    wbs_notifyCodecChangeComplete(cb, status);
    return FALSE;
}

void commandEnded(uint16_t opcode, bool completed, void*)
{
    if (completed) {
        QJLOG_Log(QJLOG_LEVEL_VERBOSE, kModule, __FILE__, __func__, __LINE__,
                  "HCI command %02Xh returned Command Completed", opcode);
        QJJOBQ_QueueJob(&wbs.jobAllocator, 0, wbs_hci_command_complete_job, nullptr);
    } else {
        QJJOBQ_QueueJob(&wbs.jobAllocator, 0, wbs_hci_command_failed_job, nullptr);
    }
}

// Under the mutex: sends a step's command and waits for its end.
void sendStep(uint16_t opcode, const uint8_t* params, uint8_t length, uint32_t next)
{
    WBS_LOG(QJLOG_LEVEL_VERBOSE, "wbs_send_hci_command 0x%04X", opcode);
    wbs.prevStep = wbs.step;
    wbs.step = kStepWaiting;
    wbs.nextStep = next;
    wbs.commandOut = true;
    if (sendKitCommand(opcode, params, length, commandEnded, nullptr) != BT_STATUS_PENDING) {
        QJJOBQ_QueueJob(&wbs.jobAllocator, 0, wbs_hci_command_failed_job, nullptr);
    }
}

Boolean wbs_worker_job(void*)
{
    Locked locked;
    if (!wbs.running) {
        locked.unlock();
        WBS_LOG(QJLOG_LEVEL_WARNING, "Module not initialized");
        return FALSE;
    }
    WBS_LOG(QJLOG_LEVEL_INFO, "%s, wbs_worker_job_state=%d; previous state=%d", __func__, static_cast<int>(wbs.step),
            static_cast<int>(wbs.prevStep));
    const uint8_t enable[3] = {1, kCodecMsbc, 0};
    const uint8_t disable[3] = {0, kCodecMsbc, 0};
    QJRADIO_CodecChangeComplete_t cb = nullptr;
    bool done = false;
    switch (wbs.step) {
    case 2:
        sendStep(kOpEnableWbs, enable, sizeof enable, 3);
        break;
    case 3:
        sendStep(kOpWriteI2sPcmInterface, wbs.pcmBlock + QJHWAL_PCM_I2S_WB, 4, 4);
        break;
    case 4:
        sendStep(kOpWriteScoPcmInt, wbs.pcmBlock + QJHWAL_PCM_SCO_WB, 5, 5);
        break;
    case 5:
        wbs.state = kWideband;
        cb = takeCompletion();
        done = true;
        break;
    case 6:
        sendStep(kOpEnableWbs, disable, sizeof disable, 7);
        break;
    case 7:
        sendStep(kOpWriteI2sPcmInterface, wbs.pcmBlock + QJHWAL_PCM_I2S_NB, 4, 8);
        break;
    case 8:
        sendStep(kOpWriteScoPcmInt, wbs.pcmBlock + QJHWAL_PCM_SCO_NB, 5, 9);
        break;
    case 9:
        wbs.state = kNarrowband;
        cb = takeCompletion();
        done = true;
        break;
    default:
        WBS_LOG(QJLOG_LEVEL_WARNING, "%s, Unhandled state %d", __func__, static_cast<int>(wbs.step));
        break;
    }
    locked.unlock();
    if (done) {
        wbs_notifyCodecChangeComplete(cb, 0);
    }
    return FALSE;
}

Boolean wbs_sco_codec_changed_job(void*)
{
    clock::pause(kTakeUpPauseMs);
    Locked locked;
    if (!wbs.running) {
        locked.unlock();
        WBS_LOG(QJLOG_LEVEL_WARNING, "Module not initialized");
        return FALSE;
    }
    WBS_LOG(QJLOG_LEVEL_INFO, "%s - codec id: %s; wbs_state: %d", __func__, codecName(wbs.codec),
            static_cast<int>(wbs.state));
    if (wbs.step == kStepRequested) {
        wbs.step = 0;
    }
    const uint8_t codec = wbs.codec;
    bool startWorker = false;
    uint32_t immediate = 2; // 2: nothing now; 0 or 1: complete at once with that status
    // A request against a switch that runs turns it round: after the command that is out, or at
    // once when none is, the worker takes the other way from its first step.
    auto reverse = [&](uint32_t first, uint32_t towards) {
        if (wbs.commandOut) {
            wbs.nextStep = first;
        } else {
            wbs.prevStep = wbs.step;
            wbs.step = first;
            startWorker = true;
        }
        wbs.state = towards;
    };
    if ((codec == kCodecCvsd && wbs.state == kNarrowband) || (codec == kCodecMsbc && wbs.state == kWideband)) {
        // The controller runs that codec already (a call's CVSD link after a narrowband one):
        // the change is complete at once, as it should be.
        WBS_LOG(QJLOG_LEVEL_DEBUG, "%s called when wbs_state is %d", __func__, static_cast<int>(wbs.state));
        immediate = 0;
    } else if (codec == kCodecCvsd) {
        if (wbs.state == kWideband) {
            wbs.prevStep = wbs.step;
            wbs.step = 6;
            wbs.state = kToNarrowband;
            startWorker = true;
        } else if (wbs.state == kToWideband) {
            reverse(6, kToNarrowband);
        } else {
            WBS_LOG(QJLOG_LEVEL_WARNING, "%s called when wbs_state is %d", __func__, static_cast<int>(wbs.state));
            immediate = 0;
        }
    } else if (codec == kCodecMsbc) {
        if (wbs.state == kNarrowband) {
            wbs.prevStep = wbs.step;
            wbs.step = 2;
            wbs.state = kToWideband;
            startWorker = true;
        } else if (wbs.state == kToNarrowband) {
            reverse(2, kToWideband);
        } else {
            WBS_LOG(QJLOG_LEVEL_WARNING, "%s called when wbs_state is %d", __func__, static_cast<int>(wbs.state));
            immediate = 0;
        }
    } else {
        WBS_LOG(QJLOG_LEVEL_WARNING, "Invalid codecId value: %d", codec);
        immediate = 1;
    }
    QJRADIO_CodecChangeComplete_t cb = immediate != 2 ? takeCompletion() : nullptr;
    locked.unlock();

    applyAudioSettings(codec);
    if (immediate != 2) {
        wbs_notifyCodecChangeComplete(cb, immediate);
    }
    if (startWorker) {
        QJJOBQ_QueueJob(&wbs.jobAllocator, 0, wbs_worker_job, nullptr);
    }
    return FALSE;
}

} // namespace


extern "C" {

QJ_API void QJRADIO_InitScoCodecHandlerWbs(const uint8_t* pcmBlock)
{
    WBS_LOG(QJLOG_LEVEL_INFO, "%s", __func__);
    if (wbs.running) {
        WBS_LOG(QJLOG_LEVEL_DEBUG, "Already initialized, skipping...");
        return;
    }
    wbs.prevStep = 0;
    wbs.nextStep = 0;
    memcpy(wbs.pcmBlock, pcmBlock, sizeof wbs.pcmBlock);
    wbs.state = kNarrowband;
    wbs.step = 2;
    wbs.completeCb = nullptr;
    QJJOBQ_Init();
    QJJOBQ_InitAllocator(&wbs.jobAllocator, kWbsQueue, wbs.jobs, 5);
    QJ_CHECK(kModule, QJOSAL_SemaCreate(&wbs.mutex), "QJOSAL_SemaCreate( &wbs_worker_mutex )");
    wbs.running = true;
}

QJ_API void QJRADIO_DeinitScoCodecHandlerWbs(void)
{
    if (!wbs.running) {
        WBS_LOG(QJLOG_LEVEL_DEBUG, "Already de-initialized, skipping...");
        return;
    }
    Locked locked;
    wbs.running = false;
    QJRADIO_CodecChangeComplete_t cb = takeCompletion();
    locked.unlock();
    QJJOBQ_DeInitAllocator(&wbs.jobAllocator, TRUE);
    QJJOBQ_DeInit();
    QJOSAL_SemaDelete(wbs.mutex);
    wbs.mutex = nullptr;
    // A switch still running when the module stops did not happen.
    if (cb != nullptr) {
        cb(1);
    }
}

QJ_API void QJRADIO_BeforeScoAudioAcceptedWbs(QUENTA_ServiceId) {}

QJ_API void QJRADIO_ScoCodecChanged(uint8_t codec, uint8_t channel, QJRADIO_CodecChangeComplete_t completeCb)
{
    if (!wbs.running) {
        WBS_LOG(QJLOG_LEVEL_INFO, "%s - codec id: %s, wbs_state: %d, worker state: %d", __func__, codecName(codec),
                static_cast<int>(wbs.state), static_cast<int>(wbs.step));
        WBS_LOG(QJLOG_LEVEL_WARNING, "Module not initialized");
        // No SCO service is registered: the switch cannot happen, and the caller hears so.
        if (completeCb != nullptr) {
            completeCb(1);
        }
        return;
    }
    Locked locked;
    // Under the mutex: a request may come while a switch runs on job queue 1.
    WBS_LOG(QJLOG_LEVEL_INFO, "%s - codec id: %s, wbs_state: %d, worker state: %d", __func__, codecName(codec),
            static_cast<int>(wbs.state), static_cast<int>(wbs.step));
    wbs.codec = codec;
    wbs.channel = channel;
    // A newer request takes the place of one not yet complete, which did not happen as asked.
    QJRADIO_CodecChangeComplete_t replaced = wbs.completeCb != completeCb ? wbs.completeCb : nullptr;
    wbs.completeCb = completeCb;
    const bool queued = wbs.step == kStepRequested;
    // The step of a command that is out stays: the command's end goes on from it.
    if (!wbs.commandOut) {
        wbs.step = kStepRequested;
    }
    locked.unlock();
    if (replaced != nullptr) {
        replaced(1);
    }
    if (!queued) {
        QJJOBQ_QueueJob(&wbs.jobAllocator, 0, wbs_sco_codec_changed_job, nullptr);
    }
}

QJ_API void QJRADIO_ScoAudioConnected(void)
{
    WBS_LOG(QJLOG_LEVEL_INFO, "%s wbs_state=%d; wbs_worker_job_state=%d", __func__, static_cast<int>(wbs.state),
            static_cast<int>(wbs.step));
    if (!wbs.running) {
        return;
    }
    Locked locked;
    if (wbs.step == kStepRequested) {
        wbs.step = 0;
    }
}

} // extern "C"

} // namespace quenta::wbs
