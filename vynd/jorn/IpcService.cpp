// The sends that every bridge offers: keys, speech, screen and the other records.

#include "vynd/jorn/IpcService.h"

#include "vynd/common/VynLog.h"
#include "vynd/jorn/IpcFrame.h"

#include <algorithm>
#include <cstring>
#include <string>

namespace vyn {

constexpr std::size_t kFullPacket = kPacketBufferSize;

CIpcService::CIpcService(const char* name, uint16_t peerId) : mName(name), mPeerId(peerId) {}

bool CIpcService::unpack(const char* data, unsigned int length, ReceivedPacket& packet) const
{
    if (data == nullptr) {
        VYN_LOG(kLogError, "[VYN][Jorn][%s] Message is null", mName.c_str());
        return false;
    }
    if (!wire::readRecord(data, length, packet.id)) {
        VYN_LOG(kLogError, "[VYN][Jorn][%s] packet of %u bytes has no id, dropped", mName.c_str(), length);
        return false;
    }
    packet.payloadLength = static_cast<uint32_t>(std::min<std::size_t>(length - kPacketIdSize, sizeof(packet.payload)));
    std::memcpy(packet.payload, data + kPacketIdSize, packet.payloadLength);
    return true;
}

bool CIpcService::sendMessage(unsigned short peerId, const char* buffer, int length)
{
    if (buffer == nullptr) {
        VYN_LOG(kLogError, "[VYN][Jorn] buf is null");
        return false;
    }
    CIpcFrame* frame = CIpcFrame::instance();
    if (frame == nullptr || length < 0) {
        return false;
    }
    jorn::Interface* interface = frame->getInterface().get();
    if (interface == nullptr) {
        return false;
    }
    return interface->send_pkt(peerId, static_cast<unsigned int>(length), buffer);
}

bool CIpcService::sendRecord(unsigned short peerId, int32_t id, const void* record, std::size_t recordSize,
                             std::size_t bytesSent)
{
    char buffer[kPacketBufferSize] = {};
    std::memcpy(buffer, &id, kPacketIdSize);
    if (record != nullptr && recordSize > 0) {
        std::memcpy(buffer + kPacketIdSize, record, std::min(recordSize, kPacketBufferSize - kPacketIdSize));
    }
    return sendMessage(peerId, buffer, static_cast<int>(std::min(bytesSent, kPacketBufferSize)));
}

bool CIpcService::sendToPeer(int32_t id, const void* record, std::size_t recordSize, std::size_t bytesSent) const
{
    return sendRecord(mPeerId, id, record, recordSize, bytesSent);
}

void CIpcService::sendGuidanceState(const stGuidanceMsg& msg)
{
    sendToPeer(qlm::E_GUIDANCE_ACTIVE_STS, &msg, sizeof(msg), kFullPacket);
    VYN_LOG(kLogInfo, "[VYN][Jorn][%s] msg.interfaceId = %d guidance status = %d guidance type = %d", mName.c_str(),
            qlm::E_GUIDANCE_ACTIVE_STS, msg.guidanceStatus, msg.guidanceType);
}

void CIpcService::sendTouchPanelStates(const stTouchPanelStates* states)
{
    if (states == nullptr) {
        return;
    }
    sendToPeer(qlm::E_TOUCH_PANEL_STATES, states, sizeof(*states), kFullPacket);
    VYN_LOG(kLogVerbose, "[VYN][Jorn][%s] send touch panel states", mName.c_str());
}

void CIpcService::sendEKeyState(const int32_t* keyState)
{
    if (keyState == nullptr) {
        return;
    }
    sendToPeer(qlm::E_PTTKEY_EVENT, keyState, sizeof(*keyState), kFullPacket);
    VYN_LOG(kLogInfo, "[VYN][Jorn][%s] Send Update pttEvent %d", mName.c_str(), *keyState);
}

void CIpcService::sendKeyEvent(const stKeyEvent& event)
{
    sendToPeer(qlm::E_KEYEVENTS, &event, sizeof(event), kFullPacket);
    VYN_LOG(kLogInfo, "[VYN][Jorn][%s] key = %d state = %d", mName.c_str(), event.keycode, event.keyState);
}

void CIpcService::sendScreenOwner(const stScreenOwnerType* owner)
{
    if (owner == nullptr) {
        return;
    }
    sendToPeer(qlm::E_SCREEN_OWNER, owner, sizeof(*owner), kPacketIdSize + sizeof(*owner));
    VYN_LOG(kLogInfo, "[VYN][Jorn][%s] SendScreenOwner E_SCREEN_OWNER :%d screenOwner = %d targetApp = %d tempOverlay = %d",
            mName.c_str(), qlm::E_SCREEN_OWNER, owner->screenOwner, owner->targetApp, owner->tempOverlay);
}

void CIpcService::sendScreenOwnerTargetApp(const stScreenOwnerType* owner)
{
    if (owner == nullptr) {
        return;
    }
    sendToPeer(qlm::E_SCREEN_OWNER_TARGETAPP, owner, sizeof(*owner), kPacketIdSize + sizeof(*owner));
    VYN_LOG(kLogInfo,
            "[VYN][Jorn][%s] SendScreenOwnerTargetApp E_SCREEN_OWNER_TARGETAPP :%d screenOwner = %d targetApp = %d "
            "tempOverlay = %d",
            mName.c_str(), qlm::E_SCREEN_OWNER_TARGETAPP, owner->screenOwner, owner->targetApp, owner->tempOverlay);
}

void CIpcService::sendTemporaryScreenOverlay(const stScreenOwnerType* owner)
{
    if (owner == nullptr) {
        return;
    }
    sendToPeer(qlm::E_TEMP_SCREEN_OVERLAY, owner, sizeof(*owner), kPacketIdSize + sizeof(*owner));
    VYN_LOG(kLogInfo,
            "[VYN][Jorn][%s] SendTemporaryScreenOverlay E_TEMP_SCREEN_OVERLAY : %d screenOwner = %d targetApp = %d "
            "tempOverlay = %d",
            mName.c_str(), qlm::E_TEMP_SCREEN_OVERLAY, owner->screenOwner, owner->targetApp, owner->tempOverlay);
}

void CIpcService::sendClientAvailableInfo(const stClientAvailableInfo* info)
{
    if (info == nullptr) {
        return;
    }
    sendToPeer(qlm::E_CLIENT_AVAILABLE_INFO, info, sizeof(*info), kPacketIdSize + sizeof(*info));
    VYN_LOG(kLogInfo,
            "[VYN][Jorn][%s] SendClientAvailableInfo  isBatteryLevelAvailable = %d isPhoneOperatorAvailable = %d "
            "isSignalStrengthAvailable = %d isTimeAvailable = %d ",
            mName.c_str(), static_cast<int>(info->isBatteryLevelAvailable),
            static_cast<int>(info->isPhoneOperatorAvailable), static_cast<int>(info->isSignalStrengthAvailable),
            static_cast<int>(info->isTimeAvailable));
}

void CIpcService::sendMediaAudioStart(const uint8_t& request)
{
    sendToPeer(qlm::E_MEDIAAUDIOSTARTREQUEST, &request, 1, kPacketIdSize + 1);
    VYN_LOG(kLogInfo, "[VYN][Jorn][%s] send media audio start %d", mName.c_str(), request);
}

void CIpcService::sendStartPreviousMediaSource(const uint8_t& request)
{
    sendToPeer(qlm::E_START_PREVIOUS_MEDIA_SOURCE, &request, 1, kPacketIdSize + 1);
    VYN_LOG(kLogInfo, "[VYN][Jorn][%s] send start previous media source %d", mName.c_str(), request);
}

void CIpcService::sendRenderingSurfaceId(const stRenderingSurfaceID& surface)
{
    sendToPeer(qlm::E_RENDERING_SURFACE_ID, &surface, sizeof(surface), kFullPacket);
    const std::string text(surface.renderingSurfaceID,
                           strnlen(surface.renderingSurfaceID, sizeof(surface.renderingSurfaceID)));
    VYN_LOG(kLogInfo, "[VYN][Jorn][%s] msg.interfaceId = %d rederingSurfaceID: %s", mName.c_str(),
            qlm::E_RENDERING_SURFACE_ID, text.c_str());
}

void CIpcService::sendSpeechControllerAvailable(bool available)
{
    const uint8_t value = available ? 1 : 0;
    sendToPeer(qlm::E_SPEECH_CONTROLLER_AVAILABLE, &value, 1, kFullPacket);
    VYN_LOG(kLogInfo, "[VYN][Jorn][%s] SpeechController status: %d", mName.c_str(), value);
}

void CIpcService::sendAvailableKeys(const unsigned char* keys)
{
    if (keys == nullptr) {
        return;
    }
    sendToPeer(qlm::E_AVAILABLE_KEYS, keys, kAvailableKeyCount, kFullPacket);
    std::string items;
    for (std::size_t k = 0; k < kAvailableKeyCount; ++k) {
        items += "[" + std::to_string(keys[k]) + "]";
    }
    VYN_LOG(kLogVerbose, "[VYN][Jorn][%s] keys[%d] = %s", mName.c_str(), static_cast<int>(kAvailableKeyCount),
            items.c_str());
}

void CIpcService::sendResolution(const stResolution* r)
{
    if (r == nullptr) {
        return;
    }
    sendToPeer(qlm::E_RESOLUTION, r, sizeof(*r), kFullPacket);
    VYN_LOG(kLogInfo,
            "[VYN][Jorn][%s] msg.interfaceId = %d canvasHeightInMM:%d canvasWidthInMM:%d visibleWidth:%d "
            "visibleHeight:%d canvasOffsetX:%d canvasOffsetY:%d canvasWidthInPx:%d canvasHeightInPx:%d "
            "codecWidthInPx:%d codecHeightInPx:%d visibleOffsetX:%d visibleOffsetY:%d videostreamDPIAndroid:%d ",
            mName.c_str(), qlm::E_RESOLUTION, r->canvasHeightInMM, r->canvasWidthInMM, r->visibleWidth,
            r->visibleHeight, r->canvasOffsetX, r->canvasOffsetY, r->canvasWidthInPx, r->canvasHeightInPx,
            r->codecWidthInPx, r->codecHeightInPx, r->visibleOffsetX, r->visibleOffsetY, r->videostreamDPIAndroid);
}

void CIpcService::sendDetailAdvanceKeyState(const int32_t& keyState)
{
    const int32_t record[2] = {8, keyState};
    sendToPeer(qlm::E_PTTKEY_EVENT, record, sizeof(record), kFullPacket);
    VYN_LOG(kLogInfo, "[VYN][Jorn][%s] state = %d", mName.c_str(), keyState);
}

void CIpcService::sendSpeechActiveSts(const stAsrGrantEvent* event)
{
    if (event == nullptr) {
        return;
    }
    sendToPeer(qlm::E_SPEECH_ACTIVE_STS, event, sizeof(*event), kFullPacket);
    VYN_LOG(kLogInfo, "[VYN][Jorn][%s] send speech activeSts isActive = %d, permission = %d, type = %d",
            mName.c_str(), static_cast<int>(event->isActive), event->permission, event->type);
}

void CIpcService::sendAsrGrantEvent(const stAsrGrantEvent* event)
{
    if (event == nullptr) {
        return;
    }
    sendToPeer(qlm::E_ASR_GRANT_EVENT, event, sizeof(*event), kFullPacket);
    VYN_LOG(kLogInfo, "[VYN][Jorn][%s] send AsrGrant event isActive = %d, permission = %d, type = %d",
            mName.c_str(), static_cast<int>(event->isActive), event->permission, event->type);
}

void CIpcService::sendUserSwitchLabel(const char* label)
{
    if (label == nullptr) {
        return;
    }
    // Only Android Auto and CarLife show the label.
    if (mPeerId != 2 && mPeerId != 1013) {
        return;
    }
    constexpr std::size_t kMinimumField = 128;
    constexpr std::size_t kLargestField = kPacketBufferSize - kPacketIdSize;
    const std::size_t length = strnlen(label, kLargestField);
    const std::size_t field = std::min(std::max(length, kMinimumField), kLargestField);
    sendToPeer(qlm::E_USER_SWITCH_LABEL, label, length, kPacketIdSize + field);
    VYN_LOG(kLogInfo, "[VYN][Jorn][%s] SendUserSwitchLabel = %s", mName.c_str(),
            std::string(label, length).c_str());
}

void CIpcService::sendInitPermissiontoPontilo(const qlm::QlmBraxUpdatePermission& permission)
{
    sendToPeer(qlm::E_PERMISSIONMANAGER_INIT, &permission, sizeof(permission), kPacketIdSize + sizeof(permission));
    VYN_LOG(kLogInfo, "[VYN][Jorn][%s]  mMicService = %d,mLocationService = %d, PermissionInfoSize : %d ",
            mName.c_str(), permission.mMicService, permission.mLocationService,
            static_cast<int>(permission.PermissionInfoSize));
}

void CIpcService::sendUpdatePermissiontoPontilo(const qlm::QlmBraxUpdatePermission& permission)
{
    sendToPeer(qlm::E_PERMISSIONMANAGER_UPDATE, &permission, sizeof(permission), kPacketIdSize + sizeof(permission));
    VYN_LOG(kLogInfo,
            "[VYN][Jorn][%s] Technology: %d mMicService = %d,mLocationService = %d, PermissionInfoSize : %d ",
            mName.c_str(), permission.mPermissionInfo[0].mService, permission.mMicService,
            permission.mLocationService, static_cast<int>(permission.PermissionInfoSize));
}

} // namespace vyn
