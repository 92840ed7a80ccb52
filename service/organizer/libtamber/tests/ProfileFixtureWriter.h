#pragma once

#include "tamber_profile_files.h"

#include <array>
#include <cstdint>
#include <string>
#include <vector>

// Writes Bluetooth user-profile files as the Bluetooth application does, from a short
// description, into a directory: the good files, and the broken ones a reader must survive
// (wrong sizes, counts that do not match, texts without a terminator, an all-zero address).
namespace tamber::test {

constexpr const char* kWriterKeyPhrase = "amber fox rivers";

struct ProfileBase {
    uint32_t fileVersion = 0x22;
    std::array<uint8_t, 6> address{};
    std::string name;
    uint32_t modifiedInfo = 0;
};

struct PostalAddress {
    std::string country, city, postalCode, state, street;
};

struct PhoneNumber {
    std::string number;
    uint32_t type = 0;
};

struct Contact {
    std::string firstName, lastName, hashCode;
    std::vector<PhoneNumber> numbers;      // at most 5
    std::vector<PostalAddress> addresses;  // at most 2
};

struct Phonebook {
    uint64_t modifiedInfo = 0;
    std::vector<Contact> contacts;
};

struct Photo {
    int index = 0;  // the contact's index
    std::string hashCode, url;
};

struct Call {
    std::string firstName, lastName, number, timeStamp;
};

enum class CallListKind { Combined, Dialled, Favorites, Missed, Received };

struct CallLists {
    // Indexed by CallListKind; at most 75 calls each.
    std::array<std::vector<Call>, 5> calls;
    // Written as the lists' counts where not negative, in place of the number of calls.
    std::array<int64_t, 5> countOverride{-1, -1, -1, -1, -1};
};

enum class FileKind { Base, PhonebookData, PhonebookPhoto, Callstack, ActiveIndex };

// Plain (unscrambled) file images.
std::vector<uint8_t> baseImage(const ProfileBase& base);
std::vector<uint8_t> phonebookImage(const Phonebook& phonebook);
std::vector<uint8_t> photoImage(const std::vector<Photo>& photos);
std::vector<uint8_t> callstackImage(const CallLists& lists);

// Broken variants of an image: every text field filled to its end without a terminator; the
// phonebook's count replaced.
std::vector<uint8_t> withoutTerminators(FileKind kind, std::vector<uint8_t> image);
std::vector<uint8_t> withPhonebookCount(std::vector<uint8_t> image, int32_t count);

// The phone of the example: version 0x22, address 01:02:03:04:05:06, name "Pixel".
ProfileBase pixelBase();
// Its phonebook: one contact, "Ann".
Phonebook annPhonebook();

// How a writer puts a file in place: over the bytes of the one there (truncated and written
// again), or as a new file renamed over the one there, as docs/tamber.md tells writers to.
enum class Placement { InPlace, Renamed };

class ProfileFixtureWriter {
public:
    explicit ProfileFixtureWriter(std::string directory, std::string keyPhrase = kWriterKeyPhrase,
                                  Placement placement = Placement::InPlace);

    const std::string& directory() const { return mDirectory; }
    // The file of that kind and slot (the active index has no slot).
    std::string path(FileKind kind, int slot) const;

    void writeBase(int slot, const ProfileBase& base);
    void writePhonebook(int slot, const Phonebook& phonebook);
    void writePhotos(int slot, const std::vector<Photo>& photos);
    void writeCallLists(int slot, const CallLists& lists);
    void writeActiveIndex(int32_t slot);
    // Any plain bytes as the file of that kind, scrambled where files of that kind are.
    void writeImage(FileKind kind, int slot, const std::vector<uint8_t>& plain);
    void remove(FileKind kind, int slot);

private:
    std::string mDirectory;
    uint8_t mMask = 0;
    Placement mPlacement;
};

} // namespace tamber::test
