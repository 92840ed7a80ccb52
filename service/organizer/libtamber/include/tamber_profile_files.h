/* Layouts of the Bluetooth user-profile files that the Bluetooth application of the head unit
   writes and libtamber reads. Plain C, so that any process can use it.

   The Bluetooth application keeps up to ORGLIB_PROFILE_SLOTS paired phones (profile slots 0 to
   3). Per slot it writes a profile base, the downloaded phonebook, the references of the
   contacts' photos and the call lists, each in a file named "<directory><base name>_<slot>";
   the active slot is one file without a slot suffix. Numbers are in the head unit's byte order;
   texts are byte strings that end with a NUL byte inside their field. The phonebook data and
   call-list files are scrambled: every byte is the plain byte XOR a one-byte mask, the XOR of
   all bytes of a key phrase that the writer and the reader share. */
#ifndef TAMBER_PROFILE_FILES_H
#define TAMBER_PROFILE_FILES_H

#include <stddef.h>
#include <stdint.h>

#define ORGLIB_PROFILE_SLOTS 4
/* Contact records and photo entries are addressed by an index below this. */
#define ORGLIB_MAX_ENTRIES 5000
#define ORGLIB_NUMBERS_PER_CONTACT 5
#define ORGLIB_ADDRESSES_PER_CONTACT 2
#define ORGLIB_CALLS_PER_LIST 75

/* File names below the profile directory (setting TAMBER_PROFILE_DIR, default "/zorv/bt/"). */
#define ORGLIB_FILE_PROFILE_BASE "user_profile_base"
#define ORGLIB_FILE_PHONEBOOK_DATA "user_profile_phonebook_data"
#define ORGLIB_FILE_PHONEBOOK_PHOTO "user_profile_phonebook_photo"
#define ORGLIB_FILE_CALLSTACK "user_profile_callstack"
#define ORGLIB_FILE_ACTIVE_INDEX "user_profile_active_index"
/* A whole file name, directory and slot suffix included, is at most this long. */
#define ORGLIB_FILE_NAME_MAX 127

/* Profile base: exactly 72 bytes, not scrambled. An address of six zero bytes marks an empty
   slot. */
typedef struct orglib_profile_base {
    uint32_t file_version;
    uint8_t bt_address[6];
    uint8_t reserved_10[6];
    uint32_t modified_info;
    uint8_t reserved_20[4];
    char profile_name[48];
} orglib_profile_base_t;

/* Head of the phonebook data file: the count, then 8 bytes of modification information (its low
   32 bits first), then `count` contact records. */
typedef struct orglib_phonebook_header {
    int32_t count;
    uint8_t modified_info[8];
} orglib_phonebook_header_t;

typedef struct orglib_postal_address {
    uint8_t reserved_0[4];
    char country[101];
    char city[101];
    char postal_code[11];
    char state[101];
    char street[322];
} orglib_postal_address_t;

typedef struct orglib_phone_number {
    char number[44];
    uint32_t type; /* the writer's number type, passed through */
} orglib_phone_number_t;

typedef struct orglib_contact {
    orglib_postal_address_t addresses[ORGLIB_ADDRESSES_PER_CONTACT];
    uint32_t address_count;
    uint8_t reserved_1284[1076];
    char hash_code[71];
    char first_name[161];
    char last_name[264];
    orglib_phone_number_t numbers[ORGLIB_NUMBERS_PER_CONTACT];
    uint32_t number_count;
    uint8_t reserved_3100[476];
} orglib_contact_t;

/* Photo entry of the contact at the same index; a URL whose first byte is 0 means no photo. */
typedef struct orglib_photo_entry {
    uint8_t reserved_0[8];
    char hash_code[41];
    char url[127];
} orglib_photo_entry_t;

/* Phonebook photo file: exactly 880004 bytes, not scrambled. */
typedef struct orglib_photo_file {
    orglib_photo_entry_t entries[ORGLIB_MAX_ENTRIES];
    uint8_t reserved_end[4];
} orglib_photo_file_t;

typedef struct orglib_call_entry {
    char first_name[161];
    char last_name[161];
    char number[64];
    char time_stamp[30]; /* the writer's format, passed through */
} orglib_call_entry_t;

typedef struct orglib_call_list {
    uint32_t count;
    uint8_t reserved_4[4];
    orglib_call_entry_t entries[ORGLIB_CALLS_PER_LIST];
} orglib_call_list_t;

/* Call-list file: exactly 156048 bytes, scrambled. The combined list has its count after 4
   unread bytes; the other four lists start with theirs. */
typedef struct orglib_callstack {
    uint8_t reserved_0[4];
    uint32_t combined_count;
    orglib_call_entry_t combined[ORGLIB_CALLS_PER_LIST];
    orglib_call_list_t dialled;
    orglib_call_list_t favorites;
    orglib_call_list_t missed;
    orglib_call_list_t received;
    uint8_t reserved_end[8];
} orglib_callstack_t;

#endif /* TAMBER_PROFILE_FILES_H */
