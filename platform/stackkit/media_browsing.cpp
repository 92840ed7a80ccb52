// The scripted phones' media libraries: a folder tree of folders and songs, a current folder, the
// media players, the now-playing list and the last search's results, from which a phone answers
// the head unit's browsing and controller commands in AVRCP's byte layout. A scripted answer of a
// PDU (silence or exact bytes) takes the place of the library's.

#include "avrcp_browsing_kit.h"
#include "byte_order.h"
#include "phone_model.h"

#include <stackkit/avrcp_browsing.h>
#include <stackkit/browsing_control.h>

#include <array>
#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace stackkit {
namespace {

using Addr = std::array<U8, 6>;

// One folder or song of the tree, keyed by its UID in Library::nodes. Its texts are read from
// these strings, not from the pointers inside item.
struct Node {
    STACKKIT_BrowseItem item{};
    std::string name, artist, album, genre, imageHandle;
    // UIDs in the order they were added, which is also the order and index of a folder listing.
    std::vector<uint64_t> children;
};

struct Player {
    U16 id;
    std::string name;
    U8 majorType;
    U32 subType;
    U8 playStatus;
    U8 features[16];
};

// A test's standing answer for one PDU. No use count is kept, so it holds until
// STACKKIT_BrowseSetAnswer replaces it or STACKKIT_BrowseReset drops it.
struct Scripted {
    U8 mode = STACKKIT_BROWSE_ANSWER;
    std::vector<U8> bytes;
};

// Everything one phone holds. The UIDs in path, nowPlaying and searchResults must be keys of
// nodes, because the answers look them up with at(), which throws on a missing key. This holds
// because each is found in nodes before it is stored, and nodes go only with the whole library.
struct Library {
    std::map<uint64_t, Node> nodes; // uid 0: the root folder
    std::vector<uint64_t> path;     // folders from the root to the current one
    std::vector<Player> players;
    std::vector<uint64_t> nowPlaying;
    std::vector<uint64_t> searchResults;
    std::map<U8, Scripted> scripted;
    U16 uidCounter = 0; // a player without a media database
    U16 mtu = 672;
    STACKKIT_BrowseState state{};
};

std::map<Addr, std::unique_ptr<Library>> libraries;

Addr addrOf(const U8* addr)
{
    Addr a{};
    std::memcpy(a.data(), addr, 6);
    return a;
}

// Finds the phone's library or creates it, so a caller may name an address not seen before. The
// root has to exist from the start: it is the parent of the top-level items and the folder that
// currentFolder falls back to. The reference lasts until STACKKIT_BrowseReset.
Library& library(const U8* addr)
{
    std::unique_ptr<Library>& l = libraries[addrOf(addr)];
    if (!l) {
        l = std::make_unique<Library>();
        l->nodes[0].item.type = AVRCP_ITEM_FOLDER;
    }
    return *l;
}

void putUid(std::vector<U8>& out, uint64_t uid)
{
    putBe32(out, static_cast<U32>(uid >> 32));
    putBe32(out, static_cast<U32>(uid));
}

// Reads back the eight bytes putUid writes, high byte first. The caller must have checked that
// they are there.
uint64_t uidAt(const U8* p)
{
    uint64_t v = 0;
    for (int i = 0; i < 8; ++i) {
        v = (v << 8) | p[i];
    }
    return v;
}

U16 charsetOf(const Node& n)
{
    return n.item.charset != 0 ? n.item.charset : AVRCP_CHARSET_UTF8;
}

// The length counts bytes, not characters, so an é in UTF-8 adds two. No terminator is sent.
void putText(std::vector<U8>& out, U16 charset, const std::string& text)
{
    putBe16(out, charset);
    putBe16(out, static_cast<U16>(text.size()));
    out.insert(out.end(), text.begin(), text.end());
}

// A song's attribute `id` (1 to 8); false when it has none.
bool attributeText(const Node& n, U32 id, std::string& text)
{
    switch (id) {
    case 1:
        text = n.name;
        break;
    case 2:
        text = n.artist;
        break;
    case 3:
        text = n.album;
        break;
    case 4:
        // A zero number gives an empty text, so the attribute is reported as absent instead of
        // being sent as "0".
        text = n.item.trackNumber != 0 ? std::to_string(n.item.trackNumber) : "";
        break;
    case 5:
        text = n.item.totalTracks != 0 ? std::to_string(n.item.totalTracks) : "";
        break;
    case 6:
        text = n.genre;
        break;
    case 7:
        text = n.item.playingTimeMs != 0 ? std::to_string(n.item.playingTimeMs) : "";
        break;
    case 8:
        text = n.imageHandle;
        break;
    default:
        return false;
    }
    return !text.empty();
}

// The attributes asked for (all for none listed): count, then id, charset, length, value each.
void putAttributes(std::vector<U8>& out, const Node& n, const std::vector<U32>& ids)
{
    std::vector<U32> wanted = ids;
    if (wanted.empty()) {
        wanted = {1, 2, 3, 4, 5, 6, 7, 8};
    }
    // The count stands before the entries but is known only after them. Its place is kept as an
    // index, which stays right when the vector reallocates. Asked for ids 1, 4 and 9, a song with
    // a name but no track number ends with a count of 1.
    const size_t countAt = out.size();
    out.push_back(0);
    for (U32 id : wanted) {
        std::string text;
        if (!attributeText(n, id, text)) {
            continue;
        }
        putBe32(out, id);
        putText(out, id == 1 || id == 2 || id == 3 || id == 6 ? charsetOf(n) : AVRCP_CHARSET_UTF8, text);
        ++out[countAt];
    }
}

// Builds the body apart from the output, because the header in front of it carries the body's
// length.
void putItem(std::vector<U8>& out, const Node& n, bool withAttributes, const std::vector<U32>& ids)
{
    std::vector<U8> body;
    putUid(body, n.item.uid);
    if (n.item.type == AVRCP_ITEM_FOLDER) {
        body.push_back(n.item.folderType);
        body.push_back(n.item.playable);
        putText(body, charsetOf(n), n.name);
    } else {
        body.push_back(0); // audio
        putText(body, charsetOf(n), n.name);
        if (withAttributes) {
            putAttributes(body, n, ids);
        } else {
            // The attribute count belongs to a song's entry even when no attributes were asked
            // for. Without this zero, a reader would take the next item's type byte for the count.
            body.push_back(0);
        }
    }
    out.push_back(n.item.type);
    putBe16(out, static_cast<U16>(body.size()));
    out.insert(out.end(), body.begin(), body.end());
}

// Same frame as putItem: type, 16-bit length, body. The fixed part of the body is 28 bytes (2 + 1
// + 4 + 1 + 16 for the fields, 4 for charset and name length), so a player named "Music" has a
// length of 33.
void putPlayer(std::vector<U8>& out, const Player& p)
{
    std::vector<U8> body;
    putBe16(body, p.id);
    body.push_back(p.majorType);
    putBe32(body, p.subType);
    body.push_back(p.playStatus);
    body.insert(body.end(), p.features, p.features + 16);
    putText(body, AVRCP_CHARSET_UTF8, p.name);
    out.push_back(AVRCP_ITEM_MEDIA_PLAYER);
    putBe16(out, static_cast<U16>(body.size()));
    out.insert(out.end(), body.begin(), body.end());
}

// The path leaves the root out: an empty path gives 0, and {5, 9} gives 9.
uint64_t currentFolder(const Library& l)
{
    return l.path.empty() ? 0 : l.path.back();
}

// Null for the media player list, whose entries have no UIDs, and for unknown scopes; callers test
// for it or rule those scopes out first.
const std::vector<uint64_t>* scopeList(const Library& l, U8 scope)
{
    switch (scope) {
    case AVRCP_SCOPE_VIRTUAL_FILESYSTEM:
        return &l.nodes.at(currentFolder(l)).children;
    case AVRCP_SCOPE_SEARCH:
        return &l.searchResults;
    case AVRCP_SCOPE_NOW_PLAYING:
        return &l.nowPlaying;
    default:
        return nullptr;
    }
}

size_t scopeSize(const Library& l, U8 scope)
{
    if (scope == AVRCP_SCOPE_MEDIA_PLAYER_LIST) {
        return l.players.size();
    }
    const std::vector<uint64_t>* list = scopeList(l, scope);
    return list != nullptr ? list->size() : 0;
}

// Tells whether a command may name this UID in this scope. True also means that the UID is a key
// of nodes, on which itemAttributes and playOrAdd rely when they call at().
bool inScope(const Library& l, U8 scope, uint64_t uid)
{
    // A UID of the folder tree names its item wherever the current folder is.
    if (scope == AVRCP_SCOPE_VIRTUAL_FILESYSTEM) {
        return uid != 0 && l.nodes.count(uid) != 0;
    }
    const std::vector<uint64_t>* list = scopeList(l, scope);
    if (list == nullptr) {
        return false;
    }
    for (uint64_t u : *list) {
        if (u == uid) {
            return true;
        }
    }
    return false;
}

// Moves one level and answers with the new folder's number of children. The parameters are UID
// counter (2 bytes), direction (1) and folder UID (8), hence the 11, which moving up needs too. An
// error answers with its status alone and leaves the path as it was.
void changePath(Library& l, const U8* p, U16 n, std::vector<U8>& out)
{
    if (n < 11) {
        out.push_back(AVRCP_ERR_INVALID_PARAMETER);
        return;
    }
    if (p[2] == AVRCP_DIR_UP) {
        if (l.path.empty()) {
            out.push_back(AVRCP_ERR_INVALID_DIRECTION);
            return;
        }
        l.path.pop_back();
    } else if (p[2] == AVRCP_DIR_DOWN) {
        const uint64_t uid = uidAt(p + 3);
        auto it = l.nodes.find(uid);
        // Only a direct child of the current folder can be entered: from path {5}, UID 9 with
        // parent 5 gives {5, 9}. UID 0 needs its own test, because the root's parent is 0 as well
        // and would pass the last comparison at the top level.
        if (it == l.nodes.end() || uid == 0 || it->second.item.parent != currentFolder(l)) {
            out.push_back(AVRCP_ERR_DOES_NOT_EXIST);
            return;
        }
        if (it->second.item.type != AVRCP_ITEM_FOLDER) {
            out.push_back(AVRCP_ERR_NOT_A_DIRECTORY);
            return;
        }
        l.path.push_back(uid);
    } else {
        out.push_back(AVRCP_ERR_INVALID_DIRECTION);
        return;
    }
    out.push_back(AVRCP_ERR_NO_ERROR);
    putBe32(out, static_cast<U32>(l.nodes.at(currentFolder(l)).children.size()));
}

// Lists the entries from start to end, both included. The parameters are scope (1 byte), start
// (4), end (4) and attribute count (1), then four bytes for each attribute id.
void folderItems(Library& l, const U8* p, U16 n, std::vector<U8>& out)
{
    if (n < 10) {
        out.push_back(AVRCP_ERR_INVALID_PARAMETER);
        return;
    }
    const U8 scope = p[0];
    const U32 start = be32(p + 1);
    const U32 end = be32(p + 5);
    const U8 count = p[9];
    std::vector<U32> ids;
    // A count of 0xFF asks for no attributes and 0 for all; both leave ids empty, so the count is
    // looked at again when the items are written. Ids beyond the received bytes are dropped: with
    // count 3 and n 18, two are read, as the third would end at 22.
    for (U8 i = 0; count != 0xFF && i < count && 10u + 4u * (i + 1u) <= n; ++i) {
        ids.push_back(be32(p + 10 + 4 * i));
    }
    if (scope > AVRCP_SCOPE_NOW_PLAYING) {
        out.push_back(AVRCP_ERR_INVALID_SCOPE);
        return;
    }
    const size_t size = scopeSize(l, scope);
    // The end may lie past the last entry, the start may not: of 5 entries, 3 to 9 gives two items
    // and 5 to 9 is an error. An empty scope is answered with no items.
    if (start > end || (size != 0 && start >= size)) {
        out.push_back(AVRCP_ERR_RANGE_OUT_OF_BOUNDS);
        return;
    }
    std::vector<U8> items;
    U16 itemCount = 0;
    for (size_t i = start; i < size && i <= end; ++i) {
        std::vector<U8> one;
        if (scope == AVRCP_SCOPE_MEDIA_PLAYER_LIST) {
            putPlayer(one, l.players[i]);
        } else {
            putItem(one, l.nodes.at((*scopeList(l, scope))[i]), count != 0xFF, ids);
        }
        // The answer must fit the head unit's browsing packet.
        if (items.size() + one.size() + 5 > 0xFFFF) {
            break;
        }
        items.insert(items.end(), one.begin(), one.end());
        ++itemCount;
    }
    out.push_back(AVRCP_ERR_NO_ERROR);
    putBe16(out, l.uidCounter);
    putBe16(out, itemCount);
    out.insert(out.end(), items.begin(), items.end());
}

void itemAttributes(Library& l, const U8* p, U16 n, std::vector<U8>& out)
{
    if (n < 12) {
        out.push_back(AVRCP_ERR_INVALID_PARAMETER);
        return;
    }
    const U8 scope = p[0];
    const uint64_t uid = uidAt(p + 1);
    // A UID is only meaningful together with the counter it was read under, so a stale counter is
    // refused before the lookup. The now-playing scope is not held to this.
    if (be16(p + 9) != l.uidCounter && scope != AVRCP_SCOPE_NOW_PLAYING) {
        out.push_back(AVRCP_ERR_UID_CHANGED);
        return;
    }
    std::vector<U32> ids;
    for (U8 i = 0; i < p[11] && 12u + 4u * (i + 1u) <= n; ++i) {
        ids.push_back(be32(p + 12 + 4 * i));
    }
    if (!inScope(l, scope, uid)) {
        out.push_back(AVRCP_ERR_DOES_NOT_EXIST);
        return;
    }
    out.push_back(AVRCP_ERR_NO_ERROR);
    putAttributes(out, l.nodes.at(uid), ids);
}

// Replaces the earlier results with the songs whose name contains the text, in UID order; the head
// unit then lists them through the search scope. Bytes are compared, so "road" does not find "Long
// Road". An empty text matches each song.
void search(Library& l, const U8* p, U16 n, std::vector<U8>& out)
{
    // Charset and text length take the first four bytes. The test of n must come first, as the
    // length field may otherwise not be there to read.
    if (n < 4 || be16(p + 2) > n - 4) {
        out.push_back(AVRCP_ERR_INVALID_PARAMETER);
        return;
    }
    const std::string text(reinterpret_cast<const char*>(p + 4), be16(p + 2));
    // The copy is cut to the state's buffer and terminated; the search itself uses the full text.
    std::snprintf(l.state.lastSearch, sizeof l.state.lastSearch, "%s", text.c_str());
    l.searchResults.clear();
    for (const auto& [uid, node] : l.nodes) {
        if (node.item.type == AVRCP_ITEM_MEDIA_ELEMENT && node.name.find(text) != std::string::npos) {
            l.searchResults.push_back(uid);
        }
    }
    out.push_back(AVRCP_ERR_NO_ERROR);
    putBe16(out, l.uidCounter);
    putBe32(out, static_cast<U32>(l.searchResults.size()));
}

void setBrowsedPlayer(Library& l, const U8* p, U16 n, std::vector<U8>& out)
{
    const Player* player = nullptr;
    for (const Player& candidate : l.players) {
        // The length is tested before the id is read, so a command that is too short ends as an
        // invalid player id.
        if (n >= 2 && candidate.id == be16(p)) {
            player = &candidate;
        }
    }
    if (player == nullptr) {
        out.push_back(AVRCP_ERR_INVALID_PLAYER_ID);
        return;
    }
    l.state.browsedPlayer = player->id;
    out.push_back(AVRCP_ERR_NO_ERROR);
    putBe16(out, l.uidCounter);
    putBe32(out, static_cast<U32>(l.nodes.at(currentFolder(l)).children.size()));
    putBe16(out, AVRCP_CHARSET_UTF8);
    out.push_back(static_cast<U8>(l.path.size()));
    for (uint64_t uid : l.path) {
        const std::string& name = l.nodes.at(uid).name;
        putBe16(out, static_cast<U16>(name.size()));
        out.insert(out.end(), name.begin(), name.end());
    }
}

// Both PDUs put the item on the now-playing list; only PlayItem also makes it the playing one. A
// song is always accepted, a folder only if it was added as playable.
void playOrAdd(Library& l, U8 pduId, const U8* p, U16 n, std::vector<U8>& out)
{
    if (n < 11) {
        out.push_back(AVRCP_ERR_INVALID_PARAMETER);
        return;
    }
    const U8 scope = p[0];
    const uint64_t uid = uidAt(p + 1);
    if (!inScope(l, scope, uid)) {
        out.push_back(AVRCP_ERR_DOES_NOT_EXIST);
        return;
    }
    const Node& node = l.nodes.at(uid);
    if (node.item.type == AVRCP_ITEM_FOLDER && node.item.playable == 0) {
        out.push_back(AVRCP_ERR_NOT_PLAYABLE);
        return;
    }
    if (pduId == AVRCP_PDU_PLAY_ITEM) {
        l.state.playing = uid;
    }
    // Keeps a UID from being listed twice when it is played or added again.
    bool listed = false;
    for (uint64_t u : l.nowPlaying) {
        listed = listed || u == uid;
    }
    if (!listed && scope != AVRCP_SCOPE_NOW_PLAYING) {
        l.nowPlaying.push_back(uid);
    }
    out.push_back(AVRCP_ERR_NO_ERROR);
}

void setAddressedPlayer(Library& l, const U8* p, U16 n, std::vector<U8>& out)
{
    for (const Player& candidate : l.players) {
        if (n >= 2 && candidate.id == be16(p)) {
            l.state.addressedPlayer = candidate.id;
            out.push_back(AVRCP_ERR_NO_ERROR);
            return;
        }
    }
    out.push_back(AVRCP_ERR_INVALID_PLAYER_ID);
}

} // namespace

