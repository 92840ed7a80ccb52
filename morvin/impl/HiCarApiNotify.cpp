// The engine's reports to the HiCar service's listener.

#include "morvin/impl/HiCarApiImpl.h"

#include "morvin/impl/ConnectManager.h"
#include "morvin/impl/DeviceManager.h"
#include "morvin/impl/EngineEvents.h"
#include "morvin/impl/MorvinLog.h"
#include "morvin/impl/SessionMedia.h"
#include "morvin/impl/SystemConfig.h"
#include "morvin/impl/SystemRunState.h"

namespace morvin {

// Only the event id arrives here, so each case fetches its own data from the run state, the
// session media, the device manager or the system config. Without a listener most cases do
// nothing, but two still have work to do: a queued connection state is taken off, and the
// disconnect case still posts its follow-up event.
void HiCarApiImpl::notify(unsigned eventId)
{
    MLOG(kLogDetail, "-------Start-------");
    // Loaded once, so the null tests and the calls below all use the same pointer even if the
    // registration changes in between.
    HiCar_CarListener* target = listener();
    HicarSystemRunState& run = HicarSystemRunState::getInstance();
    switch (eventId) {
    case HICAR_EV_CONNECT_STATE_CHANGED: {
        // Taken whether or not a listener is there, so that each change is reported once and
        // in order even when the connect manager has moved on.
        std::int32_t state = 0;
        // When no change is queued, the connect manager's present state is reported instead, so
        // the listener still gets a call for this event.
        if (!run.popConnectState(state)) {
            state = CHiCarConnectManager::getInstance().getConnectState();
        }
        MLOG(kLogNormal, "[notify]-------Connection_State-------%d", state);
        if (target != nullptr) {
            target->HiCarConnectStateChanged(static_cast<HiCar_ConnectState>(state));
        }
        break;
    }
    case HICAR_EV_PROJECTION_STATE_CHANGED:
        if (target != nullptr) {
            // Read at the time of reporting, not carried by the event: after two quick changes
            // both reports may show the later value.
            const std::int32_t projection = run.projectionState.get();
            MLOG(kLogNormal, "[notify]-------Projection_Changed-------%d", projection);
            target->HiCarProjectionStateChanged(static_cast<HiCar_DeviceProjection>(projection));
        }
        break;
    case HICAR_EV_REQUEST_AUDIO_FOCUS: {
        std::string requestId;
        int streamType = 0;
        int focusType = 0;
        // The null test comes first, so without a listener the request is not popped. With one, a
        // failed pop means there is nothing to ask and the listener is not called.
        if (target != nullptr && HiCarSessionMedia::get()->popFocusRequest(requestId, streamType, focusType)) {
            MLOG(kLogNormal, "[notify][ADDEBUG]-------Audio_Focus_Request-------StreamType[%d],FocusType[%d]",
                 streamType, focusType);
            target->HiCarRequestAudioFocus(requestId, static_cast<HiCar_AudioStreamType>(streamType),
                                           static_cast<HiCar_AudioFocus>(focusType));
        }
        break;
    }
    case HICAR_EV_ABANDON_AUDIO_FOCUS:
        if (target != nullptr) {
            MLOG(kLogNormal, "[notify][ADDEBUG]-------Audio_Focus_Release-------");
            target->HiCarAbandonAudioFocus();
        }
        break;
    // The post at the end of this case must run whether or not there is a listener or a reason.
    // The disconnecting state has no other event that leads out of it, so without the post the
    // machine would stay there.
    case HICAR_EV_DISCONNECT_REASON: {
        std::uint8_t reason = 0;
        if (target != nullptr && CHiCarDeviceManager::getInstance().getCurrentDisconnectReason(reason)) {
            MLOG(kLogNormal, "[notify]-------Disconnect_Notify-------[%d]", reason);
            target->HiCarDisconnectReason(static_cast<HiCar_DisconnectReason>(reason));
        }
        // The disconnecting state is left only after the listener has heard the reason.
        CEventManager::post(HICAR_EV_SWITCH_DISCONNECT_STATE, 0, false);
        break;
    }
    case HICAR_EV_MEDIA_DATA_CHANGED:
        if (target != nullptr) {
            // The listener is called from inside the visitor, not after it, so a slow listener
            // holds up the visit.
            run.visitMediaData([target](const HiCar_MediaData& media) {
                MLOG(kLogNormal,
                     "[notify]-------Media_Data_Notify-------Name:[%s],Artist:[%s],Status:[%d],AppName:[%s],"
                     "AppPackageName:[%s],totalTime:[%d],elapsedTime:[%d], appIconLength[%d], albumArtIconLength[%d]",
                     media.name.c_str(), media.artist.c_str(), media.status, media.appName.c_str(),
                     media.appPackageName.c_str(), media.totalTime, media.elapsedTime, media.appIconLength,
                     media.albumArtIconLength);
                target->HiCarMediaDataChanged(media);
            });
        }
        break;
    case HICAR_EV_CALL_DATA_CHANGED:
        if (target != nullptr) {
            // A local copy, so the log line and the listener get the same call data even if the
            // run state changes meanwhile.
            const HiCar_CallData call = run.getCallData();
            MLOG(kLogNormal,
                 "[notify]-------Call_Data_Notify-------ContactName:[%s],RemoteNumber:[%s],Direction:[%d],Status:[%d],"
                 "CallStartTimestamp:[%ld],CallID:[%s],ReleaseCause:[%d]",
                 call.contactName.c_str(), call.remoteNumber.c_str(), call.direction, call.status,
                 static_cast<long>(call.callStartTimestamp), call.callId.c_str(), call.releaseCause);
            target->HiCarCallDataChanged(call);
        }
        break;
    case HICAR_EV_NCM_IP_INFO:
        if (target != nullptr) {
            // Address and port are read from the system config now; the event itself carries
            // neither.
            target->HiCarNcmIPInfoNotify(HicarSystemConfig::mInstance.getConnectIP(),
                                         HicarSystemConfig::mInstance.getConnectPort());
        }
        break;
    // Other ids end here silently, so a new event meant for the listener needs its own case above
    // as well as the listener flag.
    default:
        break;
    }
    MLOG(kLogDetail, "-------End-------");
}

// Called by the connected state after it has stored the channel in the run state. The stored value
// and the log line keep the raw number, while the listener gets the mapped one.
void HiCarApiImpl::On_MicStateNotify(int channel)
{
    HiCar_CarListener* target = listener();
    if (target == nullptr) {
        return;
    }
    MLOG(kLogNormal, "[notify]-------Mic_State_Notify-------[%d]", channel);
    // Everything but speech and phone is reported as HICAR_MIC_NONE, so an unknown channel number
    // never reaches the listener.
    const bool known = channel == HICAR_MIC_SPEECH || channel == HICAR_MIC_PHONE;
    target->HiCarMicStateChanged(static_cast<HiCar_MicChannel>(known ? channel : HICAR_MIC_NONE));
}

// Unlike the mic channel, the number is cast without a range check, so the listener sees whatever
// value the event carried.
void HiCarApiImpl::On_CallStateNotify(int state)
{
    HiCar_CarListener* target = listener();
    if (target == nullptr) {
        return;
    }
    MLOG(kLogNormal, "[notify]-------CallState_Changed-------[%d]", state);
    target->HiCarCallStateChanged(static_cast<HiCar_CallState>(state));
}

void HiCarApiImpl::On_VoiceStateNotify(int state)
{
    HiCar_CarListener* target = listener();
    if (target == nullptr) {
        return;
    }
    MLOG(kLogNormal, "[notify]-------VoiceState_Changed-------[%d]", state);
    target->HiCarVoiceStateChanged(static_cast<HiCar_VoiceState>(state));
}

// The connected state keeps no copy of this focus in the run state, unlike mic, voice and call, so
// a report dropped for want of a listener cannot be read back from there.
void HiCarApiImpl::On_NaivStateNotify(int focus)
{
    HiCar_CarListener* target = listener();
    if (target == nullptr) {
        return;
    }
    MLOG(kLogNormal, "[notify][ADDEBUG]-------NaviState_Changed-------[%d]", focus);
    target->HiCarNaviStateChanged(static_cast<HiCar_NavFocus>(focus));
}

} // namespace morvin
