#pragma once

#include "platform/jorn/Interface.h"

#include <memory>
#include <string>

// Stand-in for the head unit's shared-memory service library: named blocks of fixed size,
// each one POSIX shared-memory object, read and written whole, announced on change to the IPC
// ids that registered for it, and copied to a file on request for the persistent blocks.
//
// Layout of one object: a header (magic, block size, registered IPC ids, whether the block was
// ever written) and the block's bytes. Every access takes an exclusive flock on the object, so
// processes never see half a write. A process may register for a block's notices before anyone
// wrote it: the object then exists with its header, and reads answer that it was never written.
//
// Change notice: after every write, one packet from IPC id 6003 to each registered id whose
// bytes are the block's name (a text without terminator).
//
// Settings: SSM_SHM_PREFIX (default "/ssm."; the object name is the prefix and the block name)
// and SSM_PERSIST_DIR (default "/data/zorv/ssm/"; one file per persistent block).
namespace ssmID {

enum e_SsmID {
    e_SSM_USB_CERT = 144,          // "shm_usb_cert", 16 bytes
    e_SSM_USB_CERT_PERSIST = 145,  // "shm_usb_cert_persist", 4 bytes, persistent
    e_SSM_CARLIFE_VERSION = 326,   // "shm_carlife_version", 64 bytes, persistent: CarLife protocol version text
    e_SSM_HICAR_VERSION = 366,     // "shm_hicar_version", 40 bytes, persistent: HiCar protocol version text
};

} // namespace ssmID

namespace ssm {

// IPC id from which change notices come.
constexpr unsigned short kNoticeSenderId = 6003;
// How many IPC ids one block can announce its changes to.
constexpr unsigned int kMaxNotifyIds = 16;
// read_ssm's answer for a known block that nobody has written yet.
constexpr int kNeverWritten = -3;

struct BlockInfo {
    ssmID::e_SsmID id;
    const char* name;
    unsigned int size;
    bool persistent;
};

// Removes a block's shared-memory object (the persisted copy stays). For tools and tests.
void removeBlock(ssmID::e_SsmID id);

} // namespace ssm

namespace shm {

// The library's table record of a block (its name, size and whether it persists), or null for
// an unknown id.
const ssm::BlockInfo* get_table_index(ssmID::e_SsmID id);

} // namespace shm

class ssmInterface {
public:
    // Notices go out through `noticeSender` when given (it must hold IPC id 6003); otherwise
    // each write opens id 6003 for its notices and closes it again.
    explicit ssmInterface(std::shared_ptr<jorn::Interface> noticeSender = nullptr);

    // Copies the whole block into buffer (which holds at least the block's size). The number
    // of bytes copied; ssm::kNeverWritten when nobody has written the block yet; -1 when the
    // block is unknown or its object is not one of this library's. A persistent block that was
    // never written to shared memory is first restored from its file when there is one.
    int read_ssm(ssmID::e_SsmID id, void* buffer);
    // Writes `length` bytes (at most the block's size) from the block's start, creating the
    // block (zero-filled) when it is missing, then sends the change notices. 0 or -1.
    int write_ssm(ssmID::e_SsmID id, const void* data, unsigned int length);
    // Registers IPC id `ipcId` for the change notices of a block, written or not. 0 or -1.
    int set_notify(ssmID::e_SsmID id, unsigned short ipcId);
    // Copies a persistent block to its file. 0 or -1 (also for a block that is not persistent).
    int sync_data(ssmID::e_SsmID id);

private:
    void sendNotices(const ssm::BlockInfo& block, const unsigned short* ids, unsigned int count);

    std::shared_ptr<jorn::Interface> mNoticeSender;
};
