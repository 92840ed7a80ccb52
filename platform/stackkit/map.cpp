// The kit's MAP client and notification servers over the OBEX base. MAP_ClientConnect reads the
// phone's MAS records from its SDP server and lets the host choose one; the client then opens its
// transport to that instance's GOEP L2CAP PSM (or RFCOMM channel) and sends CONNECT with the MAS
// target. Every operation is the OBEX request MAP 1.4 describes (SETPATH, GET of a listing, a
// message, the instance information or the owner status, PUT of a message, a message status, an
// update, a registration, a filter or an owner status), with its application parameters; each
// response becomes the client events in the order a host relies on: parameters, data, then
// continue or the end. The phone's MNS client reaches a notification server as an OBEX session
// too: CONNECT with the MNS target, event reports as PUTs, DISCONNECT.
//
// A host calls the MAP_ operations with locks of its own held, which its callbacks take in stack
// passes: so the host calls take only the MAP lock, never the stack lock, and leave their session
// work to a pass. The callbacks are made outside the MAP lock.

#include "kit_record.h"
#include "map_wire.h"

#include <stackkit/kit_control.h>
#include <stackkit/map_control.h>

#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace stackkit::mapkit {
namespace {

using obex::Packet;

constexpr U16 kClientMaxPacket = 0x2000;
constexpr U16 kMinPacket = 255;
// What the kit's client equipment supports, sent in CONNECT to an instance whose record lists its
// own features.
constexpr U32 kLocalFeatures = 0x007FFFFF;
// A transfer the host aborted ends as aborted with this code once the phone answered the ABORT.
constexpr U8 kLocalAbort = OBRC_INTERNAL_SERVER_ERR;
constexpr U8 kLinkLostHciError = 0x08;

struct Client {
    MapClient* record = nullptr;
    obex::ClientEnd end;
    obex::Session* session = nullptr;
    BD_ADDR remote{};
    U32 attempt = 0;     // the connection attempt under way (SDP answer, transport)
    bool connecting = false;
    bool obexConnected = false;
    U32 connectionId = 0;
    U16 peerMaxPacket = kMinPacket;
    bool sendFeatures = false;
    bool aborting = false;
    bool awaitingContinue = false;
    // The headers of the push's first PUT, until its body is known.
    Packet pushFirst;
    bool hasPushFirst = false;
    U32 pushLeft = 0;
    std::string info;
};

struct Server {
    MapServer* record = nullptr;
    obex::ServerEnd end;
    obex::Session* session = nullptr;
    bool reporting = false;
};

std::recursive_mutex kitMutex;
using Lock = std::lock_guard<std::recursive_mutex>;
std::map<MapClient*, std::unique_ptr<Client>> clients;
std::map<MapServer*, std::unique_ptr<Server>> servers;
U32 pausesBefore = 0; // the host's pause calls before the phones' last reset

Client* clientOf(MapClient* record)
{
    auto found = clients.find(record);
    return found != clients.end() ? found->second.get() : nullptr;
}

Server* serverOf(MapServer* record)
{
    auto found = servers.find(record);
    return found != servers.end() ? found->second.get() : nullptr;
}

void report(MapClient* record, MapCallbackParms& parms)
{
    parms.client = record;
    if (record->callback != nullptr) {
        record->callback(&parms);
    }
}

void report(MapClient* record, U8 event, U8 oper, U8 abortReason = 0)
{
    MapCallbackParms parms{};
    parms.event = event;
    parms.oper = oper;
    parms.abortReason = abortReason;
    report(record, parms);
}

void reportServer(MapServer* record, U8 event, U8 oper)
{
    MapCallbackParms parms{};
    parms.event = event;
    parms.oper = oper;
    parms.server = record;
    if (record->callback != nullptr) {
        record->callback(&parms);
    }
}

// The end of the client's current operation: it is no longer current when the host hears of it.
void finish(MapClient* record, bool ok, U8 code)
{
    U8 op = MAPOP_NONE;
    {
        Lock lock(kitMutex);
        op = record->currentOp;
        record->currentOp = MAPOP_NONE;
        if (Client* c = clientOf(record)) {
            c->awaitingContinue = false;
            c->aborting = false;
            c->info.clear();
        }
    }
    report(record, ok ? MAP_EVENT_COMPLETE : MAP_EVENT_ABORTED, op, ok ? 0 : code);
}

// Sends a request on the client's session in a later pass (the host's call holds no stack lock).
void post(MapClient* record, Packet packet)
{
    obex::later([record, packet = std::move(packet)] {
        obex::Session* session = nullptr;
        {
            Lock lock(kitMutex);
            if (Client* c = clientOf(record)) {
                session = c->session;
            }
        }
        if (session != nullptr && obex::isOpen(session)) {
            session->request(packet);
        }
    });
}

std::vector<U8> textBytes(const char* text)
{
    return std::vector<U8>(text, text + std::strlen(text) + 1);
}

// A name in the kit's string form (OBEX Unicode, terminated) with its terminator; empty for none.
std::vector<U8> unicodeOf(const U8* name)
{
    std::vector<U8> out;
    for (size_t i = 0; name != nullptr; i += 2) {
        out.push_back(name[i]);
        out.push_back(name[i + 1]);
        if (name[i] == 0 && name[i + 1] == 0) {
            break;
        }
    }
    return out;
}

Packet requestOf(U8 code, U32 connectionId)
{
    Packet p;
    p.code = code;
    p.add32(obex::kHdrConnectionId, connectionId);
    return p;
}

void paramText(std::vector<U8>& params, U8 tag, const char* text)
{
    if (text != nullptr && text[0] != '\0') {
        mapwire::putText(params, tag, text);
    }
}

// The response parameters a host reads (texts point into `params`).
void paramsReceived(MapClient* record, U8 op, const std::vector<U8>& params)
{
    MapResponseParms resp{};
    std::string mse;
    std::string db;
    std::string folderVersion;
    std::string conversationVersion;
    std::string presence;
    std::string activity;
    mapwire::findU8(params, mapwire::kNewMessage, resp.newMessage);
    mapwire::findU16(params, mapwire::kListingSize, resp.listingSize);
    const struct {
        U8 tag;
        std::string* text;
    } texts[] = {{mapwire::kMseTime, &mse},
                 {mapwire::kDatabaseIdentifier, &db},
                 {mapwire::kFolderVersionCounter, &folderVersion},
                 {mapwire::kConversationListingVersionCounter, &conversationVersion},
                 {mapwire::kPresenceText, &presence},
                 {mapwire::kLastActivity, &activity}};
    for (const auto& t : texts) {
        mapwire::findText(params, t.tag, *t.text);
    }
    auto set = [](const std::string& text, const char*& out, U16& length) {
        if (!text.empty()) {
            out = text.data();
            length = static_cast<U16>(text.size());
        }
    };
    set(mse, resp.mseTime, resp.mseTimeLen);
    set(presence, resp.presenceText, resp.presenceTextLen);
    set(activity, resp.lastActivity, resp.lastActivityLen);
    auto setBytes = [](const std::string& text, const U8*& out, U16& length) {
        if (!text.empty()) {
            out = reinterpret_cast<const U8*>(text.data());
            length = static_cast<U16>(text.size());
        }
    };
    setBytes(db, resp.databaseId, resp.databaseIdLen);
    setBytes(folderVersion, resp.folderVersionCounter, resp.folderVersionCounterLen);
    setBytes(conversationVersion, resp.conversationVersionCounter, resp.conversationVersionCounterLen);
    mapwire::findU8(params, mapwire::kPresenceAvailability, resp.presenceAvailability);
    mapwire::findU8(params, mapwire::kChatState, resp.chatState);
    MapCallbackParms parms{};
    parms.event = MAP_EVENT_PARAMS_RX;
    parms.oper = op;
    parms.resp = &resp;
    report(record, parms);
}

// Asks the host for the next piece of the pushed message and sends it; the last piece goes in the
// final PUT.
void sendPushPart(MapClient* record)
{
    Packet packet;
    U32 room = 0;
    obex::Session* session = nullptr;
    {
        Lock lock(kitMutex);
        Client* c = clientOf(record);
        if (c == nullptr || c->session == nullptr || record->currentOp != MAPOP_PUSH_MESSAGE || c->aborting) {
            return;
        }
        session = c->session;
        if (c->hasPushFirst) {
            packet = c->pushFirst;
            c->hasPushFirst = false;
        } else {
            packet = requestOf(obex::kOpPut, c->connectionId);
        }
        const size_t used = obex::encode(packet, obex::kOpPut).size() + 3;
        room = c->peerMaxPacket > used ? static_cast<U32>(c->peerMaxPacket - used) : 1;
        room = std::min(room, c->pushLeft);
    }
    std::vector<U8> piece(room);
    MapCallbackParms parms{};
    parms.event = MAP_EVENT_PUSH_DATA_REQ;
    parms.oper = MAPOP_PUSH_MESSAGE;
    parms.push.buffer = piece.data();
    parms.push.len = static_cast<U16>(room);
    report(record, parms);
    piece.resize(std::min<U32>(parms.push.len, room));
    bool last = false;
    {
        Lock lock(kitMutex);
        Client* c = clientOf(record);
        if (c == nullptr || c->session != session) {
            return;
        }
        // A host that has nothing more ends the message where it stands.
        c->pushLeft = piece.empty() ? 0 : c->pushLeft - static_cast<U32>(piece.size());
        last = c->pushLeft == 0;
    }
    packet.code = static_cast<U8>(obex::kOpPut | (last ? obex::kFinal : 0));
    packet.add(last ? obex::kHdrEndOfBody : obex::kHdrBody, piece);
    if (obex::isOpen(session)) {
        session->request(packet);
    }
}

void getAnswered(MapClient* record, const Packet& response, U8 code)
{
    const U8 op = MAP_ClientCurrentOperation(record);
    if (code != OBRC_CONTINUE && code != OBRC_SUCCESS) {
        finish(record, false, code);
        return;
    }
    if (const obex::Header* params = response.find(obex::kHdrAppParams)) {
        paramsReceived(record, op, params->data);
    }
    for (const obex::Header& h : response.headers) {
        if ((h.id != obex::kHdrBody && h.id != obex::kHdrEndOfBody) || h.data.empty()) {
            continue;
        }
        if (op == MAPOP_GET_MAS_INSTANCE_INFO) {
            Lock lock(kitMutex);
            if (Client* c = clientOf(record)) {
                c->info.append(h.data.begin(), h.data.end());
            }
            continue;
        }
        MapCallbackParms parms{};
        parms.event = MAP_EVENT_DATA_IND;
        parms.oper = op;
        parms.data.data = h.data.data();
        parms.data.len = static_cast<U16>(h.data.size());
        report(record, parms);
        Lock lock(kitMutex);
        const Client* c = clientOf(record);
        if (record->currentOp != op || c == nullptr || c->aborting) {
            return; // the host aborted the transfer meanwhile
        }
    }
    if (code == OBRC_CONTINUE) {
        {
            Lock lock(kitMutex);
            if (Client* c = clientOf(record)) {
                c->awaitingContinue = true;
            }
        }
        report(record, MAP_EVENT_CONTINUE, op);
        return;
    }
    if (op == MAPOP_GET_MAS_INSTANCE_INFO) {
        std::string info;
        {
            Lock lock(kitMutex);
            if (Client* c = clientOf(record)) {
                info = c->info.substr(0, 199);
            }
        }
        MapCallbackParms parms{};
        parms.event = MAP_EVENT_INSTANCE_INFO;
        parms.oper = op;
        parms.info = info.c_str();
        report(record, parms);
    }
    finish(record, true, 0);
}

void putAnswered(MapClient* record, const Packet& response, U8 code)
{
    const U8 op = MAP_ClientCurrentOperation(record);
    if (op == MAPOP_PUSH_MESSAGE && code == OBRC_CONTINUE) {
        sendPushPart(record);
        return;
    }
    if (code != OBRC_SUCCESS) {
        finish(record, false, code);
        return;
    }
    const obex::Header* name = response.find(obex::kHdrName);
    if (op == MAPOP_PUSH_MESSAGE && name != nullptr) {
        // The handle text without its terminator.
        size_t length = name->data.size() & ~static_cast<size_t>(1);
        while (length >= 2 && name->data[length - 2] == 0 && name->data[length - 1] == 0) {
            length -= 2;
        }
        MapCallbackParms parms{};
        parms.event = MAP_EVENT_MSG_HANDLE;
        parms.oper = op;
        parms.handle = name->data.data();
        parms.handleLen = static_cast<U16>(length);
        report(record, parms);
    }
    finish(record, true, 0);
}

void responded(MapClient* record, obex::Session& session, U8 request, const Packet& response)
{
    const U8 code = static_cast<U8>(response.code & 0x7F);
    bool aborting = false;
    {
        Lock lock(kitMutex);
        Client* c = clientOf(record);
        if (c == nullptr || c->session != &session) {
            return;
        }
        aborting = c->aborting;
        if (request == obex::kOpConnect && code == OBRC_SUCCESS) {
            const obex::Header* id = response.find(obex::kHdrConnectionId);
            c->connectionId = id != nullptr ? id->value : 0;
            c->peerMaxPacket = std::max(kMinPacket, response.maxPacket);
            c->obexConnected = true;
        }
        if (request == obex::kOpDisconnect) {
            c->obexConnected = false;
        }
    }
    if (request == obex::kOpAbort) {
        finish(record, false, kLocalAbort);
        return;
    }
    if (aborting) {
        return; // the answer to the request the abort ends
    }
    switch (request) {
    case obex::kOpConnect:
    case obex::kOpSetPath:
        finish(record, code == OBRC_SUCCESS, code);
        break;
    case obex::kOpDisconnect:
        finish(record, true, 0);
        if (obex::isOpen(&session)) {
            session.close(MAP_DISC_LOCAL, 0);
        }
        break;
    case obex::kOpGet:
        getAnswered(record, response, code);
        break;
    case obex::kOpPut:
        putAnswered(record, response, code);
        break;
    default:
        break;
    }
}

void transportUp(MapClient* record, obex::Session& session)
{
    Packet connect;
    {
        Lock lock(kitMutex);
        Client* c = clientOf(record);
        if (c == nullptr || c->session != &session) {
            return;
        }
        c->connecting = false;
        connect.code = obex::kOpConnect;
        connect.maxPacket = kClientMaxPacket;
        connect.add(obex::kHdrTarget, std::vector<U8>(mapwire::kMasTarget.begin(), mapwire::kMasTarget.end()));
        if (c->sendFeatures) {
            std::vector<U8> params;
            mapwire::putU32(params, mapwire::kMapSupportedFeatures, kLocalFeatures);
            connect.add(obex::kHdrAppParams, params);
        }
    }
    report(record, MAP_EVENT_TP_CONNECTED, MAPOP_CONNECT);
    if (obex::isOpen(&session)) {
        session.request(connect);
    }
}

void transportDown(MapClient* record, obex::Session& session, U8 reason)
{
    {
        Lock lock(kitMutex);
        Client* c = clientOf(record);
        if (c == nullptr || c->session != &session) {
            return;
        }
        c->session = nullptr;
        c->connecting = false;
        c->obexConnected = false;
        c->aborting = false;
        c->awaitingContinue = false;
        c->hasPushFirst = false;
        c->info.clear();
        record->currentOp = MAPOP_NONE;
        record->goep.obc.handle.session = nullptr;
    }
    MapCallbackParms parms{};
    parms.event = MAP_EVENT_TP_DISCONNECTED;
    parms.discReason = reason;
    parms.errCode = reason == MAP_DISC_LINK_LOST ? kLinkLostHciError : 0;
    report(record, parms);
}

void bindEnd(Client& c)
{
    MapClient* record = c.record;
    c.end.onTransportUp = [record](obex::Session& s) { transportUp(record, s); };
    c.end.onTransportDown = [record](obex::Session& s, U8 reason) { transportDown(record, s, reason); };
    c.end.onResponse = [record](obex::Session& s, U8 request, const Packet& response) {
        responded(record, s, request, response);
    };
}

// The connection attempt's SDP step: the phone's MAS records, the host's choice, the transport.
void sdpAnswered(MapClient* record, U32 attempt)
{
    BD_ADDR remote{};
    {
        Lock lock(kitMutex);
        Client* c = clientOf(record);
        if (c == nullptr || c->attempt != attempt || !c->connecting) {
            return;
        }
        remote = c->remote;
    }
    std::vector<mapwire::MasRecord> found;
    if (!mapwire::queryMasRecords(remote.addr, found)) {
        found.clear();
    }
    std::vector<MapSdpRecord> records;
    for (const mapwire::MasRecord& r : found) {
        records.push_back(r.record);
    }
    MapCallbackParms parms{};
    parms.event = MAP_EVENT_SDP_RESULT;
    parms.oper = MAPOP_CONNECT;
    parms.sdp.count = static_cast<U8>(std::min<size_t>(records.size(), 255));
    parms.sdp.records = records.empty() ? nullptr : records.data();
    report(record, parms);
    Lock lock(kitMutex);
    Client* c = clientOf(record);
    if (c == nullptr || c->attempt != attempt || !c->connecting) {
        return;
    }
    const MapSdpRecord* chosen = parms.sdp.selected;
    if (chosen == nullptr || records.empty() || chosen < records.data() || chosen >= records.data() + records.size()) {
        c->connecting = false;
        record->currentOp = MAPOP_NONE;
        obex::later([record] {
            MapCallbackParms down{};
            down.event = MAP_EVENT_TP_DISCONNECTED;
            down.discReason = MAP_DISC_SDP_FAILED;
            report(record, down);
        });
        return;
    }
    const mapwire::MasRecord& r = found[static_cast<size_t>(chosen - records.data())];
    record->masInstanceId = r.record.masInstanceId;
    record->remoteFeatures = r.record.supportedFeatures;
    c->sendFeatures = r.hasFeatures;
    c->session = obex::open(remote, r.service, &c->end);
    record->goep.obc.handle.session = c->session;
}

// The shared checks of an operation: an OBEX connection and no other operation out. On success
// the operation is the client's current one.
BtStatus begin(MapClient* record, const char* name, U8 op, Client*& c)
{
    recordCall(name);
    c = clientOf(record);
    if (c == nullptr) {
        return BT_STATUS_INVALID_PARM;
    }
    if (c->session == nullptr || !c->obexConnected) {
        return OB_STATUS_NO_CONNECT;
    }
    if (record->currentOp != MAPOP_NONE) {
        return BT_STATUS_IN_PROGRESS;
    }
    record->currentOp = op;
    return BT_STATUS_PENDING;
}

// An operation as one request: `build` fills the packet for the client.
template <typename Build>
BtStatus operation(MapClient* record, const char* name, U8 op, bool argumentsValid, Build build)
{
    Lock lock(kitMutex);
    if (!argumentsValid) {
        recordCall(name);
        return BT_STATUS_INVALID_PARM;
    }
    Client* c = nullptr;
    const BtStatus status = begin(record, name, op, c);
    if (status == BT_STATUS_PENDING) {
        post(record, build(*c));
    }
    return status;
}

// A PUT that carries application parameters and the filler body.
Packet putOf(const Client& c, const char* type, const std::vector<U8>& params, const U8* name)
{
    Packet put = requestOf(obex::kOpPut | obex::kFinal, c.connectionId);
    put.add(obex::kHdrType, textBytes(type));
    if (name != nullptr) {
        put.add(obex::kHdrName, unicodeOf(name));
    }
    if (!params.empty()) {
        put.add(obex::kHdrAppParams, params);
    }
    put.add(obex::kHdrEndOfBody, {mapwire::kFiller});
    return put;
}

Packet getOf(const Client& c, const char* type, const std::vector<U8>& params, const U8* name, bool withName)
{
    Packet get = requestOf(obex::kOpGet | obex::kFinal, c.connectionId);
    get.add(obex::kHdrType, textBytes(type));
    if (withName) {
        get.add(obex::kHdrName, unicodeOf(name));
    }
    if (!params.empty()) {
        get.add(obex::kHdrAppParams, params);
    }
    return get;
}

// The server end of a notification server: the phone's MNS client's CONNECT, its event reports
// (PUTs) and its DISCONNECT.
void serverRequested(MapServer* record, obex::Session& session, const Packet& request)
{
    Packet response;
    response.code = OBRC_SUCCESS | obex::kFinal;
    switch (request.code) {
    case obex::kOpConnect: {
        const obex::Header* target = request.find(obex::kHdrTarget);
        if (target == nullptr ||
            target->data != std::vector<U8>(mapwire::kMnsTarget.begin(), mapwire::kMnsTarget.end())) {
            response.code = OBRC_SERVICE_UNAVAILABLE | obex::kFinal;
            session.respond(response);
            return;
        }
        response.maxPacket = kClientMaxPacket;
        response.add32(obex::kHdrConnectionId, 1);
        response.add(obex::kHdrWho, target->data);
        session.respond(response);
        reportServer(record, MAP_EVENT_COMPLETE, MAPOP_SERVER_CONNECT);
        return;
    }
    case obex::kOpDisconnect:
        session.respond(response);
        reportServer(record, MAP_EVENT_COMPLETE, MAPOP_SERVER_DISCONNECT);
        return;
    case obex::kOpAbort:
        session.respond(response);
        {
            Lock lock(kitMutex);
            if (Server* s = serverOf(record)) {
                s->reporting = false;
            }
        }
        reportServer(record, MAP_EVENT_ABORTED, MAPOP_SEND_EVENT);
        return;
    case obex::kOpPut:
    case obex::kOpPut | obex::kFinal:
        break;
    default:
        response.code = OBRC_BAD_REQUEST | obex::kFinal;
        session.respond(response);
        return;
    }
    U8 masInstanceId = 0;
    const obex::Header* params = request.find(obex::kHdrAppParams);
    if (request.find(obex::kHdrType) != nullptr && params != nullptr &&
        mapwire::findU8(params->data, mapwire::kMasInstanceId, masInstanceId)) {
        {
            Lock lock(kitMutex);
            if (Server* s = serverOf(record)) {
                s->reporting = true;
            }
        }
        MapCallbackParms parms{};
        parms.event = MAP_EVENT_PARAMS_RX;
        parms.oper = MAPOP_SEND_EVENT;
        parms.server = record;
        parms.masInstanceId = masInstanceId;
        if (record->callback != nullptr) {
            record->callback(&parms);
        }
    }
    for (const obex::Header& h : request.headers) {
        if ((h.id == obex::kHdrBody || h.id == obex::kHdrEndOfBody) && !h.data.empty()) {
            MapCallbackParms parms{};
            parms.event = MAP_EVENT_DATA_IND;
            parms.oper = MAPOP_SEND_EVENT;
            parms.server = record;
            parms.data.data = h.data.data();
            parms.data.len = static_cast<U16>(h.data.size());
            if (record->callback != nullptr) {
                record->callback(&parms);
            }
        }
    }
    if ((request.code & obex::kFinal) == 0) {
        response.code = OBRC_CONTINUE | obex::kFinal;
        session.respond(response);
        return;
    }
    {
        Lock lock(kitMutex);
        if (Server* s = serverOf(record)) {
            s->reporting = false;
        }
    }
    session.respond(response);
    reportServer(record, MAP_EVENT_COMPLETE, MAPOP_SEND_EVENT);
}

void bindServerEnd(Server& s)
{
    MapServer* record = s.record;
    s.end.onTransportUp = [record](obex::Session& session) {
        {
            Lock lock(kitMutex);
            Server* server = serverOf(record);
            if (server == nullptr) {
                return;
            }
            server->session = &session;
            record->goep.obs.handle.session = &session;
        }
        reportServer(record, MAP_EVENT_SERVER_TP_CONNECTED, MAPOP_NONE);
    };
    s.end.onRequest = [record](obex::Session& session, const Packet& request) {
        serverRequested(record, session, request);
    };
    s.end.onTransportDown = [record](obex::Session& session) {
        {
            Lock lock(kitMutex);
            Server* server = serverOf(record);
            if (server == nullptr || server->session != &session) {
                return;
            }
            server->session = nullptr;
            server->reporting = false;
            record->goep.obs.handle.session = nullptr;
        }
        reportServer(record, MAP_EVENT_SERVER_TP_DISCONNECTED, MAPOP_NONE);
    };
}

} // namespace
} // namespace stackkit::mapkit

