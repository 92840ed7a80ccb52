// The base audio and screen controls, which only log, for when the media plug-in makes none.

#include "libpavane/Sources/Core/LogUtils.h"
#include "libpavane/Sources/Core/PlatformAudioControl.h"
#include "libpavane/Sources/Core/PlatformScreenControl.h"

namespace {

void logBase(const char* operation)
{
    SUPLOG(kLogLevelTrace, "%s is base class", operation);
}

} // namespace

void PlatformAudioControl::handleServerStarted(void*) { logBase("handleServerStarted"); }
void PlatformAudioControl::handleServerStopped(void*) { logBase("handleServerStopped"); }
void PlatformAudioControl::handleSessionCreated(void*) { logBase("handleSessionCreated"); }
void PlatformAudioControl::handleSessionStarted(void*) { logBase("handleSessionStarted"); }
void PlatformAudioControl::handleSessionFinalized(void*) { logBase("handleSessionFinalized"); }
void PlatformAudioControl::mute(void*, bool) { logBase("mute"); }
void PlatformAudioControl::stopForcibly(void*) { logBase("stopForcibly"); }
void PlatformAudioControl::audioStreamNotAllowed(void*) { logBase("audioStreamNotAllowed"); }
void PlatformAudioControl::updateVolumeInfo(void*, uint32_t) { logBase("updateVolumeInfo"); }

OSStatus PlatformAudioControl::getECNRTuningInfo(CarPlayECNRTuningInfo*)
{
    logBase("getECNRTuningInfo");
    return kUnsupportedTypeErr;
}

void PlatformScreenControl::handleServerStarted(void*) { logBase("handleServerStarted"); }
void PlatformScreenControl::handleServerStopped(void*) { logBase("handleServerStopped"); }
void PlatformScreenControl::handleSessionCreated(void*) { logBase("handleSessionCreated"); }
void PlatformScreenControl::handleSessionStarted(void*) { logBase("handleSessionStarted"); }
void PlatformScreenControl::handleSessionFinalized(void*) { logBase("handleSessionFinalized"); }
void PlatformScreenControl::stopForcibly(void*) { logBase("stopForcibly"); }
void PlatformScreenControl::sendTriggerEvent(ScreenTriggerEventType) { logBase("sendTriggerEvent"); }

OSStatus PlatformScreenControl::setSurface(void*, uint32_t)
{
    logBase("setSurface");
    return kUnsupportedTypeErr;
}
