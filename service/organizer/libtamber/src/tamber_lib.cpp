// Loading, releasing and reading the Bluetooth user-profile files of the four profile slots.
#include "service/organizer/libtamber/include/tamber_lib.h"

#include "service/organizer/libtamber/src/tamber_log.h"
#include "service/organizer/libtamber/src/tamber_read.h"
#include "service/organizer/libtamber/src/tamber_settings.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

orglib_profile_base_t* orglib_data_profile[ORGLIB_PROFILE_SLOTS] = {};
orglib_phonebook_t orglib_phonebook_data[ORGLIB_PROFILE_SLOTS] = {};
orglib_photo_file_t* orglib_phonebook_photo[ORGLIB_PROFILE_SLOTS] = {};
orglib_callstack_t* orglib_callstack[ORGLIB_PROFILE_SLOTS] = {};
// Held for the whole of a load and of a release, so that they never overlap (tamber_lib.h).
pthread_mutex_t g_orglib_mutex = PTHREAD_MUTEX_INITIALIZER;

namespace {

constexpr const char* kLoadFunction = "load_profile_from_file";

// The files come from another program: a text that fills its field without a terminator must
// not lead a reader past the field, or past the end of the image for the last fields.
template <std::size_t N>
void endText(char (&field)[N])
{
    field[N - 1] = '\0';
}

void endTexts(orglib_profile_base_t& base)
{
    endText(base.profile_name);
}

void endTexts(orglib_contact_t& contact)
{
    for (orglib_postal_address_t& address : contact.addresses) {
        endText(address.country);
        endText(address.city);
        endText(address.postal_code);
        endText(address.state);
        endText(address.street);
    }
    endText(contact.hash_code);
    endText(contact.first_name);
    endText(contact.last_name);
    for (orglib_phone_number_t& number : contact.numbers) {
        endText(number.number);
    }
}

void endTexts(orglib_photo_file_t& photos)
{
    for (orglib_photo_entry_t& entry : photos.entries) {
        endText(entry.hash_code);
        endText(entry.url);
    }
}

void endTexts(orglib_call_entry_t (&entries)[ORGLIB_CALLS_PER_LIST])
{
    for (orglib_call_entry_t& entry : entries) {
        endText(entry.first_name);
        endText(entry.last_name);
        endText(entry.number);
        endText(entry.time_stamp);
    }
}

void endTexts(orglib_callstack_t& calls)
{
    endTexts(calls.combined);
    endTexts(calls.dialled.entries);
    endTexts(calls.favorites.entries);
    endTexts(calls.missed.entries);
    endTexts(calls.received.entries);
}

// A file of the profile directory, opened for reading, with its name and its status when it
// was opened (its size, and the modification time that tells a later change).
struct ProfileFile {
    int fd = -1;
    off_t size = 0;
    struct stat status {};
    char path[tamber::kFileNameBufferSize] = {};
};

void logNotRegular(const char* function, const char* path)
{
    TAMBER_LOG_AS(tamber::kModuleOrglib, function, tamber::kLevelError, "orgLib file[%s] is not a regular file\n", path);
}

// A missing file is no error: a slot without a phone has none. Only a regular file is read;
// anything else under a file's name (a directory, a named pipe, a device, a socket) is refused
// with one line, before its size is taken: a directory's end offset is no size, and a pipe or a
// device may never end. Opened without waiting, so that a named pipe cannot hold up the caller.
bool openProfileFile(const char* function, const char* name, int slot, ProfileFile& file)
{
    char (&path)[tamber::kFileNameBufferSize] = file.path;
    if (!tamber::formatProfileFileName(path, name, slot)) {
        TAMBER_LOG_AS(tamber::kModuleOrglib, function, tamber::kLevelError,
                      "orgLib file name too long, name[%s] slot[%d]\n", name, slot);
        return false;
    }
    struct stat status {};
    const int fd = ::open(path, O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) {
        const int error = errno;
        if (error == ENOENT || error == ENOTDIR) {
            return false;
        }
        // A socket cannot be opened at all (ENXIO); whatever else is there and is no regular
        // file is named as such, a regular file that cannot be opened by its reason.
        if (::stat(path, &status) == 0 && !S_ISREG(status.st_mode)) {
            logNotRegular(function, path);
        } else {
            TAMBER_LOG_AS(tamber::kModuleOrglib, function, tamber::kLevelError, "orgLib file[%s] cannot be opened: %s\n",
                          path, std::strerror(error));
        }
        return false;
    }
    if (::fstat(fd, &status) != 0 || !S_ISREG(status.st_mode)) {
        logNotRegular(function, path);
        ::close(fd);
        return false;
    }
    file.fd = fd;
    file.size = status.st_size;
    file.status = status;
    return true;
}

bool sameTime(const struct timespec& a, const struct timespec& b)
{
    return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec;
}

// A writer that rewrites a file in place, rather than renaming a new one into place, can change
// it while it is read: the bytes read may then mix two versions, or lie. Such a read is dropped
// as a broken file is, and the slot keeps what it had. A change is judged by what changes the
// bytes the reader holds, the size and the modification time, never by the change time: a
// writer that renames a new file into place unlinks the one being read, which changes its change
// time while its bytes stay whole. A change within the file system's time granularity and without
// a change of size cannot be seen: writers must rename into place.
bool unchangedSinceOpened(const ProfileFile& file)
{
    struct stat now {};
    if (::fstat(file.fd, &now) == 0 && now.st_size == file.status.st_size &&
        sameTime(now.st_mtim, file.status.st_mtim)) {
        return true;
    }
    TAMBER_LOG_AS(tamber::kModuleOrglib, kLoadFunction, tamber::kLevelError,
                  "orgLib file[%s] changed while it was read\n", file.path);
    return false;
}

// The file is skipped, as a missing one is, but not without a word: the client would otherwise
// see an empty slot it cannot tell from one without a phone.
void logAllocationFailed(const char* what, std::size_t bytes)
{
    TAMBER_LOG_AS(tamber::kModuleOrglib, kLoadFunction, tamber::kLevelError, "orgLib %s of %zu bytes: allocation failed\n",
                  what, bytes);
}

enum class Scrambling { None, KeyPhrase };

// True only when exactly `size` bytes were read (and unscrambled).
bool readWhole(int fd, void* buffer, std::size_t size, Scrambling scrambling)
{
    ssize_t got = -1;
    if (scrambling == Scrambling::KeyPhrase) {
        uint8_t mask = 0;
        xor_construct(&mask, tamber::keyPhrase().c_str());
        got = xor_read(mask, fd, buffer, size);
    } else {
        got = tamber::readFull(fd, buffer, size);
    }
    if (got != static_cast<ssize_t>(size)) {
        TAMBER_LOG_AS(tamber::kModuleOrglib, kLoadFunction, tamber::kLevelError, "orgLib read[%ld] != size[%lu]\n",
                      static_cast<long>(got), static_cast<unsigned long>(size));
        return false;
    }
    return true;
}

// Loads a file of one fixed size into `target`, freeing what it held. A file that is missing,
// of another size or not read whole leaves `target` as it was. Answers whether the file opened
// with its size and a buffer was allocated.
template <typename Image>
bool loadFixedImage(const char* name, int slot, Scrambling scrambling, Image*& target)
{
    ProfileFile file;
    if (!openProfileFile(kLoadFunction, name, slot, file)) {
        return false;
    }
    const int fd = file.fd;
    const off_t size = file.size;
    bool sized = false;
    if (size != static_cast<off_t>(sizeof(Image))) {
        TAMBER_LOG_AS(tamber::kModuleOrglib, kLoadFunction, tamber::kLevelError, "orgLib size[%ld] != st_size[%lu]\n",
                      static_cast<long>(size), static_cast<unsigned long>(sizeof(Image)));
    } else if (auto* image = static_cast<Image*>(std::malloc(sizeof(Image)))) {
        sized = true;
        if (readWhole(fd, image, sizeof(Image), scrambling) && unchangedSinceOpened(file)) {
            endTexts(*image);
            std::free(target);
            target = image;
        } else {
            std::free(image);
        }
    } else {
        logAllocationFailed(name, sizeof(Image));
    }
    ::close(fd);
    return sized;
}

void loadPhonebook(int slot)
{
    ProfileFile file;
    if (!openProfileFile(kLoadFunction, ORGLIB_FILE_PHONEBOOK_DATA, slot, file)) {
        return;
    }
    const int fd = file.fd;
    const off_t size = file.size;
    const std::size_t limit = tamber::phonebookMaxBytes();
    if (static_cast<unsigned long long>(size) > limit) {
        TAMBER_LOG_AS(tamber::kModuleOrglib, kLoadFunction, tamber::kLevelError,
                      "orgLib phonebook size[%lld] above the limit[%llu]\n", static_cast<long long>(size),
                      static_cast<unsigned long long>(limit));
    } else if (size > 0) {
        if (auto* data = static_cast<uint8_t*>(std::malloc(static_cast<std::size_t>(size)))) {
            // The slot's phonebook is replaced only by one that is read whole: a broken or
            // changing file leaves the reader the phonebook it had.
            if (readWhole(fd, data, static_cast<std::size_t>(size), Scrambling::KeyPhrase) &&
                unchangedSinceOpened(file)) {
                read_user_data_profile_phonebook_from_byte(slot, data, size);
            }
            std::free(data);
        } else {
            logAllocationFailed("phonebook", static_cast<std::size_t>(size));
        }
    }
    ::close(fd);
}

void loadSlot(int slot)
{
    if (!loadFixedImage(ORGLIB_FILE_PROFILE_BASE, slot, Scrambling::None, orglib_data_profile[slot])) {
        return;
    }
    loadPhonebook(slot);
    loadFixedImage(ORGLIB_FILE_PHONEBOOK_PHOTO, slot, Scrambling::None, orglib_phonebook_photo[slot]);
    loadFixedImage(ORGLIB_FILE_CALLSTACK, slot, Scrambling::KeyPhrase, orglib_callstack[slot]);
}

void freeRecords(int32_t slot)
{
    std::free(orglib_phonebook_data[slot].records);
    orglib_phonebook_data[slot].records = nullptr;
}

} // namespace

