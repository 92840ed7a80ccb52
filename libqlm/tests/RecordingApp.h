#pragma once
// An application's callbacks that write down what reaches them, one line per call, e.g.
// "ready 1", "connect 1234 5 0", "known dev0,dev1". Tests wait for lines.

#include <chrono>
#include <condition_variable>
#include <list>
#include <mutex>
#include <string>
#include <vector>

#include "QlmCallBackApp.h"
#include "testsupport/WaitFor.h"

namespace qlmtest {

class RecordingApp : public QlmCallBackApp {
public:
    void onRcvTARQReady(bool _isReady) override;
    void onRcvResponseConnectService(std::string _deviceId, TECHNOLOGY_e _technology, int _result) override;
    void onRcvResponseDisconnectService(std::string _deviceId, TECHNOLOGY_e _technology, int _result) override;
    void onRcvResponseRejectTechnologySelection(std::string _deviceId, int _result) override;
    void onRcvResponseRemoveDevice(std::string _deviceId, int _result) override;
    void onRcvResponseRestoreFactorySettings(int _result) override;
    void onRcvResponseSetPrioritizedDevice(int _result) override;
    void onRcvUpdateDiscoveredDevices(std::list<DEVICE>& _devices, int _value) override;
    void onRcvUpdateGetTechnologySelection(std::string _deviceId, int _value) override;
    void onRcvUpdateIncomingServiceRequestLimitExceeded(std::string _deviceId, TECHNOLOGY_e _technology,
                                                        int _value) override;
    void onRcvNoticeLinkLossToApp(std::string _deviceId, TECHNOLOGY_e _technology, int _value) override;
    void onRcvUpdateKnownDevices(std::list<DEVICE>& _devices, int _value) override;
    bool onRcvTechActiveInfo(std::vector<TECH_ACTIVE_INFO_s> _infos) override;

    // Waits until `count` lines equal `line`.
    bool waitFor(const std::string& line, std::size_t count = 1,
                 std::chrono::milliseconds limit = zorv::test::kEventLimit);
    // Waits for a line that begins with `prefix` and answers it; empty at the limit.
    std::string waitForPrefix(const std::string& prefix, std::chrono::milliseconds limit = zorv::test::kEventLimit);
    std::size_t count(const std::string& line) const;
    std::vector<std::string> lines() const;

private:
    void record(std::string line);

    mutable std::mutex mMutex;
    std::condition_variable mChanged;
    std::vector<std::string> mLines;
};

} // namespace qlmtest
