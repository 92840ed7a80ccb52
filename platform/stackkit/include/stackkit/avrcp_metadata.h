#pragma once

// The kit's AVRCP metadata commands (the controller's vendor-dependent PDUs) on the control
// channel of stackkit/avrcp.h: capabilities, the player application settings with their texts,
// the displayable character set, the playing element's attributes, the play status and the
// notifications. The host builds each command in a PDU of its own with a parameter buffer of
// AVRCP_MAX_PDU_PARMS bytes; a call that answers pending owns the PDU until event 20 hands it
// back. The phone's answer follows as event 18 (or 19 when it never came), its later
// notifications as event 17, all with `advParms` of the callback's record set.

#include <stackkit/avrcp.h>

KIT_EXTERN_C_BEGIN

#define AVRCP_EVENT_ADV_NOTIFY 17
#define AVRCP_EVENT_ADV_RESPONSE 18
#define AVRCP_EVENT_ADV_CMD_TIMEOUT 19
#define AVRCP_EVENT_ADV_TX_DONE 20

// PDU ids.
#define AVRCP_PDU_GET_CAPABILITIES 0x10
#define AVRCP_PDU_LIST_PLAYER_SETTING_ATTRS 0x11
#define AVRCP_PDU_LIST_PLAYER_SETTING_VALUES 0x12
#define AVRCP_PDU_GET_PLAYER_SETTING_VALUE 0x13
#define AVRCP_PDU_SET_PLAYER_SETTING_VALUE 0x14
#define AVRCP_PDU_GET_PLAYER_SETTING_ATTR_TEXT 0x15
#define AVRCP_PDU_GET_PLAYER_SETTING_VALUE_TEXT 0x16
#define AVRCP_PDU_INFORM_DISP_CHAR_SET 0x17
#define AVRCP_PDU_GET_ELEMENT_ATTRIBUTES 0x20
#define AVRCP_PDU_GET_PLAY_STATUS 0x30
// AVRCP_PDU_REGISTER_NOTIFY 0x31 is in stackkit/avrcp.h.

// Capability ids of get capabilities.
#define AVRCP_CAPABILITY_COMPANY_ID 2
#define AVRCP_CAPABILITY_EVENTS_SUPPORTED 3

// AVRCP event ids.
#define AVRCP_EID_MEDIA_STATUS_CHANGED 1
#define AVRCP_EID_TRACK_CHANGED 2
#define AVRCP_EID_TRACK_END 3
#define AVRCP_EID_TRACK_START 4
#define AVRCP_EID_PLAY_POS_CHANGED 5
#define AVRCP_EID_BATT_STATUS_CHANGED 6
#define AVRCP_EID_SYS_STATUS_CHANGED 7
#define AVRCP_EID_APP_SETTING_CHANGED 8
#define AVRCP_EID_NOW_PLAYING_CONTENT_CHANGED 9
#define AVRCP_EID_AVAILABLE_PLAYERS_CHANGED 10
#define AVRCP_EID_ADDRESSED_PLAYER_CHANGED 11
#define AVRCP_EID_UIDS_CHANGED 12
// AVRCP_EID_VOLUME_CHANGED 13 is in stackkit/avrcp.h.

// Player application setting attributes.
#define AVRCP_PLAYER_EQ_STATUS 1
#define AVRCP_PLAYER_REPEAT_STATUS 2
#define AVRCP_PLAYER_SHUFFLE_STATUS 3
#define AVRCP_PLAYER_SCAN_STATUS 4

// The displayable character set the head unit names, and AVRCP's element attribute ids.
#define AVRCP_CHARSET_UTF8 106
#define AVRCP_MEDIA_ATTR_TITLE 1
#define AVRCP_MEDIA_ATTR_ARTIST 2
#define AVRCP_MEDIA_ATTR_ALBUM 3
#define AVRCP_MEDIA_ATTR_TRACK_NUM 4
#define AVRCP_MEDIA_ATTR_NUM_TRACKS 5
#define AVRCP_MEDIA_ATTR_GENRE 6
#define AVRCP_MEDIA_ATTR_DURATION 7
#define AVRCP_MEDIA_ATTR_IMAGE_HANDLE 8

// Room of the host's parameter buffer, and of the kit's lists in an answer: the rest of a longer
// list is not given.
#define AVRCP_MAX_PDU_PARMS 512
#define AVRCP_MAX_MEDIA_ATTRIBUTES 8
#define AVRCP_MAX_SETTING_TEXTS 16

