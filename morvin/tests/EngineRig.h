#pragma once

// Test helper: the engine on a data folder and a scripted USB bus, with recording listeners.

#include "morvin/API/kastrel_api.h"
#include "morvin/impl/ConnectManager.h"
#include "morvin/impl/DeviceManager.h"
#include "morvin/impl/PropertyPool.h"
#include "morvin/impl/SessionMedia.h"
#include "morvin/impl/SystemRunState.h"
#include "morvin/impl/usb/UsbManager.h"
#include "morvin/tests/ManualClock.h"
#include "morvin/tests/ScriptedUsb.h"
#include "platform/hicarsdk/Phone.h"
#include "testsupport/TempDir.h"

#include <cstdlib>
#include <fstream>
#include <memory>
#include <mutex>
#include <string>
#include <sys/stat.h>
#include <vector>

namespace morvin::test {

// Records what is said to it as lines "name(arguments)".
class CallLog {
public:
    void add(const std::string& line)
    {
        std::lock_guard<std::mutex> lock(mMutex);
        mLines.push_back(line);
    }
    std::vector<std::string> lines()
    {
        std::lock_guard<std::mutex> lock(mMutex);
        return mLines;
    }
    void clear()
    {
        std::lock_guard<std::mutex> lock(mMutex);
        mLines.clear();
    }

private:
    // Guards mLines: the engine's threads record, the test's thread reads; a leaf.
    std::mutex mMutex;
    std::vector<std::string> mLines;
};

inline std::string call(const char* name, std::initializer_list<long long> arguments = {})
{
    std::string line = std::string(name) + "(";
    bool first = true;
    for (long long argument : arguments) {
        line += (first ? "" : ",") + std::to_string(argument);
        first = false;
    }
    return line + ")";
}

// The session's audio and video part as the engine asks it.
class RecordingMedia : public HiCarSessionMedia {
public:
    void audioFocusChange(int focus) override { log.add(call("audioFocusChange", {focus})); }
    void audioFocusResponse(const std::string& id, bool granted, int stream) override
    {
        log.add("audioFocusResponse(" + id + "," + std::to_string(granted) + "," + std::to_string(stream) + ")");
    }
    void onMicStateChanged(int channel, bool on) override { log.add(call("onMicStateChanged", {channel, on})); }
    void onAudioChannelChanged(int stream, bool open) override { log.add(call("onAudioChannelChanged", {stream, open})); }
    void onAudioPromptOpen() override { log.add(call("onAudioPromptOpen")); }
    void onAudioPromptClose() override { log.add(call("onAudioPromptClose")); }
    void setMuteState() override { log.add(call("setMuteState")); }
    void setAudioFocus(int focus) override { log.add(call("setAudioFocus", {focus})); }
    void requestAudioFocus(int stream, int focus, bool delayed) override
    {
        log.add(call("requestAudioFocus", {stream, focus, delayed}));
    }
    void releaseAudioSource() override { log.add(call("releaseAudioSource")); }
    void releaseVideo() override { log.add(call("releaseVideo")); }
    void configVideo(const screenProperty& property) override
    {
        log.add(call("configVideo", {property.surfaceId, property.screenWidth, property.screenHeight}));
    }
    void startProjection() override { log.add(call("startProjection")); }
    void pauseProjection() override { log.add(call("pauseProjection")); }
    int channelStatus() override { return status; }

