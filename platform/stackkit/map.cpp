// The kit's MAP client and notification server with the scripted phone behind them. A host call
// checks its arguments and the client's state under the MAP lock and queues what the phone does on
// the client's step list; each stack pass runs one step of a client, outside the lock, so that the
// host's callback may call the kit again. A client's transport to a MAS instance, and the phone's
// MNS connection to a notification server, are sessions of the OBEX base: a paused receive flow
// of the client's session holds its steps back until the host resumes it. The sessions belong to
// the stack passes: a host call, which may hold its own locks, leaves its session work to a pass.

#include "kit_record.h"
#include "obex_session.h"

#include <stackkit/kit_control.h>
#include <stackkit/map_control.h>

#include <cstdio>
#include <cstring>
#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <vector>

namespace stackkit::mapkit
{
namespace
{

// OBEX response codes are used here without the final bit 0x80: Not Found, 0xC4 on the air, is
// 0x44.
constexpr U8 kObexNotFound = 0x44;
constexpr U8 kObexBadRequest = 0x40;
// Lies outside the range of a U8, so no operation or response code, 0 included, can be mistaken
// for "nothing scripted".
constexpr U32 kNoScript = 0xFFFF;
// The service numbers the phone's MAS instances (each of its own, as its own RFCOMM channel would
// be) and the head unit's notification servers listen under.
constexpr U16 kMnsService = 0x1133;
// Each instance gets a service number of its own: instance 3 listens under 0xC003. An id is at
// most 0xFF, so the numbers never meet kMnsService.
U16 masService(U8 masInstanceId)
{
    return static_cast<U16>(0xC000 | masInstanceId);
}

// Gives the address as a value that a queued lambda can own after the phone it came from is gone.
BD_ADDR deviceOf(const U8* addr)
{
    BD_ADDR device{};
    std::memcpy(device.addr, addr, 6);
    return device;
}

// What the test scripted for one MAS instance. Texts with a `has` flag distinguish an absent
// parameter from an empty one. The three script fields refuseConnect, abortOp and stallOp work
// once: whoever acts on one sets it back to kNoScript.
struct Instance {
    MapSdpRecord record{};
    // Keyed by kind and name: "F:" with a folder path for its folder listing, "L:" with a folder
    // path for its message listing, "M:" with a handle for a message, and plain "C:" for the
    // conversation listing.
    std::map<std::string, std::string> objects;
    std::string info;
    U8 newMessage = 0;
    U16 listingSize = 0;
    std::string mseTime;
    bool hasMseTime = false;
    std::string databaseId;
    bool hasDatabaseId = false;
    U8 availability = 0;
    std::string presenceText;
    std::string lastActivity;
    bool hasLastActivity = false;
    U8 chatState = 0;
    U32 refuseConnect = kNoScript;
    U32 abortOp = kNoScript;
    U8 abortCode = 0;
    U32 stallOp = kNoScript;
};

// One simulated phone, shared by the clients connected to it: they write to one request log and
// share one notification connection, which exists for the phone and not per client.
struct Phone {
    U8 addr[6]{};
    std::vector<Instance> instances;
    std::vector<std::string> requests;
    std::string pushed;
    // The clients that switched notifications on. The first one to do so brings up the MNS
    // connection, and when the last one leaves the connection is dropped.
    std::set<MapClient*> registered;
    // The server the phone's MNS client goes to. It is set as soon as the connection is started,
    // before the transport is up, and cleared as soon as it is given up.
    MapServer* mns = nullptr;
    bool misroute = false;
    U32 nextHandle = 1;
};

// A registered client and what the kit knows of its connection.
struct ClientSim {
    Phone* phone = nullptr;
    // 0xFF until MAP_ClientConnect has settled on an instance.
    U8 masInstanceId = 0xFF;
    // True from the transport's arrival until transportDown. Operations are accepted only in
    // between.
    bool up = false;
    // The current folder, one element per level; empty is the root.
    std::vector<std::string> path;
    std::deque<std::function<void()>> steps;
    // True while a pass for this client is posted and has not begun, which keeps it to one posted
    // pass at a time.
    bool scheduled = false;
    std::string pushBuffer;
    U32 pushLength = 0;
    // Raised when the connection ends, when an operation is aborted and on a reset. A step carries
    // the number it was queued under and does nothing once the two differ; see laterStep.
    U32 generation = 0;
    obex::Session* session = nullptr; // the transport to the instance, while it is the client's
    obex::ClientEnd end;
};

// A notification server's side of the phone's MNS connection.
struct ServerLink {
    bool connected = false;
    obex::Session* session = nullptr;
    obex::ServerEnd end;      // the server's end: reports come as the phone's steps
    obex::ClientEnd phoneEnd; // the phone's MNS client
};

// The state of the whole MAP side, guarded by kitMutex. Clients and servers are keyed by the
// host's own pointers, so a pointer can be checked against the maps before it is followed. The
// entries of a std::map do not move, which lets the OBEX base keep pointers to the ends stored
// inside them.
struct Kit {
    std::map<MapClient*, ClientSim> clients;
    std::set<MapServer*> servers;
    std::map<MapServer*, ServerLink> links;
    std::deque<Phone> phones; // the phones stay where they are while more are added
    U16 chunkSize = 256;
    U32 pausesBefore = 0; // the pause calls before the last reset
    std::deque<std::function<void()>> serverSteps;
};

// The phone's MAS instances answer on the transport as the kit's steps, not with packets.
obex::ServerEnd masServer{[](obex::Session&, const obex::Packet&) {}, [](obex::Session&) {}};

// Where the sessions' lock is needed too, it is taken before this one. Stack passes hold the
// sessions' lock when they get here, so the opposite order could deadlock with them.
std::recursive_mutex kitMutex;
Kit kit;

using Lock = std::lock_guard<std::recursive_mutex>;

// Closes a session in a later pass, unless it is gone by then.
void closeLater(obex::Session* session, U8 reason, U8 hciError)
{
    obex::later([session, reason, hciError] {
        // The session is only a pointer by the time the step runs, so it is checked before it is
        // used.
        if (obex::isOpen(session)) {
            session->close(reason, hciError);
        }
    });
}

Phone* phoneOf(const U8* addr)
{
    for (Phone& p : kit.phones) {
        if (std::memcmp(p.addr, addr, 6) == 0) {
            return &p;
        }
    }
    return nullptr;
}

// Creates the phone on first use, without instances. A connection to an address the test never set
// up therefore gets an empty SDP answer instead of an immediate error.
Phone& phoneAt(const U8* addr)
{
    if (Phone* p = phoneOf(addr)) {
        return *p;
    }
    kit.phones.emplace_back();
    std::memcpy(kit.phones.back().addr, addr, 6);
    return kit.phones.back();
}

// Accepts a null phone, so the result of phoneOf can be passed straight in. The pointer goes into
// a vector and is valid only until an instance is added, so queued steps look the instance up
// again instead of keeping it.
Instance* instanceOf(Phone* phone, U8 id)
{
    if (phone == nullptr) {
        return nullptr;
    }
    for (Instance& i : phone->instances) {
        if (i.record.masInstanceId == id) {
            return &i;
        }
    }
    return nullptr;
}

// Compares the pointer without following it, which makes it the test for whether a host's client
// is registered. Callers do this before they read the client.
ClientSim* simOf(MapClient* client)
{
    auto it = kit.clients.find(client);
    return it == kit.clients.end() ? nullptr : &it->second;
}

// Steps call this with kitMutex released, so that the callback can call MAP functions while
// another thread uses the kit.
void report(MapClient* client, MapCallbackParms& parms)
{
    parms.client = client;
    if (client->callback != nullptr) {
        client->callback(&parms);
    }
}

void reportServer(MapServer* server, MapCallbackParms& parms)
{
    parms.server = server;
    if (server->callback != nullptr) {
        server->callback(&parms);
    }
}

void runClient(void* context);

// Read in a stack pass, which holds the sessions' lock.
bool paused(const ClientSim& sim)
{
    // A session that is no longer open holds nothing back; it is checked first because rxPaused
    // can be read only from a live session.
    return sim.session != nullptr && obex::isOpen(sim.session) && sim.session->rxPaused;
}

// Posts a pass for the client's next step unless one is posted or its flow is paused.
void schedule(MapClient* client, ClientSim& sim)
{
    // The paused flow is looked at in runClient, not here: a pass for a paused client returns with
    // its steps still queued. After that it takes another call of this function, from onRxResumed,
    // an abort or a newly queued step, to get the client going.
    if (sim.scheduled || sim.steps.empty()) {
        return;
    }
    sim.scheduled = true;
    STACKKIT_PostWork(runClient, client);
}

// Runs one step per pass: takes it off the list under the lock, runs it with the lock released,
// then posts the next pass. One step per pass means a host that pauses the flow in a callback
// stops the very next chunk.
void runClient(void* context)
{
    auto* client = static_cast<MapClient*>(context);
    std::function<void()> step;
    {
        Lock lock(kitMutex);
        ClientSim* sim = simOf(client);
        if (sim == nullptr) {
            return;
        }
        // Cleared before the step runs. If the callback starts an operation, schedule can then
        // post a pass, and the call at the end of this function sees that and posts no second one.
        sim->scheduled = false;
        if (sim->steps.empty() || paused(*sim)) {
            return;
        }
        step = std::move(sim->steps.front());
        sim->steps.pop_front();
    }
    step();
    Lock lock(kitMutex);
    // Looked up again, since the step's callback may have deregistered the client.
    if (ClientSim* sim = simOf(client)) {
        schedule(client, *sim);
    }
}

// Server steps have one queue for all servers and run in the order they were queued. Each queued
// step has its own posted pass; after a reset emptied the queue, the passes left over find nothing
// and return.
void runServer(void*)
{
    std::function<void()> step;
    {
        Lock lock(kitMutex);
        if (kit.serverSteps.empty()) {
            return;
        }
        step = std::move(kit.serverSteps.front());
        kit.serverSteps.pop_front();
    }
    step();
}

void laterServer(std::function<void()> step)
{
    kit.serverSteps.push_back(std::move(step));
    STACKKIT_PostWork(runServer, nullptr);
}

// Queues a step that runs only while the client's connection is the one it was queued on.
void laterStep(MapClient* client, ClientSim& sim, std::function<void()> step)
{
    // The number is taken when the step is queued. If the connection ends while it is 4, it
    // becomes 5, and a step stamped 4 returns without effect. Clearing the list alone would miss a
    // step that runClient has already taken off it.
    const U32 generation = sim.generation;
    sim.steps.push_back([client, generation, step = std::move(step)] {
        {
            Lock lock(kitMutex);
            ClientSim* s = simOf(client);
            if (s == nullptr || s->generation != generation) {
                return;
            }
        }
        // Runs after the inner scope has released the lock; steps that touch the kit's state take
        // it again themselves.
        step();
    });
    schedule(client, sim);
}

void event(MapClient* client, U8 code, U8 oper)
{
    MapCallbackParms parms{};
    parms.event = code;
    parms.oper = oper;
    report(client, parms);
}

// The end of the client's current operation: completion or abort with an OBEX response code.
void finish(MapClient* client, ClientSim& sim, U8 op, bool ok, U8 code)
{
    // Queued like the data, so it comes after the chunks queued before it, and a paused flow
    // delays it too. Until it runs, currentOp stays set and a further operation gets
    // BT_STATUS_IN_PROGRESS.
    laterStep(client, sim, [client, op, ok, code] {
        {
            Lock lock(kitMutex);
            // Cleared before the report, so the host can start its next operation from inside the
            // completion callback.
            client->currentOp = MAPOP_NONE;
        }
        MapCallbackParms parms{};
        parms.event = ok ? MAP_EVENT_COMPLETE : MAP_EVENT_ABORTED;
        parms.oper = op;
        parms.abortReason = code;
        report(client, parms);
    });
}

// Splits an object into one step per chunk: 600 bytes with a chunk size of 256 arrive as 256, 256
// and 88. Empty data queues no step, so the host sees the completion alone. Each step owns its
// chunk, and the pointer given to the host is good only during the callback.
void sendObject(MapClient* client, ClientSim& sim, U8 op, const std::string& data)
{
    for (size_t at = 0; at < data.size(); at += kit.chunkSize) {
        std::string chunk = data.substr(at, kit.chunkSize);
        laterStep(client, sim, [client, op, chunk] {
            MapCallbackParms parms{};
            parms.event = MAP_EVENT_DATA_IND;
            parms.oper = op;
            parms.data.data = reinterpret_cast<const U8*>(chunk.data());
            parms.data.len = static_cast<U16>(chunk.size());
            report(client, parms);
        });
    }
}

// Copies the parameters when the operation is accepted, so a test that changes them afterwards
// affects the next listing and not this one. Parameters that are not set reach the host as null
// pointers with length 0.
void listingParams(MapClient* client, ClientSim& sim, U8 op, const Instance& inst)
{
    laterStep(client, sim,
              [client, op, newMessage = inst.newMessage, size = inst.listingSize, mse = inst.mseTime,
               hasMse = inst.hasMseTime, db = inst.databaseId, hasDb = inst.hasDatabaseId] {
                  MapResponseParms resp{};
                  resp.newMessage = newMessage;
                  resp.listingSize = size;
                  if (hasMse) {
                      resp.mseTime = mse.data();
                      resp.mseTimeLen = static_cast<U16>(mse.size());
                  }
                  if (hasDb) {
                      resp.databaseId = reinterpret_cast<const U8*>(db.data());
                      resp.databaseIdLen = static_cast<U16>(db.size());
                  }
                  MapCallbackParms parms{};
                  parms.event = MAP_EVENT_PARAMS_RX;
                  parms.oper = op;
                  parms.resp = &resp;
                  report(client, parms);
              });
}

// Reads the host's big-endian two-byte characters up to a double zero and keeps the low byte of
// each: 00 69 00 6E 00 00 becomes "in". A null pointer gives an empty string. At most 512
// characters are taken.
std::string textOf(const U8* goep)
{
    std::string out;
    for (size_t i = 0; goep != nullptr && (goep[2 * i] != 0 || goep[2 * i + 1] != 0) && i < 512; ++i) {
        out += static_cast<char>(goep[2 * i + 1]);
    }
    return out;
}

// Joins the levels with slashes: "telecom" and "msg" give "telecom/msg". The root gives an empty
// string, so its listings are stored under "F:" and "L:" alone.
std::string joined(const std::vector<std::string>& path)
{
    std::string out;
    for (const std::string& p : path) {
        out += (out.empty() ? "" : "/") + p;
    }
    return out;
}

// The folder tree is fixed. Scripting a listing for another path does not make that folder one
// MAP_SetFolder can enter.
bool folderExists(const std::vector<std::string>& path)
{
    static const std::set<std::string> known = {
        "telecom",          "telecom/msg",         "telecom/msg/inbox", "telecom/msg/outbox",
        "telecom/msg/sent", "telecom/msg/deleted", "telecom/msg/draft"};
    return path.empty() || known.count(joined(path)) != 0;
}

// The checks every operation shares; on success the operation is the client's current one, and
// `inst` the instance it talks to (null for an operation the phone's script stalls or aborts: the
// script then has queued what happens).
BtStatus begin(MapClient* client, const char* name, U8 op, ClientSim*& sim, Instance*& inst)
{
    // Counted before the checks, so refused calls show up in the call count too.
    recordCall(name);
    sim = simOf(client);
    if (sim == nullptr) {
        return BT_STATUS_INVALID_PARM;
    }
    if (!sim->up) {
        return OB_STATUS_NO_CONNECT;
    }
    if (client->currentOp != MAPOP_NONE) {
        return BT_STATUS_IN_PROGRESS;
    }
    // From here on the operation occupies the client, also when a script takes it over below.
    client->currentOp = op;
    inst = instanceOf(sim->phone, sim->masInstanceId);
    // A stalled operation queues nothing and stays current, as if the phone never answered. It
    // ends when the host aborts it, when the transport goes or on a reset. If the same operation
    // is scripted both to stall and to abort, the stall is used up first and the abort waits for
    // the next try.
    if (inst != nullptr && inst->stallOp == op) {
        inst->stallOp = kNoScript;
        inst = nullptr;
    } else if (inst != nullptr && inst->abortOp == op) {
        inst->abortOp = kNoScript;
        finish(client, *sim, op, false, inst->abortCode);
        inst = nullptr;
    }
    return BT_STATUS_PENDING;
}

// An operation of the host: the shared checks, then, under the MAP lock, what the phone does.
template <typename Answer>
BtStatus operation(MapClient* client, const char* name, U8 op, bool argumentsValid, Answer answer)
{
    Lock lock(kitMutex);
    // Bad arguments are refused before the client is looked at. The call is counted here because
    // `begin`, which counts otherwise, is not reached.
    if (!argumentsValid) {
        recordCall(name);
        return BT_STATUS_INVALID_PARM;
    }
    ClientSim* sim = nullptr;
    Instance* inst = nullptr;
    const BtStatus status = begin(client, name, op, sim, inst);
    if (status == BT_STATUS_PENDING && inst != nullptr) {
        // The answer runs inside the host's call, so it may read the host's parameter structure
        // directly. Steps it queues run after the call has returned and must own copies of what
        // they need.
        answer(sim, inst);
    }
    return status;
}

// Needs a client that has a phone, which holds for a client that is up.
void logRequest(ClientSim& sim, const std::string& line)
{
    sim.phone->requests.push_back(line);
}

void param(std::string& line, const char* name, const std::string& value)
{
    line += std::string(" ") + name + "=" + value;
}

// Leaves out a null or empty text altogether, so the log shows only the parameters that were
// really given.
void paramText(std::string& line, const char* name, const char* value)
{
    if (value != nullptr && value[0] != '\0') {
        param(line, name, value);
    }
}

void dropMns(Phone& phone);

// The transport of a client is gone: the phone forgets its registration, the host hears of it.
void transportDown(MapClient* client, ClientSim& sim, U16 reason)
{
    // Order matters here: the old steps are dropped and the generation raised before the
    // disconnect report is queued. The report thus carries the new generation and is what the host
    // hears next; an operation that was running gets no completion of its own.
    sim.up = false;
    sim.steps.clear();
    sim.path.clear();
    ++sim.generation;
    client->currentOp = MAPOP_NONE;
    if (obex::Session* session = sim.session) {
        // Detached from the client before it is closed, so the session's own onTransportDown no
        // longer matches and the loss is reported once. The close is left to a later pass because
        // this can run inside a host call.
        sim.session = nullptr;
        closeLater(session, static_cast<U8>(reason), reason == MAP_DISC_LINK_LOST ? 0x08 : 0);
    }
    Phone* phone = sim.phone;
    laterStep(client, sim, [client, reason] {
        MapCallbackParms parms{};
        parms.event = MAP_EVENT_TP_DISCONNECTED;
        parms.discReason = reason;
        parms.errCode = reason == MAP_DISC_LINK_LOST ? 0x08 : 0;
        report(client, parms);
    });
    // A client that goes without switching notifications off counts as gone for the phone. If it
    // was the last one registered, the notification connection goes with it.
    if (phone != nullptr && phone->registered.erase(client) != 0 && phone->registered.empty()) {
        dropMns(*phone);
    }
}

// Ends the phone's MNS connection. `mns` is cleared at once, so no new report can be sent, and the
// server hears of the end in a later step: first the completed disconnect, then the lost
// transport. Without a connection it does nothing.
void dropMns(Phone& phone)
{
    MapServer* server = phone.mns;
    if (server == nullptr) {
        return;
    }
    phone.mns = nullptr;
    obex::later([address = deviceOf(phone.addr)] { obex::unlisten(address.addr, kMnsService); });
    laterServer([server] {
        {
            Lock lock(kitMutex);
            auto link = kit.links.find(server);
            if (link == kit.links.end()) {
                return;
            }
            // The server counts as connected until this step. In the meantime it cannot be
            // deregistered, nor be given a new connection.
            link->second.connected = false;
            if (obex::Session* session = link->second.session) {
                link->second.session = nullptr;
                closeLater(session, 0, 0);
            }
        }
        MapCallbackParms parms{};
        parms.event = MAP_EVENT_COMPLETE;
        parms.oper = MAPOP_SERVER_DISCONNECT;
        reportServer(server, parms);
        parms = MapCallbackParms{};
        parms.event = MAP_EVENT_SERVER_TP_DISCONNECTED;
        reportServer(server, parms);
    });
}

// The phone's MNS client connects to the server of `client` (or to another one when misrouted).
void connectMns(Phone& phone, MapClient* client)
{
    // With misrouting on, the first registered server that is neither the client's own nor
    // connected is taken. If there is none, the connection goes to the client's own server after
    // all.
    MapServer* server = client->notify;
    if (phone.misroute) {
        for (MapServer* s : kit.servers) {
            if (s != client->notify && !kit.links[s].connected) {
                server = s;
                break;
            }
        }
    }
    // A server holds one connection at a time. When none is set or it is taken, no connection is
    // made and the phone's `mns` stays null; the host's registration itself still succeeds.
    if (server == nullptr || kit.links[server].connected) {
        return;
    }
    phone.mns = server;
    ServerLink& link = kit.links[server];
    // Marks the server as taken before the transport is up. The session pointer stays null until
    // then, and STACKKIT_MapMnsUp uses it to tell a started connection from an established one.
    link.connected = true;
    // The phone's MNS client opens its transport to the server; the server hears of it once the
    // transport is up.
    obex::listen(phone.addr, kMnsService, obex::Listener{&link.end, nullptr});
    link.phoneEnd.onTransportUp = [server](obex::Session& session) {
        {
            Lock lock(kitMutex);
            auto found = kit.links.find(server);
            // The connection may have been given up while the transport was opening; then the new
            // session is closed and the server hears of no connection.
            if (found == kit.links.end() || !found->second.connected) {
                session.close(0, 0);
                return;
            }
            found->second.session = &session;
            server->goep.obs.handle.session = &session;
        }
        // The server hears of the transport first and of the completed MNS connect second, each in
        // its own pass with the lock released.
        laterServer([server] {
            MapCallbackParms parms{};
            parms.event = MAP_EVENT_SERVER_TP_CONNECTED;
            reportServer(server, parms);
        });
        laterServer([server] {
            MapCallbackParms parms{};
            parms.event = MAP_EVENT_COMPLETE;
            parms.oper = MAPOP_SERVER_CONNECT;
            reportServer(server, parms);
        });
    };
    link.phoneEnd.onTransportDown = [](obex::Session&, U8) {};
    link.phoneEnd.onResponse = [](obex::Session&, U8, const obex::Packet&) {};
    obex::open(deviceOf(phone.addr), kMnsService, &link.phoneEnd);
}

void bindEnd(MapClient* client, ClientSim& sim);

// The client's end of its transport to a MAS instance.
void bindEnd(MapClient* client, ClientSim& sim)
{
    // The callbacks capture the host's pointer and look the client up each time, so they find
    // nothing once it is deregistered. Comparing the session filters out a transport the client
    // has given up in the meantime.
    sim.end.onTransportUp = [client](obex::Session& session) {
        Lock lock(kitMutex);
        ClientSim* s = simOf(client);
        if (s == nullptr || s->session != &session) {
            return;
        }
        Instance* inst = instanceOf(s->phone, s->masInstanceId);
        if (inst == nullptr) {
            transportDown(client, *s, MAP_DISC_NO_CONNECTION);
            return;
        }
        logRequest(*s, "Connect MASInstanceID=" + std::to_string(inst->record.masInstanceId));
        // Set before the reports are queued, so the client accepts disconnects as soon as the host
        // hears TP_CONNECTED. Other operations have to wait for the completion of MAPOP_CONNECT,
        // which follows in the next step.
        s->up = true;
        client->masInstanceId = inst->record.masInstanceId;
        client->remoteFeatures = inst->record.supportedFeatures;
        laterStep(client, *s, [client] { event(client, MAP_EVENT_TP_CONNECTED, MAPOP_CONNECT); });
        finish(client, *s, MAPOP_CONNECT, true, 0);
    };
    sim.end.onTransportDown = [client](obex::Session& session, U8 reason) {
        Lock lock(kitMutex);
        ClientSim* s = simOf(client);
        if (s == nullptr || s->session != &session) {
            return;
        }
        // The base is already ending this session; with the pointer cleared, transportDown does
        // not try to close it again.
        s->session = nullptr;
        transportDown(client, *s, reason);
    };
    sim.end.onResponse = [](obex::Session&, U8, const obex::Packet&) {};
    // Restarts the steps that a paused flow held back. While paused the client has no pass posted,
    // so without this call a resumed transfer would stand still.
    sim.end.onRxResumed = [client](obex::Session&) {
        Lock lock(kitMutex);
        if (ClientSim* s = simOf(client)) {
            schedule(client, *s);
        }
    };
}

} // namespace
} // namespace stackkit::mapkit

