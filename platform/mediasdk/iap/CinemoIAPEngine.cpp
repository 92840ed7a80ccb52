/*
 * Implements the SDK's engine, file-system view and data-provider objects on top of a simulated
 * phone. Opening a link loads the transport named in the recorded configuration, sends the
 * detection sequence and starts a thread that passes what the transport receives to IapPhone.
 * Session and Wi-Fi calls reach the same IapPhone, keyed by the link's URL, and the view objects
 * read its state back from there or, for listings, from NativeSessions. StandIn records the calls,
 * and a failure it answers is returned to the caller. The transport option must be recorded before
 * a link is opened, because it is looked up at that moment.
 */
#include "platform/mediasdk/StandIn.h"
#include "platform/mediasdk/iap/CinemoIAP.h"
#include "platform/mediasdk/iap/IapPhone.h"
#include "platform/mediasdk/iap/NativeSessions.h"
#include "platform/mediasdk/iap/TextValue.h"

#include <chrono>
#include <condition_variable>
#include <cstring>
#include <dlfcn.h>
#include <memory>
#include <mutex>
#include <pthread.h>
#include <string>
#include <thread>

// The list that the header expanded into declarations is expanded again here into definitions. An
// entry FOO gets the text "iap.FOO". The extern "C" gives the constants external linkage, which a
// const at namespace scope would otherwise lack, so other files can link to them.
#define CINEMO_IAP_META_NAME(NAME, TYPE)                                 \
    extern "C" const char* const CINEMO_METANAME_##NAME = "iap." #NAME; \
    extern "C" const uint32_t CINEMO_METATYPE_OF_##NAME = TYPE;
#include "platform/mediasdk/iap/CinemoIAPMetaNames.inc"
#undef CINEMO_IAP_META_NAME

