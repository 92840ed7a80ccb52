#include "platform/brax/core/Json.h"

#include "platform/brax/core/BraxElement.h"
#include "platform/brax/core/BraxException.h"
#include "platform/brax/core/BraxQueryOption.h"

#include <Poco/JSON/Parser.h>
#include <Poco/JSON/Stringifier.h>

#include <ostream>
#include <streambuf>

namespace kelp::detail {

namespace {

// The text of one writing, in a buffer that keeps its room from one writing to the next: an
// answer grows a fresh buffer to its size through a handful of copies, and is copied once more
// when the text is taken out of a string stream.
class KeptTextBuffer : public std::streambuf {
public:
    void restart()
    {
        if (mText.empty()) {
            mText.resize(kFirstRoom);
        }
        setp(mText.data(), mText.data() + mText.size());
    }
    std::string_view text() const { return {pbase(), static_cast<std::size_t>(pptr() - pbase())}; }

protected:
    int_type overflow(int_type c) override
    {
        const std::ptrdiff_t used = pptr() - pbase();
        mText.resize(mText.size() * 2);
        setp(mText.data(), mText.data() + mText.size());
        pbump(static_cast<int>(used));
        if (!traits_type::eq_int_type(c, traits_type::eof())) {
            *pptr() = traits_type::to_char_type(c);
            pbump(1);
        }
        return traits_type::not_eof(c);
    }

private:
    static constexpr std::size_t kFirstRoom = 4096;
    std::string mText;
};

// One text stream per thread, emptied before each use: a stream's construction (its locale
// and buffer set-up) costs about as much as writing a small object into it.
struct TextWriter {
    KeptTextBuffer buffer;
    std::ostream stream{&buffer};
};

std::ostream& emptyTextStream(TextWriter& writer)
{
    writer.buffer.restart();
    writer.stream.clear();
    return writer.stream;
}

thread_local TextWriter tWriter;

} // namespace

std::string toJSONText(const Poco::Dynamic::Var& value)
{
    return std::string(writeJSONText(value));
}

std::string toJSONText(const Poco::JSON::Object& object)
{
    return std::string(writeJSONText(object));
}

std::string_view writeJSONText(const Poco::Dynamic::Var& value)
{
    Poco::JSON::Stringifier::condense(value, emptyTextStream(tWriter));
    return tWriter.buffer.text();
}

std::string_view writeJSONText(const Poco::JSON::Object& object)
{
    if (object.getEscapeUnicode()) {
        // Held in a value, the object is written with the writer's escaping, not its own.
        return writeJSONText(Poco::Dynamic::Var(object));
    }
    // What condense writes for an object: no indentation, no spaces.
    object.stringify(emptyTextStream(tWriter), 0, -1);
    return tWriter.buffer.text();
}

Poco::JSON::Object::Ptr parseJSONObject(const std::string& text, const std::string& what)
{
    Poco::Dynamic::Var parsed;
    try {
        Poco::JSON::Parser parser;
        parsed = parser.parse(text);
    } catch (const Poco::Exception& e) {
        throw BraxBadRequestException(what + " is not valid JSON: " + e.message());
    }
    if (parsed.type() != typeid(Poco::JSON::Object::Ptr)) {
        throw BraxBadRequestException(what + " is not a JSON object");
    }
    return parsed.extract<Poco::JSON::Object::Ptr>();
}

Poco::JSON::Object::Ptr elementToJSON(const BraxElement& element, const BraxQueryOption& option, int depth)
{
    Poco::JSON::Object::Ptr object = new Poco::JSON::Object();
    element.toJSON(*object, option, depth);
    return object;
}

Poco::JSON::Array::Ptr listToJSON(const std::vector<BraxElement*>& list, const BraxQueryOption& option, int depth)
{
    Poco::JSON::Array::Ptr array = new Poco::JSON::Array();
    for (const BraxElement* element : list) {
        if (element != nullptr) {
            array->add(elementToJSON(*element, option, depth));
        }
    }
    return array;
}

Poco::JSON::Object::Ptr selectFields(const Poco::JSON::Object& object, const BraxQueryOption& option)
{
    Poco::JSON::Object::Ptr selected = new Poco::JSON::Object();
    for (const auto& [key, value] : object) {
        const bool baseKey = key == BraxObject::KEY_URI || key == BraxObject::KEY_ID || key == BraxObject::KEY_NAME;
        if (baseKey || option.includeField(key)) {
            selected->set(key, value);
        }
    }
    return selected;
}

} // namespace kelp::detail
