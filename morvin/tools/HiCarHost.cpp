// hicar-host [OPTIONS]: runs the HiCar engine as the HiCar service would, to play a session by
// hand (docs/hicar.md). It starts the engine with a configuration
// from its options, prints each listener call as one line ("HiCarConnectStateChanged 2") and
// takes API calls as lines on its standard input ("hiCarEngineStartConnection PHONE-1"),
// printing each result ("hiCarEngineStartConnection -> 0"). The USB side is a scripted bus:
// "usb attach 12d1 107e PHONE-1", "usb detach PHONE-1". The phone is played with
// hicarsdk-phone on HICARSDK_PHONE_SOCKET. Ends at the end of its input.
//
// Options: --flag N (connection flag, 1), --model TEXT, --bt-mac TEXT, --car-id TEXT,
// --brand TEXT, --day-night N (0 day, 1 night, 2 pending), --screen WxH (millimetres),
// --video WxH (pixels).
#include "common/ProgramOptions.h"
#include "morvin/API/kastrel_api.h"
#include "morvin/tools/ScriptedUsbLines.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <iostream>
#include <map>
#include <mutex>
#include <sstream>
#include <string>
#include <vector>

namespace {

// Guards standard output: taken by every thread that prints a line; a leaf.
std::mutex gOutputMutex;

// One line on standard output, whole, whichever thread writes it.
void printLine(const std::string& line)
{
    // The lock covers the text, its newline and the flush together, so a listener line from an
    // engine thread cannot land between a command's result and its line end.
    std::lock_guard<std::mutex> lock(gOutputMutex);
    std::fwrite(line.data(), 1, line.size(), stdout);
    std::fputc('\n', stdout);
    // Standard output is usually block-buffered when it goes to a pipe or a file; flushing here
    // lets a script that drives the program read each line as soon as it is printed.
    std::fflush(stdout);
}

// The engine calls it on its two threads; each call is one printed line.
class PrintingListener : public HiCar_CarListener {
public:
    void HiCarNcmIPInfoNotify(std::string ip, unsigned short port) override
    {
        printLine("HiCarNcmIPInfoNotify " + ip + " " + std::to_string(port));
    }
    void HiCarConnectStateChanged(HiCar_ConnectState state) override { print("HiCarConnectStateChanged", state); }
    void HiCarDisconnectReason(HiCar_DisconnectReason reason) override { print("HiCarDisconnectReason", reason); }
    void HiCarProjectionStateChanged(HiCar_DeviceProjection state) override
    {
        print("HiCarProjectionStateChanged", state);
    }
    void HiCarCallStateChanged(HiCar_CallState state) override { print("HiCarCallStateChanged", state); }
    void HiCarNaviStateChanged(HiCar_NavFocus focus) override { print("HiCarNaviStateChanged", focus); }
    void HiCarVoiceStateChanged(HiCar_VoiceState state) override { print("HiCarVoiceStateChanged", state); }
    void HiCarRequestAudioFocus(std::string id, HiCar_AudioStreamType stream, HiCar_AudioFocus focus) override
    {
        printLine("HiCarRequestAudioFocus " + id + " " + std::to_string(stream) + " " + std::to_string(focus));
    }
    void HiCarAbandonAudioFocus() override { printLine("HiCarAbandonAudioFocus"); }
    void HiCarMediaDataChanged(HiCar_MediaData data) override
    {
        // The text parts are set apart by " | " because a title or an artist can itself contain
        // spaces; a reader that split the line on spaces could not tell where one ends.
        printLine("HiCarMediaDataChanged " + data.name + " | " + data.artist + " | " + std::to_string(data.status));
    }
    void HiCarCallDataChanged(HiCar_CallData data) override
    {
        // Same layout as the media line: the contact name may hold spaces, so the bar and not the
        // space separates the parts.
        printLine("HiCarCallDataChanged " + data.contactName + " | " + data.remoteNumber + " | " +
                  std::to_string(data.status));
    }
    void HiCarMicStateChanged(HiCar_MicChannel channel) override { print("HiCarMicStateChanged", channel); }

private:
    // The callbacks pass their enums straight in and rely on the implicit conversion to int, so
    // the output shows numbers, not enumerator names: a channel of value 1 prints
    // "HiCarMicStateChanged 1". An enum class would no longer compile here without a cast.
    static void print(const char* name, int value) { printLine(std::string(name) + " " + std::to_string(value)); }
};

bool parseSize(const char* text, std::int32_t& width, std::int32_t& height)
{
    // Both numbers must be read for success: "1920x720" converts two values and passes, "1920"
    // converts one and fails. On failure the width may already be overwritten, so the caller must
    // not go on with the configuration.
    return std::sscanf(text, "%dx%d", &width, &height) == 2;
}

// Fills the configuration from option and value pairs; options not given keep the values the
// structure started with. False means a bad command line, and the configuration may then be partly
// filled. An option given twice keeps its last value.
bool configure(int argc, char** argv, HiCar_SystemConfigInfo& config)
{
    // The bound i + 1 < argc guarantees that argv[i + 1] is a real value. A last option without a
    // value is not looked at here; the parity check after the loop catches it.
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string option = argv[i];
        const char* value = argv[i + 1];
        if (option == "--flag") {
            // atoi answers 0 for text that is no number, so such a value is taken as 0 and not
            // refused.
            config.connectionFlag = std::atoi(value);
        } else if (option == "--model") {
            config.modelId = value;
        } else if (option == "--bt-mac") {
            config.btMac = value;
        } else if (option == "--car-id") {
            config.carId = value;
        } else if (option == "--brand") {
            config.brand = value;
        } else if (option == "--day-night") {
            config.dayNightInfo = std::atoi(value);
        } else if (option == "--screen") {
            if (!parseSize(value, config.screenWidth, config.screenHeight)) {
                return false;
            }
        } else if (option == "--video") {
            if (!parseSize(value, config.width, config.height)) {
                return false;
            }
        } else {
            return false;
        }
    }
    // The program name plus whole pairs gives an odd count. With "--flag 1", argc is 3 and passes;
    // with "--flag 1 --model", argc is 4, the loop ends before "--model", and the even count makes
    // the result false.
    return argc % 2 == 1;
}