namespace {

using mediasdk::IapPhone;
using mediasdk::StandIn;
using mediasdk::TextValue;

// Building a std::string from a null pointer is undefined, so null arguments get a visible text of
// their own.
std::string shown(const char* value)
{
    return value == nullptr ? std::string("<null>") : std::string(value);
}

// The iAP2 detection sequence with which the engine starts every link.
constexpr uint8_t kIap2Detect[] = {0xFF, 0x55, 0x02, 0x00, 0xEE, 0x10};
// The equals sign belongs to the prefix, so an option whose name merely starts the same way does
// not match.
constexpr const char* kTransportOption = CINEMO_OPTION_IAP_TRANSPORT_LIBRARIES "=";
constexpr const char* kIapScheme = "iap://";
// A phone on the head unit's USB port: the engine speaks to it itself, without a transport.
constexpr const char* kUsbScheme = "iap://usb:";
// How long a shutdown waits for the link's reader to return from the transport.
constexpr std::chrono::seconds kReaderEndLimit{2};

// The transport named by the last configuration that set it: "library:function".
std::string transportOption()
{
    // Stays empty when the option was not recorded; loadTransport then finds no colon and returns
    // null.
    std::string option;
    for (const mediasdk::Call& call : StandIn::instance().calls()) {
        // rfind with position 0 tests the start of the text alone.
        // "iap.transport_libraries=foo:create" leaves "foo:create", and a later match overwrites
        // an earlier one.
        if (call.name == "Config.SetOption" && call.args.rfind(kTransportOption, 0) == 0) {
            option = call.args.substr(std::strlen(kTransportOption));
        }
    }
    return option;
}

// Splits "foo:create" at the first colon, tries libfoo.so and then libfoo.so.1, and looks up
// create in the first one that loads. Null means no colon, no loadable library or no such
// function. The library is not closed, because the function pointers in ctli_transport lead into
// its code.
ctli_create_transport loadTransport(const std::string& option)
{
    const std::size_t colon = option.find(':');
    if (colon == std::string::npos) {
        return nullptr;
    }
    const std::string library = "lib" + option.substr(0, colon);
    const std::string function = option.substr(colon + 1);
    for (const std::string& file : {library + ".so", library + ".so.1"}) {
        // RTLD_NOW makes a library with unresolved symbols fail here instead of at a later call.
        // RTLD_GLOBAL offers its symbols to libraries loaded afterwards.
        if (void* handle = dlopen(file.c_str(), RTLD_NOW | RTLD_GLOBAL)) {
            return reinterpret_cast<ctli_create_transport>(dlsym(handle, function.c_str()));
        }
    }
    return nullptr;
}

// One link to the phone: the transport the engine loaded and the thread that reads it.
struct Link {
    // The full URL with its scheme; IapPhone finds the session by it.
    std::string url;
    // The number IapPhone gave this opening. The reader hands it back at its end, so that an old
    // link cannot mark a newer one on the same URL as closed.
    uint64_t token = 0;
    ctli_transport transport{};
    // Must be joined or detached before the link is destroyed, since the destructor of a joinable
    // std::thread terminates the program.
    std::thread reader;
    std::mutex lock;
    std::condition_variable changed;
    // Guarded by lock; set by the reader when it has left its loop and told the phone.
    bool ended = false;
};

// Runs on the link's own thread until the transport answers zero or a negative number. The shared
// pointer is taken by value, so the lock and the condition variable outlive a Shutdown that
// stopped waiting.
void readLink(std::shared_ptr<Link> link)
{
    uint8_t block[4096];
    for (;;) {
        const int32_t got = link->transport.receive_by_cinemo(link->transport.handle, block, sizeof(block));
        if (got <= 0) {
            break;
        }
        // A call delivers at most 4096 bytes. IapPhone appends the blocks in order, so it makes no
        // difference how the stream was cut up.
        IapPhone::instance().relayed(link->url, block, static_cast<std::size_t>(got));
    }
    // Comes before the flag is set, so whoever sees ended knows that the phone has been told.
    IapPhone::instance().linkEnded(link->url, link->token);
    {
        // Setting the flag under the lock keeps the change from falling between Shutdown's check
        // of it and its going to sleep, where the notification would be lost.
        std::lock_guard<std::mutex> hold(link->lock);
        link->ended = true;
    }
    link->changed.notify_all();
}

// Owns a copy of one packet. The pointer from Data() is good as long as the object lives, since
// the bytes do not change after construction.
class Buffer : public CinemoRefCounted<ICinemoBuffer> {
public:
    explicit Buffer(std::string bytes) : mBytes(std::move(bytes)) {}
    const uint8_t* Data() override { return reinterpret_cast<const uint8_t*>(mBytes.data()); }
    uint32_t Size() override { return static_cast<uint32_t>(mBytes.size()); }

private:
    std::string mBytes;
};

class Engine : public CinemoRefCounted<ICinemoIAP> {
public:
    // Ends a link that is still open when the engine goes away. After an explicit Shutdown there
    // is no link left and this call returns at once.
    ~Engine() override { Shutdown(); }

