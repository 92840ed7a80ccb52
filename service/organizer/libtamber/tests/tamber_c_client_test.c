/* The C interface as a client process uses it: written in C, linked against libtamber alone.
   The profile directory (TAMBER_PROFILE_DIR) holds, from the test that starts this program:
   slot 0 with version 0x22, address 01:02:03:04:05:06, name "Pixel", the phonebook of "Ann", a
   photo URL for her and one missed call from "Bob"; slot 1 with an all-zero address; active
   slot 0. Prints one line per failed check and exits 1 when there was any. */
#include "tamber_lib.h"

#include <pthread.h>
#include <stdio.h>
#include <string.h>

static int failures = 0;

#define CHECK(condition)                                                     \
    do {                                                                     \
        if (!(condition)) {                                                  \
            printf("FAILED %s:%d: %s\n", __FILE__, __LINE__, #condition);    \
            ++failures;                                                      \
        }                                                                    \
    } while (0)

static int same_text(const char *answer, const char *expected)
{
    return answer != NULL && strcmp(answer, expected) == 0;
}

int main(void)
{
    static const uint8_t pixel[6] = {1, 2, 3, 4, 5, 6};
    static const uint8_t zero[6] = {0};
    uint8_t mask = 0xFF;

    xor_construct(&mask, "");
    CHECK(mask == 0);

    /* Nothing loaded yet. */
    CHECK(orglib_data_profile[0] == NULL);
    CHECK(get_file_version() == 0xFFFFFFFFu);
    CHECK(get_first_name(0, 0) == NULL);

    load_profile_from_file();
    CHECK(orglib_data_profile[0] != NULL && orglib_data_profile[0]->file_version == 0x22);
    CHECK(orglib_phonebook_data[0].count == 1 && orglib_phonebook_data[0].records != NULL);
    CHECK(orglib_phonebook_photo[0] != NULL);
    CHECK(orglib_callstack[0] != NULL && orglib_callstack[0]->missed.count == 1);
    CHECK(get_file_version() == 0x22);
    CHECK(get_profile_count() == 1);
    CHECK(get_profile_index(pixel) == 0);
    CHECK(get_profile_index(zero) == 1);
    CHECK(get_profile_actived_index() == 0);
    CHECK(same_text(get_profile_name(0), "Pixel"));
    CHECK(get_phonebook_count(0) == 1);
    CHECK(same_text(get_first_name(0, 0), "Ann"));
    CHECK(same_text(get_number(0, 0, 0), "+49 30 1234"));
    CHECK(get_number(0, 0, 5) == NULL);
    CHECK(same_text(get_addr_city(0, 0, 0), "Berlin"));
    CHECK(get_addr_city(0, 0, 2) == NULL);
    CHECK(is_photo_url(0, 0) == 1);
    CHECK(get_cs_missed_count(0) == 1);
    CHECK(same_text(get_first_name_missed(0, 0), "Bob"));
    CHECK(get_cs_missed_count(1) == -1);
    CHECK(get_first_name(4, 0) == NULL);
    CHECK(get_first_name(0, 5000) == NULL);
    CHECK(get_first_name(-1, 0) == NULL);

    /* The lock is free between calls; a caller may hold it around its own reads. */
    CHECK(pthread_mutex_trylock(&g_orglib_mutex) == 0);
    pthread_mutex_unlock(&g_orglib_mutex);

    dlog_disable_module((uint64_t)1 << 21);
    dlog_enable_module((uint64_t)1 << 21);
    dlog_set_filter(0);
    dlog_boot_marker("client");

    release_data_profile();
    CHECK(orglib_data_profile[0] == NULL);
    CHECK(orglib_phonebook_data[0].records == NULL);
    CHECK(get_phonebook_count(0) == 0);
    CHECK(get_phonebook_modified_info(0) == 0x42);
    CHECK(get_profile_count() == 0);

    if (failures == 0) {
        printf("all checks passed\n");
    }
    return failures == 0 ? 0 : 1;
}
