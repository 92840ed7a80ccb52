#pragma once
// The stub's callback record with every member bound to a recorder.

#include "tarq/communicator/AdapterCallbackType.h"

#include <atomic>
#include <list>
#include <mutex>
#include <string>
#include <vector>

namespace frame_test {

// The stub's callback record with every member bound to a recorder: each call is written as
// one line "<member> <arguments>" (numbers in decimal, texts as they are, records field by
// field), in call order, from whatever thread calls. The two members that answer give the
// answers set here.
class RecordingCallbacks {
public:
    RecordingCallbacks();

    AdapterCallbackType& record() { return mRecord; }

    // The lines so far, oldest first.
    std::vector<std::string> calls() const;
    // The lines so far; the record is empty afterwards.
    std::vector<std::string> take();
    std::size_t count() const;
    // The Bluetooth devices of the last member-8 call.
    std::list<DEVICE_BT> lastBtDevices() const;

    std::atomic<bool> btMax{false};
    std::atomic<bool> dataConfirmation{true};

private:
    void add(std::string line);

    AdapterCallbackType mRecord;
    mutable std::mutex mMutex;
    std::vector<std::string> mCalls;
    std::list<DEVICE_BT> mLastBtDevices;
};

// "vid=.. pid=.. pnum=.. hub=.. speed=.. class=.. serial=.. devpath=.. name=.. manufacturer=..
// type=.." of a USB record.
std::string usbText(const USB_INFO_s& info);

} // namespace frame_test
