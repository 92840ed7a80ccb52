// The scripted phones' media player: it answers the head unit's metadata commands from its state,
// or as a test scripted it, keeps the head unit's notification registrations, and notifies each
// change of its state that the head unit registered for (the registration ends with it, as
// AVRCP's CHANGED does). Commands and answers are AVRCP's own bytes.

#include "media_player.h"

#include "avrcp_link.h"
#include "byte_order.h"
#include "phone_model.h"

#include <stackkit/avrcp_metadata.h>
#include <stackkit/player_control.h>

#include <algorithm>
#include <cstring>
#include <memory>

namespace stackkit {
namespace {

using Addr = std::array<U8, 6>;

// One player for each phone address, made on first use by mediaPlayer. The STACKKIT_ functions
// below take StackLock before they reach it.
std::map<Addr, std::unique_ptr<MediaPlayer>> players;

constexpr U8 kErrorInvalidParameter = 0x01;
// The Bluetooth SIG's company id, which every AVRCP target lists.
constexpr U32 kSigCompanyId = 0x001958;

Addr addrOf(const U8* addr)
{
    Addr a{};
    std::memcpy(a.data(), addr, 6);
    return a;
}

// The state of a phone that no test has set up: three tracks and three settings, each setting at
// its first value.
void defaults(MediaPlayer& p)
{
    // Bit e - 1 stands for event e. Battery (6) and system status (7) are left out, so a head unit
    // can register for them only after STACKKIT_PlayerSetEvents has added them.
    p.events = 0x0F9F; // 1 to 5, 8 to 12
    p.tracks = {
        {1, "Morning Light", "The Quiet Hours", "First Album", "Pop", 1, 3, 215000, "1000001", 106},
        {2, "Harbour Lights", "The Quiet Hours", "First Album", "Pop", 2, 3, 198000, "1000002", 106},
        {3, "Long Road", "Ana Vale", "Roads", "Folk", 3, 3, 241000, "", 106},
    };
    p.settings = {
        {AVRCP_PLAYER_EQ_STATUS, 1, {1, 2}, {"Off", "On"}},
        {AVRCP_PLAYER_REPEAT_STATUS, 1, {1, 2, 3, 4}, {"Off", "Single track", "All tracks", "Group"}},
        {AVRCP_PLAYER_SHUFFLE_STATUS, 1, {1, 2, 3}, {"Off", "All tracks", "Group"}},
    };
}

// The pointer leads into p.settings and holds until that vector grows or is cleared.
PlayerSetting* settingOf(MediaPlayer& p, U8 attribute)
{
    for (PlayerSetting& s : p.settings) {
        if (s.attribute == attribute) {
            return &s;
        }
    }
    return nullptr;
}

// Writes a count, then attribute and value of each setting asked for. The order is the player's,
// an unknown id is passed over, and a repeated one appears once: with settings 1, 2 and 3, asking
// for 3, 2, 3 gives a count of 2 and the pairs of 2 and 3.
void putSettings(std::vector<U8>& out, const MediaPlayer& p, const std::vector<U8>& attributes)
{
    const size_t countAt = out.size();
    out.push_back(0);
    for (const PlayerSetting& s : p.settings) {
        if (std::find(attributes.begin(), attributes.end(), s.attribute) != attributes.end()) {
            out.push_back(s.attribute);
            out.push_back(s.current);
            ++out[countAt];
        }
    }
}

std::vector<U8> allAttributes(const MediaPlayer& p)
{
    std::vector<U8> ids;
    for (const PlayerSetting& s : p.settings) {
        ids.push_back(s.attribute);
    }
    return ids;
}

// What a notification of `event` says of the player's state now.
std::vector<U8> eventParams(const MediaPlayer& p, U8 event)
{
    // The event id is not part of these bytes; the interim answer puts it in front and
    // playerChanged passes it separately. An event without a case gives no bytes.
    std::vector<U8> out;
    switch (event) {
    case AVRCP_EID_MEDIA_STATUS_CHANGED:
        out.push_back(p.playStatus);
        break;
    case AVRCP_EID_TRACK_CHANGED: {
        const uint64_t id = playerTrackId(p);
        putBe32(out, static_cast<U32>(id >> 32));
        putBe32(out, static_cast<U32>(id));
        break;
    }
    case AVRCP_EID_PLAY_POS_CHANGED:
        putBe32(out, p.positionMs);
        break;
    case AVRCP_EID_BATT_STATUS_CHANGED:
        out.push_back(p.battery);
        break;
    case AVRCP_EID_SYS_STATUS_CHANGED:
        out.push_back(p.system);
        break;
    case AVRCP_EID_APP_SETTING_CHANGED:
        putSettings(out, p, allAttributes(p));
        break;
    case AVRCP_EID_ADDRESSED_PLAYER_CHANGED:
        putBe16(out, p.playerId);
        putBe16(out, p.uidCounter);
        break;
    case AVRCP_EID_UIDS_CHANGED:
        putBe16(out, p.uidCounter);
        break;
    case AVRCP_EID_VOLUME_CHANGED:
        out.push_back(p.volume);
        break;
    default:
        break;
    }
    return out;
}

// Zero becomes an empty text, which putElement leaves out, so an unset number is not sent as "0".
std::string numberText(U32 value)
{
    return value == 0 ? std::string() : std::to_string(value);
}

// Counts the attribute in out[0], so the vector must already begin with its count byte. An empty
// value is neither written nor counted.
void putElement(std::vector<U8>& out, U32 id, U16 charset, const std::string& value)
{
    if (value.empty()) {
        return;
    }
    // The length field has 16 bits, so a longer value is cut to 65535 bytes to keep the field and
    // the text in step.
    const U16 length = static_cast<U16>(std::min<size_t>(value.size(), 0xFFFF));
    putBe32(out, id);
    putBe16(out, charset);
    putBe16(out, length);
    out.insert(out.end(), value.begin(), value.begin() + length);
    ++out[0];
}

// Describes the current track, with the attributes in the order asked; an empty list asks for all
// eight. Without tracks the answer is a lone count of 0, and that test must come before the
// current track is read.
std::vector<U8> elementAttributes(const MediaPlayer& p, std::vector<U32> ids)
{
    std::vector<U8> out{0};
    if (p.tracks.empty()) {
        return out;
    }
    const PlayerTrack& t = p.tracks[p.current];
    if (ids.empty()) {
        ids = {1, 2, 3, 4, 5, 6, 7, 8};
    }
    for (U32 id : ids) {
        switch (id) {
        case AVRCP_MEDIA_ATTR_TITLE:
            putElement(out, id, t.titleCharset, t.title);
            break;
        case AVRCP_MEDIA_ATTR_ARTIST:
            putElement(out, id, AVRCP_CHARSET_UTF8, t.artist);
            break;
        case AVRCP_MEDIA_ATTR_ALBUM:
            putElement(out, id, AVRCP_CHARSET_UTF8, t.album);
            break;
        case AVRCP_MEDIA_ATTR_TRACK_NUM:
            putElement(out, id, AVRCP_CHARSET_UTF8, numberText(t.number));
            break;
        case AVRCP_MEDIA_ATTR_NUM_TRACKS:
            putElement(out, id, AVRCP_CHARSET_UTF8, numberText(t.total));
            break;
        case AVRCP_MEDIA_ATTR_GENRE:
            putElement(out, id, AVRCP_CHARSET_UTF8, t.genre);
            break;
        case AVRCP_MEDIA_ATTR_DURATION:
            putElement(out, id, AVRCP_CHARSET_UTF8, numberText(t.playingTimeMs));
            break;
        case AVRCP_MEDIA_ATTR_IMAGE_HANDLE:
            putElement(out, id, AVRCP_CHARSET_UTF8, t.imageHandle);
            break;
        default:
            break;
        }
    }
    return out;
}

// Reads the command's parameters within their bytes.
struct Params {
    // Only a reference, so the command must outlive its reader.
    const std::vector<U8>& bytes;
    // Reading starts behind the PDU id, the packet type and the two-byte parameter length.
    size_t pos = 4;
    bool has(size_t n) const { return pos + n <= bytes.size(); }
    // Past the end this gives 0 and does not move, so missing fields read as zero. The loops over
    // lists therefore ask has() first, or they would take such zeros for entries.
    U8 u8() { return has(1) ? bytes[pos++] : 0; }
    U16 u16()
    {
        // The high half is read in a statement of its own because C++ does not fix which operand
        // of | is evaluated first; the two reads could otherwise swap.
        const U16 high = u8();
        return static_cast<U16>((high << 8) | u8());
    }
    U32 u32()
    {
        const U32 high = u16();
        return (high << 16) | u16();
    }
};

std::string joined(const std::vector<U32>& values)
{
    std::string text;
    for (U32 v : values) {
        text += " " + std::to_string(v);
    }
    return text;
}

PlayerAnswer stable(std::vector<U8> params)
{
    PlayerAnswer a;
    a.params = std::move(params);
    return a;
}

PlayerAnswer rejected(U8 errorCode)
{
    PlayerAnswer a;
    a.kind = PlayerAnswer::Rejected;
    a.errorCode = errorCode;
    return a;
}

// Carries out one command on the player's state and builds the answer. Each branch adds a line to
// p.commands, for refused commands too, which a test reads through STACKKIT_PlayerCommands.
// Reading from the parameters advances them, so the reads must keep the order of the PDU's fields.
PlayerAnswer fromState(MediaPlayer& p, U8 op, Params& in)
{
    switch (op) {
    case AVRCP_PDU_GET_CAPABILITIES: {
        const U8 id = in.u8();
        p.commands.push_back("GetCapabilities id=" + std::to_string(id));
        if (id == AVRCP_CAPABILITY_COMPANY_ID) {
            // One company id of three bytes, high byte first: 00 19 58.
            std::vector<U8> out{id, 1};
            out.push_back(static_cast<U8>(kSigCompanyId >> 16));
            putBe16(out, static_cast<U16>(kSigCompanyId));
            return stable(out);
        }
        if (id != AVRCP_CAPABILITY_EVENTS_SUPPORTED) {
            return rejected(kErrorInvalidParameter);
        }
        // The second byte is the count, raised with each event found. The default mask 0x0F9F
        // gives 10, followed by 1 to 5 and 8 to 12.
        std::vector<U8> out{id, 0};
        for (U8 e = 1; e <= 16; ++e) {
            if ((p.events & (1u << (e - 1))) != 0) {
                out.push_back(e);
                ++out[1];
            }
        }
        return stable(out);
    }
    case AVRCP_PDU_INFORM_DISP_CHAR_SET: {
        const U8 count = in.u8();
        std::vector<U32> sets;
        // Each command replaces the list of the one before. STACKKIT_PlayerGetState looks in it
        // for UTF-8.
        p.charsets.clear();
        for (U8 i = 0; i < count && in.has(2); ++i) {
            p.charsets.push_back(in.u16());
            sets.push_back(p.charsets.back());
        }
        p.commands.push_back("InformCharset" + joined(sets));
        return stable({});
    }
    case AVRCP_PDU_LIST_PLAYER_SETTING_ATTRS: {
        p.commands.push_back("ListPlayerSettingAttrs");
        std::vector<U8> out{static_cast<U8>(p.settings.size())};
        for (const PlayerSetting& s : p.settings) {
            out.push_back(s.attribute);
        }
        return stable(out);
    }
    case AVRCP_PDU_LIST_PLAYER_SETTING_VALUES: {
        const U8 attribute = in.u8();
        p.commands.push_back("ListPlayerSettingValues attribute=" + std::to_string(attribute));
        const PlayerSetting* s = settingOf(p, attribute);
        if (s == nullptr) {
            return rejected(kErrorInvalidParameter);
        }
        std::vector<U8> out{static_cast<U8>(s->values.size())};
        out.insert(out.end(), s->values.begin(), s->values.end());
        return stable(out);
    }
    case AVRCP_PDU_GET_PLAYER_SETTING_VALUE: {
        const U8 count = in.u8();
        std::vector<U8> attributes;
        std::vector<U32> shown;
        for (U8 i = 0; i < count && in.has(1); ++i) {
            attributes.push_back(in.u8());
            shown.push_back(attributes.back());
        }
        p.commands.push_back("GetPlayerSettingValues" + joined(shown));
        std::vector<U8> out;
        putSettings(out, p, attributes);
        return stable(out);
    }
    case AVRCP_PDU_GET_PLAYER_SETTING_VALUE_TEXT: {
        const U8 attribute = in.u8();
        const U8 count = in.u8();
        std::vector<U32> asked;
        for (U8 i = 0; i < count && in.has(1); ++i) {
            asked.push_back(in.u8());
        }
        p.commands.push_back("GetPlayerSettingValueText attribute=" + std::to_string(attribute) + " values" +
                             joined(asked));
        const PlayerSetting* s = settingOf(p, attribute);
        if (s == nullptr) {
            return rejected(kErrorInvalidParameter);
        }
        std::vector<U8> out{0};
        for (size_t i = 0; i < s->values.size(); ++i) {
            // The values come in the player's order, not the request's. A value without a text at
            // its index is left out, as a setting may have been given without texts.
            if (std::find(asked.begin(), asked.end(), s->values[i]) == asked.end() || i >= s->texts.size()) {
                continue;
            }
            const std::string& text = s->texts[i];
            out.push_back(s->values[i]);
            putBe16(out, AVRCP_CHARSET_UTF8);
            // The length field here is a single byte, so field and text are both cut to 255.
            out.push_back(static_cast<U8>(std::min<size_t>(text.size(), 255)));
            out.insert(out.end(), text.begin(), text.begin() + std::min<size_t>(text.size(), 255));
            ++out[0];
        }
        return stable(out);
    }
    case AVRCP_PDU_SET_PLAYER_SETTING_VALUE: {
        const U8 count = in.u8();
        std::string line = "SetPlayerSettingValues";
        bool changed = false;
        for (U8 i = 0; i < count && in.has(2); ++i) {
            const U8 attribute = in.u8();
            const U8 value = in.u8();
            line += " " + std::to_string(attribute) + "=" + std::to_string(value);
            PlayerSetting* s = settingOf(p, attribute);
            if (s == nullptr || std::find(s->values.begin(), s->values.end(), value) == s->values.end()) {
                p.commands.push_back(line);
                return rejected(kErrorInvalidParameter);
            }
            // Gathered over all pairs, so several changes lead to one notification and repeating
            // the values in force leads to none.
            changed = changed || s->current != value;
            s->current = value;
        }
        p.commands.push_back(line);
        if (changed && p.notifySettings) {
            playerChanged(p, AVRCP_EID_APP_SETTING_CHANGED);
        }
        return stable({});
    }
    case AVRCP_PDU_GET_ELEMENT_ATTRIBUTES: {
        in.pos += 8; // the element: the playing one
        const U8 count = in.u8();
        std::vector<U32> ids;
        for (U8 i = 0; i < count && in.has(4); ++i) {
            ids.push_back(in.u32());
        }
        p.commands.push_back("GetElementAttributes" + joined(ids));
        return stable(elementAttributes(p, ids));
    }
    case AVRCP_PDU_GET_PLAY_STATUS: {
        p.commands.push_back("GetPlayStatus");
        std::vector<U8> out;
        // Track length, position and status make nine bytes (4 + 4 + 1); without tracks the length
        // is 0.
        putBe32(out, p.tracks.empty() ? 0 : p.tracks[p.current].playingTimeMs);
        putBe32(out, p.positionMs);
        out.push_back(p.playStatus);
        return stable(out);
    }
    case AVRCP_PDU_REGISTER_NOTIFY: {
        const U8 event = in.u8();
        const U32 interval = in.u32();
        p.commands.push_back("RegisterNotification event=" + std::to_string(event) +
                             " interval=" + std::to_string(interval));
        // The range is tested first because event 0 would make the shift count negative.
        // STACKKIT_PlayerGetState relies on the same range when it turns registrations into bits.
        if (event < 1 || event > 16 || (p.events & (1u << (event - 1))) == 0) {
            return rejected(kErrorInvalidParameter);
        }
        // Registering again only overwrites the interval, so an event is held once at most.
        p.registered[event] = interval;
        // The interim answer carries the event and its value as of now; the next change is
        // reported through playerChanged.
        PlayerAnswer a = stable({event});
        a.kind = PlayerAnswer::Interim;
        const std::vector<U8> params = eventParams(p, event);
        a.params.insert(a.params.end(), params.begin(), params.end());
        return a;
    }
    default:
        p.commands.push_back("Unknown PDU " + std::to_string(op));
        // AVRCP's status for an invalid command.
        return rejected(0x00);
    }
}

// Runs one change under the lock. A plain function pointer accepts only lambdas without captures,
// so the new value travels in arg; functions that need more than one value take the lock
// themselves.
void withPlayer(const U8 addr[6], void (*change)(MediaPlayer&, uintptr_t), uintptr_t arg)
{
    StackLock lock;
    change(mediaPlayer(addr), arg);
}

} // namespace

// Takes no lock itself. The reference lasts until resetPlayers destroys the players.
MediaPlayer& mediaPlayer(const U8 addr[6])
{
    std::unique_ptr<MediaPlayer>& p = players[addrOf(addr)];
    if (!p) {
        p = std::make_unique<MediaPlayer>();
        p->addr = addrOf(addr);
        defaults(*p);
    }
    return *p;
}

// All ones is AVRCP's identifier for no selected track.
uint64_t playerTrackId(const MediaPlayer& player)
{
    return player.tracks.empty() ? ~uint64_t{0} : player.tracks[player.current].uid;
}

// Reports a change only if the head unit is registered for the event, and uses the registration
// up: a second change goes unreported until it registers again. Callers must store the new value
// first, because the notification's bytes are read from the state here.
void playerChanged(MediaPlayer& player, U8 event)
{
    auto it = player.registered.find(event);
    if (it == player.registered.end()) {
        return;
    }
    // Erased before the call, so that a registration made while notifying would not be removed
    // along with the old one.
    player.registered.erase(it);
    avrcpMetadataNotify(player.addr, event, eventParams(player, event));
}

void resetPlayers()
{
    players.clear();
}

// Answers one command. A script for its PDU goes first while it has uses left and loses one each
// time; with times at 2, the third command is answered from the state again.
PlayerAnswer playerAnswer(const std::array<U8, 6>& addr, const std::vector<U8>& command)
{
    MediaPlayer& p = mediaPlayer(addr.data());
    Params in{command};
    // An empty command counts as PDU 0, which fromState rejects as unknown.
    const U8 op = command.empty() ? 0 : command[0];
    auto script = p.scripts.find(op);
    if (script != p.scripts.end() && script->second.times > 0) {
        PlayerScript& s = script->second;
        --s.times;
        if (s.raw) {
            // The state still moves as the command asks; only the answer's bytes are the script's.
            PlayerAnswer a = fromState(p, op, in);
            a.kind = op == AVRCP_PDU_REGISTER_NOTIFY ? PlayerAnswer::Interim : PlayerAnswer::Stable;
            a.params = s.bytes;
            return a;
        }
        // Runs even if the answer will be withheld or refused, so the state and the command log
        // move on as for any other command.
        PlayerAnswer a = fromState(p, op, in);
        if (s.mode == STACKKIT_PLAYER_SILENT) {
            a.kind = PlayerAnswer::Silent;
        } else if (s.mode == STACKKIT_PLAYER_REJECT) {
            a = rejected(s.errorCode);
        }
        // fromState may just have registered the event. A head unit that gets no interim answer
        // holds no registration, so it is taken back, or a later change would send a notification
        // it does not expect. Byte 4 is the first parameter, the event.
        if (a.kind != PlayerAnswer::Interim && op == AVRCP_PDU_REGISTER_NOTIFY && command.size() > 4) {
            p.registered.erase(command[4]);
        }
        return a;
    }
    return fromState(p, op, in);
}

// Registrations end with the connection, while tracks, settings, scripts and the command log stay.
// Using find() keeps an unknown address from getting a player here.
void playerConnectionDown(const std::array<U8, 6>& addr)
{
    auto it = players.find(addr);
    if (it != players.end()) {
        it->second->registered.clear();
    }
}

} // namespace stackkit

