#pragma once

namespace kelp {

// Where a partial list answer lies in the whole list; written as "paging" beside "data".
struct BraxPagingData {
    int offset = 0;
    int limit = 0;
    int total = 0;
};

} // namespace kelp
