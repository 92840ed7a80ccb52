#pragma once

// The names of the wire format (WireFormat.md), shared by the server and the client sides.
// Plain character constants: they are usable while other static objects are being built.
namespace kelp::wire {

// JSON members of list answers, error answers and WebSocket messages.
constexpr char FIELD_TYPE[] = "type";
constexpr char FIELD_URI[] = "uri";
constexpr char FIELD_STATUS[] = "status";
constexpr char FIELD_DATA[] = "data";
constexpr char FIELD_ERR_CODE[] = "errCode";
constexpr char FIELD_ERR_MSG[] = "errMsg";
constexpr char FIELD_INTERVAL[] = "interval";
constexpr char FIELD_DEPTH[] = "depth";
constexpr char FIELD_AUTH_TOKEN[] = "authToken";
constexpr char FIELD_NO_INITIAL[] = "noInitialData";
constexpr char FIELD_PAGING[] = "paging";
constexpr char FIELD_PAGING_OFFSET[] = "offset";
constexpr char FIELD_PAGING_LIMIT[] = "limit";
constexpr char FIELD_PAGING_TOTAL[] = "total";

// WebSocket message types and answer states.
constexpr char TYPE_SUBSCRIBE[] = "subscribe";
constexpr char TYPE_UNSUBSCRIBE[] = "unsubscribe";
constexpr char TYPE_DATA[] = "data";
constexpr char TYPE_ERROR[] = "error";
constexpr char STATUS_OK[] = "ok";
constexpr char STATUS_ERR[] = "error";

constexpr char HEADER_LOCATION[] = "Location";

// Error codes of WebSocket error messages beyond the HTTP statuses of the same meaning.
constexpr int ERR_CONNECTION_LOST = 503;

} // namespace kelp::wire
