#pragma once
// An application's confirmation of the daemon's list notices, as the client library makes it.

#include <atomic>
#include <chrono>
#include <cstddef>
#include <thread>

#include "tarq/communicator/tests/InterfaceClient.h"

namespace tarq::test {

// Confirms every list notice the client receives, as the client library does, for as long as it
// lives: the daemon holds its next notice until the applications confirmed the last one, and
// erases a client that leaves three of them unconfirmed.
class NoticeConfirmer {
public:
    NoticeConfirmer(InterfaceClient& client, const char* name)
        : mThread([this, &client, name] {
              std::size_t confirmed = 0;
              while (!mStop) {
                  std::size_t notices = 0;
                  for (const auto& received : client.signals()) {
                      notices += received.name == "noticeToApp" ? 1 : 0;
                  }
                  for (; confirmed < notices; ++confirmed) {
                      client.call("informFromApp", g_variant_new("(uss)", 0u, name, ""));
                  }
                  std::this_thread::sleep_for(std::chrono::milliseconds(10));
              }
          })
    {
    }
    ~NoticeConfirmer()
    {
        mStop = true;
        mThread.join();
    }
    NoticeConfirmer(const NoticeConfirmer&) = delete;
    NoticeConfirmer& operator=(const NoticeConfirmer&) = delete;

private:
    std::atomic<bool> mStop{false};
    std::thread mThread;
};

} // namespace tarq::test