using Words = std::vector<std::string>;

// Reads an argument of the split line as a whole number. Index 0 is the operation's name, so
// arguments start at 1. A missing word gives 0, as does one that is no number, which lets a
// command leave out trailing arguments: an on/off argument left out means off.
int number(const Words& words, std::size_t at)
{
    return at < words.size() ? std::atoi(words[at].c_str()) : 0;
}
// The counterpart of number() for coordinates and sensor values, with the same rule that a missing
// word gives zero.
float decimal(const Words& words, std::size_t at)
{
    return at < words.size() ? std::strtof(words[at].c_str(), nullptr) : 0.0f;
}
// The counterpart of number() for text. A missing word becomes an empty string, so an operation
// that needs an id is still called, with an empty one, and the engine's answer is printed.
std::string word(const Words& words, std::size_t at)
{
    return at < words.size() ? words[at] : std::string();
}

HiCar_AccelerationData motion(const Words& w)
{
    // The braces fill the structure by position: words 1 and 2 go in as text, words 3 to 5 as
    // decimals. Reordering its members would change what a typed line means.
    return {word(w, 1), word(w, 2), decimal(w, 3), decimal(w, 4), decimal(w, 5)};
}

// Asks the engine for up to count known phones and renders them on one line: the engine's return
// value, then " | name serial" for each entry. The operation table passes 10 when the line names
// no count, since number() would turn the missing word into 0.
std::string trustedList(kastrel_api& engine, unsigned count)
{
    HiCar_TrustPhoneInfo* list = nullptr;
    const int known = engine.hiCarEngineGetHistoryDeviceList(&list, count);
    std::string text = std::to_string(known);
    // Three limits hold at once: there is an array, the index stays under the count asked for, and
    // under the number returned. A negative return therefore prints only the number. If 3 is
    // returned for a count of 2, the line starts with 3 but lists two phones.
    for (unsigned i = 0; list != nullptr && i < count && static_cast<int>(i) < known; ++i) {
        // The name is a fixed array of bytes that may be full without a terminating zero, so
        // strnlen stops at the array's size instead of reading past it.
        const HiCar_TrustPhoneInfo& phone = list[i];
        text += " | " + std::string(reinterpret_cast<const char*>(phone.deviceName),
                                    strnlen(reinterpret_cast<const char*>(phone.deviceName), sizeof phone.deviceName)) +
                " " + phone.serialNum;
    }
    // The array belongs to the caller and is released here, after the text has been copied out of
    // it. Deleting a null pointer does nothing, so the case without a list needs no check.
    delete[] list;
    return text;
}

