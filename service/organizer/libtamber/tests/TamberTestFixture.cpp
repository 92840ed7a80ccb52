#include "service/organizer/libtamber/tests/TamberTestFixture.h"

#include "tamber_lib.h"

#include <cstdlib>

namespace tamber::test {

void TamberTest::SetUp()
{
    ::setenv("TAMBER_PROFILE_DIR", mDir.path().c_str(), 1);
    ::unsetenv("TAMBER_KEY_PHRASE");
    ::unsetenv("TAMBER_PHONEBOOK_MAX_BYTES");
}

void TamberTest::TearDown()
{
    release_data_profile();
    for (int slot = 0; slot < ORGLIB_PROFILE_SLOTS; ++slot) {
        orglib_phonebook_data[slot].modified_info = 0;
    }
    dlog_set_filter(0);
    ::unsetenv("TAMBER_PROFILE_DIR");
    ::unsetenv("TAMBER_KEY_PHRASE");
    ::unsetenv("TAMBER_PHONEBOOK_MAX_BYTES");
}

std::vector<std::string> TamberTest::errorLines() const
{
    std::vector<std::string> errors;
    for (const plumex::LogLine& line : mLog.lines()) {
        if (line.level == 192) {
            errors.push_back(line.text);
        }
    }
    return errors;
}

} // namespace tamber::test
