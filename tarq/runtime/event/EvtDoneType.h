#pragma once

// A worker's verdict on one event. The event handler gives meaning to
// EVT_DONE_RETRY and EVT_DONE_SUSPEND only; every other value finishes the
// event.
enum EVT_DONE_TYPE_e : int {
    EVT_DONE_OK = 0,
    EVT_DONE_NOT_OK = 1,
    EVT_DONE_INVALID = 2,
    EVT_DONE_UNEXPECTED = 2,
    EVT_DONE_RETRY = 4,
    EVT_DONE_SUSPEND = 5
};
