// Tests of RecordingCallbacks: the stub's callback record with every member bound to a recorder.
#include "tarq/frame/tests/RecordingCallbacks.h"

#include <cstring>
#include <sstream>

namespace frame_test {

namespace {

std::string clientText(const std::shared_ptr<ClientId>& client)
{
    return client ? "client" : "noclient";
}

template <typename... Values>
std::string line(const char* member, const Values&... values)
{
    std::ostringstream out;
    out << member;
    ((out << ' ' << values), ...);
    return out.str();
}

} // namespace

std::string usbText(const USB_INFO_s& info)
{
    std::ostringstream out;
    out << "vid=" << info.vid << " pid=" << info.pid << " pnum=" << info.pnum << " hub=" << info.usbHub
        << " speed=" << info.speed << " class=" << info.usbClass << " serial=" << info.serial
        << " devpath=" << info.devpath << " name=" << info.devName << " manufacturer=" << info.manufacturer
        << " type=" << info.devType;
    return out.str();
}

RecordingCallbacks::RecordingCallbacks()
{
    mRecord.cbRegisterMe = [this](CLIENT_TYPE_e type, std::string name) { add(line("registerMe", type, name)); };
    mRecord.cbActionFromApp = [this](std::shared_ptr<ClientId> client, APP_REQUEST_e request, std::string deviceId,
                                     TECHNOLOGY_e technology, std::string replaceId) {
        add(line("actionFromApp", clientText(client), request, "id=" + deviceId, technology, "replace=" + replaceId));
        return true;
    };
    mRecord.cbNotiFromUSB = [this](DEV_DETECT_e detect, USB_INFO_s info, TECHNOLOGY_e technology) {
        add(line("notiFromUSB", detect, technology, usbText(info)));
    };
    mRecord.cbInformResultFromUSB = [this](USB_SERVICE_REQUEST_e request, std::string deviceId, VOSK_RESULT_e result,
                                           USB_INFO_s info) {
        add(line("informResultFromUSB", request, "id=" + deviceId, result, usbText(info)));
    };
    mRecord.cbInformResultFromMedia = [this](MEDIA_REQUEST_e request, std::string deviceId, VOSK_RESULT_e result) {
        add(line("informResultFromMedia", request, "id=" + deviceId, result));
    };
    mRecord.cbActionFromCore = [this](CLIENT_TYPE_e client, CORE_REQUEST_e request, std::string info, bool flag) {
        add(line("actionFromCore", client, request, "info=" + info, flag));
    };
    mRecord.cbInformFromCore = [this](CORE_INFO_e info, VOSK_REQUEST_e request, VOSK_RESULT_e result,
                                      std::string deviceId, TECHNOLOGY_e technology, std::string info1,
                                      std::string info2, bool flag) {
        add(line("informFromCore", info, request, result, "id=" + deviceId, technology, "s1=" + info1, "s2=" + info2,
                 flag));
    };
    mRecord.cbInformFromApp = [this](std::shared_ptr<ClientId> client, APP_INFO_e info, std::string first,
                                     std::string second) {
        add(line("informFromApp", clientText(client), info, "p1=" + first, "p2=" + second));
    };
    mRecord.cbInformFromBT = [this](BT_INFO_e info, std::list<DEVICE_BT>& devices, VOSK_REQUEST_e request,
                                    VOSK_RESULT_e result, std::string mac, TECHNOLOGY_e technology) {
        {
            std::lock_guard<std::mutex> lock(mMutex);
            mLastBtDevices = devices;
        }
        add(line("informFromBT", info, "devices=" + std::to_string(devices.size()), request, result, "mac=" + mac,
                 technology));
    };
    mRecord.cbActionFromBT = [this](BT_REQUEST_e request, std::string mac, TECHNOLOGY_e technology) {
        add(line("actionFromBT", request, "mac=" + mac, technology));
    };
    mRecord.cbSppInformFromBT = [this](std::string mac, std::string path, UUID_TYPE_e uuid, CONNECTION_e status) {
        add(line("sppInformFromBT", "mac=" + mac, "path=" + path, uuid, status));
    };
    mRecord.cbPermissionInfo = [this](const QlmPermInfoMasterSub& info) {
        std::ostringstream subs;
        for (const QlmPermInfoSub& sub : info.mSubs) {
            subs << " [" << sub.mService << ' ' << sub.mPermissionType << ' ' << static_cast<int>(sub.mSubSwitch)
                 << ']';
        }
        add(line("permissionInfo", info.mLocationMaster, info.mMicrophoneMaster) + subs.str());
    };
    mRecord.cbNoticeFromWifi = [this](DEVICE_WIFI& device, DEV_DETECT_e detect) {
        add(line("noticeFromWifi", detect, "mac=" + device.wLanMacAddr, "ip=" + device.wLanIP,
                 "upnp=" + device.uPnpDevName, "if=" + device.interfaceName, device.wLanMode));
    };
    mRecord.cbNoticeCredentialFromWifi = [this](std::list<WIFI_CREDENTIALS_s> credentials) {
        std::ostringstream text;
        for (const WIFI_CREDENTIALS_s& c : credentials) {
            text << " [" << c.mSsid << ' ' << c.mPassword << ' ' << static_cast<int>(c.mChannel) << ' '
                 << c.mSecurityType << ' ' << c.mPort << ' ' << c.mIpAddress << ' ' << c.mBssid << ']';
        }
        add("credentials" + text.str());
    };
    mRecord.cbCountryCodeChangeFromWifi = [this](bool onOff) { add(line("countryCodeChange", onOff)); };
    mRecord.cbSendControlMode = [this](std::shared_ptr<ClientId> client, unsigned mode, unsigned technology,
                                       VOSK_FUNC_ITEM_e item) {
        std::ostringstream text;
        text << "controlMode " << clientText(client) << std::hex << " 0x" << mode << " 0x" << technology << std::dec
             << ' ' << item;
        add(text.str());
    };
    mRecord.cbInformMediumOpMode = [this](std::shared_ptr<ClientId> client, VOSK_MEDIUM_e medium,
                                          VOSK_MEDIUM_FUNC_ITEM_e item, VOSK_FUNC_MODE_e mode,
                                          WIFI_MODE_TYPE_e wifi) {
        add(line("mediumOpMode", clientText(client), medium, item, mode, wifi));
    };
    mRecord.cbSendSystemBootOn = [this] { add("systemBootOn"); };
    mRecord.cbReconnectSuspend = [this](const ReconnectSuspension& suspension) {
        add(line("reconnectSuspend", suspension.suspend, suspension.hmiRequest));
    };
    mRecord.cbCheckBTMax = [this](TECHNOLOGY_e technology) {
        add(line("checkBTMax", technology));
        return btMax.load();
    };
    mRecord.cbSetDataConfirmation = [this](std::string deviceId, TECHNOLOGY_e technology, bool state) {
        add(line("setDataConfirmation", "id=" + deviceId, technology, state));
        return dataConfirmation.load();
    };
    mRecord.cbSendBusSleepState = [this](bool sleep) { add(line("busSleepState", sleep)); };
}

void RecordingCallbacks::add(std::string text)
{
    std::lock_guard<std::mutex> lock(mMutex);
    mCalls.push_back(std::move(text));
}

std::vector<std::string> RecordingCallbacks::calls() const
{
    std::lock_guard<std::mutex> lock(mMutex);
    return mCalls;
}

std::vector<std::string> RecordingCallbacks::take()
{
    std::lock_guard<std::mutex> lock(mMutex);
    std::vector<std::string> taken;
    taken.swap(mCalls);
    return taken;
}

std::size_t RecordingCallbacks::count() const
{
    std::lock_guard<std::mutex> lock(mMutex);
    return mCalls.size();
}

std::list<DEVICE_BT> RecordingCallbacks::lastBtDevices() const
{
    std::lock_guard<std::mutex> lock(mMutex);
    return mLastBtDevices;
}

} // namespace frame_test
