// quenta-host's cover-art commands. "art" lines ask the media service for a thumbnail or an
// image of an image handle through the QUENTA_MediaArt functions; each result is written to the
// save file (the media commands' description of the event gives the block back). "artphone" lines give the scripted phone its image service and the
// objects it serves, when the loaded library carries the stand-in (its STACKKIT_Bip names).

#include "bt-stack/host/ArtCommands.h"

#include "bt-stack/host/remote_commands.h"

#include <stackkit/bip_control.h>

#include <quenta/quenta_media.h>
#include <quenta/quenta_service.h>

#include <dlfcn.h>

#include <fstream>
#include <iterator>
#include <mutex>
#include <vector>

namespace quenta::host {
namespace {

struct ArtFunctions {
    decltype(&QUENTA_MediaArtGetThumbnail) thumbnail = nullptr;
    decltype(&QUENTA_MediaArtGetImageEx) image = nullptr;
    decltype(&QUENTA_MediaArtAbort) abort = nullptr;
    // The scripted phone; none when the library runs on another stack kit.
    decltype(&STACKKIT_BipServe) phoneServe = nullptr;
    decltype(&STACKKIT_BipSetObject) phoneObject = nullptr;
};

ArtFunctions fn;
constexpr QUENTA_ServiceId kMedia{0, QUENTA_SERVICE_MEDIA_AUDIO};
// Guards the name of the file cover art is saved to; taken by the command thread that sets it and the library's
// event thread that saves art.
std::mutex saveMutex;
std::string saveFile = "cover-art.jpg";

template <typename Function>
bool bind(void* library, Function& function, const char* name, std::string* missing)
{
    function = reinterpret_cast<Function>(librarySymbol(library, name));
    if (function == nullptr && missing != nullptr && missing->empty()) {
        *missing = name;
    }
    return function != nullptr;
}

// The optional image handle at the end of a line: none asks for the playing track's image.
std::string handleOf(std::istringstream& words)
{
    std::string handle;
    words >> handle;
    return handle;
}

bool runArt(std::istringstream& words, std::ostream& out)
{
    std::string op;
    words >> op;
    if (op == "thumbnail") {
        const std::string handle = handleOf(words);
        out << "art thumbnail: " << fn.thumbnail(kMedia, handle.empty() ? nullptr : handle.c_str()) << std::endl;
    } else if (op == "image") {
        unsigned width = 0;
        unsigned height = 0;
        if (!(words >> width >> height) || width > 65535 || height > 65535) {
            out << "art image <width> <height> [handle]" << std::endl;
            return true;
        }
        const std::string handle = handleOf(words);
        // The size nearest the one asked for, in the best encoding the phone offers.
        const QUENTA_MediaArtImageFormat format{QUENTA_MEDIA_ART_FORMAT_ANY_SIZE, static_cast<uint16_t>(width),
                                                static_cast<uint16_t>(height)};
        out << "art image: " << fn.image(kMedia, handle.empty() ? nullptr : handle.c_str(), &format) << std::endl;
    } else if (op == "abort") {
        out << "art abort: " << fn.abort(kMedia) << std::endl;
    } else if (op == "save") {
        std::string file;
        std::getline(words >> std::ws, file);
        if (file.empty()) {
            out << "art save <file>" << std::endl;
            return true;
        }
        std::lock_guard<std::mutex> lock(saveMutex);
        saveFile = file;
        out << "art save: " << saveFile << std::endl;
    } else {
        out << artCommandsHelp() << std::endl;
    }
    return true;
}

bool runPhone(std::istringstream& words, std::ostream& out)
{
    if (fn.phoneServe == nullptr || fn.phoneObject == nullptr) {
        out << "artphone: the library has no scripted phone" << std::endl;
        return true;
    }
    std::string op;
    words >> op;
    static bdAddr phone{};
    if (op == "serve") {
        std::string word;
        words >> word;
        if (!parseDeviceAddress(word, phone)) {
            out << "artphone serve <address>" << std::endl;
            return true;
        }
        fn.phoneServe(phone.addr, TRUE);
        out << "artphone serve" << std::endl;
    } else if (op == "object") {
        // artphone object <P|T|N|V> <handle> <file> [<encoding> <width> <height>]
        std::string kind;
        std::string handle;
        std::string file;
        std::string encoding;
        unsigned width = 0;
        unsigned height = 0;
        words >> kind >> handle >> file >> encoding >> width >> height;
        std::ifstream in(file, std::ios::binary);
        const std::vector<uint8_t> data{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
        if (kind.size() != 1 || handle.empty() || data.empty()) {
            out << "artphone object <P|T|N|V> <handle> <file> [<encoding> <width> <height>]" << std::endl;
            return true;
        }
        fn.phoneObject(phone.addr, handle.c_str(), kind[0], encoding.c_str(), static_cast<uint16_t>(width),
                       static_cast<uint16_t>(height), data.data(), static_cast<uint32_t>(data.size()));
        out << "artphone object: " << data.size() << " bytes" << std::endl;
    } else {
        out << artCommandsHelp() << std::endl;
    }
    return true;
}

} // namespace

bool bindArtCommands(void* library, std::string* missing)
{
    const bool bound = bind(library, fn.thumbnail, "QUENTA_MediaArtGetThumbnail", missing) &&
                       bind(library, fn.image, "QUENTA_MediaArtGetImageEx", missing) &&
                       bind(library, fn.abort, "QUENTA_MediaArtAbort", missing);
    bind(library, fn.phoneServe, "STACKKIT_BipServe", nullptr);
    bind(library, fn.phoneObject, "STACKKIT_BipSetObject", nullptr);
    return bound;
}

bool runArtCommand(const std::string& command, std::istringstream& words, std::ostream& out)
{
    if (command == "art") {
        return runArt(words, out);
    }
    if (command == "artphone") {
        return runPhone(words, out);
    }
    return false;
}

void describeArtEvent(uint32_t event, const void* param, std::ostream& line)
{
    if (event != QUENTA_EVENT_SERVICE_DATA || param == nullptr) {
        return;
    }
    const auto* data = static_cast<const QJMEDIA_MediaData*>(param);
    if (data->kind != QJMEDIA_DATA_COVER_ART || data->pData == nullptr) {
        return;
    }
    auto* art = static_cast<QUENTA_MediaArtData*>(data->pData);
    line << " cover art status " << art->status << " aborted " << art->aborted << " encoding " << art->encoding
         << " bytes " << art->dataLength;
    if (art->dataLength > 0 && art->pData != nullptr) {
        std::lock_guard<std::mutex> lock(saveMutex);
        std::ofstream file(saveFile, std::ios::binary | std::ios::trunc);
        file.write(reinterpret_cast<const char*>(art->pData), static_cast<std::streamsize>(art->dataLength));
        line << (file ? " saved " : " not saved ") << saveFile;
    }
}

const char* artCommandsHelp()
{
    return "cover-art commands: art thumbnail [handle] | image <width> <height> [handle] | abort | save <file>; "
           "artphone serve <address> | object <P|T|N|V> <handle> <file> [<encoding> <width> <height>]";
}

} // namespace quenta::host
