// The transports between OBEX clients and servers inside the kit, and the receive flow control
// of a GOEP client: a response goes into the client's receive buffers and is handed to the
// client in a later pass unless its flow is paused.

#include "kit_record.h"
#include "obex_session.h"

#include <stackkit/kit_control.h>
#include <stackkit/osapi.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>

namespace stackkit::obex {
namespace {

// Owns the open sessions; other code holds plain pointers and asks isOpen before it follows them.
// A listener is found by address and service together, so one phone can offer several services.
struct Registry {
    std::vector<std::unique_ptr<Session>> sessions;
    std::map<std::pair<std::array<U8, 6>, U16>, Listener> listeners;
    U8 latestHciError = 0;
};

Registry registry;
// Guards `pending` alone, so later can queue work without relying on the stack lock.
std::mutex laterMutex;
std::deque<std::function<void()>> pending;

// Each posted pass runs one piece of work, which keeps the order of posting. The queue may be
// empty because resetSessions clears it without taking back the passes already posted.
void runLater(void*)
{
    std::function<void()> work;
    {
        std::lock_guard<std::mutex> lock(laterMutex);
        if (pending.empty()) {
            return;
        }
        work = std::move(pending.front());
        pending.pop_front();
    }
    // Runs with the mutex released: work often calls later itself, which would deadlock on a mutex
    // that isn't recursive.
    work();
}

std::array<U8, 6> keyOf(const U8 address[6])
{
    std::array<U8, 6> key{};
    std::memcpy(key.data(), address, key.size());
    return key;
}

// GET and PUT carry the final bit only on their last packet.
U8 requestOf(U8 code)
{
    // GET comes as 0x03 or 0x83 and both give 0x03. SETPATH's 0x85 and ABORT's 0xFF stay whole, as
    // their constants include the high bit.
    const U8 plain = static_cast<U8>(code & 0x7F);
    return plain == kOpGet || plain == kOpPut ? plain : code;
}

// Takes the session out of the registry; the caller keeps it alive while it tells the ends.
std::unique_ptr<Session> detach(Session* session)
{
    // Null when the session is no longer registered. From here on isOpen is false for it, so work
    // still queued for it does nothing.
    auto& all = registry.sessions;
    auto found = std::find_if(all.begin(), all.end(), [&](const auto& s) { return s.get() == session; });
    if (found == all.end()) {
        return nullptr;
    }
    std::unique_ptr<Session> owned = std::move(*found);
    all.erase(found);
    return owned;
}

// The conditions are tested again for each response because onResponse may pause the flow, drop
// what is held or end the session.
void drain(Session* session)
{
    while (isOpen(session) && !session->rxPaused && !session->held.empty()) {
        const auto [request, bytes] = std::move(session->held.front());
        // Removed before the client is called, so a dropHeld from inside onResponse cannot touch
        // the response being delivered.
        session->held.pop_front();
        Packet packet;
        if (decode(bytes, request, packet)) {
            session->client->onResponse(*session, request, packet);
        }
    }
}

} // namespace

Lock::Lock()
{
    OS_LockStack();
}

Lock::~Lock()
{
    OS_UnlockStack();
}

void later(std::function<void()> work)
{
    {
        std::lock_guard<std::mutex> lock(laterMutex);
        // Queued before the pass is posted; the other way round, the pass could find nothing and
        // the work would be left waiting.
        pending.push_back(std::move(work));
    }
    STACKKIT_PostWork(runLater, nullptr);
}

// The packet is encoded at once, so the caller need not keep it, and the server gets a copy
// decoded from the wire form.
void Session::request(const Packet& packet)
{
    const U8 opcode = requestOf(packet.code);
    lastRequest = opcode;
    std::vector<U8> bytes = encode(packet, opcode);
    later([this, opcode, bytes] {
        Packet decoded;
        if (isOpen(this) && up && decode(bytes, opcode, decoded)) {
            // Set just before the server is called, because respond takes from it the opcode its
            // answer is encoded for.
            serverRequest = opcode;
            server->onRequest(*this, decoded);
        }
    });
}

void Session::respond(const Packet& packet)
{
    // Captured now rather than in the later pass, where the server may already have taken another
    // request.
    const U8 opcode = serverRequest;
    std::vector<U8> bytes = encode(packet, opcode);
    later([this, opcode, bytes] {
        if (isOpen(this) && up) {
            // Even with the flow open, a response goes through `held`, so it can't overtake older
            // ones.
            held.emplace_back(opcode, bytes);
            drain(this);
        }
    });
}

void Session::close(U8 reason, U8 hciError)
{
    if (closing) {
        return;
    }
    // Set at once so that a second close, from either end, is ignored and the first reason stands.
    // `up` stays true until the pass, so requests and responses posted earlier still arrive.
    closing = true;
    later([this, reason, hciError] {
        if (!isOpen(this)) {
            return;
        }
        registry.latestHciError = hciError;
        up = false;
        held.clear();
        // Keeps the session alive until both ends have been told; it is destroyed when this work
        // returns.
        const std::unique_ptr<Session> owned = detach(this);
        // There is no server yet when the client closes before the pass that open posted has
        // connected it.
        if (server != nullptr) {
            server->onTransportDown(*this);
        }
        client->onTransportDown(*this, reason);
    });
}

void Session::dropHeld()
{
    held.clear();
}

void listen(const U8 address[6], U16 service, Listener listener)
{
    registry.listeners[{keyOf(address), service}] = std::move(listener);
}

void unlisten(const U8 address[6], U16 service)
{
    registry.listeners.erase({keyOf(address), service});
}

Session* open(const BD_ADDR& address, U16 service, ClientEnd* client)
{
    auto owned = std::make_unique<Session>();
    Session* session = owned.get();
    session->remote = address;
    session->service = service;
    session->client = client;
    registry.sessions.push_back(std::move(owned));
    // The listener is looked up in the pass, not at the call, so the client has its pointer stored
    // before any callback, and a server that starts listening in between is found.
    later([session] {
        if (!isOpen(session) || session->closing) {
            return;
        }
        auto found = registry.listeners.find({keyOf(session->remote.addr), session->service});
        U8 refusal = 254;
        if (found != registry.listeners.end()) {
            // A listener without `accept` takes every transport.
            refusal = found->second.accept ? found->second.accept() : 0;
            session->server = found->second.server;
        }
        if (refusal != 0) {
            const std::unique_ptr<Session> owned = detach(session);
            session->client->onTransportDown(*session, refusal);
            return;
        }
        session->up = true;
        if (session->server != nullptr && session->server->onTransportUp) {
            session->server->onTransportUp(*session);
        }
        // The server's callback ran first and may have led to the session being removed.
        if (isOpen(session)) {
            session->client->onTransportUp(*session);
        }
    });
    return session;
}

// Compares pointers without following them, so it can be asked about a session that is already
// destroyed, or null.
bool isOpen(const Session* session)
{
    for (const auto& s : registry.sessions) {
        if (s.get() == session) {
            return true;
        }
    }
    return false;
}

Session* sessionOf(ObexAppHandle* app)
{
    if (app == nullptr) {
        return nullptr;
    }
    auto* session = static_cast<Session*>(app->session);
    return isOpen(session) ? session : nullptr;
}

} // namespace stackkit::obex