using namespace stackkit;
using namespace stackkit::mapkit;

extern "C" {

BtStatus MAP_Init(void)
{
    recordCall("MAP_Init");
    return BT_STATUS_SUCCESS;
}

BtStatus MAP_RegisterClientEx(MapClient* client, const MapRegistration* registration)
{
    recordCall("MAP_RegisterClientEx");
    Lock lock(kitMutex);
    if (client == nullptr || registration == nullptr || registration->callback == nullptr) {
        return BT_STATUS_INVALID_PARM;
    }
    // A second registration is refused before the memset, which would otherwise wipe a client in
    // use, its list links included.
    if (kit.clients.count(client) != 0) {
        return BT_STATUS_IN_PROGRESS;
    }
    std::memset(client, 0, sizeof *client);
    // An unlinked node points to itself, so MAP_ClientSetNotify and MAP_DeregisterClient can
    // remove it from its list without asking whether it is in one.
    InitializeListHead(&client->notifyNode);
    client->callback = registration->callback;
    client->context = registration->context;
    client->masInstanceId = 0xFF;
    // The end is bound after the entry is in the map, as the OBEX base later gets a pointer to the
    // end inside that entry.
    bindEnd(client, kit.clients[client] = ClientSim{});
    return BT_STATUS_SUCCESS;
}

BtStatus MAP_DeregisterClient(MapClient* client)
{
    recordCall("MAP_DeregisterClient");
    Lock lock(kitMutex);
    ClientSim* sim = simOf(client);
    if (sim == nullptr) {
        return BT_STATUS_INVALID_PARM;
    }
    // A connected client has to be disconnected first. It counts as up until transportDown has
    // run, so waiting for the disconnect event is enough.
    if (sim->up) {
        return BT_STATUS_IN_PROGRESS;
    }
    RemoveEntryList(&client->notifyNode);
    kit.clients.erase(client);
    return BT_STATUS_SUCCESS;
}

BtStatus MAP_ClientRegisterNotifyExEx(MapServer* server, const MapRegistration* registration, U8)
{
    recordCall("MAP_ClientRegisterNotifyExEx");
    Lock lock(kitMutex);
    if (server == nullptr || registration == nullptr || registration->callback == nullptr) {
        return BT_STATUS_INVALID_PARM;
    }
    // Wipes the host's structure and starts with an empty client list; clients join it through
    // MAP_ClientSetNotify.
    std::memset(server, 0, sizeof *server);
    InitializeListHead(&server->masClients);
    server->callback = registration->callback;
    server->context = registration->context;
    kit.servers.insert(server);
    ServerLink& link = kit.links[server] = ServerLink{};
    link.end.onRequest = [](obex::Session&, const obex::Packet&) {};
    link.end.onTransportDown = [server](obex::Session& session) {
        Lock lock(kitMutex);
        auto found = kit.links.find(server);
        // Only the session in use is cleared; the end of an older one leaves a newer connection
        // alone.
        if (found != kit.links.end() && found->second.session == &session) {
            found->second.session = nullptr;
        }
    };
    return BT_STATUS_SUCCESS;
}

BtStatus MAP_ClientDeregisterNotify(MapServer* server)
{
    recordCall("MAP_ClientDeregisterNotify");
    Lock lock(kitMutex);
    if (kit.servers.count(server) == 0) {
        return BT_STATUS_INVALID_PARM;
    }
    // Refused from the start of an MNS connection until the disconnect step has run, because the
    // steps in between still report to this server.
    if (kit.links[server].connected) {
        return BT_STATUS_IN_PROGRESS;
    }
    while (!IsListEmpty(&server->masClients)) {
        RemoveHeadList(&server->masClients);
    }
    kit.servers.erase(server);
    kit.links.erase(server);
    return BT_STATUS_SUCCESS;
}

// Moves the client from the server it was assigned to before, if any, to the end of the new one's
// list. The server is read when an MNS connection is started, so a connection that already exists
// stays where it is.
BtStatus MAP_ClientSetNotify(MapClient* client, MapServer* server)
{
    recordCall("MAP_ClientSetNotify");
    Lock lock(kitMutex);
    if (simOf(client) == nullptr || kit.servers.count(server) == 0) {
        return BT_STATUS_INVALID_PARM;
    }
    RemoveEntryList(&client->notifyNode);
    InsertTailList(&server->masClients, &client->notifyNode);
    client->notify = server;
    return BT_STATUS_SUCCESS;
}

// Connects in several passes: the SDP result, in which the host picks a record, then the transport
// to that instance, then TP_CONNECTED and the completion. PENDING covers the whole sequence, and a
// failure on the way arrives as an event.
BtStatus MAP_ClientConnect(MapClient* client, const MapTpAddr* target)
{
    recordCall("MAP_ClientConnect");
    Lock lock(kitMutex);
    ClientSim* sim = simOf(client);
    if (sim == nullptr || target == nullptr) {
        return BT_STATUS_INVALID_PARM;
    }
    if (sim->up || client->currentOp != MAPOP_NONE) {
        return BT_STATUS_IN_PROGRESS;
    }
    client->currentOp = MAPOP_CONNECT;
    sim->phone = &phoneAt(target->addr.addr);
    // Copied because instances may be added before the step runs, which could move the originals.
    // The copy lives in the step, so the record the host selects from it is still there when it is
    // read after the callback.
    const std::vector<MapSdpRecord> records = [&] {
        std::vector<MapSdpRecord> r;
        for (const Instance& i : sim->phone->instances) {
            r.push_back(i.record);
        }
        return r;
    }();
    // The SDP answer first: the host picks the record; then the phone's answer to the connection.
    laterStep(client, *sim, [client, records] {
        MapCallbackParms parms{};
        parms.event = MAP_EVENT_SDP_RESULT;
        parms.oper = MAPOP_CONNECT;
        parms.sdp.count = static_cast<U8>(records.size());
        parms.sdp.records = records.empty() ? nullptr : records.data();
        report(client, parms);
        // Locked only after the report, so the callback ran without the lock. Hence the client is
        // looked up again before the choice is acted on.
        Lock lock(kitMutex);
        ClientSim* s = simOf(client);
        if (s == nullptr) {
            return;
        }
        const MapSdpRecord* chosen = parms.sdp.selected;
        // Picking no record, or one whose instance the phone does not have, ends the attempt with
        // MAP_DISC_SDP_FAILED.
        Instance* inst = chosen == nullptr ? nullptr : instanceOf(s->phone, chosen->masInstanceId);
        if (inst == nullptr) {
            transportDown(client, *s, MAP_DISC_SDP_FAILED);
            return;
        }
        if (inst->refuseConnect != kNoScript) {
            const U8 code = static_cast<U8>(inst->refuseConnect);
            inst->refuseConnect = kNoScript;
            finish(client, *s, MAPOP_CONNECT, false, code);
            // The transport goes down in a step of its own. Called directly, transportDown would
            // clear the list and the abort report queued just before would never reach the host.
            laterStep(client, *s, [client] {
                Lock lock(kitMutex);
                if (ClientSim* again = simOf(client)) {
                    transportDown(client, *again, MAP_DISC_UNKNOWN);
                }
            });
            return;
        }
        // The transport to the instance comes up in a later pass (bindEnd), or goes down with the
        // reason the base gives.
        s->masInstanceId = inst->record.masInstanceId;
        s->session = obex::open(deviceOf(s->phone->addr), masService(inst->record.masInstanceId), &s->end);
        client->goep.obc.handle.session = s->session;
    });
    return BT_STATUS_PENDING;
}

// The host hears the completed disconnect first and the lost transport in the step after it. Like
// other operations this needs an idle client; MAP_ClientTpDisconnect works during an operation as
// well.
BtStatus MAP_ClientDisconnect(MapClient* client)
{
    return operation(client, "MAP_ClientDisconnect", MAPOP_DISCONNECT, true,
                     [&](ClientSim* sim, [[maybe_unused]] Instance* inst) {
                         logRequest(*sim, "Disconnect");
                         finish(client, *sim, MAPOP_DISCONNECT, true, 0);
                         laterStep(client, *sim, [client] {
                             Lock lock(kitMutex);
                             if (ClientSim* s = simOf(client)) {
                                 transportDown(client, *s, MAP_DISC_LOCAL);
                             }
                         });
                     });
}

BtStatus MAP_ClientTpDisconnect(MapClient* client)
{
    recordCall("MAP_ClientTpDisconnect");
    Lock lock(kitMutex);
    ClientSim* sim = simOf(client);
    if (sim == nullptr) {
        return BT_STATUS_INVALID_PARM;
    }
    // Also ends an attempt that is still connecting, when the client is not up yet.
    if (!sim->up && client->currentOp != MAPOP_CONNECT) {
        return OB_STATUS_NO_CONNECT;
    }
    // Cuts the transport without an OBEX disconnect: nothing is logged as a request, and an
    // operation under way is dropped without a completion.
    transportDown(client, *sim, MAP_DISC_LOCAL);
    return BT_STATUS_PENDING;
}

// Ends the current operation of a connected client. A connection attempt cannot be aborted this
// way: the client is not up yet, so the call returns BT_STATUS_FAILED.
BtStatus MAP_ClientAbort(MapClient* client)
{
    recordCall("MAP_ClientAbort");
    Lock lock(kitMutex);
    ClientSim* sim = simOf(client);
    if (sim == nullptr) {
        return BT_STATUS_INVALID_PARM;
    }
    if (!sim->up || client->currentOp == MAPOP_NONE) {
        return BT_STATUS_FAILED;
    }
    // What the phone had still to send is dropped; the transfer ends as aborted.
    const U8 op = client->currentOp;
    sim->steps.clear();
    // Raised before the abort report is queued below, so that report is valid while a step of the
    // old transfer already taken off the list is not.
    ++sim->generation;
    // A paused flow would hold back the abort report too, so the pause is lifted and the client
    // scheduled again. This happens in a pass because the session belongs to the passes, not to
    // the host's call.
    obex::later([client, session = sim->session] {
        if (obex::isOpen(session)) {
            session->rxPaused = false;
        }
        Lock lock(kitMutex);
        if (ClientSim* s = simOf(client)) {
            schedule(client, *s);
        }
    });
    logRequest(*sim, "Abort");
    finish(client, *sim, op, false, 0x50);
    return BT_STATUS_PENDING;
}

// An unregistered pointer gives MAPOP_NONE without being read.
U8 MAP_ClientCurrentOperation(MapClient* client)
{
    Lock lock(kitMutex);
    return simOf(client) == nullptr ? MAPOP_NONE : client->currentOp;
}

// Only checks the client. The phone's next step does not wait for this call; a paused receive flow
// is what holds it back.
BtStatus MAP_ClientContinue(MapClient* client)
{
    recordCall("MAP_ClientContinue");
    Lock lock(kitMutex);
    return simOf(client) == nullptr ? BT_STATUS_INVALID_PARM : BT_STATUS_SUCCESS;
}

// Each client registers for itself, but the phone opens one MNS connection for all of them. The
// completion is queued before the connection is started or dropped, so the host hears of its
// request first.
BtStatus MAP_RegisterNotification(MapClient* client, BOOL on)
{
    return operation(client, "MAP_RegisterNotification", MAPOP_REGISTER_NOTIFICATION, true,
                     [&](ClientSim* sim, [[maybe_unused]] Instance* inst) {
                         logRequest(*sim, on ? "RegisterNotification on" : "RegisterNotification off");
                         finish(client, *sim, MAPOP_REGISTER_NOTIFICATION, true, 0);
                         Phone& phone = *sim->phone;
                         if (on) {
                             phone.registered.insert(client);
                             if (phone.mns == nullptr) {
                                 // The conditions are checked again because another client may
                                 // have brought the connection up in the meantime. The reference
                                 // to the phone holds: phones in the deque stay put, and a reset
                                 // that removes them raises the generation, so this step is
                                 // skipped.
                                 laterStep(client, *sim, [client, &phone] {
                                     Lock lock(kitMutex);
                                     if (phone.mns == nullptr && phone.registered.count(client) != 0) {
                                         connectMns(phone, client);
                                     }
                                 });
                             }
                         } else if (phone.registered.erase(client) != 0 && phone.registered.empty()) {
                             laterStep(client, *sim, [&phone] {
                                 Lock lock(kitMutex);
                                 // Another client may have registered since the step was queued;
                                 // then the connection stays.
                                 if (phone.registered.empty()) {
                                     dropMns(phone);
                                 }
                             });
                         }
                     });
}

BtStatus MAP_SetFolder(MapClient* client, const MapSetFolderParms* parms)
{
    return operation(client, "MAP_SetFolder", MAPOP_SET_FOLDER, !(parms == nullptr),
                     [&](ClientSim* sim, [[maybe_unused]] Instance* inst) {
                         const std::string name = textOf(parms->name);
                         std::string line = "SetFolder";
                         if (parms->root) {
                             line += " root=1";
                         }
                         if (parms->goUp) {
                             line += " goUp=1";
                         }
                         paramText(line, "name", parms->name == nullptr ? nullptr : name.c_str());
                         logRequest(*sim, line);
                         // Works on a copy, so a refused request leaves the current folder as it
                         // was. Root, up and name apply in that order: from telecom/msg/inbox,
                         // going up with the name "sent" leads to telecom/msg/sent.
                         std::vector<std::string> path = sim->path;
                         bool ok = true;
                         if (parms->root) {
                             path.clear();
                         }
                         if (parms->goUp) {
                             // Going up from the root is answered with Not Found, and a name given
                             // along with it is ignored.
                             ok = !path.empty();
                             if (ok) {
                                 path.pop_back();
                             }
                         }
                         if (ok && !name.empty()) {
                             path.push_back(name);
                             ok = folderExists(path);
                         }
                         if (ok) {
                             sim->path = path;
                         }
                         finish(client, *sim, MAPOP_SET_FOLDER, ok, ok ? 0 : kObexNotFound);
                     });
}

BtStatus MAP_GetMasInstanceInfo(MapClient* client, U8 masInstanceId)
{
    return operation(client, "MAP_GetMasInstanceInfo", MAPOP_GET_MAS_INSTANCE_INFO, true,
                     [&](ClientSim* sim, [[maybe_unused]] Instance* inst) {
                         logRequest(*sim, "GetMasInstanceInfo MASInstanceID=" + std::to_string(masInstanceId));
                         // The text is that of the instance the client is connected to, whichever
                         // id was asked for, cut to 199 characters.
                         const std::string info = inst->info.substr(0, 199);
                         laterStep(client, *sim, [client, info] {
                             MapCallbackParms parms{};
                             parms.event = MAP_EVENT_INSTANCE_INFO;
                             parms.oper = MAPOP_GET_MAS_INSTANCE_INFO;
                             parms.info = info.c_str();
                             report(client, parms);
                         });
                         finish(client, *sim, MAPOP_GET_MAS_INSTANCE_INFO, true, 0);
                     });
}

BtStatus MAP_GetFolderListing(MapClient* client, const MapFolderListingParms* parms)
{
    return operation(client, "MAP_GetFolderListing", MAPOP_GET_FOLDER_LISTING, !(parms == nullptr),
                     [&](ClientSim* sim, [[maybe_unused]] Instance* inst) {
                         logRequest(*sim, "GetFolderListing MaxListCount=" + std::to_string(parms->maxListCount) +
                                              " ListStartOffset=" + std::to_string(parms->listStartOffset));
                         // The listing of the current folder. A folder without a scripted listing
                         // completes without data; it is no error here.
                         auto it = inst->objects.find("F:" + joined(sim->path));
                         sendObject(client, *sim, MAPOP_GET_FOLDER_LISTING,
                                    it == inst->objects.end() ? std::string() : it->second);
                         finish(client, *sim, MAPOP_GET_FOLDER_LISTING, true, 0);
                     });
}

BtStatus MAP_UpdateInbox(MapClient* client)
{
    return operation(client, "MAP_UpdateInbox", MAPOP_UPDATE_INBOX, true,
                     [&](ClientSim* sim, [[maybe_unused]] Instance* inst) {
                         logRequest(*sim, "UpdateInbox");
                         finish(client, *sim, MAPOP_UPDATE_INBOX, true, 0);
                     });
}

BtStatus MAP_SetMessageStatus(MapClient* client, const MapMessageStatusParms* parms)
{
    return operation(client, "MAP_SetMessageStatus", MAPOP_SET_MESSAGE_STATUS,
                     !(parms == nullptr || parms->handle == nullptr),
                     [&](ClientSim* sim, [[maybe_unused]] Instance* inst) {
                         std::string line = "SetMessageStatus name=" + textOf(parms->handle);
                         param(line, "StatusIndicator", std::to_string(parms->statusIndicator));
                         param(line, "StatusValue", std::to_string(parms->statusValue));
                         if (parms->extendedData != nullptr) {
                             param(line, "ExtendedData", parms->extendedData);
                         }
                         logRequest(*sim, line);
                         // Checks that the message exists and changes nothing about it: its
                         // listing and its text stay as the test set them.
                         const bool known = inst->objects.count("M:" + textOf(parms->handle)) != 0;
                         finish(client, *sim, MAPOP_SET_MESSAGE_STATUS, known, known ? 0 : kObexNotFound);
                     });
}

BtStatus MAP_GetMessagesListing(MapClient* client, const MapMessagesListingParms* parms)
{
    return operation(client, "MAP_GetMessagesListing", MAPOP_GET_MESSAGES_LISTING, !(parms == nullptr),
                     [&](ClientSim* sim, [[maybe_unused]] Instance* inst) {
                         // A conversation or a message handle takes the place of the folder. The
                         // listing is then looked up for the current folder: in telecom/msg,
                         // "inbox" leads to "L:telecom/msg/inbox", but with a conversation id to
                         // "L:telecom/msg".
                         const bool nameLeftOut =
                             (parms->conversationId != nullptr && parms->conversationId[0] != '\0') ||
                             (parms->filterMessageHandle != nullptr && parms->filterMessageHandle[0] != '\0');
                         const std::string name = nameLeftOut ? std::string() : textOf(parms->folder);
                         std::string line = "GetMessagesListing";
                         paramText(line, "name", name.c_str());
                         param(line, "MaxListCount", std::to_string(parms->maxListCount));
                         param(line, "ListStartOffset", std::to_string(parms->listStartOffset));
                         if (parms->subjectLength != 0) {
                             param(line, "SubjectLength", std::to_string(parms->subjectLength));
                         }
                         // An all-ones mask, and 255 for the read status and the priority below,
                         // mean that the host did not set the parameter, so it is left out of the
                         // log.
                         if (parms->parameterMask != 0xFFFFFFFFu) {
                             param(line, "ParameterMask", std::to_string(parms->parameterMask));
                         }
                         if (parms->filterMessageType != 0) {
                             param(line, "FilterMessageType", std::to_string(parms->filterMessageType));
                         }
                         paramText(line, "FilterPeriodBegin", parms->filterPeriodBegin);
                         paramText(line, "FilterPeriodEnd", parms->filterPeriodEnd);
                         if (parms->filterReadStatus != 255) {
                             param(line, "FilterReadStatus", std::to_string(parms->filterReadStatus));
                         }
                         paramText(line, "FilterRecipient", parms->filterRecipient);
                         paramText(line, "FilterOriginator", parms->filterOriginator);
                         if (parms->filterPriority != 255) {
                             param(line, "FilterPriority", std::to_string(parms->filterPriority));
                         }
                         paramText(line, "ConversationID", parms->conversationId);
                         paramText(line, "FilterMessageHandle", parms->filterMessageHandle);
                         logRequest(*sim, line);
                         std::vector<std::string> path = sim->path;
                         if (!name.empty()) {
                             path.push_back(name);
                         }
                         // The filters are logged but not applied: the host gets the scripted
                         // listing as it is. A folder without one is answered with Not Found, and
                         // neither parameters nor data are sent.
                         auto it = inst->objects.find("L:" + joined(path));
                         if (it == inst->objects.end()) {
                             finish(client, *sim, MAPOP_GET_MESSAGES_LISTING, false, kObexNotFound);
                             return;
                         }
                         // The parameters come before the first chunk, so the host knows the
                         // listing's size and times when the data starts.
                         listingParams(client, *sim, MAPOP_GET_MESSAGES_LISTING, *inst);
                         sendObject(client, *sim, MAPOP_GET_MESSAGES_LISTING, it->second);
                         finish(client, *sim, MAPOP_GET_MESSAGES_LISTING, true, 0);
                     });
}

BtStatus MAP_GetMessage(MapClient* client, const MapGetMessageParms* parms)
{
    return operation(client, "MAP_GetMessage", MAPOP_GET_MESSAGE, !(parms == nullptr || parms->handle == nullptr),
                     [&](ClientSim* sim, [[maybe_unused]] Instance* inst) {
                         const std::string handle = textOf(parms->handle);
                         logRequest(*sim, "GetMessage name=" + handle +
                                              " Attachment=" + std::to_string(parms->attachment) +
                                              " Charset=" + std::to_string(parms->charset) +
                                              " FractionRequest=" + std::to_string(parms->fractionRequest));
                         // The attachment, charset and fraction settings go into the log only; the
                         // stored message is returned unchanged.
                         auto it = inst->objects.find("M:" + handle);
                         if (it == inst->objects.end()) {
                             finish(client, *sim, MAPOP_GET_MESSAGE, false, kObexNotFound);
                             return;
                         }
                         sendObject(client, *sim, MAPOP_GET_MESSAGE, it->second);
                         finish(client, *sim, MAPOP_GET_MESSAGE, true, 0);
                     });
}

// The phone fetches the message from the host in pieces, keeps the result for STACKKIT_MapPushed,
// reports a new handle and completes. A message of length 0 is refused.
BtStatus MAP_PushMessage(MapClient* client, const MapPushMessageParms* parms)
{
    return operation(client, "MAP_PushMessage", MAPOP_PUSH_MESSAGE, !(parms == nullptr || parms->length == 0),
                     [&](ClientSim* sim, [[maybe_unused]] Instance* inst) {
                         std::string line = "PushMessage";
                         paramText(line, "name", textOf(parms->folder).c_str());
                         param(line, "Transparent", std::to_string(parms->transparent));
                         param(line, "Retry", std::to_string(parms->retry));
                         param(line, "Charset", std::to_string(parms->charset));
                         paramText(line, "ConversationID", parms->conversationId);
                         if (parms->messageHandle != nullptr) {
                             param(line, "MessageHandle", parms->messageHandle);
                             param(line, "Attachment", std::to_string(parms->attachment));
                             param(line, "ModifyText", std::to_string(parms->modifyText));
                         }
                         logRequest(*sim, line);
                         sim->pushBuffer.clear();
                         sim->pushLength = parms->length;
                         // The phone asks for the message piece by piece, then answers with its new handle.
                         for (U32 at = 0; at < parms->length; at += kit.chunkSize) {
                             // The last piece is the rest: 600 bytes with a chunk size of 256 are
                             // asked for as 256, 256 and 88.
                             const U16 want = static_cast<U16>(std::min<U32>(kit.chunkSize, parms->length - at));
                             laterStep(client, *sim, [client, want] {
                                 // The host writes into this buffer during the callback and may
                                 // lower push.len when it has less. The length is limited to the
                                 // piece asked for before it is appended, so a larger value cannot
                                 // read past the buffer.
                                 std::vector<U8> buffer(want);
                                 MapCallbackParms parms{};
                                 parms.event = MAP_EVENT_PUSH_DATA_REQ;
                                 parms.oper = MAPOP_PUSH_MESSAGE;
                                 parms.push.buffer = buffer.data();
                                 parms.push.len = want;
                                 report(client, parms);
                                 Lock lock(kitMutex);
                                 if (ClientSim* s = simOf(client)) {
                                     s->pushBuffer.append(reinterpret_cast<const char*>(buffer.data()),
                                                          std::min(parms.push.len, want));
                                 }
                             });
                         }
                         // Assigned when the push is accepted. The first handle of a phone is
                         // 0x20000001, which the next step turns into the text "20000001", sent as
                         // 16 bytes with a zero before each character.
                         const U32 handle = 0x20000000u + sim->phone->nextHandle++;
                         laterStep(client, *sim, [client, handle] {
                             char hex[16];
                             std::snprintf(hex, sizeof hex, "%X", handle);
                             std::vector<U8> goep;
                             for (const char* c = hex; *c != '\0'; ++c) {
                                 goep.push_back(0);
                                 goep.push_back(static_cast<U8>(*c));
                             }
                             {
                                 Lock lock(kitMutex);
                                 if (ClientSim* s = simOf(client)) {
                                     // Published only after the last piece has arrived, so a push
                                     // that is aborted earlier leaves the previous message in
                                     // place.
                                     s->phone->pushed = s->pushBuffer;
                                 }
                             }
                             // The handle text comes with its length and without a terminator, as on the air.
                             MapCallbackParms parms{};
                             parms.event = MAP_EVENT_MSG_HANDLE;
                             parms.oper = MAPOP_PUSH_MESSAGE;
                             parms.handle = goep.data();
                             parms.handleLen = static_cast<U16>(goep.size());
                             report(client, parms);
                         });
                         finish(client, *sim, MAPOP_PUSH_MESSAGE, true, 0);
                     });
}

// The mask is logged and not applied; STACKKIT_MapSendReport delivers whatever the test sends.
BtStatus MAP_SetNotificationFilter(MapClient* client, U32 mask)
{
    return operation(client, "MAP_SetNotificationFilter", MAPOP_SET_NOTIFICATION_FILTER, true,
                     [&](ClientSim* sim, [[maybe_unused]] Instance* inst) {
                         logRequest(*sim, "SetNotificationFilter NotificationFilterMask=" + std::to_string(mask));
                         finish(client, *sim, MAPOP_SET_NOTIFICATION_FILTER, true, 0);
                     });
}

BtStatus MAP_GetOwnerStatus(MapClient* client, const char* conversationId)
{
    return operation(client, "MAP_GetOwnerStatus", MAPOP_GET_OWNER_STATUS, true,
                     [&](ClientSim* sim, [[maybe_unused]] Instance* inst) {
                         std::string line = "GetOwnerStatus";
                         paramText(line, "ConversationID", conversationId);
                         logRequest(*sim, line);
                         // The values are copied as they are now. An activity time that was never
                         // scripted arrives as a null pointer, while an empty presence text
                         // arrives with length 0.
                         laterStep(client, *sim,
                                   [client, availability = inst->availability, text = inst->presenceText,
                                    activity = inst->lastActivity, hasActivity = inst->hasLastActivity,
                                    chat = inst->chatState] {
                                       MapResponseParms resp{};
                                       resp.presenceAvailability = availability;
                                       resp.presenceText = text.data();
                                       resp.presenceTextLen = static_cast<U16>(text.size());
                                       if (hasActivity) {
                                           resp.lastActivity = activity.data();
                                           resp.lastActivityLen = static_cast<U16>(activity.size());
                                       }
                                       resp.chatState = chat;
                                       MapCallbackParms parms{};
                                       parms.event = MAP_EVENT_PARAMS_RX;
                                       parms.oper = MAPOP_GET_OWNER_STATUS;
                                       parms.resp = &resp;
                                       report(client, parms);
                                   });
                         finish(client, *sim, MAPOP_GET_OWNER_STATUS, true, 0);
                     });
}

// Goes into the request log only. MAP_GetOwnerStatus keeps answering with what
// STACKKIT_MapSetOwnerStatus scripted.
BtStatus MAP_SetOwnerStatus(MapClient* client, const MapOwnerStatusParms* parms)
{
    return operation(client, "MAP_SetOwnerStatus", MAPOP_SET_OWNER_STATUS, !(parms == nullptr),
                     [&](ClientSim* sim, [[maybe_unused]] Instance* inst) {
                         std::string line = "SetOwnerStatus";
                         param(line, "PresenceAvailability", std::to_string(parms->presenceAvailability));
                         paramText(line, "PresenceText", parms->presenceText);
                         paramText(line, "LastActivity", parms->lastActivity);
                         param(line, "ChatState", std::to_string(parms->chatState));
                         paramText(line, "ConversationID", parms->conversationId);
                         logRequest(*sim, line);
                         finish(client, *sim, MAPOP_SET_OWNER_STATUS, true, 0);
                     });
}

BtStatus MAP_GetConversationListing(MapClient* client, const MapConversationListingParms* parms)
{
    return operation(client, "MAP_GetConversationListing", MAPOP_GET_CONVERSATION_LISTING, !(parms == nullptr),
                     [&](ClientSim* sim, [[maybe_unused]] Instance* inst) {
                         std::string line = "GetConversationListing";
                         param(line, "MaxListCount", std::to_string(parms->maxListCount));
                         param(line, "ListStartOffset", std::to_string(parms->listStartOffset));
                         if (parms->convParameterMask != 0xFFFFFFFFu) {
                             param(line, "ConvParameterMask", std::to_string(parms->convParameterMask));
                         }
                         paramText(line, "FilterLastActivityBegin", parms->filterLastActivityBegin);
                         paramText(line, "FilterLastActivityEnd", parms->filterLastActivityEnd);
                         if (parms->filterReadStatus != 255) {
                             param(line, "FilterReadStatus", std::to_string(parms->filterReadStatus));
                         }
                         paramText(line, "FilterRecipient", parms->filterRecipient);
                         // Logged even when empty, unlike the optional texts above, so the line
                         // always ends with this parameter.
                         param(line, "ConversationID", parms->conversationId != nullptr ? parms->conversationId : "");
                         logRequest(*sim, line);
                         // There is one conversation listing per instance, independent of the
                         // current folder, and the filters do not change it. Without one the host
                         // gets the parameters and the completion but no data.
                         auto it = inst->objects.find("C:");
                         listingParams(client, *sim, MAPOP_GET_CONVERSATION_LISTING, *inst);
                         sendObject(client, *sim, MAPOP_GET_CONVERSATION_LISTING,
                                    it == inst->objects.end() ? std::string() : it->second);
                         finish(client, *sim, MAPOP_GET_CONVERSATION_LISTING, true, 0);
                     });
}

ListEntry* _RemoveHeadList(ListEntry* head)
{
    Lock lock(kitMutex);
    ListEntry* entry = RemoveHeadList(head);
    // Leaves the removed entry pointing to itself, so removing it once more later does not touch
    // its former neighbours.
    InitializeListHead(entry);
    return entry;
}

void STACKKIT_MapReset(void)
{
    // The sessions' lock first, as in a stack pass.
    obex::Lock sessions;
    Lock lock(kitMutex);
    // The host's registrations stay; their connections and the phones go.
    for (auto& [client, sim] : kit.clients) {
        if (sim.session != nullptr && obex::isOpen(sim.session)) {
            sim.session->close(MAP_DISC_UNKNOWN, 0);
        }
        // Carried over the fresh state. Starting again from 0 could match the number of a step
        // from before the reset that is already on its way.
        const U32 generation = sim.generation + 1;
        sim = ClientSim{};
        sim.generation = generation;
        // The fresh state has empty callbacks, so the end is bound anew before the client can
        // connect again.
        bindEnd(client, sim);
        client->currentOp = MAPOP_NONE;
        client->goep.obc.handle.session = nullptr;
    }
    for (auto& [server, link] : kit.links) {
        if (link.session != nullptr && obex::isOpen(link.session)) {
            link.session->close(0, 0);
        }
        link.connected = false;
        link.session = nullptr;
        server->goep.obs.handle.session = nullptr;
    }
    // The services are closed while the phones still exist, as their addresses and instance ids
    // are needed for it.
    for (const Phone& phone : kit.phones) {
        obex::unlisten(phone.addr, kMnsService);
        for (const Instance& inst : phone.instances) {
            obex::unlisten(phone.addr, masService(inst.record.masInstanceId));
        }
    }
    kit.phones.clear();
    kit.serverSteps.clear();
    kit.chunkSize = 256;
    // The call counter goes on counting, so its present value is kept and STACKKIT_MapPauseCount
    // reports the difference: with 7 calls before the reset and 9 now it answers 2.
    kit.pausesBefore = STACKKIT_CallCount("OBEX_PauseRxFlow");
}

void STACKKIT_MapAddInstance(const U8 address[6], const MapSdpRecord* record)
{
    // The sessions' lock first, as in a stack pass.
    obex::Lock sessions;
    Lock lock(kitMutex);
    Instance inst;
    inst.record = *record;
    // Creates the phone if the address is new, so a test needs no other call to set one up.
    phoneAt(address).instances.push_back(inst);
    obex::listen(address, masService(record->masInstanceId), obex::Listener{&masServer, nullptr});
}

void STACKKIT_MapSetChunkSize(U16 size)
{
    Lock lock(kitMutex);
    // The loops that cut data advance by this size and would never end with 0, so 0 becomes 1.
    kit.chunkSize = size == 0 ? 1 : size;
}

// Stores or replaces one object by length, so the data may contain zero bytes. For kind 'C' the
// name is ignored. If the instance has not been added before, the call has no effect.
void STACKKIT_MapSetObject(const U8 address[6], U8 masInstanceId, char kind, const char* name, const U8* data,
                           U32 length)
{
    Lock lock(kitMutex);
    if (Instance* inst = instanceOf(phoneOf(address), masInstanceId)) {
        const std::string key = std::string(1, kind) + ":" + (kind == 'C' || name == nullptr ? "" : name);
        inst->objects[key] = std::string(reinterpret_cast<const char*>(data), length);
    }
}

void STACKKIT_MapSetListingParams(const U8 address[6], U8 masInstanceId, U8 newMessage, U16 listingSize,
                                  const char* mseTime, const char* databaseId)
{
    Lock lock(kitMutex);
    if (Instance* inst = instanceOf(phoneOf(address), masInstanceId)) {
        inst->newMessage = newMessage;
        inst->listingSize = listingSize;
        // Null means the phone leaves the parameter out; an empty string means it sends it with
        // length 0. The database id below follows the same rule.
        inst->hasMseTime = mseTime != nullptr;
        inst->mseTime = mseTime != nullptr ? mseTime : "";
        inst->hasDatabaseId = databaseId != nullptr;
        inst->databaseId = databaseId != nullptr ? databaseId : "";
    }
}

void STACKKIT_MapSetOwnerStatus(const U8 address[6], U8 masInstanceId, U8 availability, const char* text,
                                const char* lastActivity, U8 chatState)
{
    Lock lock(kitMutex);
    if (Instance* inst = instanceOf(phoneOf(address), masInstanceId)) {
        inst->availability = availability;
        inst->presenceText = text != nullptr ? text : "";
        inst->hasLastActivity = lastActivity != nullptr;
        inst->lastActivity = lastActivity != nullptr ? lastActivity : "";
        inst->chatState = chatState;
    }
}

void STACKKIT_MapSetInstanceInfo(const U8 address[6], U8 masInstanceId, const char* info)
{
    Lock lock(kitMutex);
    if (Instance* inst = instanceOf(phoneOf(address), masInstanceId)) {
        inst->info = info != nullptr ? info : "";
    }
}

// Applies to the next connection to this instance and is then used up; the one after it succeeds
// again.
void STACKKIT_MapRefuseConnect(const U8 address[6], U8 masInstanceId, U8 code)
{
    Lock lock(kitMutex);
    if (Instance* inst = instanceOf(phoneOf(address), masInstanceId)) {
        inst->refuseConnect = code;
    }
}

// Applies to the next operation `op` on this instance, while other operations in between run
// normally. Setting it again replaces a script that has not been used.
void STACKKIT_MapAbortNext(const U8 address[6], U8 masInstanceId, U8 op, U8 code)
{
    Lock lock(kitMutex);
    if (Instance* inst = instanceOf(phoneOf(address), masInstanceId)) {
        inst->abortOp = op;
        inst->abortCode = code;
    }
}

void STACKKIT_MapStallNext(const U8 address[6], U8 masInstanceId, U8 op)
{
    Lock lock(kitMutex);
    if (Instance* inst = instanceOf(phoneOf(address), masInstanceId)) {
        inst->stallOp = op;
    }
}

void STACKKIT_MapDropInstance(const U8 address[6], U8 masInstanceId, U16 reason)
{
    Lock lock(kitMutex);
    Phone* phone = phoneOf(address);
    // Ends the first connected client found on this instance. The client hears of it in its next
    // step, with `reason` as the disconnect reason.
    for (auto& [client, sim] : kit.clients) {
        if (sim.phone == phone && sim.up && sim.masInstanceId == masInstanceId) {
            transportDown(client, sim, reason);
            return;
        }
    }
}

void STACKKIT_MapMisrouteMns(const U8 address[6], BOOL misroute)
{
    Lock lock(kitMutex);
    // Takes effect when the phone next starts an MNS connection; one that exists is not moved.
    phoneAt(address).misroute = misroute != FALSE;
}

// Sends an event report over the phone's MNS connection as separate steps: the instance id first,
// then the data in chunks, then the completion. A report of 300 bytes with a chunk size of 256
// gives chunks of 256 and 44. TRUE means the steps are queued, FALSE that the phone has no MNS
// connection.
BOOL STACKKIT_MapSendReport(const U8 address[6], U8 masInstanceId, const U8* data, U32 length)
{
    Lock lock(kitMutex);
    Phone* phone = phoneOf(address);
    if (phone == nullptr || phone->mns == nullptr) {
        return FALSE;
    }
    MapServer* server = phone->mns;
    laterServer([server, masInstanceId] {
        MapCallbackParms parms{};
        parms.event = MAP_EVENT_PARAMS_RX;
        parms.oper = MAPOP_SEND_EVENT;
        parms.masInstanceId = masInstanceId;
        reportServer(server, parms);
    });
    const std::string report(reinterpret_cast<const char*>(data), length);
    for (size_t at = 0; at < report.size(); at += kit.chunkSize) {
        laterServer([server, chunk = report.substr(at, kit.chunkSize)] {
            MapCallbackParms parms{};
            parms.event = MAP_EVENT_DATA_IND;
            parms.oper = MAPOP_SEND_EVENT;
            parms.data.data = reinterpret_cast<const U8*>(chunk.data());
            parms.data.len = static_cast<U16>(chunk.size());
            reportServer(server, parms);
        });
    }
    laterServer([server] {
        MapCallbackParms parms{};
        parms.event = MAP_EVENT_COMPLETE;
        parms.oper = MAPOP_SEND_EVENT;
        reportServer(server, parms);
    });
    return TRUE;
}

// Ends the connection from the phone's side. The clients stay registered, so a further
// MAP_RegisterNotification with `on` brings it up again.
void STACKKIT_MapDropMns(const U8 address[6])
{
    Lock lock(kitMutex);
    if (Phone* phone = phoneOf(address)) {
        dropMns(*phone);
    }
}

// Returns the length of the whole log without the terminator, also when the text was cut, so a
// call with a null buffer tells how much is needed. With a capacity of 10, at most 9 characters
// and the terminator are written.
U32 STACKKIT_MapRequests(const U8 address[6], char* text, U32 capacity)
{
    Lock lock(kitMutex);
    std::string all;
    if (const Phone* phone = phoneOf(address)) {
        for (const std::string& line : phone->requests) {
            all += line + "\n";
        }
    }
    if (text != nullptr && capacity > 0) {
        const size_t n = std::min<size_t>(all.size(), capacity - 1);
        std::memcpy(text, all.data(), n);
        text[n] = '\0';
    }
    return static_cast<U32>(all.size());
}

U32 STACKKIT_MapPushed(const U8 address[6], U8* data, U32 capacity)
{
    Lock lock(kitMutex);
    const Phone* phone = phoneOf(address);
    if (phone == nullptr) {
        return 0;
    }
    // Copies as much as fits and adds no terminator; the return value is the full size of the last
    // completed push.
    if (data != nullptr) {
        std::memcpy(data, phone->pushed.data(), std::min<size_t>(capacity, phone->pushed.size()));
    }
    return static_cast<U32>(phone->pushed.size());
}

BOOL STACKKIT_MapMnsUp(const U8 address[6], MapServer** server)
{
    Lock lock(kitMutex);
    const Phone* phone = phoneOf(address);
    if (server != nullptr) {
        *server = phone != nullptr ? phone->mns : nullptr;
    }
    // Up once the server has heard of the transport.
    return phone != nullptr && phone->mns != nullptr && kit.links[phone->mns].session != nullptr;
}

U32 STACKKIT_MapPauseCount(void)
{
    Lock lock(kitMutex);
    return STACKKIT_CallCount("OBEX_PauseRxFlow") - kit.pausesBefore;
}

BOOL STACKKIT_MapPausedNow(void)
{
    // The sessions' lock first, as in a stack pass.
    obex::Lock sessions;
    Lock lock(kitMutex);
    for (const auto& entry : kit.clients) {
        if (paused(entry.second)) {
            return TRUE;
        }
    }
    return FALSE;
}

} // extern "C"
