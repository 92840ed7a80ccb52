/*
 * Turns text commands into actions on the engine double: reading or clearing its calls, scripting
 * its answers and firing notices at the registered listener. For "fire", the words are parsed into
 * a function that makes one listener call, which then runs on one of two long-lived notice threads
 * while the command waits for it. Parsers answer an empty function for words or values they cannot
 * read, and the command reports that as an error before any thread is involved.
 */
#include "dravo/tests/engine/EngineDoubleControl.h"

#include "common/ControlLineSocket.h"
#include "dravo/tests/engine/EngineDouble.h"

#include <condition_variable>
#include <cstdlib>
#include <deque>
#include <functional>
#include <mutex>
#include <sstream>
#include <thread>
#include <vector>

namespace dravo::test {
namespace {

// One of the engine's notice threads: runs the notices given to it one at a time, in order.
class NoticeThread {
public:
    // The thread is detached and its loop has no exit, so the object must outlive it;
    // noticeThread() therefore creates its instances with new and keeps them.
    NoticeThread() : mThread([this] { run(); }) { mThread.detach(); }

    // Runs the notice on this thread and returns once it has run.
    void runAndWait(std::function<void()> notice)
    {
        std::mutex doneMutex;
        std::condition_variable doneSignal;
        bool done = false;
        {
            std::lock_guard<std::mutex> lock(mMutex);
            // Captures the caller's locals by reference, which holds because runAndWait() does not
            // return before done is set. Calling it from a notice on this same thread would wait
            // for ever.
            mQueue.push_back([&] {
                notice();
                // Signalling under doneMutex keeps the waiter from seeing done, returning and
                // destroying doneSignal while notify_all() is still using it.
                std::lock_guard<std::mutex> doneLock(doneMutex);
                done = true;
                doneSignal.notify_all();
            });
        }
        mWake.notify_all();
        std::unique_lock<std::mutex> lock(doneMutex);
        doneSignal.wait(lock, [&] { return done; });
    }

private:
    void run()
    {
        for (;;) {
            std::function<void()> notice;
            {
                std::unique_lock<std::mutex> lock(mMutex);
                mWake.wait(lock, [&] { return !mQueue.empty(); });
                notice = std::move(mQueue.front());
                mQueue.pop_front();
            }
            // Runs without mMutex, so other callers can queue notices while the listener is busy.
            notice();
        }
    }

