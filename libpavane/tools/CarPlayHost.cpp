// A small CarPlay host process for tests and trials: it configures the framework, implements the
// four listeners (each call printed as one line), and takes host operations as lines on its
// standard input. The phone is played by the AirPlay stand-in's control tool (airplay-phone)
// through the socket named by AIRPLAY_PHONE_SOCKET.
//
//   carplay-host [--audio-started-answer N] [--device-available 0|1] [--bluetooth-ids IDS]
//                [--device-id ID] [--wired] [--manual-clock]
//
// Operations (one per line; each answers "<operation> <result>"):
//   start | stop | requestUI [URL] | nightMode 0|1 | limitedUI 0|1 | siri ACTION | keyFrame
//   | rightHandDrive 0|1 | ready STREAM-TYPE | notAllowed STREAM-TYPE | micMute 0|1 | hdVoice 0|1
//   | checksums | modes | clientInfo | iap2-calls | connect NAME | disconnect NAME
//   | STALeft NAME ADDRESS | isWireless NAME | mute STREAM-TYPE 0|1
//   | setInitialModes SCREEN MAIN-AUDIO [SPEECH PHONE-CALL TURN-BY-TURN] | initialModes
//   | advance MS | clockWaiters | quit
// A line that ends in " &" runs on a thread of its own, so that the lines after it run while it
// is held (a command the framework holds back until the phone's first mode updates).
// NAME is a controller's name as the phone announced it (onControlClientEvent); mute acts on
// the newest started audio stream of that type. SCREEN and MAIN-AUDIO are a resource request
// TYPE[:PRIORITY:TAKE:BORROW[:BORROW-ID]]. With --manual-clock every duration of the framework
// and the stand-in (the screen-setup timer, the command gate's wait) moves only by advance, so
// that a script of operations runs the same at any speed; clockWaiters answers the number of
// timed waits in progress.
#include "common/ProgramOptions.h"
#include "libpavane/Sources/Core/CarPlayReceiver.h"
#include "libpavane/Sources/Core/CarPlayDefaultHIDs.h"
#include "platform/airplay/testing/ManualClock.h"
#include "platform/iap2service/LinkController.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <map>
#include <memory>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace {

// Guards standard output: taken by every thread that prints a line; a leaf.
std::mutex gPrintMutex;

// Writes a whole line under one lock, so that lines from the command reader, its background
// threads and the listeners do not mix.
void print(const std::string& line)
{
    std::lock_guard<std::mutex> lock(gPrintMutex);
    std::fputs(line.c_str(), stdout);
    std::fputc('\n', stdout);
    // Standard output is buffered in blocks when it is a pipe; without the flush, a script waiting
    // for an answer would not see it.
    std::fflush(stdout);
}

// The settings from the command line. The audio and screen listeners keep a reference to this
// object, so it must outlive them.
struct Options {
    // What onAudioStreamStarted returns to the framework for any stream; 0 unless set.
    int audioStartedAnswer = 0;
    // The answer to both onCopyDeviceAvailable calls, audio and screen.
    bool deviceAvailable = true;
    std::string bluetoothIDs = "11:22:33:44:55:66;aa:bb:cc:dd:ee:ff";
    std::string deviceID;
    bool wireless = true;
    bool manualClock = false;
};

// The clock every duration goes through, when the host was asked to move time itself.
std::shared_ptr<airplay::testing::ManualClock> gManualClock;

// Eight numbers in a fixed order, with the phone call before speech. For example 1/2/2/2/1/1/2/0
// is screen 1, permanent screen 2, main audio 2 and 2, phone call 1, speech 1 in mode 2,
// turn-by-turn 0. Scripts compare this text, so the order must stay.
std::string modesText(const CarPlayModeState& m)
{
    std::ostringstream text;
    text << m.getScreen() << "/" << m.getPermScreen() << "/" << m.getMainAudio() << "/" << m.getPermMainAudio() << "/"
         << m.getPhoneCall() << "/" << m.getSpeech() << "/" << m.getSpeechMode() << "/" << m.getTurnByTurn();
    return text.str();
}

