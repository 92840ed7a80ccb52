#pragma once

// The multi-device handling of the service registry: a media stream of one device stopped while
// another device's call service is busy, and started again after.

#include <quenta/qjmediamgr.h>

#include "quenta/manager/qjmgr_modules.h"
#include "quenta/service/qjservice_modules.h"

namespace quenta::manager {

// The multi-device handling of the registry's service events (under the manager lock) and of the
// media service's audio events (which take it); `lastCall` and `lastMedia` are the last connected
// call and media services, or nullptr.
void multiDeviceMediaConnected(ServiceRecord& media, const ServiceRecord* lastCall);
void multiDeviceCallDisconnected(const ServiceRecord& call, ServiceRecord* lastMedia);
// Events 11 and 12: the audio link of a call service.
void multiDeviceAudio(uint32_t event, const bdAddr& device, ServiceRecord* lastMedia);
void multiDeviceCallUpdated(ServiceRecord& call, const QUENTA_IdUpdate_t& update, ServiceRecord* media);
void multiDeviceMediaUpdated(ServiceRecord& media, const QJMEDIA_ServiceUpdate& update, const ServiceRecord* call);
void multiDeviceMediaEvent(const QJMEDIA_AudioEvent_t* event);

} // namespace quenta::manager