namespace stackkit::mapwire {

MapClient* clientOfSession(const obex::Session* session)
{
    mapkit::Lock lock(mapkit::kitMutex);
    for (const auto& [record, c] : mapkit::clients) {
        if (c->session == session) {
            return record;
        }
    }
    return nullptr;
}

obex::ServerEnd* notifyEnd(MapServer* server)
{
    mapkit::Lock lock(mapkit::kitMutex);
    mapkit::Server* s = mapkit::serverOf(server);
    return s != nullptr ? &s->end : nullptr;
}

std::vector<MapServer*> notifyServers()
{
    mapkit::Lock lock(mapkit::kitMutex);
    std::vector<MapServer*> out;
    for (const auto& entry : mapkit::servers) {
        out.push_back(entry.first);
    }
    return out;
}

void notePauseBaseline()
{
    mapkit::Lock lock(mapkit::kitMutex);
    mapkit::pausesBefore = STACKKIT_CallCount("OBEX_PauseRxFlow");
}

bool notifyConnected(MapServer* server)
{
    mapkit::Lock lock(mapkit::kitMutex);
    const mapkit::Server* s = mapkit::serverOf(server);
    return s != nullptr && s->session != nullptr;
}

} // namespace stackkit::mapwire

using namespace stackkit;
namespace mk = stackkit::mapkit;
namespace mw = stackkit::mapwire;