    CallLog log;
    int status = 0;
};

// The HiCar service's listener: each call as one line.
class RecordingListener : public HiCar_CarListener {
public:
    void HiCarNcmIPInfoNotify(std::string ip, unsigned short port) override
    {
        log.add("HiCarNcmIPInfoNotify(" + ip + "," + std::to_string(port) + ")");
    }
    void HiCarConnectStateChanged(HiCar_ConnectState state) override { log.add(call("HiCarConnectStateChanged", {state})); }
    void HiCarDisconnectReason(HiCar_DisconnectReason reason) override { log.add(call("HiCarDisconnectReason", {reason})); }
    void HiCarProjectionStateChanged(HiCar_DeviceProjection state) override
    {
        log.add(call("HiCarProjectionStateChanged", {state}));
    }
    void HiCarCallStateChanged(HiCar_CallState state) override { log.add(call("HiCarCallStateChanged", {state})); }
    void HiCarNaviStateChanged(HiCar_NavFocus focus) override { log.add(call("HiCarNaviStateChanged", {focus})); }
    void HiCarVoiceStateChanged(HiCar_VoiceState state) override { log.add(call("HiCarVoiceStateChanged", {state})); }
    void HiCarRequestAudioFocus(std::string id, HiCar_AudioStreamType stream, HiCar_AudioFocus focus) override
    {
        log.add("HiCarRequestAudioFocus(" + id + "," + std::to_string(stream) + "," + std::to_string(focus) + ")");
    }
    void HiCarAbandonAudioFocus() override { log.add(call("HiCarAbandonAudioFocus")); }
    void HiCarMediaDataChanged(HiCar_MediaData data) override { log.add("HiCarMediaDataChanged(" + data.name + ")"); }
    void HiCarCallDataChanged(HiCar_CallData data) override { log.add("HiCarCallDataChanged(" + data.contactName + ")"); }
    void HiCarMicStateChanged(HiCar_MicChannel channel) override { log.add(call("HiCarMicStateChanged", {channel})); }

    CallLog log;
};

// What the engine runs on in a test: its data folder, a scripted USB bus with the link's
// interface in a sysfs of the test's own, the SDK stand-in, a manual clock and recorders for the
// audio and video part and the listener.
class EngineRig {
public:
    static constexpr const char* kInterface = "zq-hicar0";

    EngineRig()
    {
        // The device list is a process-wide object made with the data folder of its first use.
        static const zorv::test::TempDir* dataFolder = new zorv::test::TempDir;
        setenv("HICAR_DATA_DIR", (dataFolder->path() + "/").c_str(), 1);
        CHiCarDeviceManager& devices = CHiCarDeviceManager::getInstance();
        devices.deleteDeviceList();
        devices.setCurrentDevice(std::make_unique<HiCar_TrustPhoneInfo>());
        hicarsdk::Phone::reset();
        HiCarSessionMedia::set(media);
        kastrel_api::getInstance()->hiCarEngineRegisterListener(&listener);
        auto usb = std::make_unique<HicarUsbManager>(
            bus, HicarUsbManager::Settings{mSys.path() + "/", kInterface, "test.instance"});
        mUsb = usb.get();
        HicarUsbManager::setInstance(std::move(usb));
    }
    ~EngineRig()
    {
        HicarUsbManager::setInstance(nullptr);
        HiCarSessionMedia::set(nullptr);
        std::int32_t state = 0;
        while (HicarSystemRunState::getInstance().popConnectState(state)) {
        }
    }
    EngineRig(const EngineRig&) = delete;
    EngineRig& operator=(const EngineRig&) = delete;

    // Starts watching the bus, as the SDK's USB driver start does.
    void startUsb()
    {
        mUsb->init("192.168.1.1", 8080);
        mUsb->registerPluginChangeCallback([](UsbPlugStatus) {});
    }
    HicarUsbManager& usb() { return *mUsb; }

    void setInterfacePresent(bool present)
    {
        const std::string folder = mSys.path() + "/class/net/" + kInterface;
        if (present) {
            mkdir((mSys.path() + "/class").c_str(), 0755);
            mkdir((mSys.path() + "/class/net").c_str(), 0755);
            mkdir(folder.c_str(), 0755);
            std::ofstream(folder + "/address") << "02:00:00:00:00:01\n";
        } else {
            std::remove((folder + "/address").c_str());
            rmdir(folder.c_str());
        }
    }

    // The connection states reported since the last call.
    static std::vector<int> reportedStates()
    {
        std::vector<int> states;
        std::int32_t state = 0;
        while (HicarSystemRunState::getInstance().popConnectState(state)) {
            states.push_back(state);
        }
        return states;
    }

    ManualClockScope clock;
    std::shared_ptr<ScriptedUsb> bus = std::make_shared<ScriptedUsb>();
    std::shared_ptr<RecordingMedia> media = std::make_shared<RecordingMedia>();
    RecordingListener listener;

private:
    zorv::test::TempDir mSys;
    HicarUsbManager* mUsb = nullptr;
};

} // namespace morvin::test
