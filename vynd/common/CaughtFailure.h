#pragma once
// The catch ladder of vynd's clients and servers as data: which exceptions each rung takes and
// the line it logs, so that the texts of a ladder are written once and every handler of a
// failure logs it the same way.
//
//   } catch (...) {
//       logCaught({failureOf<kelp::BraxException>("[VYN] request [brax] : %s"),
//                  failureOf<std::exception>("[VYN] request [exception] : %s"), anyFailure("[VYN] request failed")});
//   }

#include <Poco/Exception.h>

#include <exception>
#include <string>
#include <type_traits>
#include <vector>

namespace vyn {

// One rung: whether it takes the exception (an E or one derived from it), and the line it logs
// with one %s for the exception's text (a rung of anyFailure has none).
struct FailureRung {
    bool (*takes)(const std::exception_ptr& caught, std::string& text);
    const char* line;
};
using FailureLadder = std::vector<FailureRung>;

namespace detail {

// The text a handler of E logs: the JSON and network library's exceptions give their display
// text (name and message), any other their what().
template <typename E, bool kWhat>
bool takes(const std::exception_ptr& caught, std::string& text)
{
    try {
        std::rethrow_exception(caught);
    } catch (const E& error) {
        if constexpr (std::is_base_of_v<Poco::Exception, E> && !kWhat) {
            text = error.displayText();
        } else {
            text = error.what();
        }
        return true;
    } catch (...) {
        return false;
    }
}

bool takesAnything(const std::exception_ptr& caught, std::string& text);

} // namespace detail

// A rung that takes an E (or one derived from it).
template <typename E>
constexpr FailureRung failureOf(const char* line)
{
    return {&detail::takes<E, false>, line};
}
// The same, with what() where E would give its display text.
template <typename E>
constexpr FailureRung failureOfWhat(const char* line)
{
    return {&detail::takes<E, true>, line};
}
// The last rung of a ladder that takes anything: its line has no %s.
constexpr FailureRung anyFailure(const char* line)
{
    return {&detail::takesAnything, line};
}

// Logs the exception being handled with the first rung that takes it, as an error; one that no
// rung takes is thrown on. Call only inside a catch block.
void logCaught(const FailureLadder& ladder);

} // namespace vyn