extern "C" void load_profile_from_file(void)
{
    TAMBER_LOG(tamber::kLevelInfo, "orgLib load_profile_from_file-START\n");
    pthread_mutex_lock(&g_orglib_mutex);
    for (int slot = 0; slot < ORGLIB_PROFILE_SLOTS; ++slot) {
        loadSlot(slot);
    }
    pthread_mutex_unlock(&g_orglib_mutex);
    TAMBER_LOG(tamber::kLevelInfo, "orgLib load_profile_from_file-END\n");
}

extern "C" void release_data_profile(void)
{
    TAMBER_LOG(tamber::kLevelInfo, "orgLib release_data_profile-START\n");
    pthread_mutex_lock(&g_orglib_mutex);
    for (int slot = 0; slot < ORGLIB_PROFILE_SLOTS; ++slot) {
        std::free(orglib_data_profile[slot]);
        orglib_data_profile[slot] = nullptr;
        reset_user_data_profile_phonebook(slot);
        std::free(orglib_phonebook_photo[slot]);
        orglib_phonebook_photo[slot] = nullptr;
        std::free(orglib_callstack[slot]);
        orglib_callstack[slot] = nullptr;
    }
    pthread_mutex_unlock(&g_orglib_mutex);
    TAMBER_LOG(tamber::kLevelInfo, "orgLib release_data_profile-END\n");
}

