// The audio-management client: its connection and source subscriptions, fades and stream control.

#include "selkra/src/brax/CarLifeBRAXAudio.h"

#include "common/Settings.h"
#include "selkra/src/core/CarLifeCoreManager.h"
#include "selkra/src/utils/Lasting.h"
#include "selkra/src/utils/Log.h"

#include "platform/brax/client/BraxClient.h"
#include "platform/brax/client/BraxClientConnectOption.h"
#include "platform/brax/client/BraxClientRequest.h"
#include "platform/brax/client/WsClientMessageCallback.h"
#include "platform/brax/client/WsSubscribeClient.h"
#include "platform/brax/client/WsSubscribeClientFactory.h"
#include "platform/brax/client/WsSubscribeCondition.h"
#include "platform/brax/core/BraxException.h"

#include <Poco/Exception.h>

#include <array>
#include <cstdlib>
#include <exception>
#include <functional>

namespace {

constexpr const char* kAudioLog = "selkra/src/brax/CarLifeBRAXAudio";
// PostRequest counts no other code as success, so even a 201 or 204 answer ends as false.
constexpr int kAudioStatusOk = 200;
// Post identifiers run from 1 to this value and then start again at 1; SendReqConnction does the
// wrapping.
constexpr int kPostIdentifierLast = 1000;

#define AUDIO_LOG(...) CARLIFE_LOG(kAudioLog, plumex::kTraceInfo, __VA_ARGS__)
#define AUDIO_ERROR(...) CARLIFE_LOG(kAudioLog, plumex::kTraceError, __VA_ARGS__)

const std::string& kConnectionsPath = selkra::lasting<std::string>("/audiomanagement/connections/");
const std::string& kSourcesPath = selkra::lasting<std::string>("/audiomanagement/sources/");
// These two suffixes belong to the subscription URIs only: a subscription is path, identifier,
// suffix, while a post goes to path and identifier alone.
const std::string& kConnectionFields = selkra::lasting<std::string>("?$fields=status");
const std::string& kSourceFields = selkra::lasting<std::string>("?$fields=audioStatus");

// Ties an audio type to the name used in the logs and to the identifier the audio manager knows
// the connection by.
struct Connection {
    eAudioType type;
    const char* name;
    const char* id;
};
// The rows must stay in the numeric order of eAudioType, because idOf takes row n for type n.
// Swapping two rows would send one connection's requests to the other.
constexpr Connection kConnections[] = {
    {AUDIO_TYPE_MEDIA, "MEDIA", "646fda12-f747-5a7c-afc1-d917b97100b4"},
    {AUDIO_TYPE_ANN, "ANN", "646fda12-f747-5a7c-afc1-d917b97100b8"},
    {AUDIO_TYPE_SPEECH, "SPEECH", "646fda12-f747-5a7c-afc1-d917b97100b7"},
    {AUDIO_TYPE_LOWERING, "LOWERING", "646fda12-f747-5a7c-afc1-d917b97100b9"},
    {AUDIO_TYPE_INPUT, "INPUT", "646fda12-f747-5a7c-afc1-d917b97100ba"},
    {AUDIO_TYPE_MUTE, "MUTE", "646fda12-f747-5a7c-afc1-d917b9710002"},
};
// The order in which the connections are subscribed.
constexpr eAudioType kSubscriptionOrder[] = {AUDIO_TYPE_MEDIA, AUDIO_TYPE_ANN,      AUDIO_TYPE_SPEECH,
                                             AUDIO_TYPE_INPUT, AUDIO_TYPE_LOWERING, AUDIO_TYPE_MUTE};

// Media and speech both play through the main source: a started speech connection is answered on
// it, and its fade reports are weighed against both connections. The microphone source is only
// posted to; AudioSourceInit places no subscription for it.
const std::string& kMainSource = selkra::lasting<std::string>("07944a49-863c-52db-8c01-0995e3b50096");
const std::string& kAnnSource = selkra::lasting<std::string>("07944a49-863c-52db-8c01-0995e3b50097");
const std::string& kMicSource = selkra::lasting<std::string>("07944a49-863c-52db-8c01-0995e3b50002");

// Pairs the word found in a source report's audioStatus with the number kept in mAudioInfo. Words
// outside the table leave the stored status as it was.
struct PlayStatusWord {
    const char* text;
    eAUDIO_PLAYSTS status;
};
constexpr PlayStatusWord kPlayStatusWords[] = {
    {"init", AUDIO_PLAYSTS_INIT},           {"idle", AUDIO_PLAYSTS_IDLE},   {"playing", AUDIO_PLAYSTS_PLAYING},
    {"readyToFade", AUDIO_PLAYSTS_READYTOFADE}, {"muted", AUDIO_PLAYSTS_MUTED}, {"fadedIn", AUDIO_PLAYSTS_FADEDIN},
};

// The type indexes the array directly, so it has to be one of the six real connections;
// AUDIO_TYPE_NONE is not a valid argument. The strings are built once, at the first call, and
// callers get a reference to them.
const std::string& idOf(eAudioType type)
{
    static const std::array<std::string, 6>& ids = selkra::lasting<std::array<std::string, 6>>(
        std::array<std::string, 6>{kConnections[0].id, kConnections[1].id, kConnections[2].id, kConnections[3].id,
                                   kConnections[4].id, kConnections[5].id});
    return ids[type];
}

// Only two words are told apart. Everything else, "stopped" as well as an unknown word, counts as
// stopped, so a new state of the audio manager would show up here as a stop.
eAUDIO_CONNECTION_STATE connectionStateOf(const std::string& text)
{
    if (text == "started") {
        return AUDIO_CONNECTION_STARTED;
    }
    if (text == "paused") {
        return AUDIO_CONNECTION_PAUSED;
    }
    return AUDIO_CONNECTION_STOPPED;
}

// Serves the log line of SendPlayStatus only; which source is posted to is decided there by
// comparing identifiers.
const char* sourceKindOf(const std::string& id)
{
    if (id == kMainSource) {
        return "MAIN_AUDIO";
    }
    if (id == kAnnSource) {
        return "ANNOUCEMENT_AUDIO";
    }
    if (id == kMicSource) {
        return "MICROPHONE_PROCESSING_AUDIO";
    }
    return "UNKNOWN_AUDIO";
}

// The text attributes of a data message's element; false when one of them is missing.
bool readTexts(const kelp::WsClientMessage& message, std::initializer_list<std::pair<const char*, std::string*>> keys)
{
    // The targets are filled one by one in the order of the keys. If "id" is there and "name" is
    // missing, the id has already been written when false is returned, so callers must not use the
    // targets after a false.
    const Poco::JSON::Object::Ptr body = message.getBody();
    if (body.isNull() || !body->isObject(kelp::WsClientMessage::FIELD_DATA)) {
        return false;
    }
    const Poco::JSON::Object::Ptr data = body->getObject(kelp::WsClientMessage::FIELD_DATA);
    for (const auto& key : keys) {
        // The check for a string keeps getValue from converting other types: a numeric status such
        // as 5 is refused and not read as the text "5".
        if (!data->has(key.first) || data->get(key.first).isEmpty() || !data->get(key.first).isString()) {
            return false;
        }
        *key.second = data->getValue<std::string>(key.first);
    }
    return true;
}

// The error fields of a failed answer, as text.
void logFailure(const kelp::WsClientMessage& message)
{
    const std::string& type = message.getType();
    if (type == kelp::WsClientMessage::TYPE_SUBSCRIBE) {
        AUDIO_LOG("[CARLIFE] subscribe Fail!\n");
    } else if (type == kelp::WsClientMessage::TYPE_UNSUBSCRIBE) {
        AUDIO_LOG("[CARLIFE] unsubscribe Fail!\n");
    } else {
        AUDIO_LOG("[CARLIFE] unknown type: %s\n", type.c_str());
    }
    // An answer may come without a body; the kind of failure has been logged by then, and there
    // are no fields left to read.
    const Poco::JSON::Object::Ptr body = message.getBody();
    if (body.isNull()) {
        return;
    }
    // convert also turns a numeric code into text, but throws for a value that has no text form.
    // That is caught here so that a strange error answer cannot break off the handler, which still
    // has to call noteSubscriptionEnd.
    try {
        if (body->has(kelp::WsClientMessage::FIELD_ERR_CODE)) {
            AUDIO_LOG("[CARLIFE] error code: %s\n",
                      body->get(kelp::WsClientMessage::FIELD_ERR_CODE).convert<std::string>().c_str());
        }
        if (body->has(kelp::WsClientMessage::FIELD_ERR_MSG)) {
            AUDIO_LOG("[CARLIFE] error message: %s\n",
                      body->get(kelp::WsClientMessage::FIELD_ERR_MSG).convert<std::string>().c_str());
        }
    } catch (const Poco::Exception& error) {
        AUDIO_ERROR("[CARLIFE] [exception] : %s\n", error.what());
    }
}

void logSuccess(const kelp::WsClientMessage& message)
{
    const std::string& type = message.getType();
    if (type == kelp::WsClientMessage::TYPE_SUBSCRIBE) {
        AUDIO_LOG("[CARLIFE] subscribe OK!\n");
    } else if (type == kelp::WsClientMessage::TYPE_UNSUBSCRIBE) {
        AUDIO_LOG("[CARLIFE] unsubscribe OK!\n");
    } else {
        AUDIO_LOG("[CARLIFE] unknown type:%s \n", type.c_str());
    }
}

CarLifeCoreManager& core()
{
    return *CarLifeCoreManager::getInstance();
}

} // namespace

