/* libtamber: read-only access to the Bluetooth user-profile files (profile base, phonebook,
   photo references, call lists) that the Bluetooth application of the head unit writes. Plain
   C; file layouts in tamber_profile_files.h.

   Settings (environment, read at every load; unset or empty gives the default):
     TAMBER_PROFILE_DIR  directory of the files, default "/zorv/bt/"
     TAMBER_KEY_PHRASE   the phrase the files are scrambled with, shared with their writer;
                         default "amber fox rivers". Neither it nor its mask is ever logged.
     TAMBER_PHONEBOOK_MAX_BYTES  the largest phonebook data file that is read (decimal bytes),
                         default 67108864; a larger one is refused with an error line.

   Only regular files are read: a directory, named pipe or device under a file's name is
   refused with an error line, and the rest of the slot is read as usual.

   Threads: load_profile_from_file and release_data_profile hold g_orglib_mutex, so they never
   overlap each other. The accessors take no lock: a caller must not call an accessor, or read
   the data objects, while another thread loads or releases. A pointer an accessor answered is
   valid until release_data_profile, or until a later load replaces that slot's data.

   Slots (profile_index) are 0 to 3, entry indexes 0 to 4999; any other value, negative ones
   included, makes an accessor log an error line and answer its failure value. */
#ifndef TAMBER_LIB_H
#define TAMBER_LIB_H

#include "tamber_profile_files.h"

#include <pthread.h>
#include <stdint.h>
#include <sys/types.h>

