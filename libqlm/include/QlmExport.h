#pragma once

// libqlm is built with hidden symbols: only what a class or function marked QLM_EXPORT
// declares is part of the library's interface (its dynamic symbols), everything else stays
// inside the library; its version script (libqlm.map) keeps the template code that it
// instantiates from the standard library inside as well.
#define QLM_EXPORT __attribute__((visibility("default")))
// The library's own classes nested in exported ones (their implementations).
#define QLM_HIDDEN __attribute__((visibility("hidden")))