// What the listeners were handed and the operations act on: the controllers by name and the
// started audio streams by type.
struct Handles {
    // Guards the maps below: the listeners (receiver threads) fill them, the command reader uses them.
    std::mutex mutex;
    // The shared pointers keep announced controllers alive. Entries are not removed; a later event
    // under the same name replaces the pointer.
    std::map<std::string, std::shared_ptr<ICarPlayControlClient>> controllers;
    // Pointers handed over by the framework and not owned here; an entry goes when a stream of its
    // type stops.
    std::map<int, void*> audioStreams;

    // Returns a shared pointer of the caller's own, so the controller can be called after the lock
    // is gone and stays alive during the call. An unknown name gives null and adds no entry, which
    // indexing the map would do.
    std::shared_ptr<ICarPlayControlClient> controller(const std::string& name)
    {
        std::lock_guard<std::mutex> lock(mutex);
        auto found = controllers.find(name);
        return found == controllers.end() ? nullptr : found->second;
    }
    // The lock covers the lookup only, so the framework is not called with it held. Null means
    // that no stream of this type is recorded.
    void* audioStream(int type)
    {
        std::lock_guard<std::mutex> lock(mutex);
        auto found = audioStreams.find(type);
        return found == audioStreams.end() ? nullptr : found->second;
    }
};

Handles gHandles;

// Prints each event and answers 0. Controllers are also kept by name for the connect, disconnect,
// STALeft and isWireless operations.
class SessionListener : public ICarPlaySessionListener {
public:
    int onServerStarted(void*) override { return say("onServerStarted"); }
    int onServerStopped(void*) override { return say("onServerStopped"); }
    int onSessionCreated(void*) override { return say("onSessionCreated"); }
    int onSessionInitialize(void*) override { return say("onSessionInitialize"); }
    int onSessionStarted(void*) override { return say("onSessionStarted"); }
    int onSessionFinalized(void*) override { return say("onSessionFinalized"); }
    int onSessionFailed(void*) override { return say("onSessionFailed"); }
    // The controller is stored before the line is printed, so a script that has read its name can
    // use it at once. A null client is printed as "?" and not stored.
    int onControlClientEvent(std::shared_ptr<ICarPlayControlClient> client, int event) override
    {
        if (client) {
            // The lock ends with this block, before print takes its own, so the two mutexes are
            // not held together.
            std::lock_guard<std::mutex> lock(gHandles.mutex);
            gHandles.controllers[client->getName()] = client;
        }
        return say("onControlClientEvent " + (client ? client->getName() : std::string("?")) + " " +
                   std::to_string(event));
    }
    int onScreenSessionFailed(int reason) override { return say("onScreenSessionFailed " + std::to_string(reason)); }

private:
    static int say(const std::string& line)
    {
        print(line);
        return 0;
    }
};

class CommandListener : public ICarPlayCommandListener {
public:
    void onModesChanged(const CarPlayModeState& modes) override { print("onModesChanged " + modesText(modes)); }
    void onRequestUI(const std::string& url) override { print("onRequestUI " + url); }
    // std::to_string prints a double with six decimals, so 0.5 and 0.25 come out as "0.500000
    // 0.250000".
    void onDuckAudio(double duration, double volume) override
    {
        print("onDuckAudio " + std::to_string(duration) + " " + std::to_string(volume));
    }
    void onUnduckAudio(double duration) override { print("onUnduckAudio " + std::to_string(duration)); }
    void onDisableBluetooth(const std::string& id) override { print("onDisableBluetooth " + id); }
    void onHidSetInputMode(uint32_t mode, uint32_t uid) override
    {
        print("onHidSetInputMode " + std::to_string(mode) + " " + std::to_string(uid));
    }
    // The one callback here that prints nothing.
    void onReserved() override {}
    void onPerformHapticFeedback(uint64_t type, uint32_t uid) override
    {
        print("onPerformHapticFeedback " + std::to_string(type) + " " + std::to_string(uid));
    }
    void onChangeModesComplete(int status, const CarPlayModeState& modes) override
    {
        print("onChangeModesComplete " + std::to_string(status) + " " + modesText(modes));
    }
};