// The kit's time-out of a metadata command, in ms on the host's clock.
#define AVRCP_ADV_COMMAND_TIMEOUT_MS 1000

// A command PDU: the kit writes the PDU id into `op` and the command's bytes (PDU id, packet
// type, parameter length, parameters) into `parms`.
typedef struct AvrcpAdvancedPdu {
    U8 op;
    U16 parmLen;
    U8* parms;
} AvrcpAdvancedPdu;

typedef struct AvrcpPlayerSettings {
    U16 attrMask; // bit (attribute - 1) for the values given
    U8 eq;
    U8 repeat;
    U8 shuffle;
    U8 scan;
} AvrcpPlayerSettings;

typedef struct AvrcpAdvNotifyParms {
    U8 event;
    union {
        U8 mediaStatus;
        struct {
            U32 msU32;
            U32 lsU32;
        } track;
        U32 position;
        U8 battery;
        U8 system;
        AvrcpPlayerSettings setting;
        struct {
            U16 playerId;
            U16 uidCounter;
        } addrPlayer;
        U16 uidCounter;
        U8 volume;
    } p;
} AvrcpAdvNotifyParms;

typedef struct AvrcpMediaAttr {
    U32 attrId;
    U16 charSet;
    U16 length;
    const U8* string; // not terminated
} AvrcpMediaAttr;

typedef struct AvrcpSettingText {
    U8 valueId;
    U16 charSet;
    U8 length;
    const U8* string; // not terminated
} AvrcpSettingText;

// What events 17 to 20 carry; the pointers are valid during the callback only.
typedef struct AvrcpAdvParms {
    U8 op;                    // the PDU id of the command answered, timed out or sent
    U8 errorCode;             // an error answer's AVRCP status code (the event's status is failed)
    AvrcpAdvancedPdu* txPdu;  // event 20: the PDU the kit is done with
    union {
        struct {
            U8 capabilityId;
            U16 eventMask; // bit (event id - 1)
        } capability;
        U16 attrMask; // list attributes: bit (attribute - 1)
        struct {
            U8 num;
            const U8* values;
        } attrValues;
        AvrcpPlayerSettings setting; // current values
        struct {
            U8 num;
            AvrcpSettingText txt[AVRCP_MAX_SETTING_TEXTS];
        } attrText;
        struct {
            U8 numIds;
            AvrcpMediaAttr txt[AVRCP_MAX_MEDIA_ATTRIBUTES];
        } element;
        struct {
            U32 length;
            U32 position;
            U8 mediaStatus;
        } playStatus;
        AvrcpAdvNotifyParms notify; // a registration's INTERIM answer, or event 17
    } p;
} AvrcpAdvParms;

BtStatus AVRCP_CtGetCapabilities(AvrcpChannel* channel, AvrcpAdvancedPdu* pdu, U8 capabilityId);
BtStatus AVRCP_CtInformCharset(AvrcpChannel* channel, AvrcpAdvancedPdu* pdu, U8 count, const U16* charsets);
BtStatus AVRCP_CtListPlayerSettingAttrs(AvrcpChannel* channel, AvrcpAdvancedPdu* pdu);
BtStatus AVRCP_CtListPlayerSettingValues(AvrcpChannel* channel, AvrcpAdvancedPdu* pdu, U8 attribute);
// The current values of the attributes of `attrMask` (bit (attribute - 1)).
BtStatus AVRCP_CtGetPlayerSettingValues(AvrcpChannel* channel, AvrcpAdvancedPdu* pdu, U16 attrMask);
BtStatus AVRCP_CtGetExtPlayerSettingValueTxt(AvrcpChannel* channel, AvrcpAdvancedPdu* pdu, U8 attribute, U8 count,
                                             const U8* values);
// `pairs` holds `count` pairs of attribute and value.
BtStatus AVRCP_CtSetPlayerSettingValues(AvrcpChannel* channel, AvrcpAdvancedPdu* pdu, U8 count, const U8* pairs);
// The attributes of `attrMask` (bit (attribute id - 1)) of the playing element.
BtStatus AVRCP_CtGetMediaInfo(AvrcpChannel* channel, AvrcpAdvancedPdu* pdu, U32 attrMask);
BtStatus AVRCP_CtGetPlayStatus(AvrcpChannel* channel, AvrcpAdvancedPdu* pdu);
BtStatus AVRCP_CtRegisterNotification(AvrcpChannel* channel, AvrcpAdvancedPdu* pdu, U8 eventId, U32 interval);

KIT_EXTERN_C_END