extern "C" void init_data_profile_phonebook(int32_t profile_index)
{
    if (!tamber::slotValid(profile_index)) {
        tamber::logSlotError(__func__, profile_index);
        return;
    }
    orglib_phonebook_data[profile_index].count = 0;
}

extern "C" void reset_user_data_profile_phonebook(int32_t profile_index)
{
    if (!tamber::slotValid(profile_index)) {
        tamber::logSlotError(__func__, profile_index);
        return;
    }
    freeRecords(profile_index);
    orglib_phonebook_data[profile_index].count = 0;
}

extern "C" int read_user_data_profile_phonebook_from_byte(int32_t profile_index, const uint8_t* data, int64_t size)
{
    if (!tamber::slotValid(profile_index) || data == nullptr) {
        tamber::logSlotError(__func__, profile_index);
        return 0;
    }
    constexpr int64_t kHeadSize = sizeof(orglib_phonebook_header_t);
    if (size < kHeadSize) {
        TAMBER_LOG(tamber::kLevelError, "orgLib pos[%d] data_valid_size_1[%d] != size[%lld]\n", 0,
                   static_cast<int>(kHeadSize), static_cast<long long>(size));
        return 0;
    }
    orglib_phonebook_header_t head;
    std::memcpy(&head, data, sizeof head);

    // The new image is checked and copied whole before it replaces the slot's phonebook, so
    // that a refused one leaves the slot as it was, and a count is only ever that of records a
    // reader can read.
    // An i32 count times the record size cannot overflow 64 bits.
    const int64_t recordsSize = static_cast<int64_t>(head.count) * static_cast<int64_t>(sizeof(orglib_contact_t));
    if (head.count < 0 || size != kHeadSize + recordsSize) {
        TAMBER_LOG(tamber::kLevelError, "profile[%d] pos[%d] data_valid_size_2[%lld] != size[%lld]\n", profile_index,
                   static_cast<int>(kHeadSize), static_cast<long long>(recordsSize), static_cast<long long>(size));
        return 0;
    }
    orglib_contact_t* records = nullptr;
    if (head.count > 0) {
        records = static_cast<orglib_contact_t*>(std::calloc(static_cast<std::size_t>(head.count), sizeof(orglib_contact_t)));
        if (records == nullptr) {
            logAllocationFailed("phonebook records", static_cast<std::size_t>(recordsSize));
            return 0;
        }
        std::memcpy(records, data + kHeadSize, static_cast<std::size_t>(recordsSize));
        for (int32_t i = 0; i < head.count; ++i) {
            endTexts(records[i]);
        }
    }
    orglib_phonebook_t& phonebook = orglib_phonebook_data[profile_index];
    freeRecords(profile_index);
    phonebook.count = head.count;
    std::memcpy(&phonebook.modified_info, head.modified_info, sizeof phonebook.modified_info);
    phonebook.records = records;
    return 1;
}

