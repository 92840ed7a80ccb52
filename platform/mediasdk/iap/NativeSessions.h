#pragma once

#include "platform/mediasdk/iap/CinemoIAP.h"

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <map>
#include <mutex>
#include <string>
#include <vector>

namespace mediasdk {

// The entry listing of an iPhone's session as the engine's file-system view shows it: the
// phone's external-accessory sessions, each with its protocol name, native-session status and
// path, scripted by a test or a shell (control socket: "neap ..."). Every change wakes a watcher;
// a time-out of the next watch is scripted too, so nobody waits for it.
class NativeSessions {
public:
    struct Entry {
        std::string name;
        int32_t status = 0;
        std::string path;  // empty: reading the path fails
    };

    static NativeSessions& instance();

    void setEntry(uint32_t index, const Entry& entry);
    void removeEntry(uint32_t index);
    // The index of the first entry (0 at first).
    void setFirstIndex(uint32_t index);
    // The next watch answers a time-out at once.
    void timeOutNextWatch();
    // Forgets the entries and the scripted time-outs; the first index is 0 again.
    void reset();

    // Used by the engine stand-in: a root of the listing as it stands now, and the listing's
    // generation it shows.
    ICinemoVFSItem* openRoot(uint64_t* generation);
    // Waits for a change after the generation `seen` (or a scripted time-out, or `timeout`): a
    // new root, whose generation `seen` becomes, or the time-out error.
    CinemoError watch(uint64_t* seen, std::chrono::milliseconds timeout, ICinemoVFSItem** out);

    // The listing of a root: its own properties and its entries' properties.
    struct Listing {
        uint64_t generation = 0;
        uint32_t first = 0;
        std::map<uint32_t, Entry> entries;
    };

private:
    NativeSessions() = default;

    mutable std::mutex mMutex;
    std::condition_variable mChanged;
    Listing mListing;
    unsigned mTimeOuts = 0;
};

// "neap entry <index> <name> <status> [<path>]", "neap remove <index>", "neap first <index>",
// "neap timeout", "neap reset": the control socket's commands on the listing.
std::string executeNativeSessionCommand(const std::vector<std::string>& words);

} // namespace mediasdk
