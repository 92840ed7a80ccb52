// The permission-management client: registration, the permission states and the diagnosis wait.

#include "vynd/client/SBraxClientPermission.h"

#include "vynd/client/ClientFailure.h"
#include "vynd/common/VynLog.h"
#include "vynd/jorn/CarLife.h"
#include "vynd/jorn/CarPlay.h"
#include "vynd/jorn/HiCar.h"
#include "vynd/jorn/Pontilo.h"

#include "common/Settings.h"
#include "platform/brax/core/BraxException.h"

#include <Poco/Exception.h>
#include <Poco/JSON/Array.h>

#include <algorithm>
#include <exception>
#include <optional>
#include <fstream>
#include <utility>
#include <vector>

namespace vyn::client {

const std::string SBraxClientPermission::PERMISSION_SERVICE_RESOURCE_PATH = "/PermissionManagement/permissions/";

namespace {

// Indexed by service number, 0 to 3, in step with technologyBridge() and the handler table. The
// names go out in registrations and are compared with the names the service lists, so they must
// match to the letter. The registering loops start at 1, so "bt" is never registered from here.
const char* const kApplicationNames[] = {"bt", "Carplay", "BaiduCarlife", "HUAWEI HiCar"};
// These two values serve both as the second index of m_permission and as the mType that the
// records carry.
constexpr uint8_t kLocation = 0;
constexpr uint8_t kMicrophone = 1;
// The apply answer of a result the service did not give: the connection manager takes it as
// not granted.
constexpr uint8_t kNotGranted = 4;

// Of the texts only "true" counts as true; "True" or "1" is false. An empty value, as a missing
// member gives, makes convert() throw, which ends the caller's parsing in its catch block.
bool boolOf(const Poco::Dynamic::Var& value)
{
    if (value.isString()) {
        return value.extract<std::string>() == "true";
    }
    return value.convert<bool>();
}

// Logs the exception being handled, with the operation's texts; inside a catch block only.
void logFailure(const char* braxText, const char* otherText, const char* unknownText)
{
    logCaughtClientFailure({braxText, otherText, otherText, unknownText});
}

// Service 0 has no bridge and gives null like an unknown number, so callers test the pointer.
CIpcService* technologyBridge(uint8_t service)
{
    switch (service) {
    case 1:
        return CCarplay::getInstance();
    case 2:
        return CCarlife::getInstance();
    case 3:
        return CHicar::getInstance();
    default:
        return nullptr;
    }
}

// Ties the client to the process's own objects through callbacks. A callback looks its singleton
// up when it is called, not when this table is made, so building the client creates none of them.
PermissionPeers processPeers()
{
    PermissionPeers peers;
    peers.isEnabled = [](uint8_t service) {
        CIpcService* bridge = technologyBridge(service);
        // Read through load(), so the callers need no lock of this client for it; a service
        // without a bridge counts as not enabled.
        return bridge != nullptr && bridge->mIsEnabled.load();
    };
    peers.initToDaemon = [](const qlm::QlmBraxUpdatePermission& record) {
        CPontilo::getInstance()->sendInitPermissiontoQLM(record);
    };
    peers.updateToDaemon = [](const qlm::QlmBraxUpdatePermission& record) {
        CPontilo::getInstance()->sendUpdatePermissiontoQLM(record);
    };
    peers.applyToDaemon = [](const qlm::QlmBraxApplyPermission& record) {
        CPontilo::getInstance()->sendApplyPermissionQLM(record);
    };
    peers.initToTechnology = [](uint8_t service, const qlm::QlmBraxUpdatePermission& record) {
        if (CIpcService* bridge = technologyBridge(service)) {
            bridge->sendInitPermissiontoPontilo(record);
        }
    };
    peers.updateToTechnology = [](uint8_t service, const qlm::QlmBraxUpdatePermission& record) {
        if (CIpcService* bridge = technologyBridge(service)) {
            bridge->sendUpdatePermissiontoPontilo(record);
        }
    };
    return peers;
}

Poco::JSON::Object registrationBody(const std::string& name)
{
    Poco::JSON::Object body;
    body.set("action", "registerPermission");
    // The switches travel as the texts "true" and "false", not as JSON booleans; boolOf() reads
    // both forms.
    body.set("mobileDataPermission", SBraxClientBase::VALUE_FALSE);
    body.set("locationPermission", SBraxClientBase::VALUE_TRUE);
    body.set("micPermission", SBraxClientBase::VALUE_TRUE);
    body.set("targetApplicationName", name);
    body.set("targetApplicationNameCn", name);
    return body;
}

void addEntry(qlm::QlmBraxUpdatePermission& record, uint8_t service, uint8_t type, bool granted)
{
    // Entries go to the indexes 0 to 7; a ninth is dropped without a log instead of being written
    // past them.
    if (record.PermissionInfoSize >= 8) {
        return;
    }
    // The size is also the next free index: with a size of 2 the entry goes to index 2 and the
    // size becomes 3. The record must therefore start out zeroed.
    qlm::QlmBraxPermissionInfo& entry = record.mPermissionInfo[record.PermissionInfoSize++];
    entry.mService = service;
    entry.mType = type;
    entry.mSubSwitch = granted ? 1 : 0;
}

} // namespace

SBraxClientPermission& SBraxClientPermission::getInstance()
{
    // Built on the first call; C++ makes that happen once even when several threads arrive
    // together. The brand file is read at that moment, so a later change to it is not seen.
    static SBraxClientPermission instance(
        processPeers(), zorv::setting("VYND_BRAND_ID_FILE", "/sys/devices/platform/common_gpio_default/brand_id"));
    return instance;
}

// The brand test is an exact comparison with "0x8", so other spellings of the same number do not
// match. `returnPause` and the callback go to mReturn, which uses announceAgain() to set
// everything up again.
SBraxClientPermission::SBraxClientPermission(PermissionPeers peers, const std::string& brandIdFile,
                                             std::chrono::milliseconds diagWait, std::chrono::milliseconds returnPause,
                                             std::chrono::milliseconds popupWait)
    : mPeers(std::move(peers)),
      mDiagWait(diagWait),
      mPopupWait(popupWait),
      m_brandTZQ(getBrandID(brandIdFile) == "0x8"),
      mReturn("Permission", "permission", [this] { return announceAgain(); }, returnPause)
{
}

SBraxClientPermission::~SBraxClientPermission()
{
    // mReturn and the late-coding thread both work on this object and its connections, so they are
    // dealt with before stopConnections(), which in turn comes before the members that the
    // handlers use are gone.
    mReturn.stop();
    if (mLateCoding.joinable()) {
        mLateCoding.join();
    }
    stopConnections();
}

std::string SBraxClientPermission::getBrandID(const std::string& path)
{
    std::ifstream file(path);
    std::string line;
    std::string brand;
    // The last line of the file wins. A file that cannot be opened gives an empty text, and the
    // client then behaves as for another brand.
    while (std::getline(file, line)) {
        VYN_LOG(kLogInfo, "[VYN][Client][Permission] brandID : %s", line.c_str());
        brand = line;
    }
    return brand;
}

// The order matters: registering gives the service the elements, reading them yields their URIs,
// and only with a URI can an element be subscribed. The call can block for the whole diagnosis
// wait and for the requests.
void SBraxClientPermission::start()
{
    VYN_LOG(kLogVerbose, "[VYN][Client][Permission] Start service permission client");
    // The subscription client is only tried once the REST client is held. On this return mStarted
    // stays false, so notifySignalDiag() starts no late registration either.
    if (!startBraxClient(LOCAL_HOST, PERMISSION_PORT_NUM) || !startWsClientInstance(PERMISSION_PORT_NUM, LOCAL_HOST)) {
        return;
    }
    handlesDiagCoding();
    getPermissionResource();
    // The URI is empty when the service listed no such element or the list could not be read;
    // there is then nothing to follow.
    if (!elementUri(0).empty()) {
        subscribeDataPermissionResource(0);
    }
    int technologies = 0;
    {
        std::lock_guard<std::mutex> guard(mStateMutex);
        technologies = m_numberTechSp;
    }
    // A count of 1 skips the technologies altogether. Otherwise those whose element was listed are
    // subscribed, and the others are passed over by their empty URI.
    if (technologies != 1) {
        for (uint8_t service = 1; service < kServices; ++service) {
            if (!elementUri(service).empty()) {
                subscribeDataPermissionResource(service);
            }
        }
    }
    // A coding that came while start-up went on is taken now, on this thread.
    bool late = false;
    {
        // Setting mStarted and testing for a late signal happen in one locked step, matching the
        // one in notifySignalDiag(). A signal before this block finds mStarted false and is picked
        // up here; one after it is taken by notifySignalDiag(). mLateCodingTaken keeps the two
        // from both doing it.
        std::lock_guard<std::mutex> guard(mStateMutex);
        mStarted = true;
        // When the signal came within the wait, mWentOnWithoutDiag is false and nothing is late:
        // handlesDiagCoding() has already acted on the coding.
        late = mWentOnWithoutDiag && m_diagSignalled && !mLateCodingTaken;
        mLateCodingTaken = mLateCodingTaken || late;
    }
    if (late) {
        registerLateCoding();
    }
}

void SBraxClientPermission::notifySignalDiag()
{
    VYN_LOG(kLogInfo, "[VYN][Client][Permission] NotifySignal Diag");
    bool late = false;
    {
        std::lock_guard<std::mutex> guard(mStateMutex);
        // Set under the lock that handlesDiagCoding() waits with, so the signal cannot slip in
        // between its test and its sleep.
        m_diagSignalled = true;
        // The coding's registration makes requests to the permission management: never on the
        // caller's thread (the manager's), which a silent service would hold.
        late = mWentOnWithoutDiag && mStarted && !mLateCodingTaken;
        mLateCodingTaken = mLateCodingTaken || late;
    }
    mDiagSignal.notify_all();
    if (late) {
        // Reached at most once, thanks to mLateCodingTaken. A second assignment to a thread that
        // is still joinable would end the process.
        mLateCoding = std::thread([this] {
            // An exception that leaves a thread's function ends the process, so whatever is thrown
            // is logged here.
            try {
                registerLateCoding();
            } catch (...) {
                logFailure(kClientBraxFailure, kClientFailureSpaced,
                           "[VYN][Client]  Unknown exception occur!");
            }
        });
    }
}

// Only adds technologies: handlesDiagCoding() has already sent an unregistration for those that
// were not enabled. It runs on the start-up thread or on mLateCoding, never on both, and makes
// blocking requests.
void SBraxClientPermission::registerLateCoding()
{
    VYN_LOG(kLogInfo, "[VYN][Client][Permission] the coding came after start-up: registering what it enables");
    std::vector<uint8_t> added;
    for (uint8_t service = 1; service < kServices; ++service) {
        bool registered = false;
        {
            // Held just for this read; isEnabled() and the request below run without it, so a slow
            // service does not block the data handlers.
            std::lock_guard<std::mutex> guard(mStateMutex);
            registered = m_isRegistered[service];
        }
        // An unset isEnabled callback counts as nothing enabled.
        if (registered || !mPeers.isEnabled || !mPeers.isEnabled(service)) {
            continue;
        }
        postRegisterPermission(kApplicationNames[service]);
        std::lock_guard<std::mutex> guard(mStateMutex);
        // Records what the coding enables, not how the service answered. announceAgain() relies on
        // it: a technology marked here but missing from the service's list is registered again.
        m_isRegistered[service] = true;
        ++m_numberTechSp;
        added.push_back(service);
    }
    {
        std::lock_guard<std::mutex> guard(mStateMutex);
        VYN_LOG(kLogInfo, "[VYN][Client][Permission] m_numberTechSp: %d", m_numberTechSp);
    }
    if (added.empty()) {
        return;
    }
    // Reads the whole list again, as the new elements' URIs are needed, and so also sends the
    // daemon and the registered technologies a fresh initial record. Only the added services are
    // subscribed below.
    getPermissionResource();
    for (const uint8_t service : added) {
        if (!elementUri(service).empty()) {
            subscribeDataPermissionResource(service);
        }
    }
}

void SBraxClientPermission::handlesDiagCoding()
{
    VYN_LOG(kLogDebug, "[VYN][Client][Permission] wait for signalDiag");
    {
        std::unique_lock<std::mutex> lock(mStateMutex);
        // wait_for() answers with the predicate's last value, so the flag becomes true only when
        // the time ran out without a signal. A signal that came before the wait ends it at once.
        mWentOnWithoutDiag = !mDiagSignal.wait_for(lock, mDiagWait, [this] { return m_diagSignalled; });
    }
    for (uint8_t service = 1; service < kServices; ++service) {
        // Asked once per service, so that the request sent and the flags stored below agree even
        // if the bridge changes meanwhile.
        const bool enabled = mPeers.isEnabled && mPeers.isEnabled(service);
        if (enabled) {
            postRegisterPermission(kApplicationNames[service]);
        } else {
            postUnregisterPermission(kApplicationNames[service]);
        }
        // Taken after the request, not around it, so the state stays open to other threads while
        // the service answers.
        std::lock_guard<std::mutex> guard(mStateMutex);
        if (enabled) {
            m_isRegistered[service] = true;
            // Raised together with m_isRegistered: parsePermissionResource() stops at this count,
            // and initialRecord_l() derives the record's size from it.
            ++m_numberTechSp;
        }
    }
    std::lock_guard<std::mutex> guard(mStateMutex);
    VYN_LOG(kLogInfo, "[VYN][Client][Permission] m_numberTechSp: %d", m_numberTechSp);
}

void SBraxClientPermission::postRegisterPermission(const std::string& name)
{
    postRegistration(name, registrationBody(name));
}

void SBraxClientPermission::postUnregisterPermission(const std::string& name)
{
    Poco::JSON::Object body;
    body.set("action", "unregisterPermission");
    body.set("targetApplicationName", name);
    postRegistration(name, body);
}

bool SBraxClientPermission::postRegistration(const std::string& name, const Poco::JSON::Object& body)
{
    // Everything thrown, including the exception for a missing REST client, ends here as false, so
    // one failed registration does not keep the next service from being handled.
    try {
        std::string location;
        const int32_t status = sendPost(PERMISSION_SERVICE_RESOURCE_PATH, body, location);
        VYN_LOG(kLogInfo, "[VYN][Client][Permission] service: %s status :%d ", name.c_str(), status);
        if (status != 200) {
            VYN_LOG(kLogError, "[VYN][Client][Permission]  failed - error %d", status);
        }
        return status == 200;
    } catch (...) {
        logFailure(kClientBraxFailure, kClientFailureSpaced,
                   "[VYN][Client]  Unknown exception occur!");
        return false;
    }
}

bool SBraxClientPermission::getPermissionResource()
{
    VYN_LOG(kLogInfo, "[VYN][Client][Permission] SBraxClientPermission getPermissionResource");
    try {
        Poco::JSON::Object::Ptr response;
        // Tested from left to right: the response is only looked into once it is known not to be
        // null. An empty list counts as a failure, and nobody is told anything.
        if (sendGet(PERMISSION_SERVICE_RESOURCE_PATH, response) != 200 || response.isNull() ||
            !response->isArray(FIELD_DATA) || response->getArray(FIELD_DATA)->size() == 0) {
            return false;
        }
        parsePermissionResource(response->getArray(FIELD_DATA));
    } catch (...) {
        logFailure("[VYN][Client] Permission [BraxClientException] : %s", "[VYN][Client] Permission [exception] : %s ",
                   "[VYN][Client]  Unknown exception occur!");
        return false;
    }
    qlm::QlmBraxUpdatePermission record{};
    std::array<bool, kServices> registered{};
    {
        // The record and the flags are copied in one locked step and the peers are called after
        // it, so a peer that calls back into this client does not meet its own lock.
        std::lock_guard<std::mutex> guard(mStateMutex);
        record = initialRecord_l();
        registered = m_isRegistered;
        // From here on tellDaemonAgain() has something to tell.
        mPermissionsRead = true;
    }
    if (mPeers.initToDaemon) {
        mPeers.initToDaemon(record);
    }
    for (uint8_t service = 1; service < kServices; ++service) {
        if (registered[service] && mPeers.initToTechnology) {
            // Each registered technology gets the same record as the daemon, with the entries of
            // all registered services.
            mPeers.initToTechnology(service, record);
        }
    }
    return true;
}

// The caller must hold mStateMutex, as both callers do. It must not call elementUri(), which takes
// the same non-recursive mutex.
qlm::QlmBraxUpdatePermission SBraxClientPermission::initialRecord_l() const
{
    qlm::QlmBraxUpdatePermission record{};
    for (uint8_t service = 0; service < kServices; ++service) {
        if (m_isRegistered[service]) {
            // The record has one pair of master switches, so each registered service overwrites
            // the pair of the one before: with 0 and 2 registered it carries those of 2.
            fillMasterPermission(record, service);
            addEntry(record, service, kLocation, m_permission[service][kLocation]);
            addEntry(record, service, kMicrophone, m_permission[service][kMicrophone]);
        }
    }
    // Two entries, location and microphone, for each counted service: a count of 3 gives 6. This
    // replaces the size that addEntry() counted, so the count and m_isRegistered have to move
    // together.
    record.PermissionInfoSize = static_cast<uint32_t>(2 * m_numberTechSp);
    return record;
}

void SBraxClientPermission::tellDaemonAgain()
{
    // A daemon that started again knows no permission: its boot reconnection waits for them and,
    // told none, takes every one as denied. It asks nobody, and the record went to the daemon
    // before; the record of what the permissions are now goes to the new one.
    qlm::QlmBraxUpdatePermission record{};
    {
        std::lock_guard<std::mutex> guard(mStateMutex);
        // Before the first successful read the stored values mean nothing yet;
        // getPermissionResource() sends the record itself once it has them.
        if (!mPermissionsRead) {
            return;
        }
        record = initialRecord_l();
    }
    VYN_LOG(kLogInfo, "[VYN][Client][Permission] the daemon is back: the permissions told again");
    if (mPeers.initToDaemon) {
        mPeers.initToDaemon(record);
    }
}

void SBraxClientPermission::parsePermissionResource(const Poco::JSON::Array::Ptr& list)
{
    // Held for the whole list, so no reader sees half of it. Exceptions are handled here and not
    // passed on: elements taken before a faulty one stay stored, and getPermissionResource() goes
    // on with them.
    std::lock_guard<std::mutex> guard(mStateMutex);
    int recognised = 0;
    try {
        // Stops once as many known elements were found as services are counted: with a count of 2,
        // a list of five is left after the second match.
        for (std::size_t index = 0; index < list->size() && recognised < m_numberTechSp; ++index) {
            const Poco::JSON::Object::Ptr element = list->getObject(static_cast<unsigned>(index));
            if (element.isNull()) {
                throw Poco::NullPointerException("permission element is not an object");
            }
            const std::string name = element->has(FIELD_NAME) ? textOf(element->get(FIELD_NAME)) : "";
            const auto found = m_appNameToService.find(name);
            // Elements of other applications are passed over and not counted.
            if (found == m_appNameToService.end()) {
                continue;
            }
            const uint8_t service = found->second;
            // Only this brand takes the microphone's master switch from the service; elsewhere it
            // is held as on, whatever the element says.
            if (m_brandTZQ) {
                if (element->has("micService")) {
                    m_micService[service] = boolOf(element->get("micService"));
                }
            } else {
                m_micService[service] = true;
            }
            if (element->has("locationService")) {
                m_locationService[service] = boolOf(element->get("locationService"));
            }
            // A missing URI clears the stored one, unlike a missing switch or permission, which
            // leaves the old value. An element without a URI is then not subscribed.
            m_elementUri[service] = element->has(FIELD_URI) ? textOf(element->get(FIELD_URI)) : "";
            if (element->has("micPermission")) {
                m_permission[service][kMicrophone] = boolOf(element->get("micPermission"));
            }
            if (element->has("locationPermission")) {
                m_permission[service][kLocation] = boolOf(element->get("locationPermission"));
            }
            ++recognised;
            VYN_LOG(kLogInfo,
                    "[VYN][Client][Permission] TypeSer:%d UriEle:%s, micSer:%d, locationSer:%d, micSub:%d, "
                    "locationsub:%d,numberTechSp:%d ",
                    service, m_elementUri[service].c_str(), m_micService[service], m_locationService[service],
                    m_permission[service][kMicrophone], m_permission[service][kLocation], recognised);
        }
    } catch (...) {
        logFailure("[VYN][Client][Permission][BraxClientException] : %s", "[VYN][Client][Permission][exception] : %s ",
                   "[VYN][Client]  Unknown exception occur!");
    }
}

void SBraxClientPermission::fillMasterPermission(qlm::QlmBraxUpdatePermission& record, uint8_t service) const
{
    VYN_LOG(kLogDebug, "[VYN][Client][Permission] service:%d", service);
    record.mLocationService = m_locationService[service] ? 1 : 0;
    record.mMicService = m_micService[service] ? 1 : 0;
}

void SBraxClientPermission::subscribeDataPermissionResource(uint8_t service)
{
    // In the order of the service numbers; the range test below has to come before the table is
    // indexed.
    static const Handler handlers[] = {&SBraxClientPermission::onBtData, &SBraxClientPermission::onCpData,
                                       &SBraxClientPermission::onClData, &SBraxClientPermission::onHcData};
    if (service >= kServices) {
        VYN_LOG(kLogInfo, "[VYN][Client][Permission] Servicetype: %d", service);
        return;
    }
    std::string uri = elementUri(service);
    // For service 0 the subscription is narrowed to the fields onBtData() reads. An element "/x"
    // becomes "/x?$fields=micPermission", with ",micService" added for the brand that has that
    // switch.
    if (service == 0) {
        uri += "?$fields=micPermission";
        uri += m_brandTZQ ? ",micService" : "";
    }
    // The shared pointer in subscribe() takes ownership of the callback, which itself holds only a
    // plain `this`. That is why the destructor has to end the connections before the object goes.
    subscribe(uri, new kelp::WsClientMessageCallback<SBraxClientPermission>(this, handlers[service],
                                                                            &SBraxClientPermission::onSuccess,
                                                                            &SBraxClientPermission::onSubscriptionFail));
}

void SBraxClientPermission::onSubscriptionFail(kelp::WsSubscribeClient& client, const kelp::WsClientMessage& message)
{
    // A service that comes back holds none of the technologies' elements any more, and the
    // elements it holds have new URIs.
    if (!mReturn.lostWith(message)) {
        onFail(client, message);
    }
}

// Runs in the order list, register, read, subscribe, ask again, and answers false as soon as the
// listing, a registration or the reading fails. It makes blocking requests.
bool SBraxClientPermission::announceAgain()
{
    std::vector<std::string> listed;
    try {
        Poco::JSON::Object::Ptr response;
        // Unlike in getPermissionResource(), an empty list passes: a service that has just come
        // back may hold no element, and then the technologies have to be registered again.
        if (sendGet(PERMISSION_SERVICE_RESOURCE_PATH, response) != 200 || response.isNull() ||
            !response->isArray(FIELD_DATA)) {
            return false;
        }
        const Poco::JSON::Array::Ptr list = response->getArray(FIELD_DATA);
        for (std::size_t index = 0; index < list->size(); ++index) {
            const Poco::JSON::Object::Ptr element = list->getObject(static_cast<unsigned>(index));
            if (!element.isNull() && element->has(FIELD_NAME)) {
                listed.push_back(textOf(element->get(FIELD_NAME)));
            }
        }
    } catch (...) {
        return false;
    }
    VYN_LOG(kLogInfo, "[VYN][Client][Permission] the permission service answers: registering, reading and following anew");
    std::array<bool, kServices> registered{};
    {
        std::lock_guard<std::mutex> guard(mStateMutex);
        registered = m_isRegistered;
    }
    // A registration replaces an element the service still holds, and the user's answers in it:
    // only the technologies it no longer lists are registered again.
    for (uint8_t service = 1; service < kServices; ++service) {
        // The request is the last condition, so it is sent only for a registered technology that
        // is not listed. With 1 and 3 registered and "Carplay" listed, only "HUAWEI HiCar" is
        // posted.
        if (registered[service] &&
            std::find(listed.begin(), listed.end(), kApplicationNames[service]) == listed.end() &&
            !postRegistration(kApplicationNames[service], registrationBody(kApplicationNames[service]))) {
            return false;
        }
    }
    {
        std::lock_guard<std::mutex> guard(mStateMutex);
        // Without this, an element missing from the new list would be subscribed under its old
        // URI.
        for (std::string& uri : m_elementUri) {
            uri.clear();
        }
    }
    if (!getPermissionResource()) {
        return false;
    }
    for (uint8_t service = 0; service < kServices; ++service) {
        // Service 0 is followed whatever its flag says, as in start(); the others only if
        // registered, and each only with a URI from the new list.
        if ((service == 0 || registered[service]) && !elementUri(service).empty()) {
            subscribeDataPermissionResource(service);
        }
    }
    // A pop-up the service showed before it went away is gone with it, and the connect that
    // waits for its answer would wait for the connection manager's time-out: it is asked anew.
    std::vector<std::pair<uint8_t, uint8_t>> shown;
    {
        std::lock_guard<std::mutex> guard(mStateMutex);
        const auto now = std::chrono::steady_clock::now();
        for (uint8_t service = 0; service < kServices; ++service) {
            for (uint8_t type : {kLocation, kMicrophone}) {
                std::optional<std::chrono::steady_clock::time_point>& asked = mAsked[service][type];
                // Only a question younger than mPopupWait is asked again. With a wait of 30
                // seconds, one asked 10 seconds ago is repeated and one asked 40 seconds ago is
                // dropped.
                if (asked && now - *asked < mPopupWait) {
                    shown.emplace_back(service, type);
                }
                // Cleared in both cases, so another return of the service does not repeat the
                // question; requestApply() sets a new time when the service takes it.
                asked.reset();
            }
        }
    }
    for (const auto& [service, type] : shown) {
        VYN_LOG(kLogInfo, "[VYN][Client][Permission] service:%d, type:%d: the pop-up went with the service; asked anew",
                service, type);
        // Posted after the lock is released, since retryApply() takes it again. The named captures
        // copy the pair: before C++20 a lambda cannot capture structured bindings directly.
        mReturn.post("apply permission", [this, service = service, type = type] { retryApply(service, type); });
    }
    return true;
}

void SBraxClientPermission::onBtData(kelp::WsSubscribeClient&, const kelp::WsClientMessage& message)
{
    try {
        const Poco::JSON::Object::Ptr data = dataObject(message.getBody());
        if (data.isNull()) {
            throw Poco::NullPointerException("permission change without data");
        }
        // A message without this member throws in boolOf() and changes nothing, while a missing
        // micService counts as on.
        const bool permission = boolOf(data->get("micPermission"));
        const bool master = data->has("micService") ? boolOf(data->get("micService")) : true;
        qlm::QlmBraxUpdatePermission record{};
        {
            std::lock_guard<std::mutex> guard(mStateMutex);
            VYN_LOG(kLogInfo, "[VYN][Client] micPermission:%d, currentmicPermission:%d, micMaster:%d, currentMicMaster : %d",
                    permission, m_permission[0][kMicrophone], master, m_micService[0]);
            // A repeated state ends here, so the daemon only hears of real changes. The comparison
            // and the store share one lock, so no other update comes between them.
            if (permission == m_permission[0][kMicrophone] && master == m_micService[0]) {
                return;
            }
            m_micService[0] = m_brandTZQ ? master : true;
            m_permission[0][kMicrophone] = permission;
            fillMasterPermission(record, 0);
            // Service 0 reports the microphone alone; its subscription asks for no location field.
            addEntry(record, 0, kMicrophone, permission);
        }
        if (mPeers.updateToDaemon) {
            mPeers.updateToDaemon(record);
        }
    } catch (...) {
        logFailure("[VYN][Client][Permission][BraxClientException] : %s", "[VYN][Client][Permission][exception] : %s ",
                   "[VYN][Client][Permission]  Unknown exception occur!");
    }
}

void SBraxClientPermission::onCpData(kelp::WsSubscribeClient&, const kelp::WsClientMessage& message)
{
    // The fixed numbers 1, 2 and 3 here and in the next two handlers must agree with
    // kApplicationNames and technologyBridge().
    onTechnologyData(1, message, "[VYN][Client][Permission] onCpData Unknown action!");
}

void SBraxClientPermission::onClData(kelp::WsSubscribeClient&, const kelp::WsClientMessage& message)
{
    onTechnologyData(2, message, "[VYN][Client][Permission] onClData Unknown action!");
}

void SBraxClientPermission::onHcData(kelp::WsSubscribeClient&, const kelp::WsClientMessage& message)
{
    onTechnologyData(3, message, "[VYN][Client][Permission] onHcData Unknown action!");
}

void SBraxClientPermission::onTechnologyData(uint8_t service, const kelp::WsClientMessage& message,
                                             const char* unknownAction)
{
    try {
        const Poco::JSON::Object::Ptr data = dataObject(message.getBody());
        if (data.isNull()) {
            throw Poco::NullPointerException("permission change without data");
        }
        // The element's state as the subscription first hands it over names no action: there
        // is nothing to change yet.
        if (!data->has("action")) {
            VYN_LOG(kLogDebug, "[VYN][Client][Permission] Service:%d state without an action", service);
            return;
        }
        const std::string action = textOf(data->get("action"));
        if (action != "updatePermission" && action != "applyPermission" && action != "updateMicService" &&
            action != "updateLocationService") {
            VYN_LOG(kLogError, "%s", unknownAction);
            return;
        }
        qlm::QlmBraxUpdatePermission record{};
        // 0 means nothing changed, 1 location, 2 microphone, 3 both. It has to run before the
        // record is filled, since the record is read from the state stored here.
        const int change = compareAndSavePermission(service, data);
        {
            std::lock_guard<std::mutex> guard(mStateMutex);
            fillMasterPermission(record, service);
        }
        if (change == 1 || change == 3) {
            // `false` only holds the place; the loop below puts in the stored permission.
            addEntry(record, service, kLocation, false);
        }
        if (change == 2 || change == 3) {
            addEntry(record, service, kMicrophone, false);
        }
        {
            std::lock_guard<std::mutex> guard(mStateMutex);
            for (uint32_t index = 0; index < record.PermissionInfoSize; ++index) {
                qlm::QlmBraxPermissionInfo& entry = record.mPermissionInfo[index];
                // mType serves as the index into m_permission, which works because only kLocation
                // and kMicrophone are entered above.
                entry.mSubSwitch = m_permission[service][entry.mType] ? 1 : 0;
            }
        }
        // Values equal to the stored ones are no fault: the service publishes the whole element
        // again with every action, the user's answer to a permission question included.
        if (change == 0) {
            VYN_LOG(kLogInfo, "[VYN][Client][Permission] Error type change Permission");
        }
        VYN_LOG(kLogDebug, "[VYN][Client][Permission] Service:%d typeChange: %d", service, change);
        // The technology hears of a change whatever the action was. For an answered question that
        // turns the microphone from denied to granted, it gets one microphone entry, while the
        // daemon gets the apply record below instead of an update.
        if (change != 0 && mPeers.updateToTechnology) {
            mPeers.updateToTechnology(service, record);
        }
        if (action == "applyPermission") {
            // Called even when nothing changed: the daemon waits for the answer itself, also when
            // the user confirms what was already stored.
            checkApplyPermission(service, data);
        } else if (change != 0 && mPeers.updateToDaemon) {
            mPeers.updateToDaemon(record);
        }
    } catch (...) {
        logFailure(kClientBraxFailure, kClientFailureSpaced,
                   "[VYN][Client]  Unknown exception occur!");
    }
}

int SBraxClientPermission::compareAndSavePermission(uint8_t service, const Poco::JSON::Object::Ptr& data)
{
    try {
        // All four values are read before the lock and before any store, so a missing or
        // unreadable member leaves the state as it was and the answer is 0, as for no change.
        const bool micMaster = data->has("micService") ? boolOf(data->get("micService")) : true;
        const bool locationMaster = boolOf(data->get("locationService"));
        const bool micPermission = boolOf(data->get("micPermission"));
        const bool locationPermission = boolOf(data->get("locationPermission"));
        std::lock_guard<std::mutex> guard(mStateMutex);
        VYN_LOG(kLogInfo,
                "[VYN][Client][Permission] OndataSer:%d micPer:%d, currentmicPer:%d, locationPer:%d, "
                "currentLocationPer:%d, micMaster:%d, currentMicMaster:%d, locationMaster: %d, "
                "currentLocationMaster:%d",
                service, micPermission, m_permission[service][kMicrophone], locationPermission,
                m_permission[service][kLocation], micMaster, m_micService[service], locationMaster,
                m_locationService[service]);
        bool locationChanged = false;
        bool micChanged = false;
        // The master switch and the permission share one result: a change in either marks the
        // location as changed.
        if (locationMaster != m_locationService[service] || locationPermission != m_permission[service][kLocation]) {
            m_locationService[service] = locationMaster;
            m_permission[service][kLocation] = locationPermission;
            locationChanged = true;
        }
        if (micMaster != m_micService[service]) {
            m_micService[service] = m_brandTZQ ? micMaster : true;
            micChanged = true;
        }
        if (micPermission != m_permission[service][kMicrophone]) {
            m_permission[service][kMicrophone] = micPermission;
            micChanged = true;
        }
        // Location adds 1 and microphone 2, so a change of both gives 3.
        return (locationChanged ? 1 : 0) + (micChanged ? 2 : 0);
    } catch (...) {
        logFailure(kClientBraxFailure, kClientFailureSpaced,
                   "[VYN][Client] Unknown exception occur!");
        return 0;
    }
}

void SBraxClientPermission::checkApplyPermission(uint8_t service, const Poco::JSON::Object::Ptr& data)
{
    try {
        const std::string type = textOf(data->get("type"));
        const std::string result = textOf(data->get("result"));
        qlm::QlmBraxApplyPermission record{};
        record.mService = service;
        {
            std::lock_guard<std::mutex> guard(mStateMutex);
            if (type == "mic") {
                record.mType = kMicrophone;
                record.mMasterSwitch = m_micService[service] ? 1 : 0;
                record.mSubSwitch = m_permission[service][kMicrophone] ? 1 : 0;
                // The question is answered, so announceAgain() must not ask it a second time.
                mAsked[service][kMicrophone].reset();
            } else if (type == "location") {
                record.mType = kLocation;
                record.mMasterSwitch = m_locationService[service] ? 1 : 0;
                record.mSubSwitch = m_permission[service][kLocation] ? 1 : 0;
                mAsked[service][kLocation].reset();
            } else {
                VYN_LOG(kLogError, "[VYN][Client][Permission] type is Error");
            }
        }
        // "grant" gives 0, "once" 1 and "deny" 2; another text gives 4, which stands for not
        // granted.
        record.mResult = result == "grant" ? 0 : result == "once" ? 1 : result == "deny" ? 2 : kNotGranted;
        VYN_LOG(kLogInfo, "[VYN][Client][Permission] Service:%d, result:%s, type:%s", service, result.c_str(),
                type.c_str());
        if (mPeers.applyToDaemon) {
            mPeers.applyToDaemon(record);
        }
    } catch (...) {
        logFailure("[VYN][Client][Permission][BraxClientException] : %s", "[VYN][Client][Permission][exception] : %s ",
                   "[VYN][Client]  Unknown exception occur!");
    }
}

void SBraxClientPermission::postApplyPermission(uint8_t service, uint8_t type)
{
    // Type and service are checked here because requestApply() and retryApply() use them as array
    // indexes without a test of their own.
    if (type != kLocation && type != kMicrophone) {
        VYN_LOG(kLogError, "[VYN][Client][Permission] Error TYPE MAX ");
        return;
    }
    if (service >= kServices) {
        return;
    }
    // The first attempt runs on the caller's thread; only when it fails does the work move to
    // mReturn, and the caller is not held for the retries.
    if (requestApply(service, type)) {
        return;
    }
    mReturn.post("apply permission", [this, service, type] { retryApply(service, type); });
}

bool SBraxClientPermission::requestApply(uint8_t service, uint8_t type)
{
    try {
        Poco::JSON::Object body;
        body.set("action", "applyPermission");
        body.set("type", type == kMicrophone ? "mic" : "location");
        std::string location;
        const int32_t status = sendPost(elementUri(service), body, location);
        VYN_LOG(kLogInfo, "[VYN][Client][Permission] service:%d, type:%d, status :%d ", service, type, status);
        if (status != 200) {
            VYN_LOG(kLogError, "[VYN][Client][Permission]  failed - error %d", status);
            return false;
        }
        std::lock_guard<std::mutex> guard(mStateMutex);
        // Set only after a 200, so a question the service refused is not taken for a pop-up on
        // show. checkApplyPermission() clears it with the answer.
        mAsked[service][type] = std::chrono::steady_clock::now();
        return true;
    } catch (...) {
        logFailure(kClientBraxFailure, kClientFailureSpaced,
                   "[VYN][Client]  Unknown exception occur!");
        return false;
    }
}

void SBraxClientPermission::retryApply(uint8_t service, uint8_t type)
{
    // The wait for the service's return, or an earlier retry, may have announced anew meanwhile.
    if (requestApply(service, type)) {
        return;
    }
    // The second request is sent only if announcing anew succeeded, since that is what brings the
    // element's new URI.
    if (mReturn.announceNow() && requestApply(service, type)) {
        return;
    }
    VYN_LOG(kLogInfo,
            "[VYN][Client][Permission] service:%d, type:%d: the permission service did not take the request; "
            "answered as not granted",
            service, type);
    qlm::QlmBraxApplyPermission record{};
    record.mService = service;
    record.mType = type;
    {
        std::lock_guard<std::mutex> guard(mStateMutex);
        // The stored switches go along with the refusal, so the daemon still learns the present
        // state.
        record.mMasterSwitch = (type == kMicrophone ? m_micService[service] : m_locationService[service]) ? 1 : 0;
        record.mSubSwitch = m_permission[service][type] ? 1 : 0;
    }
    // An answer goes out even though the service took no request; without it the daemon would be
    // left waiting for one.
    record.mResult = kNotGranted;
    if (mPeers.applyToDaemon) {
        mPeers.applyToDaemon(record);
    }
}

void SBraxClientPermission::displayLocationIcon(uint8_t service, bool show)
{
    if (service >= kServices) {
        return;
    }
    // A failure is only logged: unlike a permission question, this request is not tried again and
    // nobody waits for its outcome.
    try {
        Poco::JSON::Object body;
        body.set("action", show ? "startUseLocation" : "stopUseLocation");
        std::string location;
        const int32_t status = sendPost(elementUri(service), body, location);
        VYN_LOG(kLogInfo, "[VYN][Client][Permission] service:%d, response:%s ", service, location.c_str());
        if (status != 200) {
            VYN_LOG(kLogError, "[VYN][Client][Permission]  failed - error %d", status);
        }
    } catch (...) {
        logFailure(kClientBraxFailure, kClientFailureSpaced,
                   "[VYN][Client] Unknown exception occur!");
    }
}

std::string SBraxClientPermission::elementUri(uint8_t service) const
{
    // The lock is taken here, so a caller must not hold mStateMutex already. A copy is returned
    // because the stored text may change right after, and `service` has to be below kServices.
    std::lock_guard<std::mutex> guard(mStateMutex);
    return m_elementUri[service];
}

} // namespace vyn::client
