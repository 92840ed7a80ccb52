#pragma once

// The scripted phones' media player behind the kit's AVRCP metadata commands: a test or the shell
// gives a phone (by address) its tracks, settings and states, changes them as the phone's user
// would (each change is notified to the head unit when it registered for it), scripts how the
// phone answers a command, and reads what the head unit asked. What the phone does reaches the
// host in the next stack pass.

#include <stackkit/kit_types.h>

KIT_EXTERN_C_BEGIN

// How the phone answers the head unit's commands of one PDU id.
#define STACKKIT_PLAYER_ANSWER 0 // as its state says
#define STACKKIT_PLAYER_REJECT 1 // with an error answer carrying the scripted AVRCP status code
#define STACKKIT_PLAYER_SILENT 2 // not at all: the kit's command time-out ends it

typedef struct STACKKIT_Track {
    const char* title;
    const char* artist;
    const char* album;
    const char* genre;
    U32 number;
    U32 total;
    U32 playingTimeMs;
    const char* imageHandle; // NULL or "" for none
    U16 titleCharset;        // 0 for UTF-8 (106)
} STACKKIT_Track;

typedef struct STACKKIT_PlayerState {
    U16 events;         // the events it supports
    U16 registered;     // the head unit's registrations in force, bit (id - 1)
    U32 commands;       // the head unit's commands received
    U8 playStatus;
    U32 positionMs;
    U32 track;          // index of the track playing
    U8 settings[4];     // current equalizer, repeat, shuffle, scan value (0 not offered)
    BOOL utf8Informed;  // the head unit said it displays UTF-8
} STACKKIT_PlayerState;

// Forgets every phone's player; a phone's player starts with three tracks, equalizer, repeat and
// shuffle with their texts, events 1 to 5 and 8 to 12, stopped at the first track.
KIT_CONTROL_API void STACKKIT_PlayerReset(void);
// The events the phone supports (bit (id - 1)).
KIT_CONTROL_API void STACKKIT_PlayerSetEvents(const U8 addr[6], U16 events);
// Replaces the tracks; the first plays.
KIT_CONTROL_API void STACKKIT_PlayerSetTracks(const U8 addr[6], const STACKKIT_Track* tracks, U32 count);
// Replaces the settings: attribute (1..4), its values and their texts (NULL for none), the
// current value; an attribute of 0 values is offered without values.
KIT_CONTROL_API void STACKKIT_PlayerSetSetting(const U8 addr[6], U8 attribute, const U8* values, const char* const* texts,
                                       U8 count, U8 current);
KIT_CONTROL_API void STACKKIT_PlayerClearSettings(const U8 addr[6]);
// Whether a value the head unit sets is notified to it as a change (it is by default).
KIT_CONTROL_API void STACKKIT_PlayerNotifySettings(const U8 addr[6], BOOL notify);

// The phone's user: skips to the next track (back to the first after the last), plays, pauses,
// seeks, changes a setting; the phone's battery, system status, addressed player, UIDs; the
// track reaching its end or start; a change of the now-playing list or of the players.
KIT_CONTROL_API void STACKKIT_PlayerSkip(const U8 addr[6]);
KIT_CONTROL_API void STACKKIT_PlayerSetStatus(const U8 addr[6], U8 playStatus);
KIT_CONTROL_API void STACKKIT_PlayerSetPosition(const U8 addr[6], U32 positionMs);
KIT_CONTROL_API void STACKKIT_PlayerChangeSetting(const U8 addr[6], U8 attribute, U8 value);
KIT_CONTROL_API void STACKKIT_PlayerSetBattery(const U8 addr[6], U8 battery);
KIT_CONTROL_API void STACKKIT_PlayerSetSystem(const U8 addr[6], U8 system);
KIT_CONTROL_API void STACKKIT_PlayerSetAddressed(const U8 addr[6], U16 playerId, U16 uidCounter);
KIT_CONTROL_API void STACKKIT_PlayerSetUids(const U8 addr[6], U16 uidCounter);
KIT_CONTROL_API void STACKKIT_PlayerNotify(const U8 addr[6], U8 event);

// The next `times` commands of `pduId` are answered with `mode` (a reject with `errorCode`).
KIT_CONTROL_API void STACKKIT_PlayerScript(const U8 addr[6], U8 pduId, U8 mode, U8 errorCode, U32 times);
// The next answer to `pduId` carries exactly these parameter bytes (after the PDU header).
KIT_CONTROL_API void STACKKIT_PlayerAnswerBytes(const U8 addr[6], U8 pduId, const U8* bytes, U16 length);

// The kit itself: the next `times` calls of the metadata operation `name` ("AVRCP_CtGetPlayStatus")
// answer `status` without sending anything.
KIT_CONTROL_API void STACKKIT_PlayerKitAnswer(const char* name, BtStatus status, U32 times);

KIT_CONTROL_API BOOL STACKKIT_PlayerGetState(const U8 addr[6], STACKKIT_PlayerState* state);
// The head unit's commands, one line each ("RegisterNotification event=1 interval=0"), up to
// `size` bytes with the terminating zero; the full length.
KIT_CONTROL_API U32 STACKKIT_PlayerCommands(const U8 addr[6], char* text, U32 size);

KIT_EXTERN_C_END
