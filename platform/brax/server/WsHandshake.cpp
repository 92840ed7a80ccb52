/*
 * Checks a parsed HTTP request for a WebSocket handshake and builds the answer, with an accept
 * value derived from the client's key.
 */
#include "platform/brax/server/WsHandshake.h"

#include "platform/brax/server/HttpRequestReader.h"

#include <Poco/Base64Encoder.h>
#include <Poco/SHA1Engine.h>
#include <Poco/String.h>

#include <sstream>

namespace kelp::detail {

namespace {

// The value every server appends to the client's key (RFC 6455, 1.3).
constexpr char kAcceptGuid[] = "258EAFA5-E914-47DA-95CA-C5AB0DC85B11";

// The result is the Base64 text of the 20-byte SHA-1 digest over key and GUID, so it is 28
// characters long.
std::string acceptOf(const std::string& key)
{
    Poco::SHA1Engine sha1;
    sha1.update(key + kAcceptGuid);
    const Poco::DigestEngine::Digest& digest = sha1.digest();
    std::ostringstream text;
    Poco::Base64Encoder base64(text);
    base64.write(reinterpret_cast<const char*>(digest.data()), static_cast<std::streamsize>(digest.size()));
    // Writes the last group: 20 bytes are six groups of three and two bytes over, which would be
    // missing without this.
    base64.close();
    return text.str();
}

} // namespace

HttpAnswer webSocketHandshake(const HttpRequest& request)
{
    const std::string key(request.header("Sec-WebSocket-Key"));
    // The header may be a list such as "keep-alive, Upgrade", so it is searched in lower case
    // rather than compared.
    const std::string connection = Poco::toLower(std::string(request.header("Connection")));
    if (request.method != "GET" || request.minorVersion != 1 || key.empty() ||
        connection.find("upgrade") == std::string::npos || request.header("Sec-WebSocket-Version") != "13") {
        return errorAnswer(400, "no WebSocket handshake of version 13");
    }
    HttpAnswer answer;
    answer.status = 101;
    answer.extraHeaders = "Upgrade: websocket\r\nConnection: Upgrade\r\nSec-WebSocket-Accept: " + acceptOf(key) + "\r\n";
    return answer;
}

} // namespace kelp::detail
