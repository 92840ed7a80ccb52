// Sends one packet, the message id and its payload, to the peer; drops one with a too long payload.

#include "selkra/src/jorn/CarLifePacketSender.h"

#include "selkra/src/utils/Log.h"

#include <cstring>

namespace {
constexpr const char* kSenderLog = "selkra/src/jorn/CarLifeJORN";
constexpr unsigned int kSendBufferSize = 4096;
} // namespace

CarLifePacketSender::CarLifePacketSender(unsigned short destination, const char* logText)
    : mDestination(destination), mLogText(logText)
{
}

void CarLifePacketSender::send_message(int id, const void* payload, unsigned int length) const
{
    CARLIFE_LOG(kSenderLog, plumex::kTraceInfo, mLogText, id);
    if (mInterface == nullptr) {
        CARLIFE_LOG(kSenderLog, plumex::kTraceError, "[CARLIFE] m_process_if == NULL . Can't send pkt");
        return;
    }
    if (length > kMaxPayload) {
        CARLIFE_LOG(kSenderLog, plumex::kTraceError, "[CARLIFE] payload of %d too long (%u bytes); not sent", id,
                    length);
        return;
    }
    char buffer[kSendBufferSize] = {};
    memcpy(buffer, &id, sizeof(id));
    if (length > 0) {
        memcpy(buffer + sizeof(id), payload, length);
    }
    mInterface->send_pkt(mDestination, length + sizeof(id), buffer);
}
