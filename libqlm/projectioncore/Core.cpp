// The projection core stand-in: its record of the daemon's requests, its scripted answers and
// the sessions it carries.
#include "libqlm/projectioncore/Core.h"

#include "common/IpcPeerId.h"

#include <cctype>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <sstream>

namespace projectioncore {

namespace {

std::vector<std::string> wordsOf(const std::string& line)
{
    std::istringstream in(line);
    std::vector<std::string> words;
    for (std::string word; in >> word;) {
        words.push_back(word);
    }
    return words;
}

// A device id as the daemon gives them: a run of decimal digits.
bool soundDeviceId(const std::string& id)
{
    if (id.empty() || id.size() > 16) {
        return false;
    }
    for (const char c : id) {
        if (!std::isdigit(static_cast<unsigned char>(c))) {
            return false;
        }
    }
    return true;
}

// A USB serial as a phone gives it: letters and digits, 1 to 32 of them.
bool soundSerial(const std::string& serial)
{
    if (serial.empty() || serial.size() > 32) {
        return false;
    }
    for (const char c : serial) {
        if (!std::isalnum(static_cast<unsigned char>(c))) {
            return false;
        }
    }
    return true;
}

// A Wi-Fi address as the core learns it from the phone: six pairs of hex digits with colons.
bool soundWifiAddress(const std::string& address)
{
    if (address.size() != 17) {
        return false;
    }
    for (std::size_t i = 0; i < address.size(); ++i) {
        const bool colon = i % 3 == 2;
        if (colon ? address[i] != ':' : !std::isxdigit(static_cast<unsigned char>(address[i]))) {
            return false;
        }
    }
    return true;
}

// Text from the daemon as one word of a record line: blanks and control bytes shown as '_',
// an empty text as '-'.
std::string shown(const std::string& text)
{
    if (text.empty()) {
        return "-";
    }
    std::string word = text.substr(0, 64);
    for (char& c : word) {
        if (!std::isgraph(static_cast<unsigned char>(c))) {
            c = '_';
        }
    }
    return word;
}

std::string usb(unsigned vendorId, unsigned productId)
{
    char text[24];
    std::snprintf(text, sizeof text, "%04x:%04x", vendorId & 0xFFFFu, productId & 0xFFFFu);
    return text;
}

std::string number(unsigned long value)
{
    return std::to_string(value);
}

bool isIap2(TECHNOLOGY_e technology)
{
    return technology == TECH_IAP2_WIRED;
}

} // namespace

bool kindNamed(const std::string& word, Kind& kind)
{
    if (word == "carplay") {
        kind = Kind::CarPlay;
        return true;
    }
    if (word == "androidauto") {
        kind = Kind::AndroidAuto;
        return true;
    }
    return false;
}

const char* kindName(Kind kind)
{
    return kind == Kind::CarPlay ? "carplay" : "androidauto";
}

CLIENT_TYPE_e coreClientOf(Kind kind)
{
    return kind == Kind::CarPlay ? CLIENT_CORE_CARPLAY : CLIENT_CORE_ANDROIDAUTO;
}

unsigned short ipcIdOf(Kind kind)
{
    return kind == Kind::CarPlay ? IPC_PEER_CARPLAY : IPC_PEER_ANDROIDAUTO;
}

Core::Core(Kind kind, Reports& reports) : mKind(kind), mReports(reports) {}

void Core::record_l(std::string line)
{
    if (mRecord.size() == kRecordLimit) {
        mRecord.pop_front();
    }
    mRecord.push_back(std::move(line));
    ++mRecorded;
}

std::string Core::command(const std::string& line)
{
    const std::vector<std::string> words = wordsOf(line);
    if (words.empty()) {
        return "error no command";
    }
    const std::string& verb = words[0];
    if (verb == "status" && words.size() == 1) {
        return status();
    }
    if (verb == "requests" && words.size() == 1) {
        return requests();
    }
    if (verb == "forget" && words.size() == 1) {
        std::lock_guard<std::mutex> lock(mMutex);
        mRecord.clear();
        mRecorded = 0;
        return "ok";
    }
    if (verb == "answer") {
        return setAnswer(words);
    }
    if (verb == "capability") {
        return setCapability(words);
    }
    if (verb == "disconnect") {
        return phoneEnded(words);
    }
    if (verb == "usb-serial") {
        return usbSerial(words);
    }
    if (verb == "wifi-mac") {
        return wifiMac(words);
    }
    std::fprintf(stderr, "projection-core: unknown command dropped: %s\n", shown(line).c_str());
    return "error unknown command (status, requests, forget, answer, capability, disconnect, usb-serial, wifi-mac)";
}

std::string Core::status() const
{
    std::lock_guard<std::mutex> lock(mMutex);
    std::string answer = std::string("ok ") + kindName(mKind) + " client " + number(coreClientOf(mKind)) +
                         " daemon " + (mDaemonUp ? "up" : "down") + " appearances " + number(mAppearances) +
                         " sessions " + number(mSessions.size());
    for (const Session& session : mSessions) {
        answer += " " + session.first + ":" + number(session.second);
    }
    return answer;
}

std::string Core::requests() const
{
    std::lock_guard<std::mutex> lock(mMutex);
    std::string answer = "ok " + number(mRecorded);
    for (const std::string& line : mRecord) {
        answer += "\n" + line;
    }
    return answer;
}

std::string Core::setAnswer(const std::vector<std::string>& words)
{
    if (words.size() != 3 || (words[1] != "connect" && words[1] != "disconnect")) {
        return "error usage: answer connect|disconnect success|failure|none";
    }
    Answer answer = Answer::Success;
    if (words[2] == "failure") {
        answer = Answer::Failure;
    } else if (words[2] == "none") {
        answer = Answer::None;
    } else if (words[2] != "success") {
        return "error usage: answer connect|disconnect success|failure|none";
    }
    std::lock_guard<std::mutex> lock(mMutex);
    (words[1] == "connect" ? mConnectAnswer : mDisconnectAnswer) = answer;
    return "ok";
}

std::string Core::setCapability(const std::vector<std::string>& words)
{
    if (words.size() != 2 || (words[1] != "yes" && words[1] != "no" && words[1] != "none")) {
        return "error usage: capability yes|no|none";
    }
    std::lock_guard<std::mutex> lock(mMutex);
    mCapabilityAnswer = words[1] == "yes" ? Answer::Success : words[1] == "no" ? Answer::Failure : Answer::None;
    return "ok";
}

std::string Core::phoneEnded(const std::vector<std::string>& words)
{
    if (words.size() != 2 || !soundDeviceId(words[1])) {
        return "error usage: disconnect DEVICE (a device id: digits)";
    }
    std::vector<TECHNOLOGY_e> ended;
    {
        std::lock_guard<std::mutex> lock(mMutex);
        for (auto at = mSessions.begin(); at != mSessions.end();) {
            if (at->first == words[1]) {
                ended.push_back(at->second);
                record_l("ended device " + words[1] + " tech " + number(at->second) + " by the phone");
                at = mSessions.erase(at);
            } else {
                ++at;
            }
        }
    }
    if (ended.empty()) {
        return "error no session on device " + words[1];
    }
    bool sent = true;
    for (const TECHNOLOGY_e technology : ended) {
        sent = (isIap2(technology) ? mReports.iap2DisconnectDone(VOSKRES_SUCCESS, words[1], technology)
                                   : mReports.disconnectDone(VOSKRES_SUCCESS, words[1], technology)) &&
               sent;
    }
    return sent ? "ok" : "ok the daemon did not take the report (the session is ended here)";
}

std::string Core::usbSerial(const std::vector<std::string>& words)
{
    if (words.size() != 3 || !soundDeviceId(words[1]) || !soundSerial(words[2])) {
        return "error usage: usb-serial DEVICE SERIAL (digits; 1 to 32 letters and digits)";
    }
    return mReports.usbSerial(words[1], words[2]) ? "ok" : "error the daemon is not reachable";
}

std::string Core::wifiMac(const std::vector<std::string>& words)
{
    if (words.size() != 3 || !soundDeviceId(words[1]) || !soundWifiAddress(words[2])) {
        return "error usage: wifi-mac DEVICE ADDRESS (digits; six hex pairs with colons)";
    }
    return mReports.wifiMac(words[1], words[2]) ? "ok" : "error the daemon is not reachable";
}

void Core::packetReceived(unsigned long sender, const char* data, std::size_t length)
{
    std::int32_t id = 0;
    if (data == nullptr || length < sizeof id) {
        std::fprintf(stderr, "projection-core: a packet of %zu bytes from %lu without a message id dropped\n",
                     length, sender);
        return;
    }
    std::memcpy(&id, data, sizeof id);
    std::lock_guard<std::mutex> lock(mMutex);
    record_l("packet from " + number(sender) + " id " + std::to_string(id) + " length " + number(length));
}

void Core::onRcvTARQReady(bool isReady)
{
    {
        std::lock_guard<std::mutex> lock(mMutex);
        mDaemonUp = isReady;
        if (isReady) {
            ++mAppearances;
        } else {
            // The sessions were the daemon's: a daemon that went took them along, and a new one
            // starts them again.
            for (const Session& session : mSessions) {
                record_l("ended device " + session.first + " tech " + number(session.second) + " the daemon went");
            }
            mSessions.clear();
        }
    }
    std::printf("projection-core: daemon %s\n", isReady ? "ready, core registered" : "gone");
    std::fflush(stdout);
    if (isReady && !mReports.processReady()) {
        std::fprintf(stderr, "projection-core: cannot tell the daemon that the technology's process is up\n");
    }
}

void Core::onRcvFindTechnology(const unsigned& vendorId, const unsigned& productId, const unsigned& portNum,
                               const std::string& serial, const std::string& devNode)
{
    std::lock_guard<std::mutex> lock(mMutex);
    record_l("find-technology usb " + usb(vendorId, productId) + " port " + number(portNum) + " serial " +
             shown(serial) + " node " + shown(devNode));
}

void Core::connect(std::string line, const std::string& deviceId, TECHNOLOGY_e technology)
{
    Answer answer = Answer::None;
    {
        std::lock_guard<std::mutex> lock(mMutex);
        record_l(std::move(line));
        answer = mConnectAnswer;
        if (answer == Answer::Success) {
            mSessions.insert({deviceId, technology});
        }
    }
    if (answer == Answer::None) {
        return;
    }
    const VOSK_RESULT_e result = answer == Answer::Success ? VOSKRES_SUCCESS : VOSKRES_FAIL;
    if (!(isIap2(technology) ? mReports.iap2ConnectDone(result, deviceId, technology)
                             : mReports.connectDone(result, deviceId, technology))) {
        std::fprintf(stderr, "projection-core: the connect answer for %s did not go out\n", shown(deviceId).c_str());
    }
}

void Core::disconnect(std::string line, const std::string& deviceId, TECHNOLOGY_e technology)
{
    Answer answer = Answer::None;
    {
        std::lock_guard<std::mutex> lock(mMutex);
        record_l(std::move(line));
        answer = mDisconnectAnswer;
        if (answer == Answer::Success) {
            mSessions.erase({deviceId, technology});
        }
    }
    if (answer == Answer::None) {
        return;
    }
    const VOSK_RESULT_e result = answer == Answer::Success ? VOSKRES_SUCCESS : VOSKRES_FAIL;
    if (!(isIap2(technology) ? mReports.iap2DisconnectDone(result, deviceId, technology)
                             : mReports.disconnectDone(result, deviceId, technology))) {
        std::fprintf(stderr, "projection-core: the disconnect answer for %s did not go out\n",
                     shown(deviceId).c_str());
    }
}

void Core::checkCapability(std::string line, const std::string& deviceId, TECHNOLOGY_e technology)
{
    Answer answer = Answer::None;
    {
        std::lock_guard<std::mutex> lock(mMutex);
        record_l(std::move(line));
        answer = mCapabilityAnswer;
    }
    if (answer != Answer::None &&
        !mReports.capability(technology, deviceId, answer == Answer::Success ? VOSKRES_CAPA_ON : VOSKRES_CAPA_OFF)) {
        std::fprintf(stderr, "projection-core: the capability answer for %s did not go out\n",
                     shown(deviceId).c_str());
    }
}

void Core::onRcvReqConnect(const TECHNOLOGY_e& technology, const std::string& deviceId, const unsigned& vendorId,
                           const unsigned& productId, const unsigned& portNum, const std::string& serial,
                           const std::string& devNode, const std::string& macAddress,
                           const CONNECT_CONDITION_e& cond)
{
    connect("connect tech " + number(technology) + " device " + shown(deviceId) + " usb " +
                usb(vendorId, productId) + " port " + number(portNum) + " serial " + shown(serial) + " node " +
                shown(devNode) + " mac " + shown(macAddress) + " cond " + number(cond),
            deviceId, technology);
}

void Core::onRcvReqConnectWireless(const std::string& deviceId, const TECHNOLOGY_e& technology,
                                   const std::string& devicePath, const std::string& macAddress,
                                   const CONNECT_CONDITION_e& cond)
{
    connect("connect-wireless tech " + number(technology) + " device " + shown(deviceId) + " path " +
                shown(devicePath) + " mac " + shown(macAddress) + " cond " + number(cond),
            deviceId, technology);
}

void Core::onRcvReqDisconnect(const TECHNOLOGY_e& technology, const std::string& deviceId, const unsigned& vendorId,
                              const unsigned& productId, const unsigned& portNum, const std::string& serial,
                              const std::string& devNode, const VOSK_DISCONN_REASON_e& reason)
{
    disconnect("disconnect tech " + number(technology) + " device " + shown(deviceId) + " usb " +
                   usb(vendorId, productId) + " port " + number(portNum) + " serial " + shown(serial) + " node " +
                   shown(devNode) + " reason " + number(reason),
               deviceId, technology);
}

void Core::onRcvReqDisconnectWireless(const TECHNOLOGY_e& technology, const std::string& deviceId,
                                      const std::string& address, const VOSK_DISCONN_REASON_e& reason)
{
    disconnect("disconnect-wireless tech " + number(technology) + " device " + shown(deviceId) + " address " +
                   shown(address) + " reason " + number(reason),
               deviceId, technology);
}

void Core::onRcvReqDone(const CORE_REQUEST_e& request, const VOSK_RESULT_e& result, const std::string& information)
{
    std::lock_guard<std::mutex> lock(mMutex);
    record_l("request-done request " + number(request) + " result " + number(result) + " info " +
             shown(information));
}

void Core::onRcvReqCheckCapability(const TECHNOLOGY_e& technology, const std::string& deviceId,
                                   const unsigned& vendorId, const unsigned& productId)
{
    checkCapability("capability tech " + number(technology) + " device " + shown(deviceId) + " usb " +
                        usb(vendorId, productId),
                    deviceId, technology);
}

void Core::onRcvReqCheckCapabilityWireless(const std::string&, const TECHNOLOGY_e&, const std::string&,
                                           const std::string&, const WIFI_CREDENTIALS_s&)
{
    // The same check comes with every credential record too (below): answered once, there.
}

void Core::onRcvReqCheckCapabilityWirelessEx(const std::string& deviceId, const TECHNOLOGY_e& technology,
                                             const std::string& devicePath, const std::string& macAddress,
                                             const std::list<WIFI_CREDENTIALS_s>& credentialsList)
{
    checkCapability("capability-wireless tech " + number(technology) + " device " + shown(deviceId) + " path " +
                        shown(devicePath) + " mac " + shown(macAddress) + " credentials " +
                        number(credentialsList.size()),
                    deviceId, technology);
}

void Core::onRcvInfoLinkLoss(const std::string& information)
{
    std::lock_guard<std::mutex> lock(mMutex);
    record_l("link-loss info " + shown(information));
}

void Core::onRcvChangedDeviceID(const std::string& removedDeviceId, const std::string& remainingDeviceId)
{
    std::lock_guard<std::mutex> lock(mMutex);
    record_l("changed-id from " + shown(removedDeviceId) + " to " + shown(remainingDeviceId));
    std::set<Session> renamed;
    for (const Session& session : mSessions) {
        renamed.insert({session.first == removedDeviceId ? remainingDeviceId : session.first, session.second});
    }
    mSessions.swap(renamed);
}

void Core::onRcvDeviceStatusChanged(const DEVICE_STATE_e& state, const std::string& deviceId)
{
    std::lock_guard<std::mutex> lock(mMutex);
    record_l("device-status state " + number(state) + " device " + shown(deviceId));
}

void Core::onRcvNotice(const VOSK_NOTICE_e& notice, const std::string& information, const TECHNOLOGY_e& technology,
                       const std::string& additionalInformation)
{
    std::lock_guard<std::mutex> lock(mMutex);
    record_l("notice " + number(notice) + " info " + shown(information) + " tech " + number(technology) +
             " additional " + shown(additionalInformation));
}

} // namespace projectioncore
