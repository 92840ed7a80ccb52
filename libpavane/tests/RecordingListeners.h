#pragma once

// Test helper: host listeners that record what they were told, one line per call.

#include "libpavane/Sources/Core/CarPlayListeners.h"

#include <gmock/gmock.h>

#include <atomic>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

namespace pavanetest {

// What the host's listeners were told, one line per call ("onSessionStarted", "onRequestUI tel:1"),
// shared by the four recording listeners below.
class CallRecord {
public:
    void add(const std::string& call)
    {
        std::lock_guard<std::mutex> lock(mMutex);
        mCalls.push_back(call);
    }
    std::vector<std::string> calls() const
    {
        std::lock_guard<std::mutex> lock(mMutex);
        return mCalls;
    }
    bool contains(const std::string& call) const
    {
        std::lock_guard<std::mutex> lock(mMutex);
        for (const std::string& c : mCalls) {
            if (c == call) {
                return true;
            }
        }
        return false;
    }
    void clear()
    {
        std::lock_guard<std::mutex> lock(mMutex);
        mCalls.clear();
    }

private:
    // Guards mCalls: the listeners record on the receiver's threads, the test's thread reads; a leaf.
    mutable std::mutex mMutex;
    std::vector<std::string> mCalls;
};

// Matches a CallRecord that holds the call `call`; a failed check prints the calls recorded.
//   EXPECT_THAT(mRecord, pavanetest::Recorded("onSessionStarted"));
MATCHER_P(Recorded, call,
          std::string(negation ? "has no call " : "has the call ") + ::testing::PrintToString(std::string(call)))
{
    const std::vector<std::string> calls = arg.calls();
    for (const std::string& recorded : calls) {
        if (recorded == call) {
            return true;
        }
    }
    *result_listener << "whose " << calls.size() << " recorded calls are:";
    for (const std::string& recorded : calls) {
        *result_listener << "\n    " << recorded;
    }
    return false;
}

inline std::string modesText(const CarPlayModeState& m)
{
    return std::to_string(m.getScreen()) + "/" + std::to_string(m.getPermScreen()) + "/" +
           std::to_string(m.getMainAudio()) + "/" + std::to_string(m.getPermMainAudio()) + "/" +
           std::to_string(m.getPhoneCall()) + "/" + std::to_string(m.getSpeech()) + "/" +
           std::to_string(m.getSpeechMode()) + "/" + std::to_string(m.getTurnByTurn());
}

class RecordingSessionListener : public ICarPlaySessionListener {
public:
    explicit RecordingSessionListener(CallRecord& record) : mRecord(record) {}
    int onServerStarted(void*) override { return note("onServerStarted"); }
    int onServerStopped(void*) override { return note("onServerStopped"); }
    int onSessionCreated(void*) override { return note("onSessionCreated"); }
    int onSessionInitialize(void*) override { return note("onSessionInitialize", initializeAnswer.load()); }
    int onSessionStarted(void*) override { return note("onSessionStarted"); }
    int onSessionFinalized(void*) override { return note("onSessionFinalized"); }
    int onSessionFailed(void*) override { return note("onSessionFailed"); }
    int onControlClientEvent(std::shared_ptr<ICarPlayControlClient> client, int event) override
    {
        return note("onControlClientEvent " + (client ? client->getName() : std::string("null")) + " " +
                    std::to_string(event));
    }
    int onScreenSessionFailed(int reason) override { return note("onScreenSessionFailed " + std::to_string(reason)); }