using namespace stackkit;

extern "C" {

void STACKKIT_PlayerReset(void)
{
    StackLock lock;
    resetPlayers();
}

// The mask is tested when the head unit registers, so registrations already held stay even if
// their event is taken out.
void STACKKIT_PlayerSetEvents(const U8 addr[6], U16 events)
{
    withPlayer(addr, [](MediaPlayer& p, uintptr_t arg) { p.events = static_cast<U16>(arg); }, events);
}

// Replaces the list and selects its first track without notifying; a test can follow up with
// STACKKIT_PlayerNotify. Null tracks leave the list empty.
void STACKKIT_PlayerSetTracks(const U8 addr[6], const STACKKIT_Track* tracks, U32 count)
{
    StackLock lock;
    MediaPlayer& p = mediaPlayer(addr);
    p.tracks.clear();
    p.current = 0;
    for (U32 i = 0; tracks != nullptr && i < count; ++i) {
        const STACKKIT_Track& t = tracks[i];
        auto text = [](const char* s) { return s != nullptr ? std::string(s) : std::string(); };
        // Track ids are numbered from 1 in list order, and a zero title charset becomes UTF-8.
        p.tracks.push_back({i + 1, text(t.title), text(t.artist), text(t.album), text(t.genre), t.number, t.total,
                            t.playingTimeMs, text(t.imageHandle),
                            t.titleCharset != 0 ? t.titleCharset : static_cast<U16>(AVRCP_CHARSET_UTF8)});
    }
}

// Adds a setting or replaces the one with the same attribute, without notifying. Where they are
// not null, values and texts must both hold count entries, matched by index. The current value is
// stored without being looked up among the values.
void STACKKIT_PlayerSetSetting(const U8 addr[6], U8 attribute, const U8* values, const char* const* texts, U8 count,
                               U8 current)
{
    StackLock lock;
    MediaPlayer& p = mediaPlayer(addr);
    PlayerSetting* s = settingOf(p, attribute);
    if (s == nullptr) {
        p.settings.push_back({});
        // Fetched after push_back, which may move the elements.
        s = &p.settings.back();
        s->attribute = attribute;
    }
    s->current = current;
    s->values.assign(values, values + (values != nullptr ? count : 0));
    s->texts.clear();
    for (U8 i = 0; texts != nullptr && i < count; ++i) {
        s->texts.emplace_back(texts[i] != nullptr ? texts[i] : "");
    }
}

void STACKKIT_PlayerClearSettings(const U8 addr[6])
{
    withPlayer(addr, [](MediaPlayer& p, uintptr_t) { p.settings.clear(); }, 0);
}

void STACKKIT_PlayerNotifySettings(const U8 addr[6], BOOL notify)
{
    withPlayer(addr, [](MediaPlayer& p, uintptr_t arg) { p.notifySettings = arg != 0; }, notify != FALSE ? 1 : 0);
}

void STACKKIT_PlayerSkip(const U8 addr[6])
{
    withPlayer(
        addr,
        [](MediaPlayer& p, uintptr_t) {
            if (p.tracks.empty()) {
                return;
            }
            // Wraps around: from the last of three tracks, (2 + 1) % 3 gives 0. A single track is
            // followed by itself and still notified. The test above also keeps the modulo from
            // dividing by zero.
            p.current = (p.current + 1) % p.tracks.size();
            p.positionMs = 0;
            playerChanged(p, AVRCP_EID_TRACK_CHANGED);
        },
        0);
}

// The new status is not compared with the old, so setting the same one again also notifies and
// uses the registration up.
void STACKKIT_PlayerSetStatus(const U8 addr[6], U8 playStatus)
{
    withPlayer(
        addr,
        [](MediaPlayer& p, uintptr_t arg) {
            p.playStatus = static_cast<U8>(arg);
            playerChanged(p, AVRCP_EID_MEDIA_STATUS_CHANGED);
        },
        playStatus);
}

// Notifies at once, whatever interval the head unit registered with.
void STACKKIT_PlayerSetPosition(const U8 addr[6], U32 positionMs)
{
    withPlayer(
        addr,
        [](MediaPlayer& p, uintptr_t arg) {
            p.positionMs = static_cast<U32>(arg);
            playerChanged(p, AVRCP_EID_PLAY_POS_CHANGED);
        },
        positionMs);
}

// Plays a change made on the phone, so it notifies regardless of p.notifySettings, which governs
// only changes the head unit asks for. An attribute the player lacks is ignored.
void STACKKIT_PlayerChangeSetting(const U8 addr[6], U8 attribute, U8 value)
{
    StackLock lock;
    MediaPlayer& p = mediaPlayer(addr);
    if (PlayerSetting* s = settingOf(p, attribute)) {
        s->current = value;
        playerChanged(p, AVRCP_EID_APP_SETTING_CHANGED);
    }
}

void STACKKIT_PlayerSetBattery(const U8 addr[6], U8 battery)
{
    withPlayer(
        addr,
        [](MediaPlayer& p, uintptr_t arg) {
            p.battery = static_cast<U8>(arg);
            playerChanged(p, AVRCP_EID_BATT_STATUS_CHANGED);
        },
        battery);
}

void STACKKIT_PlayerSetSystem(const U8 addr[6], U8 system)
{
    withPlayer(
        addr,
        [](MediaPlayer& p, uintptr_t arg) {
            p.system = static_cast<U8>(arg);
            playerChanged(p, AVRCP_EID_SYS_STATUS_CHANGED);
        },
        system);
}

// Both values must be stored before the notification, which carries the two together.
void STACKKIT_PlayerSetAddressed(const U8 addr[6], U16 playerId, U16 uidCounter)
{
    StackLock lock;
    MediaPlayer& p = mediaPlayer(addr);
    p.playerId = playerId;
    p.uidCounter = uidCounter;
    playerChanged(p, AVRCP_EID_ADDRESSED_PLAYER_CHANGED);
}

void STACKKIT_PlayerSetUids(const U8 addr[6], U16 uidCounter)
{
    withPlayer(
        addr,
        [](MediaPlayer& p, uintptr_t arg) {
            p.uidCounter = static_cast<U16>(arg);
            playerChanged(p, AVRCP_EID_UIDS_CHANGED);
        },
        uidCounter);
}

// Reports the present state without changing it, and does nothing if the event is not registered.
void STACKKIT_PlayerNotify(const U8 addr[6], U8 event)
{
    withPlayer(addr, [](MediaPlayer& p, uintptr_t arg) { playerChanged(p, static_cast<U8>(arg)); }, event);
}

// Scripts the next commands of this PDU, as many as times says; 0 ends a script.
void STACKKIT_PlayerScript(const U8 addr[6], U8 pduId, U8 mode, U8 errorCode, U32 times)
{
    StackLock lock;
    PlayerScript& s = mediaPlayer(addr).scripts[pduId];
    // Clears what STACKKIT_PlayerAnswerBytes may have left, as a raw script would win over the
    // mode.
    s = PlayerScript{};
    s.mode = mode;
    s.errorCode = errorCode;
    s.times = times;
}

// Holds for a single command. Null bytes make an answer without parameters.
void STACKKIT_PlayerAnswerBytes(const U8 addr[6], U8 pduId, const U8* bytes, U16 length)
{
    StackLock lock;
    PlayerScript& s = mediaPlayer(addr).scripts[pduId];
    s = PlayerScript{};
    s.raw = true;
    s.times = 1;
    if (bytes != nullptr) {
        s.bytes.assign(bytes, bytes + length);
    }
}

BOOL STACKKIT_PlayerGetState(const U8 addr[6], STACKKIT_PlayerState* state)
{
    StackLock lock;
    if (state == nullptr) {
        return FALSE;
    }
    MediaPlayer& p = mediaPlayer(addr);
    *state = STACKKIT_PlayerState{};
    state->events = p.events;
    for (const auto& r : p.registered) {
        // Same bit order as the events mask: registrations for events 1 and 5 give 0x0011.
        state->registered = static_cast<U16>(state->registered | (1u << (r.first - 1)));
    }
    state->commands = static_cast<U32>(p.commands.size());
    state->playStatus = p.playStatus;
    state->positionMs = p.positionMs;
    state->track = static_cast<U32>(p.current);
    for (const PlayerSetting& s : p.settings) {
        // The array is indexed by attribute - 1, so settings with other ids have no place in it
        // and are passed over.
        if (s.attribute >= 1 && s.attribute <= 4) {
            state->settings[s.attribute - 1] = s.current;
        }
    }
    state->utf8Informed =
        std::find(p.charsets.begin(), p.charsets.end(), AVRCP_CHARSET_UTF8) != p.charsets.end() ? TRUE : FALSE;
    return TRUE;
}

// Returns the length of the whole log without the terminator, even if the buffer takes less, so a
// first call with null text tells how much room is needed. For a log of just GetPlayStatus that is
// 14; a buffer of 10 gets nine characters and the terminator.
U32 STACKKIT_PlayerCommands(const U8 addr[6], char* text, U32 size)
{
    StackLock lock;
    std::string all;
    for (const std::string& line : mediaPlayer(addr).commands) {
        all += line + "\n";
    }
    if (text != nullptr && size > 0) {
        const size_t n = std::min<size_t>(all.size(), size - 1);
        std::memcpy(text, all.data(), n);
        text[n] = '\0';
    }
    return static_cast<U32>(all.size());
}

} // extern "C"
