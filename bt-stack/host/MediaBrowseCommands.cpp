// quenta-host's "media browse" commands and the phone library's mphone words, bound from the loaded
// library by name; the phone's words need the stack-kit stand-in's STACKKIT_Browse names.

#include "bt-stack/host/MediaBrowseCommands.h"

#include "bt-stack/host/CommandTable.h"

#include <stackkit/avrcp_browsing.h>
#include <stackkit/browsing_control.h>

#include <quenta/qjmediamgr.h>
#include <quenta/quenta_service.h>

#include <cstdlib>
#include <map>

namespace quenta::host {
namespace {

// Turns typed browse lines into media service calls, fills a scripted phone's library, and prints
// the records that come back. A browse line is parsed into a function, a value and a 64-bit uid,
// which adv packs for the control call; its status is printed at once, while describeBrowseData
// writes out records that arrive with events. The pointers in fn are shared by both command
// runners, so bindMediaBrowseCommands has to run first. The control and search pointers are
// required, whereas the two phone pointers are either both set or both null.
struct BrowseFunctions {
    decltype(&QJMEDIA_MediaControlAdv) control = nullptr;
    decltype(&QJMEDIA_MediaControlAdvSearch) search = nullptr;
    decltype(&STACKKIT_BrowseAddItem) addItem = nullptr;
    decltype(&STACKKIT_BrowseAddPlayer) addPlayer = nullptr;
};

BrowseFunctions fn;
constexpr QUENTA_ServiceId kMedia{0, QUENTA_SERVICE_MEDIA_AUDIO};

const std::map<std::string, uint32_t> kScopes = {
    {"fs", QJMEDIA_SCOPE_FILE_SYSTEM},
    {"playing", QJMEDIA_SCOPE_NOW_PLAYING},
    {"search", QJMEDIA_SCOPE_SEARCH},
    {"players", QJMEDIA_SCOPE_PLAYER_LIST},
};

// The scope word that follows, "fs" when there is none; false for an unknown word.
bool scopeWord(std::istringstream& words, uint32_t& scope)
{
    std::string word;
    // A missing scope is a valid choice, but an unknown word fails the caller's condition, and the
    // line ends in the help text.
    if (!(words >> word)) {
        scope = QJMEDIA_SCOPE_FILE_SYSTEM;
        return true;
    }
    const auto it = kScopes.find(word);
    if (it == kScopes.end()) {
        return false;
    }
    scope = it->second;
    return true;
}

bool number(const std::string& word, uint64_t& value)
{
    char* end = nullptr;
    // Base 0 lets the prefix choose the notation: 16, 0x10 and 020 all give sixteen. The end check
    // refuses trailing text such as 12a, and value is overwritten even when the result is false.
    value = std::strtoull(word.c_str(), &end, 0);
    return !word.empty() && end != nullptr && *end == 0;
}

QUENTA_MediaControlAdv_t adv(uint32_t function, uint32_t value, uint64_t uid = 0)
{
    // The uid travels as two 32-bit halves, low half first: 0x100000002 becomes {2, 1}. The list
    // command uses the same halves as a range, its constant splitting into first item 0 and last
    // item 0xFFFFFFFF.
    return {{function, value}, {static_cast<uint32_t>(uid), static_cast<uint32_t>(uid >> 32)}};
}

std::string textOf(const char* text)
{
    // Records may carry null text, which must not be streamed as a C string.
    return text != nullptr ? text : "";
}

} // namespace

bool bindMediaBrowseCommands(void* library, std::string* missing)
{
    const bool bound = bindSymbols(
        library, {{fn.control, "QJMEDIA_MediaControlAdv"}, {fn.search, "QJMEDIA_MediaControlAdvSearch"}}, missing);
    // Only the stand-in has them.
    bindAllOrNone(library, {{fn.addItem, "STACKKIT_BrowseAddItem"}, {fn.addPlayer, "STACKKIT_BrowseAddPlayer"}});
    // The result covers the required functions only, so a library without the scripted phone still
    // binds successfully.
    return bound;
}

void runBrowseCommand(std::istringstream& words, std::ostream& out)
{
    std::string op;
    words >> op;
    std::string word;
    uint64_t uid = 0;
    uint32_t scope = QJMEDIA_SCOPE_FILE_SYSTEM;
    QJSTATUS_t status = QJSTATUS_OK;
    // The conditions of this chain consume words as they test them. When an argument is missing or
    // malformed, the branch isn't taken, no later one matches the same op, and the final else
    // prints the help without calling the service.
    if (op == "connect" || op == "disconnect") {
        status = fn.control(kMedia, adv(QJMEDIA_ADV_BROWSE_CHANNEL, op == "connect" ? QJMEDIA_FID_BROWSE_CONNECT
                                                                                   : QJMEDIA_FID_BROWSE_DISCONNECT));
    } else if (op == "up" || op == "root") {
        status = fn.control(kMedia, adv(QJMEDIA_ADV_CHANGE_PATH, op == "up" ? QJMEDIA_ADV_PATH_UP : QJMEDIA_ADV_PATH_ROOT));
    } else if (op == "cd" && words >> word && number(word, uid)) {
        status = fn.control(kMedia, adv(QJMEDIA_ADV_CHANGE_PATH, QJMEDIA_ADV_PATH_DOWN, uid));
    } else if (op == "list" && scopeWord(words, scope)) {
        // All items of the scope: from the first to the last the phone has.
        status = fn.control(kMedia, adv(QJMEDIA_ADV_FOLDER_ITEMS, scope, 0xFFFFFFFF00000000ull));
    } else if ((op == "attrs" || op == "play" || op == "add") && words >> word && number(word, uid) &&
               scopeWord(words, scope)) {
        const uint32_t function = op == "attrs" ? QJMEDIA_ADV_ITEM_ATTRIBUTES
                                  : op == "play" ? QJMEDIA_ADV_PLAY_ITEM
                                                 : QJMEDIA_ADV_ADD_TO_NOW_PLAYING;
        status = fn.control(kMedia, adv(function, scope, uid));
    } else if (op == "count" && scopeWord(words, scope)) {
        status = fn.control(kMedia, adv(QJMEDIA_ADV_NUMBER_OF_ITEMS, scope));
    } else if (op == "player" && words >> word && (word == "addressed" || word == "browsed")) {
        const uint32_t which = word == "addressed" ? QJMEDIA_ADV_ADDRESSED_PLAYER : QJMEDIA_ADV_BROWSED_PLAYER;
        // The id is checked inside the branch, so a bad one gets this narrower usage line. word is
        // reused, which is why the choice of player is saved in which beforehand.
        if (!(words >> word) || !number(word, uid)) {
            out << "media browse player addressed|browsed <id>" << std::endl;
            return;
        }
        status = fn.control(kMedia, adv(QJMEDIA_ADV_SET_PLAYER, which, uid));
    } else if (op == "search") {
        // The temporary string lives until the call returns, so the pointer is valid during the
        // call only. With no text after the word, an empty string is passed.
        status = fn.search(kMedia, restOfLine(words).c_str());
    } else {
        out << browseCommandsHelp() << std::endl;
        return;
    }
    reply(out, "media browse " + op, status);
}

bool runPhoneLibraryCommand(const std::string& op, std::istringstream& words, const uint8_t* phone,
                            std::ostream& out)
{
    // This test comes before the one for the phone and reads nothing from words, so the caller can
    // still try its own remaining commands with the line intact.
    if (op != "folder" && op != "song" && op != "player") {
        return false;
    }
    // One pointer answers for addPlayer as well, because the two are bound together or not at all.
    if (fn.addItem == nullptr) {
        return replyNoScriptedPhone(out, "mphone");
    }
    std::string first, second, name;
    uint64_t uid = 0, parent = 0;
    if (op == "player") {
        // The name is the rest of the line and may contain spaces; a line that ends after the id
        // fails here and gets the usage reply.
        if (!(words >> first) || !number(first, uid) || !std::getline(words >> std::ws, name)) {
            out << "mphone player <id> <name>" << std::endl;
            return true;
        }
        fn.addPlayer(phone, static_cast<U16>(uid), name.c_str(), 1, 0, 0, nullptr);
        out << "mphone player " << uid << std::endl;
        return true;
    }
    if (!(words >> first >> second) || !number(first, uid) || !number(second, parent) ||
        !std::getline(words >> std::ws, name)) {
        out << "mphone " << op << " <uid> <parent uid> <name>" << (op == "song" ? " [| artist]" : "") << std::endl;
        return true;
    }
    std::string artist;
    // Only a song is split, at the first bar with a space on each side. "Blue | Ann" has bar = 4,
    // so the artist starts at 7 and the name is cut to "Blue". The artist is copied before the
    // erase removes it. In a folder's name the bar stays.
    const size_t bar = name.find(" | ");
    if (op == "song" && bar != std::string::npos) {
        artist = name.substr(bar + 3);
        name.erase(bar);
    }
    // The item borrows the text of name and artist, so both strings must outlive the addItem call
    // and stay unchanged until then. Fields not set below are zero.
    STACKKIT_BrowseItem item{};
    item.uid = uid;
    item.parent = parent;
    item.type = op == "folder" ? AVRCP_ITEM_FOLDER : AVRCP_ITEM_MEDIA_ELEMENT;
    item.name = name.c_str();
    // Null stands for no artist, whether the bar was absent or nothing followed it.
    item.artist = artist.empty() ? nullptr : artist.c_str();
    const BOOL added = fn.addItem(phone, &item);
    out << "mphone " << op << " " << uid << (added != FALSE ? "" : ": refused") << std::endl;
    return true;
}

void describeBrowseData(const QJMEDIA_MediaData& d, std::ostream& line)
{
    const QJMEDIA_MediaData* data = &d;
    // The kind decides which record pData points to, so each cast must match its case. pData is
    // read without a null check; describeMediaEvent tests it first and releases it after this
    // call, so the text has to be written to the line now.
    switch (data->kind) {
    case QJMEDIA_DATA_FOLDER_ITEM: {
        const auto* f = static_cast<const QJMEDIA_FolderItem*>(data->pData);
        // The high half is widened before the shift, since shifting a 32-bit value by 32 is
        // undefined. The uid prints in decimal, a form that number reads back for cd or play.
        line << " folder " << (static_cast<uint64_t>(f->uidHigh) << 32 | f->uidLow) << " \"" << textOf(f->name) << "\"";
        break;
    }
    case QJMEDIA_DATA_MEDIA_ELEMENT: {
        const auto* m = static_cast<const QJMEDIA_MediaInfo*>(data->pData);
        // Here uid2 is the high half and uid1 the low one.
        line << " song " << (static_cast<uint64_t>(m->uid2) << 32 | m->uid1) << " \"" << textOf(m->title)
             << "\" artist \"" << textOf(m->artist) << "\"";
        break;
    }
    case QJMEDIA_DATA_PLAYER_ITEM: {
        const auto* p = static_cast<const QJMEDIA_PlayerItem*>(data->pData);
        line << " player " << p->playerId << " \"" << textOf(p->name) << "\"";
        break;
    }
    case QJMEDIA_DATA_BROWSED_PLAYER: {
        const auto* b = static_cast<const QJMEDIA_BrowsedPlayer*>(data->pData);
        line << " items " << b->numItems << " depth " << static_cast<unsigned>(b->depth);
        break;
    }
    case QJMEDIA_DATA_ITEM_COUNT:
        line << " items " << static_cast<const QJMEDIA_ItemCount*>(data->pData)->numItems;
        break;
    // Other kinds add nothing; the media information record, for one, is printed by
    // describeMediaEvent itself.
    default:
        break;
    }
}

const char* browseCommandsHelp()
{
    // This text is also the reply to a browse line that can't be parsed, so it has to follow the
    // words accepted by both runners above.
    return "media browse connect | disconnect | cd <uid> | up | root | list [fs|playing|search|players] | "
           "attrs|play|add <uid> [scope] | count [scope] | player addressed|browsed <id> | search <text>; "
           "mphone folder <uid> <parent> <name> | song <uid> <parent> <title> [| artist] | player <id> <name>";
}

} // namespace quenta::host
