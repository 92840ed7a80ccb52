#pragma once
// Header of every internal message; the payload of msgId follows at offset 8.

#include "libmesquite/include/MsgId.h"

#include <cstddef>
#include <cstdint>
#include <cstring>

// Internal messages are single byte blocks copied between the threads of one process; their
// records are packed and every size and offset is pinned, because senders and receivers are
// built separately and read the fields at fixed offsets.
static_assert(__BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__, "messages and peer packets are little-endian");

namespace qlm {

// Event type of every internal message on a queue: the IPC id of the hub's endpoint. Raw peer
// packets forwarded to a queue carry the sender's IPC id instead.
constexpr unsigned long kInternalMsgEventType = 12;

// Event type of a packet that the hub's endpoint forwards unchanged to "APP" as a request of
// the phone-manager adaptor's second requester (ParsingYvxMsg); no peer's packets take that
// road, the adaptor accepts and ignores them.
constexpr unsigned long kYvxEventType = 15;

// Who sent a message; informational only, no receiver reads it.
enum E_MSG_ORIGIN : uint8_t {
    MSG_ORIGIN_USB = 0,       // the USB device service's message frame
    MSG_ORIGIN_TARQ = 1,      // the daemon
    MSG_ORIGIN_APP = 2,       // the phone-manager adaptor
    MSG_ORIGIN_UEVENT = 3,    // the USB device service's node and uevent side
    MSG_ORIGIN_UMONITOR = 4,  // the USB device service's monitor side
    MSG_ORIGIN_KFRAME = 6,    // the hub's endpoint frame
};

#pragma pack(push, 1)

struct BaseMsg {
    uint8_t origin;
    uint8_t unset[3];  // not set by senders, not read by receivers
    uint32_t msgId;
};
static_assert(sizeof(BaseMsg) == 8);
static_assert(offsetof(BaseMsg, origin) == 0);
static_assert(offsetof(BaseMsg, msgId) == 4);

// Messages without payload (8 bytes).
struct EmptyMsg {
    BaseMsg header;
};
static_assert(sizeof(EmptyMsg) == 8);

// Messages whose payload is one value at offset 8 (12 bytes in all).
struct Uint8Msg {
    BaseMsg header;
    uint8_t value;
    uint8_t padding[3];
};
static_assert(sizeof(Uint8Msg) == 12);
static_assert(offsetof(Uint8Msg, value) == 8);

struct Int32Msg {
    BaseMsg header;
    int32_t value;
};
static_assert(sizeof(Int32Msg) == 12);
static_assert(offsetof(Int32Msg, value) == 8);

struct Uint32Msg {
    BaseMsg header;
    uint32_t value;
};
static_assert(sizeof(Uint32Msg) == 12);
static_assert(offsetof(Uint32Msg, value) == 8);

// Messages with one device id, used on "APP" and "TARQ".
struct DeviceIdMsg {
    BaseMsg header;
    char deviceId[8];
};
static_assert(sizeof(DeviceIdMsg) == 16);
static_assert(offsetof(DeviceIdMsg, deviceId) == 8);

#pragma pack(pop)

// A zeroed message of record type T with its header set.
template <typename T>
T makeMsg(uint8_t origin, E_MSGID id)
{
    T msg;
    std::memset(&msg, 0, sizeof(msg));
    msg.header.origin = origin;
    msg.header.msgId = id;
    return msg;
}

// Copies at most size-1 characters of a text that may lack its terminator within `limit`
// bytes, and always terminates the field.
inline void copyText(char* field, std::size_t size, const char* text, std::size_t limit)
{
    if (size == 0) {
        return;
    }
    std::size_t n = 0;
    if (text != nullptr) {
        while (n + 1 < size && n < limit && text[n] != '\0') {
            ++n;
        }
        std::memcpy(field, text, n);
    }
    std::memset(field + n, 0, size - n);
}

template <std::size_t N>
void copyText(char (&field)[N], const char* text, std::size_t limit)
{
    copyText(field, N, text, limit);
}

} // namespace qlm
