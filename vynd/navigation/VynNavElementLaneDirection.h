#pragma once

// The element of one direction that a lane allows.

#include "platform/brax/core/BraxElement.h"

#include <string>

namespace vyn {

// One direction that a lane allows, with the phone's recommendation, both as words.
class VynNavElementLaneDirection : public kelp::BraxElement {
public:
    explicit VynNavElementLaneDirection(kelp::BraxObject* parent);

    bool match(const kelp::BraxQueryOption& option) const override;
    bool textSearch(const kelp::BraxQueryOption& option) const override;
    void toJSON(Poco::JSON::Object& object, const kelp::BraxQueryOption& option, int depth) const override;
    // Nothing of a lane direction is written by a client; only the base handling.
    kelp::BraxElement* fromJSON(const Poco::JSON::Object* body) override;

    std::string m_type;
    std::string m_recommendation;
};

} // namespace vyn
