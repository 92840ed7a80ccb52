#pragma once

// The kit's AVRCP browsing as its host sees it: the browsing channel beside the control channel
// (opened and closed by the host or the phone), the browsing commands (change path, folder items,
// item attributes, search, number of items, set browsed player) and the three controller
// commands that act on browsed items and players on the control channel (play item, add to now
// playing, set addressed player). A command's parameters are written into the host's PDU
// (stackkit/avrcp_metadata.h), whose buffer the host sizes with AVRCP_GetBrowsingTxMtuSize (and
// AVRCP_MAX_PDU_PARMS for the control-channel commands); the PDU is the kit's until event
// AVRCP_EVENT_BROWSE_TX_DONE (or AVRCP_EVENT_ADV_TX_DONE) gives it back. Answers carry the phone's bytes as received: the host walks folder items and
// attributes with the two parsers, which never read past the answer.

#include <stackkit/avrcp.h>
#include <stackkit/avrcp_metadata.h>

KIT_EXTERN_C_BEGIN

// Browsing events, with AvrcpCallbackParms.browse set for all but the two channel events. The
// controller commands are answered with the metadata events 18 to 20 (advParms set: the PDU id,
// the phone's error code, the PDU given back).
#define AVRCP_EVENT_BROWSE_CONNECT 21
#define AVRCP_EVENT_BROWSE_DISCONNECT 22 // discReason: the L2CAP reason
#define AVRCP_EVENT_BROWSE_RESPONSE 26
#define AVRCP_EVENT_BROWSE_CMD_TIMEOUT 27
#define AVRCP_EVENT_BROWSE_TX_DONE 28    // status: success, or why the PDU did not go out

// PDU ids.
#define AVRCP_PDU_SET_ADDRESSED_PLAYER 0x60
#define AVRCP_PDU_SET_BROWSED_PLAYER 0x70
#define AVRCP_PDU_GET_FOLDER_ITEMS 0x71
#define AVRCP_PDU_CHANGE_PATH 0x72
#define AVRCP_PDU_GET_ITEM_ATTRIBUTES 0x73
#define AVRCP_PDU_PLAY_ITEM 0x74
#define AVRCP_PDU_GET_TOTAL_NUMBER_OF_ITEMS 0x75
#define AVRCP_PDU_SEARCH 0x80
#define AVRCP_PDU_ADD_TO_NOW_PLAYING 0x90

// AVRCP status codes of an answer.
#define AVRCP_ERR_INVALID_COMMAND 0x00
#define AVRCP_ERR_INVALID_PARAMETER 0x01
#define AVRCP_ERR_INTERNAL 0x03
#define AVRCP_ERR_NO_ERROR 0x04
#define AVRCP_ERR_UID_CHANGED 0x05
#define AVRCP_ERR_INVALID_DIRECTION 0x07
#define AVRCP_ERR_NOT_A_DIRECTORY 0x08
#define AVRCP_ERR_DOES_NOT_EXIST 0x09
#define AVRCP_ERR_INVALID_SCOPE 0x0A
#define AVRCP_ERR_RANGE_OUT_OF_BOUNDS 0x0B
#define AVRCP_ERR_NOT_PLAYABLE 0x0C
#define AVRCP_ERR_NOW_PLAYING_FULL 0x0E
#define AVRCP_ERR_INVALID_PLAYER_ID 0x11
#define AVRCP_ERR_NO_VALID_SEARCH_RESULTS 0x14

// Scopes.
#define AVRCP_SCOPE_MEDIA_PLAYER_LIST 0
#define AVRCP_SCOPE_VIRTUAL_FILESYSTEM 1
#define AVRCP_SCOPE_SEARCH 2
#define AVRCP_SCOPE_NOW_PLAYING 3

// Item types of a folder-items answer.
#define AVRCP_ITEM_MEDIA_PLAYER 1
#define AVRCP_ITEM_FOLDER 2
#define AVRCP_ITEM_MEDIA_ELEMENT 3

// Change-path directions.
#define AVRCP_DIR_UP 0
#define AVRCP_DIR_DOWN 1

// A position in an answer's items or attributes: the next byte and the end of the answer.
typedef struct AvrcpCursor {
    const U8* pos;
    const U8* end;
} AvrcpCursor;