// Shared by all objects of the class and zero at the start, so the first request carries
// identifier 1.
std::atomic<int> CarLifeBRAXAudio::s_postIdentifier{0};

// The settings are read at the first call only; changing them later has no effect on the object
// already made. Nothing here deletes that object, so its destructor does not run for the shared
// instance.
CarLifeBRAXAudio* CarLifeBRAXAudio::getInstance()
{
    // Made once even when the first uses meet on several threads.
    static CarLifeBRAXAudio* const instance = [] {
        const std::string host = zorv::setting("SELKRA_AUDIO_HOST", "::1");
        // Text without leading digits gives port 0, and the cast below keeps the low 16 bits:
        // 65537 would become 1.
        const unsigned long port = std::strtoul(zorv::setting("SELKRA_AUDIO_PORT", "49253").c_str(), nullptr, 10);
        return new CarLifeBRAXAudio(host, static_cast<unsigned short>(port));
    }();
    return instance;
}

// The two clients are made in separate try blocks so that one can fail and leave the other usable.
// Without mBraxClient posts are dropped in PostRequest; without mWsClient subscribe throws and
// placeSubscriptions logs it.
CarLifeBRAXAudio::CarLifeBRAXAudio(const std::string& host, unsigned short port)
{
    // The client is made at the service's start: a library failure leaves it without that client,
    // it never ends the process.
    try {
        mBraxClient = std::make_unique<kelp::BraxClient>(host, port, false, false, "", true);
    } catch (const std::exception& error) {
        AUDIO_ERROR("[CARLIFE] [exception] : %s\n", error.what());
    }
    try {
        mWsClient = kelp::WsSubscribeClientFactory::instance().get(port, host, false,
                                                                   kelp::BraxClientConnectOption::DEFAULT_USER);
    } catch (const std::exception& error) {
        AUDIO_ERROR("[CARLIFE] [exception] : %s\n", error.what());
    }
    // The maps have to be complete before the thread starts, since its subscriptions bring in
    // messages whose handlers look identifiers up in them. After this call the code here only
    // reads the maps, which is why those lookups take no lock.
    initAudio();
    CreateThread();
}