#ifdef __cplusplus
extern "C" {
#endif

/* The loaded phonebook of one slot: the count, the modification information and the records of
   the last phonebook file that was taken whole. A file that is refused (its size does not match
   its count, it is cut, or it changed while it was read) changes nothing, so the count is
   always the number of records present. */
typedef struct orglib_phonebook {
    int32_t count;
    uint64_t modified_info;
    orglib_contact_t *records;
} orglib_phonebook_t;

/* Library state, per slot. NULL where nothing is loaded. */
extern orglib_profile_base_t *orglib_data_profile[ORGLIB_PROFILE_SLOTS];
extern orglib_phonebook_t orglib_phonebook_data[ORGLIB_PROFILE_SLOTS];
extern orglib_photo_file_t *orglib_phonebook_photo[ORGLIB_PROFILE_SLOTS];
/* Unscrambled. */
extern orglib_callstack_t *orglib_callstack[ORGLIB_PROFILE_SLOTS];
/* Held for the whole of a load and of a release. */
extern pthread_mutex_t g_orglib_mutex;

/* Reads the files of every slot. A file is taken only when it has its exact size, was read
   whole and did not change while it was read; data it replaces is freed. A slot whose files are
   missing or broken keeps what an earlier load gave it. Every text field is ended inside its
   field. A writer must write a new file and rename it into place: a change made in place within
   the file system's time granularity, without a change of size, cannot be told from a whole
   file. */
void load_profile_from_file(void);
/* Frees everything loaded; each phonebook count becomes 0 (its modification information stays). */
void release_data_profile(void);

/* Phonebook operations of the loader; no locking of their own. */
void init_data_profile_phonebook(int32_t profile_index);
void reset_user_data_profile_phonebook(int32_t profile_index);
/* Takes an unscrambled phonebook data image: 1 when its records were taken (they replace the
   slot's phonebook), else 0 (the slot keeps what it had). */
int read_user_data_profile_phonebook_from_byte(int32_t profile_index, const uint8_t *data, int64_t size);

/* Stores in *mask the XOR of all bytes of the phrase (0 for an empty phrase). */
void xor_construct(uint8_t *mask, const char *phrase);
/* Reads up to `size` bytes from `fd` and stores each, XOR the mask, into `destination`.
   Answers the number of bytes read and stored (only those are stored), -1 when reading failed
   and -2 when no buffer could be allocated. */
ssize_t xor_read(uint8_t mask, int fd, void *destination, size_t size);

/* Whole-library queries; they log nothing. */
uint32_t get_file_version(void); /* slot 0's, 0xFFFFFFFF when slot 0 has no base */
int32_t get_profile_count(void); /* loaded slots whose address is not six zero bytes */
int32_t get_profile_index(const uint8_t *bt_address); /* first slot with that address, or -1 */
int32_t get_profile_actived_index(void); /* from the active-slot file, -1 when unreadable */
int is_valid_profile_index(uint32_t profile_index);
int is_valid_profile_n_index(uint32_t profile_index, uint32_t index);

/* Profile base; failure -1 or NULL. */
int64_t get_profile_modified_info(int32_t profile_index);
const uint8_t *get_btaddress(int32_t profile_index); /* 6 bytes */
const char *get_profile_name(int32_t profile_index);

/* Phonebook of a slot: also when no records are loaded; 0 for an invalid slot only. */
uint32_t get_phonebook_modified_info(int32_t profile_index);
int32_t get_phonebook_count(int32_t profile_index);

/* Entry counts of the call lists; -1 when the slot has none. */
int64_t get_cs_combined_count(int32_t profile_index);
int64_t get_cs_dial_count(int32_t profile_index);
int64_t get_cs_favorites_count(int32_t profile_index);
int64_t get_cs_missed_count(int32_t profile_index);
int64_t get_cs_received_count(int32_t profile_index);

/* Contact records: the index must be below the slot's phonebook count. Failure -1, 0 or NULL. */
int64_t get_number_count(int32_t profile_index, int32_t index);
int64_t get_address_count(int32_t profile_index, int32_t index);
const char *get_first_name(int32_t profile_index, int32_t index);
const char *get_last_name(int32_t profile_index, int32_t index);
const char *get_hash_code(int32_t profile_index, int32_t index);
/* number_position 0 to 4 */
const char *get_number(int32_t profile_index, int32_t index, int32_t number_position);
uint32_t get_number_type(int32_t profile_index, int32_t index, int32_t number_position);
/* address_position 0 or 1 */
const char *get_addr_country(int32_t profile_index, int32_t index, int32_t address_position);
const char *get_addr_city(int32_t profile_index, int32_t index, int32_t address_position);
const char *get_addr_postal_code(int32_t profile_index, int32_t index, int32_t address_position);
const char *get_addr_state(int32_t profile_index, int32_t index, int32_t address_position);
const char *get_addr_street(int32_t profile_index, int32_t index, int32_t address_position);

/* Photo references of the contact at the same index. */
int is_photo_url(int32_t profile_index, int32_t index);
const char *get_photo_url(int32_t profile_index, int32_t index);
const char *get_photo_hashcode(int32_t profile_index, int32_t index);

/* Call entries: the index must be below the list's count and below 75. */
const char *get_first_name_combined(int32_t profile_index, int32_t index);
const char *get_first_name_dial(int32_t profile_index, int32_t index);
const char *get_first_name_favorites(int32_t profile_index, int32_t index);
const char *get_first_name_missed(int32_t profile_index, int32_t index);
const char *get_first_name_received(int32_t profile_index, int32_t index);
const char *get_last_name_combined(int32_t profile_index, int32_t index);
const char *get_last_name_dial(int32_t profile_index, int32_t index);
const char *get_last_name_favorites(int32_t profile_index, int32_t index);
const char *get_last_name_missed(int32_t profile_index, int32_t index);
const char *get_last_name_received(int32_t profile_index, int32_t index);
const char *get_number_combined(int32_t profile_index, int32_t index);
const char *get_number_dial(int32_t profile_index, int32_t index);
const char *get_number_favorites(int32_t profile_index, int32_t index);
const char *get_number_missed(int32_t profile_index, int32_t index);
const char *get_number_received(int32_t profile_index, int32_t index);
const char *get_time_stamp_combined(int32_t profile_index, int32_t index);
const char *get_time_stamp_dial(int32_t profile_index, int32_t index);
const char *get_time_stamp_favorites(int32_t profile_index, int32_t index);
const char *get_time_stamp_missed(int32_t profile_index, int32_t index);
const char *get_time_stamp_received(int32_t profile_index, int32_t index);

/* Log filter. Module bits: 4 "UTIL" (xor_read), 21 "ORGLIB" (everything else). A line is
   written when its module's bit is clear. */
void dlog_set_filter(uint64_t disabled_modules); /* replaces the mask */
void dlog_disable_module(uint64_t modules);      /* sets the given bits */
void dlog_enable_module(uint64_t modules);       /* clears them */
void dlog_boot_marker(const char *marker);       /* accepted and ignored */

#ifdef __cplusplus
}
#endif

#endif /* TAMBER_LIB_H */