// Each API call by its operation's name: the words of the line in, the result's text out.
std::map<std::string, std::function<std::string(const Words&)>> operations(kastrel_api& e,
                                                                            HiCar_SystemConfigInfo& config,
                                                                            HiCar_CarListener& listener)
{
    // Turns an integer result into text, so that every table entry has the same signature. The
    // entries capture it by copy because it is a local that ends with this function; the engine,
    // configuration and listener are captured by reference and must outlive the table.
    const auto status = [](int result) { return std::to_string(result); };
    return {
        {"hiCarEngineInit", [&, status](const Words&) { return status(e.hiCarEngineInit(config)); }},
        {"hiCarEngineRegisterListener",
         [&, status](const Words&) { return status(e.hiCarEngineRegisterListener(&listener)); }},
        {"hiCarEngineRelease", [&](const Words&) { e.hiCarEngineRelease(); return std::string("done"); }},
        {"hiCarEngineFactoryReset", [&, status](const Words&) { return status(e.hiCarEngineFactoryReset()); }},
        {"hiCarEngineGetHistoryDeviceList",
         [&](const Words& w) { return trustedList(e, w.size() > 1 ? static_cast<unsigned>(number(w, 1)) : 10u); }},
        {"hiCarEngineStartConnection",
         [&, status](const Words& w) { return status(e.hiCarEngineStartConnection(word(w, 1))); }},
        {"hiCarEngineDeleteHistroyDevice",
         [&, status](const Words& w) {
             // The engine gets a pointer and a length, so the id needs a named string that lives
             // until the call returns.
             const std::string id = word(w, 1);
             return status(e.hiCarEngineDeleteHistroyDevice(reinterpret_cast<const unsigned char*>(id.data()),
                                                            static_cast<unsigned>(id.size())));
         }},
        {"hiCarEngineDisconnect",
         [&, status](const Words& w) {
             return status(e.hiCarEngineDisconnect(static_cast<HiCar_DisconnectReason>(number(w, 1))));
         }},
        {"hiCarEngineGetConnectionType", [&, status](const Words&) { return status(e.hiCarEngineGetConnectionType()); }},
        {"hiCarEngineSetSurfaceID", [&, status](const Words& w) { return status(e.hiCarEngineSetSurfaceID(number(w, 1))); }},
        {"hiCarEngineChangeProjectionState",
         [&, status](const Words& w) { return status(e.hiCarEngineChangeProjectionState(number(w, 1) != 0)); }},
        {"hiCarEngineTouch",
         [&, status](const Words& w) {
             // action, then x and y of each pointer
             HiCar_TouchEventDetails touch;
             touch.action = number(w, 1);
             // A pointer counts only when both its coordinates are there; the test looks at the
             // index of its y. "hiCarEngineTouch 0 10 20 30" has five words: pointer 0 needs index
             // 3 and is taken, pointer 1 needs index 5 and is not, so the lone 30 is ignored.
             // Words beyond kMaxPointers are ignored too.
             for (std::size_t p = 0; p < HiCar_TouchEventDetails::kMaxPointers && 3 + 2 * p < w.size(); ++p) {
                 // Ids are simply the positions on the line, so a finger keeps its id across
                 // several touch lines only if it is typed in the same place each time.
                 touch.pointerIds[p] = static_cast<std::uint8_t>(p);
                 touch.x[p] = decimal(w, 2 + 2 * p);
                 touch.y[p] = decimal(w, 3 + 2 * p);
                 // Raised as each pointer is completed, so the count matches the array entries
                 // filled so far.
                 touch.pointerCount = static_cast<std::uint8_t>(p + 1);
             }
             return status(e.hiCarEngineTouch(touch));
         }},
        {"hiCarEngineHardKey",
         [&, status](const Words& w) {
             HiCar_KeyEventDetails key;
             key.action = number(w, 1);
             key.keyCode = static_cast<std::uint16_t>(number(w, 2));
             return status(e.hiCarEngineHardKey(key));
         }},
        {"hiCarEngineAudioSourceChanged",
         [&, status](const Words& w) {
             return status(e.hiCarEngineAudioSourceChanged(static_cast<HiCar_AudioSource>(number(w, 1)),
                                                           static_cast<HiCar_AudioFocus>(number(w, 2))));
         }},
        {"hiCarEngineAudioPlaybackControl",
         [&, status](const Words& w) { return status(e.hiCarEngineAudioPlaybackControl(number(w, 1) != 0)); }},
        {"hiCarEngineResponseAudioFocus",
         [&, status](const Words& w) {
             // The words are the id, then the yes/no answer (any number but 0 is yes), then the
             // stream's number.
             return status(e.hiCarEngineResponseAudioFocus(word(w, 1), number(w, 2) != 0,
                                                           static_cast<HiCar_AUDIO_STREAM_ID>(number(w, 3))));
         }},
        {"hiCarEngineChangeVRState",
         [&, status](const Words& w) {
             return status(e.hiCarEngineChangeVRState(number(w, 1) != 0, static_cast<HiCar_WakeType>(number(w, 2))));
         }},
        {"hiCarEngineChangeDayNightState",
         [&, status](const Words& w) {
             return status(e.hiCarEngineChangeDayNightState(static_cast<HiCar_DayNightStatus>(number(w, 1))));
         }},
        {"hiCarEngineChangeNativeNaviState",
         [&, status](const Words& w) {
             return status(e.hiCarEngineChangeNativeNaviState(static_cast<HiCar_NavFocus>(number(w, 1))));
         }},
        {"hiCarEngineChangeDrivingGear",
         [&, status](const Words& w) {
             return status(e.hiCarEngineChangeDrivingGear(static_cast<HiCar_DrivingGear>(number(w, 1))));
         }},
        {"hiCarEngineChangeStandByMode",
         [&, status](const Words& w) { return status(e.hiCarEngineChangeStandByMode(number(w, 1) != 0)); }},
        {"hiCarEngineChangeAcceleration",
         [&, status](const Words& w) { return status(e.hiCarEngineChangeAcceleration(motion(w))); }},
        {"hiCarEngineChangeGyroscope",
         [&, status](const Words& w) { return status(e.hiCarEngineChangeGyroscope(motion(w))); }},
        {"hiCarEngineChangeLocation",
         [&, status](const Words& w) {
             // the 14 GGA fields, then the 12 RMC fields
             HiCar_Location_GPGGA gga;
             HiCar_Location_GPRMC rmc;
             // Words 1 to 14. Fields go by position and the line is split on spaces, so only
             // trailing fields can be left out; those become empty strings.
             for (std::size_t i = 0; i < 14; ++i) {
                 gga.fields[i] = word(w, 1 + i);
             }
             // Continues at word 15, right after the 14 GGA fields, and ends at word 26. Changing
             // the first loop's count means moving this offset as well.
             for (std::size_t i = 0; i < 12; ++i) {
                 rmc.fields[i] = word(w, 15 + i);
             }
             return status(e.hiCarEngineChangeLocation(gga, rmc));
         }},
        {"hiCarEngineChangeDriving",
         [&, status](const Words& w) {
             HiCar_DrivingData driving;
             // Words 1 to 9 in order, kept as text; absent ones at the end are empty.
             for (std::size_t i = 0; i < 9; ++i) {
                 driving.fields[i] = word(w, 1 + i);
             }
             return status(e.hiCarEngineChangeDriving(driving));
         }},
        {"hiCarEngineGetEngineVersion", [&](const Words&) { return e.hiCarEngineGetEngineVersion(); }},
        {"hiCarEngineGetHiCarSDKVersion", [&](const Words&) { return e.hiCarEngineGetHiCarSDKVersion(); }},
        {"hiCarEngineIsSameDevice",
         [&, status](const Words& w) {
             // Both strings are held in locals because the call takes pointers with lengths, which
             // must stay valid until it returns.
             const std::string serial = word(w, 1);
             const std::string mac = word(w, 2);
             return status(e.hiCarEngineIsSameDevice(serial.data(), static_cast<unsigned>(serial.size()), mac.data(),
                                                     static_cast<unsigned>(mac.size())));
         }},
        {"hiCarEngineGetCurrentDeviceBtMacAddress",
         [&](const Words&) { return e.hiCarEngineGetCurrentDeviceBtMacAddress(); }},
        {"hiCarEngineChangeMicState",
         [&, status](const Words& w) {
             return status(e.hiCarEngineChangeMicState(static_cast<HiCar_MicChannel>(number(w, 1)), number(w, 2) != 0));
         }},
        {"hiCarEngineAudioChannelChanged",
         [&, status](const Words& w) {
             return status(e.hiCarEngineAudioChannelChanged(static_cast<HiCar_AUDIO_STREAM_ID>(number(w, 1)),
                                                            number(w, 2) != 0));
         }},
        {"hiCarEngineChangeDrivingMode",
         [&, status](const Words& w) { return status(e.hiCarEngineChangeDrivingMode(number(w, 1) != 0)); }},
        {"hiCarEngineChangeSystemMuteState",
         [&, status](const Words& w) { return status(e.hiCarEngineChangeSystemMuteState(number(w, 1) != 0)); }},
    };
}

} // namespace

