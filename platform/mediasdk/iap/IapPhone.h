#pragma once

#include "platform/mediasdk/iap/CinemoIAP.h"

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace mediasdk {

// The engine's answer to a phone's Wi-Fi request, as the accessory filled it.
struct WifiAnswer {
    std::string ssid;
    std::string passphrase;
    uint8_t ssidPresent;
    uint8_t passphrasePresent;
    uint8_t securityType;
    uint8_t channelPresent;
    uint8_t channel;
};

// The phone behind every iAP session of the stand-in engine, played by a test (or by a shell
// through btapp-host). Sessions are named by their URL ("iap://bluetooth3"). A session's device
// items, its watchability and its read failures are scripted before or while it runs; each
// change wakes the VFS watchers of the session. Accessory sessions, their packets and the
// Wi-Fi request are started from here and reach the interfaces the accessory registered.
class IapPhone {
public:
    static IapPhone& instance();
    // Forgets every session and script.
    void reset();

    void setText(const std::string& url, const std::string& name, const std::string& value);
    void setInteger(const std::string& url, const std::string& name, int32_t value);
    // Later integer reads of the item answer `code` (0: they succeed again).
    void failInteger(const std::string& url, const std::string& name, CinemoError code);
    void setWatchable(const std::string& url, bool watchable);

    // Waits until the engine has opened the session (over its transport).
    bool waitForOpen(const std::string& url, std::chrono::milliseconds limit = std::chrono::seconds(10));
    bool isOpen(const std::string& url) const;
    // Flags and identification items the engine was opened with.
    uint32_t openFlags(const std::string& url) const;

    // Bytes the accessory's side of the transport delivered to the engine; waits for `count`.
    bool waitForRelayBytes(const std::string& url, std::size_t count,
                           std::chrono::milliseconds limit = std::chrono::seconds(10));
    std::string relayBytes(const std::string& url) const;

    // Accessory sessions.
    void startEapSession(const std::string& url, unsigned short session, unsigned char protocol);
    void sendEapPackets(const std::string& url, unsigned short session, const std::vector<std::string>& packets);
    void endEapSession(const std::string& url, unsigned short session);
    // The session's status report (-1 while none came).
    int32_t eapStatus(const std::string& url, unsigned short session) const;
    // Packets the accessory sent on a session; waits for `count` of them.
    bool waitForEapToPhone(const std::string& url, unsigned short session, std::size_t count,
                           std::chrono::milliseconds limit = std::chrono::seconds(10));
    std::vector<std::string> eapToPhone(const std::string& url, unsigned short session) const;
    // Packets of the phone the accessory has not taken yet.
    std::size_t eapWaiting(const std::string& url, unsigned short session) const;

    // The phone asks for the accessory's Wi-Fi: the accessory's result (-1 without an interface).
    CinemoError requestWifi(const std::string& url);
    std::vector<WifiAnswer> wifiAnswers(const std::string& url) const;

    // Used by the engine stand-in.
    struct Session;
    // A session opened: answers the token of this opening.
    uint64_t opened(const std::string& url, uint32_t flags, const CinemoIAPOpenParams* params);
    void closed(const std::string& url);
    // The accessory's side of the opening's link closed: the phone is gone.
    void linkEnded(const std::string& url, uint64_t token);
    void relayed(const std::string& url, const uint8_t* data, std::size_t length);
    void eapStatusReported(const std::string& url, unsigned short session, int32_t status);
    void eapSent(const std::string& url, unsigned short session, const uint8_t* data, uint32_t length);
    bool eapReceive(const std::string& url, unsigned short session, std::string* packet);
    void wifiAnswered(const std::string& url, const AccessoryWifiConfigRecord& record);
    // VFS support: a session item's generation, its reads and the wait for its next change.
    bool watchable(const std::string& url, bool* isOpen) const;
    uint64_t generation(const std::string& url) const;
    bool text(const std::string& url, const std::string& name, std::string* value) const;
    CinemoError integer(const std::string& url, const std::string& name, int32_t* value) const;
    // Waits for a change after `seen`; false when `stopped` turns true or the session closes.
    bool waitForChange(const std::string& url, uint64_t seen, const bool* stopped);
    // Ends the waits of one watcher: sets its flag and wakes it.
    void stopWatching(bool* stopped);

private:
    IapPhone() = default;
    Session& session(const std::string& url);
    const Session* find(const std::string& url) const;

    mutable std::mutex mMutex;
    mutable std::condition_variable mChanged;
    std::map<std::string, std::unique_ptr<Session>> mSessions;
};

} // namespace mediasdk