// Prints the audio events and keeps the stream pointers that the mute operation needs. Its answers
// come from the options.
class AudioListener : public ICarPlayAudioStreamListener {
public:
    explicit AudioListener(const Options& options) : mOptions(options) {}
    int onAudioStreamStarted(void*, void* stream, CarPlayStreamType type, CarPlayAudioType audioType, bool input,
                             std::shared_ptr<CarPlayAudioStreamDescription>) override
    {
        print("onAudioStreamStarted " + std::to_string(type) + " " + std::to_string(audioType) + " " +
              std::to_string(input));
        {
            // Stored whatever answer is configured, so a stream that this host turns down with
            // --audio-started-answer is in the map too. A second start of the same type replaces
            // the first pointer.
            std::lock_guard<std::mutex> lock(gHandles.mutex);
            gHandles.audioStreams[type] = stream;
        }
        return mOptions.audioStartedAnswer;
    }
    int onAudioStreamStopped(void*, void*, CarPlayStreamType type, CarPlayAudioType, bool) override
    {
        {
            std::lock_guard<std::mutex> lock(gHandles.mutex);
            // Removed before the line is printed, so once a script has read onAudioStreamStopped,
            // a mute for that type answers "no stream".
            gHandles.audioStreams.erase(type);
        }
        print("onAudioStreamStopped " + std::to_string(type));
        return 0;
    }
    int onAudioStreamVocoderInfo(void*, void*, uint32_t rate) override
    {
        print("onAudioStreamVocoderInfo " + std::to_string(rate));
        return 0;
    }
    bool onCopyDeviceAvailable(void*, CarPlayStreamType type) override
    {
        print("onCopyDeviceAvailable " + std::to_string(type));
        return mOptions.deviceAvailable;
    }
    int onReportDeviceError(void*, CarPlayStreamType type, int32_t status) override
    {
        print("onReportDeviceError " + std::to_string(type) + " " + std::to_string(status));
        return 0;
    }

private:
    const Options& mOptions;
};

// Prints the screen events. Its lines carry the word screen where the audio listener prints a
// stream type, so the two kinds of device call can be told apart.
class ScreenListener : public ICarPlayScreenStreamListener {
public:
    explicit ScreenListener(const Options& options) : mOptions(options) {}
    int onScreenStreamStarted(void*, void*) override { return say("onScreenStreamStarted"); }
    int onScreenStreamPlayed(void*, void*) override { return say("onScreenStreamPlayed"); }
    int onScreenStreamStopped(void*, void*) override { return say("onScreenStreamStopped"); }
    bool onCopyDeviceAvailable(void*, CarPlayStreamType) override
    {
        print("onCopyDeviceAvailable screen");
        return mOptions.deviceAvailable;
    }
    // Prints the length alone; the frame data is neither read nor kept.
    int onScreenStreamProcessData(void*, void*, uint8_t*, int length) override
    {
        return say("onScreenStreamProcessData " + std::to_string(length));
    }
    int onReportDeviceError(void*, CarPlayStreamType, int32_t status) override
    {
        return say("onReportDeviceError screen " + std::to_string(status));
    }
    int onSurfaceCreated(void*, uint32_t surface) override { return say("onSurfaceCreated " + std::to_string(surface)); }
    // These queries answer 0 and print nothing; the display of this host is described in
    // makeHeadUnit instead.
    uint32_t getWidthPixels(void*) override { return 0; }
    uint32_t getHeightPixels(void*) override { return 0; }
    uint32_t getWidthPhysical(void*) override { return 0; }
    uint32_t getHeightPhysical(void*) override { return 0; }
    uint32_t getReserved(void*) override { return 0; }
    std::vector<uint8_t> getTouchScreenHIDDescriptor(void*) override { return {}; }

private:
    static int say(const std::string& line)
    {
        print(line);
        return 0;
    }
    const Options& mOptions;
};

