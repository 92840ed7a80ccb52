// The scripted phones' cover-art service: an OBEX server per phone that answers CONNECT (with an
// authentication challenge when a password is set), GETs of image properties, thumbnails and
// images by image handle, in chunks (CONTINUE with a body, then SUCCESS with the end of body),
// ABORT and DISCONNECT. An image pull with a descriptor gets the variant whose encoding and
// pixel size the descriptor names; one without gets the native image.

#include "bip_phone.h"
#include "obex_session.h"

#include <stackkit/bip_control.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <map>
#include <memory>
#include <string>

namespace stackkit::bip {
namespace {

using Addr = std::array<U8, 6>;
using obex::Packet;

constexpr U32 kDefaultChunk = 4096;
// The phone's challenge nonce: any value serves, the digest check is what counts.
constexpr obex::Digest kNonce = {0x10, 0x32, 0x54, 0x76, 0x98, 0xBA, 0xDC, 0xFE,
                                 0x01, 0x23, 0x45, 0x67, 0x89, 0xAB, 0xCD, 0xEF};

// One thing a phone can serve under an image handle. The kind holds a STACKKIT_BIP_ constant, 0
// being none; encoding and pixel size are compared only for variants.
struct Object {
    char kind = 0;
    std::string encoding;
    U16 width = 0;
    U16 height = 0;
    std::vector<U8> data;
};

// Everything kept for one phone: what it can serve, the transfer under way, the scripted stalls
// and the log that tests read back. The callbacks in end point back at this object, so it must
// stay at one address while it is listening.
struct Phone {
    Addr addr{};
    obex::ServerEnd end;
    bool serving = false;
    // Set by the latest request and not owned; read it through liveSession(), which drops it once
    // it is closed.
    obex::Session* session = nullptr;
    std::map<std::string, std::vector<Object>> objects;
    std::string password;
    bool usePassword = false;
    bool stallNext = false;
    bool stalled = false;
    // One more than the chunks still to be sent before the stall; at 1 the next GET is held.
    U32 stallAfter = 0; // 0: none
    bool heldRequest = false; // a GET left unanswered, answered on resume
    Packet held;
    std::vector<U8> sending;
    // Offset in sending of the first byte not yet sent.
    size_t sent = 0;
    // While true, a GET means "next chunk" whatever headers it carries.
    bool inTransfer = false;
    std::string received;
    std::vector<U8> lastDescriptor;
};

std::map<Addr, std::unique_ptr<Phone>> phones;
U32 chunkSize = kDefaultChunk;

Addr addrOf(const U8* addr)
{
    Addr a{};
    std::memcpy(a.data(), addr, a.size());
    return a;
}

bool sameText(const std::string& a, const std::string& b)
{
    // The sizes are compared first, so the three-iterator equal never runs past the end of b. The
    // casts matter because toupper is undefined for negative char values.
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::toupper(static_cast<unsigned char>(x)) == std::toupper(static_cast<unsigned char>(y));
           });
}

// The value of attribute `name` in the descriptor's text, empty when it has none.
std::string attribute(const std::string& text, const std::string& name)
{
    const size_t at = text.find(name + "=\"");
    if (at == std::string::npos) {
        return {};
    }
    // Skips the name, the equals sign and the opening quote. In ` pixel="200*200"` the name is at
    // 1, so the value begins at 1 + 5 + 2 = 8 and ends at the quote at 15. A value with no closing
    // quote counts as missing.
    const size_t begin = at + name.size() + 2;
    const size_t end = text.find('"', begin);
    return end == std::string::npos ? std::string{} : text.substr(begin, end - begin);
}