// Ends the object in three steps: wait for the subscribing thread, unsubscribe what it placed,
// then wait for the answers. The order matters, because the thread adds to mSubscribed and the
// subscription callbacks hold a plain pointer to this object.
CarLifeBRAXAudio::~CarLifeBRAXAudio()
{
    // The thread is detached; a client that ends (in tests) waits until it has left this object.
    {
        std::unique_lock<std::mutex> hold(mThreadMutex);
        // The condition is tested before the first wait, so a thread that finished long ago, or
        // one that could not be started, does not hold the destructor up.
        mThreadDone.wait(hold, [this] { return !mThreadStarted || mSubscriptionsPlaced.load(); });
    }
    // Each subscription ends by the URI it was placed with.
    std::vector<std::string> subscribed;
    {
        // The list is taken over under the lock and walked without it. noteSubscriptionEnd needs
        // the same mutex, so holding it across unsubscribe could block the very answer that is
        // awaited.
        std::lock_guard<std::mutex> hold(mEndMutex);
        subscribed.swap(mSubscribed);
    }
    for (const std::string& uri : subscribed) {
        // Awaited before it is sent: the answer may come before the call returns.
        {
            std::lock_guard<std::mutex> hold(mEndMutex);
            ++mEndsAwaited;
        }
        // Stays false when unsubscribe returns false and when it throws, so both cases take the
        // same way out below.
        bool sent = false;
        try {
            sent = unsubscribe(uri);
        } catch (const kelp::BraxClientException& error) {
            AUDIO_LOG("[CARLIFE] BraxClientException:%s \n", error.what());
        } catch (const Poco::Exception& error) {
            AUDIO_LOG("[CARLIFE] Poco::Exception:%s \n", error.what());
        } catch (const std::exception& error) {
            AUDIO_LOG("[CARLIFE] std::exception:%s \n", error.what());
        }
        // Nothing will answer a request that was not sent, so its count is taken back, and the
        // remaining URIs are not tried. With eight URIs and a refusal at the third, the count goes
        // 1, 2, 3 and back to 2, and the wait below is for two answers.
        if (!sent) {
            std::lock_guard<std::mutex> hold(mEndMutex);
            --mEndsAwaited;
            break;
        }
    }
    // The server answers each unsubscription (or the connection ends them with an error): until
    // then the subscription client may still hand this object a message.
    constexpr auto kEndLimit = std::chrono::seconds(10);
    // The wait gives the mutex up, so noteSubscriptionEnd can count down meanwhile. With nothing
    // awaited it returns at once; with a missing answer it gives up after the limit and
    // destruction goes on.
    std::unique_lock<std::mutex> hold(mEndMutex);
    mEnds.wait_for(hold, kEndLimit, [this] { return mEndsAwaited <= 0; });
}

// Brings the object to its starting state: lookup tables filled from the constant tables, each
// connection stopped and each play status init until the first reports arrive.
void CarLifeBRAXAudio::initAudio()
{
    mConnectionMap.clear();
    mPlayStatusMap.clear();
    for (const Connection& connection : kConnections) {
        // The identifier is the key; the pair holds the log name first and the type second. The
        // lookups rely on that order when they read found->second.second as the type.
        mConnectionMap[connection.id] = {connection.name, connection.type};
    }
    for (const PlayStatusWord& word : kPlayStatusWords) {
        mPlayStatusMap[word.text] = word.status;
    }
    for (AtomicAudioInfo& info : mAudioInfo) {
        info.connStatus = AUDIO_CONNECTION_STOPPED;
        info.playStatus = AUDIO_PLAYSTS_INIT;
    }
}

// Starts the thread that places the subscriptions, so that the constructor does not wait for the
// audio manager. The thread is detached and cannot be joined; mThreadDone takes the place of a
// join.
void CarLifeBRAXAudio::CreateThread()
{
    pthread_attr_t attributes;
    if (pthread_attr_init(&attributes) != 0) {
        AUDIO_ERROR("[CARLIFE] pthread_attr_init error");
    }
    if (pthread_attr_setdetachstate(&attributes, PTHREAD_CREATE_DETACHED) != 0) {
        AUDIO_ERROR("[CARLIFE] pthread_attr_setdetachstate error");
    }
    {
        // The mutex is held across pthread_create so that mThreadStarted is set before the new
        // thread can report itself done, which needs the same mutex.
        std::lock_guard<std::mutex> hold(mThreadMutex);
        mThreadStarted = pthread_create(&mAudioThread, &attributes, &CarLifeBRAXAudio::DataThread, this) == 0;
    }
    if (!mThreadStarted) {
        AUDIO_ERROR("[CARLIFE] pthread_create failed");
    }
    if (pthread_attr_destroy(&attributes) != 0) {
        AUDIO_ERROR("[CARLIFE] pthread_attr_destroy error");
    }
}

