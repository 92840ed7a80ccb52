// The receiver of the HiCar engine's notices.
#include "dravo/src/HiCarService/HC_service_listener.h"

#include "dravo/src/DravoLog.h"
#include "dravo/src/JORNservice/HC_hmi.h"
#include "dravo/src/JORNservice/HC_network.h"
#include "dravo/src/JORNservice/HC_qorvant.h"

#include <algorithm>
#include <cstdlib>
#include <mutex>

CHiCarServiceListener* CHiCarServiceListener::s_instance = nullptr;

CHiCarServiceListener* CHiCarServiceListener::GetInstance()
{
    static std::once_flag once;
    std::call_once(once, [] { s_instance = new CHiCarServiceListener(); });
    return s_instance;
}

void CHiCarServiceListener::HiCarNcmIPInfoNotify(std::string ip, unsigned short port)
{
    HC_LOG(plumex::kTraceInfo, "[HC] ip:%s, port:%d\n", ip.c_str(), port);
    // Each dotted part gives its low byte, in text order; missing parts stay 0, parts after the
    // fourth are not used.
    unsigned char address[4] = {};
    std::size_t start = 0;
    for (int part = 0; part < 4 && start <= ip.size(); ++part) {
        const std::size_t end = std::min(ip.find('.', start), ip.size());
        const std::string digits = ip.substr(start, end - start);
        address[part] = static_cast<unsigned char>(std::strtol(digits.c_str(), nullptr, 10) & 0xff);
        HC_LOG(plumex::kTraceVerbose, "[HC] ip[%d]:%s(%d)\n", part, digits.c_str(), address[part]);
        start = end + 1;
    }
    HC_LOG(plumex::kTraceInfo, "[HC] -------------------");
    CIPCNetwork::GetInstance()->sendfirewall_rule(address, port);
}

void CHiCarServiceListener::HiCarConnectStateChanged(HiCar_ConnectState state)
{
    HC_LOG(plumex::kTraceInfo,
           "[HC] state:%d ( 0:unk, 1,2:disconnected, 3:connecting, 4:connected, 5:disconnecting\n", state);
    CIPChmi::GetInstance()->hiCarConnectionedNotification(state);
    CIPCqorvant::GetInstance()->engineConnectStateChanged(state);
}

void CHiCarServiceListener::HiCarDisconnectReason(HiCar_DisconnectReason reason)
{
    HC_LOG(plumex::kTraceInfo,
           "[HC] reason:%d ( 0:unk, 1:byHMI, 2:poweroff, 3:sleep, 4:restar, 5:error, 6:usb_disc, 7: byPhone\n",
           reason);
    CIPChmi::GetInstance()->hiCarDisConnectionedNotification(reason);
}

void CHiCarServiceListener::HiCarProjectionStateChanged(HiCar_DeviceProjection state)
{
    HC_LOG(plumex::kTraceInfo, "[HC] state:%d ( 0:start, 1:pause, 2:resume, 3:stop\n", state);
    CIPChmi::GetInstance()->projectionStatusNotification(state);
}

void CHiCarServiceListener::HiCarCallStateChanged(HiCar_CallState state)
{
    HC_LOG(plumex::kTraceInfo, "[HC] state:%d ( 0:idle, 1:ring, 2:offhook, 3:vr_call 4: voip call\n", state);
    CIPChmi::GetInstance()->callInfoNotification(state);
}

void CHiCarServiceListener::HiCarNaviStateChanged(HiCar_NavFocus state)
{
    HC_LOG(plumex::kTraceInfo, "[HC] state:%d ( 0:hicar, 1:hicarStop, 2:native, 3:nativeStop\n", state);
    // The listener's values: 0 and 1 the phone's route guidance, 4 and 5 its announcements.
    switch (static_cast<int>(state)) {
    case 0:
        CIPChmi::GetInstance()->routeGuidanceNotification(true);
        break;
    case 1:
        CIPChmi::GetInstance()->routeGuidanceNotification(false);
        break;
    case 4:
        CIPChmi::GetInstance()->naviAnnouncementAvailable(true);
        break;
    case 5:
        CIPChmi::GetInstance()->naviAnnouncementAvailable(false);
        break;
    default:
        break;
    }
}

void CHiCarServiceListener::HiCarVoiceStateChanged(HiCar_VoiceState state)
{
    HC_LOG(plumex::kTraceInfo, "[HC] state:%d ( 0:idle 1: wakeup)\n", state);
    CIPChmi::GetInstance()->voiceSessionNotification(state == HICAR_VOICE_WOKEN);
}

void CHiCarServiceListener::HiCarRequestAudioFocus(std::string requestId, HiCar_AudioStreamType type,
                                                   HiCar_AudioFocus focus)
{
    CIPChmi::GetInstance()->requestAudioFocus(requestId, type, focus);
}

void CHiCarServiceListener::HiCarAbandonAudioFocus()
{
    CIPChmi::GetInstance()->requestAudioFocusRelease();
}

void CHiCarServiceListener::HiCarMediaDataChanged(HiCar_MediaData data)
{
    CIPChmi::GetInstance()->playbackMetaInfoNotification(data);
}

void CHiCarServiceListener::HiCarCallDataChanged(HiCar_CallData data)
{
    CIPChmi::GetInstance()->callMetaInfoNotification(data);
}

void CHiCarServiceListener::HiCarMicStateChanged(HiCar_MicChannel channel)
{
    CIPChmi::GetInstance()->micStateNotification(channel);
}