namespace {
// The option list appears here, in the usage message of main and in the branches of configure; a
// new option has to be added to all three.
const zorv::ProgramHelp kProgramHelp{"hicar-host",
    "The HiCar engine on the SDK stand-in, driven from standard input.",
    "[--flag N] [--model TEXT] [--bt-mac TEXT] [--car-id TEXT] [--brand TEXT] [--day-night N] [--screen WxH] [--video WxH]", "",
    "  HICAR_DATA_DIR, HICAR_SYS_ROOT, HICAR_RES_DIR, HICAR_DUMP_DIR  the folders of the engine\n  HICARSDK_DEVICE_PLUGIN, HICARSDK_PHONE_SOCKET  plug-in and control socket of the SDK stand-in\n"};
} // namespace

int main(int argc, char** argv)
{
    // Comes before configure, which accepts only option and value pairs and would refuse a single
    // option standing alone.
    zorv::answerHelpAndVersion(argc, argv, kProgramHelp);
    // Outlives the command loop on purpose of the table: typing "hiCarEngineInit" later passes
    // this same object again.
    HiCar_SystemConfigInfo config;
    if (!configure(argc, argv, config)) {
        std::fprintf(stderr,
                     "usage: hicar-host [--flag N] [--model TEXT] [--bt-mac TEXT] [--car-id TEXT] [--brand TEXT]\n"
                     "                  [--day-night N] [--screen WxH] [--video WxH]\n");
        return 2;
    }
    // Made before the engine is fetched and initialised, because its constructor replaces the
    // process's USB manager with one on the scripted bus.
    morvin::tools::ScriptedUsbLines usb;
    static PrintingListener listener;  // the engine's threads may call it until the process ends
    kastrel_api& engine = *kastrel_api::getInstance();
    // Registered before the initialisation, so that calls the engine makes while it starts are
    // already printed.
    engine.hiCarEngineRegisterListener(&listener);
    // A failing result is only printed; the loop still runs, so the user can look further or try
    // the initialisation again by hand.
    printLine("hiCarEngineInit -> " + std::to_string(engine.hiCarEngineInit(config)));
    const auto table = operations(engine, config, listener);

    std::string line;
    while (std::getline(std::cin, line)) {
        // A '#' counts as a comment mark only in the first column; this lets a prepared session
        // file carry notes and blank lines.
        if (line.empty() || line[0] == '#') {
            continue;
        }
        // Bus lines are taken out before the table lookup, since "usb" is no operation there.
        // Their answer repeats the whole line, while an engine call repeats only its name.
        if (morvin::tools::ScriptedUsbLines::isUsbLine(line)) {
            printLine(line + " -> " + usb.command(line));
            continue;
        }
        // Splitting on white space means that runs of spaces count as one and that no argument can
        // contain a space; quotes have no special meaning.
        std::istringstream in(line);
        Words words;
        for (std::string w; in >> w;) {
            words.push_back(w);
        }
        const auto operation = table.find(words[0]);
        // A mistyped name is reported and the session goes on; it does not change the exit status.
        if (operation == table.end()) {
            printLine("error unknown operation " + words[0]);
            continue;
        }
        // The operation runs while the line is being built, before printLine takes the output
        // lock. Listener calls made during it can therefore print without blocking, and their
        // lines may appear ahead of this result.
        printLine(words[0] + " -> " + operation->second(words));
    }
    // The engine's threads run to the process's end, so nothing is torn down under them: a quick
    // exit, at which the engine releases the SDK.
    std::fflush(stdout);
    // quick_exit runs the handlers registered with at_quick_exit but no destructors, so the bus,
    // the table and the static listener stay intact for threads still running. It is not
    // guaranteed to write out buffered output, hence the flush before it.
    std::quick_exit(0);
}