// The thread's name has 15 characters, the most that Linux accepts besides the closing zero; with
// a longer one the call fails and the thread keeps its old name.
void* CarLifeBRAXAudio::DataThread(void* self)
{
    // Named from inside: a detached thread may be gone before its creator could name it.
    pthread_setname_np(pthread_self(), "braxAudioThread");
    auto* audio = static_cast<CarLifeBRAXAudio*>(self);
    // Both groups are tried whatever the first one returns, so a failure among the connections
    // does not cost the source reports.
    audio->AudioConnectionInit();
    audio->AudioSourceInit();
    // The flag is set and the waiter woken while the mutex is held. The destructor cannot leave
    // its wait until the mutex is free, so the condition variable still exists when notify_all
    // runs. Nothing of the object may be touched after this block.
    std::lock_guard<std::mutex> hold(audio->mThreadMutex);
    audio->mSubscriptionsPlaced = true;
    audio->mThreadDone.notify_all();
    return nullptr;
}

// Places the six connection subscriptions in the given order. They share one data handler, which
// tells them apart by the id inside the message.
bool CarLifeBRAXAudio::AudioConnectionInit()
{
    // The first subscribe that throws ends the whole group. If the third fails, media and
    // announcement stay subscribed, and input, lowering and mute are not attempted.
    const bool placed = placeSubscriptions([this] {
        for (eAudioType type : kSubscriptionOrder) {
            subscribe(kConnectionsPath + idOf(type) + kConnectionFields, &CarLifeBRAXAudio::onData_connection,
                      &CarLifeBRAXAudio::onSuccess_connection, &CarLifeBRAXAudio::onFail_connection);
        }
    });
    if (placed) {
        AUDIO_LOG("[CARLIFE] Audio Connection finish");
    }
    return placed;
}

// Each source has its own data handler, because the handler, and not the id in the report, decides
// which source is answered.
bool CarLifeBRAXAudio::AudioSourceInit()
{
    const bool placed = placeSubscriptions([this] {
        subscribe(kSourcesPath + kMainSource + kSourceFields, &CarLifeBRAXAudio::onData_MainSource,
                  &CarLifeBRAXAudio::onSuccess_source, &CarLifeBRAXAudio::onFail_source);
        subscribe(kSourcesPath + kAnnSource + kSourceFields, &CarLifeBRAXAudio::onData_AnnSource,
                  &CarLifeBRAXAudio::onSuccess_source, &CarLifeBRAXAudio::onFail_source);
    });
    if (placed) {
        AUDIO_LOG("[CARLIFE] Audio Source finish \n");
    }
    return placed;
}

// Keeps exceptions inside the subscribing thread, where one that escaped would end the process.
// True means that no call threw; whether the server accepted a subscription is known only later,
// through the success and fail handlers.
bool CarLifeBRAXAudio::placeSubscriptions(const std::function<void()>& subscriptions)
{
    try {
        subscriptions();
        return true;
    } catch (const kelp::BraxClientException& error) {
        AUDIO_ERROR("[CARLIFE] [BraxClientException] : %s\n", error.what());
    } catch (const std::exception& error) {
        AUDIO_ERROR("[CARLIFE] [exception] : %s\n", error.what());
    }
    return false;
}

void CarLifeBRAXAudio::subscribe(const std::string& uri, Handler onData, Handler onSuccess, Handler onFail)
{
    // Throwing, instead of returning quietly, makes placeSubscriptions report the group as failed.
    if (mWsClient.isNull()) {
        throw Poco::NullPointerException("no subscription client");
    }
    // The callback keeps a plain pointer to this object and does not extend its life. That is why
    // the destructor has to end the subscriptions and wait for their answers.
    Poco::SharedPtr<kelp::AbsWsSubscribeMessageCallback> callback(
        new kelp::WsClientMessageCallback<CarLifeBRAXAudio>(this, onData, onSuccess, onFail));
    const kelp::WsSubscribeCondition condition(uri, 0, 0, kelp::WsSubscribeCondition::NO_AUTH_TOKEN, false);
    mWsClient->subscribe(condition, callback);
    // The URI is noted only after the library call has returned without throwing, so the
    // destructor does not try to end a subscription that was not placed. The lock is not held
    // during that call.
    std::lock_guard<std::mutex> hold(mEndMutex);
    mSubscribed.push_back(uri);
}

// The URI must be the full text given to subscribe, query suffix included. A false return tells
// the destructor that no answer is to be expected.
bool CarLifeBRAXAudio::unsubscribe(const std::string& uri)
{
    if (mWsClient.isNull()) {
        throw Poco::NullPointerException("no subscription client");
    }
    return mWsClient->unsubscribe(uri);
}

// Counts down what the destructor waits for. All four success and fail handlers call it, so
// answers to subscribe requests pass through here too and must be left out. With 3 awaited, an
// unsubscribe answer, a subscribe answer and an error leave 1.
void CarLifeBRAXAudio::noteSubscriptionEnd(const kelp::WsClientMessage& message)
{
    if (message.getType() != kelp::WsClientMessage::TYPE_UNSUBSCRIBE &&
        message.getType() != kelp::WsClientMessage::TYPE_ERROR) {
        return;
    }
    std::lock_guard<std::mutex> hold(mEndMutex);
    // Errors can also arrive while nothing is being ended. Without this test the count would go
    // below zero, and the destructor would later stop waiting too early.
    if (mEndsAwaited > 0) {
        --mEndsAwaited;
        mEnds.notify_all();
    }
}

eAUDIO_CONNECTION_STATE CarLifeBRAXAudio::getAudioConnectionStatus(eAudioType type) const
{
    // The cast covers both ends of the range in one comparison: a negative value such as -1
    // becomes a very large unsigned number and is refused like AUDIO_TYPE_NONE.
    if (static_cast<unsigned>(type) >= static_cast<unsigned>(AUDIO_TYPE_NONE)) {
        return AUDIO_CONNECTION_NONE;
    }
    // Relaxed order is enough for one value read on its own. It promises nothing about the play
    // status next to it, which may stem from another moment.
    return static_cast<eAUDIO_CONNECTION_STATE>(mAudioInfo[type].connStatus.load(std::memory_order_relaxed));
}

