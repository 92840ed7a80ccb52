#pragma once

// The kit's HCI layer as a transport sees it: the packet and receive-buffer records, the kit's
// circular list, the transport entry a transport registers, and the calls through which the
// transport hands over what it received and reports what it sent.

#include <stackkit/kit_types.h>
#include <stackkit/list.h>

KIT_EXTERN_C_BEGIN

// Packet and buffer types, one bit each: flags of a packet to send, type of a receive buffer.
#define HCI_BUFTYPE_COMMAND 0x01
#define HCI_BUFTYPE_EVENT 0x02
#define HCI_BUFTYPE_ACL_DATA 0x04
#define HCI_BUFTYPE_SCO_DATA 0x08

#define HCI_MAX_FRAGMENTS 4

typedef struct HciFragment {
    const U8* buffer;
    U16 len;
} HciFragment;

// A packet the kit gives a transport to send: header (3 bytes for commands and SCO, 4 for ACL)
// then its data fragments. `node` links it into the transport's queue until it is sent.
typedef struct HciPacket {
    ListEntry node;
    U8 flags;
    U8 header[4];
    U8 fCount;
    HciFragment f[HCI_MAX_FRAGMENTS];
} HciPacket;

// A receive buffer from the kit's pool: the transport writes the packet's header and payload
// (without the indicator byte) into `buffer`, `len` bytes long.
typedef struct HciBuffer {
    ListEntry node;
    U8 type;
    U16 len;
    U8* buffer;
} HciBuffer;

typedef HciBuffer* RxBuffHandle;

// What a transport offers the kit.
typedef struct TranEntry {
    BtStatus (*sendData)(HciPacket* packet);
    void (*buffAvail)(U8 bufferType);
    BtStatus (*setSpeed)(U32 bitsPerSecond);
    // The kit's counts of SCO channels by type, told when a SCO link comes or goes.
    U8 (*scoChannelReport)(U8 countA, U8 countB, U8 countC);
} TranEntry;

KIT_API void HCI_RegisterTransport(const TranEntry* entry);
// A buffer of `len` bytes for a packet of `type`; BT_STATUS_NO_RESOURCES while the pool is used
// up (the kit calls the transport's buffAvail when buffers come back).
KIT_API BtStatus RXBUFF_Alloc(RxBuffHandle* buffer, U16 len, U8 type);
KIT_API void RXBUFF_Free(RxBuffHandle buffer);
// The transport hands over a complete received packet.
KIT_API void HciBufferInd(HciBuffer* buffer, BtStatus status);
// Every byte of the packet went to the line.
KIT_API void HciPacketSent(HciPacket* packet);
// The transport failed and drops all further input (reason: the transport's error code).
KIT_API void HciTransportError(U8 reason);

// The kit's transport start and stop (for the radio type the host's options name), and the UART
// transport the host supplies for radio type 21: it registers its entry and answers 0 when the
// line is up. `callback` is told (1, 0) when the line reports it is up and (2, 0) when it is down.
typedef void (*TranCallback)(U8 event, U8 status);
KIT_API BtStatus TRAN_Init(void);
KIT_API BtStatus TRAN_Shutdown(void);
KIT_API U32 UARTTRAN_Init(TranCallback callback);
KIT_API U32 UARTTRAN_Shutdown(void);

KIT_EXTERN_C_END