// Returns the first object of the wanted kind under the handle, so of duplicates the one added
// earliest wins. The pointer leads into the phone's own list and holds only until that list
// changes.
const Object* find(Phone& p, const std::string& handle, char kind, const std::vector<U8>& descriptor)
{
    auto found = p.objects.find(handle);
    if (found == p.objects.end()) {
        return nullptr;
    }
    std::string encoding;
    std::string pixel;
    if (kind == STACKKIT_BIP_VARIANT) {
        const std::string text(descriptor.begin(), descriptor.end());
        encoding = attribute(text, "encoding");
        pixel = attribute(text, "pixel");
    }
    for (const Object& o : found->second) {
        if (o.kind != kind) {
            continue;
        }
        // A 200 by 100 variant matches only the exact text "200*100", so a descriptor without a
        // pixel attribute finds nothing. The encoding may differ in case.
        if (kind != STACKKIT_BIP_VARIANT ||
            (sameText(o.encoding, encoding) && pixel == std::to_string(o.width) + "*" + std::to_string(o.height))) {
            return &o;
        }
    }
    return nullptr;
}

void respondCode(obex::Session& s, U8 code)
{
    Packet response;
    response.code = static_cast<U8>(code | obex::kFinal);
    s.respond(response);
}

// Sends the next piece of sending and moves sent past it. With chunks of 4096, a 10000-byte image
// goes out as 4096, 4096 and 1808 bytes, the last with SUCCESS. An empty object gives a single
// SUCCESS with an empty end of body.
void sendChunk(Phone& p, obex::Session& s)
{
    // Stops at 1 rather than 0, since 0 means no stall is scripted.
    if (p.stallAfter > 1) {
        --p.stallAfter;
    }
    const size_t left = p.sending.size() - p.sent;
    const size_t n = std::min<size_t>(left, chunkSize);
    // An exact multiple needs no empty closing packet: 8192 bytes end with the second chunk.
    const bool last = n == left;
    Packet response;
    response.code = static_cast<U8>((last ? OBRC_SUCCESS : OBRC_CONTINUE) | obex::kFinal);
    response.add(last ? obex::kHdrEndOfBody : obex::kHdrBody,
                 std::vector<U8>(p.sending.begin() + static_cast<long>(p.sent),
                                 p.sending.begin() + static_cast<long>(p.sent + n)));
    p.sent += n;
    p.inTransfer = !last;
    s.respond(response);
}

void startGet(Phone& p, obex::Session& s, const Packet& request)
{
    const obex::Header* type = request.find(obex::kHdrType);
    const obex::Header* handle = request.find(kHdrImgHandle);
    const obex::Header* description = request.find(kHdrImgDescription);
    // Going through c_str() cuts the text at its first zero byte, so the terminator that OBEX type
    // headers carry does not spoil the comparisons below.
    const std::string typeText = type != nullptr ? std::string(type->data.begin(), type->data.end()).c_str() : "";
    const std::string handleText = handle != nullptr ? obex::fromUnicode(handle->data) : "";
    p.received += "GET " + typeText + " " + handleText + "\n";
    char kind = 0;
    std::vector<U8> descriptor;
    if (typeText == "x-bt/img-properties") {
        kind = STACKKIT_BIP_PROPERTIES;
    } else if (typeText == "x-bt/img-thm") {
        kind = STACKKIT_BIP_THUMBNAIL;
    } else if (typeText == "x-bt/img-img") {
        descriptor = description != nullptr ? description->data : std::vector<U8>{};
        p.lastDescriptor = descriptor;
        kind = descriptor.empty() ? STACKKIT_BIP_NATIVE : STACKKIT_BIP_VARIANT;
    }
    // The request is logged before it is held, and Resume runs it through here again, so such a
    // GET appears twice in the log.
    if (p.stallNext) {
        p.stallNext = false;
        p.stalled = true;
        p.heldRequest = true;
        p.held = request;
        return;
    }
    const Object* object = kind != 0 ? find(p, handleText, kind, descriptor) : nullptr;
    if (object == nullptr) {
        // An unknown type is a bad request; a known type with no matching object is not found.
        respondCode(s, kind == 0 ? OBRC_BAD_REQUEST : OBRC_NOT_FOUND);
        return;
    }
    p.sending = object->data;
    p.sent = 0;
    sendChunk(p, s);
}