// Like the two getters below, this tells what the audio manager last reported, not what was last
// requested. A paused connection counts as not started.
bool CarLifeBRAXAudio::getMediaStatus() const
{
    const bool started = getAudioConnectionStatus(AUDIO_TYPE_MEDIA) == AUDIO_CONNECTION_STARTED;
    AUDIO_LOG("[CARLIFE] CarLife Media status is %d", started);
    return started;
}

bool CarLifeBRAXAudio::getLoweringStatus() const
{
    const bool started = getAudioConnectionStatus(AUDIO_TYPE_LOWERING) == AUDIO_CONNECTION_STARTED;
    AUDIO_LOG("[CARLIFE] CarLife Lowering status is %d", started);
    return started;
}

bool CarLifeBRAXAudio::getMicStatus() const
{
    const bool started = getAudioConnectionStatus(AUDIO_TYPE_INPUT) == AUDIO_CONNECTION_STARTED;
    AUDIO_LOG("[CARLIFE] Microphone status is %d", started);
    return started;
}

// The value follows the mute connection, but onData_connection updates it only in connection state
// 2; in other states the last value stays.
bool CarLifeBRAXAudio::getUserMute() const
{
    const bool mute = mIsUerMute.load(std::memory_order_relaxed);
    AUDIO_LOG("[CARLIFE] mIsUerMute:%d\n", mute);
    return mute;
}

eAudioType CarLifeBRAXAudio::getAudioConnectionType(const std::string& id) const
{
    const auto found = mConnectionMap.find(id);
    if (found == mConnectionMap.end()) {
        AUDIO_LOG("[CARLIFE] **NOT FOUND UUID:%s \n", id.c_str());
        return AUDIO_TYPE_NONE;
    }
    AUDIO_LOG("[CARLIFE] type:%s(%d) (0:music, 1:ann, 2:speech, 3:lowering, 4:input, 5:mute)\n",
              found->second.first.c_str(), found->second.second);
    return found->second.second;
}

// For an unknown id neither target is written, so the caller has to give both a value beforehand,
// as isSetMuted does. The two states are loaded one after the other and are not a common snapshot.
void CarLifeBRAXAudio::getAudioConnectionInfo(const std::string& id, eAudioType* type, stAudioInfo* info) const
{
    const auto found = mConnectionMap.find(id);
    if (found == mConnectionMap.end()) {
        AUDIO_LOG("[CARLIFE] **NOT FOUND UUID:%s \n", id.c_str());
        return;
    }
    const eAudioType found_type = found->second.second;
    *type = found_type;
    info->connStatus = getAudioConnectionStatus(found_type);
    info->playStatus = static_cast<eAUDIO_PLAYSTS>(mAudioInfo[found_type].playStatus.load(std::memory_order_relaxed));
    AUDIO_LOG("[CARLIFE] type:%s - ConnnStatus:%d (0:stop, 1:start, 2:pause) playsts:%d (0:init, 1:idle, 2:playing, "
              "3:readytofade, 4:mute, 5:fadein) \n",
              found->second.first.c_str(), info->connStatus, info->playStatus);
}

// The connection must be started and the main source audible. Started with playing or fadedIn
// gives true; started with readyToFade gives false until a later report says the fade is over.
bool CarLifeBRAXAudio::checkAudioLSMStart() const
{
    const int connection = getAudioConnectionStatus(AUDIO_TYPE_MEDIA);
    const int play = mAudioInfo[AUDIO_TYPE_MEDIA].playStatus.load(std::memory_order_relaxed);
    AUDIO_LOG("[CARLIFE] [AUDIO] MUISC con:%d play:%d\n", connection, play);
    return connection == AUDIO_CONNECTION_STARTED && (play == AUDIO_PLAYSTS_PLAYING || play == AUDIO_PLAYSTS_FADEDIN);
}

// Decides whether a "muted" report of the main source is passed on as a mute. The order of the
// tests is the rule: the user's mute wins over active speech, and speech wins over the state of
// the media connection.
bool CarLifeBRAXAudio::isSetMuted() const
{
    eAudioType type = AUDIO_TYPE_NONE;
    stAudioInfo info{AUDIO_CONNECTION_NONE, AUDIO_PLAYSTS_INIT};
    getAudioConnectionInfo(idOf(AUDIO_TYPE_MEDIA), &type, &info);
    AUDIO_LOG("[CARLIFE] Carlife music - Connection status: %d", info.connStatus);
    const bool userMute = mIsUerMute.load(std::memory_order_relaxed);
    AUDIO_LOG("[CARLIFE] mIsUerMute:%d\n", userMute);
    if (userMute) {
        AUDIO_LOG("[CARLIFE] User mute Carlife music manually");
        return true;
    }
    if (core().isSpeechActive()) {
        AUDIO_LOG("[CARLIFE] Carlife speech is activated. Do not need send PAUSE to Carlife music");
        return false;
    }
    // Only a paused connection ends here. With no user mute and no active speech, a stopped media
    // connection still gives true.
    if (info.connStatus == AUDIO_CONNECTION_PAUSED) {
        AUDIO_LOG("[CARLIFE] Carlife music is not running. Do not need send PAUSE to Carlife music");
        return false;
    }
    return true;
}

