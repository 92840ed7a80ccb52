// The kit's cover-art client: CONNECT with the cover-art target (answering an authentication
// challenge with the host's password), GETs of x-bt/img-properties, x-bt/img-thm and x-bt/img-img
// with the image handle and descriptor headers, continued packet by packet until the phone's
// final response, ABORT and DISCONNECT. Each response's body is handed on as a data event, and
// each request ends with its own completion event.

#include "bip_phone.h"
#include "kit_record.h"
#include "obex_session.h"

#include <stackkit/avrcp.h>
#include <stackkit/bip.h>

#include <cstring>
#include <map>
#include <memory>

namespace stackkit::bip {
namespace {

using obex::Packet;

constexpr U8 kLocalDisconnect = 0x16;

struct Request {
    U8 doneEvent;
    U8 dataEvent;
    U16 dataType;
    const char* type;
};

constexpr Request kProperties{AVRCP_EVENT_COVER_ART_GET_PROPERTIES_DONE, AVRCP_EVENT_COVER_ART_PROPERTIES_DATA,
                              AVRCP_COVER_ART_DATA_PROPERTIES, "x-bt/img-properties"};
constexpr Request kThumbnail{AVRCP_EVENT_COVER_ART_PULL_THUMBNAIL_DONE, AVRCP_EVENT_COVER_ART_IMAGE_DATA,
                             AVRCP_COVER_ART_DATA_THUMBNAIL, "x-bt/img-thm"};
constexpr Request kImage{AVRCP_EVENT_COVER_ART_PULL_IMAGE_DONE, AVRCP_EVENT_COVER_ART_IMAGE_DATA,
                         AVRCP_COVER_ART_DATA_IMAGE, "x-bt/img-img"};

struct Client {
    obex::ClientEnd end;
    AvrcpChannel* channel = nullptr;
    obex::Session* session = nullptr;
    bool obexConnected = false;
    bool disconnecting = false;
    U32 connectionId = 0;
    const Request* running = nullptr;
    bool aborting = false;
    std::string password;
    std::string userId;
    bool challenged = false;
    obex::Digest nonce{};

    Client()
    {
        end.onTransportUp = [this](obex::Session&) { sendConnect(); };
        end.onTransportDown = [this](obex::Session&, U8 reason) { transportDown(reason); };
        end.onResponse = [this](obex::Session&, U8 request, const Packet& response) { responded(request, response); };
    }
    Client(const Client&) = delete;
    Client& operator=(const Client&) = delete;

    void report(AvrcpCallbackParms& parms)
    {
        if (channel != nullptr && channel->callback != nullptr) {
            parms.remDev = channel->remDev;
            channel->callback(channel, &parms);
        }
    }

    void report(U8 event, BtStatus status, U8 response)
    {
        AvrcpCallbackParms parms{};
        parms.event = event;
        parms.status = status;
        parms.p.coverArt.response = response;
        report(parms);
    }

    void sendConnect()
    {
        session->request(obex::connectRequest(kTarget, challenged, nonce, password, userId));
    }

    void transportDown(U8 reason)
    {
        const Request* request = running;
        const bool abortRunning = aborting;
        session = nullptr;
        obexConnected = false;
        disconnecting = false;
        running = nullptr;
        aborting = false;
        challenged = false;
        if (request != nullptr) {
            report(abortRunning ? AVRCP_EVENT_COVER_ART_ABORT_DONE : request->doneEvent, BT_STATUS_NO_CONNECTION,
                   OBRC_LINK_DISCONNECT);
        }
        AvrcpCallbackParms parms{};
        parms.event = AVRCP_EVENT_COVER_ART_TP_DISCONNECT;
        parms.status = BT_STATUS_NO_CONNECTION;
        parms.discReason = reason;
        report(parms);
    }

    void responded(U8 request, const Packet& response)
    {
        const U8 code = static_cast<U8>(response.code & 0x7F);
        switch (request) {
        case obex::kOpConnect:
            connectAnswered(response, code);
            break;
        case obex::kOpDisconnect:
            obexConnected = false;
            report(AVRCP_EVENT_COVER_ART_DISCONNECT, BT_STATUS_SUCCESS, code);
            if (obex::isOpen(session)) {
                session->close(kLocalDisconnect, 0);
            }
            break;
        case obex::kOpAbort:
            if (aborting) {
                aborting = false;
                running = nullptr;
                report(AVRCP_EVENT_COVER_ART_ABORT_DONE, code == OBRC_SUCCESS ? BT_STATUS_SUCCESS : BT_STATUS_FAILED,
                       code);
            }
            break;
        case obex::kOpGet:
            if (running != nullptr && !aborting) {
                getAnswered(response, code);
            }
            break;
        default:
            break;
        }
    }