extern "C" uint32_t get_file_version(void)
{
    return orglib_data_profile[0] != nullptr ? orglib_data_profile[0]->file_version : 0xFFFFFFFFu;
}

namespace {

bool isEmptyAddress(const uint8_t (&address)[6])
{
    static const uint8_t kZero[6] = {};
    return std::memcmp(address, kZero, sizeof kZero) == 0;
}

} // namespace

extern "C" int32_t get_profile_count(void)
{
    int32_t count = 0;
    for (const orglib_profile_base_t* base : orglib_data_profile) {
        if (base != nullptr && !isEmptyAddress(base->bt_address)) {
            ++count;
        }
    }
    return count;
}

extern "C" int32_t get_profile_index(const uint8_t* bt_address)
{
    if (bt_address == nullptr) {
        return -1;
    }
    for (int32_t slot = 0; slot < ORGLIB_PROFILE_SLOTS; ++slot) {
        const orglib_profile_base_t* base = orglib_data_profile[slot];
        if (base != nullptr && std::memcmp(base->bt_address, bt_address, sizeof base->bt_address) == 0) {
            return slot;
        }
    }
    return -1;
}

// A file shorter than the four bytes of the index gives no index: the bytes it has would make
// a number that the writer never wrote.
extern "C" int32_t get_profile_actived_index(void)
{
    int32_t active = -1;
    ProfileFile file;
    if (openProfileFile(__func__, ORGLIB_FILE_ACTIVE_INDEX, -1, file)) {
        const int fd = file.fd;
        int32_t value = -1;
        const ssize_t got = tamber::readFull(fd, &value, sizeof value);
        if (got == static_cast<ssize_t>(sizeof value)) {
            active = value;
        } else {
            TAMBER_LOG(tamber::kLevelError, "read err size[%d]\n", static_cast<int>(got));
        }
        ::close(fd);
    }
    TAMBER_LOG(tamber::kLevelInfo, "IME active_index[%d]\n", active);
    return active;
}

extern "C" int is_valid_profile_index(uint32_t profile_index)
{
    return profile_index < ORGLIB_PROFILE_SLOTS ? 1 : 0;
}

extern "C" int is_valid_profile_n_index(uint32_t profile_index, uint32_t index)
{
    return (is_valid_profile_index(profile_index) != 0 && index < ORGLIB_MAX_ENTRIES) ? 1 : 0;
}
