#pragma once

#include <Poco/Dynamic/Var.h>
#include <Poco/JSON/Array.h>
#include <Poco/JSON/Object.h>

#include <string>
#include <string_view>
#include <vector>

namespace kelp {
class BraxElement;
class BraxQueryOption;
} // namespace kelp

// JSON text in and out, shared by the server and the client sides.
namespace kelp::detail {

std::string toJSONText(const Poco::Dynamic::Var& value);
// The same text for an object, written from the object itself: held in a Var, the object would
// be copied first (every member's value cloned) only to be written and dropped, and an answer
// or a message is written once per request or per subscriber round.
std::string toJSONText(const Poco::JSON::Object& object);
// The same texts in the calling thread's own buffer, valid until the thread's next writing: an
// answer is handed to the connection's stream from there without a copy.
std::string_view writeJSONText(const Poco::Dynamic::Var& value);
std::string_view writeJSONText(const Poco::JSON::Object& object);
// Parses a JSON object; anything else (bad syntax, an array, a number) throws
// kelp::BraxBadRequestException with `what` in its text.
Poco::JSON::Object::Ptr parseJSONObject(const std::string& text, const std::string& what);

Poco::JSON::Object::Ptr elementToJSON(const BraxElement& element, const BraxQueryOption& option, int depth);
Poco::JSON::Array::Ptr listToJSON(const std::vector<BraxElement*>& list, const BraxQueryOption& option, int depth);
// A copy of an element's JSON with only the base keys and the selected fields.
Poco::JSON::Object::Ptr selectFields(const Poco::JSON::Object& object, const BraxQueryOption& option);

} // namespace kelp::detail
