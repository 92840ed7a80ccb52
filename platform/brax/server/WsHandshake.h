#pragma once

#include "platform/brax/server/HttpAnswer.h"

namespace kelp::detail {

struct HttpRequest;

// The server's answer to a WebSocket handshake (RFC 6455, 4.2): 101 with the key's accept
// value, or 400 when the request is no handshake of version 13.
HttpAnswer webSocketHandshake(const HttpRequest& request);

} // namespace kelp::detail
