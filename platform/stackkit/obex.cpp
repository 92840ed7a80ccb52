// OBEX packets as the OBEX specification lays them out: opcode or response code, a 16-bit
// length, the connect or set-path fields, then headers whose two high id bits give their form.
// OBEX authentication's digest is MD5 (RFC 1321) over the nonce, a colon and the password.

#include "byte_order.h"
#include "obex_session.h"

#include <cstring>

namespace stackkit::obex {
namespace {

// The two high bits alone decide how encode and decode treat a header: 0x42 & 0xC0 is 0x40, a byte
// sequence, while 0xCB & 0xC0 is 0xC0. That fourth form has no constant here and lands in the
// `default` branches as four bytes.
constexpr U8 kFormMask = 0xC0;
constexpr U8 kFormUnicode = 0x00;
constexpr U8 kFormBytes = 0x40;
constexpr U8 kFormByte = 0x80;

// Tags of the authentication headers' fields.
constexpr U8 kTagDigestOrNonce = 0x00;
constexpr U8 kTagUserId = 0x01;
constexpr U8 kTagResponseNonce = 0x02;

// Tested on the request's opcode because a CONNECT response carries the same fields, but its first
// byte is a response code that doesn't tell what it answers.
bool hasConnectFields(U8 request)
{
    return request == kOpConnect;
}

} // namespace

// Gives the first header with the id, or null. The pointer goes into `headers`, so a later add may
// leave it dangling.
const Header* Packet::find(U8 id) const
{
    for (const Header& h : headers) {
        if (h.id == id) {
            return &h;
        }
    }
    return nullptr;
}

// The id is not checked against the form: encode writes `data` or `value` by the id's high bits,
// so a four-byte id belongs with add32.
void Packet::add(U8 id, std::vector<U8> data)
{
    Header h;
    h.id = id;
    h.data = std::move(data);
    headers.push_back(std::move(h));
}

void Packet::add32(U8 id, U32 value)
{
    Header h;
    h.id = id;
    h.value = value;
    headers.push_back(std::move(h));
}

std::vector<U8> encode(const Packet& packet, U8 request)
{
    // The two zeros hold the place of the length, which is known only once the headers are
    // written.
    std::vector<U8> out{packet.code, 0, 0};
    if (hasConnectFields(request)) {
        out.push_back(packet.version);
        out.push_back(packet.flags);
        putBe16(out, packet.maxPacket);
    } else if (request == kOpSetPath && packet.code == kOpSetPath) {
        // Only the SETPATH request has these two bytes; in its response the headers follow the
        // length directly, hence the test of `packet.code` as well.
        out.push_back(packet.flags);
        out.push_back(packet.constants);
    }
    for (const Header& h : packet.headers) {
        out.push_back(h.id);
        switch (h.id & kFormMask) {
        case kFormUnicode:
        case kFormBytes:
            // The length counts the id and the length field itself: 16 bytes of data give 19.
            putBe16(out, static_cast<U16>(3 + h.data.size()));
            out.insert(out.end(), h.data.begin(), h.data.end());
            break;
        case kFormByte:
            out.push_back(h.data.empty() ? 0 : h.data[0]);
            break;
        default:
            putBe16(out, static_cast<U16>(h.value >> 16));
            putBe16(out, static_cast<U16>(h.value & 0xFFFF));
            break;
        }
    }
    // The whole packet counts, opcode included: one with just a connection id has 3 + 5 bytes, so
    // 00 08 goes in.
    out[1] = static_cast<U8>(out.size() >> 8);
    out[2] = static_cast<U8>(out.size() & 0xFF);
    return out;
}

// `request` must be the opcode encode was given, or connect fields would be read as headers. A
// failure after the length check leaves `out` partly filled, so it is only meaningful when the
// result is true.
bool decode(const std::vector<U8>& bytes, U8 request, Packet& out)
{
    if (bytes.size() < 3 || be16(&bytes[1]) != bytes.size()) {
        return false;
    }
    out = Packet{};
    out.code = bytes[0];
    size_t at = 3;
    if (hasConnectFields(request)) {
        if (bytes.size() < 7) {
            return false;
        }
        out.version = bytes[3];
        out.flags = bytes[4];
        out.maxPacket = be16(&bytes[5]);
        at = 7;
    } else if (request == kOpSetPath && out.code == kOpSetPath) {
        if (bytes.size() < 5) {
            return false;
        }
        out.flags = bytes[3];
        out.constants = bytes[4];
        at = 5;
    }
    while (at < bytes.size()) {
        Header h;
        h.id = bytes[at];
        switch (h.id & kFormMask) {
        case kFormUnicode:
        case kFormBytes: {
            if (at + 3 > bytes.size()) {
                return false;
            }
            const U16 length = be16(&bytes[at + 1]);
            // A length below 3 doesn't even cover the header's own id and length, and 0 would keep
            // `at` in place and loop forever.
            if (length < 3 || at + length > bytes.size()) {
                return false;
            }
            h.data.assign(bytes.begin() + static_cast<long>(at + 3), bytes.begin() + static_cast<long>(at + length));
            at += length;
            break;
        }
        case kFormByte:
            if (at + 2 > bytes.size()) {
                return false;
            }
            h.data.push_back(bytes[at + 1]);
            at += 2;
            break;
        default:
            if (at + 5 > bytes.size()) {
                return false;
            }
            h.value = (static_cast<U32>(be16(&bytes[at + 1])) << 16) | be16(&bytes[at + 3]);
            at += 5;
            break;
        }
        out.headers.push_back(std::move(h));
    }
    return true;
}

// Each byte of the text becomes one unit: "AB" gives 00 41 00 42 00 00, and an empty text gives
// the terminator alone.
std::vector<U8> unicode(const std::string& text)
{
    std::vector<U8> out;
    for (unsigned char c : text) {
        out.push_back(0);
        out.push_back(c);
    }
    out.push_back(0);
    out.push_back(0);
    return out;
}

// Stops at the terminator or at the end of the bytes, whichever comes first, and ignores an odd
// last byte. A character sent as a surrogate pair comes out as two question marks.
std::string fromUnicode(const std::vector<U8>& bytes)
{
    std::string out;
    for (size_t i = 0; i + 1 < bytes.size(); i += 2) {
        const U16 unit = be16(&bytes[i]);
        if (unit == 0) {
            break;
        }
        out += unit < 0x80 ? static_cast<char>(unit) : '?';
    }
    return out;
}

Digest md5(const std::vector<U8>& data)
{
    static const U32 kShift[64] = {7, 12, 17, 22, 7, 12, 17, 22, 7, 12, 17, 22, 7, 12, 17, 22,
                                   5, 9,  14, 20, 5, 9,  14, 20, 5, 9,  14, 20, 5, 9,  14, 20,
                                   4, 11, 16, 23, 4, 11, 16, 23, 4, 11, 16, 23, 4, 11, 16, 23,
                                   6, 10, 15, 21, 6, 10, 15, 21, 6, 10, 15, 21, 6, 10, 15, 21};
    static const U32 kSine[64] = {
        0xd76aa478, 0xe8c7b756, 0x242070db, 0xc1bdceee, 0xf57c0faf, 0x4787c62a, 0xa8304613, 0xfd469501,
        0x698098d8, 0x8b44f7af, 0xffff5bb1, 0x895cd7be, 0x6b901122, 0xfd987193, 0xa679438e, 0x49b40821,
        0xf61e2562, 0xc040b340, 0x265e5a51, 0xe9b6c7aa, 0xd62f105d, 0x02441453, 0xd8a1e681, 0xe7d3fbc8,
        0x21e1cde6, 0xc33707d6, 0xf4d50d87, 0x455a14ed, 0xa9e3e905, 0xfcefa3f8, 0x676f02d9, 0x8d2a4c8a,
        0xfffa3942, 0x8771f681, 0x6d9d6122, 0xfde5380c, 0xa4beea44, 0x4bdecfa9, 0xf6bb4b60, 0xbebfbc70,
        0x289b7ec6, 0xeaa127fa, 0xd4ef3085, 0x04881d05, 0xd9d4d039, 0xe6db99e5, 0x1fa27cf8, 0xc4ac5665,
        0xf4292244, 0x432aff97, 0xab9423a7, 0xfc93a039, 0x655b59c3, 0x8f0ccc92, 0xffeff47d, 0x85845dd1,
        0x6fa87e4f, 0xfe2ce6e0, 0xa3014314, 0x4e0811a1, 0xf7537e82, 0xbd3af235, 0x2ad7d2bb, 0xeb86d391};
    U32 state[4] = {0x67452301, 0xefcdab89, 0x98badcfe, 0x10325476};
    std::vector<U8> message = data;
    // Taken before the padding, since MD5 appends the length of the data alone.
    const uint64_t bits = static_cast<uint64_t>(data.size()) * 8u;
    message.push_back(0x80);
    // Leaves exactly 8 bytes of the last block for the length. 55 bytes of data still fit one
    // block (55 + 1 + 8 = 64); 56 need a second, 128 bytes in all.
    while (message.size() % 64 != 56) {
        message.push_back(0);
    }
    for (int i = 0; i < 8; ++i) {
        message.push_back(static_cast<U8>(bits >> (8 * i)));
    }
    for (size_t block = 0; block < message.size(); block += 64) {
        U32 m[16];
        for (int i = 0; i < 16; ++i) {
            const U8* p = &message[block + 4 * static_cast<size_t>(i)];
            // MD5 reads its words little-endian; building them from shifts gives the same result
            // on any host.
            m[i] = static_cast<U32>(p[0]) | (static_cast<U32>(p[1]) << 8) | (static_cast<U32>(p[2]) << 16) |
                   (static_cast<U32>(p[3]) << 24);
        }
        U32 a = state[0], b = state[1], c = state[2], d = state[3];
        for (U32 i = 0; i < 64; ++i) {
            U32 f;
            U32 g;
            if (i < 16) {
                f = (b & c) | (~b & d);
                g = i;
            } else if (i < 32) {
                f = (d & b) | (~d & c);
                // Each round takes the 16 words in another order: here steps 16, 17 and 18 use
                // words 1, 6 and 11.
                g = (5 * i + 1) % 16;
            } else if (i < 48) {
                f = b ^ c ^ d;
                g = (3 * i + 5) % 16;
            } else {
                f = c ^ (b | ~d);
                g = (7 * i) % 16;
            }
            const U32 rotated = a + f + kSine[i] + m[g];
            // The order matters: each variable is passed on before it is overwritten, and `b`
            // still holds its old value when the rotated sum is added to it.
            a = d;
            d = c;
            c = b;
            // A left rotation. The shifts in the table run from 4 to 23, so neither shift reaches
            // 32, which would be undefined.
            b += (rotated << kShift[i]) | (rotated >> (32 - kShift[i]));
        }
        state[0] += a;
        state[1] += b;
        state[2] += c;
        state[3] += d;
    }
    Digest out{};
    for (int i = 0; i < 16; ++i) {
        // Little-endian again: byte 5 of the digest is the second-lowest byte of state[1].
        out[static_cast<size_t>(i)] = static_cast<U8>(state[i / 4] >> (8 * (i % 4)));
    }
    return out;
}

// The nonce goes in as its 16 raw bytes, not as hex text. A password of 4 characters makes an
// input of 21 bytes.
Digest authDigest(const Digest& nonce, const std::string& password)
{
    std::vector<U8> input(nonce.begin(), nonce.end());
    input.push_back(':');
    input.insert(input.end(), password.begin(), password.end());
    return md5(input);
}

Header authChallenge(const Digest& nonce)
{
    Header h;
    h.id = kHdrAuthChallenge;
    h.data = {kTagDigestOrNonce, 16};
    h.data.insert(h.data.end(), nonce.begin(), nonce.end());
    return h;
}

// The digest and the nonce it was made from travel together, so a server can tell which challenge
// is answered. The user id field is left out entirely when empty.
Header authResponse(const Digest& digest, const Digest& nonce, const std::string& userId)
{
    Header h;
    h.id = kHdrAuthResponse;
    h.data = {kTagDigestOrNonce, 16};
    h.data.insert(h.data.end(), digest.begin(), digest.end());
    if (!userId.empty()) {
        h.data.push_back(kTagUserId);
        h.data.push_back(static_cast<U8>(userId.size()));
        h.data.insert(h.data.end(), userId.begin(), userId.end());
    }
    h.data.push_back(kTagResponseNonce);
    h.data.push_back(16);
    h.data.insert(h.data.end(), nonce.begin(), nonce.end());
    return h;
}

namespace {

// Authentication fields have the same tag, length, value layout as application parameters, so
// findParam reads them. A value that isn't 16 bytes long counts as absent and leaves `out`
// untouched.
bool taggedField(const std::vector<U8>& fields, U8 tag, Digest& out)
{
    std::vector<U8> value;
    if (!findParam(fields, tag, value) || value.size() != out.size()) {
        return false;
    }
    std::memcpy(out.data(), value.data(), out.size());
    return true;
}

} // namespace

// Reads the same tag as responseDigest; the kind of header decides whether it is a nonce or a
// digest, and neither function checks the id.
bool challengeNonce(const Header& challenge, Digest& nonce)
{
    return taggedField(challenge.data, kTagDigestOrNonce, nonce);
}

bool responseDigest(const Header& response, Digest& digest)
{
    return taggedField(response.data, kTagDigestOrNonce, digest);
}

// Without a challenge, `nonce`, `password` and `userId` are ignored and the encoded packet has 7 +
// 3 + 16 = 26 bytes. A challenge answered without a user id adds a header of 39 bytes.
Packet connectRequest(const std::array<U8, 16>& target, bool challenged, const Digest& nonce,
                      const std::string& password, const std::string& userId)
{
    Packet connect;
    connect.code = kOpConnect;
    connect.add(kHdrTarget, std::vector<U8>(target.begin(), target.end()));
    if (challenged) {
        connect.headers.push_back(authResponse(authDigest(nonce, password), nonce, userId));
    }
    return connect;
}

Packet connectionRequest(U8 code, U32 connectionId)
{
    Packet packet;
    packet.code = code;
    packet.add32(kHdrConnectionId, connectionId);
    return packet;
}

// The length field is one byte, so a value must not exceed 255 bytes.
void putParam(std::vector<U8>& params, U8 tag, const std::vector<U8>& value)
{
    params.push_back(tag);
    params.push_back(static_cast<U8>(value.size()));
    params.insert(params.end(), value.begin(), value.end());
}

// The first triplet with the tag wins. `value` is changed only on success; a triplet that runs
// past the end stops the search, as nothing after it can be located.
bool findParam(const std::vector<U8>& params, U8 tag, std::vector<U8>& value)
{
    for (size_t at = 0; at + 2 <= params.size();) {
        const size_t length = params[at + 1];
        if (at + 2 + length > params.size()) {
            return false;
        }
        if (params[at] == tag) {
            value.assign(params.begin() + static_cast<long>(at + 2),
                         params.begin() + static_cast<long>(at + 2 + length));
            return true;
        }
        at += 2 + length;
    }
    return false;
}

} // namespace stackkit::obex
