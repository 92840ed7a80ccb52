#pragma once

#include "testsupport/ScopedSetting.h"
#include "testsupport/TempDir.h"
#include "testsupport/WaitFor.h"

#include <chrono>
#include <string>
#include <vector>

namespace zorv::test {

// Receives the systemd notifications ("READY=1", ...) of the processes started while it lives:
// it binds a datagram socket and points NOTIFY_SOCKET at it; when it ends, NOTIFY_SOCKET is as it
// was before (a listener of the case inside a listener of the suite leaves the suite's in place).
class NotifySocketListener {
public:
    NotifySocketListener();
    ~NotifySocketListener();
    NotifySocketListener(const NotifySocketListener&) = delete;
    NotifySocketListener& operator=(const NotifySocketListener&) = delete;

    const std::string& path() const { return mPath; }
    // Waits until a message holding the text has arrived; true when one has.
    bool waitFor(const std::string& text, std::chrono::milliseconds limit = kEventLimit);
    // Every message received so far (reads what is pending first).
    std::vector<std::string> messages();
    // Number of messages received so far that hold the text.
    std::size_t count(const std::string& text);

private:
    void receivePending(int timeoutMs);

    TempDir mDir;
    std::string mPath;
    int mFd = -1;
    std::vector<std::string> mMessages;
    ScopedSettings mSettings;
};

} // namespace zorv::test