// What the kit reports of a browsing or controller answer. Fields a PDU does not carry are 0.
typedef struct AvrcpBrowseParms {
    AvrcpAdvancedPdu* pdu; // the command answered, timed out or sent
    U8 pduId;
    U8 errorCode;          // AVRCP status, AVRCP_ERR_NO_ERROR for success
    U16 uidCounter;
    U32 numItems;          // change path, set browsed player, search, number of items
    U16 charset;           // set browsed player
    U8 folderDepth;        // set browsed player
    AvrcpCursor folderPath; // set browsed player: each name with its 16-bit big-endian length
    U16 itemCount;          // folder items: items in the answer
    AvrcpCursor items;      // folder items
    U8 attrCount;           // item attributes: attributes in the answer
    AvrcpCursor attributes; // item attributes
} AvrcpBrowseParms;

// One attribute of an item: id, character set and the value's bytes inside the answer.
typedef struct AvrcpItemAttribute {
    U32 id;
    U16 charset;
    U16 length;
    const U8* value;
} AvrcpItemAttribute;

// One item of a folder-items answer; the fields of its type are filled.
typedef struct AvrcpFolderItem {
    U8 type;
    U8 uid[8];          // folder and media element, as received (big-endian)
    U16 playerId;       // media player
    U8 majorType;
    U32 subType;
    U8 playStatus;
    U8 features[16];
    U8 folderType;      // folder
    U8 playable;
    U8 mediaType;       // media element
    U16 charset;
    U16 nameLength;
    const U8* name;
    U8 attrCount;       // media element: its attributes, for AVRCP_CtParseNextAttribute
    AvrcpCursor attributes;
} AvrcpFolderItem;

// The browsing channel of the control channel's phone.
BtStatus AVRCP_BrowseConnect(AvrcpChannel* channel);
BtStatus AVRCP_BrowseDisconnect(AvrcpChannel* channel);
// The largest command the phone takes on the browsing channel; 0 while it is down.
U16 AVRCP_GetBrowsingTxMtuSize(AvrcpChannel* channel);

// Browsing commands; `uid` is 8 bytes, high half first, as AVRCP carries it.
BtStatus AVRCP_CtChangePath(AvrcpChannel* channel, AvrcpAdvancedPdu* pdu, U16 uidCounter, U8 direction,
                            const U8* uid);
BtStatus AVRCP_CtGetFolderItems(AvrcpChannel* channel, AvrcpAdvancedPdu* pdu, U8 scope, U32 start, U32 end,
                                U8 attrCount, const U32* attrIds);
BtStatus AVRCP_CtGetItemAttributes(AvrcpChannel* channel, AvrcpAdvancedPdu* pdu, U16 uidCounter, const U8* uid,
                                   U8 scope, U8 attrCount, const U32* attrIds);
BtStatus AVRCP_CtSetBrowsedPlayer(AvrcpChannel* channel, AvrcpAdvancedPdu* pdu, U16 playerId);
BtStatus AVRCP_CtSearch(AvrcpChannel* channel, AvrcpAdvancedPdu* pdu, U16 charset, U16 length, const U8* text);
BtStatus AVRCP_CtGetNumberItems(AvrcpChannel* channel, AvrcpAdvancedPdu* pdu, U8 scope);
// Controller commands on the control channel, answered by AVRCP_EVENT_ADV_RESPONSE.
BtStatus AVRCP_CtPlayItem(AvrcpChannel* channel, AvrcpAdvancedPdu* pdu, U8 scope, const U8* uid, U16 uidCounter);
BtStatus AVRCP_CtAddToNowPlaying(AvrcpChannel* channel, AvrcpAdvancedPdu* pdu, U8 scope, const U8* uid,
                                 U16 uidCounter);
BtStatus AVRCP_CtSetAddressedPlayer(AvrcpChannel* channel, AvrcpAdvancedPdu* pdu, U16 playerId);

// The parsers: fill `item` (or `attribute`) from the element at `cursor` and answer the cursor
// after it. An element that does not fit in what is left, or whose own lengths do not add up,
// answers a cursor with pos NULL and leaves type (or length) 0.
AvrcpCursor AVRCP_CtParseNextFolderItem(AvrcpCursor cursor, AvrcpFolderItem* item);
AvrcpCursor AVRCP_CtParseNextAttribute(AvrcpCursor cursor, AvrcpItemAttribute* attribute);

// Whether the browsing channel is up (the kit's own view).
BOOL AvctpIsConnected(AvrcpChannel* channel);

KIT_EXTERN_C_END
