#pragma once

// Inside the kit: OBEX packets with their headers, OBEX authentication, and the sessions that
// carry packets between a client and a server over a transport. A session joins a client (the
// kit's profile client, or a phone's client) with a server (a phone's service, or the kit's own
// server); each packet arrives in a later stack pass, in order. The client's receive flow can be
// paused: the packets the server sent then stay held until it is resumed. Everything here runs
// with the stack lock held.

#include <stackkit/me.h>
#include <stackkit/obex.h>

#include <array>
#include <deque>
#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace stackkit::obex {

// Request opcodes (with the final bit where the request is always final).
constexpr U8 kFinal = 0x80;
constexpr U8 kOpConnect = 0x80;
constexpr U8 kOpDisconnect = 0x81;
constexpr U8 kOpPut = 0x02;
constexpr U8 kOpGet = 0x03;
constexpr U8 kOpSetPath = 0x85;
constexpr U8 kOpAbort = 0xFF;

// Header ids: the two high bits give the form (Unicode text, byte sequence, byte, 4 bytes).
constexpr U8 kHdrName = 0x01;
constexpr U8 kHdrType = 0x42;
constexpr U8 kHdrLength = 0xC3;
constexpr U8 kHdrTarget = 0x46;
constexpr U8 kHdrWho = 0x4A;
constexpr U8 kHdrConnectionId = 0xCB;
constexpr U8 kHdrAppParams = 0x4C;
constexpr U8 kHdrAuthChallenge = 0x4D;
constexpr U8 kHdrAuthResponse = 0x4E;
constexpr U8 kHdrBody = 0x48;
constexpr U8 kHdrEndOfBody = 0x49;

// SetPath flags.
constexpr U8 kSetPathBackup = 0x01;
constexpr U8 kSetPathNoCreate = 0x02;

struct Header {
    U8 id = 0;
    std::vector<U8> data; // text, byte-sequence and byte headers
    U32 value = 0;        // four-byte headers
};

struct Packet {
    U8 code = 0; // opcode or response code, with the final bit
    // CONNECT request and response: version, flags, maximum packet length.
    U8 version = 0x10;
    U8 flags = 0;
    U16 maxPacket = 0xFFFF;
    // SETPATH request: constants after the flags.
    U8 constants = 0;
    std::vector<Header> headers;

    const Header* find(U8 id) const;
    void add(U8 id, std::vector<U8> data);
    void add32(U8 id, U32 value);
};

// A packet in its wire form. `request` is the opcode of the request a response answers (or the
// packet's own for a request): CONNECT packets carry their connect fields, a SETPATH request its
// flags; `false` from decode for a packet that is cut or whose length is wrong.
std::vector<U8> encode(const Packet& packet, U8 request);
bool decode(const std::vector<U8>& bytes, U8 request, Packet& out);

// A text as OBEX Unicode (UTF-16 big-endian, terminated), and back (characters below 0x80 only).
std::vector<U8> unicode(const std::string& text);
std::string fromUnicode(const std::vector<U8>& bytes);

// OBEX authentication: the request digest MD5(nonce ":" password), the challenge and response
// headers with their tagged fields, and what they carry.
using Digest = std::array<U8, 16>;
Digest md5(const std::vector<U8>& data);
Digest authDigest(const Digest& nonce, const std::string& password);
Header authChallenge(const Digest& nonce);
Header authResponse(const Digest& digest, const Digest& nonce, const std::string& userId);
bool challengeNonce(const Header& challenge, Digest& nonce);
bool responseDigest(const Header& response, Digest& digest);

// A client's CONNECT with its target, answering the server's challenge (when there was one) with
// the digest of the password.
Packet connectRequest(const std::array<U8, 16>& target, bool challenged, const Digest& nonce,
                      const std::string& password, const std::string& userId);
// A request that carries nothing but the connection id (DISCONNECT, ABORT, a GET's next part).
Packet connectionRequest(U8 code, U32 connectionId);

// Application-parameter triplets {tag, length, value}.
void putParam(std::vector<U8>& params, U8 tag, const std::vector<U8>& value);
bool findParam(const std::vector<U8>& params, U8 tag, std::vector<U8>& value);

struct Session;

// The server end: a service that answers requests, through Session::respond at once or later; a
// server that stays silent answers nothing. The library the kit lives in has no virtual classes
// (its C users carry no C++ run-time checks for them): the ends are sets of functions.
struct ServerEnd {
    std::function<void(Session& session, const Packet& request)> onRequest;
    std::function<void(Session& session)> onTransportDown;
    // Optional: a client's transport to the server is up.
    std::function<void(Session& session)> onTransportUp;
};

// The client end: the transport's coming and going (with its disconnect reason) and each
// response with the opcode of the request it answers.
struct ClientEnd {
    std::function<void(Session& session)> onTransportUp;
    std::function<void(Session& session, U8 reason)> onTransportDown;
    std::function<void(Session& session, U8 request, const Packet& response)> onResponse;
    // Optional: the receive flow was resumed and what it held was handed on.
    std::function<void(Session& session)> onRxResumed;
};

// A transport between the two ends. It belongs to the registry below; `client` and `server`
// stay valid while it is open.
struct Session {
    BD_ADDR remote{};
    U16 service = 0;
    ClientEnd* client = nullptr;
    ServerEnd* server = nullptr;
    bool up = false;
    bool closing = false;
    U8 lastRequest = 0;   // the opcode the client sent last
    U8 serverRequest = 0; // the opcode of the request the server answers
    bool rxPaused = false;
    // Responses waiting in the receive buffers, each with the opcode it answers.
    std::deque<std::pair<U8, std::vector<U8>>> held;

    // The client's request, to the server in a later pass.
    void request(const Packet& packet);
    // The server's response, into the client's receive buffers in a later pass.
    void respond(const Packet& packet);
    // Either end takes the transport down: the other end hears of it in a later pass.
    void close(U8 reason, U8 hciError);
    // Drops what the receive buffers hold (a client that aborts its request).
    void dropHeld();
};

// A server the kit or a phone offers at an address under a service number (a profile UUID or an
// instance of one). `accept` decides a transport to it: 0 accepts, another value is the reason
// the transport is refused with.
struct Listener {
    ServerEnd* server = nullptr;
    std::function<U8()> accept;
};
void listen(const U8 address[6], U16 service, Listener listener);
void unlisten(const U8 address[6], U16 service);

// Opens a transport to the server at `address` and `service`: in a later pass the client hears
// onTransportUp, or onTransportDown with 254 when nothing listens there (no service record), or
// with the listener's refusal.
Session* open(const BD_ADDR& address, U16 service, ClientEnd* client);
// The session of a client, and whether it is still open.
bool isOpen(const Session* session);
// The client's OBEX handle stands for its session.
Session* sessionOf(ObexAppHandle* app);
// Closes every session and forgets every listener.
void resetSessions();
// Runs `work` in a later stack pass, after the work posted before it.
void later(std::function<void()> work);
// Takes the host's stack lock for the kit's state while a host call runs.
struct Lock {
    Lock();
    ~Lock();
    Lock(const Lock&) = delete;
    Lock& operator=(const Lock&) = delete;
};

} // namespace stackkit::obex