// Builds the head unit from fixed values, with the device ID, Bluetooth IDs and wireless setting
// taken from the options. It must be given to the receiver before an operation starts the server,
// so main does that ahead of reading input.
CarPlayHUProperty makeHeadUnit(const Options& options)
{
    const CarPlayAudioParams params("default", 0x1c, 20000, "default", 0x1c, 20000);
    // The same parameters fill all nine places, so no audio type behaves differently through its
    // configuration.
    const CarPlayAudioConfig audio(params, params, params, params, params, params, params, params, params);
    CarPlayHIDConfig hid;
    hid.setTouchScreen(CarPlayHIDInfo(0, 0x0001, 0x1234, CarPlayDefaultHIDs::TouchScreenDescriptor), true);
    hid.setKnob(CarPlayHIDInfo(0, 0x0002, 0x1234, CarPlayDefaultHIDs::KnobDescriptor));
    // The device ID is an empty string unless --device-id was given.
    CarPlayHUProperty property(audio, options.deviceID, CarPlayDisplayConfig(1280, 720, 300, 170, 60, 1), hid, "Zorv",
                               "Head Unit", false);
    property.setBluetoothIDs(options.bluetoothIDs);
    property.setWirelessCarPlay(options.wireless);
    return property;
}

// Base 0 lets a script write decimal, 0x hexadecimal or octal with a leading 0: "100" is 100 and
// "0x64" is the same. Text without digits gives 0, and the number is not checked against the known
// types.
CarPlayStreamType streamType(const std::string& text)
{
    return static_cast<CarPlayStreamType>(std::strtol(text.c_str(), nullptr, 0));
}

// TYPE[:PRIORITY:TAKE:BORROW[:BORROW-ID]] as a resource request; false when it is none.
bool parseResource(const std::string& text, CarPlayResourceChanges& out)
{
    // Nothing is written to the result until every field has been read, so a refused text leaves
    // it unchanged.
    std::vector<std::string> fields;
    std::istringstream in(text);
    // getline yields no empty field after a closing colon: "1:500:100:1000:" gives four fields and
    // so an empty borrow ID. An empty text gives no field at all.
    for (std::string field; std::getline(in, field, ':');) {
        fields.push_back(field);
    }
    // Leaves one, four or five fields: the type alone, the type with its three numbers, or these
    // with a borrow ID. A colon inside the borrow ID makes a sixth field and is refused.
    if (fields.empty() || fields.size() > 5 || fields.size() == 2 || fields.size() == 3) {
        return false;
    }
    int32_t numbers[4] = {0, 0, 0, 0};
    // Stops before the fifth field, which is the borrow ID and need not be a number.
    for (size_t i = 0; i < fields.size() && i < 4; ++i) {
        char* end = nullptr;
        numbers[i] = static_cast<int32_t>(std::strtol(fields[i].c_str(), &end, 0));
        // For an empty field strtol also stops at the terminator and would pass as 0, hence the
        // separate test. In "12x" it stops at the x, and the request is refused.
        if (fields[i].empty() || *end != '\0') {
            return false;
        }
    }
    // With just a type given, the other three numbers are the zeros set above.
    out.setType(static_cast<CarPlayTransferType>(numbers[0]));
    out.setPriority(static_cast<CarPlayTransferPriority>(numbers[1]));
    out.setTakeConstraint(static_cast<CarPlayConstraint>(numbers[2]));
    out.setBorrowOrUnborrowConstraint(static_cast<CarPlayConstraint>(numbers[3]));
    // The ID is set even when empty, because setInitialModes parses the screen and the main audio
    // into one object; "nav" from the screen would otherwise stay for the main audio.
    out.setBorrowOrUnborrowBorrowID(fields.size() == 5 ? fields[4] : std::string());
    return true;
}

// The form that parseResource reads, so a printed value can be sent back. With no borrow ID the
// text ends in a colon, as in "1:0:0:0:", which reads as four fields.
std::string resourceText(const CarPlayResourceChanges& r)
{
    return std::to_string(r.getType()) + ":" + std::to_string(r.getPriority()) + ":" +
           std::to_string(r.getTakeConstraint()) + ":" + std::to_string(r.getBorrowOrUnborrowConstraint()) + ":" +
           r.getBorrowOrUnborrowBorrowID();
}

