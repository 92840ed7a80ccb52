// The scripted phones behind the kit's MAP client (MAP 1.4 server equipment): MAS instances
// advertised on the phone's SDP server, each an OBEX server with the folder tree
// telecom/msg/{inbox,outbox,sent,deleted,draft}, answering the MAS requests from their OBEX
// packets and application parameters (objects cut into body chunks of the chosen size, the
// response parameters in the first), and the phone's MNS client, which connects to a notification
// server when an instance turns registration on and sends event reports as PUTs. Everything runs
// in stack passes or, for the test's calls, under the stack lock.

#include "map_wire.h"

#include <stackkit/kit_control.h>
#include <stackkit/map_control.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <deque>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace stackkit::mapphone {
namespace {

using obex::Packet;

// Scripted operations and response codes are U8 values, so 0xFFFF in a U32 field can't equal one,
// and zero stays usable as a real code.
constexpr U32 kNoScript = 0xFFFF;
// The same number goes out in the CONNECT response of each MAS session and in the MNS client's own
// requests. Sessions are told apart by their Session pointer, not by this id.
constexpr U32 kConnectionId = 1;
constexpr U16 kDefaultChunk = 256;
// The smallest packet length OBEX lets a peer announce. It is the floor both for what the phone
// announces and for what it takes the kit to accept.
constexpr U16 kMinPacket = 255;
// Instance n of a phone gets 0x1005 + 2n, so the first three get 0x1005, 0x1007 and 0x1009. The
// step of two keeps the value odd, which L2CAP requires of a PSM.
constexpr U16 kFirstPsm = 0x1005;
constexpr U8 kFirstChannel = 2;
// The phone's counter starts at 1 and is added to this, so the first pushed message is given the
// handle 20000001.
constexpr U32 kFirstHandle = 0x20000000;
// What a response carries besides its body chunk: code, length, the body's header and, in the
// first, the application parameters.
constexpr size_t kResponseOverhead = 128;

// Ends of sessions whose phone was forgotten: the kit's end hears the close, the phone's does not.
obex::ServerEnd forgottenServer{[](obex::Session&, const Packet&) {}, [](obex::Session&) {}, nullptr};
obex::ClientEnd forgottenClient{[](obex::Session&) {}, [](obex::Session&, U8) {},
                                [](obex::Session&, U8, const Packet&) {}, nullptr};

struct Phone;

// What a phone received, for the tests to read: each record keeps the index it got when it came,
// and only the latest kKept stay, so that a phone connected and cut again and again over a long
// life (each session's listing parts are records too) holds a bounded history.
template <typename Record, size_t kKept>
class History {
public:

    // The new record goes in before the oldest goes out, so the latest one is always kept. With
    // kKept at 256, the 300th add leaves dropped_ at 44 and the records 44 to 299 in place.
    void add(Record record)
    {
        kept_.push_back(std::move(record));
        if (kept_.size() > kKept) {
            kept_.pop_front();
            ++dropped_;
        }
    }
    // The records ever received, the dropped ones among them.
    size_t total() const { return dropped_ + kept_.size(); }
    // This is also the index of the oldest record still kept.
    size_t dropped() const { return dropped_; }
    // The record at `index`; null for one dropped or not yet received.
    const Record* at(size_t index) const
    {
        // With 44 records dropped, index 44 is the front of the deque and index 43 gives null. The
        // pointer holds until that record is itself dropped, since a deque's push_back leaves its
        // elements where they are.
        return index >= dropped_ && index < total() ? &kept_[index - dropped_] : nullptr;
    }
    // Oldest first, so the element at position i has the index dropped() + i.
    const std::deque<Record>& kept() const { return kept_; }

private:
    std::deque<Record> kept_;
    size_t dropped_ = 0;
};

// A request of the kit on one MAS session: the transfer a GET answers part by part, the PUT whose
// parts come in.
struct Conn {
    // Set by an accepted CONNECT and cleared by DISCONNECT. While it is false, a new GET or PUT of
    // a known type and a SETPATH are noted and then answered with OBRC_FORBIDDEN.
    bool connected = false;
    U16 clientMaxPacket = kMinPacket; // what the kit's CONNECT allows the phone's responses
    // The current folder as its components from the root, empty at the root. A CONNECT resets it,
    // and a SETPATH changes it only when the whole move succeeds.
    std::vector<std::string> path;
    // A copy of the object, so a test that replaces the object in the middle of a transfer doesn't
    // mix old and new bytes in later parts.
    std::string sending;
    // The offset in `sending` at which the next part starts.
    size_t sent = 0;
    // Application parameters for the first response of a transfer. sendPart empties this once they
    // are added, so later parts carry none.
    std::vector<U8> params;
    // True while parts are left to fetch. It is what makes a GET without a Type header a request
    // for the next part instead of an error.
    bool transferring = false;
    // The type comes with the first packet of a PUT alone, yet the operation is looked up again at
    // the final packet, so it has to be remembered here.
    std::string putType;
    std::string putName;
    std::vector<U8> putParams;
    std::string body;
    // True between an accepted first packet and the final one. A PUT packet without a type is
    // refused unless this is set.
    bool putting = false;
};

// One MAS instance with its content and its one-shot scripts. The callbacks in `end` hold its
// address, and the listener points at `end`, so an Instance must not move once it is bound.
struct Instance {
    Phone* phone = nullptr;
    MapSdpRecord record{};
    // The service value the instance listens on, either a PSM or the one derived from an RFCOMM
    // channel. It is kept because unlisten needs the same value.
    U16 service = 0;
    U32 sdpHandle = 0;
    // Keyed by a kind letter, a colon and a name: "F:telecom/msg" is a folder listing,
    // "L:telecom/msg/inbox" a messages listing, "M:" plus a handle a message, and plain "C:" the
    // conversation listing.
    std::map<std::string, std::string> objects;
    std::string info;
    U8 newMessage = 0;
    U16 listingSize = 0;
    std::string mseTime;
    // Tells a parameter that is left out from one that is sent empty. The other two flags of this
    // kind work the same way.
    bool hasMseTime = false;
    std::string databaseId;
    bool hasDatabaseId = false;
    U8 availability = 0;
    std::string presenceText;
    std::string lastActivity;
    bool hasLastActivity = false;
    U8 chatState = 0;
    // The response code for the next CONNECT, or kNoScript. It is wider than a code so that the
    // marker lies outside the codes' range.
    U32 refuseConnect = kNoScript;
    U32 abortOp = kNoScript;
    U8 abortCode = 0;
    // The operation whose next request gets no answer at all, or kNoScript.
    U32 stallOp = kNoScript;
    // An entry appears with a session's first request and goes when its transport goes down, so a
    // reference to a Conn must not be held across that.
    std::map<obex::Session*, Conn> conns;
    obex::ServerEnd end;
};

struct Phone {
    U8 addr[6]{};
    std::deque<Instance> instances; // stay where they are while more are added
    History<std::string, 1024> requests;
    // Whole packets, the listing's parts among them: fewer of them stay.
    History<std::vector<U8>, 256> packets;
    // The body of the latest pushed message, replaced by the next push to any instance of this
    // phone.
    std::string pushed;
    // The MAS sessions, over all instances of the phone, that have notification turned on. When
    // the last one leaves, the MNS connection is taken down.
    std::set<obex::Session*> registered;
    bool misroute = false;
    U32 nextHandle = 1;
    // The MNS client: its server, its transport, and the packets it still has to send, each sent
    // once the last one is answered.
    MapServer* mnsServer = nullptr;
    obex::Session* mnsSession = nullptr;
    // Set by the response to the MNS CONNECT. Until then, packets gather in mnsQueue and none of
    // them is sent.
    bool mnsConnected = false;
    // True while the packet at the front of mnsQueue has been sent and not yet answered.
    bool mnsWaiting = false;
    // A packet stays at the front while it is in flight and is popped by its response, not by its
    // sending.
    std::deque<Packet> mnsQueue;
    obex::ClientEnd mnsEnd;
};

struct Phones {
    // A deque, because instances and the MNS callbacks keep pointers to their Phone, and
    // emplace_back on a deque doesn't move the elements already there.
    std::deque<Phone> all;
    U16 chunkSize = kDefaultChunk;
};
Phones phones;

BD_ADDR deviceOf(const U8* addr)
{
    BD_ADDR device{};
    std::memcpy(device.addr, addr, 6);
    return device;
}

Phone* phoneOf(const U8* addr)
{
    for (Phone& p : phones.all) {
        if (std::memcmp(p.addr, addr, 6) == 0) {
            return &p;
        }
    }
    return nullptr;
}

void bindMnsEnd(Phone& phone);

// Finds the phone or creates it. The MNS callbacks capture the phone's address, so they are bound
// only after it has its final place in the deque.
Phone& phoneAt(const U8* addr)
{
    if (Phone* p = phoneOf(addr)) {
        return *p;
    }
    phones.all.emplace_back();
    Phone& p = phones.all.back();
    std::memcpy(p.addr, addr, 6);
    bindMnsEnd(p);
    return p;
}

// A null phone gives null, which lets callers nest phoneOf inside this call and check once. If two
// instances share an id, the one added first is found.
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

U16 maxPacket()
{
    // The chunk size plus 16 bytes, held between 255 and 65535. A chunk of 256 gives 272, a chunk
    // of 100 gives 255, and a chunk of 65535 is computed in U32 as 65551 and cut to 65535 before
    // the cast.
    return static_cast<U16>(std::min<U32>(0xFFFF, std::max<U32>(kMinPacket, phones.chunkSize + 16u)));
}

// There is no slash in front, and the root gives an empty string. The object keys and the folder
// table rely on this form.
std::string joined(const std::vector<std::string>& path)
{
    std::string out;
    for (const std::string& p : path) {
        out += (out.empty() ? "" : "/") + p;
    }
    return out;
}

bool folderExists(const std::vector<std::string>& path)
{
    static const std::set<std::string> known = {
        "telecom",          "telecom/msg",         "telecom/msg/inbox", "telecom/msg/outbox",
        "telecom/msg/sent", "telecom/msg/deleted", "telecom/msg/draft"};
    return path.empty() || known.count(joined(path)) != 0;
}

void answer(obex::Session& session, U8 code)
{
    Packet response;
    // The final bit is set here, so callers pass the bare code. Each response of the phone is a
    // single packet.
    response.code = static_cast<U8>(code | obex::kFinal);
    session.respond(response);
}

// OBEX sends the type as text with a closing zero. strnlen drops that zero and stops at the
// header's end if there is none. An absent header and an empty one both give "".
std::string typeOf(const Packet& request)
{
    const obex::Header* type = request.find(obex::kHdrType);
    if (type == nullptr) {
        return "";
    }
    return std::string(reinterpret_cast<const char*>(type->data.data()),
                       strnlen(reinterpret_cast<const char*>(type->data.data()), type->data.size()));
}

// `present` tells a missing Name from an empty one. SETPATH needs the difference, since an empty
// Name means the root.
std::string nameOf(const Packet& request, bool& present)
{
    const obex::Header* name = request.find(obex::kHdrName);
    present = name != nullptr;
    return present ? obex::fromUnicode(name->data) : "";
}

std::vector<U8> paramsOf(const Packet& request)
{
    const obex::Header* params = request.find(obex::kHdrAppParams);
    return params != nullptr ? params->data : std::vector<U8>{};
}

// A line of what the phone received: each parameter the kit sent, by name.
struct Line {
    std::string text;
    // A reference, not a copy: the vector given here has to outlive the Line, and get() therefore
    // keeps its parameters in a local.
    const std::vector<U8>& params;
    void add(const char* name, const std::string& value) { text += std::string(" ") + name + "=" + value; }
    void u8(const char* name, U8 tag)
    {
        U8 v = 0;
        // A parameter that wasn't sent adds nothing, while one sent as 0 shows up as "=0". The
        // line thus tells a test which parameters were in the packet.
        if (mapwire::findU8(params, tag, v)) {
            add(name, std::to_string(v));
        }
    }
    void u16(const char* name, U8 tag)
    {
        U16 v = 0;
        if (mapwire::findU16(params, tag, v)) {
            add(name, std::to_string(v));
        }
    }
    void u32(const char* name, U8 tag)
    {
        U32 v = 0;
        if (mapwire::findU32(params, tag, v)) {
            add(name, std::to_string(v));
        }
    }
    // A text parameter; an empty one only where `keepEmpty` (it has a meaning there).
    void text8(const char* name, U8 tag, bool keepEmpty = false)
    {
        std::string v;
        if (mapwire::findText(params, tag, v) && (keepEmpty || !v.empty())) {
            add(name, v);
        }
    }
};

// Turns an opcode and a type into a MAPOP value. The message and owner status types stand in both
// tables, so the opcode decides: a GET of a message is GetMessage, a PUT of one is PushMessage. An
// unknown type gives MAPOP_NONE, which get() and putBegins() answer with OBRC_BAD_REQUEST.
U8 operationOf(U8 opcode, const std::string& type)
{
    static const std::map<std::string, U8> gets = {{mapwire::kTypeFolderListing, MAPOP_GET_FOLDER_LISTING},
                                                   {mapwire::kTypeMessagesListing, MAPOP_GET_MESSAGES_LISTING},
                                                   {mapwire::kTypeConversationListing, MAPOP_GET_CONVERSATION_LISTING},
                                                   {mapwire::kTypeMessage, MAPOP_GET_MESSAGE},
                                                   {mapwire::kTypeInstanceInfo, MAPOP_GET_MAS_INSTANCE_INFO},
                                                   {mapwire::kTypeOwnerStatus, MAPOP_GET_OWNER_STATUS}};
    static const std::map<std::string, U8> puts = {
        {mapwire::kTypeMessage, MAPOP_PUSH_MESSAGE},
        {mapwire::kTypeMessageStatus, MAPOP_SET_MESSAGE_STATUS},
        {mapwire::kTypeMessageUpdate, MAPOP_UPDATE_INBOX},
        {mapwire::kTypeNotificationRegistration, MAPOP_REGISTER_NOTIFICATION},
        {mapwire::kTypeNotificationFilter, MAPOP_SET_NOTIFICATION_FILTER},
        {mapwire::kTypeOwnerStatus, MAPOP_SET_OWNER_STATUS}};
    // CONNECT, DISCONNECT and SETPATH have the high bit as part of their opcode, so they are
    // matched on the whole byte before that bit is masked off.
    switch (opcode) {
    case obex::kOpConnect:
        return MAPOP_CONNECT;
    case obex::kOpDisconnect:
        return MAPOP_DISCONNECT;
    case obex::kOpSetPath:
        return MAPOP_SET_FOLDER;
    default:
        break;
    }
    // GET and PUT come with or without the final bit, so 0x03 and 0x83 must both lead to the GET
    // table.
    const auto& table = (opcode & 0x7F) == obex::kOpGet ? gets : puts;
    auto found = table.find(type);
    return found != table.end() ? found->second : MAPOP_NONE;
}

// The phone's scripts for the request's operation: true when it answers the script's way.
bool scripted(Instance& inst, obex::Session& session, U8 op)
{
    if (op == MAPOP_NONE) {
        return false;
    }
    // Returning true without a response leaves the kit waiting. The script is cleared first, so
    // the next request of this kind is handled as usual. With a stall and an abort set for the
    // same operation, the first request stalls and the second is aborted.
    if (inst.stallOp == op) {
        inst.stallOp = kNoScript;
        return true;
    }
    if (inst.abortOp == op) {
        inst.abortOp = kNoScript;
        answer(session, inst.abortCode);
        return true;
    }
    return false;
}

// Sends the next part of conn.sending. With 600 bytes, a chunk size of 256 and a kit packet size
// of 1024, the parts are 256, 256 and 88 bytes: two OBRC_CONTINUE with Body, then OBRC_SUCCESS
// with End of Body. If the kit allows only 255, the room is 127 bytes and the same object takes
// five parts.
void sendPart(obex::Session& session, Conn& conn)
{
    Packet response;
    // A chunk leaves room for the response's own fields and headers in the kit's packet size.
    const size_t room = conn.clientMaxPacket > kResponseOverhead ? conn.clientMaxPacket - kResponseOverhead : 1;
    const size_t part = std::min({static_cast<size_t>(phones.chunkSize), room, conn.sending.size() - conn.sent});
    // An empty object is finished at once: the part is 0 bytes long, and the single response
    // carries an empty End of Body.
    const bool last = conn.sent + part >= conn.sending.size();
    response.code = static_cast<U8>((last ? OBRC_SUCCESS : OBRC_CONTINUE) | obex::kFinal);
    if (!conn.params.empty()) {
        response.add(obex::kHdrAppParams, conn.params);
        conn.params.clear();
    }
    response.add(last ? obex::kHdrEndOfBody : obex::kHdrBody,
                 std::vector<U8>(conn.sending.begin() + static_cast<long>(conn.sent),
                                 conn.sending.begin() + static_cast<long>(conn.sent + part)));
    // The state moves on before the response goes out, so it is already right for the kit's next
    // GET.
    conn.sent += part;
    conn.transferring = !last;
    session.respond(response);
}

// The conversation listing passes false for `withNewMessage` and so goes without that parameter.
// The MSE time and the database identifier are added only when the test set them.
void listingParams(const Instance& inst, std::vector<U8>& params, bool withNewMessage)
{
    if (withNewMessage) {
        mapwire::putU8(params, mapwire::kNewMessage, inst.newMessage);
    }
    mapwire::putU16(params, mapwire::kListingSize, inst.listingSize);
    if (inst.hasMseTime) {
        mapwire::putText(params, mapwire::kMseTime, inst.mseTime);
    }
    if (inst.hasDatabaseId) {
        mapwire::putText(params, mapwire::kDatabaseIdentifier, inst.databaseId);
    }
}

// A GET: the object it names, as parts.
void get(Instance& inst, obex::Session& session, Conn& conn, const Packet& request, U8 op)
{
    const std::vector<U8> params = paramsOf(request);
    bool hasName = false;
    const std::string name = nameOf(request, hasName);
    Line line{"", params};
    std::string content;
    // Only a messages listing or a message can turn out missing. A folder listing or conversation
    // listing without an object is sent as an empty body instead.
    bool found = true;
    // An earlier GET may have filled these and then been refused or stalled before sendPart used
    // them. Without the clear they would go out with this response.
    conn.params.clear();
    switch (op) {
    case MAPOP_GET_FOLDER_LISTING: {
        line.text = "GetFolderListing";
        line.u16("MaxListCount", mapwire::kMaxListCount);
        line.u16("ListStartOffset", mapwire::kListStartOffset);
        auto it = inst.objects.find("F:" + joined(conn.path));
        content = it != inst.objects.end() ? it->second : std::string();
        break;
    }
    case MAPOP_GET_MESSAGES_LISTING: {
        line.text = "GetMessagesListing";
        if (!name.empty()) {
            line.add("name", name);
        }
        line.u16("MaxListCount", mapwire::kMaxListCount);
        line.u16("ListStartOffset", mapwire::kListStartOffset);
        line.u8("SubjectLength", mapwire::kSubjectLength);
        line.u32("ParameterMask", mapwire::kParameterMask);
        line.u8("FilterMessageType", mapwire::kFilterMessageType);
        line.text8("FilterPeriodBegin", mapwire::kFilterPeriodBegin);
        line.text8("FilterPeriodEnd", mapwire::kFilterPeriodEnd);
        line.u8("FilterReadStatus", mapwire::kFilterReadStatus);
        line.text8("FilterRecipient", mapwire::kFilterRecipient);
        line.text8("FilterOriginator", mapwire::kFilterOriginator);
        line.u8("FilterPriority", mapwire::kFilterPriority);
        line.text8("ConversationID", mapwire::kConversationId);
        line.text8("FilterMessageHandle", mapwire::kFilterMessageHandle);
        // The name is a folder below the current one: with telecom/msg current and the name inbox,
        // the key is "L:telecom/msg/inbox". An empty name lists the current folder.
        std::vector<std::string> path = conn.path;
        if (!name.empty()) {
            path.push_back(name);
        }
        auto it = inst.objects.find("L:" + joined(path));
        found = it != inst.objects.end();
        if (found) {
            content = it->second;
            listingParams(inst, conn.params, true);
        }
        break;
    }
    case MAPOP_GET_CONVERSATION_LISTING: {
        line.text = "GetConversationListing";
        line.u16("MaxListCount", mapwire::kMaxListCount);
        line.u16("ListStartOffset", mapwire::kListStartOffset);
        line.u32("ConvParameterMask", mapwire::kConvParameterMask);
        line.text8("FilterLastActivityBegin", mapwire::kFilterLastActivityBegin);
        line.text8("FilterLastActivityEnd", mapwire::kFilterLastActivityEnd);
        line.u8("FilterReadStatus", mapwire::kFilterReadStatus);
        line.text8("FilterRecipient", mapwire::kFilterRecipient);
        line.text8("ConversationID", mapwire::kConversationId, true);
        // There is one conversation listing per instance, whatever the current folder is.
        auto it = inst.objects.find("C:");
        content = it != inst.objects.end() ? it->second : std::string();
        listingParams(inst, conn.params, false);
        break;
    }
    case MAPOP_GET_MESSAGE: {
        line.text = "GetMessage name=" + name;
        line.u8("Attachment", mapwire::kAttachment);
        line.u8("Charset", mapwire::kCharset);
        line.u8("FractionRequest", mapwire::kFractionRequest);
        auto it = inst.objects.find("M:" + name);
        found = it != inst.objects.end();
        content = found ? it->second : std::string();
        break;
    }
    case MAPOP_GET_MAS_INSTANCE_INFO:
        line.text = "GetMasInstanceInfo";
        line.u8("MASInstanceID", mapwire::kMasInstanceId);
        content = inst.info;
        break;
    case MAPOP_GET_OWNER_STATUS:
        line.text = "GetOwnerStatus";
        line.text8("ConversationID", mapwire::kConversationId);
        // The owner status travels wholly in the application parameters. The content stays empty,
        // so sendPart answers with one response.
        mapwire::putU8(conn.params, mapwire::kPresenceAvailability, inst.availability);
        mapwire::putText(conn.params, mapwire::kPresenceText, inst.presenceText);
        if (inst.hasLastActivity) {
            mapwire::putText(conn.params, mapwire::kLastActivity, inst.lastActivity);
        }
        mapwire::putU8(conn.params, mapwire::kChatState, inst.chatState);
        break;
    default:
        answer(session, OBRC_BAD_REQUEST);
        return;
    }
    // Noted before the connection and the scripts are checked, so refused, aborted and stalled
    // requests appear in the history too. A request of unknown type has already returned and is
    // found among the packets only.
    inst.phone->requests.add(line.text);
    if (!conn.connected) {
        answer(session, OBRC_FORBIDDEN);
        return;
    }
    // Asked before `found`, so a script also takes effect on an object that doesn't exist.
    if (scripted(inst, session, op)) {
        return;
    }
    if (!found) {
        answer(session, OBRC_NOT_FOUND);
        return;
    }
    conn.sending = content;
    // A GET with a type starts from the beginning, even if another transfer on this session was
    // still running.
    conn.sent = 0;
    sendPart(session, conn);
}

void connectMns(Phone& phone, MapClient* client);
void dropMns(Phone& phone);

// A PUT once all its parts are in.
void put(Instance& inst, obex::Session& session, Conn& conn, U8 op)
{
    Phone& phone = *inst.phone;
    Packet response;
    response.code = OBRC_SUCCESS | obex::kFinal;
    U8 status = 0;
    switch (op) {
    case MAPOP_PUSH_MESSAGE: {
        phone.pushed = conn.body;
        char hex[16];
        // The counter belongs to the phone, so its instances share one run of handles: 20000001,
        // 20000002 and so on. The name in the response is how the kit learns the handle.
        std::snprintf(hex, sizeof hex, "%X", kFirstHandle + phone.nextHandle++);
        response.add(obex::kHdrName, obex::unicode(hex));
        break;
    }
    case MAPOP_SET_MESSAGE_STATUS:
        // Only the message's existence is checked. The stored object stays as it is, whatever
        // status was set.
        if (inst.objects.count("M:" + conn.putName) == 0) {
            response.code = OBRC_NOT_FOUND | obex::kFinal;
        }
        break;
    case MAPOP_REGISTER_NOTIFICATION:
        mapwire::findU8(conn.putParams, mapwire::kNotificationStatus, status);
        // The PUT is answered before the MNS side is touched, so the response is handed over ahead
        // of any connection or disconnection it brings about.
        session.respond(response);
        if (status != 0) {
            phone.registered.insert(&session);
            // One MNS connection serves all registrations of the phone, so a second instance
            // turning notification on doesn't open another.
            if (phone.mnsSession == nullptr) {
                connectMns(phone, mapwire::clientOfSession(&session));
            }
        } else if (phone.registered.erase(&session) != 0 && phone.registered.empty()) {
            // Reached only if this session was registered and was the last one. Turning
            // notification off on a session that never turned it on does nothing.
            dropMns(phone);
        }
        return;
    // The remaining operations get a plain success. An owner status set by the kit is noted in the
    // history but doesn't change what GetOwnerStatus returns.
    default:
        break;
    }
    session.respond(response);
}

// The first part of a PUT: what the phone notes, and whether it goes on.
bool putBegins(Instance& inst, obex::Session& session, Conn& conn, const Packet& request, U8 op)
{
    // Kept on the Conn because put() needs them at the final packet, and later packets of the PUT
    // aren't read for parameters or a name.
    conn.putParams = paramsOf(request);
    bool hasName = false;
    conn.putName = nameOf(request, hasName);
    // Drops what an earlier PUT, perhaps an aborted one, had collected.
    conn.body.clear();
    Line line{"", conn.putParams};
    switch (op) {
    case MAPOP_PUSH_MESSAGE:
        line.text = "PushMessage";
        if (!conn.putName.empty()) {
            line.add("name", conn.putName);
        }
        line.u8("Transparent", mapwire::kTransparent);
        line.u8("Retry", mapwire::kRetry);
        line.u8("Charset", mapwire::kCharset);
        line.text8("ConversationID", mapwire::kConversationId);
        // Attachment and ModifyText are noted only along with a message handle.
        if (std::string handle; mapwire::findText(conn.putParams, mapwire::kMessageHandle, handle)) {
            line.add("MessageHandle", handle);
            line.u8("Attachment", mapwire::kAttachment);
            line.u8("ModifyText", mapwire::kModifyText);
        }
        break;
    case MAPOP_SET_MESSAGE_STATUS:
        line.text = "SetMessageStatus name=" + conn.putName;
        line.u8("StatusIndicator", mapwire::kStatusIndicator);
        line.u8("StatusValue", mapwire::kStatusValue);
        line.text8("ExtendedData", mapwire::kExtendedData, true);
        break;
    case MAPOP_UPDATE_INBOX:
        line.text = "UpdateInbox";
        break;
    case MAPOP_REGISTER_NOTIFICATION: {
        U8 on = 0;
        mapwire::findU8(conn.putParams, mapwire::kNotificationStatus, on);
        line.text = on != 0 ? "RegisterNotification on" : "RegisterNotification off";
        break;
    }
    case MAPOP_SET_NOTIFICATION_FILTER:
        line.text = "SetNotificationFilter";
        line.u32("NotificationFilterMask", mapwire::kNotificationFilterMask);
        break;
    case MAPOP_SET_OWNER_STATUS:
        line.text = "SetOwnerStatus";
        line.u8("PresenceAvailability", mapwire::kPresenceAvailability);
        line.text8("PresenceText", mapwire::kPresenceText);
        line.text8("LastActivity", mapwire::kLastActivity);
        line.u8("ChatState", mapwire::kChatState);
        line.text8("ConversationID", mapwire::kConversationId);
        break;
    default:
        answer(session, OBRC_BAD_REQUEST);
        return false;
    }
    inst.phone->requests.add(line.text);
    if (!conn.connected) {
        answer(session, OBRC_FORBIDDEN);
        return false;
    }
    // False means the caller must send nothing more: the request has been answered already, or a
    // script holds the answer back.
    return !scripted(inst, session, op);
}

// One SETPATH can go up and then down. From telecom/msg/inbox, a backup with the name sent leads
// to telecom/msg/sent.
void setPath(Instance& inst, obex::Session& session, Conn& conn, const Packet& request)
{
    bool hasName = false;
    const std::string name = nameOf(request, hasName);
    const bool up = (request.flags & obex::kSetPathBackup) != 0;
    // An empty Name without the backup flag means the root. With neither a Name nor the flag, the
    // folder stays the same and the answer is success.
    const bool root = !up && hasName && name.empty();
    std::string line = "SetFolder";
    if (root) {
        line += " root=1";
    }
    if (up) {
        line += " goUp=1";
    }
    if (!name.empty()) {
        line += " name=" + name;
    }
    inst.phone->requests.add(line);
    if (!conn.connected) {
        answer(session, OBRC_FORBIDDEN);
        return;
    }
    if (scripted(inst, session, MAPOP_SET_FOLDER)) {
        return;
    }
    // The move is tried on a copy. If going up works but the named folder doesn't exist, the
    // session remains in its old folder.
    std::vector<std::string> path = conn.path;
    bool ok = true;
    if (root) {
        path.clear();
    }
    if (up) {
        // Going up from the root fails and is answered with OBRC_NOT_FOUND.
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
        conn.path = path;
    }
    answer(session, ok ? OBRC_SUCCESS : OBRC_NOT_FOUND);
}

// Opens the OBEX session on a transport that is already up. Scripts come first, then the target
// check, and the session state is set only once both have passed.
void connect(Instance& inst, obex::Session& session, Conn& conn, const Packet& request)
{
    inst.phone->requests.add("Connect MASInstanceID=" + std::to_string(inst.record.masInstanceId));
    // Unlike an abort script, which only answers, a refusal also closes the session after its
    // response. It works once.
    if (inst.refuseConnect != kNoScript) {
        const U8 code = static_cast<U8>(inst.refuseConnect);
        inst.refuseConnect = kNoScript;
        answer(session, code);
        session.close(MAP_DISC_UNKNOWN, 0);
        return;
    }
    if (scripted(inst, session, MAPOP_CONNECT)) {
        return;
    }
    const obex::Header* target = request.find(obex::kHdrTarget);
    if (target == nullptr ||
        target->data != std::vector<U8>(mapwire::kMasTarget.begin(), mapwire::kMasTarget.end())) {
        answer(session, OBRC_SERVICE_UNAVAILABLE);
        return;
    }
    conn.connected = true;
    // A smaller size announced by the kit is raised to 255, which keeps sendPart's room at 127
    // bytes or more.
    conn.clientMaxPacket = std::max(kMinPacket, request.maxPacket);
    // Each new connection starts at the root folder.
    conn.path.clear();
    Packet response;
    response.code = OBRC_SUCCESS | obex::kFinal;
    response.maxPacket = maxPacket();
    response.add32(obex::kHdrConnectionId, kConnectionId);
    // Echoing the target in the Who header is how an OBEX server confirms a directed connection.
    response.add(obex::kHdrWho, target->data);
    session.respond(response);
}

void requested(Instance& inst, obex::Session& session, const Packet& request)
{
    // The lookup creates the state on a session's first packet, whatever that packet is.
    Conn& conn = inst.conns[&session];
    const U8 plain = static_cast<U8>(request.code & 0x7F);
    // The final bit is taken off GET and PUT, so 0x82 becomes 0x02. Other codes stay whole: 0x80
    // for CONNECT would lose its meaning without the high bit.
    const U8 opcode = plain == obex::kOpGet || plain == obex::kOpPut ? plain : request.code;
    // Recorded ahead of any check, so the packets include those that are refused or stalled, and
    // each further part of a GET or PUT.
    inst.phone->packets.add(obex::encode(request, opcode));
    switch (request.code) {
    case obex::kOpConnect:
        connect(inst, session, conn, request);
        return;
    case obex::kOpDisconnect:
        inst.phone->requests.add("Disconnect");
        // Ends the OBEX session but not the transport. The Conn and a notification registration
        // stay until the transport goes down, and the kit may send CONNECT again.
        conn.connected = false;
        answer(session, OBRC_SUCCESS);
        return;
    case obex::kOpAbort:
        inst.phone->requests.add("Abort");
        // Both directions are dropped, so a GET or PUT packet without a type that follows gets
        // OBRC_BAD_REQUEST instead of continuing.
        conn.transferring = false;
        conn.putting = false;
        answer(session, OBRC_SUCCESS);
        return;
    case obex::kOpSetPath:
        setPath(inst, session, conn, request);
        return;
    default:
        break;
    }
    const std::string type = typeOf(request);
    if (plain == obex::kOpGet) {
        if (type.empty()) {
            // The next part of the running transfer.
            if (conn.transferring) {
                sendPart(session, conn);
            } else {
                answer(session, OBRC_BAD_REQUEST);
            }
            return;
        }
        get(inst, session, conn, request, operationOf(request.code, type));
        return;
    }
    if (plain != obex::kOpPut) {
        answer(session, OBRC_BAD_REQUEST);
        return;
    }
    // A type marks the first packet of a PUT, and a packet without one continues the PUT that is
    // running.
    if (!type.empty()) {
        conn.putType = type;
        conn.putting = putBegins(inst, session, conn, request, operationOf(request.code, type));
        if (!conn.putting) {
            return;
        }
    } else if (!conn.putting) {
        answer(session, OBRC_BAD_REQUEST);
        return;
    }
    // The first packet is searched as well, so a small object sent in a single PUT passes through
    // here like one sent in many parts.
    for (const obex::Header& h : request.headers) {
        if (h.id == obex::kHdrBody || h.id == obex::kHdrEndOfBody) {
            conn.body.append(h.data.begin(), h.data.end());
        }
    }
    // Each packet without the final bit is acknowledged with OBRC_CONTINUE, which asks the kit for
    // the next.
    if ((request.code & obex::kFinal) == 0) {
        answer(session, OBRC_CONTINUE);
        return;
    }
    // Cleared before the PUT is carried out, so a stray packet afterwards isn't taken for a
    // further part.
    conn.putting = false;
    put(inst, session, conn, operationOf(request.code, conn.putType));
}

// A lost transport counts as turning notification off: the session leaves the registered set, and
// the MNS connection is dropped if it was the last one there.
void transportDown(Instance& inst, obex::Session& session)
{
    inst.conns.erase(&session);
    Phone& phone = *inst.phone;
    if (phone.registered.erase(&session) != 0 && phone.registered.empty()) {
        dropMns(phone);
    }
}

// The handlers capture the instance's address, so this must run after the instance has its place
// in the phone's deque and after its `phone` is set.
void bindInstance(Instance& inst)
{
    Instance* self = &inst;
    inst.end.onRequest = [self](obex::Session& s, const Packet& request) { requested(*self, s, request); };
    inst.end.onTransportDown = [self](obex::Session& s) { transportDown(*self, s); };
}

// The MNS client sends its next packet once the last one is answered.
void pumpMns(Phone& phone)
{
    if (phone.mnsWaiting || !phone.mnsConnected || phone.mnsQueue.empty() || phone.mnsSession == nullptr ||
        !obex::isOpen(phone.mnsSession)) {
        return;
    }
    // Set ahead of the call, so that a response handled within it would find the flag up and clear
    // it. The packet is left in the queue for onResponse to pop.
    phone.mnsWaiting = true;
    phone.mnsSession->request(phone.mnsQueue.front());
}

// Brings the MNS client back to its starting state, in which the next registration can connect
// again. Reports still queued are discarded.
void mnsGone(Phone& phone)
{
    obex::unlisten(phone.addr, mapwire::kMnsService);
    phone.mnsServer = nullptr;
    phone.mnsSession = nullptr;
    phone.mnsConnected = false;
    phone.mnsWaiting = false;
    phone.mnsQueue.clear();
}

void bindMnsEnd(Phone& phone)
{
    Phone* self = &phone;
    // CONNECT is sent directly and not through mnsQueue, which is why its response neither clears
    // mnsWaiting nor pops a packet.
    phone.mnsEnd.onTransportUp = [](obex::Session& session) {
        Packet connect;
        connect.code = obex::kOpConnect;
        connect.maxPacket = maxPacket();
        connect.add(obex::kHdrTarget, std::vector<U8>(mapwire::kMnsTarget.begin(), mapwire::kMnsTarget.end()));
        session.request(connect);
    };
    phone.mnsEnd.onTransportDown = [self](obex::Session& session, U8) {
        // Events of a session that is no longer the phone's current one are ignored, so they can't
        // reset a newer connection.
        if (self->mnsSession == &session) {
            mnsGone(*self);
        }
    };
    phone.mnsEnd.onResponse = [self](obex::Session& session, U8 request, const Packet&) {
        if (self->mnsSession != &session) {
            return;
        }
        if (request == obex::kOpConnect) {
            self->mnsConnected = true;
        } else {
            self->mnsWaiting = false;
            if (!self->mnsQueue.empty()) {
                self->mnsQueue.pop_front();
            }
            // The phone closes the transport once its DISCONNECT is answered. The state is then
            // reset by onTransportDown, so the queue isn't pumped here.
            if (request == obex::kOpDisconnect) {
                session.close(0, 0);
                return;
            }
        }
        pumpMns(*self);
    };
}

// The phone's MNS client connects to the server of `client` (or to another one when misrouted).
void connectMns(Phone& phone, MapClient* client)
{
    MapServer* server = client != nullptr ? client->notify : nullptr;
    // Takes the first server that is neither the right one nor already connected. If there is
    // none, the right server is used after all.
    if (phone.misroute) {
        for (MapServer* s : mapwire::notifyServers()) {
            if (s != server && !mapwire::notifyConnected(s)) {
                server = s;
                break;
            }
        }
    }
    obex::ServerEnd* end = server != nullptr ? mapwire::notifyEnd(server) : nullptr;
    // No connection is made to a server that already has one. mnsSession stays null then, so a
    // later registration tries again.
    if (end == nullptr || mapwire::notifyConnected(server)) {
        return;
    }
    phone.mnsServer = server;
    // The transport carries the phone's address, which the server reads as its remote device.
    obex::listen(phone.addr, mapwire::kMnsService, obex::Listener{end, nullptr});
    // Opens to the same address and service that were listened on just above, so the listen has to
    // come first.
    phone.mnsSession = obex::open(deviceOf(phone.addr), mapwire::kMnsService, &phone.mnsEnd);
}

// Before the CONNECT is answered the transport is simply closed. Afterwards a DISCONNECT joins the
// end of the queue, so reports already waiting are sent first, and its response closes the
// session.
void dropMns(Phone& phone)
{
    if (phone.mnsSession == nullptr) {
        return;
    }
    if (!phone.mnsConnected) {
        phone.mnsSession->close(0, 0);
        return;
    }
    Packet disconnect;
    disconnect.code = obex::kOpDisconnect;
    disconnect.add32(obex::kHdrConnectionId, kConnectionId);
    phone.mnsQueue.push_back(disconnect);
    pumpMns(phone);
}

// Forgets the phone's sessions without telling its ends, which go with it.
void forget(Phone& phone)
{
    for (Instance& inst : phone.instances) {
        for (auto& [session, conn] : inst.conns) {
            if (obex::isOpen(session)) {
                // The handlers are swapped before the close. With the phone's own handlers, the
                // close would lead to transportDown, which erases from the map this loop is
                // walking.
                session->server = &forgottenServer;
                session->close(MAP_DISC_UNKNOWN, 0);
            }
        }
        obex::unlisten(phone.addr, inst.service);
        mapwire::withdrawRecord(phone.addr, inst.sdpHandle);
    }
    if (phone.mnsSession != nullptr && obex::isOpen(phone.mnsSession)) {
        // The same swap on the MNS side keeps the close from reaching mnsGone for a phone that is
        // about to be destroyed.
        phone.mnsSession->client = &forgottenClient;
        phone.mnsSession->close(0, 0);
    }
    obex::unlisten(phone.addr, mapwire::kMnsService);
}

} // namespace
} // namespace stackkit::mapphone

