#pragma once
// The tests' private roots and the recording of what the service pushed or sent.

#include "qorvant/vorsk/src/base/UOutput.h"
#include "testsupport/TempDir.h"
#include "testsupport/ScopedSetting.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>

#include <mutex>
#include <string>
#include <vector>

namespace qlm::usb::test {

// What the service pushed or sent, in order.
struct Pushed {
    UOutput::Queue queue;
    unsigned long type;
    std::string bytes;
};
struct Sent {
    std::vector<unsigned short> ids;
    std::string bytes;
};

// The notifier's output as the tests see it: every push and send recorded.
class RecordingOutput : public UOutput {
public:
    void Push(Queue queue, unsigned long type, unsigned int length, const char* data) override;
    void Send(const unsigned short* ids, unsigned int count, unsigned int length, const char* data) override;

    std::vector<Pushed> pushed() const;
    std::vector<Sent> sent() const;
    // What was recorded from the given position on: a test that walks a long recording in steps
    // copies only what is new.
    std::vector<Pushed> pushedFrom(std::size_t first) const;
    std::vector<Sent> sentFrom(std::size_t first) const;
    std::size_t sentCount() const;
    // Message ids of the pushes to one queue, in order.
    std::vector<std::uint32_t> pushedIds(Queue queue) const;
    // Packets sent to one IPC id.
    std::vector<std::string> sentTo(unsigned short id) const;
    void clear();

private:
    // Guards mPushed and mSent: the service's threads record into them, the test reads them.
    mutable std::mutex mMutex;
    std::vector<Pushed> mPushed;
    std::vector<Sent> mSent;
};

// Every root the service reads or writes moved into a private directory: sysfs, /dev, the
// mount root, the data directory and the shared-memory names.
class VorskTest : public ::testing::Test {
protected:
    VorskTest();
    ~VorskTest() override;

    // Writes a file below the sysfs root (creating its directories).
    void writeSys(const std::string& path, const std::string& content);
    std::string readSys(const std::string& path) const;
    std::string sysPath(const std::string& path) const { return mSys + path; }
    // writeSys as a callable.
    std::function<void(const std::string&, const std::string&)> sysWriter()
    {
        return [this](const std::string& path, const std::string& content) { writeSys(path, content); };
    }

    zorv::test::TempDir mRoot;
    std::string mSys;
    std::string mMountParent;  // VORSK_MOUNT_ROOT
    std::string mMount;        // the service's mount root in it (made here already)
    // The settings the case gives the service (its roots above, and what a fixture or case
    // adds): put back as they were when the case ends, so that the next case meets its own.
    zorv::test::ScopedSettings mSettings;
};

template <typename Record>
Record recordFrom(const std::string& bytes)
{
    Record record{};
    EXPECT_EQ(bytes.size(), sizeof record);
    std::memcpy(&record, bytes.data(), std::min(bytes.size(), sizeof record));
    return record;
}

} // namespace qlm::usb::test