// Runs one operation; false for "quit".
bool run(CarPlayReceiver& receiver, const std::string& line)
{
    std::istringstream words(line);
    std::string op;
    words >> op;
    std::string rest;
    // Takes the rest of the line whole, since an argument such as a URL may contain spaces.
    std::getline(words, rest);
    const size_t start = rest.find_first_not_of(' ');
    // substr throws when the start lies past the end, so a line without an argument is handled
    // apart. Leading spaces go, trailing ones stay.
    rest = start == std::string::npos ? std::string() : rest.substr(start);
    // Exactly "1" means on; "0", "true", "1 " and a missing argument all mean off.
    const bool flag = rest == "1";
    // The framework call is finished before its result is printed, so callback lines printed
    // during the call come ahead of the answer. A command that is held back answers only when it
    // is let go.
    auto answer = [&](int result) { print(op + " " + std::to_string(result)); };
    if (op == "quit") {
        return false;
    } else if (op == "start") {
        answer(receiver.start());
    } else if (op == "stop") {
        answer(receiver.stop());
    } else if (op == "requestUI") {
        answer(receiver.getCommand()->requestUI("host", rest));
    } else if (op == "nightMode") {
        answer(receiver.getCommand()->setNightMode("host", flag));
    } else if (op == "limitedUI") {
        answer(receiver.getCommand()->setLimitedUI("host", flag));
    } else if (op == "siri") {
        // Without a number the action is 0, as strtol gives 0 when it finds no digits.
        answer(receiver.getCommand()->requestSiri(static_cast<CarPlaySiriAction>(std::strtol(rest.c_str(), nullptr, 0))));
    } else if (op == "keyFrame") {
        answer(receiver.getCommand()->forceKeyFrame("host"));
    } else if (op == "rightHandDrive") {
        answer(receiver.getCommand()->setRightHandDrive(flag));
    } else if (op == "ready") {
        answer(receiver.getPlatformControl()->postStreamDeviceReady(streamType(rest)));
    } else if (op == "notAllowed") {
        answer(receiver.getPlatformControl()->postStreamDeviceNotAllowed(streamType(rest), nullptr));
    } else if (op == "micMute") {
        answer(receiver.getPlatformControl()->setAudioMICMute(flag));
    } else if (op == "hdVoice") {
        answer(receiver.getPlatformControl()->setTelephonyHDVoice(flag));
    } else if (op == "checksums") {
        const CarPlayECNRCheckSum sums = receiver.getPlatformControl()->getECNRCheckSum();
        // Printed in the order telephony 8, 16 and 24 kHz, then Siri 24 kHz.
        print("checksums " + std::to_string(sums.getTelephony8kHz()) + " " + std::to_string(sums.getTelephony16kHz()) +
              " " + std::to_string(sums.getTelephony24kHz()) + " " + std::to_string(sums.getSiri24kHz()));
    } else if (op == "modes") {
        print("modes " + modesText(receiver.getCurrentModes()));
    } else if (op == "clientInfo") {
        std::shared_ptr<ICarPlayClientInfo> info = receiver.getClientInfo();
        print("clientInfo " + info->getAirPlaySourceVersion() + " " + info->getInterfaceMACAddress() + " " +
              info->getSourceVersion());
    } else if (op == "iap2-calls") {
        // The number of lines varies, and listener lines may fall between them. The prefix marks
        // the calls, and the closing line tells a script that the list is complete.
        for (const std::string& call : IAP2::recordedCalls()) {
            print("iap2 " + call);
        }
        print("iap2-calls end");
    } else if (op == "connect" || op == "disconnect" || op == "STALeft" || op == "isWireless") {
        // Name and address are split at white space, so a controller can be reached here only if
        // its name is a single word. The address is used by STALeft and ignored by the other
        // three.
        std::istringstream args(rest);
        std::string name;
        std::string address;
        args >> name >> address;
        std::shared_ptr<ICarPlayControlClient> controller = gHandles.controller(name);
        if (!controller) {
            // Worded differently from a normal answer, so a script can tell an unknown name from a
            // result returned by the controller.
            print(op + " unknown controller " + name);
        } else if (op == "connect") {
            answer(controller->connect());
        } else if (op == "disconnect") {
            answer(controller->disconnect());
        } else if (op == "STALeft") {
            answer(controller->STALeft(address));
        } else {
            answer(controller->isWireless());
        }
    } else if (op == "mute") {
        std::istringstream args(rest);
        std::string type;
        std::string on;
        args >> type >> on;
        // The type is read as in the other stream operations, so "0x64" and "100" find the same
        // stream.
        void* stream = gHandles.audioStream(static_cast<int>(streamType(type)));
        if (stream == nullptr) {
            print(op + " no stream " + type);
        } else {
            answer(receiver.getPlatformControl()->muteAudio(stream, on == "1"));
        }
    } else if (op == "setInitialModes") {
        std::istringstream args(rest);
        std::string screen;
        std::string mainAudio;
        // The three app states are optional as a group and are 0 when left out.
        int speech = 0;
        int phoneCall = 0;
        int turnByTurn = 0;
        args >> screen >> mainAudio;
        // Either nothing follows the two resources or three numbers must. "1 1" passes, and so
        // does "1 1 0 -1 0", but "1 1 0 -1" fails on the missing third number.
        if (!(args >> std::ws).eof() && !(args >> speech >> phoneCall >> turnByTurn)) {
            // An empty screen text is refused by parseResource, so a bad set of app states ends in
            // the same "bad request" line as a bad resource.
            screen.clear();
        }
        CarPlayModeChanges changes;
        CarPlayResourceChanges resource;
        if (!parseResource(screen, resource)) {
            print(op + " bad request " + rest);
            // A refused request ends here, before the receiver is touched, and the host goes on
            // reading.
            return true;
        }
        changes.setScreen(resource);
        if (!parseResource(mainAudio, resource)) {
            print(op + " bad request " + rest);
            return true;
        }
        changes.setMainAudio(resource);
        changes.setSpeech(static_cast<CarPlaySpeechMode>(speech));
        changes.setPhoneCall(static_cast<CarPlayTriState>(phoneCall));
        changes.setTurnByTurn(static_cast<CarPlayTriState>(turnByTurn));
        answer(receiver.setInitialModes(changes));
    } else if (op == "initialModes") {
        CarPlayModeChanges modes;
        const int status = receiver.getInitialModes(modes);
        // The modes are printed whatever the status is; when it is not 0, a reader should look at
        // the status first.
        print("initialModes " + std::to_string(status) + " screen=" + resourceText(modes.getScreen()) +
              " mainAudio=" + resourceText(modes.getMainAudio()) + " speech=" + std::to_string(modes.getSpeech()) +
              " phoneCall=" + std::to_string(modes.getPhoneCall()) +
              " turnByTurn=" + std::to_string(modes.getTurnByTurn()));
    } else if (op == "advance" || op == "clockWaiters") {
        // The clock exists only with --manual-clock, and must be checked before either operation
        // uses it.
        if (!gManualClock) {
            print(op + " no manual clock");
        } else if (op == "clockWaiters") {
            print(op + " " + std::to_string(gManualClock->waiters()));
        } else {
            // The amount is in milliseconds, and text without digits advances by 0.
            gManualClock->advanceMilliseconds(std::strtoull(rest.c_str(), nullptr, 0));
            answer(0);
        }
    } else if (!op.empty()) {
        // An empty line is passed over without an answer; any other unknown word is reported and
        // does not end the host.
        print("unknown " + op);
    }
    return true;
}

} // namespace