// Stores the reported state for the getters. An unknown id changes nothing, so reports about
// connections outside kConnections have no effect on the table.
void CarLifeBRAXAudio::setAudioConnectionStatus(const std::string& id, eAUDIO_CONNECTION_STATE status)
{
    const auto found = mConnectionMap.find(id);
    if (found == mConnectionMap.end()) {
        AUDIO_LOG("[CARLIFE] **NOT FOUND UUID:%s \n", id.c_str());
        return;
    }
    mAudioInfo[found->second.second].connStatus.store(status, std::memory_order_relaxed);
    AUDIO_LOG("[CARLIFE] main:%d ann:%d speech:%d input:%d mute:%d (0:stop, 1:start, 2:pause)\n",
              getAudioConnectionStatus(AUDIO_TYPE_MEDIA), getAudioConnectionStatus(AUDIO_TYPE_ANN),
              getAudioConnectionStatus(AUDIO_TYPE_SPEECH), getAudioConnectionStatus(AUDIO_TYPE_INPUT),
              getAudioConnectionStatus(AUDIO_TYPE_MUTE));
}

// Takes the identifier of a connection, not of a source: the source handlers pass the media or
// announcement connection for the source they serve.
void CarLifeBRAXAudio::setAudioPlayStatus(const std::string& id, const std::string& statusText)
{
    const auto found = mConnectionMap.find(id);
    if (found == mConnectionMap.end()) {
        AUDIO_LOG("[CARLIFE] **NOT FOUND UUID:%s \n", id.c_str());
        return;
    }
    const auto status = mPlayStatusMap.find(statusText);
    // An unknown word leaves the previous status in place and is not turned into init.
    if (status == mPlayStatusMap.end()) {
        return;
    }
    mAudioInfo[found->second.second].playStatus.store(status->second, std::memory_order_relaxed);
    AUDIO_LOG("[CARLIFE] [%s]%d %s\n", found->second.first.c_str(), status->second, statusText.c_str());
}

// Appends to the target and does not replace it, so the caller starts with an empty string. An
// unknown id adds nothing.
void CarLifeBRAXAudio::uuid2str(const std::string& id, std::string& out) const
{
    const auto found = mConnectionMap.find(id);
    if (found != mConnectionMap.end()) {
        out += found->second.first;
    }
}

// A started mute connection is stopped first, whether media is being started or stopped. Sending
// changes no stored state here; that happens when the audio manager's report reaches
// onData_connection.
void CarLifeBRAXAudio::StartMedia(bool on)
{
    if (getAudioConnectionStatus(AUDIO_TYPE_MUTE) == AUDIO_CONNECTION_STARTED) {
        SendReqConnction(AUDIO_TYPE_MUTE, "stopped");
    }
    SendReqConnction(AUDIO_TYPE_MEDIA, on ? "started" : "stopped");
}

void CarLifeBRAXAudio::StartSpeech(bool on)
{
    SendReqConnction(AUDIO_TYPE_SPEECH, on ? "started" : "stopped");
}

void CarLifeBRAXAudio::StartOpenMicrophone(bool on)
{
    SendReqConnction(AUDIO_TYPE_INPUT, on ? "started" : "stopped");
}

// Lowering goes with an announcement, so the announcement connection is started first if it is not
// already. Switching off stops the lowering alone and leaves the announcement connection as it is.
void CarLifeBRAXAudio::Audio_AltPlaying(bool on)
{
    if (!on) {
        SendReqConnction(AUDIO_TYPE_LOWERING, "stopped");
        return;
    }
    if (getAudioConnectionStatus(AUDIO_TYPE_ANN) != AUDIO_CONNECTION_STARTED) {
        SendReqConnction(AUDIO_TYPE_ANN, "started");
    }
    SendReqConnction(AUDIO_TYPE_LOWERING, "started");
}

// Without active speech this is Audio_AltPlaying. With active speech the argument no longer
// matters: nothing is started, and a started announcement connection is stopped if navigation is
// active.
void CarLifeBRAXAudio::StartTTS(bool on)
{
    if (!core().isSpeechActive()) {
        Audio_AltPlaying(on);
        return;
    }
    const int announcement = getAudioConnectionStatus(AUDIO_TYPE_ANN);
    AUDIO_LOG("[CARLIFE] TTS connection status: %d", announcement);
    if (announcement == AUDIO_CONNECTION_STARTED && core().isNaviActivated()) {
        AUDIO_LOG("[CARLIFE] Force TTS stop when VR is running");
        SendReqConnction(AUDIO_TYPE_ANN, "stopped");
    }
}

void CarLifeBRAXAudio::initReqSencConnToAudioMgnt()
{
    SendReqConnction(AUDIO_TYPE_ANN, "started");
}

// Stops what was last reported as started, mute included. Paused connections get no request, and
// neither does one whose start has been requested but not yet reported.
void CarLifeBRAXAudio::deinitReqSencConnToAudioMgnt()
{
    for (const Connection& connection : kConnections) {
        if (getAudioConnectionStatus(connection.type) == AUDIO_CONNECTION_STARTED) {
            SendReqConnction(connection.type, "stopped");
        }
    }
}

// Asks the audio manager for a new connection state. Callers get no result: failures are only
// logged, and success shows in a later report on the connection's subscription.
void CarLifeBRAXAudio::SendReqConnction(eAudioType type, const std::string& status)
{
    const std::string& id = idOf(type);
    try {
        int current = s_postIdentifier.load();
        int next = 0;
        // Several threads may send at once, so the number is claimed by compare-exchange. When
        // another thread was faster, current is reloaded and next worked out again, so two threads
        // do not take the same step. 0 gives 1, 999 gives 1000, and 1000 gives 1.
        do {
            next = current >= kPostIdentifierLast ? 1 : current + 1;
        } while (!s_postIdentifier.compare_exchange_weak(current, next));
        AUDIO_LOG("[CARLIFE] %s %s\n", id.c_str(), status.c_str());
        Poco::JSON::Object body;
        // The number is sent as text, so identifier 17 goes out as "17".
        body.set("postIdentifier", std::to_string(next));
        body.set("status", status);
        // The result is not looked at, so the log line below appears for a refused request as
        // well; PostRequest has logged the reason by then.
        PostRequest(kConnectionsPath + id, body);
        std::string name;
        uuid2str(id, name);
        AUDIO_LOG("[CARLIFE] [%s] %s %s\n", name.c_str(), id.c_str(), status.c_str());
    } catch (const std::exception& error) {
        AUDIO_LOG("[CARLIFE] [exception] : %s \n", error.what());
    }
}

