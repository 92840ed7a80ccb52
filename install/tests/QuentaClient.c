/* A client of the installed Bluetooth library, built with what pkg-config gives for libquenta:
 * reads the library's default settings, which needs no controller. */
#include <quenta/quenta.h>

#include <stdio.h>

int main(void)
{
    QUENTA_Settings settings;
    if (QUENTA_GetDefaultSettings(&settings) != QJSTATUS_OK) {
        fprintf(stderr, "quenta client: no default settings\n");
        return 1;
    }
    printf("quenta client: default settings read, default store %u\n", (unsigned)settings.defaultStore);
    return 0;
}
