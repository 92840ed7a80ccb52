// tamber_write_sample_profile DIRECTORY: writes the example's phone into profile slot 0 of the
// directory (base, phonebook of one contact, empty photo and call-list files, active slot 0),
// scrambled with TAMBER_KEY_PHRASE or its default.
#include "service/organizer/libtamber/tests/ProfileFixtureWriter.h"

#include <cstdio>
#include <cstdlib>
#include <exception>

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s DIRECTORY\n", argv[0]);
        return 2;
    }
    try {
        const char* phrase = std::getenv("TAMBER_KEY_PHRASE");
        tamber::test::ProfileFixtureWriter writer(argv[1], (phrase != nullptr && *phrase != '\0')
                                                                ? phrase
                                                                : tamber::test::kWriterKeyPhrase);
        writer.writeBase(0, tamber::test::pixelBase());
        writer.writePhonebook(0, tamber::test::annPhonebook());
        writer.writePhotos(0, {});
        writer.writeCallLists(0, {});
        writer.writeActiveIndex(0);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
    return 0;
}
