#pragma once
// Result of creating a table of the device store.

namespace tarq {

enum E_QLM_PROVIDER_RESULT_e {
    PROVIDER_RESULT_OK = 0,    // the table was created now
    PROVIDER_RESULT_FAIL = 1,
    PROVIDER_RESULT_EXIST = 3, // the table was there already
};

} // namespace tarq
