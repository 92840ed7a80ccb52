// A key-event element: its JSON, its query matching and its record.

#include "vynd/elements/VynElementKeyEvent.h"

#include "platform/brax/core/BraxException.h"
#include "platform/brax/core/BraxQueryOption.h"
#include "vynd/common/VynLog.h"
#include "vynd/elements/ElementModel.h"

namespace vyn {

const WordTable<eKeycode> VynElementKeyEvent::KEY_CODE_STRINGS{
    {0, "play"},       {1, "pause"},      {2, "stop"},       {3, "playPause"}, {4, "skipNext"},  {5, "skipPrevious"},
    {6, "fastForward"}, {7, "rewind"},    {8, "search"},     {9, "back"},      {10, "home"},     {11, "media"},
    {12, "navigation"}, {13, "phone"},    {14, "startCall"}, {15, "endCall"},  {16, "hookPhone"}, {17, "delete"},
    {18, "mute"},       {19, "unmute"},   {20, "phoneMute"}, {21, "menu"},     {22, "photo"}};
const WordTable<eKeyState> VynElementKeyEvent::KEY_STATE_STRINGS{{keyPressed, "pressed"}, {keyReleased, "released"}};

namespace {

template <typename T>
bool wordOf(const Poco::JSON::Object& body, const char* key, const WordTable<T>& table, T& value, std::string& word)
{
    word = strictString(body, key);
    return StatusToDataType(table, word, value);
}

} // namespace

VynElementKeyEvent::VynElementKeyEvent(kelp::BraxObject* parent) : kelp::BraxElement(parent) {}

VynElementKeyEvent::VynElementKeyEvent(kelp::BraxObject* parent, eKeycode keyId, eKeyState state)
    : kelp::BraxElement(parent), m_keyId(keyId), m_state(state)
{
}

void VynElementKeyEvent::deleteAttributes(const std::set<std::string>&) {}

void VynElementKeyEvent::convertToJornData(stKeyEvent& record) const
{
    record.keycode = m_keyId;
    record.keyState = m_state;
    VYN_LOG(kLogVerbose, "[VYN][Server] - key = %d state = %d", m_keyId, m_state);
}

void VynElementKeyEvent::convertFromJornData(const stKeyEvent& record)
{
    m_keyId = record.keycode;
    m_state = static_cast<eKeyState>(record.keyState);
    VYN_LOG(kLogVerbose, "[VYN][Server] - key = %d state = %d", m_keyId, m_state);
}

bool VynElementKeyEvent::match(const kelp::BraxQueryOption& option) const
{
    return kelp::BraxObject::match(option) && option.match("keyId", DataTypeToStatus(KEY_CODE_STRINGS, m_keyId)) &&
           option.match("state", DataTypeToStatus(KEY_STATE_STRINGS, m_state));
}

bool VynElementKeyEvent::textSearch(const kelp::BraxQueryOption& option) const
{
    return kelp::BraxObject::textSearch(option) || option.textSearch(DataTypeToStatus(KEY_CODE_STRINGS, m_keyId)) ||
           option.textSearch(DataTypeToStatus(KEY_STATE_STRINGS, m_state));
}

void VynElementKeyEvent::toJSON(Poco::JSON::Object& object, const kelp::BraxQueryOption& option, int depth) const
{
    kelp::BraxObject::toJSON(object, option, depth);
    if (depth < 0) {
        return;
    }
    setWord(object, option, "keyId", DataTypeToStatus(KEY_CODE_STRINGS, m_keyId));
    setWord(object, option, "state", DataTypeToStatus(KEY_STATE_STRINGS, m_state));
}

kelp::BraxElement* VynElementKeyEvent::fromJSON(const Poco::JSON::Object* body)
{
    if (body == nullptr) {
        return this;
    }
    refuseNameKey(*body);
    std::string keyWord;
    eKeycode keyId = m_keyId;
    const bool hasKey = body->has("keyId");
    if (hasKey && !wordOf(*body, "keyId", KEY_CODE_STRINGS, keyId, keyWord)) {
        throw kelp::BraxBadRequestException();
    }
    std::string stateWord;
    eKeyState state = m_state;
    if (!body->has("state") || !wordOf(*body, "state", KEY_STATE_STRINGS, state, stateWord)) {
        throw kelp::BraxBadRequestException();
    }
    kelp::BraxElement::fromJSON(body);
    if (hasKey) {
        m_keyId = keyId;
        setName(keyWord);
    }
    m_state = state;
    return this;
}

} // namespace vyn
