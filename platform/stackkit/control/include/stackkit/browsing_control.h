#pragma once

// The scripted phones' media library behind the kit's AVRCP browsing: each phone (by address) has
// a folder tree of folders and songs under its root (uid 0), a current folder, media players, a
// now-playing list and the results of its last search, and answers the head unit's browsing and
// controller commands from them, or as scripted. The phone opens and closes the browsing channel
// itself too. What a phone does reaches the host in the next stack pass; an answer it never sends
// ends with the kit's command time-out on the host's clock.

#include <stackkit/kit_types.h>

KIT_EXTERN_C_BEGIN

// How a phone answers one kind of command (by PDU id).
#define STACKKIT_BROWSE_ANSWER 0 // from its library
#define STACKKIT_BROWSE_SILENT 1 // not at all
#define STACKKIT_BROWSE_RAW 2    // with exactly the scripted parameter bytes (status first)

typedef struct STACKKIT_BrowseItem {
    uint64_t uid;        // not 0
    uint64_t parent;     // the folder it is in, 0 the root
    U8 type;             // AVRCP_ITEM_FOLDER or AVRCP_ITEM_MEDIA_ELEMENT
    const char* name;    // a folder's name, a song's title
    U16 charset;         // of the name and texts, 0 for UTF-8
    U8 folderType;       // folders
    U8 playable;         // folders
    const char* artist;  // songs, each NULL for none
    const char* album;
    const char* genre;
    U32 trackNumber;     // songs, 0 for none
    U32 totalTracks;
    U32 playingTimeMs;
    const char* imageHandle;
} STACKKIT_BrowseItem;

typedef struct STACKKIT_BrowseState {
    BOOL connected;         // the browsing channel is up
    U32 commands;           // commands received (browsing and controller)
    U8 lastPdu;
    U8 depth;               // of the current folder, 0 the root
    uint64_t currentFolder;
    uint64_t playing;       // the item last played, 0 none
    U32 nowPlaying;         // items in the now-playing list
    U16 addressedPlayer;
    U16 browsedPlayer;
    char lastSearch[64];
} STACKKIT_BrowseState;

// Forgets every phone's library and every scripted answer.
KIT_CONTROL_API void STACKKIT_BrowseReset(void);
// Adds a folder or song; FALSE when its parent is no folder of the phone or its uid is taken.
KIT_CONTROL_API BOOL STACKKIT_BrowseAddItem(const U8 addr[6], const STACKKIT_BrowseItem* item);
// Makes the folder `uids[depth - 1]` current, reached through the folders before it; FALSE
// when they are no such chain from the root.
KIT_CONTROL_API BOOL STACKKIT_BrowseSetPath(const U8 addr[6], const uint64_t* uids, U8 depth);
// A media player with its 16-byte feature mask (NULL: browsing and searching).
KIT_CONTROL_API void STACKKIT_BrowseAddPlayer(const U8 addr[6], U16 id, const char* name, U8 majorType, U32 subType,
                                      U8 playStatus, const U8* features);
// How the phone answers commands of `pduId`; `bytes` for STACKKIT_BROWSE_RAW.
KIT_CONTROL_API void STACKKIT_BrowseSetAnswer(const U8 addr[6], U8 pduId, U8 mode, const U8* bytes, U16 length);
// The largest command the phone takes on the browsing channel (672 by default).
KIT_CONTROL_API void STACKKIT_BrowseSetMtu(const U8 addr[6], U16 mtu);
// The phone opens and closes the browsing channel (with an L2CAP reason).
KIT_CONTROL_API void STACKKIT_BrowseConnect(const U8 addr[6]);
KIT_CONTROL_API void STACKKIT_BrowseDisconnect(const U8 addr[6], U16 reason);
KIT_CONTROL_API BOOL STACKKIT_BrowseGetState(const U8 addr[6], STACKKIT_BrowseState* state);

KIT_EXTERN_C_END
