#pragma once
// A setting (an environment variable) given a value for one test and put back as it was when
// the test ends, so that a shortened time-out or a chosen group never reaches the tests that run
// after it in the same process.

#include <cstdlib>
#include <forward_list>
#include <string>

namespace zorv::test {

class ScopedSetting {
public:
    // A null value leaves the setting unset for the test.
    ScopedSetting(const char* name, const char* value) : ScopedSetting(name)
    {
        if (value == nullptr) {
            unsetenv(name);
        } else {
            setenv(name, value, 1);
        }
    }

    // Changes nothing now, and puts back the value the setting has now when the scope ends: for a
    // setting that the code under test changes for its process.
    explicit ScopedSetting(const char* name) : mName(name)
    {
        if (const char* previous = std::getenv(name)) {
            mWasSet = true;
            mPrevious = previous;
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

// Settings a fixture gives values in its SetUp (or a test as it goes), each put back as it was
// when the collection ends, the last one set first: a fixture member, so that they hold for the
// test and end with it.
class ScopedSettings {
public:
    ScopedSettings() = default;
    ~ScopedSettings()
    {
        while (!mSettings.empty()) {
            mSettings.pop_front();
        }
    }
    ScopedSettings(const ScopedSettings&) = delete;
    ScopedSettings& operator=(const ScopedSettings&) = delete;

    // A null value leaves the setting unset until the collection ends.
    void set(const char* name, const char* value) { mSettings.emplace_front(name, value); }
    void set(const char* name, const std::string& value) { set(name, value.c_str()); }
    // Changes nothing now; the setting's value of now comes back when the collection ends.
    void keep(const char* name) { mSettings.emplace_front(name); }

private:
    // Ended front to back: the latest first, so that a setting set twice gets its first
    // previous value back.
    std::forward_list<ScopedSetting> mSettings;
};

} // namespace zorv::test
