#pragma once

// The head unit's phone and audio-management services of a test program: one double each for
// the whole program, since the service takes its clients once per process. The settings point
// the clients at them before the first client is made.

#include "selkra/tests/AudioManagementDouble.h"
#include "selkra/tests/PhoneServiceDouble.h"

#include <cstdlib>
#include <string>

namespace selkra::test {

// Each double lives until the program's end, as the clients it serves, and is destroyed by a
// handler registered as it is made. That handler runs before the static objects of Poco made
// before it (its memory pools, which the doubles' server threads use) are destroyed, so no
// server thread is left running into them.
inline PhoneServiceDouble& phoneService()
{
    static PhoneServiceDouble* phone = [] {
        auto* made = new PhoneServiceDouble();
        std::atexit([] { delete &phoneService(); });
        return made;
    }();
    return *phone;
}

inline AudioManagementDouble& audioService()
{
    static AudioManagementDouble* audio = [] {
        auto* made = new AudioManagementDouble();
        ::setenv("SELKRA_AUDIO_HOST", made->host().c_str(), 1);
        ::setenv("SELKRA_AUDIO_PORT", std::to_string(made->port()).c_str(), 1);
        std::atexit([] { delete &audioService(); });
        return made;
    }();
    return *audio;
}

} // namespace selkra::test
