#pragma once

// The head unit's phone and audio-management services of a test program: one double each for
// the whole program, since the service takes its clients once per process. The settings point
// the clients at them before the first client is made.

#include "selkra/tests/AudioManagementDouble.h"
#include "selkra/tests/PhoneServiceDouble.h"

#include <cstdlib>
#include <string>

namespace selkra::test {

inline PhoneServiceDouble& phoneService()
{
    static PhoneServiceDouble phone;
    return phone;
}

inline AudioManagementDouble& audioService()
{
    static AudioManagementDouble* audio = [] {
        auto* made = new AudioManagementDouble();
        ::setenv("SELKRA_AUDIO_HOST", made->host().c_str(), 1);
        ::setenv("SELKRA_AUDIO_PORT", std::to_string(made->port()).c_str(), 1);
        return made;
    }();
    return *audio;
}

} // namespace selkra::test
