/*
 * Keeps a fixed table of small named blocks in POSIX shared memory, where several processes can
 * read and write them. Each object is a Header followed by the block's bytes, and it is only
 * touched through a LockedBlock, which holds an exclusive file lock for its lifetime. write_ssm
 * stores the bytes and then, with the lock released, sends a notice to the ids that set_notify
 * recorded in the header. For persistent blocks sync_data copies the bytes to a file, and read_ssm
 * brings them back from there when the block was never written.
 */
#include "platform/shm/SsmInterface.h"

#include "common/Settings.h"
#include "platform/plumex/TraceLevels.h"
#include "platform/plumex/plumex.h"

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

constexpr int kLogChannel = 1536;
// The prefix is joined to the format at compile time, so the format has to be a string literal.
// The ## drops the comma before it when a call has no further arguments.
#define SSM_LOG(level, format, ...) \
    zq_log_print(__FILE__, __func__, __LINE__, level, kLogChannel, 0, "[ssm] " format, ##__VA_ARGS__)

constexpr std::uint32_t kMagic = 0x53534d31;  // "SSM1"

// Stored as it is at the start of each object, with the data right behind it. A change of its
// layout or of kMaxNotifyIds moves the data; objects made before with another total size are then
// refused on opening.
struct Header {
    std::uint32_t magic;
    std::uint32_t size;
    std::uint32_t notifyCount;
    std::uint16_t notifyIds[ssm::kMaxNotifyIds];
    std::uint32_t written;  // 1 once the block's bytes were written, 0 while only registered
};

// The name serves for the shared memory object, for the persist file and as the text of the
// notice. The number is the block's size in bytes, and the flag marks the blocks that sync_data
// and restorePersisted handle. With another size, an object that already exists no longer opens.
const ssm::BlockInfo kBlocks[] = {
    {ssmID::e_SSM_USB_CERT, "shm_usb_cert", 16, false},
    {ssmID::e_SSM_USB_CERT_PERSIST, "shm_usb_cert_persist", 4, true},
    {ssmID::e_SSM_CARLIFE_VERSION, "shm_carlife_version", 64, true},
    {ssmID::e_SSM_HICAR_VERSION, "shm_hicar_version", 40, true},
};

std::string objectName(const ssm::BlockInfo& block)
{
    return zorv::setting("SSM_SHM_PREFIX", "/ssm.") + block.name;
}

std::string persistFile(const ssm::BlockInfo& block)
{
    // The name is appended directly, so the folder has to end in a slash, as the default does.
    return zorv::directorySetting("SSM_PERSIST_DIR", "/data/zorv/ssm/") + block.name;
}

// Makes the persist folder and the folders above it that are missing (mode 0700): on a first
// start the data folder is empty. True when the folder is there.
bool makePersistFolder(const std::string& folder)
{
    // Each slash after the first ends one folder to make: "/data/zorv/ssm/" gives /data,
    // /data/zorv and /data/zorv/ssm. The last one is only made because of the trailing slash.
    for (std::size_t at = folder.find('/', 1); at != std::string::npos; at = folder.find('/', at + 1)) {
        const std::string part = folder.substr(0, at);
        if (::mkdir(part.c_str(), 0700) != 0 && errno != EEXIST) {
            return false;
        }
    }
    // mkdir also answers EEXIST when a plain file has that name, so only this check proves that a
    // folder is there.
    struct stat info {};
    return ::stat(folder.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

// One locked block object; unlocks when it goes. The object is read and written with
// pread/pwrite rather than mapped: a block is a few bytes, and mapping it costs a page fault and
// an unmap (with its TLB shootdown over every thread of the process) on each access.
class LockedBlock {
public:
    // On any failure the descriptor ends up as -1 and ok() is false, so callers have to ask before
    // they use the block. Without create, an absent object stays absent, and only missing() tells
    // this from other errors.
    LockedBlock(const ssm::BlockInfo& block, bool create) : mBlock(block)
    {
        const std::string name = objectName(block);
        mFd = ::shm_open(name.c_str(), O_RDWR | (create ? O_CREAT : 0), 0600);
        if (mFd < 0) {
            mMissing = errno == ENOENT;
            return;
        }
        // Waits until no other opening of the object holds the lock. This also applies within one
        // process: a second LockedBlock for the same block on the same thread would wait forever,
        // so the first has to go out of scope before.
        if (::flock(mFd, LOCK_EX) != 0) {
            SSM_LOG(plumex::kTraceError, "@@@ ERR. flock %s: %s", name.c_str(), std::strerror(errno));
            close();
            return;
        }
        struct stat info {};
        const std::size_t total = sizeof(Header) + block.size;
        if (::fstat(mFd, &info) != 0) {
            close();
            return;
        }
        // Asked under the lock: if two processes create the object at once, the first to get the
        // lock sizes it and writes the header, and the second finds it complete.
        const bool fresh = info.st_size == 0;
        if (fresh && ::ftruncate(mFd, static_cast<off_t>(total)) != 0) {
            SSM_LOG(plumex::kTraceError, "@@@ ERR. ftruncate %s: %s", name.c_str(), std::strerror(errno));
            close();
            return;
        }
        if (!fresh && static_cast<std::size_t>(info.st_size) != total) {
            SSM_LOG(plumex::kTraceError, "@@@ ERR. %s has size %lld, not %zu", name.c_str(),
                    static_cast<long long>(info.st_size), total);
            close();
            return;
        }
        if (fresh) {
            mHeader.magic = kMagic;
            mHeader.size = block.size;
            mHeader.notifyCount = 0;
            mHeader.written = 0;
            if (!writeHeader()) {
                close();
            }
        } else if (!whole(::pread(mFd, &mHeader, sizeof mHeader, 0), sizeof mHeader) || mHeader.magic != kMagic ||
                   mHeader.size != block.size) {
            SSM_LOG(plumex::kTraceError, "@@@ ERR. %s has no valid header", name.c_str());
            close();
        }
    }
    ~LockedBlock() { close(); }
    // A copy would hold the same descriptor, and the first of the two to go would close it and end
    // the lock for both.
    LockedBlock(const LockedBlock&) = delete;
    LockedBlock& operator=(const LockedBlock&) = delete;

    bool ok() const { return mFd >= 0; }
    // The block's object does not exist (nobody registered for it or wrote it).
    bool missing() const { return mMissing; }
    // False as well when opening failed, so a caller may test this alone before reading.
    bool written() const { return ok() && mHeader.written != 0; }
    // The header as read (or made) on opening; writeHeader stores changes to it.
    Header& header() { return mHeader; }
    bool writeHeader() { return whole(::pwrite(mFd, &mHeader, sizeof mHeader, 0), sizeof mHeader); }
    // The block's first `length` bytes (at most its size).
    bool readData(void* buffer, std::size_t length)
    {
        return whole(::pread(mFd, buffer, length, sizeof(Header)), length);
    }
    // Writes the block's first `length` bytes and marks the block as written.
    bool writeData(const void* data, std::size_t length)
    {
        // The data goes first and the flag after it, so a first write that fails here does not
        // mark the block as written. Bytes beyond the length keep their value, which is zero in a
        // new object.
        if (!whole(::pwrite(mFd, data, length, sizeof(Header)), length)) {
            return false;
        }
        // The flag is stored once; later writes need no second transfer.
        if (mHeader.written == 0) {
            mHeader.written = 1;
            return writeHeader();
        }
        return true;
    }

private:
    // The objects live in memory: a transfer moves every byte or fails.
    bool whole(ssize_t transferred, std::size_t length) const
    {
        if (transferred == static_cast<ssize_t>(length)) {
            return true;
        }
        SSM_LOG(plumex::kTraceError, "@@@ ERR. %s: %zd of %zu bytes transferred: %s", mBlock.name, transferred,
                length, transferred < 0 ? std::strerror(errno) : "short");
        return false;
    }

    void close()
    {
        if (mFd >= 0) {
            ::close(mFd);  // also drops the flock
            // Lets the destructor run after an early close without closing a descriptor twice, and
            // turns ok() false.
            mFd = -1;
        }
    }

    // Only a reference, so the entry has to outlive this object; the entries of kBlocks do.
    const ssm::BlockInfo& mBlock;
    int mFd = -1;
    bool mMissing = false;
    Header mHeader{};
};

// Restores a missing persistent block from its file; true when the block exists afterwards.
bool restorePersisted(const ssm::BlockInfo& block)
{
    std::vector<char> bytes(block.size);
    const int fd = ::open(persistFile(block).c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        return false;
    }
    const ssize_t got = ::read(fd, bytes.data(), bytes.size());
    ::close(fd);
    // The file is checked before the object is opened, so an absent or too short file does not
    // create an empty block.
    if (got != static_cast<ssize_t>(block.size)) {
        return false;
    }
    // The object may exist already with nothing but registrations; its header is then read first,
    // so the registered ids survive the restore. No notices are sent for it.
    LockedBlock locked(block, true);
    return locked.ok() && locked.writeData(bytes.data(), block.size);
}

} // namespace

namespace shm {

const ssm::BlockInfo* get_table_index(ssmID::e_SsmID id)
{
    // The pointer returned points into the static table and stays valid until the process ends; an
    // id without an entry gives null.
    for (const ssm::BlockInfo& block : kBlocks) {
        if (block.id == id) {
            return &block;
        }
    }
    return nullptr;
}

} // namespace shm

namespace ssm {

void removeBlock(ssmID::e_SsmID id)
{
    // Removes the name only: processes that have the object open keep it, while the next create
    // starts a new one without the registrations. The persist file stays, so a later read can
    // restore a persistent block from it.
    if (const BlockInfo* block = shm::get_table_index(id)) {
        ::shm_unlink(objectName(*block).c_str());
    }
}

} // namespace ssm

ssmInterface::ssmInterface(std::shared_ptr<jorn::Interface> noticeSender)
    : mNoticeSender(std::move(noticeSender))
{
}

// Returns the block's size, kNeverWritten or -1. No length is passed, so the buffer must have room
// for the whole block.
int ssmInterface::read_ssm(ssmID::e_SsmID id, void* buffer)
{
    const ssm::BlockInfo* block = shm::get_table_index(id);
    if (block == nullptr || buffer == nullptr) {
        SSM_LOG(plumex::kTraceError, "@@@ ERR. unknown block %d or no buffer", static_cast<int>(id));
        return -1;
    }
    // The lock ends with each call of this lambda; restorePersisted opens the same object and
    // would otherwise wait for it forever.
    const auto readWritten = [&](bool& neverWritten) {
        LockedBlock locked(*block, false);
        neverWritten = locked.missing() || (locked.ok() && !locked.written());
        return locked.written() && locked.readData(buffer, block->size);
    };
    bool neverWritten = false;
    if (readWritten(neverWritten)) {
        return static_cast<int>(block->size);
    }
    // Only a block that is absent or merely registered is restored. One that exists but cannot be
    // opened or read gives -1, and its file is left alone.
    if (neverWritten && block->persistent && restorePersisted(*block) && readWritten(neverWritten)) {
        return static_cast<int>(block->size);
    }
    return neverWritten ? ssm::kNeverWritten : -1;
}

int ssmInterface::write_ssm(ssmID::e_SsmID id, const void* data, unsigned int length)
{
    const ssm::BlockInfo* block = shm::get_table_index(id);
    // A length below the block's size is accepted, even 0, which changes no bytes but still marks
    // the block as written.
    if (block == nullptr || data == nullptr || length > (block != nullptr ? block->size : 0)) {
        SSM_LOG(plumex::kTraceError, "@@@ ERR. unknown block %d, no data or length %u too large",
                static_cast<int>(id), length);
        return -1;
    }
    std::uint16_t ids[ssm::kMaxNotifyIds];
    unsigned int count = 0;
    {
        LockedBlock locked(*block, true);
        if (!locked.ok()) {
            SSM_LOG(plumex::kTraceError, "@@@ ERR. cannot open %s", block->name);
            return -1;
        }
        if (!locked.writeData(data, length)) {
            return -1;
        }
        count = locked.header().notifyCount;
        // The ids are copied under the lock and used after it is released, so a receiver that
        // reads the block at once does not have to wait for the sending to end.
        std::memcpy(ids, locked.header().notifyIds, sizeof ids);
    }
    sendNotices(*block, ids, count);
    return 0;
}

int ssmInterface::set_notify(ssmID::e_SsmID id, unsigned short ipcId)
{
    const ssm::BlockInfo* block = shm::get_table_index(id);
    if (block == nullptr) {
        return -1;
    }
    // Registration may come before the block's first write: the object is made then.
    LockedBlock locked(*block, true);
    if (!locked.ok()) {
        return -1;
    }
    Header& header = locked.header();
    // An id that is already there counts as success and is not added again, so it is listed once
    // for each write's notice.
    for (unsigned int i = 0; i < header.notifyCount; ++i) {
        if (header.notifyIds[i] == ipcId) {
            return 0;
        }
    }
    if (header.notifyCount >= ssm::kMaxNotifyIds) {
        SSM_LOG(plumex::kTraceError, "@@@ ERR. %s has no room for IPC id %u", block->name, ipcId);
        return -1;
    }
    // Changes only the copy in memory; the registration counts once writeHeader has stored it,
    // still under the same lock.
    header.notifyIds[header.notifyCount++] = ipcId;
    return locked.writeHeader() ? 0 : -1;
}

int ssmInterface::sync_data(ssmID::e_SsmID id)
{
    const ssm::BlockInfo* block = shm::get_table_index(id);
    if (block == nullptr || !block->persistent) {
        return -1;
    }
    // The bytes are taken out under the lock and the file is written without it, so a slow disk
    // does not hold up other users of the block.
    std::vector<char> bytes(block->size);
    {
        LockedBlock locked(*block, false);
        if (!locked.written() || !locked.readData(bytes.data(), block->size)) {
            return -1;
        }
    }
    // Written beside the file and renamed over it, so a reader never sees half a copy.
    const std::string target = persistFile(*block);
    // In the same folder as the target, because rename only replaces a file in one step within one
    // file system.
    const std::string temporary = target + ".new";
    const std::string folder = zorv::directorySetting("SSM_PERSIST_DIR", "/data/zorv/ssm/");
    if (!makePersistFolder(folder)) {
        SSM_LOG(plumex::kTraceError, "@@@ ERR. cannot make %s: %s", folder.c_str(), std::strerror(errno));
        return -1;
    }
    const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0) {
        SSM_LOG(plumex::kTraceError, "@@@ ERR. cannot write %s: %s", temporary.c_str(), std::strerror(errno));
        return -1;
    }
    const bool written = ::write(fd, bytes.data(), bytes.size()) == static_cast<ssize_t>(bytes.size());
    // Flushed before the rename; otherwise a power loss could leave the final name on a file whose
    // bytes never reached the disk.
    const bool flushed = ::fsync(fd) == 0;
    ::close(fd);
    // The rename is tried only after a complete and flushed write. On failure the temporary file
    // goes and the earlier copy remains.
    if (!written || !flushed || ::rename(temporary.c_str(), target.c_str()) != 0) {
        ::unlink(temporary.c_str());
        return -1;
    }
    return 0;
}

// Returns nothing, so write_ssm reports success even when no sender could be had: the data is
// stored by then.
void ssmInterface::sendNotices(const ssm::BlockInfo& block, const unsigned short* ids, unsigned int count)
{
    if (count == 0) {
        return;
    }
    std::shared_ptr<jorn::Interface> sender = mNoticeSender;
    if (!sender) {
        sender = jorn::Interface::open(ssm::kNoticeSenderId);
    }
    if (!sender) {
        SSM_LOG(plumex::kTraceError, "@@@ ERR. no IPC id %u for the notices of %s", ssm::kNoticeSenderId, block.name);
        return;
    }
    // The notice is the block's name without its closing zero: "shm_hicar_version" is sent with
    // length 17.
    sender->send_pkt(ids, count, static_cast<unsigned int>(std::strlen(block.name)), block.name);
    // A sender opened just for this call is let go on return, so it is flushed first; one handed
    // to the constructor is kept and not flushed here.
    if (!mNoticeSender) {
        sender->flush();
    }
}
