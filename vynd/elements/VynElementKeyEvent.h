#pragma once

// The element of one key event of the head unit for the projected phone.

#include "common/VynTechnologyPackets.h"
#include "platform/brax/core/BraxElement.h"
#include "vynd/phone/WordTable.h"

#include <cstdint>
#include <set>
#include <string>

namespace vyn {

// Key codes 23 and 24 (skip forward and backward) exist without a word; 0xFF is not set.
using eKeycode = uint8_t;
enum eKeyState : int32_t { keyPressed = 0, keyReleased = 1 };

// One key of the head unit: its code and its state, as the user interface created or last
// updated it. Other elements refer to key events to name keys.
class VynElementKeyEvent : public kelp::BraxElement {
public:
    static const WordTable<eKeycode> KEY_CODE_STRINGS;
    static const WordTable<eKeyState> KEY_STATE_STRINGS;

    explicit VynElementKeyEvent(kelp::BraxObject* parent);
    VynElementKeyEvent(kelp::BraxObject* parent, eKeycode keyId, eKeyState state);

    void deleteAttributes(const std::set<std::string>& keys);
    void convertToJornData(stKeyEvent& record) const;
    void convertFromJornData(const stKeyEvent& record);

    bool match(const kelp::BraxQueryOption& option) const override;
    bool textSearch(const kelp::BraxQueryOption& option) const override;
    void toJSON(Poco::JSON::Object& object, const kelp::BraxQueryOption& option, int depth) const override;
    // "state" is required, "keyId" optional; both must be words of their tables. A known key
    // names the element. A refused body changes nothing.
    kelp::BraxElement* fromJSON(const Poco::JSON::Object* body) override;

    eKeycode m_keyId = 0xFF;
    eKeyState m_state = static_cast<eKeyState>(-1);
};

} // namespace vyn
