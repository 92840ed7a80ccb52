#pragma once

// Between the kit's MAP client and notification servers (map.cpp) and the scripted phones behind
// them (map_phone.cpp, map_sdp.cpp): what MAP 1.4 puts on OBEX (the services' targets, the object
// types, the application-parameter tags), the MAS record of an SDP server, and the few kit records
// the phone's side reaches. Everything here runs in stack passes, with the stack lock held, unless
// it says otherwise.

#include "obex_session.h"

#include <stackkit/map.h>

#include <array>
#include <string>
#include <vector>

namespace stackkit::mapwire {

// The OBEX targets of the Message Access Service and of the Message Notification Service.
constexpr std::array<U8, 16> kMasTarget = {0xBB, 0x58, 0x2B, 0x40, 0x42, 0x0C, 0x11, 0xDB,
                                           0xB0, 0xDE, 0x08, 0x00, 0x20, 0x0C, 0x9A, 0x66};
constexpr std::array<U8, 16> kMnsTarget = {0xBB, 0x58, 0x2B, 0x41, 0x42, 0x0C, 0x11, 0xDB,
                                           0xB0, 0xDE, 0x08, 0x00, 0x20, 0x0C, 0x9A, 0x66};

// Object types.
constexpr const char* kTypeFolderListing = "x-obex/folder-listing";
constexpr const char* kTypeMessagesListing = "x-bt/MAP-msg-listing";
constexpr const char* kTypeConversationListing = "x-bt/MAP-convo-listing";
constexpr const char* kTypeMessage = "x-bt/message";
constexpr const char* kTypeMessageStatus = "x-bt/messageStatus";
constexpr const char* kTypeMessageUpdate = "x-bt/MAP-messageUpdate";
constexpr const char* kTypeNotificationRegistration = "x-bt/MAP-NotificationRegistration";
constexpr const char* kTypeNotificationFilter = "x-bt/MAP-notification-filter";
constexpr const char* kTypeInstanceInfo = "x-bt/MASInstanceInformation";
constexpr const char* kTypeOwnerStatus = "x-bt/ownerStatus";
constexpr const char* kTypeEventReport = "x-bt/MAP-event-report";

// Application-parameter tags.
constexpr U8 kMaxListCount = 0x01;
constexpr U8 kListStartOffset = 0x02;
constexpr U8 kFilterMessageType = 0x03;
constexpr U8 kFilterPeriodBegin = 0x04;
constexpr U8 kFilterPeriodEnd = 0x05;
constexpr U8 kFilterReadStatus = 0x06;
constexpr U8 kFilterRecipient = 0x07;
constexpr U8 kFilterOriginator = 0x08;
constexpr U8 kFilterPriority = 0x09;
constexpr U8 kAttachment = 0x0A;
constexpr U8 kTransparent = 0x0B;
constexpr U8 kRetry = 0x0C;
constexpr U8 kNewMessage = 0x0D;
constexpr U8 kNotificationStatus = 0x0E;
constexpr U8 kMasInstanceId = 0x0F;
constexpr U8 kParameterMask = 0x10;
constexpr U8 kFolderListingSize = 0x11;
constexpr U8 kListingSize = 0x12;
constexpr U8 kSubjectLength = 0x13;
constexpr U8 kCharset = 0x14;
constexpr U8 kFractionRequest = 0x15;
constexpr U8 kStatusIndicator = 0x17;
constexpr U8 kStatusValue = 0x18;
constexpr U8 kMseTime = 0x19;
constexpr U8 kDatabaseIdentifier = 0x1A;
constexpr U8 kConversationListingVersionCounter = 0x1B;
constexpr U8 kPresenceAvailability = 0x1C;
constexpr U8 kPresenceText = 0x1D;
constexpr U8 kLastActivity = 0x1E;
constexpr U8 kFilterLastActivityBegin = 0x1F;
constexpr U8 kFilterLastActivityEnd = 0x20;
constexpr U8 kChatState = 0x21;
constexpr U8 kConversationId = 0x22;
constexpr U8 kFolderVersionCounter = 0x23;
constexpr U8 kFilterMessageHandle = 0x24;
constexpr U8 kNotificationFilterMask = 0x25;
constexpr U8 kConvParameterMask = 0x26;
constexpr U8 kExtendedData = 0x28;
constexpr U8 kMapSupportedFeatures = 0x29;
constexpr U8 kMessageHandle = 0x2A;
constexpr U8 kModifyText = 0x2B;

// The body of a PUT that carries only application parameters.
constexpr U8 kFiller = 0x30;

// Where a MAS instance listens: its GOEP L2CAP PSM, or its RFCOMM channel. The kit's transports
// are keyed by one 16-bit service number; PSMs are odd and at least 0x1001, channels 1 to 30.
inline U16 rfcommService(U8 channel)
{
    return static_cast<U16>(0xF000 | channel);
}
// The phone's MNS client opens its transport to a notification server under this number.
constexpr U16 kMnsService = 0x1133;

// One MAS record as the kit reads it from the phone's SDP server.
struct MasRecord {
    MapSdpRecord record{};
    U16 service = 0; // the transport to connect over (PSM, or rfcommService of the channel)
    bool hasFeatures = false; // the record carries MapSupportedFeatures
};

// The phone's side of SDP (map_sdp.cpp): publishes a MAS record on the phone's SDP server
// (whichever lock is held) and answers its handle; forgets it again.
U32 publishMasRecord(const U8 address[6], const MapSdpRecord& record, U16 psm, U8 channel);
void withdrawRecord(const U8 address[6], U32 handle);
// The kit's side: the service search attribute request for the MAS class, and the records of the
// phone's answer (through its continuation states); false for an answer that does not parse.
std::vector<U8> masSearchRequest(U16 transaction, U16 maxBytes, const std::vector<U8>& continuation);
bool queryMasRecords(const U8 address[6], std::vector<MasRecord>& records);

// Application parameters: big-endian numbers and texts.
void putU8(std::vector<U8>& params, U8 tag, U8 value);
void putU16(std::vector<U8>& params, U8 tag, U16 value);
void putU32(std::vector<U8>& params, U8 tag, U32 value);
// A text longer than a parameter can carry (255 bytes) is cut.
void putText(std::vector<U8>& params, U8 tag, const std::string& text);
bool findU8(const std::vector<U8>& params, U8 tag, U8& value);
bool findU16(const std::vector<U8>& params, U8 tag, U16& value);
bool findU32(const std::vector<U8>& params, U8 tag, U32& value);
bool findText(const std::vector<U8>& params, U8 tag, std::string& text);

// The kit's records the phone's side reaches: the client that owns a MAS session, the server end
// and record of a notification server, and every notification server registered.
MapClient* clientOfSession(const obex::Session* session);
obex::ServerEnd* notifyEnd(MapServer* server);
std::vector<MapServer*> notifyServers();
bool notifyConnected(MapServer* server);
// The receive-flow pauses counted from now on (the phones' reset).
void notePauseBaseline();

} // namespace stackkit::mapwire