    // Records the call, checks the URL, loads and creates the transport, and then starts the link.
    // `out` may be null; otherwise it is cleared and stays null even on success, as the link is
    // reached through this engine. A failure answered by the recorder comes before the argument
    // check.
    CinemoError Open(const char* url, uint32_t flags, const CinemoIAPOpenParams* params, ICinemoObject** out) override
    {
        if (out != nullptr) {
            *out = nullptr;
        }
        // "0x", up to eight hex digits and the terminator need 11 characters.
        char shownFlags[16];
        std::snprintf(shownFlags, sizeof(shownFlags), "0x%X", flags);
        const bool identified = params != nullptr && params->identification != nullptr;
        const bool options = params != nullptr && params->options != nullptr;
        const CinemoError result = StandIn::instance().record(
            "IAP.Open", shown(url) + " flags=" + shownFlags + " identification=" + (identified ? "1" : "0") +
                            (options ? " options=" + std::string(params->options) : ""));
        // The null test stands before strncmp, which must not be given a null pointer.
        if (result != CinemoNoError || url == nullptr || std::strncmp(url, kIapScheme, std::strlen(kIapScheme)) != 0) {
            return result != CinemoNoError ? result : CinemoErrorInvalidArgument;
        }
        // Success without a link: mLink is not set and IapPhone is not told. On an engine with no
        // other link, EAPSend then answers CinemoErrorNotAvailable and Shutdown has nothing to do.
        if (std::strncmp(url, kUsbScheme, std::strlen(kUsbScheme)) == 0) {
            return CinemoNoError;
        }
        const std::string option = transportOption();
        const ctli_create_transport create = loadTransport(option);
        if (create == nullptr) {
            StandIn::instance().record("IAP.LoadTransport", option + " missing");
            return CinemoErrorNotFound;
        }
        auto link = std::make_shared<Link>();
        link->url = url;
        const std::string bare = link->url.substr(std::strlen(kIapScheme));
        const ctli_create_args args{bare.c_str(), option.c_str()};
        const int32_t created = create(&args, &link->transport);
        // Recorded before the result is tested, so a refused creation shows up in the calls too.
        StandIn::instance().record("IAP.CreateTransport", bare + " result=" + std::to_string(created));
        // No thread runs yet and mLink is untouched, so the new link simply goes away here.
        if (created != 0) {
            return CinemoErrorNotAvailable;
        }
        {
            std::lock_guard<std::mutex> hold(mLinkLock);
            mLink = link;
        }
        // Must come before the reader starts: opened() clears the bytes relayed so far, and the
        // reader needs the token when it ends.
        link->token = IapPhone::instance().opened(link->url, flags, params);
        link->transport.send_by_cinemo(link->transport.handle, kIap2Detect, sizeof(kIap2Detect));
        // The reader ends when the accessory's side of the link closes; it holds the link itself.
        link->reader = std::thread(readLink, link);
        // Linux limits thread names to 15 characters and refuses longer ones.
        pthread_setname_np(link->reader.native_handle(), "iap-link");
        return CinemoNoError;
    }

    // Takes the link out of the engine under the lock, so of two callers one ends it and the other
    // finds none and gets CinemoNoError. The phone drops the caller's interfaces before the
    // transport is aborted.
    CinemoError Shutdown() override
    {
        std::shared_ptr<Link> ended;
        {
            std::lock_guard<std::mutex> hold(mLinkLock);
            ended.swap(mLink);
        }
        if (!ended) {
            return CinemoNoError;
        }
        StandIn::instance().record("IAP.Shutdown", ended->url);
        IapPhone::instance().closed(ended->url);
        // A reader still waiting in the transport returns once the accessory closes the link;
        // it is joined when it has, else left to end on its own.
        ended->transport.abort(ended->transport.handle);
        bool finished = false;
        {
            std::unique_lock<std::mutex> hold(ended->lock);
            // The predicate is tested before sleeping, so a reader that ended earlier is noticed
            // at once. After two seconds without an end the result is false.
            finished = ended->changed.wait_for(hold, kReaderEndLimit, [&] { return ended->ended; });
        }
        if (finished) {
            // The flag is among the reader's last steps, so this join is short.
            ended->reader.join();
        } else {
            ended->reader.detach();
        }
        ended->transport.delete_transport(ended->transport.handle);
        return CinemoNoError;
    }

    // Passes the status on to the phone if there is a link and the recorder reported no error.
    // Without a link the recorded result is still returned, unlike in EAPSend.
    CinemoError EAPSessionStatus(unsigned short session, int32_t status) override
    {
        const CinemoError result = StandIn::instance().record(
            "IAP.EAPSessionStatus", std::to_string(session) + " status=" + std::to_string(status));
        // The local copy keeps the link alive if another thread shuts the engine down during this
        // call.
        const std::shared_ptr<Link> current = link();
        if (current && result == CinemoNoError) {
            IapPhone::instance().eapStatusReported(current->url, session, status);
        }
        return result;
    }

