/*
 * Holds one record per link URL of what the simulated phone offers and what the accessory sent it,
 * shared by the side that plays the phone and the side that plays the engine. One mutex guards all
 * records, and one condition variable wakes the waits, which then test their own conditions again.
 * Calls into the caller's interfaces are made after the mutex is released. Values can be set
 * before a link opens and they survive its reopening, while the traffic of a link is cleared at
 * the next opening.
 */
#include "platform/mediasdk/iap/IapPhone.h"

namespace mediasdk {

struct IapPhone::Session {
    bool open = false;
    // Counts the openings of this URL; the current count is the token of the latest link.
    uint64_t openings = 0;
    uint32_t flags = 0;
    bool watchable = true;
    // Raised by new texts, integers, integer failures and openings, but not by closing or by
    // setWatchable.
    uint64_t generation = 0;
    std::map<std::string, std::string> texts;
    std::map<std::string, int32_t> integers;
    // A failure stored here hides the value of the same name in integers.
    std::map<std::string, CinemoError> integerFailures;
    std::string relayBytes;
    // Not owned; set by opened() and dropped by closed(), like wifiSharing.
    ICinemoIAPEAPAnnounce* announce = nullptr;
    ICinemoIAPWiFiInfoSharing* wifiSharing = nullptr;
    // Packets leave this queue when the engine receives them, whereas those in eapToPhone are kept
    // until the next opening.
    std::map<unsigned short, std::deque<std::string>> eapFromPhone;
    std::map<unsigned short, std::vector<std::string>> eapToPhone;
    std::map<unsigned short, int32_t> eapStatus;
    std::vector<WifiAnswer> wifiAnswers;
};

// The object is not destroyed at exit, so threads still running then, such as a detached link
// reader, do not meet a dead mutex.
IapPhone& IapPhone::instance()
{
    static IapPhone* phone = new IapPhone();
    return *phone;
}

void IapPhone::reset()
{
    {
        std::lock_guard<std::mutex> hold(mMutex);
        mSessions.clear();
    }
    // Waits with different conditions share this condition variable, so all are woken; waking one
    // could pick a thread whose condition is still false.
    mChanged.notify_all();
}

// The caller must hold mMutex. Creates the record on first use, which lets values be set before
// the link exists. The reference is good until reset() clears the map.
IapPhone::Session& IapPhone::session(const std::string& url)
{
    std::unique_ptr<Session>& entry = mSessions[url];
    if (!entry) {
        entry = std::make_unique<Session>();
    }
    return *entry;
}

// The caller must hold mMutex. Unlike session() it creates nothing, so a query for an unknown URL
// leaves no record behind.
const IapPhone::Session* IapPhone::find(const std::string& url) const
{
    const auto entry = mSessions.find(url);
    return entry == mSessions.end() ? nullptr : entry->second.get();
}

void IapPhone::setText(const std::string& url, const std::string& name, const std::string& value)
{
    {
        std::lock_guard<std::mutex> hold(mMutex);
        Session& s = session(url);
        s.texts[name] = value;
        // Raised even if the value is the same as before, so setting it again also wakes a
        // watcher.
        ++s.generation;
    }
    mChanged.notify_all();
}

void IapPhone::setInteger(const std::string& url, const std::string& name, int32_t value)
{
    {
        std::lock_guard<std::mutex> hold(mMutex);
        Session& s = session(url);
        s.integers[name] = value;
        // The latest call wins: setting a value lifts an earlier failure of that name.
        s.integerFailures.erase(name);
        ++s.generation;
    }
    mChanged.notify_all();
}

// Makes reads of the name fail with `code`, and CinemoNoError lifts that again. After setInteger
// with 3, a failure hides the 3, and lifting the failure brings it back.
void IapPhone::failInteger(const std::string& url, const std::string& name, CinemoError code)
{
    {
        std::lock_guard<std::mutex> hold(mMutex);
        Session& s = session(url);
        if (code == CinemoNoError) {
            s.integerFailures.erase(name);
        } else {
            s.integerFailures[name] = code;
        }
        ++s.generation;
    }
    mChanged.notify_all();
}

void IapPhone::setWatchable(const std::string& url, bool watchable)
{
    {
        std::lock_guard<std::mutex> hold(mMutex);
        // The generation stays as it is, so a running waitForChange goes back to sleep; the new
        // setting counts at the next open of the view.
        session(url).watchable = watchable;
    }
    mChanged.notify_all();
}

bool IapPhone::waitForOpen(const std::string& url, std::chrono::milliseconds limit)
{
    std::unique_lock<std::mutex> hold(mMutex);
    return mChanged.wait_for(hold, limit, [&] {
        // Looked up anew at each check, because reset() may remove the record during the wait. An
        // unknown URL counts as not open, so waiting may begin before the link exists.
        const Session* s = find(url);
        return s != nullptr && s->open;
    });
}

bool IapPhone::isOpen(const std::string& url) const
{
    std::lock_guard<std::mutex> hold(mMutex);
    const Session* s = find(url);
    return s != nullptr && s->open;
}

// Zero stands for an unknown URL as well as for flags of zero. The flags of a closed link remain
// readable.
uint32_t IapPhone::openFlags(const std::string& url) const
{
    std::lock_guard<std::mutex> hold(mMutex);
    const Session* s = find(url);
    return s == nullptr ? 0 : s->flags;
}

// `count` is the total since the opening, not what arrives during the wait: with 6 bytes there,
// waiting for 10 needs 4 more.
bool IapPhone::waitForRelayBytes(const std::string& url, std::size_t count, std::chrono::milliseconds limit)
{
    std::unique_lock<std::mutex> hold(mMutex);
    return mChanged.wait_for(hold, limit, [&] {
        const Session* s = find(url);
        return s != nullptr && s->relayBytes.size() >= count;
    });
}

std::string IapPhone::relayBytes(const std::string& url) const
{
    std::lock_guard<std::mutex> hold(mMutex);
    const Session* s = find(url);
    return s == nullptr ? std::string() : s->relayBytes;
}

void IapPhone::startEapSession(const std::string& url, unsigned short session, unsigned char protocol)
{
    ICinemoIAPEAPAnnounce* announce = nullptr;
    {
        std::lock_guard<std::mutex> hold(mMutex);
        Session& s = this->session(url);
        // Forgets the status of an earlier session with this number, so eapStatus answers -1 until
        // the engine reports a new one.
        s.eapStatus.erase(session);
        announce = s.announce;
    }
    // Called without the mutex: the interface may answer at once through the engine, for instance
    // with EAPSessionStatus, which locks the same non-recursive mutex.
    if (announce != nullptr) {
        announce->EAPSessionInitiated(session, protocol);
    }
}

// Queues the packets first and announces them afterwards, so the interface can fetch them from
// within the call. Three packets give one announcement with a count of 3. Without an interface
// they just stay queued.
void IapPhone::sendEapPackets(const std::string& url, unsigned short session, const std::vector<std::string>& packets)
{
    ICinemoIAPEAPAnnounce* announce = nullptr;
    {
        std::lock_guard<std::mutex> hold(mMutex);
        Session& s = this->session(url);
        for (const std::string& packet : packets) {
            s.eapFromPhone[session].push_back(packet);
        }
        announce = s.announce;
    }
    if (announce != nullptr) {
        announce->EAPPacketArrived(session, packets.size());
    }
}

// Announces the end but leaves the queue alone, so packets still waiting can be received
// afterwards.
void IapPhone::endEapSession(const std::string& url, unsigned short session)
{
    ICinemoIAPEAPAnnounce* announce = nullptr;
    {
        std::lock_guard<std::mutex> hold(mMutex);
        announce = this->session(url).announce;
    }
    if (announce != nullptr) {
        announce->EndEAPSession(session);
    }
}

// -1 means that there is no record or no report since the session started; a reported -1 looks the
// same.
int32_t IapPhone::eapStatus(const std::string& url, unsigned short session) const
{
    std::lock_guard<std::mutex> hold(mMutex);
    const Session* s = find(url);
    if (s == nullptr) {
        return -1;
    }
    const auto status = s->eapStatus.find(session);
    return status == s->eapStatus.end() ? -1 : status->second;
}

// Counts the packets since the link was opened, including those sent before this call.
bool IapPhone::waitForEapToPhone(const std::string& url, unsigned short session, std::size_t count,
                                 std::chrono::milliseconds limit)
{
    std::unique_lock<std::mutex> hold(mMutex);
    return mChanged.wait_for(hold, limit, [&] {
        const Session* s = find(url);
        if (s == nullptr) {
            return false;
        }
        const auto sent = s->eapToPhone.find(session);
        return sent != s->eapToPhone.end() && sent->second.size() >= count;
    });
}

std::vector<std::string> IapPhone::eapToPhone(const std::string& url, unsigned short session) const
{
    std::lock_guard<std::mutex> hold(mMutex);
    const Session* s = find(url);
    if (s == nullptr) {
        return {};
    }
    const auto sent = s->eapToPhone.find(session);
    return sent == s->eapToPhone.end() ? std::vector<std::string>() : sent->second;
}

// Packets the phone sent that the engine has not received yet; each successful eapReceive lowers
// the number by one.
std::size_t IapPhone::eapWaiting(const std::string& url, unsigned short session) const
{
    std::lock_guard<std::mutex> hold(mMutex);
    const Session* s = find(url);
    if (s == nullptr) {
        return 0;
    }
    const auto waiting = s->eapFromPhone.find(session);
    return waiting == s->eapFromPhone.end() ? 0 : waiting->second.size();
}

// -1 when no interface is registered, otherwise the interface's own result. The access point's
// data comes separately, through wifiAnswered.
CinemoError IapPhone::requestWifi(const std::string& url)
{
    ICinemoIAPWiFiInfoSharing* sharing = nullptr;
    {
        std::lock_guard<std::mutex> hold(mMutex);
        sharing = session(url).wifiSharing;
    }
    return sharing == nullptr ? -1 : sharing->RequestAccessoryWiFiConfigurationInformation();
}

std::vector<WifiAnswer> IapPhone::wifiAnswers(const std::string& url) const
{
    std::lock_guard<std::mutex> hold(mMutex);
    const Session* s = find(url);
    return s == nullptr ? std::vector<WifiAnswer>() : s->wifiAnswers;
}

// Starts a fresh opening and returns its token, 1 for the first and 2 for the second. Traffic,
// statuses and Wi-Fi answers of the previous link are cleared; texts, integers, failures and the
// watchable setting stay. Null `params` means no interfaces.
uint64_t IapPhone::opened(const std::string& url, uint32_t flags, const CinemoIAPOpenParams* params)
{
    uint64_t token = 0;
    {
        std::lock_guard<std::mutex> hold(mMutex);
        Session& s = session(url);
        s.open = true;
        token = ++s.openings;
        s.flags = flags;
        s.relayBytes.clear();
        s.eapFromPhone.clear();
        s.eapToPhone.clear();
        s.eapStatus.clear();
        s.wifiAnswers.clear();
        s.announce = params == nullptr ? nullptr : params->eapAnnounce;
        s.wifiSharing = params == nullptr ? nullptr : params->wifiSharing;
        ++s.generation;
    }
    mChanged.notify_all();
    return token;
}

void IapPhone::linkEnded(const std::string& url, uint64_t token)
{
    {
        std::lock_guard<std::mutex> hold(mMutex);
        Session& s = session(url);
        // A late reader of link 1 finds openings at 2 once the URL was opened again, and must not
        // close the newer link.
        if (s.openings != token) {
            return;
        }
        s.open = false;
    }
    mChanged.notify_all();
}

// Drops the interfaces, so phone actions started after this no longer reach the caller's objects.
// Relayed bytes and packets remain readable until the next opening.
void IapPhone::closed(const std::string& url)
{
    {
        std::lock_guard<std::mutex> hold(mMutex);
        Session& s = session(url);
        s.open = false;
        s.announce = nullptr;
        s.wifiSharing = nullptr;
    }
    mChanged.notify_all();
}

void IapPhone::relayed(const std::string& url, const uint8_t* data, std::size_t length)
{
    {
        std::lock_guard<std::mutex> hold(mMutex);
        // Appended with an explicit length, since the data is binary and may contain zero bytes.
        session(url).relayBytes.append(reinterpret_cast<const char*>(data), length);
    }
    mChanged.notify_all();
}

// Wakes nobody, as none of the waits in this class tests a status.
void IapPhone::eapStatusReported(const std::string& url, unsigned short session, int32_t status)
{
    std::lock_guard<std::mutex> hold(mMutex);
    this->session(url).eapStatus[session] = status;
}

void IapPhone::eapSent(const std::string& url, unsigned short session, const uint8_t* data, uint32_t length)
{
    {
        std::lock_guard<std::mutex> hold(mMutex);
        this->session(url).eapToPhone[session].emplace_back(reinterpret_cast<const char*>(data), length);
    }
    mChanged.notify_all();
}

// Returns at once; false means that nothing is queued, and `packet` is then unchanged.
bool IapPhone::eapReceive(const std::string& url, unsigned short session, std::string* packet)
{
    std::lock_guard<std::mutex> hold(mMutex);
    std::deque<std::string>& waiting = this->session(url).eapFromPhone[session];
    if (waiting.empty()) {
        return false;
    }
    *packet = waiting.front();
    waiting.pop_front();
    return true;
}

void IapPhone::wifiAnswered(const std::string& url, const AccessoryWifiConfigRecord& record)
{
    std::lock_guard<std::mutex> hold(mMutex);
    // Null texts become empty ones, while the present flags are kept as given, so the two can be
    // compared later.
    session(url).wifiAnswers.push_back(WifiAnswer{record.ssid == nullptr ? "" : record.ssid,
                                                  record.passphrase == nullptr ? "" : record.passphrase,
                                                  record.ssidPresent, record.passphrasePresent, record.securityType,
                                                  record.channelPresent, record.channel});
}

// Answers both questions under one lock, so they describe the same moment. An unknown URL is
// neither open nor watchable.
bool IapPhone::watchable(const std::string& url, bool* isOpen) const
{
    std::lock_guard<std::mutex> hold(mMutex);
    const Session* s = find(url);
    *isOpen = s != nullptr && s->open;
    return s != nullptr && s->watchable;
}

uint64_t IapPhone::generation(const std::string& url) const
{
    std::lock_guard<std::mutex> hold(mMutex);
    const Session* s = find(url);
    return s == nullptr ? 0 : s->generation;
}

// Works whether or not the link is open; `value` is written on success alone.
bool IapPhone::text(const std::string& url, const std::string& name, std::string* value) const
{
    std::lock_guard<std::mutex> hold(mMutex);
    const Session* s = find(url);
    if (s == nullptr) {
        return false;
    }
    const auto item = s->texts.find(name);
    if (item == s->texts.end()) {
        return false;
    }
    *value = item->second;
    return true;
}

CinemoError IapPhone::integer(const std::string& url, const std::string& name, int32_t* value) const
{
    std::lock_guard<std::mutex> hold(mMutex);
    const Session* s = find(url);
    if (s == nullptr) {
        return CinemoErrorNotFound;
    }
    // Tested before the value, so a failure applies even to a name that has an integer.
    const auto failure = s->integerFailures.find(name);
    if (failure != s->integerFailures.end()) {
        return failure->second;
    }
    const auto item = s->integers.find(name);
    if (item == s->integers.end()) {
        return CinemoErrorNotFound;
    }
    *value = item->second;
    return CinemoNoError;
}

// Waits without a limit for a stop, a closed or removed session, or a generation other than
// `seen`. `stopped` is read under mMutex and must be set through stopWatching.
bool IapPhone::waitForChange(const std::string& url, uint64_t seen, const bool* stopped)
{
    std::unique_lock<std::mutex> hold(mMutex);
    mChanged.wait(hold, [&] {
        const Session* s = find(url);
        return *stopped || s == nullptr || !s->open || s->generation != seen;
    });
    // The wait returns with the mutex held, so this sees the state that ended it. An end outranks
    // a change: if both happened, the answer is false.
    const Session* s = find(url);
    return !*stopped && s != nullptr && s->open;
}

// Setting the flag under the mutex means a waiter either sees it in its check or is already asleep
// and gets the notification.
void IapPhone::stopWatching(bool* stopped)
{
    {
        std::lock_guard<std::mutex> hold(mMutex);
        *stopped = true;
    }
    mChanged.notify_all();
}

} // namespace mediasdk
