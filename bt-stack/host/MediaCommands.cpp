// quenta-host's media commands. "media" lines drive the media service through its QJMEDIA_
// operations; "mphone" lines play the phone's media source through the stack-kit stand-in, when
// the loaded library carries it (its STACKKIT_Media and STACKKIT_Avrcp names); play, pause and next
// reach the phone as AVRCP keys once AVRCP is up. The decoded stream reaches the host's
// audio pump as every Bluetooth-to-hardware stream does. The phone's player skips its track or
// changes its play status with "mphone skip" and "mphone status"; the track's title and artist
// are printed with the media-information data event.

#include "bt-stack/host/MediaCommands.h"

#include "bt-stack/host/CommandTable.h"
#include "bt-stack/host/MediaBrowseCommands.h"

#include <stackkit/avrcp_control.h>
#include <stackkit/media_control.h>
#include <stackkit/player_control.h>

#include <quenta/qjmediamgr.h>

#include "bt-stack/quenta/service/qjservice_modules.h"

#include <fstream>
#include <iterator>
#include <vector>

namespace quenta::host {
namespace {

struct MediaFunctions {
    decltype(&QJMEDIA_GetDefaultServiceSettings) defaults = nullptr;
    decltype(&QJMEDIA_ServiceCreate) create = nullptr;
    decltype(&QJMEDIA_ServiceDelete) remove = nullptr;
    decltype(&QJMEDIA_ServiceConnect) connect = nullptr;
    decltype(&QJMEDIA_ServiceDisconnect) disconnect = nullptr;
    decltype(&QJMEDIA_MediaControl) control = nullptr;
    decltype(&QJMEDIA_MediaNotifyLocalVolume) localVolume = nullptr;
    decltype(&QUENTA_ServiceDataRelease) release = nullptr;
    // The scripted phone; none when the library runs on another stack kit.
    decltype(&STACKKIT_MediaSetCapabilities) phoneCaps = nullptr;
    decltype(&STACKKIT_MediaOpen) phoneOpen = nullptr;
    decltype(&STACKKIT_MediaStart) phoneStart = nullptr;
    decltype(&STACKKIT_MediaSuspend) phoneSuspend = nullptr;
    decltype(&STACKKIT_MediaClose) phoneClose = nullptr;
    decltype(&STACKKIT_MediaPlaySbc) phonePlaySbc = nullptr;
    decltype(&STACKKIT_MediaGetState) phoneState = nullptr;
    decltype(&STACKKIT_AvrcpConnect) phoneAvrcp = nullptr;
    decltype(&STACKKIT_AvrcpSetAbsoluteVolume) phoneVolume = nullptr;
    decltype(&STACKKIT_PlayerSkip) phoneSkip = nullptr;
    decltype(&STACKKIT_PlayerSetStatus) phoneStatus = nullptr;
};

MediaFunctions fn;
// The phone the mphone lines play.
bdAddr phone{};
constexpr QUENTA_ServiceId kMedia{0, QUENTA_SERVICE_MEDIA_AUDIO};

bool runMedia(std::istringstream& words, std::ostream& out)
{
    std::string op;
    words >> op;
    if (op == "create") {
        QJMEDIA_ServiceSettings settings{};
        fn.defaults(&settings);
        QUENTA_ServiceId id{255, 0};
        reply(out, "media create", fn.create(&settings, &id, 0));
    } else if (op == "connect") {
        std::string word;
        words >> word;
        bdAddr address{};
        if (!parseDeviceAddress(word, address)) {
            out << "media connect <address>" << std::endl;
            return true;
        }
        reply(out, "media connect", fn.connect(kMedia, address.addr));
    } else if (op == "disconnect") {
        reply(out, "media disconnect", fn.disconnect(kMedia));
    } else if (op == "delete") {
        reply(out, "media delete", fn.remove(kMedia));
    } else if (op == "play" || op == "pause" || op == "next") {
        const uint32_t value = op == "play" ? QJMEDIA_FID_PLAY : op == "pause" ? QJMEDIA_FID_PAUSE : 36u;
        reply(out, "media " + op, fn.control(kMedia, {0, value}, 0));
    } else if (op == "browse") {
        runBrowseCommand(words, out);
    } else if (op == "volume") {
        // The head unit's volume, 0..127, for a phone that registered for volume changes.
        unsigned volume = 0;
        if (!(words >> volume) || volume > 127) {
            out << "media volume <0..127>" << std::endl;
            return true;
        }
        reply(out, "media volume", fn.localVolume(kMedia, static_cast<uint8_t>(volume)));
    } else {
        out << mediaCommandsHelp() << std::endl;
    }
    return true;
}

bool runPhone(std::istringstream& words, std::ostream& out)
{
    if (fn.phoneOpen == nullptr) {
        return replyNoScriptedPhone(out, "mphone");
    }
    std::string op;
    words >> op;
    if (op == "open") {
        std::string word;
        words >> word;
        if (!parseDeviceAddress(word, phone)) {
            out << "mphone open <address>" << std::endl;
            return true;
        }
        // 44.1 kHz, joint stereo, 16 blocks, 8 subbands, loudness, bitpool 2..53.
        const uint8_t config[4] = {0x21, 0x15, 2, 53};
        fn.phoneOpen(phone.addr, 0, config, 4);
    } else if (op == "caps") {
        // 44.1 kHz joint stereo, as sbcenc -j writes it; every block, subband and allocation choice.
        const uint8_t caps[4] = {0x21, 0xFF, 2, 53};
        std::string word;
        words >> word;
        if (!parseDeviceAddress(word, phone)) {
            out << "mphone caps <address>" << std::endl;
            return true;
        }
        fn.phoneCaps(phone.addr, caps);
    } else if (op == "state") {
        // The phone's side of the stream: what it sent and what still waits for its time.
        STACKKIT_MediaState state{};
        if (fn.phoneState(phone.addr, &state) == FALSE) {
            out << "mphone state: no stream" << std::endl;
            return true;
        }
        out << "mphone state: signalling " << (state.signalling != FALSE ? 1 : 0) << " stream "
            << static_cast<unsigned>(state.stream) << " packets " << state.packetsSent << " queued "
            << state.framesQueued << std::endl;
        return true;
    } else if (op == "start") {
        fn.phoneStart(phone.addr);
    } else if (op == "suspend") {
        fn.phoneSuspend(phone.addr);
    } else if (op == "close") {
        fn.phoneClose(phone.addr, 0);
    } else if (op == "avrcp" && fn.phoneAvrcp != nullptr) {
        fn.phoneAvrcp(phone.addr);
    } else if (op == "volume" && fn.phoneVolume != nullptr) {
        // The phone sets the head unit's absolute volume, 0..127.
        unsigned volume = 0;
        if (!(words >> volume) || volume > 127) {
            out << "mphone volume <0..127>" << std::endl;
            return true;
        }
        fn.phoneVolume(phone.addr, static_cast<uint8_t>(volume));
    } else if (runPhoneLibraryCommand(op, words, phone.addr, out)) {
        return true;
    } else if (op == "skip" && fn.phoneSkip != nullptr) {
        fn.phoneSkip(phone.addr);
    } else if (op == "status" && fn.phoneStatus != nullptr) {
        // The player's play status: 0 stopped, 1 playing, 2 paused, 3 and 4 seeking.
        unsigned playStatus = 0;
        if (!(words >> playStatus) || playStatus > 4) {
            out << "mphone status <0..4>" << std::endl;
            return true;
        }
        fn.phoneStatus(phone.addr, static_cast<U8>(playStatus));
    } else if (op == "stream") {
        // An SBC file as sbcenc writes it: frames of the stream's configuration, one after another.
        const std::string file = restOfLine(words);
        std::ifstream in(file, std::ios::binary);
        const std::vector<uint8_t> frames{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
        if (frames.empty()) {
            out << "mphone stream: nothing in " << file << std::endl;
            return true;
        }
        fn.phonePlaySbc(phone.addr, frames.data(), static_cast<uint32_t>(frames.size()), 4, TRUE);
        out << "mphone stream: " << frames.size() << " bytes" << std::endl;
        return true;
    } else {
        out << mediaCommandsHelp() << std::endl;
        return true;
    }
    out << "mphone " << op << std::endl;
    return true;
}

} // namespace

bool bindMediaCommands(void* library, std::string* missing)
{
    const bool bound = bindSymbols(library,
                                   {{fn.defaults, "QJMEDIA_GetDefaultServiceSettings"},
                                    {fn.create, "QJMEDIA_ServiceCreate"},
                                    {fn.remove, "QJMEDIA_ServiceDelete"},
                                    {fn.connect, "QJMEDIA_ServiceConnect"},
                                    {fn.disconnect, "QJMEDIA_ServiceDisconnect"},
                                    {fn.control, "QJMEDIA_MediaControl"},
                                    {fn.localVolume, "QJMEDIA_MediaNotifyLocalVolume"},
                                    {fn.release, "QUENTA_ServiceDataRelease"}},
                                   missing) &&
                       bindMediaBrowseCommands(library, missing);
    // Only the stand-in has them; its AVRCP side may be missing while its stream works.
    bindAllOrNone(library, {{fn.phoneCaps, "STACKKIT_MediaSetCapabilities"},
                            {fn.phoneOpen, "STACKKIT_MediaOpen"},
                            {fn.phoneStart, "STACKKIT_MediaStart"},
                            {fn.phoneSuspend, "STACKKIT_MediaSuspend"},
                            {fn.phoneClose, "STACKKIT_MediaClose"},
                            {fn.phonePlaySbc, "STACKKIT_MediaPlaySbc"},
                            {fn.phoneState, "STACKKIT_MediaGetState"}});
    bindEach(library, {{fn.phoneAvrcp, "STACKKIT_AvrcpConnect"},
                       {fn.phoneVolume, "STACKKIT_AvrcpSetAbsoluteVolume"},
                       {fn.phoneSkip, "STACKKIT_PlayerSkip"},
                       {fn.phoneStatus, "STACKKIT_PlayerSetStatus"}});
    return bound;
}

bool runMediaCommand(const std::string& command, std::istringstream& words, std::ostream& out)
{
    return runCommand({{"media", runMedia}, {"mphone", runPhone}}, command, words, out);
}

void describeMediaEvent(uint32_t event, const void* param, std::ostream& line)
{
    if (param == nullptr) {
        return;
    }
    switch (event) {
    case QUENTA_EVENT_SERVICE_UPDATED: {
        const auto* u = static_cast<const QJMEDIA_ServiceUpdate*>(param);
        line << " kind " << u->kind << " value " << u->value << " data " << u->data;
        if (u->kind == QJMEDIA_UPDATE_TRACK_CHANGED) {
            line << " data2 " << u->data2;
        }
        break;
    }
    case QUENTA_EVENT_SERVICE_DATA: {
        const auto* d = static_cast<const QJMEDIA_MediaData*>(param);
        line << " kind " << d->kind << " length " << d->length;
        if (d->pData == nullptr) {
            break;
        }
        if (d->kind == QJMEDIA_DATA_MEDIA_INFO) {
            const auto* info = static_cast<const QJMEDIA_MediaInfo*>(d->pData);
            line << " title \"" << (info->title != nullptr ? info->title : "") << "\" artist \""
                 << (info->artist != nullptr ? info->artist : "") << "\"";
        }
        describeBrowseData(*d, line);
        fn.release(d->id, d->pData);
        break;
    }
    case QUENTA_EVENT_SERVICE_DISCONNECTED: {
        const auto* d = static_cast<const QJMEDIA_DisconnectInfo*>(param);
        line << " status " << d->status << " kit reason " << d->reason;
        break;
    }
    default:
        line << " id " << static_cast<unsigned>(static_cast<const QUENTA_ServiceId*>(param)->id);
        break;
    }
}

const char* mediaCommandsHelp()
{
    return "media commands: media create | connect <address> | disconnect | delete | play | pause | next | "
           "volume <0..127> | browse ...; mphone caps <address> | open <address> | start | suspend | close | "
           "stream <SBC file> | state | avrcp | volume <0..127> | skip | status <0..4> | folder | song | player "
           "(media browse help)";
}

} // namespace quenta::host
