// Feeds arbitrary profile files to the loader and reads everything back through the accessors,
// as a client of the library would. An input is a sequence of files, each a head byte, a
// 16-bit little-endian length and that many bytes:
//   head bits 0-2  the file: 0 profile base, 1 phonebook data, 2 phonebook photos, 3 call lists,
//                  4 active slot (others: the same, modulo 5)
//   head bits 3-4  the slot, 0 to 3
//   head bit 5     padded: the bytes are the start of a file of its exact size (72, 880004 or
//                  156048 bytes; a phonebook: 12 + count x 3576 by its count), the rest zero
//   head bit 6     (first file only) the files are loaded twice before they are released
// The bytes are the file as its writer leaves it (the phonebook and call lists scrambled).
// Every slot that an input names gets a profile base first, so that the loader reads its other
// files; an input's own base replaces it.
#include "tamber_lib.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

constexpr const char* kNames[] = {ORGLIB_FILE_PROFILE_BASE, ORGLIB_FILE_PHONEBOOK_DATA, ORGLIB_FILE_PHONEBOOK_PHOTO,
                                  ORGLIB_FILE_CALLSTACK, ORGLIB_FILE_ACTIVE_INDEX};
constexpr int kKinds = 5;
constexpr int kActiveIndex = 4;
// More files than this in one input add nothing the loader has not seen.
constexpr int kMostFiles = 12;

struct Harness {
    Harness()
    {
        // Files in memory where there is a tmpfs: every run writes and reads them again.
        const char* base = access("/dev/shm", W_OK) == 0 ? "/dev/shm" : "/tmp";
        std::string pattern = std::string(base) + "/tamber-fuzz-XXXXXX";
        std::vector<char> buffer(pattern.begin(), pattern.end());
        buffer.push_back('\0');
        if (mkdtemp(buffer.data()) == nullptr) {
            std::perror("mkdtemp");
            std::abort();
        }
        directory = std::string(buffer.data()) + "/";
        setenv("TAMBER_PROFILE_DIR", directory.c_str(), 1);
    }
    ~Harness()
    {
        clear();
        rmdir(directory.c_str());
    }

