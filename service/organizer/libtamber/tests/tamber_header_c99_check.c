/* The public headers as a strict C99 client sees them (-std=c99 -pedantic, warnings as
   errors): plain C with no later feature. The file images' sizes are checked in the C99 form
   (an array of negative size does not compile), so that a C compiler agrees with the library
   on the layouts. */
#include "tamber_lib.h"
#include "tamber_profile_files.h"

typedef char tamber_base_size_check[sizeof(orglib_profile_base_t) == 72 ? 1 : -1];
typedef char tamber_header_size_check[sizeof(orglib_phonebook_header_t) == 12 ? 1 : -1];
typedef char tamber_contact_size_check[sizeof(orglib_contact_t) == 3576 ? 1 : -1];
typedef char tamber_photo_size_check[sizeof(orglib_photo_file_t) == 880004 ? 1 : -1];
typedef char tamber_callstack_size_check[sizeof(orglib_callstack_t) == 156048 ? 1 : -1];

int tamber_header_c99_check(void)
{
    return ORGLIB_PROFILE_SLOTS;
}