// Returns true when the answer is to be sent and false when the phone stays silent. The command is
// counted before the script is looked up, so a test sees that it arrived even if nothing is
// answered. The handlers append, so the answer should come in empty.
bool phoneBrowseAnswer(const U8* addr, U8 pduId, const U8* params, U16 length, std::vector<U8>& answer)
{
    Library& l = library(addr);
    ++l.state.commands;
    l.state.lastPdu = pduId;
    auto scripted = l.scripted.find(pduId);
    if (scripted != l.scripted.end() && scripted->second.mode != STACKKIT_BROWSE_ANSWER) {
        answer = scripted->second.bytes;
        return scripted->second.mode == STACKKIT_BROWSE_RAW;
    }
    switch (pduId) {
    case AVRCP_PDU_CHANGE_PATH:
        changePath(l, params, length, answer);
        break;
    case AVRCP_PDU_GET_FOLDER_ITEMS:
        folderItems(l, params, length, answer);
        break;
    case AVRCP_PDU_GET_ITEM_ATTRIBUTES:
        itemAttributes(l, params, length, answer);
        break;
    case AVRCP_PDU_SEARCH:
        search(l, params, length, answer);
        break;
    case AVRCP_PDU_GET_TOTAL_NUMBER_OF_ITEMS:
        if (length < 1 || params[0] > AVRCP_SCOPE_NOW_PLAYING) {
            answer.push_back(AVRCP_ERR_INVALID_SCOPE);
            break;
        }
        answer.push_back(AVRCP_ERR_NO_ERROR);
        putBe16(answer, l.uidCounter);
        putBe32(answer, static_cast<U32>(scopeSize(l, params[0])));
        break;
    case AVRCP_PDU_SET_BROWSED_PLAYER:
        setBrowsedPlayer(l, params, length, answer);
        break;
    case AVRCP_PDU_PLAY_ITEM:
    case AVRCP_PDU_ADD_TO_NOW_PLAYING:
        playOrAdd(l, pduId, params, length, answer);
        break;
    case AVRCP_PDU_SET_ADDRESSED_PLAYER:
        setAddressedPlayer(l, params, length, answer);
        break;
    default:
        answer.push_back(AVRCP_ERR_INVALID_COMMAND);
        break;
    }
    return true;
}