void onRequest(Phone& p, obex::Session& s, const Packet& request)
{
    p.session = &s;
    // Only GET is matched without its final bit; the other opcodes are compared whole.
    const U8 opcode = static_cast<U8>(request.code & 0x7F);
    if (request.code == obex::kOpConnect) {
        const obex::Header* auth = request.find(obex::kHdrAuthResponse);
        p.received += auth != nullptr ? "CONNECT digest\n" : "CONNECT\n";
        obex::Digest digest{};
        // Without a password the digest is not looked at. With one, a CONNECT lacking a valid
        // response gets the challenge and the client has to connect again with the digest.
        const bool authorised = !p.usePassword || (auth != nullptr && obex::responseDigest(*auth, digest) &&
                                                   digest == obex::authDigest(kNonce, p.password));
        Packet response;
        if (!authorised) {
            response.code = OBRC_UNAUTHORIZED | obex::kFinal;
            response.headers.push_back(obex::authChallenge(kNonce));
        } else {
            response.code = OBRC_SUCCESS | obex::kFinal;
            response.add32(obex::kHdrConnectionId, 1);
            response.add(obex::kHdrWho, std::vector<U8>(kTarget.begin(), kTarget.end()));
        }
        s.respond(response);
    } else if (request.code == obex::kOpDisconnect) {
        p.received += "DISCONNECT\n";
        p.inTransfer = false;
        respondCode(s, OBRC_SUCCESS);
    } else if (request.code == obex::kOpAbort) {
        p.received += "ABORT\n";
        p.inTransfer = false;
        p.stalled = false;
        // Drops the held GET as well, so a later Resume has nothing left to answer.
        p.heldRequest = false;
        p.stallAfter = 0;
        respondCode(s, OBRC_SUCCESS);
    } else if (opcode == obex::kOpGet) {
        if (p.stalled || p.stallAfter == 1) {
            p.stalled = true;
            p.heldRequest = true;
            p.held = request;
            return;
        }
        if (p.inTransfer) {
            sendChunk(p, s);
        } else {
            startGet(p, s, request);
        }
    } else {
        respondCode(s, OBRC_NOT_IMPLEMENTED);
    }
}

// Finds the phone or makes it on first use, so even a query about an unknown address creates a
// record.
Phone& phone(const U8* addr)
{
    const Addr a = addrOf(addr);
    std::unique_ptr<Phone>& p = phones[a];
    if (!p) {
        p = std::make_unique<Phone>();
        p->addr = a;
        Phone* raw = p.get();
        p->end.onRequest = [raw](obex::Session& s, const Packet& request) { onRequest(*raw, s, request); };
        p->end.onTransportDown = [raw](obex::Session& s) {
            // An older session going down must not wipe the pointer to a newer one.
            if (raw->session == &s) {
                raw->session = nullptr;
            }
            raw->inTransfer = false;
            raw->stalled = false;
        };
    }
    return *p;
}

obex::Session* liveSession(Phone& p)
{
    if (p.session != nullptr && !obex::isOpen(p.session)) {
        p.session = nullptr;
    }
    return p.session;
}

} // namespace

void resetPhones()
{
    for (auto& [addr, p] : phones) {
        // The listeners point into the phones, so they are withdrawn before the phones are
        // destroyed.
        obex::unlisten(addr.data(), kService);
    }
    phones.clear();
    chunkSize = kDefaultChunk;
}

} // namespace stackkit::bip

using namespace stackkit;