    void connectAnswered(const Packet& response, U8 code)
    {
        if (code == OBRC_SUCCESS) {
            const obex::Header* id = response.find(obex::kHdrConnectionId);
            connectionId = id != nullptr ? id->value : 0;
            obexConnected = true;
            challenged = false;
            report(AVRCP_EVENT_COVER_ART_CONNECT, BT_STATUS_SUCCESS, code);
            return;
        }
        const obex::Header* challenge = response.find(obex::kHdrAuthChallenge);
        if (code == OBRC_UNAUTHORIZED && !challenged && challenge != nullptr &&
            obex::challengeNonce(*challenge, nonce)) {
            challenged = true;
            report(AVRCP_EVENT_COVER_ART_AUTH_REQ, BT_STATUS_SUCCESS, code);
            return;
        }
        // Refused, or the digest was wrong: the transport goes.
        session->close(kLocalDisconnect, 0);
    }

    void getAnswered(const Packet& response, U8 code)
    {
        const Request* request = running;
        if (code != OBRC_CONTINUE && code != OBRC_SUCCESS) {
            running = nullptr;
            report(request->doneEvent, BT_STATUS_FAILED, code);
            return;
        }
        for (const obex::Header& h : response.headers) {
            if ((h.id == obex::kHdrBody || h.id == obex::kHdrEndOfBody) && !h.data.empty()) {
                AvrcpCallbackParms parms{};
                parms.event = request->dataEvent;
                parms.p.coverArt.dataType = request->dataType;
                parms.p.coverArt.dataLen = static_cast<U16>(h.data.size());
                parms.p.coverArt.data = h.data.data();
                report(parms);
                if (running != request || aborting) {
                    return;
                }
            }
        }
        if (code == OBRC_CONTINUE) {
            session->request(obex::connectionRequest(obex::kOpGet | obex::kFinal, connectionId));
            return;
        }
        running = nullptr;
        report(request->doneEvent, BT_STATUS_SUCCESS, code);
    }
};

std::map<const AvrcpChannel*, std::unique_ptr<Client>> clients;

Client& clientOf(AvrcpChannel* channel)
{
    std::unique_ptr<Client>& c = clients[channel];
    if (!c) {
        c = std::make_unique<Client>();
        c->channel = channel;
    }
    return *c;
}

// The client's session when it is still open.
obex::Session* liveSession(Client& c)
{
    if (c.session != nullptr && !obex::isOpen(c.session)) {
        c.session = nullptr;
        c.obexConnected = false;
        c.running = nullptr;
    }
    return c.session;
}

// The text of an OBEX Unicode string, its terminator included.
std::vector<U8> unicodeOf(const U8* text)
{
    std::vector<U8> out;
    for (size_t i = 0;; i += 2) {
        out.push_back(text[i]);
        out.push_back(text[i + 1]);
        if (text[i] == 0 && text[i + 1] == 0) {
            return out;
        }
    }
}

BtStatus get(AvrcpChannel* channel, const Request& request, const U8* handle, const AvrcpCoverArtDescriptor* descriptor)
{
    if (channel == nullptr || handle == nullptr) {
        return BT_STATUS_INVALID_PARM;
    }
    Client& c = clientOf(channel);
    if (liveSession(c) == nullptr || !c.obexConnected || c.disconnecting) {
        return BT_STATUS_NO_CONNECTION;
    }
    if (c.running != nullptr) {
        return BT_STATUS_BUSY;
    }
    Packet packet;
    packet.code = obex::kOpGet | obex::kFinal;
    packet.add32(obex::kHdrConnectionId, c.connectionId);
    const char* type = request.type;
    packet.add(obex::kHdrType, std::vector<U8>(type, type + std::strlen(type) + 1));
    packet.add(kHdrImgHandle, unicodeOf(handle));
    if (descriptor != nullptr && descriptor->len != 0 && descriptor->text != nullptr) {
        packet.add(kHdrImgDescription, std::vector<U8>(descriptor->text, descriptor->text + descriptor->len));
    }
    c.running = &request;
    c.aborting = false;
    c.session->request(packet);
    return BT_STATUS_PENDING;
}

} // namespace

void resetClients()
{
    clients.clear();
}

} // namespace stackkit::bip

using namespace stackkit;