extern "C" {

BtStatus MAP_Init(void)
{
    recordCall("MAP_Init");
    return BT_STATUS_SUCCESS;
}

BtStatus MAP_RegisterClientEx(MapClient* client, const MapRegistration* registration)
{
    recordCall("MAP_RegisterClientEx");
    mk::Lock lock(mk::kitMutex);
    if (client == nullptr || registration == nullptr || registration->callback == nullptr) {
        return BT_STATUS_INVALID_PARM;
    }
    if (mk::clientOf(client) != nullptr) {
        return BT_STATUS_IN_PROGRESS;
    }
    std::memset(client, 0, sizeof *client);
    InitializeListHead(&client->notifyNode);
    client->callback = registration->callback;
    client->context = registration->context;
    client->masInstanceId = 0xFF;
    auto c = std::make_unique<mk::Client>();
    c->record = client;
    mk::bindEnd(*c);
    mk::clients[client] = std::move(c);
    return BT_STATUS_SUCCESS;
}

BtStatus MAP_DeregisterClient(MapClient* client)
{
    recordCall("MAP_DeregisterClient");
    mk::Lock lock(mk::kitMutex);
    mk::Client* c = mk::clientOf(client);
    if (c == nullptr) {
        return BT_STATUS_INVALID_PARM;
    }
    if (c->session != nullptr || c->connecting) {
        return BT_STATUS_IN_PROGRESS;
    }
    RemoveEntryList(&client->notifyNode);
    mk::clients.erase(client);
    return BT_STATUS_SUCCESS;
}

BtStatus MAP_ClientRegisterNotifyExEx(MapServer* server, const MapRegistration* registration, U8)
{
    recordCall("MAP_ClientRegisterNotifyExEx");
    mk::Lock lock(mk::kitMutex);
    if (server == nullptr || registration == nullptr || registration->callback == nullptr) {
        return BT_STATUS_INVALID_PARM;
    }
    if (mk::serverOf(server) != nullptr) {
        return BT_STATUS_IN_PROGRESS;
    }
    std::memset(server, 0, sizeof *server);
    InitializeListHead(&server->masClients);
    server->callback = registration->callback;
    server->context = registration->context;
    auto s = std::make_unique<mk::Server>();
    s->record = server;
    mk::bindServerEnd(*s);
    mk::servers[server] = std::move(s);
    return BT_STATUS_SUCCESS;
}

BtStatus MAP_ClientDeregisterNotify(MapServer* server)
{
    recordCall("MAP_ClientDeregisterNotify");
    mk::Lock lock(mk::kitMutex);
    const mk::Server* s = mk::serverOf(server);
    if (s == nullptr) {
        return BT_STATUS_INVALID_PARM;
    }
    if (s->session != nullptr) {
        return BT_STATUS_IN_PROGRESS;
    }
    while (!IsListEmpty(&server->masClients)) {
        RemoveHeadList(&server->masClients);
    }
    mk::servers.erase(server);
    return BT_STATUS_SUCCESS;
}

BtStatus MAP_ClientSetNotify(MapClient* client, MapServer* server)
{
    recordCall("MAP_ClientSetNotify");
    mk::Lock lock(mk::kitMutex);
    if (mk::clientOf(client) == nullptr || mk::serverOf(server) == nullptr) {
        return BT_STATUS_INVALID_PARM;
    }
    RemoveEntryList(&client->notifyNode);
    InsertTailList(&server->masClients, &client->notifyNode);
    client->notify = server;
    return BT_STATUS_SUCCESS;
}

BtStatus MAP_ClientConnect(MapClient* client, const MapTpAddr* target)
{
    recordCall("MAP_ClientConnect");
    mk::Lock lock(mk::kitMutex);
    mk::Client* c = mk::clientOf(client);
    if (c == nullptr || target == nullptr) {
        return BT_STATUS_INVALID_PARM;
    }
    if (c->session != nullptr || c->connecting || client->currentOp != MAPOP_NONE) {
        return BT_STATUS_IN_PROGRESS;
    }
    client->currentOp = MAPOP_CONNECT;
    c->connecting = true;
    c->remote = target->addr;
    const U32 attempt = ++c->attempt;
    obex::later([client, attempt] { mk::sdpAnswered(client, attempt); });
    return BT_STATUS_PENDING;
}

BtStatus MAP_ClientDisconnect(MapClient* client)
{
    return mk::operation(client, "MAP_ClientDisconnect", MAPOP_DISCONNECT, true,
                         [](const mk::Client& c) { return mk::requestOf(obex::kOpDisconnect, c.connectionId); });
}

BtStatus MAP_ClientTpDisconnect(MapClient* client)
{
    recordCall("MAP_ClientTpDisconnect");
    mk::Lock lock(mk::kitMutex);
    mk::Client* c = mk::clientOf(client);
    if (c == nullptr) {
        return BT_STATUS_INVALID_PARM;
    }
    if (c->session != nullptr) {
        obex::later([session = c->session] {
            if (obex::isOpen(session)) {
                session->close(MAP_DISC_LOCAL, 0);
            }
        });
        return BT_STATUS_PENDING;
    }
    if (c->connecting) {
        // The SDP step is under way: the attempt ends before a transport is opened.
        ++c->attempt;
        c->connecting = false;
        client->currentOp = MAPOP_NONE;
        obex::later([client] {
            MapCallbackParms down{};
            down.event = MAP_EVENT_TP_DISCONNECTED;
            down.discReason = MAP_DISC_LOCAL;
            mk::report(client, down);
        });
        return BT_STATUS_PENDING;
    }
    return OB_STATUS_NO_CONNECT;
}

BtStatus MAP_ClientAbort(MapClient* client)
{
    recordCall("MAP_ClientAbort");
    mk::Lock lock(mk::kitMutex);
    mk::Client* c = mk::clientOf(client);
    if (c == nullptr) {
        return BT_STATUS_INVALID_PARM;
    }
    const U8 op = client->currentOp;
    if (c->session == nullptr || !c->obexConnected || c->aborting || op == MAPOP_NONE || op == MAPOP_CONNECT ||
        op == MAPOP_DISCONNECT) {
        return BT_STATUS_FAILED;
    }
    // What the phone had still to send is dropped; its answer to the ABORT comes in, paused or not.
    c->aborting = true;
    c->awaitingContinue = false;
    obex::later([session = c->session, id = c->connectionId] {
        if (!obex::isOpen(session)) {
            return;
        }
        session->dropHeld();
        session->rxPaused = false;
        session->request(mk::requestOf(obex::kOpAbort, id));
    });
    return BT_STATUS_PENDING;
}

U8 MAP_ClientCurrentOperation(MapClient* client)
{
    mk::Lock lock(mk::kitMutex);
    return mk::clientOf(client) == nullptr ? MAPOP_NONE : client->currentOp;
}

BtStatus MAP_ClientContinue(MapClient* client)
{
    recordCall("MAP_ClientContinue");
    mk::Lock lock(mk::kitMutex);
    mk::Client* c = mk::clientOf(client);
    if (c == nullptr) {
        return BT_STATUS_INVALID_PARM;
    }
    if (!c->awaitingContinue || c->aborting) {
        return BT_STATUS_FAILED;
    }
    c->awaitingContinue = false;
    mk::post(client, mk::requestOf(obex::kOpGet | obex::kFinal, c->connectionId));
    return BT_STATUS_SUCCESS;
}

BtStatus MAP_RegisterNotification(MapClient* client, BOOL on)
{
    return mk::operation(client, "MAP_RegisterNotification", MAPOP_REGISTER_NOTIFICATION, true,
                         [on](const mk::Client& c) {
                             std::vector<U8> params;
                             mw::putU8(params, mw::kNotificationStatus, on ? 1 : 0);
                             return mk::putOf(c, mw::kTypeNotificationRegistration, params, nullptr);
                         });
}

BtStatus MAP_SetFolder(MapClient* client, const MapSetFolderParms* parms)
{
    return mk::operation(client, "MAP_SetFolder", MAPOP_SET_FOLDER, parms != nullptr, [parms](const mk::Client& c) {
        obex::Packet setPath = mk::requestOf(obex::kOpSetPath, c.connectionId);
        setPath.flags = static_cast<U8>(obex::kSetPathNoCreate | (parms->goUp && !parms->root ? obex::kSetPathBackup : 0));
        if (parms->root) {
            setPath.add(obex::kHdrName, {}); // an empty name goes to the root
        } else if (parms->name != nullptr) {
            setPath.add(obex::kHdrName, mk::unicodeOf(parms->name));
        }
        return setPath;
    });
}

BtStatus MAP_GetMasInstanceInfo(MapClient* client, U8 masInstanceId)
{
    return mk::operation(client, "MAP_GetMasInstanceInfo", MAPOP_GET_MAS_INSTANCE_INFO, true,
                         [masInstanceId](const mk::Client& c) {
                             std::vector<U8> params;
                             mw::putU8(params, mw::kMasInstanceId, masInstanceId);
                             return mk::getOf(c, mw::kTypeInstanceInfo, params, nullptr, false);
                         });
}

BtStatus MAP_GetFolderListing(MapClient* client, const MapFolderListingParms* parms)
{
    return mk::operation(client, "MAP_GetFolderListing", MAPOP_GET_FOLDER_LISTING, parms != nullptr,
                         [parms](const mk::Client& c) {
                             std::vector<U8> params;
                             mw::putU16(params, mw::kMaxListCount, parms->maxListCount);
                             mw::putU16(params, mw::kListStartOffset, parms->listStartOffset);
                             return mk::getOf(c, mw::kTypeFolderListing, params, nullptr, false);
                         });
}

BtStatus MAP_UpdateInbox(MapClient* client)
{
    return mk::operation(client, "MAP_UpdateInbox", MAPOP_UPDATE_INBOX, true, [](const mk::Client& c) {
        return mk::putOf(c, mw::kTypeMessageUpdate, {}, nullptr);
    });
}

BtStatus MAP_SetMessageStatus(MapClient* client, const MapMessageStatusParms* parms)
{
    return mk::operation(client, "MAP_SetMessageStatus", MAPOP_SET_MESSAGE_STATUS,
                         parms != nullptr && parms->handle != nullptr, [parms](const mk::Client& c) {
                             std::vector<U8> params;
                             mw::putU8(params, mw::kStatusIndicator, parms->statusIndicator);
                             mw::putU8(params, mw::kStatusValue, parms->statusValue);
                             if (parms->extendedData != nullptr) {
                                 mw::putText(params, mw::kExtendedData, parms->extendedData);
                             }
                             return mk::putOf(c, mw::kTypeMessageStatus, params, parms->handle);
                         });
}

BtStatus MAP_GetMessagesListing(MapClient* client, const MapMessagesListingParms* parms)
{
    return mk::operation(client, "MAP_GetMessagesListing", MAPOP_GET_MESSAGES_LISTING, parms != nullptr,
                         [parms](const mk::Client& c) {
                             std::vector<U8> params;
                             mw::putU16(params, mw::kMaxListCount, parms->maxListCount);
                             mw::putU16(params, mw::kListStartOffset, parms->listStartOffset);
                             if (parms->subjectLength != 0) {
                                 mw::putU8(params, mw::kSubjectLength, parms->subjectLength);
                             }
                             if (parms->parameterMask != 0xFFFFFFFFu) {
                                 mw::putU32(params, mw::kParameterMask, parms->parameterMask);
                             }
                             if (parms->filterMessageType != 0) {
                                 mw::putU8(params, mw::kFilterMessageType, parms->filterMessageType);
                             }
                             mk::paramText(params, mw::kFilterPeriodBegin, parms->filterPeriodBegin);
                             mk::paramText(params, mw::kFilterPeriodEnd, parms->filterPeriodEnd);
                             if (parms->filterReadStatus != 255) {
                                 mw::putU8(params, mw::kFilterReadStatus, parms->filterReadStatus);
                             }
                             mk::paramText(params, mw::kFilterRecipient, parms->filterRecipient);
                             mk::paramText(params, mw::kFilterOriginator, parms->filterOriginator);
                             if (parms->filterPriority != 255) {
                                 mw::putU8(params, mw::kFilterPriority, parms->filterPriority);
                             }
                             mk::paramText(params, mw::kConversationId, parms->conversationId);
                             mk::paramText(params, mw::kFilterMessageHandle, parms->filterMessageHandle);
                             // A conversation or a message handle selects across folders: no name.
                             const bool across =
                                 (parms->conversationId != nullptr && parms->conversationId[0] != '\0') ||
                                 (parms->filterMessageHandle != nullptr && parms->filterMessageHandle[0] != '\0');
                             return mk::getOf(c, mw::kTypeMessagesListing, params, across ? nullptr : parms->folder,
                                              true);
                         });
}

BtStatus MAP_GetMessage(MapClient* client, const MapGetMessageParms* parms)
{
    return mk::operation(client, "MAP_GetMessage", MAPOP_GET_MESSAGE, parms != nullptr && parms->handle != nullptr,
                         [parms](const mk::Client& c) {
                             std::vector<U8> params;
                             mw::putU8(params, mw::kAttachment, parms->attachment);
                             mw::putU8(params, mw::kCharset, parms->charset);
                             mw::putU8(params, mw::kFractionRequest, parms->fractionRequest);
                             return mk::getOf(c, mw::kTypeMessage, params, parms->handle, true);
                         });
}

BtStatus MAP_PushMessage(MapClient* client, const MapPushMessageParms* parms)
{
    mk::Lock lock(mk::kitMutex);
    if (parms == nullptr || parms->length == 0) {
        recordCall("MAP_PushMessage");
        return BT_STATUS_INVALID_PARM;
    }
    mk::Client* c = nullptr;
    const BtStatus status = mk::begin(client, "MAP_PushMessage", MAPOP_PUSH_MESSAGE, c);
    if (status != BT_STATUS_PENDING) {
        return status;
    }
    obex::Packet put = mk::requestOf(obex::kOpPut, c->connectionId);
    put.add(obex::kHdrType, mk::textBytes(mw::kTypeMessage));
    put.add(obex::kHdrName, mk::unicodeOf(parms->folder));
    std::vector<U8> params;
    mw::putU8(params, mw::kCharset, parms->charset);
    mw::putU8(params, mw::kTransparent, parms->transparent);
    mw::putU8(params, mw::kRetry, parms->retry);
    mk::paramText(params, mw::kConversationId, parms->conversationId);
    if (parms->messageHandle != nullptr) {
        mw::putText(params, mw::kMessageHandle, parms->messageHandle);
        mw::putU8(params, mw::kAttachment, static_cast<U8>(parms->attachment != 0 ? 1 : 0));
        mw::putU8(params, mw::kModifyText, parms->modifyText);
    }
    put.add(obex::kHdrAppParams, params);
    put.add32(obex::kHdrLength, parms->length);
    c->pushFirst = put;
    c->hasPushFirst = true;
    c->pushLeft = parms->length;
    obex::later([client] { mk::sendPushPart(client); });
    return status;
}

BtStatus MAP_SetNotificationFilter(MapClient* client, U32 mask)
{
    return mk::operation(client, "MAP_SetNotificationFilter", MAPOP_SET_NOTIFICATION_FILTER, true,
                         [mask](const mk::Client& c) {
                             std::vector<U8> params;
                             mw::putU32(params, mw::kNotificationFilterMask, mask);
                             return mk::putOf(c, mw::kTypeNotificationFilter, params, nullptr);
                         });
}

BtStatus MAP_GetOwnerStatus(MapClient* client, const char* conversationId)
{
    return mk::operation(client, "MAP_GetOwnerStatus", MAPOP_GET_OWNER_STATUS, true,
                         [conversationId](const mk::Client& c) {
                             std::vector<U8> params;
                             mk::paramText(params, mw::kConversationId, conversationId);
                             return mk::getOf(c, mw::kTypeOwnerStatus, params, nullptr, false);
                         });
}

BtStatus MAP_SetOwnerStatus(MapClient* client, const MapOwnerStatusParms* parms)
{
    return mk::operation(client, "MAP_SetOwnerStatus", MAPOP_SET_OWNER_STATUS, parms != nullptr,
                         [parms](const mk::Client& c) {
                             std::vector<U8> params;
                             mw::putU8(params, mw::kPresenceAvailability, parms->presenceAvailability);
                             mk::paramText(params, mw::kPresenceText, parms->presenceText);
                             mk::paramText(params, mw::kLastActivity, parms->lastActivity);
                             mw::putU8(params, mw::kChatState, parms->chatState);
                             mk::paramText(params, mw::kConversationId, parms->conversationId);
                             return mk::putOf(c, mw::kTypeOwnerStatus, params, nullptr);
                         });
}

BtStatus MAP_GetConversationListing(MapClient* client, const MapConversationListingParms* parms)
{
    return mk::operation(client, "MAP_GetConversationListing", MAPOP_GET_CONVERSATION_LISTING, parms != nullptr,
                         [parms](const mk::Client& c) {
                             std::vector<U8> params;
                             mw::putU16(params, mw::kMaxListCount, parms->maxListCount);
                             mw::putU16(params, mw::kListStartOffset, parms->listStartOffset);
                             if (parms->convParameterMask != 0xFFFFFFFFu) {
                                 mw::putU32(params, mw::kConvParameterMask, parms->convParameterMask);
                             }
                             mk::paramText(params, mw::kFilterLastActivityBegin, parms->filterLastActivityBegin);
                             mk::paramText(params, mw::kFilterLastActivityEnd, parms->filterLastActivityEnd);
                             if (parms->filterReadStatus != 255) {
                                 mw::putU8(params, mw::kFilterReadStatus, parms->filterReadStatus);
                             }
                             mk::paramText(params, mw::kFilterRecipient, parms->filterRecipient);
                             // Always given: an empty text asks for every conversation.
                             mw::putText(params, mw::kConversationId,
                                         parms->conversationId != nullptr ? parms->conversationId : "");
                             return mk::getOf(c, mw::kTypeConversationListing, params, nullptr, false);
                         });
}

ListEntry* _RemoveHeadList(ListEntry* head)
{
    mk::Lock lock(mk::kitMutex);
    ListEntry* entry = RemoveHeadList(head);
    InitializeListHead(entry);
    return entry;
}

U32 STACKKIT_MapPauseCount(void)
{
    mk::Lock lock(mk::kitMutex);
    return STACKKIT_CallCount("OBEX_PauseRxFlow") - mk::pausesBefore;
}

BOOL STACKKIT_MapPausedNow(void)
{
    // The sessions' lock first, as in a stack pass.
    obex::Lock sessions;
    mk::Lock lock(mk::kitMutex);
    for (const auto& entry : mk::clients) {
        const obex::Session* session = entry.second->session;
        if (session != nullptr && obex::isOpen(session) && session->rxPaused) {
            return TRUE;
        }
    }
    return FALSE;
}

} // extern "C"