    std::atomic<int> initializeAnswer{0};

private:
    int note(const std::string& call, int answer = 0)
    {
        mRecord.add(call);
        return answer;
    }
    CallRecord& mRecord;
};

class RecordingCommandListener : public ICarPlayCommandListener {
public:
    explicit RecordingCommandListener(CallRecord& record) : mRecord(record) {}
    void onModesChanged(const CarPlayModeState& modes) override { mRecord.add("onModesChanged " + modesText(modes)); }
    void onRequestUI(const std::string& url) override { mRecord.add("onRequestUI " + url); }
    void onDuckAudio(double duration, double volume) override
    {
        mRecord.add("onDuckAudio " + std::to_string(duration) + " " + std::to_string(volume));
    }
    void onUnduckAudio(double duration) override { mRecord.add("onUnduckAudio " + std::to_string(duration)); }
    void onDisableBluetooth(const std::string& id) override { mRecord.add("onDisableBluetooth " + id); }
    void onHidSetInputMode(uint32_t mode, uint32_t uid) override
    {
        mRecord.add("onHidSetInputMode " + std::to_string(mode) + " " + std::to_string(uid));
    }
    void onReserved() override {}
    void onPerformHapticFeedback(uint64_t type, uint32_t uid) override
    {
        mRecord.add("onPerformHapticFeedback " + std::to_string(type) + " " + std::to_string(uid));
    }
    void onChangeModesComplete(int status, const CarPlayModeState& modes) override
    {
        mRecord.add("onChangeModesComplete " + std::to_string(status) + " " + modesText(modes));
    }

private:
    CallRecord& mRecord;
};

class RecordingAudioListener : public ICarPlayAudioStreamListener {
public:
    explicit RecordingAudioListener(CallRecord& record) : mRecord(record) {}
    int onAudioStreamStarted(void*, void*, CarPlayStreamType type, CarPlayAudioType audioType, bool input,
                             std::shared_ptr<CarPlayAudioStreamDescription> description) override
    {
        mRecord.add("onAudioStreamStarted " + std::to_string(type) + " " + std::to_string(audioType) + " " +
                    std::to_string(input) + " " + std::to_string(description ? description->getSampleRate() : 0));
        if (whileStarted) {
            whileStarted();
        }
        return startedAnswer.load();
    }
    int onAudioStreamStopped(void*, void*, CarPlayStreamType type, CarPlayAudioType audioType, bool input) override
    {
        mRecord.add("onAudioStreamStopped " + std::to_string(type) + " " + std::to_string(audioType) + " " +
                    std::to_string(input));
        return 0;
    }
    int onAudioStreamVocoderInfo(void*, void*, uint32_t rate) override
    {
        mRecord.add("onAudioStreamVocoderInfo " + std::to_string(rate));
        return 0;
    }
    bool onCopyDeviceAvailable(void*, CarPlayStreamType type) override
    {
        mRecord.add("audio onCopyDeviceAvailable " + std::to_string(type));
        return true;
    }
    int onReportDeviceError(void*, CarPlayStreamType type, int32_t status) override
    {
        mRecord.add("audio onReportDeviceError " + std::to_string(type) + " " + std::to_string(status));
        return 0;
    }

    std::atomic<int> startedAnswer{0};
    // Runs inside onAudioStreamStarted (set before the call, on the test's thread).
    std::function<void()> whileStarted;

private:
    CallRecord& mRecord;
};

class RecordingScreenListener : public ICarPlayScreenStreamListener {
public:
    explicit RecordingScreenListener(CallRecord& record) : mRecord(record) {}
    int onScreenStreamStarted(void*, void*) override { return note("onScreenStreamStarted"); }
    int onScreenStreamPlayed(void*, void*) override { return note("onScreenStreamPlayed"); }
    int onScreenStreamStopped(void*, void*) override { return note("onScreenStreamStopped"); }
    bool onCopyDeviceAvailable(void*, CarPlayStreamType type) override
    {
        note("screen onCopyDeviceAvailable " + std::to_string(type));
        return false;
    }
    int onScreenStreamProcessData(void*, void*, uint8_t*, int length) override
    {
        return note("onScreenStreamProcessData " + std::to_string(length));
    }
    int onReportDeviceError(void*, CarPlayStreamType type, int32_t status) override
    {
        return note("screen onReportDeviceError " + std::to_string(type) + " " + std::to_string(status));
    }
    int onSurfaceCreated(void*, uint32_t) override { return 0; }
    uint32_t getWidthPixels(void*) override { return widthPixels; }
    uint32_t getHeightPixels(void*) override { return heightPixels; }
    uint32_t getWidthPhysical(void*) override { return widthPhysical; }
    uint32_t getHeightPhysical(void*) override { return heightPhysical; }
    uint32_t getReserved(void*) override { return 0; }
    std::vector<uint8_t> getTouchScreenHIDDescriptor(void*) override { return touchDescriptor; }

    // Answers of the geometry and descriptor questions (0 and empty: keep the configured ones).
    uint32_t widthPixels = 0;
    uint32_t heightPixels = 0;
    uint32_t widthPhysical = 0;
    uint32_t heightPhysical = 0;
    std::vector<uint8_t> touchDescriptor;

private:
    int note(const std::string& call)
    {
        mRecord.add(call);
        return 0;
    }
    CallRecord& mRecord;
};

} // namespace pavanetest
