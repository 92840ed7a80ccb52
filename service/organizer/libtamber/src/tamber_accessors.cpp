// The accessors: each validates its arguments and the presence of what it reads, logs an error
// line and answers its failure value when either is missing. They take no lock (see the header).
#include "service/organizer/libtamber/include/tamber_lib.h"

#include "service/organizer/libtamber/src/tamber_log.h"

namespace {

using tamber::slotValid;

bool entryValid(int32_t slot, int32_t index)
{
    return is_valid_profile_n_index(static_cast<uint32_t>(slot), static_cast<uint32_t>(index)) != 0;
}

const orglib_profile_base_t* baseOf(int32_t slot, const char* function)
{
    if (!slotValid(slot) || orglib_data_profile[slot] == nullptr) {
        tamber::logSlotError(function, slot);
        return nullptr;
    }
    return orglib_data_profile[slot];
}

const orglib_contact_t* contactOf(int32_t slot, int32_t index, const char* function)
{
    if (!entryValid(slot, index) || orglib_phonebook_data[slot].records == nullptr ||
        index >= orglib_phonebook_data[slot].count) {
        tamber::logEntryError(function, slot, index);
        return nullptr;
    }
    return &orglib_phonebook_data[slot].records[index];
}

const orglib_phone_number_t* numberOf(int32_t slot, int32_t index, int32_t position, const char* function)
{
    if (position < 0 || position >= ORGLIB_NUMBERS_PER_CONTACT) {
        tamber::logEntryError(function, slot, index);
        return nullptr;
    }
    const orglib_contact_t* contact = contactOf(slot, index, function);
    return contact != nullptr ? &contact->numbers[position] : nullptr;
}

const orglib_postal_address_t* addressOf(int32_t slot, int32_t index, int32_t position, const char* function)
{
    if (position < 0 || position >= ORGLIB_ADDRESSES_PER_CONTACT) {
        tamber::logEntryError(function, slot, index);
        return nullptr;
    }
    const orglib_contact_t* contact = contactOf(slot, index, function);
    return contact != nullptr ? &contact->addresses[position] : nullptr;
}

const orglib_photo_entry_t* photoOf(int32_t slot, int32_t index, const char* function)
{
    if (!entryValid(slot, index) || orglib_phonebook_photo[slot] == nullptr) {
        tamber::logEntryError(function, slot, index);
        return nullptr;
    }
    return &orglib_phonebook_photo[slot]->entries[index];
}

enum class CallList { Combined, Dialled, Favorites, Missed, Received };

struct CallListView {
    uint32_t count;
    const orglib_call_entry_t* entries;
};

CallListView viewOf(const orglib_callstack_t& calls, CallList list)
{
    switch (list) {
    case CallList::Combined:
        return {calls.combined_count, calls.combined};
    case CallList::Dialled:
        return {calls.dialled.count, calls.dialled.entries};
    case CallList::Favorites:
        return {calls.favorites.count, calls.favorites.entries};
    case CallList::Missed:
        return {calls.missed.count, calls.missed.entries};
    case CallList::Received:
        break;
    }
    return {calls.received.count, calls.received.entries};
}

int64_t callCount(int32_t slot, CallList list, const char* function)
{
    if (!slotValid(slot) || orglib_callstack[slot] == nullptr) {
        tamber::logSlotError(function, slot);
        return -1;
    }
    return viewOf(*orglib_callstack[slot], list).count;
}

// A count above the list's room is honoured up to the room only.
const orglib_call_entry_t* callOf(int32_t slot, int32_t index, CallList list, const char* function)
{
    if (!entryValid(slot, index) || orglib_callstack[slot] == nullptr) {
        tamber::logEntryError(function, slot, index);
        return nullptr;
    }
    const CallListView view = viewOf(*orglib_callstack[slot], list);
    if (static_cast<uint32_t>(index) >= view.count || index >= ORGLIB_CALLS_PER_LIST) {
        tamber::logEntryError(function, slot, index);
        return nullptr;
    }
    return &view.entries[index];
}

} // namespace

extern "C" int64_t get_profile_modified_info(int32_t profile_index)
{
    const orglib_profile_base_t* base = baseOf(profile_index, __func__);
    return base != nullptr ? static_cast<int64_t>(base->modified_info) : -1;
}

extern "C" const uint8_t* get_btaddress(int32_t profile_index)
{
    const orglib_profile_base_t* base = baseOf(profile_index, __func__);
    return base != nullptr ? base->bt_address : nullptr;
}

extern "C" const char* get_profile_name(int32_t profile_index)
{
    const orglib_profile_base_t* base = baseOf(profile_index, __func__);
    return base != nullptr ? base->profile_name : nullptr;
}

// The low 32 bits of the 8 bytes of modification information, which the file holds in the
// head unit's byte order.
extern "C" uint32_t get_phonebook_modified_info(int32_t profile_index)
{
    if (!slotValid(profile_index)) {
        tamber::logSlotError(__func__, profile_index);
        return 0;
    }
    return static_cast<uint32_t>(orglib_phonebook_data[profile_index].modified_info & 0xFFFFFFFFu);
}

extern "C" int32_t get_phonebook_count(int32_t profile_index)
{
    if (!slotValid(profile_index)) {
        tamber::logSlotError(__func__, profile_index);
        return 0;
    }
    return orglib_phonebook_data[profile_index].count;
}

extern "C" int64_t get_cs_combined_count(int32_t profile_index)
{
    return callCount(profile_index, CallList::Combined, __func__);
}