    // The phone copies the bytes, so `data` has to stay valid during the call and no longer. A
    // failure answered by the recorder returns early, and the packet does not reach the phone.
    CinemoError EAPSend(unsigned short session, const uint8_t* data, uint32_t length) override
    {
        const CinemoError result =
            StandIn::instance().record("IAP.EAPSend", std::to_string(session) + " size=" + std::to_string(length));
        if (result != CinemoNoError) {
            return result;
        }
        const std::shared_ptr<Link> current = link();
        if (!current) {
            return CinemoErrorNotAvailable;
        }
        IapPhone::instance().eapSent(current->url, session, data, length);
        return CinemoNoError;
    }

    // Takes the oldest waiting packet and does not wait for one. With two packets queued, a third
    // call gets CinemoErrorNotFound, as does a call without a link. A recorded failure leaves the
    // queue as it was.
    CinemoError EAPReceive(unsigned short session, ICinemoBuffer** out) override
    {
        *out = nullptr;
        const CinemoError result = StandIn::instance().record("IAP.EAPReceive", std::to_string(session));
        if (result != CinemoNoError) {
            return result;
        }
        std::string packet;
        const std::shared_ptr<Link> current = link();
        if (!current || !IapPhone::instance().eapReceive(current->url, session, &packet)) {
            return CinemoErrorNotFound;
        }
        *out = new Buffer(packet);
        return CinemoNoError;
    }

    CinemoError AccessoryWiFiConfigurationInformation(const AccessoryWifiConfigRecord& record) override
    {
        // The passphrase is not part of the recorded text; it goes to the phone's list of answers
        // with the rest of the record.
        const CinemoError result = StandIn::instance().record(
            "IAP.AccessoryWiFiConfigurationInformation",
            "ssid=" + shown(record.ssid) + " security=" + std::to_string(record.securityType) +
                " channel=" + std::to_string(record.channel));
        const std::shared_ptr<Link> current = link();
        if (current && result == CinemoNoError) {
            IapPhone::instance().wifiAnswered(current->url, record);
        }
        return result;
    }

    // Has no effect on the phone's state; the answer is whatever the recorder returns.
    CinemoError RequestAppLaunch(const char* bundleId, int32_t flags) override
    {
        return StandIn::instance().record("IAP.RequestAppLaunch", shown(bundleId) + " flags=" + std::to_string(flags));
    }

    // Writes the fourteen switches, each followed by a comma, and then the value, fifteen numbers
    // in all. std::to_string prints a uint8_t as a number, where appending it directly would add a
    // character.
    CinemoError SetOptions(const CinemoIAPOptions& options) override
    {
        std::string bytes;
        for (uint8_t value : options.switches) {
            bytes += std::to_string(value) + ",";
        }
        return StandIn::instance().record("IAP.SetOptions", bytes + std::to_string(options.value));
    }

private:
    // The link as the calling thread sees it: the engine is called from several threads.
    std::shared_ptr<Link> link()
    {
        // Copying a shared_ptr while another thread swaps it is a data race, so the copy is made
        // under the lock.
        std::lock_guard<std::mutex> hold(mLinkLock);
        return mLink;
    }

    std::mutex mLinkLock;
    // Null before the first transport link and after Shutdown.
    std::shared_ptr<Link> mLink;
};

// The session's device item, read through the phone's current state.
class Item : public CinemoRefCounted<ICinemoVFSItem> {
public:
    // Stores the URL and no values, so an item obtained before a change answers with the newer
    // values afterwards.
    explicit Item(std::string url) : mUrl(std::move(url)) {}