extern "C" {

BtStatus AVRCP_CtCoverArtConnect(AvrcpChannel* channel, U8)
{
    recordCall("AVRCP_CtCoverArtConnect");
    obex::Lock lock;
    if (channel == nullptr) {
        return BT_STATUS_INVALID_PARM;
    }
    if (channel->state != 3 || channel->remDev == nullptr) {
        return BT_STATUS_NO_CONNECTION;
    }
    bip::Client& c = bip::clientOf(channel);
    if (bip::liveSession(c) != nullptr) {
        return c.obexConnected ? BT_STATUS_SUCCESS : BT_STATUS_IN_PROGRESS;
    }
    c.challenged = false;
    c.session = obex::open(channel->remDev->bdAddr, bip::kService, &c.end);
    return BT_STATUS_PENDING;
}

BtStatus AVRCP_CtCoverArtDisconnect(AvrcpChannel* channel)
{
    recordCall("AVRCP_CtCoverArtDisconnect");
    obex::Lock lock;
    if (channel == nullptr) {
        return BT_STATUS_INVALID_PARM;
    }
    bip::Client& c = bip::clientOf(channel);
    if (bip::liveSession(c) == nullptr) {
        return BT_STATUS_NO_CONNECTION;
    }
    if (c.disconnecting) {
        return BT_STATUS_IN_PROGRESS;
    }
    c.disconnecting = true;
    if (!c.obexConnected || !c.session->up) {
        c.session->close(bip::kLocalDisconnect, 0);
        return BT_STATUS_PENDING;
    }
    // A request still running ends with the transport.
    c.session->request(obex::connectionRequest(obex::kOpDisconnect, c.connectionId));
    return BT_STATUS_PENDING;
}

BtStatus AVRCP_CtCoverArtGetProperties(AvrcpChannel* channel, const U8* imageHandle)
{
    recordCall("AVRCP_CtCoverArtGetProperties");
    obex::Lock lock;
    return bip::get(channel, bip::kProperties, imageHandle, nullptr);
}

BtStatus AVRCP_CtCoverArtPullThumbnail(AvrcpChannel* channel, const U8* imageHandle)
{
    recordCall("AVRCP_CtCoverArtPullThumbnail");
    obex::Lock lock;
    return bip::get(channel, bip::kThumbnail, imageHandle, nullptr);
}

BtStatus AVRCP_CtCoverArtPullImage(AvrcpChannel* channel, const U8* imageHandle,
                                   const AvrcpCoverArtDescriptor* descriptor)
{
    recordCall("AVRCP_CtCoverArtPullImage");
    obex::Lock lock;
    return bip::get(channel, bip::kImage, imageHandle, descriptor);
}

BtStatus AVRCP_CtCoverArtAbort(AvrcpChannel* channel)
{
    recordCall("AVRCP_CtCoverArtAbort");
    obex::Lock lock;
    if (channel == nullptr) {
        return BT_STATUS_INVALID_PARM;
    }
    bip::Client& c = bip::clientOf(channel);
    if (bip::liveSession(c) == nullptr || c.running == nullptr || c.aborting) {
        return BT_STATUS_FAILED;
    }
    // An abort empties the receive buffers and lets its own answer in.
    c.aborting = true;
    c.session->dropHeld();
    c.session->rxPaused = false;
    c.session->request(obex::connectionRequest(obex::kOpAbort, c.connectionId));
    return BT_STATUS_PENDING;
}

BtStatus AVRCP_CtCoverArtSetAuthInfo(AvrcpChannel* channel, const AvrcpCoverArtAuthInfo* info)
{
    recordCall("AVRCP_CtCoverArtSetAuthInfo");
    obex::Lock lock;
    if (channel == nullptr || info == nullptr) {
        return BT_STATUS_INVALID_PARM;
    }
    bip::Client& c = bip::clientOf(channel);
    c.password.assign(info->password != nullptr ? reinterpret_cast<const char*>(info->password) : "",
                      info->password != nullptr ? info->passwordLen : 0);
    c.userId.assign(info->userId != nullptr ? reinterpret_cast<const char*>(info->userId) : "",
                    info->userId != nullptr ? info->userIdLen : 0);
    if (bip::liveSession(c) == nullptr || !c.challenged || c.obexConnected) {
        return BT_STATUS_SUCCESS;
    }
    c.sendConnect();
    return BT_STATUS_PENDING;
}

U8 AVRCP_CtCoverArtState(AvrcpChannel* channel)
{
    obex::Lock lock;
    if (channel == nullptr) {
        return AVRCP_COVER_ART_IDLE;
    }
    bip::Client& c = bip::clientOf(channel);
    if (bip::liveSession(c) == nullptr) {
        return AVRCP_COVER_ART_IDLE;
    }
    return c.obexConnected ? AVRCP_COVER_ART_CONNECTED : AVRCP_COVER_ART_CONNECTING;
}

} // extern "C"
