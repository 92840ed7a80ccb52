#pragma once

// The host's requests to the phone. The four that change the phone's state run one at a time
// on the serial queue "SendCommandReadyQueue" while their callers wait, so that a request held
// by the command gate at the start of a session holds those behind it.

#include "libpavane/Sources/Core/ICarPlayCommand.h"
#include "platform/airplay/Dispatch.h"

#include <atomic>
#include <cstdint>
#include <functional>

class CarPlayCommandImp : public ICarPlayCommand {
public:
    CarPlayCommandImp();
    ~CarPlayCommandImp() override;
    CarPlayCommandImp(const CarPlayCommandImp&) = delete;
    CarPlayCommandImp& operator=(const CarPlayCommandImp&) = delete;

    int32_t changeModes(const CarPlayModeChanges& changes) override;
    int32_t forceKeyFrame(const std::string& tag) override;
    int32_t sendHidReport(uint32_t deviceUID, const uint8_t& report, uint32_t size) override;
    int32_t setNightMode(const std::string& tag, bool night) override;
    int32_t setLimitedUI(const std::string& tag, bool limited) override;
    int32_t setRightHandDrive(bool rightHandDrive) override;
    int32_t requestUI(const std::string& tag, const std::string& url) override;
    int32_t requestSiri(CarPlaySiriAction action) override;
    int32_t updateVehicleInformation(const CarPlayVehicleInformation& information) override;

    static int CONVERT_ERROR(int status) { return status == 0 ? 0 : -1; }

private:
    // Runs `internal` on the queue under the sequence number of the call; -1 without a queue.
    int32_t runQueued(const char* name, const std::function<OSStatus()>& internal);

    DispatchQueueRef mSendCommandReadyQueue;
    std::atomic<uint32_t> mSequence{0};
};