    // The three indexes are ignored. A null name, an unknown name and an unknown session all give
    // CinemoErrorNotFound with `out` null.
    CinemoError GetMetaValue(const char* name, int32_t, int32_t, int32_t, ICinemoString** out) override
    {
        *out = nullptr;
        std::string value;
        if (name == nullptr || !IapPhone::instance().text(mUrl, name, &value)) {
            return CinemoErrorNotFound;
        }
        *out = new TextValue(value);
        return CinemoNoError;
    }

    // A null name is an invalid argument here, not a missing item. On failure `out` keeps its old
    // content.
    CinemoError GetMetaInteger(const char* name, int32_t, int32_t, int32_t* out) override
    {
        return name == nullptr ? CinemoErrorInvalidArgument : IapPhone::instance().integer(mUrl, name, out);
    }

private:
    std::string mUrl;
};

// Serves two separate uses: watching one device item through mUrl, mSeen and mStopped, and
// following the session listing through mListingSeen.
class Vfs : public CinemoRefCounted<ICinemoVFS> {
public:
    CinemoError Open(const char* url, uint32_t flags, CinemoVFSAttributes* attributes, ICinemoVFSItem** out) override
    {
        *out = nullptr;
        const CinemoError result =
            StandIn::instance().record("VFS.Open", shown(url) + " flags=" + std::to_string(flags));
        if (result != CinemoNoError) {
            return result;
        }
        // Stays false for a null URL, which therefore ends in CinemoErrorNotFound before it could
        // be assigned to mUrl.
        bool open = false;
        const bool watchable = url != nullptr && IapPhone::instance().watchable(url, &open);
        if (!open) {
            return CinemoErrorNotFound;
        }
        mUrl = url;
        if (attributes != nullptr) {
            *attributes = CinemoVFSAttributes{};
            attributes->type = watchable ? kCinemoVFSWatchable : 0;
        }
        // Read before the item is handed out, so a change made while the caller reads it still
        // ends the next WaitForChange.
        mSeen = IapPhone::instance().generation(mUrl);
        *out = new Item(mUrl);
        return CinemoNoError;
    }

    // Blocks without a time limit until the phone's state differs from mSeen. Changes add up: if
    // mSeen is 5 and three changes follow, one return covers them and mSeen becomes 8.
    // CinemoErrorStopped covers a stopped view as well as a closed or forgotten session.
    CinemoError WaitForChange(ICinemoVFSItem** out, uint32_t) override
    {
        *out = nullptr;
        // An empty URL means that no device item was opened on this object.
        if (mUrl.empty()) {
            return CinemoErrorNotFound;
        }
        if (!IapPhone::instance().waitForChange(mUrl, mSeen, &mStopped)) {
            return CinemoErrorStopped;
        }
        mSeen = IapPhone::instance().generation(mUrl);
        *out = new Item(mUrl);
        return CinemoNoError;
    }

    CinemoError Open(const char* url, uint32_t flags, uint32_t* index, ICinemoVFSItem** root) override
    {
        *root = nullptr;
        const CinemoError result = StandIn::instance().record(
            "VFS.Open", shown(url) + " flags=" + std::to_string(flags) +
                            " index=" + (index == nullptr ? std::string("<null>") : std::to_string(*index)));
        if (result != CinemoNoError) {
            return result;
        }
        *root = mediasdk::NativeSessions::instance().openRoot(&mListingSeen);
        return CinemoNoError;
    }

    CinemoError Watch(ICinemoVFSItem** root, uint32_t timeoutMs) override
    {
        *root = nullptr;
        const CinemoError result = StandIn::instance().record("VFS.Watch", "timeout=" + std::to_string(timeoutMs));
        if (result != CinemoNoError) {
            return result;
        }
        return mediasdk::NativeSessions::instance().watch(&mListingSeen, std::chrono::milliseconds(timeoutMs), root);
    }

