// The layouts of the profile files, pinned: the files are written by another program, so
// every size and offset the public header describes is checked here, where the library is
// compiled (the header itself stays plain C99, which has no static_assert).
#include "service/organizer/libtamber/include/tamber_profile_files.h"

#include <cstddef>

static_assert(sizeof(orglib_profile_base_t) == 72, "profile base size");
static_assert(offsetof(orglib_profile_base_t, bt_address) == 4, "address offset");
static_assert(offsetof(orglib_profile_base_t, modified_info) == 16, "profile modification offset");
static_assert(offsetof(orglib_profile_base_t, profile_name) == 24, "profile name offset");
static_assert(sizeof(orglib_phonebook_header_t) == 12, "phonebook header size");
static_assert(offsetof(orglib_phonebook_header_t, modified_info) == 4, "phonebook modification offset");
static_assert(sizeof(orglib_postal_address_t) == 640, "postal address size");
static_assert(offsetof(orglib_postal_address_t, country) == 4, "country offset");
static_assert(offsetof(orglib_postal_address_t, city) == 105, "city offset");
static_assert(offsetof(orglib_postal_address_t, postal_code) == 206, "postal code offset");
static_assert(offsetof(orglib_postal_address_t, state) == 217, "state offset");
static_assert(offsetof(orglib_postal_address_t, street) == 318, "street offset");
static_assert(sizeof(orglib_phone_number_t) == 48, "telephone number size");
static_assert(offsetof(orglib_phone_number_t, type) == 44, "number type offset");
static_assert(sizeof(orglib_contact_t) == 3576, "contact record size");
static_assert(offsetof(orglib_contact_t, address_count) == 1280, "address count offset");
static_assert(offsetof(orglib_contact_t, hash_code) == 2360, "hash code offset");
static_assert(offsetof(orglib_contact_t, first_name) == 2431, "first name offset");
static_assert(offsetof(orglib_contact_t, last_name) == 2592, "last name offset");
static_assert(offsetof(orglib_contact_t, numbers) == 2856, "numbers offset");
static_assert(offsetof(orglib_contact_t, number_count) == 3096, "number count offset");
static_assert(sizeof(orglib_photo_entry_t) == 176, "photo entry size");
static_assert(offsetof(orglib_photo_entry_t, hash_code) == 8, "photo hash offset");
static_assert(offsetof(orglib_photo_entry_t, url) == 49, "photo URL offset");
static_assert(sizeof(orglib_photo_file_t) == 880004, "photo file size");
static_assert(sizeof(orglib_call_entry_t) == 416, "call entry size");
static_assert(offsetof(orglib_call_entry_t, last_name) == 161, "call last name offset");
static_assert(offsetof(orglib_call_entry_t, number) == 322, "call number offset");
static_assert(offsetof(orglib_call_entry_t, time_stamp) == 386, "call time stamp offset");
static_assert(offsetof(orglib_callstack_t, combined_count) == 4, "combined count offset");
static_assert(offsetof(orglib_callstack_t, combined) == 8, "combined entries offset");
static_assert(offsetof(orglib_callstack_t, dialled) == 31208, "dialled list offset");
static_assert(offsetof(orglib_callstack_t, favorites) == 62416, "favourites list offset");
static_assert(offsetof(orglib_callstack_t, missed) == 93624, "missed list offset");
static_assert(offsetof(orglib_callstack_t, received) == 124832, "received list offset");
static_assert(offsetof(orglib_call_list_t, entries) == 8, "list entries offset");
static_assert(sizeof(orglib_callstack_t) == 156048, "call-list file size");

