/*
 * Builds the profile files that the tests load, as byte images laid out exactly like the library's
 * own structs, and puts them on disk under the names the library looks for. The image functions
 * turn plain test values into bytes, and withoutTerminators and withPhonebookCount then bend such
 * an image into an odd one. All writing goes through writeImage, which scrambles the kinds that
 * need it, so images are plain until that point and must not be scrambled beforehand. The sample
 * profile and phonebook at the end supply values that the tests compare against literally.
 */
#include "service/organizer/libtamber/tests/ProfileFixtureWriter.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <stdexcept>

namespace tamber::test {

namespace {

// Takes the field by reference so that its size N is known. The whole field is zeroed first and at
// most N - 1 bytes are copied, so the text always ends inside the field: in an 11-byte postal code
// "10115" is followed by six zeros, and a longer text is cut to 10 characters.
template <std::size_t N>
void setText(char (&field)[N], const std::string& text)
{
    std::memset(field, 0, N);
    std::memcpy(field, text.data(), std::min(text.size(), N - 1));
}

// Leaves no terminator at all, the opposite of setText: reading such a field as a string runs on
// into whatever follows it.
template <std::size_t N>
void fillText(char (&field)[N])
{
    std::memset(field, 'x', N);
}

// Copies the struct's memory as it stands, so integers land in host byte order and the layout
// follows the struct definition. This suits only plain structs that hold their data directly,
// without pointers.
template <typename Image>
std::vector<uint8_t> bytesOf(const Image& image)
{
    const auto* bytes = reinterpret_cast<const uint8_t*>(&image);
    return std::vector<uint8_t>(bytes, bytes + sizeof image);
}

void fillCallTexts(orglib_call_entry_t (&entries)[ORGLIB_CALLS_PER_LIST])
{
    for (orglib_call_entry_t& entry : entries) {
        fillText(entry.first_name);
        fillText(entry.last_name);
        fillText(entry.number);
        fillText(entry.time_stamp);
    }
}

// Covers every address and number place of the record, not just those within its counts.
void fillContactTexts(orglib_contact_t& contact)
{
    for (orglib_postal_address_t& address : contact.addresses) {
        fillText(address.country);
        fillText(address.city);
        fillText(address.postal_code);
        fillText(address.state);
        fillText(address.street);
    }
    fillText(contact.hash_code);
    fillText(contact.first_name);
    fillText(contact.last_name);
    for (orglib_phone_number_t& number : contact.numbers) {
        fillText(number.number);
    }
}

// Fills the text fields of the images whose size is that of `Image` (whole images only).
template <typename Image, typename Fill>
std::vector<uint8_t> filled(std::vector<uint8_t> image, Fill fill)
{
    // The copy below reads sizeof(Image) bytes, so a shorter image would be read past its end and
    // a longer one filled only in part.
    if (image.size() != sizeof(Image)) {
        throw std::invalid_argument("image of another size");
    }
    // On the heap because the photo image takes 880004 bytes, which is a lot for a stack. It needs
    // no initial values, as the copy sets every byte.
    auto* typed = new Image;
    std::memcpy(typed, image.data(), sizeof(Image));
    fill(*typed);
    std::memcpy(image.data(), typed, sizeof(Image));
    delete typed;
    return image;
}

const char* baseName(FileKind kind)
{
    switch (kind) {
    case FileKind::Base:
        return ORGLIB_FILE_PROFILE_BASE;
    case FileKind::PhonebookData:
        return ORGLIB_FILE_PHONEBOOK_DATA;
    case FileKind::PhonebookPhoto:
        return ORGLIB_FILE_PHONEBOOK_PHOTO;
    case FileKind::Callstack:
        return ORGLIB_FILE_CALLSTACK;
    case FileKind::ActiveIndex:
        break;
    }
    return ORGLIB_FILE_ACTIVE_INDEX;
}

bool scrambled(FileKind kind)
{
    return kind == FileKind::PhonebookData || kind == FileKind::Callstack;
}

// The combined list has no orglib_call_list_t of its own; its entries and count are direct members
// of the image. Null stands for it, and the caller must then use those members.
orglib_call_list_t* listOf(orglib_callstack_t& image, CallListKind kind)
{
    switch (kind) {
    case CallListKind::Dialled:
        return &image.dialled;
    case CallListKind::Favorites:
        return &image.favorites;
    case CallListKind::Missed:
        return &image.missed;
    case CallListKind::Received:
        return &image.received;
    case CallListKind::Combined:
        break;
    }
    return nullptr;
}

} // namespace

std::vector<uint8_t> baseImage(const ProfileBase& base)
{
    orglib_profile_base_t image{};
    image.file_version = base.fileVersion;
    std::memcpy(image.bt_address, base.address.data(), sizeof image.bt_address);
    image.modified_info = base.modifiedInfo;
    setText(image.profile_name, base.name);
    return bytesOf(image);
}

std::vector<uint8_t> phonebookImage(const Phonebook& phonebook)
{
    orglib_phonebook_header_t head{};
    head.count = static_cast<int32_t>(phonebook.contacts.size());
    std::memcpy(head.modified_info, &phonebook.modifiedInfo, sizeof head.modified_info);
    std::vector<uint8_t> image = bytesOf(head);
    for (const Contact& contact : phonebook.contacts) {
        // Zeroed on creation, so the number and address places that the contact does not use hold
        // empty texts.
        auto* record = new orglib_contact_t{};
        setText(record->first_name, contact.firstName);
        setText(record->last_name, contact.lastName);
        setText(record->hash_code, contact.hashCode);
        // The count is stored as given while the loop stops at the record's last place, so a
        // contact with too many numbers yields a count above the entries written. The addresses
        // below work the same way.
        record->number_count = static_cast<uint32_t>(contact.numbers.size());
        for (std::size_t i = 0; i < contact.numbers.size() && i < ORGLIB_NUMBERS_PER_CONTACT; ++i) {
            setText(record->numbers[i].number, contact.numbers[i].number);
            record->numbers[i].type = contact.numbers[i].type;
        }
        record->address_count = static_cast<uint32_t>(contact.addresses.size());
        for (std::size_t i = 0; i < contact.addresses.size() && i < ORGLIB_ADDRESSES_PER_CONTACT; ++i) {
            orglib_postal_address_t& address = record->addresses[i];
            setText(address.country, contact.addresses[i].country);
            setText(address.city, contact.addresses[i].city);
            setText(address.postal_code, contact.addresses[i].postalCode);
            setText(address.state, contact.addresses[i].state);
            setText(address.street, contact.addresses[i].street);
        }
        const std::vector<uint8_t> bytes = bytesOf(*record);
        delete record;
        // Records follow the head without gaps, which gives the sizes the tests expect: 12 + 3576
        // = 3588 bytes for one contact and 7164 for two.
        image.insert(image.end(), bytes.begin(), bytes.end());
    }
    return image;
}

std::vector<uint8_t> photoImage(const std::vector<Photo>& photos)
{
    auto* image = new orglib_photo_file_t{};
    for (const Photo& photo : photos) {
        // The index must lie within the image's entries, of which 4999 is the last. Photos may
        // leave gaps, which stay zero, and of two with the same index the later one wins.
        orglib_photo_entry_t& entry = image->entries[photo.index];
        setText(entry.hash_code, photo.hashCode);
        setText(entry.url, photo.url);
    }
    std::vector<uint8_t> bytes = bytesOf(*image);
    delete image;
    return bytes;
}

std::vector<uint8_t> callstackImage(const CallLists& lists)
{
    auto* image = new orglib_callstack_t{};
    // The position in the array is cast to CallListKind, so the order of lists.calls must follow
    // that enumeration.
    for (std::size_t kind = 0; kind < lists.calls.size(); ++kind) {
        const std::vector<Call>& calls = lists.calls[kind];
        // An override of 0 or more replaces the count without touching the entries, which lets a
        // test store a count that disagrees with the calls; a negative one means the real number
        // of calls.
        const uint32_t count = lists.countOverride[kind] >= 0 ? static_cast<uint32_t>(lists.countOverride[kind])
                                                              : static_cast<uint32_t>(calls.size());
        orglib_call_list_t* list = listOf(*image, static_cast<CallListKind>(kind));
        orglib_call_entry_t* entries = list != nullptr ? list->entries : image->combined;
        (list != nullptr ? list->count : image->combined_count) = count;
        for (std::size_t i = 0; i < calls.size() && i < ORGLIB_CALLS_PER_LIST; ++i) {
            setText(entries[i].first_name, calls[i].firstName);
            setText(entries[i].last_name, calls[i].lastName);
            setText(entries[i].number, calls[i].number);
            setText(entries[i].time_stamp, calls[i].timeStamp);
        }
    }
    std::vector<uint8_t> bytes = bytesOf(*image);
    delete image;
    return bytes;
}

std::vector<uint8_t> withoutTerminators(FileKind kind, std::vector<uint8_t> image)
{
    switch (kind) {
    case FileKind::Base:
        return filled<orglib_profile_base_t>(std::move(image),
                                             [](orglib_profile_base_t& base) { fillText(base.profile_name); });
    case FileKind::PhonebookData: {
        const std::size_t head = sizeof(orglib_phonebook_header_t);
        // Goes by the image's size and not by the count in its head. With 7164 bytes the records
        // start at 12 and 3588, and the second ends exactly at 7164, which the <= lets in. An
        // incomplete record at the end stays as it is.
        for (std::size_t offset = head; offset + sizeof(orglib_contact_t) <= image.size();
             offset += sizeof(orglib_contact_t)) {
            std::vector<uint8_t> record(image.begin() + static_cast<long>(offset),
                                        image.begin() + static_cast<long>(offset + sizeof(orglib_contact_t)));
            record = filled<orglib_contact_t>(std::move(record), fillContactTexts);
            std::memcpy(image.data() + offset, record.data(), record.size());
        }
        return image;
    }
    case FileKind::PhonebookPhoto:
        return filled<orglib_photo_file_t>(std::move(image), [](orglib_photo_file_t& photos) {
            for (orglib_photo_entry_t& entry : photos.entries) {
                fillText(entry.hash_code);
                fillText(entry.url);
            }
        });
    case FileKind::Callstack:
        return filled<orglib_callstack_t>(std::move(image), [](orglib_callstack_t& calls) {
            fillCallTexts(calls.combined);
            fillCallTexts(calls.dialled.entries);
            fillCallTexts(calls.favorites.entries);
            fillCallTexts(calls.missed.entries);
            fillCallTexts(calls.received.entries);
        });
    case FileKind::ActiveIndex:
        break;
    }
    return image;
}

std::vector<uint8_t> withPhonebookCount(std::vector<uint8_t> image, int32_t count)
{
    // The count is the first field of the head, so the image needs at least its 4 bytes. The image
    // is passed by value, so a caller can derive several variants from one original.
    std::memcpy(image.data(), &count, sizeof count);
    return image;
}

ProfileFixtureWriter::ProfileFixtureWriter(std::string directory, std::string keyPhrase, Placement placement)
    : mDirectory(std::move(directory)), mPlacement(placement)
{
    if (mDirectory.empty() || mDirectory.back() != '/') {
        mDirectory += '/';
    }
    // The phrase is folded into a single byte by XOR: "ab" contributes 0x61 ^ 0x62 = 0x03. A test
    // that needs a different phrase to matter must pick one that folds to a different byte.
    for (const char c : keyPhrase) {
        mMask ^= static_cast<uint8_t>(c);
    }
}

std::string ProfileFixtureWriter::path(FileKind kind, int slot) const
{
    std::string name = mDirectory + baseName(kind);
    // There is one active-index file for all slots, so the slot is ignored for it; callers pass
    // -1.
    if (kind != FileKind::ActiveIndex) {
        name += "_" + std::to_string(slot);
    }
    return name;
}

void ProfileFixtureWriter::writeBase(int slot, const ProfileBase& base)
{
    writeImage(FileKind::Base, slot, baseImage(base));
}

void ProfileFixtureWriter::writePhonebook(int slot, const Phonebook& phonebook)
{
    writeImage(FileKind::PhonebookData, slot, phonebookImage(phonebook));
}

void ProfileFixtureWriter::writePhotos(int slot, const std::vector<Photo>& photos)
{
    writeImage(FileKind::PhonebookPhoto, slot, photoImage(photos));
}

void ProfileFixtureWriter::writeCallLists(int slot, const CallLists& lists)
{
    writeImage(FileKind::Callstack, slot, callstackImage(lists));
}

void ProfileFixtureWriter::writeActiveIndex(int32_t slot)
{
    std::vector<uint8_t> bytes(sizeof slot);
    std::memcpy(bytes.data(), &slot, sizeof slot);
    writeImage(FileKind::ActiveIndex, -1, bytes);
}

void ProfileFixtureWriter::writeImage(FileKind kind, int slot, const std::vector<uint8_t>& plain)
{
    // Works on a copy, so the caller's image stays plain and can be written again. XOR with the
    // same mask undoes itself, so the reader needs only the same phrase.
    std::vector<uint8_t> bytes = plain;
    if (scrambled(kind)) {
        for (uint8_t& byte : bytes) {
            byte ^= mMask;
        }
    }
    const std::string file = path(kind, slot);
    // The new file is named so that no reader ever opens it under a profile file's name.
    const std::string written = mPlacement == Placement::Renamed ? file + ".new" : file;
    {
        std::ofstream out(written, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        // Flushing brings out write errors that buffering would hide, and since a stream that
        // failed to open stays failed, it catches that too. The enclosing block closes the file
        // before it is renamed.
        if (!out.flush()) {
            throw std::runtime_error("cannot write " + written);
        }
    }
    // On POSIX, rename replaces an existing file in one step, so a reader that opens the name gets
    // either the whole old file or the whole new one.
    if (written != file && std::rename(written.c_str(), file.c_str()) != 0) {
        throw std::runtime_error("cannot rename " + written + " to " + file + ": " + std::strerror(errno));
    }
}

void ProfileFixtureWriter::remove(FileKind kind, int slot)
{
    // The result is ignored on purpose of use: removing a file that does not exist is fine, as
    // ActiveIndexFile does in its first round.
    std::remove(path(kind, slot).c_str());
}

ProfileBase pixelBase()
{
    ProfileBase base;
    base.fileVersion = 0x22;
    // LoaderTest looks this address up byte by byte and also expects the version 0x22, so a change
    // here has to be made there too.
    base.address = {1, 2, 3, 4, 5, 6};
    base.name = "Pixel";
    base.modifiedInfo = 0x1234;
    return base;
}

Phonebook annPhonebook()
{
    Phonebook phonebook;
    // The upper half is set to 7 so that it differs from the lower: a reader that mixed up the
    // halves would report 7 instead of the expected 0x42.
    phonebook.modifiedInfo = 0x0000000700000042ull;
    Contact ann;
    ann.firstName = "Ann";
    ann.lastName = "Lee";
    ann.hashCode = "h-ann";
    ann.numbers = {{"+49 30 1234", 1}, {"+49 170 555", 2}};
    ann.addresses = {{"Germany", "Berlin", "10115", "BE", "Invalidenstr. 1"}};
    phonebook.contacts.push_back(ann);
    return phonebook;
}

} // namespace tamber::test
