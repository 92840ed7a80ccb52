#pragma once
// A setting (an environment variable) given a value for one test and put back as it was when
// the test ends, so that a shortened time-out or a chosen group never reaches the tests that run
// after it in the same process.

#include <cstdlib>
#include <string>

namespace zorv::test {

class ScopedSetting {
public:
    // A null value leaves the setting unset for the test.
    ScopedSetting(const char* name, const char* value) : mName(name)
    {
        if (const char* previous = std::getenv(name)) {
            mWasSet = true;
            mPrevious = previous;
        }
        if (value == nullptr) {
            unsetenv(name);
        } else {
            setenv(name, value, 1);
        }
    }

    ~ScopedSetting()
    {
        if (mWasSet) {
            setenv(mName.c_str(), mPrevious.c_str(), 1);
        } else {
            unsetenv(mName.c_str());
        }
    }

    ScopedSetting(const ScopedSetting&) = delete;
    ScopedSetting& operator=(const ScopedSetting&) = delete;

private:
    std::string mName;
    bool mWasSet = false;
    std::string mPrevious;
};

} // namespace zorv::test