U16 phoneBrowseMtu(const U8* addr)
{
    return library(addr).mtu;
}

// Only the flag changes; the path, the lists and the scripts outlive the connection.
void phoneBrowseConnected(const U8* addr, bool up)
{
    library(addr).state.connected = up ? TRUE : FALSE;
}

} // namespace stackkit

using namespace stackkit;

extern "C" {

void STACKKIT_BrowseReset(void)
{
    StackLock lock;
    libraries.clear();
}

// Adds an item below a folder that is already there (parent 0 is the root), so folders must be
// added before their contents. As a known UID is refused and the parent must exist, no item can
// become its own ancestor.
BOOL STACKKIT_BrowseAddItem(const U8 addr[6], const STACKKIT_BrowseItem* item)
{
    StackLock lock;
    if (item == nullptr || item->uid == 0 ||
        (item->type != AVRCP_ITEM_FOLDER && item->type != AVRCP_ITEM_MEDIA_ELEMENT)) {
        return FALSE;
    }
    Library& l = library(addr);
    auto parent = l.nodes.find(item->parent);
    if (parent == l.nodes.end() || parent->second.item.type != AVRCP_ITEM_FOLDER || l.nodes.count(item->uid) != 0) {
        return FALSE;
    }
    parent->second.children.push_back(item->uid);
    Node& n = l.nodes[item->uid];
    n.item = *item;
    auto text = [](const char* t) { return t != nullptr ? std::string(t) : std::string(); };
    n.name = text(item->name);
    n.artist = text(item->artist);
    n.album = text(item->album);
    n.genre = text(item->genre);
    n.imageHandle = text(item->imageHandle);
    // These still point to the caller's texts, which may be gone after the call.
    n.item.name = n.item.artist = n.item.album = n.item.genre = n.item.imageHandle = nullptr;
    return TRUE;
}

// Moves to a folder without any ChangePath command. The UIDs run from the top level down, without
// the root, and each must be a folder inside the one before. All are checked before the path is
// stored, so a failure keeps the old path. Depth 0 goes back to the root.
BOOL STACKKIT_BrowseSetPath(const U8 addr[6], const uint64_t* uids, U8 depth)
{
    StackLock lock;
    Library& l = library(addr);
    uint64_t parent = 0;
    for (U8 i = 0; i < depth; ++i) {
        auto it = l.nodes.find(uids[i]);
        if (it == l.nodes.end() || uids[i] == 0 || it->second.item.parent != parent ||
            it->second.item.type != AVRCP_ITEM_FOLDER) {
            return FALSE;
        }
        parent = uids[i];
    }
    l.path.assign(uids, uids + depth);
    return TRUE;
}

void STACKKIT_BrowseAddPlayer(const U8 addr[6], U16 id, const char* name, U8 majorType, U32 subType, U8 playStatus,
                              const U8* features)
{
    StackLock lock;
    Player p{id, name != nullptr ? name : "", majorType, subType, playStatus, {}};
    if (features != nullptr) {
        std::memcpy(p.features, features, 16);
    } else {
        // Bits 3 and 4 of octet 7 are bits 59 and 60 of the whole mask (7 * 8 + 3 and 7 * 8 + 4).
        p.features[7] = 0x18; // browsing and searching
    }
    library(addr).players.push_back(p);
}

// The mode STACKKIT_BROWSE_ANSWER hands the PDU back to the library. Null bytes store an empty
// answer, whatever the length says.
void STACKKIT_BrowseSetAnswer(const U8 addr[6], U8 pduId, U8 mode, const U8* bytes, U16 length)
{
    StackLock lock;
    Scripted& s = library(addr).scripted[pduId];
    s.mode = mode;
    s.bytes.assign(bytes, bytes != nullptr ? bytes + length : bytes);
}

void STACKKIT_BrowseSetMtu(const U8 addr[6], U16 mtu)
{
    StackLock lock;
    library(addr).mtu = mtu;
}

BOOL STACKKIT_BrowseGetState(const U8 addr[6], STACKKIT_BrowseState* state)
{
    StackLock lock;
    if (state == nullptr) {
        return FALSE;
    }
    Library& l = library(addr);
    *state = l.state;
    // These three are worked out here because no handler keeps them up to date; they must follow
    // the copy, which would overwrite them.
    state->depth = static_cast<U8>(l.path.size());
    state->currentFolder = currentFolder(l);
    state->nowPlaying = static_cast<U32>(l.nowPlaying.size());
    return TRUE;
}

} // extern "C"
