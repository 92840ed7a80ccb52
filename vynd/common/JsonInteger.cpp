// A JSON body's integer member, checked against the 32-bit range and refused as a bad request.

#include "vynd/common/JsonInteger.h"

#include "platform/brax/core/BraxException.h"

#include <Poco/Exception.h>

#include <limits>

namespace vyn {

// A value passes three checks in turn: its type, its fit in 64 bits, then the 32-bit range. They
// share one refusal text, so the client reads the same message whichever check fails.
int32_t int32Field(const Poco::Dynamic::Var& value, const std::string& key)
{
    const std::string refusal = key + " must be an integer from " +
                                std::to_string(std::numeric_limits<int32_t>::min()) + " to " +
                                std::to_string(std::numeric_limits<int32_t>::max());
    if (value.isEmpty() || value.type() == typeid(bool) || !value.isInteger()) {
        throw kelp::BraxBadRequestException(refusal);
    }
    Poco::Int64 number = 0;
    try {
        // Converting to 64 bits first keeps a number such as 2147483648 intact for the range check
        // below. An unsigned number above the 64-bit signed maximum raises RangeException here and
        // is refused alike.
        number = value.convert<Poco::Int64>();
    } catch (const Poco::RangeException&) {
        throw kelp::BraxBadRequestException(refusal);
    }
    if (number < std::numeric_limits<int32_t>::min() || number > std::numeric_limits<int32_t>::max()) {
        throw kelp::BraxBadRequestException(refusal);
    }
    return static_cast<int32_t>(number);
}

} // namespace vyn