void CarLifeBRAXAudio::SendPlayStatus(const std::string& sourceId, const std::string& status)
{
    // Only the three sources of CarLife are ever posted to; the identifier a message carried
    // selects one of them and is never put into the path itself.
    const std::string* source = nullptr;
    // The strings compared with are the constants themselves, so an id that differs in a single
    // letter's case is unknown and ends in the dropped branch below.
    for (const std::string* known : {&kMainSource, &kAnnSource, &kMicSource}) {
        if (*known == sourceId) {
            source = known;
        }
    }
    AUDIO_LOG("[CARLIFE] %s [%s] \n", status.c_str(), sourceKindOf(sourceId));
    if (source == nullptr) {
        AUDIO_ERROR("[CARLIFE] play status for an unknown source dropped");
        return;
    }
    try {
        Poco::JSON::Object body;
        body.set("playStatus", status);
        PostRequest(kSourcesPath + *source, body);
    } catch (const std::exception& error) {
        AUDIO_LOG("[CARLIFE] [exception] : %s \n", error.what());
    }
}

// Sends one POST and reads the status as soon as send returns. Exceptions derived from
// std::exception end here as false, so a failing audio manager does not disturb the message
// handlers that post from within a report.
bool CarLifeBRAXAudio::PostRequest(const std::string& path, const Poco::JSON::Object& body)
{
    AUDIO_LOG("[CARLIFE] PostRequest: %s\n", path.c_str());
    if (!mBraxClient) {
        AUDIO_ERROR("[CARLIFE] no audio management client: %s dropped", path.c_str());
        return false;
    }
    try {
        kelp::BraxClientPostRequest request(path);
        request.setBody(body);
        kelp::BraxServerResponse response(request);
        mBraxClient->send(request, response);
        const int status = response.getStatus();
        if (status != kAudioStatusOk) {
            AUDIO_LOG("[CARLIFE] status : %d\n", status);
            return false;
        }
        AUDIO_LOG("[CARLIFE] resp path:%s status : %d body:%s\n", path.c_str(), status, response.getBody().c_str());
        return true;
    } catch (const kelp::BraxClientException& error) {
        AUDIO_LOG("[CARLIFE] [BraxClientException] : %s\n", error.what());
    } catch (const std::exception& error) {
        AUDIO_LOG("[CARLIFE] [exception] : %s\n", error.what());
    }
    return false;
}

// Records each reported connection state and then reacts to it depending on the connection state
// of the core. In state 2 it answers with play statuses or notes the user's mute; in other states
// it turns started connections off again.
void CarLifeBRAXAudio::onData_connection(kelp::WsSubscribeClient&, const kelp::WsClientMessage& message)
{
    // Read once at the top, so one message is handled under one state even if the core changes
    // meanwhile.
    const int state = core().getConnState();
    if (message.getType() != kelp::WsClientMessage::TYPE_DATA) {
        return;
    }
    std::string id;
    std::string name;
    std::string statusText;
    if (!readTexts(message, {{"id", &id}, {"name", &name}, {"status", &statusText}})) {
        return;
    }
    const eAUDIO_CONNECTION_STATE status = connectionStateOf(statusText);
    // Done before the state is looked at, so the getters are right in every core state.
    setAudioConnectionStatus(id, status);
    AUDIO_LOG("[CARLIFE] name:%s, connStatus:%s ,uuid:%s \n", name.c_str(), statusText.c_str(), id.c_str());
    const auto found = mConnectionMap.find(id);
    if (found == mConnectionMap.end()) {
        return;
    }
    const eAudioType type = found->second.second;
    // Media and lowering get no answer here. For media, "playing" is sent by onData_MainSource
    // once the source reports readyToFade.
    if (state == 2) {
        switch (type) {
        case AUDIO_TYPE_ANN:
            if (status == AUDIO_CONNECTION_STARTED) {
                SendPlayStatus(kAnnSource, "playing");
            }
            break;
        case AUDIO_TYPE_SPEECH:
            if (status == AUDIO_CONNECTION_STARTED) {
                // Speech has no source of its own; its start sets the main source playing.
                SendPlayStatus(kMainSource, "playing");
            }
            break;
        case AUDIO_TYPE_MUTE:
            // Both directions count: started sets the flag, and a stopped or paused mute
            // connection clears it.
            mIsUerMute.store(status == AUDIO_CONNECTION_STARTED, std::memory_order_relaxed);
            break;
        case AUDIO_TYPE_INPUT:
            // Unlike announcement and speech, the microphone source is told about the end as well:
            // started gives "playing" and stopped gives "idle".
            SendPlayStatus(kMicSource, status == AUDIO_CONNECTION_STOPPED   ? "idle"
                                       : status == AUDIO_CONNECTION_STARTED ? "playing"
                                                                            : "");
            break;
        default:
            break;
        }
        return;
    }
    // A CarLife connection that the audio manager starts while no phone is connected is stopped
    // again at once.
    if (type != AUDIO_TYPE_MUTE && status == AUDIO_CONNECTION_STARTED) {
        // The stop comes back as another report with status stopped, which does not meet the
        // condition above, so this does not go round in circles. The mute connection is left
        // alone.
        SendReqConnction(type, "stopped");
    }
}

