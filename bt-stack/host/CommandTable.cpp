// What quenta-host's command files share.

#include "bt-stack/host/CommandTable.h"

#include <dlfcn.h>

#include <cstdio>
#include <cstdlib>
#include <iomanip>
#include <cstring>
#include <iostream>

namespace quenta::host {
namespace {

// Resolves functions of a library loaded at run time into typed pointers, then parses and answers
// the text lines that use them. The binders take a table of slots and names and differ in what a
// missing name does: stop, carry on, or undo the whole table. A command line goes to runCommand,
// which hands the same word stream to the matching entry, so each reader continues where the last
// one stopped. The pointer below is shared state: bindStatusNames must succeed before statusText
// or replyNamed is called.
decltype(&QUENTAUTILS_QuentaStatus2String) libraryStatusName = nullptr;

} // namespace

void* librarySymbol(void* library, const char* name)
{
    void* symbol = dlsym(library, name);
    // The fallback searches the process's global scope, and only for names with this
    // nine-character prefix; any other missing name stays missing.
    if (symbol == nullptr && std::strncmp(name, "STACKKIT_", 9) == 0) {
        symbol = dlsym(RTLD_DEFAULT, name);
    }
    return symbol;
}

bool LibrarySymbol::bind(void* library) const
{
    void* symbol = librarySymbol(library, name_);
    // A failed lookup is stored too, so binding again cannot leave a pointer from an earlier
    // library in the slot.
    assign_(slot_, symbol);
    return symbol != nullptr;
}

void LibrarySymbol::clear() const
{
    assign_(slot_, nullptr);
}

bool bindSymbols(void* library, SymbolTable table, std::string* missing)
{
    for (const LibrarySymbol& symbol : table) {
        if (!symbol.bind(library)) {
            // Several tables can share one string: the first missing name stays and later ones
            // don't replace it.
            if (missing != nullptr && missing->empty()) {
                *missing = symbol.name();
            }
            return false;
        }
    }
    return true;
}

bool bindSymbolsOrReport(void* library, SymbolTable table)
{
    std::string missing;
    if (bindSymbols(library, table, &missing)) {
        return true;
    }
    std::cerr << "quenta-host: " << missing << " not found: " << dlerror() << std::endl;
    return false;
}

void bindEach(void* library, SymbolTable table)
{
    for (const LibrarySymbol& symbol : table) {
        symbol.bind(library);
    }
}

bool bindAllOrNone(void* library, SymbolTable table)
{
    bool all = true;
    for (const LibrarySymbol& symbol : table) {
        // bind comes before the test of all, so every entry is looked up even after a miss.
        all = symbol.bind(library) && all;
    }
    if (!all) {
        // Clearing the entries that were found lets callers test one slot of the group for all of
        // them.
        for (const LibrarySymbol& symbol : table) {
            symbol.clear();
        }
    }
    return all;
}

bool bindStatusNames(void* library)
{
    return bindSymbolsOrReport(library, {{libraryStatusName, "QUENTAUTILS_QuentaStatus2String"}});
}

const char* statusText(QJSTATUS_t status)
{
    return libraryStatusName(status);
}

bool runCommand(std::initializer_list<CommandEntry> table, const std::string& command, std::istringstream& words,
                std::ostream& out)
{
    for (const CommandEntry& entry : table) {
        if (command == entry.word) {
            return entry.run(words, out);
        }
    }
    return false;
}

bool parseDeviceAddress(const std::string& word, bdAddr& address)
{
    unsigned bytes[6];
    char end = 0;
    // The trailing %c must find nothing: seven conversions mean extra text, and fewer than six a
    // short address. The first pair goes to the highest index, so 11:22:33:44:55:66 gives bytes[5]
    // = 0x11 and bytes[0] = 0x66. The caller's address is untouched on failure.
    if (std::sscanf(word.c_str(), "%2x:%2x:%2x:%2x:%2x:%2x%c", &bytes[5], &bytes[4], &bytes[3], &bytes[2], &bytes[1],
                    &bytes[0], &end) != 6) {
        return false;
    }
    for (size_t i = 0; i < 6; ++i) {
        address.addr[i] = static_cast<uint8_t>(bytes[i]);
    }
    address.addr[6] = 0x20;
    return true;
}

std::string formatAddress(const bdAddr& address)
{
    char text[18];
    const uint8_t* a = address.addr;
    std::snprintf(text, sizeof text, "%02X:%02X:%02X:%02X:%02X:%02X", a[5], a[4], a[3], a[2], a[1], a[0]);
    return text;
}

bool readAddress(std::istringstream& words, bdAddr& address, std::ostream& out, const std::string& what,
                 const char* usage)
{
    std::string word;
    words >> word;
    if (!parseDeviceAddress(word, address)) {
        out << what << ": " << usage << std::endl;
        return false;
    }
    return true;
}

bool readServiceId(std::istringstream& words, QUENTA_ServiceId& id)
{
    unsigned long service = 0;
    unsigned instance = 0;
    if (!(words >> service >> instance)) {
        return false;
    }
    id.service = static_cast<uint32_t>(service);
    id.id = static_cast<uint8_t>(instance);
    return true;
}

unsigned readNumber(std::istringstream& words, unsigned fallback)
{
    // The fallback survives only when no word is left; a word that isn't a number makes the
    // extraction store 0.
    unsigned value = fallback;
    words >> value;
    return value;
}

std::string restOfLine(std::istringstream& words)
{
    std::string text;
    std::getline(words >> std::ws, text);
    return text;
}

std::vector<uint8_t> readHexBytes(std::istringstream& words)
{
    std::vector<uint8_t> bytes;
    std::string byte;
    while (words >> byte) {
        // A word without hexadecimal digits gives 0, and only the low byte is kept, so 1FF becomes
        // FF.
        bytes.push_back(static_cast<uint8_t>(std::strtoul(byte.c_str(), nullptr, 16)));
    }
    return bytes;
}

void writeHexBytes(std::ostream& line, const uint8_t* bytes, size_t length)
{
    for (size_t i = 0; i < length; ++i) {
        // The width applies to one insertion only and is set again for each byte; without the cast
        // the byte would print as a character.
        line << ' ' << std::hex << std::setw(2) << std::setfill('0') << static_cast<unsigned>(bytes[i]);
    }
    line << std::dec;
}

void reply(std::ostream& out, const std::string& what, QJSTATUS_t status)
{
    out << what << ": " << status << std::endl;
}

void replyNamed(std::ostream& out, const std::string& what, QJSTATUS_t status)
{
    out << what << ": " << statusText(status) << std::endl;
}

bool replyNoScriptedPhone(std::ostream& out, const char* command)
{
    out << command << ": the library has no scripted phone" << std::endl;
    return true;
}

} // namespace quenta::host
