// Tests of RecordingApp.
#include "libqlm/tests/RecordingApp.h"

#include <algorithm>

#include "common/DeviceText.h"

namespace qlmtest {

namespace {

std::string idsOf(const std::list<DEVICE>& devices)
{
    std::string ids;
    for (const DEVICE& device : devices) {
        ids += (ids.empty() ? "" : ",") + readBoundedText(device.mAttribute[ATTR_UNIQUE_ID]);
    }
    return ids;
}

} // namespace

void RecordingApp::onRcvTARQReady(bool _isReady) { record("ready " + std::to_string(_isReady)); }

void RecordingApp::onRcvResponseConnectService(std::string _deviceId, TECHNOLOGY_e _technology, int _result)
{
    record("connect " + _deviceId + " " + std::to_string(_technology) + " " + std::to_string(_result));
}

void RecordingApp::onRcvResponseDisconnectService(std::string _deviceId, TECHNOLOGY_e _technology, int _result)
{
    record("disconnect " + _deviceId + " " + std::to_string(_technology) + " " + std::to_string(_result));
}

void RecordingApp::onRcvResponseRejectTechnologySelection(std::string _deviceId, int _result)
{
    record("reject " + _deviceId + " " + std::to_string(_result));
}

void RecordingApp::onRcvResponseRemoveDevice(std::string _deviceId, int _result)
{
    record("remove " + _deviceId + " " + std::to_string(_result));
}

void RecordingApp::onRcvResponseRestoreFactorySettings(int _result)
{
    record("factory " + std::to_string(_result));
}

void RecordingApp::onRcvResponseSetPrioritizedDevice(int _result) { record("prioritized " + std::to_string(_result)); }

void RecordingApp::onRcvUpdateDiscoveredDevices(std::list<DEVICE>& _devices, int _value)
{
    record("discovered " + idsOf(_devices) + " " + std::to_string(_value));
}

void RecordingApp::onRcvUpdateGetTechnologySelection(std::string _deviceId, int _value)
{
    record("selection " + _deviceId + " " + std::to_string(_value));
}

void RecordingApp::onRcvUpdateIncomingServiceRequestLimitExceeded(std::string _deviceId, TECHNOLOGY_e _technology,
                                                                  int _value)
{
    record("limit " + _deviceId + " " + std::to_string(_technology) + " " + std::to_string(_value));
}

void RecordingApp::onRcvNoticeLinkLossToApp(std::string _deviceId, TECHNOLOGY_e _technology, int _value)
{
    record("linkloss " + _deviceId + " " + std::to_string(_technology) + " " + std::to_string(_value));
}

void RecordingApp::onRcvUpdateKnownDevices(std::list<DEVICE>& _devices, int _value)
{
    record("known " + idsOf(_devices) + " " + std::to_string(_value));
}

bool RecordingApp::onRcvTechActiveInfo(std::vector<TECH_ACTIVE_INFO_s> _infos)
{
    std::string text = "active";
    for (const TECH_ACTIVE_INFO_s& info : _infos) {
        text += " " + std::to_string(info.mTechnology) + ":" + std::to_string(info.mActive);
    }
    record(text);
    return true;
}

bool RecordingApp::waitFor(const std::string& line, std::size_t count, std::chrono::milliseconds limit)
{
    std::unique_lock<std::mutex> lock(mMutex);
    return mChanged.wait_for(lock, limit, [&] {
        return static_cast<std::size_t>(std::count(mLines.begin(), mLines.end(), line)) >= count;
    });
}

std::string RecordingApp::waitForPrefix(const std::string& prefix, std::chrono::milliseconds limit)
{
    std::unique_lock<std::mutex> lock(mMutex);
    std::string found;
    mChanged.wait_for(lock, limit, [&] {
        for (const std::string& line : mLines) {
            if (line.compare(0, prefix.size(), prefix) == 0) {
                found = line;
                return true;
            }
        }
        return false;
    });
    return found;
}

std::size_t RecordingApp::count(const std::string& line) const
{
    std::lock_guard<std::mutex> lock(mMutex);
    return static_cast<std::size_t>(std::count(mLines.begin(), mLines.end(), line));
}

std::vector<std::string> RecordingApp::lines() const
{
    std::lock_guard<std::mutex> lock(mMutex);
    return mLines;
}

void RecordingApp::record(std::string line)
{
    {
        std::lock_guard<std::mutex> lock(mMutex);
        mLines.push_back(std::move(line));
    }
    mChanged.notify_all();
}

} // namespace qlmtest
