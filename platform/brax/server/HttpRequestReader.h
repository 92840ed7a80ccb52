#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace kelp::detail {

// One HTTP/1.x request as the server's loop has read it: head and body whole.
struct HttpRequest {
    std::string method;
    std::string target;
    int minorVersion = 1;
    std::vector<std::pair<std::string, std::string>> headers;
    std::string body;
    bool keepAlive = true;

    // The value of the first header of that name (any case), "" when there is none.
    std::string_view header(std::string_view name) const;
    // Whether the request asks for a WebSocket (Upgrade: websocket).
    bool upgradesToWebSocket() const;
};

// Reads the requests of one connection from its bytes as they arrive (RFC 9112), one at a time.
// It takes the bytes it has read from the front of the buffer it is given, so that a client that
// sends a byte at a time costs no re-reading. A request with neither Content-Length nor chunked
// encoding has no body. Every malformed framing is refused with its status and the connection
// is closed after the answer: it cannot tell where the next request would begin.
class HttpRequestReader {
public:
    struct Limits {
        std::size_t maxHead = 64 * 1024;  // request line, headers and trailers, each section
        std::size_t maxBody = 1048576;
    };
    enum class Result {
        NEED_MORE,  // not whole yet; continueWanted() may say the client waits for a go-on
        WHOLE,      // take() gives the request
        REFUSED,    // refusal() tells the answer
    };
    struct Refusal {
        int status = 400;
        std::string reason;
        // Bytes of a body too large that follow the head: the loop reads and drops them after
        // its answer, so that a client that sends its whole body before it reads gets the
        // answer; 0 when the connection is closed after the answer instead.
        std::uint64_t discard = 0;
        // The refused request's method, "" when its request line was not read.
        std::string method;
    };

    explicit HttpRequestReader(Limits limits);

    // Reads on in `bytes`, erasing from its front what it has taken.
    Result read(std::string& bytes);
    // After WHOLE: the request; the reader starts on the next one.
    HttpRequest take();
    // Starts on a next request, dropping what was read of the current one.
    void reset();
    const Refusal& refusal() const;
    // The head is in and asks for "100 Continue" before its body, which has not begun.
    bool continueWanted() const;
    // Some byte of the current request has been taken.
    bool begun() const;
    // Bytes of the current request held (its head's parts and the memory its body so far takes).
    std::size_t held() const;

    // Bytes of the body beyond which a discarded body is not waited for.
    static constexpr std::uint64_t kMostDiscarded = 64ULL * 1024 * 1024;

private:
    enum class State { HEAD, BODY, CHUNK_SIZE, CHUNK_DATA, CHUNK_END, TRAILERS, DONE, REFUSED };

    Result refuse(int status, std::string reason, std::uint64_t discard = 0);
    Result readHead(std::string& bytes);
    Result parseHead(std::string_view head);
    Result readChunkSize(std::string& bytes);
    // Moves what is there of the body or chunk left into the request; true once all of it is.
    bool takeBody(std::string& bytes);

    const Limits mLimits;
    State mState = State::HEAD;
    HttpRequest mRequest;
    std::size_t mScanned = 0;         // bytes of the buffer looked through for the section's end
    std::uint64_t mLeft = 0;          // body or chunk bytes still to come
    bool mContinue = false;
    bool mBegun = false;
    std::size_t mHeadBytes = 0;
    Refusal mRefusal;
};

} // namespace kelp::detail