    // The flag is set through IapPhone because the waiting thread tests it under the phone's
    // mutex. The waiter is released even when the recorder answers with a failure.
    CinemoError Stop() override
    {
        IapPhone::instance().stopWatching(&mStopped);
        return StandIn::instance().record("VFS.Stop", mUrl);
    }

    CinemoError Close() override
    {
        IapPhone::instance().stopWatching(&mStopped);
        return StandIn::instance().record("VFS.Close", mUrl);
    }

private:
    std::string mUrl;
    uint64_t mSeen = 0;
    // Guarded by IapPhone's mutex, not by this class. Nothing here clears it, so a stopped object
    // answers later waits with CinemoErrorStopped.
    bool mStopped = false;
    uint64_t mListingSeen = 0;
};

class Ddp : public CinemoRefCounted<ICinemoDDP> {
public:
    // Keeps a path made from the URL: "x" becomes "cinemo-ddp-volume:x". A recorded failure leaves
    // the former path in place.
    CinemoError Open(const char* url) override
    {
        const CinemoError result = StandIn::instance().record("DDP.Open", shown(url));
        if (result == CinemoNoError) {
            mPath = std::string("cinemo-ddp-volume:") + shown(url);
        }
        return result;
    }

    CinemoError GetPath(ICinemoString** out) override
    {
        *out = nullptr;
        const CinemoError result = StandIn::instance().record("DDP.GetPath", mPath);
        // With no path yet, `out` stays null although the result may be CinemoNoError, so callers
        // have to look at both.
        if (result == CinemoNoError && !mPath.empty()) {
            *out = new TextValue(mPath);
        }
        return result;
    }

private:
    std::string mPath;
};

// Records the creation under `name` and makes the object if the recorder has no objection;
// otherwise `out` becomes null. `out` itself must not be null.
template <typename Object, typename Interface>
CinemoError createObject(const char* name, Interface** out)
{
    const CinemoError result = StandIn::instance().record(name, "");
    *out = result == CinemoNoError ? new Object() : nullptr;
    return result;
}

} // namespace

// Turns the value into text according to its type and records it. For the two integer types `size`
// is not consulted, so `value` must point to a whole int32_t or int64_t. A null value is shown as
// empty.
CinemoError ICinemoMetapool::AddItem(const char* name, uint32_t type, int32_t, int32_t, uint32_t index,
                                     const void* value, uint64_t size, int32_t)
{
    std::string shownValue;
    if (value != nullptr) {
        if (type == kCinemoMetaInt32) {
            shownValue = std::to_string(*static_cast<const int32_t*>(value));
        } else if (type == kCinemoMetaInt64) {
            shownValue = std::to_string(*static_cast<const int64_t*>(value));
        } else if (type == kCinemoMetaText) {
            // Takes exactly `size` bytes, so the text needs no terminator.
            shownValue.assign(static_cast<const char*>(value), size);
        } else {
            // Other types are written as two hex digits per byte, high half first: 0x0A 0xFF
            // becomes "0aff".
            static const char kDigits[] = "0123456789abcdef";
            for (uint64_t i = 0; i < size; ++i) {
                const auto byte = static_cast<const uint8_t*>(value)[i];
                shownValue += kDigits[byte >> 4];
                shownValue += kDigits[byte & 0x0F];
            }
        }
    }
    return StandIn::instance().record("Metapool.AddItem", shown(name) + " type=" + std::to_string(type) + " index=" +
                                                              std::to_string(index) + " size=" + std::to_string(size) +
                                                              " value=" + shownValue);
}

CinemoError CinemoCreateIAP(ICinemoIAP** out)
{
    return createObject<Engine>("CinemoCreateIAP", out);
}

CinemoError CinemoCreateVFS(ICinemoVFS** out)
{
    return createObject<Vfs>("CinemoCreateVFS", out);
}

CinemoError CinemoCreateDDP(ICinemoDDP** out)
{
    return createObject<Ddp>("CinemoCreateDDP", out);
}