using namespace stackkit;
namespace mp = stackkit::mapphone;

extern "C" {

void STACKKIT_MapReset(void)
{
    obex::Lock lock;
    // All phones let go of their sessions, listeners and SDP records before any is destroyed,
    // because those point into the phones.
    for (mp::Phone& phone : mp::phones.all) {
        mp::forget(phone);
    }
    mp::phones.all.clear();
    mp::phones.chunkSize = mp::kDefaultChunk;
    mapwire::notePauseBaseline();
}

void STACKKIT_MapAddInstance(const U8 address[6], const MapSdpRecord* record)
{
    obex::Lock lock;
    mp::Phone& phone = mp::phoneAt(address);
    phone.instances.emplace_back();
    mp::Instance& inst = phone.instances.back();
    inst.phone = &phone;
    inst.record = *record;
    // Counts the phone's earlier instances, including those that brought their own channel or PSM.
    // The second instance has n = 1 and so gets channel 3 and PSM 0x1007 if its record names
    // neither.
    const size_t n = phone.instances.size() - 1;
    const U8 channel = record->rfcommChannel != 0 ? record->rfcommChannel : static_cast<U8>(mp::kFirstChannel + n);
    // Without a channel of its own the instance offers GOEP over L2CAP as well.
    const U16 psm = record->rfcommChannel != 0 ? record->l2capPsm
                                               : (record->l2capPsm != 0 ? record->l2capPsm
                                                                        : static_cast<U16>(mp::kFirstPsm + 2 * n));
    // The PSM wins when there is one. A record with an RFCOMM channel and no PSM listens on the
    // service derived from that channel.
    inst.service = psm != 0 ? psm : mapwire::rfcommService(channel);
    inst.sdpHandle = mapwire::publishMasRecord(address, *record, psm, channel);
    // Bound before listening, so the handlers are in place when the first request arrives.
    mp::bindInstance(inst);
    obex::listen(address, inst.service, obex::Listener{&inst.end, nullptr});
}

void STACKKIT_MapSetChunkSize(U16 size)
{
    obex::Lock lock;
    // A chunk of zero bytes would never move a transfer forward, so it is raised to 1.
    mp::phones.chunkSize = size == 0 ? 1 : size;
}

void STACKKIT_MapSetObject(const U8 address[6], U8 masInstanceId, char kind, const char* name, const U8* data,
                           U32 length)
{
    obex::Lock lock;
    if (mp::Instance* inst = mp::instanceOf(mp::phoneOf(address), masInstanceId)) {
        // The name is ignored for kind 'C', so the key is the plain "C:" that the conversation
        // listing looks up. A null name counts as empty, which for 'F' and 'L' means the root
        // folder.
        const std::string key = std::string(1, kind) + ":" + (kind == 'C' || name == nullptr ? "" : name);
        // Replaces an object already stored under the key. The length is explicit, so the data may
        // contain zero bytes.
        inst->objects[key] = std::string(reinterpret_cast<const char*>(data), length);
    }
}

void STACKKIT_MapSetListingParams(const U8 address[6], U8 masInstanceId, U8 newMessage, U16 listingSize,
                                  const char* mseTime, const char* databaseId)
{
    obex::Lock lock;
    if (mp::Instance* inst = mp::instanceOf(mp::phoneOf(address), masInstanceId)) {
        inst->newMessage = newMessage;
        inst->listingSize = listingSize;
        // Null leaves the parameter out of listing responses, while "" sends it with an empty
        // text.
        inst->hasMseTime = mseTime != nullptr;
        inst->mseTime = mseTime != nullptr ? mseTime : "";
        inst->hasDatabaseId = databaseId != nullptr;
        inst->databaseId = databaseId != nullptr ? databaseId : "";
    }
}

void STACKKIT_MapSetOwnerStatus(const U8 address[6], U8 masInstanceId, U8 availability, const char* text,
                                const char* lastActivity, U8 chatState)
{
    obex::Lock lock;
    if (mp::Instance* inst = mp::instanceOf(mp::phoneOf(address), masInstanceId)) {
        inst->availability = availability;
        // A null text becomes an empty one and is still sent, whereas a null last activity is left
        // out of the response.
        inst->presenceText = text != nullptr ? text : "";
        inst->hasLastActivity = lastActivity != nullptr;
        inst->lastActivity = lastActivity != nullptr ? lastActivity : "";
        inst->chatState = chatState;
    }
}

void STACKKIT_MapSetInstanceInfo(const U8 address[6], U8 masInstanceId, const char* info)
{
    obex::Lock lock;
    if (mp::Instance* inst = mp::instanceOf(mp::phoneOf(address), masInstanceId)) {
        inst->info = info != nullptr ? info : "";
    }
}

void STACKKIT_MapRefuseConnect(const U8 address[6], U8 masInstanceId, U8 code)
{
    obex::Lock lock;
    if (mp::Instance* inst = mp::instanceOf(mp::phoneOf(address), masInstanceId)) {
        inst->refuseConnect = code;
    }
}

// `op` is a MAPOP value. The script waits for the next request of that operation on this instance,
// on whichever session it comes, and a second call before then replaces the first.
void STACKKIT_MapAbortNext(const U8 address[6], U8 masInstanceId, U8 op, U8 code)
{
    obex::Lock lock;
    if (mp::Instance* inst = mp::instanceOf(mp::phoneOf(address), masInstanceId)) {
        inst->abortOp = op;
        inst->abortCode = code;
    }
}

void STACKKIT_MapStallNext(const U8 address[6], U8 masInstanceId, U8 op)
{
    obex::Lock lock;
    if (mp::Instance* inst = mp::instanceOf(mp::phoneOf(address), masInstanceId)) {
        inst->stallOp = op;
    }
}

// Cuts the open sessions of the instance but leaves its listener and SDP record in place, so the
// kit can connect to it again.
void STACKKIT_MapDropInstance(const U8 address[6], U8 masInstanceId, U16 reason)
{
    obex::Lock lock;
    if (mp::Instance* inst = mp::instanceOf(mp::phoneOf(address), masInstanceId)) {
        for (auto& [session, conn] : inst->conns) {
            if (obex::isOpen(session)) {
                session->close(static_cast<U8>(reason), reason == MAP_DISC_LINK_LOST ? 0x08 : 0);
            }
        }
    }
}

void STACKKIT_MapMisrouteMns(const U8 address[6], BOOL misroute)
{
    obex::Lock lock;
    // Creates the phone if need be, so this can be set before any instance is added. It counts
    // when the next MNS connection is made and doesn't move one that exists.
    mp::phoneAt(address).misroute = misroute != FALSE;
}

// TRUE means that the report was queued, not that it arrived. It may be called before the MNS
// CONNECT is answered; the packets then wait in the queue.
BOOL STACKKIT_MapSendReport(const U8 address[6], U8 masInstanceId, const U8* data, U32 length)
{
    obex::Lock lock;
    mp::Phone* phone = mp::phoneOf(address);
    if (phone == nullptr || phone->mnsSession == nullptr) {
        return FALSE;
    }
    const std::string report(reinterpret_cast<const char*>(data), length);
    size_t at = 0;
    // The body runs at least once, so an empty report still goes out as one final PUT with an
    // empty End of Body.
    do {
        const size_t part = std::min<size_t>(mp::phones.chunkSize, report.size() - at);
        const bool last = at + part >= report.size();
        obex::Packet put;
        put.code = static_cast<U8>(obex::kOpPut | (last ? obex::kFinal : 0));
        put.add32(obex::kHdrConnectionId, mp::kConnectionId);
        // Only the first packet names the type and the instance. A report of 600 bytes at chunk
        // size 256 becomes three PUTs of 256, 256 and 88 bytes, the last with the final bit.
        if (at == 0) {
            // The length includes the closing zero, which OBEX expects in a Type header.
            put.add(obex::kHdrType, std::vector<U8>(mapwire::kTypeEventReport,
                                                    mapwire::kTypeEventReport + std::strlen(mapwire::kTypeEventReport) + 1));
            std::vector<U8> params;
            mapwire::putU8(params, mapwire::kMasInstanceId, masInstanceId);
            put.add(obex::kHdrAppParams, params);
        }
        put.add(last ? obex::kHdrEndOfBody : obex::kHdrBody,
                std::vector<U8>(report.begin() + static_cast<long>(at), report.begin() + static_cast<long>(at + part)));
        phone->mnsQueue.push_back(put);
        at += part;
    } while (at < report.size());
    mp::pumpMns(*phone);
    return TRUE;
}

void STACKKIT_MapDropMns(const U8 address[6])
{
    obex::Lock lock;
    if (mp::Phone* phone = mp::phoneOf(address)) {
        mp::dropMns(*phone);
    }
}

// Returns the full length without the closing zero, even if the copy was cut, so a call with a
// null `text` gives the size needed. With 25 characters and a capacity of 10, nine characters and
// a zero are written and 25 is returned.
U32 STACKKIT_MapRequests(const U8 address[6], char* text, U32 capacity)
{
    obex::Lock lock;
    std::string all;
    if (const mp::Phone* phone = mp::phoneOf(address)) {
        for (const std::string& line : phone->requests.kept()) {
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

// The number of lines missing in front of the text from STACKKIT_MapRequests, which is also the
// index of its first line.
U32 STACKKIT_MapRequestsDropped(const U8 address[6])
{
    obex::Lock lock;
    const mp::Phone* phone = mp::phoneOf(address);
    return phone != nullptr ? static_cast<U32>(phone->requests.dropped()) : 0;
}

// Counts dropped packets too, so indexes stay the same over time. The latest packet is at the
// count minus one.
U32 STACKKIT_MapPacketCount(const U8 address[6])
{
    obex::Lock lock;
    const mp::Phone* phone = mp::phoneOf(address);
    return phone != nullptr ? static_cast<U32>(phone->packets.total()) : 0;
}

U32 STACKKIT_MapPacket(const U8 address[6], U32 index, U8* out, U32 capacity)
{
    obex::Lock lock;
    const mp::Phone* phone = mp::phoneOf(address);
    const std::vector<U8>* packet = phone != nullptr ? phone->packets.at(index) : nullptr;
    // A packet that doesn't fit is not cut: the result is 0, the same as for one dropped or not
    // yet received.
    if (packet == nullptr || packet->size() > capacity) {
        return 0;
    }
    std::memcpy(out, packet->data(), packet->size());
    return static_cast<U32>(packet->size());
}

U32 STACKKIT_MapPushed(const U8 address[6], U8* data, U32 capacity)
{
    obex::Lock lock;
    const mp::Phone* phone = mp::phoneOf(address);
    if (phone == nullptr) {
        return 0;
    }
    // The copy is cut to the capacity, but the returned size is always the whole one, so a null
    // `data` asks for the size alone.
    if (data != nullptr) {
        std::memcpy(data, phone->pushed.data(), std::min<size_t>(capacity, phone->pushed.size()));
    }
    return static_cast<U32>(phone->pushed.size());
}

BOOL STACKKIT_MapMnsUp(const U8 address[6], MapServer** server)
{
    obex::Lock lock;
    const mp::Phone* phone = mp::phoneOf(address);
    // The server is reported apart from the result: while the transport is still coming up, it may
    // be set although the function returns FALSE.
    if (server != nullptr) {
        *server = phone != nullptr ? phone->mnsServer : nullptr;
    }
    // Up once the server has heard of the transport.
    return phone != nullptr && phone->mnsServer != nullptr && mapwire::notifyConnected(phone->mnsServer) ? TRUE
                                                                                                         : FALSE;
}

} // extern "C"