namespace {
// The same options appear in main's usage message and its parsing loop, so a new one has to be
// added in each place.
const zorv::ProgramHelp kProgramHelp{"carplay-host",
    "The CarPlay receiver on the AirPlay stand-in, driven from standard input.",
    "[--audio-started-answer N] [--device-available 0|1] [--bluetooth-ids IDS] [--device-id ID] [--wired] "
    "[--manual-clock]", "",
    "  AIRPLAY_PHONE_SOCKET, PAVANE_MEDIA_PLUGIN, PAVANE_STOP_SESSION_WAIT_MS  the stand-in and the framework\n"};
} // namespace

// Sets up the clock, the receiver and its listeners in that order, then runs operations until
// "quit" or the end of the input. Exits with 0 after a normal run and with 2 for a wrong command
// line.
int main(int argc, char** argv)
{
    // Must come before the loop below, which would treat a help or version option as an error.
    zorv::answerHelpAndVersion(argc, argv, kProgramHelp);
    Options options;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        // An option that needs a value but stands last fails its test and ends in the usage
        // message, so argv is not read past its end.
        const bool hasValue = i + 1 < argc;
        if (arg == "--audio-started-answer" && hasValue) {
            options.audioStartedAnswer = std::atoi(argv[++i]);
        } else if (arg == "--device-available" && hasValue) {
            // Any value except "0" counts as available.
            options.deviceAvailable = std::strcmp(argv[++i], "0") != 0;
        } else if (arg == "--bluetooth-ids" && hasValue) {
            options.bluetoothIDs = argv[++i];
        } else if (arg == "--device-id" && hasValue) {
            options.deviceID = argv[++i];
        } else if (arg == "--wired") {
            options.wireless = false;
        } else if (arg == "--manual-clock") {
            options.manualClock = true;
        } else {
            std::fprintf(stderr, "usage: carplay-host [--audio-started-answer N] [--device-available 0|1] "
                                 "[--bluetooth-ids IDS] [--device-id ID] [--wired] [--manual-clock]\n");
            return 2;
        }
    }
    if (options.manualClock) {
        // Before the framework exists, so that none of its durations is taken on the real clock.
        gManualClock = std::make_shared<airplay::testing::ManualClock>();
        // Shared with the framework's side, so a later advance moves the very clock that its timed
        // waits use.
        airplay::setClock(gManualClock);
    }
    std::shared_ptr<CarPlayReceiver> receiver = CarPlayReceiver::getInstance();
    receiver->setCarPlayHUProperty(makeHeadUnit(options));
    receiver->setSessionListener(std::make_shared<SessionListener>());
    receiver->setCommandListener(std::make_shared<CommandListener>());
    // Refers to the options in main's own frame, as does the screen listener.
    receiver->setAudioStreamListener(std::make_shared<AudioListener>(options));
    receiver->setScreenStreamListener(std::make_shared<ScreenListener>(options));
    // Printed once the head unit and the four listeners are in place, so a script that waits for
    // it can send "start" without losing an event.
    print("ready");
    // Collects the threads of lines that end in " &", so that they can be joined before main's
    // variables go away.
    std::vector<std::thread> background;
    std::string line;
    // The end of the input is handled like "quit".
    while (std::getline(std::cin, line)) {
        const size_t amp = line.size() >= 2 ? line.rfind(" &") : std::string::npos;
        // Just a closing " &" counts: in "requestUI a & b" the last match is at 11 while the line
        // would need it at 13, so the line runs here as it stands.
        if (amp != std::string::npos && amp == line.size() - 2) {
            // The text is copied into the thread, because the next getline overwrites the line.
            // The result of run is dropped, so "quit &" does not end the host.
            background.emplace_back([&receiver, op = line.substr(0, amp)] { run(*receiver, op); });
        } else if (!run(*receiver, line)) {
            break;
        }
    }
    // Stopping ends a session, which lets a held command go.
    if (receiver->isThreadRunning()) {
        receiver->stop();
    }
    // Joined after the stop, since a held command would otherwise block the join, above all with a
    // manual clock that nobody advances any more. Each thread has to be joined, because destroying
    // a joinable std::thread terminates the process.
    for (std::thread& thread : background) {
        thread.join();
    }
    return 0;
}
