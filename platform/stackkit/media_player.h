#pragma once

// The scripted phones' media player behind the kit's AVRCP metadata commands: what a phone plays
// (its tracks with their attributes and cover-art handles), how (play status, position, the player
// application settings with their texts), the other states it can notify (battery, system,
// addressed player, UID counter, volume), the notifications the head unit registered, and how the
// phone answers a command it is scripted for. One player per phone address; it outlives the
// phone's AVRCP connection, its registrations do not. Everything here runs under the stack lock.
//
// Other parts of the phone (its folder tree and now-playing list) keep their own records beside
// this one, keyed by the same address, and read the tracks from here.

#include <stackkit/kit_types.h>

#include <array>
#include <map>
#include <string>
#include <vector>

namespace stackkit {

struct PlayerTrack {
    uint64_t uid = 0;
    std::string title;
    std::string artist;
    std::string album;
    std::string genre;
    U32 number = 0;
    U32 total = 0;
    U32 playingTimeMs = 0;
    std::string imageHandle; // the cover-art handle, empty for none
    U16 titleCharset = 106;  // the character set the phone gives the title in
};

// One player application setting attribute (AVRCP 1 equalizer, 2 repeat, 3 shuffle, 4 scan).
struct PlayerSetting {
    U8 attribute = 0;
    U8 current = 1;
    std::vector<U8> values;
    std::vector<std::string> texts; // one per value, in the order of `values`
};

// How the phone answers the next commands of one PDU id.
struct PlayerScript {
    U8 mode = 0;      // STACKKIT_PLAYER_ANSWER, _REJECT or _SILENT
    U8 errorCode = 0; // of a reject
    U32 times = 0;
    std::vector<U8> bytes; // with `raw`: the parameters of the next answer as they stand
    bool raw = false;
};

struct MediaPlayer {
    std::array<U8, 6> addr{};
    U16 events = 0;                    // the AVRCP events it supports, bit (id - 1)
    std::vector<PlayerTrack> tracks;
    size_t current = 0;                // the track playing, an index into `tracks`
    U8 playStatus = 0;                 // 0 stopped, 1 playing, 2 paused, 3/4 seeking
    U32 positionMs = 0;
    std::vector<PlayerSetting> settings;
    bool notifySettings = true;        // a setting the head unit sets is notified as a change
    U8 battery = 0;
    U8 system = 0;
    U16 playerId = 1;
    U16 uidCounter = 0;
    U8 volume = 64;
    std::vector<U16> charsets;         // what the head unit said it displays
    std::map<U8, U32> registered;      // event id -> interval of the head unit's registrations
    std::map<U8, PlayerScript> scripts;
    std::vector<std::string> commands; // the head unit's commands, one line each
};

// The player of a phone, made with its defaults on first use.
MediaPlayer& mediaPlayer(const U8 addr[6]);
// Sends the change of `event` to the head unit if it registered for it (in the next pass).
void playerChanged(MediaPlayer& player, U8 event);
// The identifier of the playing track as the track-changed notification gives it.
uint64_t playerTrackId(const MediaPlayer& player);
// Forgets every phone's player.
void resetPlayers();

} // namespace stackkit