// The common entry check of both source handlers. On true, audioStatus holds the reported word; on
// false the report must be ignored.
bool CarLifeBRAXAudio::readSourceReport(const kelp::WsClientMessage& message, const std::string& source,
                                        std::string& audioStatus) const
{
    // Only core state 0 shuts reports out. The other states let fades be answered, while
    // onData_connection gives its answers in state 2 alone.
    if (core().getConnState() == 0 || message.getType() != kelp::WsClientMessage::TYPE_DATA) {
        AUDIO_LOG("[CARLIFE] type:%s \n", message.getType().c_str());
        return false;
    }
    if (!readTexts(message, {{"audioStatus", &audioStatus}})) {
        AUDIO_ERROR("[CARLIFE] report without a text audioStatus on the subscription of source %s; dropped",
                    source.c_str());
        return false;
    }
    // The subscription says which source the report is about; the element's id is only
    // compared with it. The fade handshake waits for the subscribed source's answer, whatever
    // the id says, or whether there is one.
    std::string id;
    // The id is read in a call of its own, because asking for both keys at once would throw away a
    // report that merely lacks the id.
    if (!readTexts(message, {{"id", &id}})) {
        AUDIO_ERROR("[CARLIFE] report without a text id on the subscription of source %s; answered for that source",
                    source.c_str());
    } else if (id != source) {
        AUDIO_ERROR("[CARLIFE] report with id %s on the subscription of source %s; answered for that source",
                    id.c_str(), source.c_str());
    }
    return true;
}

// Answers the fade steps of the main source: readyToFade leads to "playing" and an unmute, muted
// leads to "idle" and perhaps a mute. Other words are only recorded.
void CarLifeBRAXAudio::onData_MainSource(kelp::WsSubscribeClient&, const kelp::WsClientMessage& message)
{
    const std::string& id = kMainSource;
    std::string audioStatus;
    if (!readSourceReport(message, id, audioStatus)) {
        return;
    }
    AUDIO_LOG("[CARLIFE] music conn:%d, audioStatus:%s \n", getAudioConnectionStatus(AUDIO_TYPE_MEDIA),
              audioStatus.c_str());
    // Stored under media even when speech is using the source, since both share it.
    // checkAudioLSMStart reads this value.
    setAudioPlayStatus(idOf(AUDIO_TYPE_MEDIA), audioStatus);
    if (audioStatus == "readyToFade") {
        // The fade is left unanswered only when both connections are stopped. Media stopped with
        // speech started goes on, and so does a connection that is merely paused.
        if (getAudioConnectionStatus(AUDIO_TYPE_MEDIA) == AUDIO_CONNECTION_STOPPED &&
            getAudioConnectionStatus(AUDIO_TYPE_SPEECH) == AUDIO_CONNECTION_STOPPED) {
            AUDIO_LOG("[CARLIFE] Music && Speech connection status is not 'SATRTED' \n");
            return;
        }
        SendPlayStatus(id, "playing");
        core().setAudioMute(false);
    } else if (audioStatus == "muted") {
        // The source gets its "idle" in each case; isSetMuted only decides whether the core is
        // muted as well.
        SendPlayStatus(id, "idle");
        if (isSetMuted()) {
            core().setAudioMute(true);
        } else {
            AUDIO_LOG("[CARLIFE] Should not send mute request to MD");
        }
    }
}

// The announcement source follows the same steps without looking at the connection states, and it
// leaves the core's mute alone.
void CarLifeBRAXAudio::onData_AnnSource(kelp::WsSubscribeClient&, const kelp::WsClientMessage& message)
{
    const std::string& id = kAnnSource;
    std::string audioStatus;
    if (!readSourceReport(message, id, audioStatus)) {
        return;
    }
    AUDIO_LOG("[CARLIFE] speech conn:%d, ann conn:%d, audioStatus:%s \n", getAudioConnectionStatus(AUDIO_TYPE_SPEECH),
              getAudioConnectionStatus(AUDIO_TYPE_ANN), audioStatus.c_str());
    setAudioPlayStatus(idOf(AUDIO_TYPE_ANN), audioStatus);
    if (audioStatus == "readyToFade") {
        SendPlayStatus(id, "playing");
    } else if (audioStatus == "muted") {
        SendPlayStatus(id, "idle");
    }
}

// The type is checked inside noteSubscriptionEnd, so the same handler serves the answers to
// subscribing and to unsubscribing.
void CarLifeBRAXAudio::onSuccess_connection(kelp::WsSubscribeClient&, const kelp::WsClientMessage& message)
{
    logSuccess(message);
    noteSubscriptionEnd(message);
}

void CarLifeBRAXAudio::onSuccess_source(kelp::WsSubscribeClient&, const kelp::WsClientMessage& message)
{
    logSuccess(message);
    noteSubscriptionEnd(message);
}

// A failed unsubscription is an end too. If it were not counted, the destructor would wait out its
// whole limit.
void CarLifeBRAXAudio::onFail_connection(kelp::WsSubscribeClient&, const kelp::WsClientMessage& message)
{
    logFailure(message);
    noteSubscriptionEnd(message);
}

void CarLifeBRAXAudio::onFail_source(kelp::WsSubscribeClient&, const kelp::WsClientMessage& message)
{
    logFailure(message);
    noteSubscriptionEnd(message);
}

#undef AUDIO_ERROR
#undef AUDIO_LOG
