#pragma once

// The base of the bridges: a received packet and the sends to one peer.

#include "common/VynPackets.h"
#include "common/WireRecord.h"

#include <atomic>
#include <cstdint>
#include <string>

namespace vyn {

// A packet as a bridge reads it: the id, and the payload copied into a cleared buffer. A record
// read from `payload` at its fixed size therefore never reaches beyond the packet: what the
// packet did not bring reads as zero bytes.
struct ReceivedPacket {
    int32_t id = 0;
    uint32_t payloadLength = 0;  // bytes the packet brought after its id, at most the buffer
    char payload[kPacketBufferSize] = {};

    // The record of type T at the start of the payload.
    template <typename T>
    T record() const
    {
        static_assert(sizeof(T) <= sizeof(payload), "a record larger than any packet");
        return wire::recordAt<T>(payload);
    }
};

// The bridge to one peer process of IPC id 40: a log name, the peer's IPC id, the technology's
// enabled flag (set from the daemon's diagnosis status) and the send operations that every
// technology shares. Sends run on the caller's thread and take no lock of the service; each
// builds its packet in a cleared buffer of its own.
class CIpcService {
public:
    virtual ~CIpcService() = default;
    CIpcService(const CIpcService&) = delete;
    CIpcService& operator=(const CIpcService&) = delete;

    // The bridge's receive switch, on the IPC receive thread: queues the payload for the
    // manager thread.
    virtual void receiveMessage(char* data, unsigned int length) = 0;

    virtual void sendGuidanceState(const stGuidanceMsg& msg);
    virtual void sendTouchPanelStates(const stTouchPanelStates* states);
    virtual void sendEKeyState(const int32_t* keyState);
    virtual void sendKeyEvent(const stKeyEvent& event);
    virtual void sendScreenOwner(const stScreenOwnerType* owner);
    virtual void sendScreenOwnerTargetApp(const stScreenOwnerType* owner);
    virtual void sendTemporaryScreenOverlay(const stScreenOwnerType* owner);
    virtual void sendClientAvailableInfo(const stClientAvailableInfo* info);
    virtual void sendMediaAudioStart(const uint8_t& request);
    virtual void sendStartPreviousMediaSource(const uint8_t& request);
    virtual void sendRenderingSurfaceId(const stRenderingSurfaceID& surface);
    virtual void sendSpeechControllerAvailable(bool available);
    virtual void sendAvailableKeys(const unsigned char* keys);
    virtual void sendResolution(const stResolution* resolution);
    virtual void sendDetailAdvanceKeyState(const int32_t& keyState);
    virtual void sendSpeechActiveSts(const stAsrGrantEvent* event);
    virtual void sendAsrGrantEvent(const stAsrGrantEvent* event);
    virtual void sendUserSwitchLabel(const char* label);
    virtual void sendInitPermissiontoPontilo(const qlm::QlmBraxUpdatePermission& permission);
    virtual void sendUpdatePermissiontoPontilo(const qlm::QlmBraxUpdatePermission& permission);

    // Sends one packet from IPC id 40 through the service's endpoint. Nothing is sent while the
    // endpoint does not exist or could not open its id; it is never made here.
    static bool sendMessage(unsigned short peerId, const char* buffer, int length);

    // The technology's diagnosis status; read by other threads.
    std::atomic<bool> mIsEnabled{false};
    const std::string mName;
    const uint16_t mPeerId;

protected:
    CIpcService(const char* name, uint16_t peerId);

    // Splits a received packet; false, with a log line, for a null packet or one shorter than
    // its id. A payload larger than the buffer is cut to it.
    bool unpack(const char* data, unsigned int length, ReceivedPacket& packet) const;
    // Sends id and record in a cleared buffer: `bytesSent` of it (the full buffer or 4 + the
    // record) to `peerId`.
    static bool sendRecord(unsigned short peerId, int32_t id, const void* record, std::size_t recordSize,
                           std::size_t bytesSent);
    bool sendToPeer(int32_t id, const void* record, std::size_t recordSize, std::size_t bytesSent) const;
};

} // namespace vyn