    std::string path(int kind, int slot) const
    {
        return kind == kActiveIndex ? directory + kNames[kind] : directory + kNames[kind] + "_" + std::to_string(slot);
    }
    void write(int kind, int slot, const uint8_t* data, size_t size) const
    {
        const int fd = open(path(kind, slot).c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
        if (fd < 0) {
            std::abort();
        }
        for (size_t done = 0; done < size;) {
            const ssize_t put = ::write(fd, data + done, size - done);
            if (put <= 0) {
                std::abort();
            }
            done += static_cast<size_t>(put);
        }
        close(fd);
    }
    void clear() const
    {
        for (int kind = 0; kind < kKinds; ++kind) {
            for (int slot = 0; slot < ORGLIB_PROFILE_SLOTS; ++slot) {
                unlink(path(kind, slot).c_str());
            }
        }
    }

    std::string directory;
};

size_t paddedSize(int kind, const std::vector<uint8_t>& bytes)
{
    switch (kind) {
    case 0:
        return sizeof(orglib_profile_base_t);
    case 1: {
        // The count as the head gives it, bounded so that a padded phonebook stays small.
        int32_t count = 0;
        if (bytes.size() >= sizeof count) {
            std::memcpy(&count, bytes.data(), sizeof count);
        }
        const size_t records = count < 0 ? 0 : static_cast<size_t>(count % 8);
        return sizeof(orglib_phonebook_header_t) + records * sizeof(orglib_contact_t);
    }
    case 2:
        return sizeof(orglib_photo_file_t);
    case 3:
        return sizeof(orglib_callstack_t);
    default:
        return sizeof(int32_t);
    }
}

// Every text an accessor answers is read to its end, so that a sanitizer sees a text that runs
// past its field.
size_t sink = 0;
void take(const char* text)
{
    if (text != nullptr) {
        sink += std::strlen(text);
    }
}

void readBack()
{
    sink += static_cast<size_t>(get_file_version()) + static_cast<size_t>(get_profile_count());
    sink += static_cast<size_t>(get_profile_actived_index());
    for (int32_t slot = -1; slot <= ORGLIB_PROFILE_SLOTS; ++slot) {
        const uint8_t* address = get_btaddress(slot);
        if (address != nullptr) {
            sink += static_cast<size_t>(get_profile_index(address));
        }
        take(get_profile_name(slot));
        sink += static_cast<size_t>(get_profile_modified_info(slot) + get_phonebook_modified_info(slot));
        const int32_t contacts = get_phonebook_count(slot);
        for (int32_t index = -1; index <= 9; ++index) {
            const int32_t entry = index == 9 ? contacts : index;
            sink += static_cast<size_t>(get_number_count(slot, entry) + get_address_count(slot, entry));
            take(get_first_name(slot, entry));
            take(get_last_name(slot, entry));
            take(get_hash_code(slot, entry));
            for (int32_t position = -1; position <= ORGLIB_NUMBERS_PER_CONTACT; ++position) {
                take(get_number(slot, entry, position));
                sink += get_number_type(slot, entry, position);
            }
            for (int32_t position = -1; position <= ORGLIB_ADDRESSES_PER_CONTACT; ++position) {
                take(get_addr_country(slot, entry, position));
                take(get_addr_city(slot, entry, position));
                take(get_addr_postal_code(slot, entry, position));
                take(get_addr_state(slot, entry, position));
                take(get_addr_street(slot, entry, position));
            }
            sink += static_cast<size_t>(is_photo_url(slot, entry));
            take(get_photo_url(slot, entry));
            take(get_photo_hashcode(slot, entry));
        }
        sink += static_cast<size_t>(get_cs_combined_count(slot) + get_cs_dial_count(slot) +
                                    get_cs_favorites_count(slot) + get_cs_missed_count(slot) +
                                    get_cs_received_count(slot));
        for (int32_t index : {-1, 0, 1, 2, ORGLIB_CALLS_PER_LIST - 1, ORGLIB_CALLS_PER_LIST}) {
            take(get_first_name_combined(slot, index));
            take(get_first_name_dial(slot, index));
            take(get_first_name_favorites(slot, index));
            take(get_first_name_missed(slot, index));
            take(get_first_name_received(slot, index));
            take(get_last_name_combined(slot, index));
            take(get_last_name_dial(slot, index));
            take(get_last_name_favorites(slot, index));
            take(get_last_name_missed(slot, index));
            take(get_last_name_received(slot, index));
            take(get_number_combined(slot, index));
            take(get_number_dial(slot, index));
            take(get_number_favorites(slot, index));
            take(get_number_missed(slot, index));
            take(get_number_received(slot, index));
            take(get_time_stamp_combined(slot, index));
            take(get_time_stamp_dial(slot, index));
            take(get_time_stamp_favorites(slot, index));
            take(get_time_stamp_missed(slot, index));
            take(get_time_stamp_received(slot, index));
        }
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static Harness harness;
    static const orglib_profile_base_t kBase = [] {
        orglib_profile_base_t base{};
        base.file_version = 0x22;
        base.bt_address[0] = 1;
        std::strcpy(base.profile_name, "fuzz");
        return base;
    }();
    harness.clear();
    bool baseWritten[ORGLIB_PROFILE_SLOTS] = {};
    size_t at = 0;
    for (int files = 0; files < kMostFiles && at + 3 <= size; ++files) {
        const uint8_t head = data[at];
        const size_t length = std::min<size_t>(size - at - 3, data[at + 1] | (data[at + 2] << 8));
        std::vector<uint8_t> bytes(data + at + 3, data + at + 3 + length);
        at += 3 + length;
        const int kind = (head & 7) % kKinds;
        const int slot = (head >> 3) & 3;
        if ((head & 0x20) != 0) {
            bytes.resize(paddedSize(kind, bytes), 0);
        }
        if (kind != kActiveIndex && !baseWritten[slot]) {
            harness.write(0, slot, reinterpret_cast<const uint8_t*>(&kBase), sizeof kBase);
            baseWritten[slot] = true;
        }
        harness.write(kind, slot, bytes.data(), bytes.size());
    }
    // The head bit 6 of the first file asks for a second load over what the first left, as a
    // client that loads again would (it costs a second reading of every file).
    const bool twice = size > 0 && (data[0] & 0x40) != 0;
    for (int load = 0; load < (twice ? 2 : 1); ++load) {
        load_profile_from_file();
        readBack();
    }
    release_data_profile();
    return 0;
}
