// Texts that cross the bus.
#include "tarq/communicator/BusText.h"

#include <cstring>

#include "tarq/communicator/QlmCommunicatorDbusInterface.h"
#include "tarq/runtime/log/VoskLogWrapper.h"

namespace bustext {

namespace {

constexpr const char* kInvalidArgs = "org.freedesktop.DBus.Error.InvalidArgs";
// How much of a refused or repaired text a log line shows.
constexpr std::size_t kLoggedBytes = 64;

// "[COMM_IF] <function>() ", the start of the bus interface's lines, which these texts are part of.
std::string tag(const char* _function)
{
    return std::string("[COMM_IF] ") + _function + "() ";
}

} // namespace

std::string beginning(const std::string& _text, std::size_t _bytes)
{
    if (_text.size() <= _bytes) {
        return _text;
    }
    std::size_t end = _bytes;
    // Not in the middle of a character: continuation bytes are 10xxxxxx.
    while (end > 0 && (static_cast<unsigned char>(_text[end]) & 0xC0) == 0x80) {
        --end;
    }
    return _text.substr(0, end);
}

bool argumentsFit(GDBusMethodInvocation* _invocation, const char* _method, std::initializer_list<Argument> _arguments)
{
    for (const Argument& argument : _arguments) {
        const std::size_t length = argument.value != nullptr ? std::strlen(argument.value) : 0;
        if (length <= argument.limit) {
            continue;
        }
        TARQ_LOG_AS(QlmCommunicatorDbusInterface::COMM_INTERFACE, DLT_LOG_ERROR, _method, "@@@ ERR. ", argument.name,
                    " is too long (", static_cast<unsigned long>(length), " bytes, at most ",
                    static_cast<unsigned long>(argument.limit),
                    "), refused. Begins: ", beginning(argument.value, kLoggedBytes), "...");
        const std::string message = std::string(argument.name) + " is longer than " +
                                    std::to_string(argument.limit) + " bytes";
        g_dbus_method_invocation_return_dbus_error(_invocation, kInvalidArgs, message.c_str());
        return false;
    }
    return true;
}

std::string utf8(const std::string& _text)
{
    // A string argument ends at its first NUL byte, as the bus sees it.
    const char* text = _text.c_str();
    if (g_utf8_validate(text, -1, nullptr)) {
        return _text;
    }
    gchar* repaired = g_utf8_make_valid(text, -1);
    std::string result(repaired);
    g_free(repaired);
    // The text itself is not logged: it may be a password.
    TARQ_LOG(QlmCommunicatorDbusInterface::COMM_INTERFACE, DLT_LOG_WARN, "@@@ WARN. ", "a text of ",
             static_cast<unsigned long>(_text.size()),
             " bytes is not valid UTF-8; its invalid bytes are sent as U+FFFD");
    return result;
}

} // namespace bustext
