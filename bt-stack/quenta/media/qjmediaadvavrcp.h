#pragma once

// Between the parts of the media service's browsing: the requests the worker sends and the
// answers the kit reports. Everything here runs with the kit's stack lock held.

#include "quenta/media/qjmedia_internal.h"

#include <stackkit/avrcp_browsing.h>

namespace quenta::media {

// The control channel's states that browsing looks at.
enum BrowseCtrlState : uint32_t { kBrowseCtrlConnecting = 2, kBrowseCtrlConnected = 3 };

enum CdToRootState : uint32_t { kCdRootIdle = 0, kCdRootNormalCd = 1, kCdRootLoopCdUp = 2 };

// The loop climbs at most this many steps less one.
constexpr uint32_t kCdToRootMaxIterations = 11;

// Event data of the item-attributes answer signal.
struct ItemAttrRsp {
    uint32_t status;
    uint32_t size;
    uint8_t* block;
};

// Hands an item-attributes answer (a QJMEDIA_MediaInfo block, or none) to the worker, which
// takes it to whoever asked.
void postItemAttributes(QJSTATUS_t status, uint8_t* block, uint32_t size);

// Whether the application hears of a request's end: a stream or the control channel exists.
bool browseReportable();
void browseComplete(uint32_t fid, QJSTATUS_t status);
// Sends `block` of `length` as QUENTA_EVENT_SERVICE_DATA of `kind`; frees it when not queued or
// too long for the record's 16-bit length.
void sendMediaData(uint32_t kind, uint32_t fid, uint8_t* block, uint32_t length);
// Whether a text of the phone in `charset` is taken: UTF-8, or any once the phone accepted UTF-8.
bool browseTextTaken(uint16_t charset);

void cdToRootReset();
void cdToRootSetState(uint32_t state);
bool cdToRootOngoing();
// One step of the loop (also the worker's signal).
void cdToRootStep();

// A command PDU of the browsing channel, with a parameter buffer of the kit's transmit MTU; none
// when memory or the browsing channel is missing. It is freed with freePdu.
AvrcpAdvancedPdu* allocBrowsePdu();

const char* browsePduName(uint8_t pduId);

} // namespace quenta::media
