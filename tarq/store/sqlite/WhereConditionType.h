#pragma once
// How the column/value pairs of a where clause are joined.

namespace tarq {

enum WHERE_CONDITION_TYPE_e {
    WHERE_CONDITION_NONE = 0, // a single pair
    WHERE_CONDITION_AND = 1,
    WHERE_CONDITION_OR = 2,
};

} // namespace tarq
