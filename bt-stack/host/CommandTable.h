#pragma once

// What quenta-host's command files share: the tables that bind the loaded library's functions by
// name, the readers of a command's words, and the reply lines.

#include <quenta/quenta.h>

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

namespace quenta::host {

// A function of the loaded library, by name, and the pointer it is bound to.
class LibrarySymbol {
public:
    template <typename Function>
    LibrarySymbol(Function& slot, const char* name) : slot_(&slot), name_(name), assign_(&assign<Function>)
    {
    }
    // Looks the name up; the pointer is null when the library has no such function.
    bool bind(void* library) const;
    void clear() const;
    const char* name() const { return name_; }

private:
    template <typename Function>
    static void assign(void* slot, void* symbol)
    {
        *static_cast<Function*>(slot) = reinterpret_cast<Function>(symbol);
    }

    void* slot_;
    const char* name_;
    void (*assign_)(void* slot, void* symbol);
};

using SymbolTable = std::initializer_list<LibrarySymbol>;

// Binds the table's functions in order; false at the first missing one, whose name goes to
// `missing` when that is still empty.
// `name` in the loaded library, or, for the stack-kit stand-in's control functions, which the
// library keeps to itself, in the control library the host is linked with.
void* librarySymbol(void* library, const char* name);

bool bindSymbols(void* library, SymbolTable table, std::string* missing);
// Binds the table's functions in order; a missing one is named on standard error.
bool bindSymbolsOrReport(void* library, SymbolTable table);
// Binds each of the table's functions that the library has; the others stay null.
void bindEach(void* library, SymbolTable table);
// Binds functions that only work together (a stand-in's scripted phone): all of them, or, when
// one is missing, none.
bool bindAllOrNone(void* library, SymbolTable table);
// Binds the library's names of its status values, which statusText and replyNamed give.
bool bindStatusNames(void* library);
// The library's name of a status.
const char* statusText(QJSTATUS_t status);

// One command word and what runs the rest of its line.
struct CommandEntry {
    const char* word;
    bool (*run)(std::istringstream& words, std::ostream& out);
};

// Runs `command` by its entry; false when the table has none.
bool runCommand(std::initializer_list<CommandEntry> table, const std::string& command, std::istringstream& words,
                std::ostream& out);

// A device written AA:BB:CC:DD:EE:FF, most significant byte first, as a BR/EDR address.
bool parseDeviceAddress(const std::string& word, bdAddr& address);
// An address as parseDeviceAddress reads it.
std::string formatAddress(const bdAddr& address);
// The usage reply of most commands for a word that is not an address.
inline constexpr const char* kAddressUsage = "address as 11:22:33:44:55:66";
// That of the serial-port and service-check commands.
inline constexpr const char* kDeviceAddressUsage = "give a device address";
// Reads the next word as a device address; otherwise replies "<what>: <usage>" and is false.
bool readAddress(std::istringstream& words, bdAddr& address, std::ostream& out, const std::string& what,
                 const char* usage = kAddressUsage);
// "<service type> <id>" of a command; false when either is missing.
bool readServiceId(std::istringstream& words, QUENTA_ServiceId& id);
// The next word as a number; `fallback` when the line has no more words.
unsigned readNumber(std::istringstream& words, unsigned fallback = 0);
// The rest of the line, without the spaces before it.
std::string restOfLine(std::istringstream& words);
// The remaining words as hexadecimal bytes.
std::vector<uint8_t> readHexBytes(std::istringstream& words);

// Appends the bytes, each as a space and two hexadecimal digits.
void writeHexBytes(std::ostream& line, const uint8_t* bytes, size_t length);

// "<what>: <status>", the status as its number.
void reply(std::ostream& out, const std::string& what, QJSTATUS_t status);
// "<what>: <status>", the status by the library's name of it.
void replyNamed(std::ostream& out, const std::string& what, QJSTATUS_t status);
// The reply of a phone command when the library carries no stand-in phone; true, the command
// being handled.
bool replyNoScriptedPhone(std::ostream& out, const char* command);

} // namespace quenta::host
