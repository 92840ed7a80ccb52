#pragma once
// A projection core as the outside process that carries a technology's sessions is to the
// daemon: it is told over D-Bus (through libqlm's core facade) to find, connect, disconnect and
// check phones, records every such request, and answers as its control lines scripted it
// (README.md). The process beside it (tools/ProjectionCoreMain.cpp) registers the facade and
// carries the answers to the bus through Reports.

#include "QlmCallBackCoreEngine.h"
#include "common/ClientType.h"

#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace projectioncore {

enum class Kind { CarPlay, AndroidAuto };

// "carplay" or "androidauto"; false for any other word.
bool kindNamed(const std::string& word, Kind& kind);
const char* kindName(Kind kind);
CLIENT_TYPE_e coreClientOf(Kind kind);
// The IPC id of the technology's process, from which it tells the daemon that it is up.
unsigned short ipcIdOf(Kind kind);

// What the core sends to the daemon; each answers whether the report was handed to the bus.
class Reports {
public:
    virtual ~Reports() = default;
    virtual bool connectDone(VOSK_RESULT_e result, const std::string& deviceId, TECHNOLOGY_e technology) = 0;
    virtual bool iap2ConnectDone(VOSK_RESULT_e result, const std::string& deviceId, TECHNOLOGY_e technology) = 0;
    virtual bool disconnectDone(VOSK_RESULT_e result, const std::string& deviceId, TECHNOLOGY_e technology) = 0;
    virtual bool iap2DisconnectDone(VOSK_RESULT_e result, const std::string& deviceId, TECHNOLOGY_e technology) = 0;
    virtual bool capability(TECHNOLOGY_e technology, const std::string& deviceId, VOSK_RESULT_e result) = 0;
    virtual bool usbSerial(const std::string& deviceId, const std::string& serial) = 0;
    virtual bool wifiMac(const std::string& deviceId, const std::string& address) = 0;
    // The technology's process is up: sent on every appearance of the daemon.
    virtual bool processReady() = 0;
};

// The core. Its callbacks come on libqlm's main-loop thread, its control lines on the control
// socket's thread; one mutex keeps the record, the script and the sessions. Reports are sent
// outside it (the facade hands them to the bus without waiting for the daemon).
class Core : public QlmCallBackCoreEngine {
public:
    // At most this many lines of requests are kept; older ones go first.
    static constexpr std::size_t kRecordLimit = 512;

    Core(Kind kind, Reports& reports);

    // One control line; the answer starts with "ok" or "error".
    std::string command(const std::string& line);
    // A packet the daemon sent to the technology's IPC id: recorded by its message id.
    void packetReceived(unsigned long sender, const char* data, std::size_t length);

    void onRcvTARQReady(bool isReady) override;
    void onRcvFindTechnology(const unsigned& vendorId, const unsigned& productId, const unsigned& portNum,
                             const std::string& serial, const std::string& devNode) override;
    void onRcvReqConnect(const TECHNOLOGY_e& technology, const std::string& deviceId, const unsigned& vendorId,
                         const unsigned& productId, const unsigned& portNum, const std::string& serial,
                         const std::string& devNode, const std::string& macAddress,
                         const CONNECT_CONDITION_e& cond) override;
    void onRcvReqConnectWireless(const std::string& deviceId, const TECHNOLOGY_e& technology,
                                 const std::string& devicePath, const std::string& macAddress,
                                 const CONNECT_CONDITION_e& cond) override;
    void onRcvReqDisconnect(const TECHNOLOGY_e& technology, const std::string& deviceId, const unsigned& vendorId,
                            const unsigned& productId, const unsigned& portNum, const std::string& serial,
                            const std::string& devNode, const VOSK_DISCONN_REASON_e& reason) override;
    void onRcvReqDisconnectWireless(const TECHNOLOGY_e& technology, const std::string& deviceId,
                                    const std::string& address, const VOSK_DISCONN_REASON_e& reason) override;
    void onRcvReqDone(const CORE_REQUEST_e& request, const VOSK_RESULT_e& result,
                      const std::string& information) override;
    void onRcvReqCheckCapability(const TECHNOLOGY_e& technology, const std::string& deviceId,
                                 const unsigned& vendorId, const unsigned& productId) override;
    void onRcvReqCheckCapabilityWireless(const std::string& deviceId, const TECHNOLOGY_e& technology,
                                         const std::string& devicePath, const std::string& macAddress,
                                         const WIFI_CREDENTIALS_s& credentials) override;
    void onRcvReqCheckCapabilityWirelessEx(const std::string& deviceId, const TECHNOLOGY_e& technology,
                                           const std::string& devicePath, const std::string& macAddress,
                                           const std::list<WIFI_CREDENTIALS_s>& credentialsList) override;
    void onRcvInfoLinkLoss(const std::string& information) override;
    void onRcvChangedDeviceID(const std::string& removedDeviceId, const std::string& remainingDeviceId) override;
    void onRcvDeviceStatusChanged(const DEVICE_STATE_e& state, const std::string& deviceId) override;
    void onRcvNotice(const VOSK_NOTICE_e& notice, const std::string& information, const TECHNOLOGY_e& technology,
                     const std::string& additionalInformation) override;

private:
    // How the core answers a kind of request: with success, with a failure, or not at all (the
    // daemon's timer then ends the request).
    enum class Answer { Success, Failure, None };
    using Session = std::pair<std::string, TECHNOLOGY_e>;  // device id, technology

    void record_l(std::string line);
    // Records the request and answers the connect as scripted; the session is up on success.
    void connect(std::string line, const std::string& deviceId, TECHNOLOGY_e technology);
    void disconnect(std::string line, const std::string& deviceId, TECHNOLOGY_e technology);
    void checkCapability(std::string line, const std::string& deviceId, TECHNOLOGY_e technology);
    std::string status() const;
    std::string requests() const;
    std::string setAnswer(const std::vector<std::string>& words);
    std::string setCapability(const std::vector<std::string>& words);
    std::string phoneEnded(const std::vector<std::string>& words);
    std::string usbSerial(const std::vector<std::string>& words);
    std::string wifiMac(const std::vector<std::string>& words);

    const Kind mKind;
    Reports& mReports;
    // Guards the members below it: taken by libqlm's main-loop thread (the callbacks) and the
    // control socket's thread (the lines); a leaf: a report is sent after it is let go.
    mutable std::mutex mMutex;
    std::deque<std::string> mRecord;
    std::size_t mRecorded = 0;  // every line recorded since the last forget, the dropped ones too
    Answer mConnectAnswer = Answer::Success;
    Answer mDisconnectAnswer = Answer::Success;
    Answer mCapabilityAnswer = Answer::Success;  // success: capable
    std::set<Session> mSessions;
    bool mDaemonUp = false;
    unsigned mAppearances = 0;
};

} // namespace projectioncore