extern "C" int64_t get_cs_dial_count(int32_t profile_index)
{
    return callCount(profile_index, CallList::Dialled, __func__);
}

extern "C" int64_t get_cs_favorites_count(int32_t profile_index)
{
    return callCount(profile_index, CallList::Favorites, __func__);
}

extern "C" int64_t get_cs_missed_count(int32_t profile_index)
{
    return callCount(profile_index, CallList::Missed, __func__);
}

extern "C" int64_t get_cs_received_count(int32_t profile_index)
{
    return callCount(profile_index, CallList::Received, __func__);
}

extern "C" int64_t get_number_count(int32_t profile_index, int32_t index)
{
    const orglib_contact_t* contact = contactOf(profile_index, index, __func__);
    return contact != nullptr ? static_cast<int64_t>(contact->number_count) : -1;
}

extern "C" int64_t get_address_count(int32_t profile_index, int32_t index)
{
    const orglib_contact_t* contact = contactOf(profile_index, index, __func__);
    return contact != nullptr ? static_cast<int64_t>(contact->address_count) : -1;
}

// Accessors that answer one text field of a record, or NULL.
#define TAMBER_CONTACT_TEXT(function, field)                                                   \
    extern "C" const char* function(int32_t profile_index, int32_t index)                      \
    {                                                                                          \
        const orglib_contact_t* contact = contactOf(profile_index, index, __func__);           \
        return contact != nullptr ? contact->field : nullptr;                                  \
    }

#define TAMBER_ADDRESS_TEXT(function, field)                                                   \
    extern "C" const char* function(int32_t profile_index, int32_t index, int32_t position)    \
    {                                                                                          \
        const orglib_postal_address_t* address = addressOf(profile_index, index, position, __func__); \
        return address != nullptr ? address->field : nullptr;                                  \
    }

#define TAMBER_PHOTO_TEXT(function, field)                                                     \
    extern "C" const char* function(int32_t profile_index, int32_t index)                      \
    {                                                                                          \
        const orglib_photo_entry_t* photo = photoOf(profile_index, index, __func__);           \
        return photo != nullptr ? photo->field : nullptr;                                      \
    }

#define TAMBER_CALL_TEXT(function, list, field)                                                \
    extern "C" const char* function(int32_t profile_index, int32_t index)                      \
    {                                                                                          \
        const orglib_call_entry_t* call = callOf(profile_index, index, CallList::list, __func__); \
        return call != nullptr ? call->field : nullptr;                                        \
    }

TAMBER_CONTACT_TEXT(get_first_name, first_name)
TAMBER_CONTACT_TEXT(get_last_name, last_name)
TAMBER_CONTACT_TEXT(get_hash_code, hash_code)

extern "C" const char* get_number(int32_t profile_index, int32_t index, int32_t number_position)
{
    const orglib_phone_number_t* number = numberOf(profile_index, index, number_position, __func__);
    return number != nullptr ? number->number : nullptr;
}

extern "C" uint32_t get_number_type(int32_t profile_index, int32_t index, int32_t number_position)
{
    const orglib_phone_number_t* number = numberOf(profile_index, index, number_position, __func__);
    return number != nullptr ? number->type : 0;
}

TAMBER_ADDRESS_TEXT(get_addr_country, country)
TAMBER_ADDRESS_TEXT(get_addr_city, city)
TAMBER_ADDRESS_TEXT(get_addr_postal_code, postal_code)
TAMBER_ADDRESS_TEXT(get_addr_state, state)
TAMBER_ADDRESS_TEXT(get_addr_street, street)

extern "C" int is_photo_url(int32_t profile_index, int32_t index)
{
    const orglib_photo_entry_t* photo = photoOf(profile_index, index, __func__);
    return (photo != nullptr && photo->url[0] != '\0') ? 1 : 0;
}

TAMBER_PHOTO_TEXT(get_photo_url, url)
TAMBER_PHOTO_TEXT(get_photo_hashcode, hash_code)

TAMBER_CALL_TEXT(get_first_name_combined, Combined, first_name)
TAMBER_CALL_TEXT(get_first_name_dial, Dialled, first_name)
TAMBER_CALL_TEXT(get_first_name_favorites, Favorites, first_name)
TAMBER_CALL_TEXT(get_first_name_missed, Missed, first_name)
TAMBER_CALL_TEXT(get_first_name_received, Received, first_name)
TAMBER_CALL_TEXT(get_last_name_combined, Combined, last_name)
TAMBER_CALL_TEXT(get_last_name_dial, Dialled, last_name)
TAMBER_CALL_TEXT(get_last_name_favorites, Favorites, last_name)
TAMBER_CALL_TEXT(get_last_name_missed, Missed, last_name)
TAMBER_CALL_TEXT(get_last_name_received, Received, last_name)
TAMBER_CALL_TEXT(get_number_combined, Combined, number)
TAMBER_CALL_TEXT(get_number_dial, Dialled, number)
TAMBER_CALL_TEXT(get_number_favorites, Favorites, number)
TAMBER_CALL_TEXT(get_number_missed, Missed, number)
TAMBER_CALL_TEXT(get_number_received, Received, number)
TAMBER_CALL_TEXT(get_time_stamp_combined, Combined, time_stamp)
TAMBER_CALL_TEXT(get_time_stamp_dial, Dialled, time_stamp)
TAMBER_CALL_TEXT(get_time_stamp_favorites, Favorites, time_stamp)
TAMBER_CALL_TEXT(get_time_stamp_missed, Missed, time_stamp)
TAMBER_CALL_TEXT(get_time_stamp_received, Received, time_stamp)
