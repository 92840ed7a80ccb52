#pragma once
// Makes SQLite allocate each page-cache line when a page is first read.

namespace tarq {

// Makes SQLite allocate each page-cache line when a page is first read, instead of a block of
// lines per connection. A process-wide setting: for the process that owns the store, called
// before it first uses SQLite and while no other thread does; without effect once SQLite is
// initialised.
void allocatePageCacheOnDemand();

} // namespace tarq