namespace stackkit {

void setLatestHciError(U8 hciError)
{
    obex::registry.latestHciError = hciError;
}

void obexLinksLost(const U8* addr, U8 reason, U8 hciError)
{
    // A null address means every phone. Sessions already closing ignore the call and keep their
    // own reason.
    std::vector<obex::Session*> open;
    for (const auto& session : obex::registry.sessions) {
        if (addr == nullptr || std::memcmp(session->remote.addr, addr, 6) == 0) {
            open.push_back(session.get());
        }
    }
    for (obex::Session* session : open) {
        session->close(reason, hciError);
    }
}

} // namespace stackkit

namespace stackkit::obex {

// Destroys the sessions without calling their ends. The queue must go with them, since its work
// holds plain session pointers.
void resetSessions()
{
    registry.sessions.clear();
    registry.listeners.clear();
    registry.latestHciError = 0;
    std::lock_guard<std::mutex> lock(laterMutex);
    pending.clear();
}

} // namespace stackkit::obex

using namespace stackkit;

extern "C" {

ObexClientApp* GOEP_GetObexClient(GoepClientApp* client)
{
    recordCall("GOEP_GetObexClient");
    return client != nullptr ? &client->obc : nullptr;
}

ObexServerApp* GOEP_GetObexServer(GoepServerApp* server)
{
    recordCall("GOEP_GetObexServer");
    return server != nullptr ? &server->obs : nullptr;
}

BtStatus GOEP_ClientGetTpConnInfo(GoepClientApp* client, ObexTpConnInfo* info)
{
    recordCall("GOEP_ClientGetTpConnInfo");
    return client != nullptr && OBEX_GetTpConnInfo(&client->obc.handle, info) ? BT_STATUS_SUCCESS
                                                                              : BT_STATUS_FAILED;
}

BOOL OBEX_GetTpConnInfo(ObexAppHandle* app, ObexTpConnInfo* info)
{
    recordCall("OBEX_GetTpConnInfo");
    obex::Lock lock;
    const obex::Session* session = obex::sessionOf(app);
    if (session == nullptr || !session->up || info == nullptr) {
        return FALSE;
    }
    info->remote = session->remote;
    info->remoteType = 0; // BR/EDR: the kit's transports run over a phone's ACL link
    return TRUE;
}

BOOL OBEX_IsRxFlowAvailable(ObexAppHandle* app)
{
    recordCall("OBEX_IsRxFlowAvailable");
    obex::Lock lock;
    const obex::Session* session = obex::sessionOf(app);
    // Tells whether the transport is up; a paused flow still gives TRUE.
    return session != nullptr && session->up ? TRUE : FALSE;
}

ObStatus OBEX_PauseRxFlow(ObexAppHandle* app)
{
    recordCall("OBEX_PauseRxFlow");
    obex::Lock lock;
    obex::Session* session = obex::sessionOf(app);
    if (session == nullptr) {
        return OB_STATUS_NO_CONNECT;
    }
    session->rxPaused = true;
    return OB_STATUS_SUCCESS;
}

ObStatus OBEX_ResumeRxFlow(ObexAppHandle* app)
{
    recordCall("OBEX_ResumeRxFlow");
    obex::Lock lock;
    obex::Session* session = obex::sessionOf(app);
    if (session == nullptr) {
        return OB_STATUS_NO_CONNECT;
    }
    session->rxPaused = false;
    // Held responses are handed over in a later pass, so the client's callbacks don't run inside
    // its own call to resume.
    obex::later([session] {
        obex::drain(session);
        if (obex::isOpen(session) && session->client->onRxResumed) {
            session->client->onRxResumed(*session);
        }
    });
    return OB_STATUS_SUCCESS;
}

U8 ME_GetLatestHciErrCode(void)
{
    recordCall("ME_GetLatestHciErrCode");
    obex::Lock lock;
    return obex::registry.latestHciError;
}

} // extern "C"