    std::mutex mMutex;
    std::condition_variable mWake;
    std::deque<std::function<void()>> mQueue;
    // Declared last because the thread starts at once and run() uses the members above, which must
    // be constructed by then.
    std::thread mThread;
};

NoticeThread& noticeThread(const std::string& which)
{
    // Never destroyed: the threads run for the life of the process.
    static NoticeThread* completion = new NoticeThread();
    static NoticeThread* event = new NoticeThread();
    return which == "completion" ? *completion : *event;
}

std::string restOf(std::istringstream& in)
{
    std::string rest;
    // Skips leading blanks, then takes everything up to the end, inner spaces included; with
    // nothing left the result is empty.
    std::getline(in >> std::ws, rest);
    return rest;
}

// Media data: "<status> <elapsed> <total> <art-bytes> <title>[|<artist>|<album>]"; the album art
// is that many bytes counting up from 0.
std::function<void(HiCar_CarListener*)> mediaCall(std::istringstream& args)
{
    int status = 0;
    int elapsed = 0;
    int total = 0;
    int artBytes = 0;
    if (!(args >> status >> elapsed >> total >> artBytes) || artBytes < 0) {
        return nullptr;
    }
    std::string texts[3];
    std::istringstream rest(restOf(args));
    // Missing parts stay empty: "Song|Band" gives a title and an artist but no album. Spaces are
    // kept, so a title may have several words.
    for (std::string& text : texts) {
        std::getline(rest, text, '|');
    }
    return [=](HiCar_CarListener* l) {
        // The art lives until the listener call returns, so a listener that wants it longer must
        // copy it. Byte values wrap after 255: 300 bytes end at 43. A size of 0 passes a null
        // pointer.
        std::vector<std::uint8_t> art(static_cast<std::size_t>(artBytes));
        for (std::size_t i = 0; i < art.size(); ++i) {
            art[i] = static_cast<std::uint8_t>(i);
        }
        HiCar_MediaData media;
        media.status = status;
        media.elapsedTime = elapsed;
        media.totalTime = total;
        media.name = texts[0];
        media.artist = texts[1];
        media.albumName = texts[2];
        media.albumArtIcon = art.empty() ? nullptr : art.data();
        media.albumArtIconLength = artBytes;
        l->HiCarMediaDataChanged(media);
    };
}

// Call data: "<status> <direction> <number> [<contact name>]".
std::function<void(HiCar_CarListener*)> callDataCall(std::istringstream& args)
{
    HiCar_CallData call;
    if (!(args >> call.status >> call.direction >> call.remoteNumber)) {
        return nullptr;
    }
    call.contactName = restOf(args);
    return [call](HiCar_CarListener* l) { l->HiCarCallDataChanged(call); };
}

// The listener call a notice word names, with its arguments; empty for an unknown word.
std::function<void(HiCar_CarListener*)> noticeCall(const std::string& word, std::istringstream& args)
{
    // Words without values or with their own format come first, because the code further down
    // expects a single number.
    if (word == "abandon") {
        return [](HiCar_CarListener* l) { l->HiCarAbandonAudioFocus(); };
    }
    if (word == "media") {
        return mediaCall(args);
    }
    if (word == "calldata") {
        return callDataCall(args);
    }
    if (word == "focus") {
        std::string requestId;
        int type = 0;
        int focus = 0;
        if (!(args >> requestId >> type >> focus)) {
            return nullptr;
        }
        return [=](HiCar_CarListener* l) {
            l->HiCarRequestAudioFocus(requestId, static_cast<HiCar_AudioStreamType>(type),
                                      static_cast<HiCar_AudioFocus>(focus));
        };
    }
    if (word == "ip") {
        std::string address;
        unsigned short port = 0;
        // Missing values are accepted here: a bare "ip" notifies an empty address and port 0.
        args >> address >> port;
        return [address, port](HiCar_CarListener* l) { l->HiCarNcmIPInfoNotify(address, port); };
    }
    int value = 0;
    // A missing number and an unknown word both end in an empty function, so the sender gets the
    // same error for either.
    if (!(args >> value)) {
        return nullptr;
    }
    if (word == "connect") {
        return [value](HiCar_CarListener* l) { l->HiCarConnectStateChanged(static_cast<HiCar_ConnectState>(value)); };
    }
    if (word == "disconnect") {
        return [value](HiCar_CarListener* l) { l->HiCarDisconnectReason(static_cast<HiCar_DisconnectReason>(value)); };
    }
    if (word == "projection") {
        return [value](HiCar_CarListener* l) {
            l->HiCarProjectionStateChanged(static_cast<HiCar_DeviceProjection>(value));
        };
    }
    if (word == "call") {
        return [value](HiCar_CarListener* l) { l->HiCarCallStateChanged(static_cast<HiCar_CallState>(value)); };
    }
    if (word == "navi") {
        return [value](HiCar_CarListener* l) { l->HiCarNaviStateChanged(static_cast<HiCar_NavFocus>(value)); };
    }
    if (word == "voice") {
        return [value](HiCar_CarListener* l) { l->HiCarVoiceStateChanged(static_cast<HiCar_VoiceState>(value)); };
    }
    if (word == "mic") {
        return [value](HiCar_CarListener* l) { l->HiCarMicStateChanged(static_cast<HiCar_MicChannel>(value)); };
    }
    return nullptr;
}

HiCar_TrustPhoneInfo trustedPhone(const std::string& serial, const std::string& name)
{
    HiCar_TrustPhoneInfo phone;
    phone.serialNum = serial;
    // Longer names are cut so that the last byte of deviceName is not written; deviceNameLen holds
    // the length after the cut.
    const std::size_t length = std::min(name.size(), sizeof(phone.deviceName) - 1);
    phone.deviceNameLen = static_cast<std::uint32_t>(length);
    name.copy(reinterpret_cast<char*>(phone.deviceName), length);
    return phone;
}

} // namespace

std::string engineDoubleCommand(const std::string& line)
{
    EngineDouble& engine = EngineDouble::instance();
    std::istringstream in(line);
    std::string command;
    in >> command;
    if (command == "calls") {
        std::string answer = "ok\n";
        for (const std::string& call : engine.calls()) {
            answer += call + "\n";
        }
        return answer;
    }
    if (command == "clear") {
        engine.clearCalls();
        return "ok\n";
    }
    if (command == "result") {
        std::string operation;
        int result = 0;
        if (!(in >> operation >> result)) {
            return "error usage: result <operation> <number>\n";
        }
        engine.setResult(operation, result);
        return "ok\n";
    }
    if (command == "text") {
        std::string operation;
        if (!(in >> operation)) {
            return "error usage: text <operation> [<text>]\n";
        }
        engine.setText(operation, restOf(in));
        return "ok\n";
    }
    if (command == "trusted") {
        std::vector<HiCar_TrustPhoneInfo> phones;
        std::string serial;
        std::string name;
        // Reads pairs, so names cannot contain spaces and a last serial without a name is dropped.
        // "trusted" alone empties the list.
        while (in >> serial >> name) {
            phones.push_back(trustedPhone(serial, name));
        }
        engine.setTrustedPhones(std::move(phones));
        return "ok\n";
    }
    if (command == "fire") {
        std::string thread;
        std::string word;
        in >> thread >> word;
        // Checked here because noticeThread() takes any word but "completion" as the event thread.
        if (thread != "event" && thread != "completion") {
            return "error usage: fire event|completion <notice> <values>\n";
        }
        const auto call = noticeCall(word, in);
        if (!call) {
            return "error unknown notice or values: " + word + "\n";
        }
        HiCar_CarListener* listener = engine.listener();
        if (listener == nullptr) {
            return "error no listener registered\n";
        }
        // "ok" is answered once the listener has returned, so a following "calls" includes what it
        // called on the engine in the meantime.
        noticeThread(thread).runAndWait([call, listener] { call(listener); });
        return "ok\n";
    }
    return "error unknown command " + command + "\n";
}

bool startEngineDoubleControl(const std::string& name)
{
    // Never destroyed: the socket serves for the life of the process.
    static zorv::ControlLineSocket* socket = new zorv::ControlLineSocket();
    // A repeated call reaches the same socket object, since the static is made once.
    return socket->start(name, engineDoubleCommand);
}

} // namespace dravo::test
