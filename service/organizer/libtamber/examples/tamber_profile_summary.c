/* tamber_profile_summary [ADDRESS]: what libtamber reads from the profile directory
   (TAMBER_PROFILE_DIR), as a client process of the library would read it. ADDRESS (six
   hexadecimal bytes, "01:02:03:04:05:06") is looked up among the slots; without it, slot 0's
   own address is. */
#include "tamber_lib.h"

#include <inttypes.h>
#include <stdio.h>

static int parse_address(const char *text, uint8_t address[6])
{
    unsigned int b[6];
    char end;
    if (sscanf(text, "%2x:%2x:%2x:%2x:%2x:%2x%c", &b[0], &b[1], &b[2], &b[3], &b[4], &b[5], &end) != 6) {
        return 0;
    }
    for (int i = 0; i < 6; ++i) {
        address[i] = (uint8_t)b[i];
    }
    return 1;
}

int main(int argc, char **argv)
{
    uint8_t wanted[6];
    const uint8_t *address = NULL;
    if (argc > 1) {
        if (!parse_address(argv[1], wanted)) {
            fprintf(stderr, "usage: %s [ADDRESS as 01:02:03:04:05:06]\n", argv[0]);
            return 2;
        }
        address = wanted;
    }

    load_profile_from_file();
    if (address == NULL) {
        address = get_btaddress(0);
    }
    const char *first_name = get_first_name(0, 0);
    printf("active index %" PRId32 "\n", get_profile_actived_index());
    printf("file version 0x%" PRIX32 "\n", get_file_version());
    printf("profile count %" PRId32 "\n", get_profile_count());
    printf("profile index %" PRId32 "\n", get_profile_index(address));
    printf("phonebook count %" PRId32 "\n", get_phonebook_count(0));
    printf("first name %s\n", first_name != NULL ? first_name : "(none)");
    printf("missed count %" PRId64 "\n", get_cs_missed_count(0));
    release_data_profile();
    return 0;
}
