// The power manager's endpoint of the HiCar service.
#include "dravo/src/JORNservice/HC_power.h"

#include "common/IpcPeerId.h"
#include "dravo/src/DravoLog.h"
#include "dravo/src/HiCarService/HC_service_provider.h"
#include "dravo/src/JORNservice/HC_hmi.h"

#include <mutex>

namespace {

// Byte 2 of a notice: its kind, and the bytes the kind reads.
constexpr unsigned char kKindPowerMode = 1;
constexpr unsigned char kKindClamp = 3;
constexpr unsigned char kKindCamera = 5;
// Each length is the highest offset its kind reads plus one: the power mode is in byte 5, the
// clamp values end at byte 6 and the camera value is byte 4.
constexpr unsigned int kPowerModeLength = 6;
constexpr unsigned int kClampLength = 7;
constexpr unsigned int kCameraLength = 5;

const char* modeName(std::uint32_t mode)
{
    switch (mode) {
    case MMI_OFF:
        return "MMI_OFF";
    case MMI_STBY:
        return "MMI_STBY";
    case MMI_ON:
        return "MMI_ON";
    case MMI_ON_TEL:
        return "MMI_ON_TEL";
    default:
        return "ELSE";
    }
}

} // namespace

CIPCPower* CIPCPower::s_powerInstance = nullptr;

CIPCPower* CIPCPower::GetInstance()
{
    static std::once_flag once;
    std::call_once(once, [] { s_powerInstance = new CIPCPower(); });
    return s_powerInstance;
}

void CIPCPower::send_message(char* buf, int length)
{
    sendTo(IPC_PEER_POWER, "[Power] buf is null\n", buf, length);
}

// Dispatches a notice by its kind in byte 2; unknown kinds are ignored without a log line beyond
// the first.
void CIPCPower::receive_message(char* data, unsigned int length)
{
    std::int32_t head = 0;
    if (!readMessageId("[Power]", data, length, head)) {
        return;
    }
    HC_LOG(plumex::kTraceInfo, "[Power]===receive_message=== %d\n", head);
    // The cast keeps bytes above 127 positive where char is signed. It checks no length, so
    // holds() must come before any read past the kind.
    const auto byte = [data](unsigned int offset) { return static_cast<unsigned char>(data[offset]); };
    const unsigned char kind = byte(2);
    // A notice is read only where the packet holds the bytes its kind uses.
    const auto holds = [&](unsigned int needed) {
        if (length >= needed) {
            return true;
        }
        HC_LOG(plumex::kTraceWarning, "[Power] notice %d of %u bytes is shorter than its %u bytes; dropped\n", kind,
               length, needed);
        return false;
    };
    CHiCarServiceProvider* engine = CHiCarServiceProvider::GetInstance();
    switch (kind) {
    case kKindPowerMode: {
        if (!holds(kPowerModeLength)) {
            return;
        }
        const std::uint32_t mode = byte(5);
        // Stored before the engine is called, so that a voice session starting meanwhile already
        // meets the new mode in CIPChmi::voiceSessionNotification, which refuses it under
        // MMI_ON_TEL.
        mPowerMode = mode;
        if (mode == MMI_ON_TEL) {
            engine->hiCarEngineAudioSourceChanged(static_cast<HiCar_AudioSource>(HICAR_AUDIO_SOURCE_HICAR));
            // The audio source moves to the phone on every telephony notice, but voice recognition
            // is stopped only if a session is active.
            if (CIPChmi::GetInstance()->getVRstatus() == VR_STATUS_ACTIVE) {
                engine->hiCarEngineChangeVRState(false, HICAR_WAKE_BUTTON);
            }
        }
        // Sent for every power notice, repeated ones included: mode 8 gives true, and 0, 9, 12 or
        // an unknown value gives false, which also takes the engine out of stand-by.
        engine->hiCarEngineChangeStandByMode(mode == MMI_STBY);
        HC_LOG(plumex::kTraceInfo, "[Power] status: %s \n", modeName(mode));
        break;
    }
    case kKindClamp:
        if (holds(kClampLength)) {
            HC_LOG(plumex::kTraceInfo, "[Power][CLAMP] %d|%d|%d|%d \n", byte(3), byte(4), byte(5), byte(6));
        }
        break;
    case kKindCamera:
        if (holds(kCameraLength)) {
            HC_LOG(plumex::kTraceInfo, "[Power][RVC] %x \n", byte(4));
        }
        break;
    default:
        break;
    }
}

// A phone call (171, 0xab) that starts is sent as 01 91 9c ab 01, and its end as the same bytes
// with a final 00. In the log, every type but 171 is called RINGTONE.
void CIPCPower::sendCallState(unsigned char type, bool state)
{
    HC_LOG(plumex::kTraceInfo, "[Power] type:%s(%d) state:%s(%d)", type == kCallTypePhone ? "PHONE" : "RINGTONE",
           type, state ? "ON" : "OFF", state ? 1 : 0);
    // The casts are needed because 0x91 and 0x9c do not fit a signed char, and braces reject a
    // narrowing constant.
    char notice[5] = {0x01, static_cast<char>(0x91), static_cast<char>(0x9C), static_cast<char>(type),
                      static_cast<char>(state ? 1 : 0)};
    send_message(notice, sizeof(notice));
}