extern "C" {

void STACKKIT_BipReset(void)
{
    obex::Lock lock;
    bip::resetPhones();
}

void STACKKIT_BipServe(const U8 addr[6], BOOL on)
{
    obex::Lock lock;
    bip::Phone& p = bip::phone(addr);
    // Switching off only stops the listening; objects and password stay for the next time.
    p.serving = on != FALSE;
    if (!p.serving) {
        obex::unlisten(addr, bip::kService);
        return;
    }
    obex::Listener listener;
    listener.server = &p.end;
    obex::listen(addr, bip::kService, listener);
}

void STACKKIT_BipSetChunkSize(U32 size)
{
    obex::Lock lock;
    // At least 1, as a chunk of 0 bytes would never finish a transfer; the upper bound keeps a
    // body within OBEX's 16-bit lengths.
    bip::chunkSize = std::clamp<U32>(size, 1, 0xFF00);
}

void STACKKIT_BipSetObject(const U8 addr[6], const char* handle, char kind, const char* encoding, U16 width,
                           U16 height, const U8* data, U32 length)
{
    obex::Lock lock;
    bip::Object o;
    o.kind = kind;
    o.encoding = encoding != nullptr ? encoding : "";
    o.width = width;
    o.height = height;
    if (data != nullptr) {
        o.data.assign(data, data + length);
    }
    // Adds to the handle's list and replaces nothing.
    bip::phone(addr).objects[handle != nullptr ? handle : ""].push_back(std::move(o));
}

void STACKKIT_BipSetPassword(const U8 addr[6], const char* password)
{
    obex::Lock lock;
    bip::Phone& p = bip::phone(addr);
    p.usePassword = password != nullptr;
    p.password = password != nullptr ? password : "";
}

void STACKKIT_BipStallNext(const U8 addr[6])
{
    obex::Lock lock;
    bip::phone(addr).stallNext = true;
}

void STACKKIT_BipStallAfter(const U8 addr[6], U32 n)
{
    obex::Lock lock;
    // With n = 2 this stores 3: two chunks bring it to 1 and the third GET is held. With n = 0 the
    // very next GET is held.
    bip::phone(addr).stallAfter = n + 1;
}

void STACKKIT_BipResume(const U8 addr[6])
{
    obex::Lock lock;
    bip::Phone& p = bip::phone(addr);
    // Both stall marks must go before the replay, or onRequest() would hold the same GET again.
    p.stalled = false;
    p.stallAfter = 0;
    obex::Session* s = bip::liveSession(p);
    if (s != nullptr && p.heldRequest) {
        p.heldRequest = false;
        bip::onRequest(p, *s, p.held);
    }
}

void STACKKIT_BipDrop(const U8 addr[6], U8 reason, U8 hciError)
{
    obex::Lock lock;
    bip::Phone& p = bip::phone(addr);
    if (obex::Session* s = bip::liveSession(p)) {
        s->close(reason, hciError);
    }
}

U32 STACKKIT_BipReceived(const U8 addr[6], char* text, U32 capacity)
{
    obex::Lock lock;
    const std::string& received = bip::phone(addr).received;
    if (text != nullptr && capacity > 0) {
        // Leaves room for the zero: 20 characters into a capacity of 8 copy 7 and still return 20,
        // which tells the caller the size it needs.
        const size_t n = std::min<size_t>(received.size(), capacity - 1);
        std::memcpy(text, received.data(), n);
        text[n] = 0;
    }
    return static_cast<U32>(received.size());
}

U32 STACKKIT_BipLastDescriptor(const U8 addr[6], U8* out, U32 capacity)
{
    obex::Lock lock;
    const std::vector<U8>& d = bip::phone(addr).lastDescriptor;
    if (out != nullptr) {
        std::memcpy(out, d.data(), std::min<size_t>(d.size(), capacity));
    }
    return static_cast<U32>(d.size());
}

BOOL STACKKIT_BipConnected(const U8 addr[6])
{
    obex::Lock lock;
    // A session is known only from its first request, so a bare transport connection still reads
    // FALSE.
    return bip::liveSession(bip::phone(addr)) != nullptr ? TRUE : FALSE;
}

} // extern "C"
