#include "platform/mediasdk/iap/NativeSessions.h"
#include "platform/mediasdk/iap/TextValue.h"

#include <exception>
#include <memory>

namespace mediasdk {
namespace {

// A root: the listing as it stood when the root was made.
class Root : public CinemoRefCounted<ICinemoVFSItem> {
public:
    explicit Root(NativeSessions::Listing listing) : mListing(std::move(listing)) {}

    CinemoError GetMetaValue(const char* name, int32_t index, int32_t, int32_t, ICinemoString** out) override
    {
        *out = nullptr;
        const NativeSessions::Entry* entry = entryAt(index);
        if (entry == nullptr || name == nullptr) {
            return CinemoErrorNotFound;
        }
        const std::string wanted = name;
        if (wanted == CINEMO_METANAME_VFS_NAME) {
            *out = new TextValue(entry->name);
        } else if (wanted == CINEMO_METANAME_VFS_PATH && !entry->path.empty()) {
            *out = new TextValue(entry->path);
        } else {
            return CinemoErrorNotFound;
        }
        return CinemoNoError;
    }

    CinemoError GetMetaInteger(const char* name, int32_t index, int32_t, int32_t* out) override
    {
        if (name == nullptr || out == nullptr) {
            return CinemoErrorInvalidArgument;
        }
        const std::string wanted = name;
        if (index == kCinemoVFSItemSelf) {
            if (wanted == CINEMO_METANAME_VFS_INDEX) {
                *out = static_cast<int32_t>(mListing.first);
                return CinemoNoError;
            }
            if (wanted == CINEMO_METANAME_VFS_COUNT) {
                *out = static_cast<int32_t>(mListing.entries.size());
                return CinemoNoError;
            }
            return CinemoErrorNotFound;
        }
        const NativeSessions::Entry* entry = entryAt(index);
        if (entry == nullptr || wanted != CINEMO_METANAME_VFS_IAP2_NATIVE_EAP_SESSION_STATUS) {
            return CinemoErrorNotFound;
        }
        *out = entry->status;
        return CinemoNoError;
    }

private:
    const NativeSessions::Entry* entryAt(int32_t index) const
    {
        const auto entry = index < 0 ? mListing.entries.end() : mListing.entries.find(static_cast<uint32_t>(index));
        return entry == mListing.entries.end() ? nullptr : &entry->second;
    }

    NativeSessions::Listing mListing;
};

bool readIndex(const std::string& word, uint32_t* value)
{
    try {
        std::size_t used = 0;
        const unsigned long number = std::stoul(word, &used, 0);
        *value = static_cast<uint32_t>(number);
        return used == word.size();
    } catch (const std::exception&) {
        return false;
    }
}

} // namespace

NativeSessions& NativeSessions::instance()
{
    static NativeSessions* sessions = new NativeSessions();
    return *sessions;
}

void NativeSessions::setEntry(uint32_t index, const Entry& entry)
{
    {
        std::lock_guard<std::mutex> hold(mMutex);
        mListing.entries[index] = entry;
        ++mListing.generation;
    }
    mChanged.notify_all();
}

void NativeSessions::removeEntry(uint32_t index)
{
    {
        std::lock_guard<std::mutex> hold(mMutex);
        mListing.entries.erase(index);
        ++mListing.generation;
    }
    mChanged.notify_all();
}

void NativeSessions::setFirstIndex(uint32_t index)
{
    {
        std::lock_guard<std::mutex> hold(mMutex);
        mListing.first = index;
        ++mListing.generation;
    }
    mChanged.notify_all();
}

void NativeSessions::timeOutNextWatch()
{
    {
        std::lock_guard<std::mutex> hold(mMutex);
        ++mTimeOuts;
    }
    mChanged.notify_all();
}

void NativeSessions::reset()
{
    {
        std::lock_guard<std::mutex> hold(mMutex);
        const uint64_t generation = mListing.generation + 1;
        mListing = Listing{};
        mListing.generation = generation;
        mTimeOuts = 0;
    }
    mChanged.notify_all();
}

ICinemoVFSItem* NativeSessions::openRoot(uint64_t* generation)
{
    std::lock_guard<std::mutex> hold(mMutex);
    *generation = mListing.generation;
    return new Root(mListing);
}

CinemoError NativeSessions::watch(uint64_t* seen, std::chrono::milliseconds timeout, ICinemoVFSItem** out)
{
    *out = nullptr;
    std::unique_lock<std::mutex> hold(mMutex);
    const bool changed =
        mChanged.wait_for(hold, timeout, [&] { return mTimeOuts > 0 || mListing.generation != *seen; });
    if (!changed || mTimeOuts > 0) {
        if (mTimeOuts > 0) {
            --mTimeOuts;
        }
        return CinemoErrorTimeout;
    }
    *seen = mListing.generation;
    *out = new Root(mListing);
    return CinemoNoError;
}

std::string executeNativeSessionCommand(const std::vector<std::string>& words)
{
    NativeSessions& sessions = NativeSessions::instance();
    const std::string usage =
        "error usage: neap entry <index> <name> <status> [<path>] | remove <index> | first <index> | timeout | reset";
    if (words.size() < 2) {
        return usage;
    }
    const std::string& what = words[1];
    uint32_t index = 0;
    if (what == "entry" && (words.size() == 5 || words.size() == 6) && readIndex(words[2], &index)) {
        uint32_t status = 0;
        if (!readIndex(words[4], &status)) {
            return usage;
        }
        sessions.setEntry(index, NativeSessions::Entry{words[3], static_cast<int32_t>(status),
                                                       words.size() == 6 ? words[5] : std::string()});
        return "ok";
    }
    if (what == "remove" && words.size() == 3 && readIndex(words[2], &index)) {
        sessions.removeEntry(index);
        return "ok";
    }
    if (what == "first" && words.size() == 3 && readIndex(words[2], &index)) {
        sessions.setFirstIndex(index);
        return "ok";
    }
    if (what == "timeout" && words.size() == 2) {
        sessions.timeOutNextWatch();
        return "ok";
    }
    if (what == "reset" && words.size() == 2) {
        sessions.reset();
        return "ok";
    }
    return usage;
}

} // namespace mediasdk
