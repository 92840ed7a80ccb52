/*
 * Reads HTTP/1.x requests out of a buffer that the caller fills as bytes arrive. read() steps
 * through states: the head first, then, as its headers frame it, a body of known length, a chunked
 * one or none. What a step has used is erased from the buffer and the state is kept between calls,
 * so after NEED_MORE the caller appends and calls again. Bytes behind a whole request stay in the
 * buffer for the next one. take() hands the request out and makes the reader ready again; a
 * refusal lasts until reset().
 */
#include "platform/brax/server/HttpRequestReader.h"

#include <algorithm>
#include <cctype>

namespace kelp::detail {

namespace {

// More header lines than any client of the head unit sends.
constexpr std::size_t kMostHeaders = 100;
// A chunk's size line, extensions included.
constexpr std::size_t kMostChunkLine = 1024;

bool sameText(std::string_view a, std::string_view b)
{
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               // The casts matter: tolower is undefined for the negative values that bytes above
               // 127 have where char is signed.
               return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
           });
}

std::string_view trimmed(std::string_view text)
{
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) {
        text.remove_prefix(1);
    }
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) {
        text.remove_suffix(1);
    }
    return text;
}

// RFC 9110 5.6.2.
bool isTokenChar(char c)
{
    const auto u = static_cast<unsigned char>(c);
    return std::isalnum(u) != 0 || std::string_view("!#$%&'*+-.^_`|~").find(c) != std::string_view::npos;
}

bool isToken(std::string_view text)
{
    return !text.empty() && std::all_of(text.begin(), text.end(), isTokenChar);
}

// Whether the comma-separated list holds the word (any case).
bool listHas(std::string_view list, std::string_view word)
{
    // "keep-alive, Upgrade" is compared as "keep-alive", then as "Upgrade" with its space trimmed.
    // Without a comma, substr takes all that is left and the loop ends after it.
    while (!list.empty()) {
        const std::size_t comma = list.find(',');
        if (sameText(trimmed(list.substr(0, comma)), word)) {
            return true;
        }
        list = comma == std::string_view::npos ? std::string_view() : list.substr(comma + 1);
    }
    return false;
}

int hexValue(char c)
{
    if (c >= '0' && c <= '9') {
        return c - '0';
    }
    if (c >= 'a' && c <= 'f') {
        return c - 'a' + 10;
    }
    if (c >= 'A' && c <= 'F') {
        return c - 'A' + 10;
    }
    return -1;
}

} // namespace

// A name sent more than once gives its first value, and a missing header looks the same as an
// empty one. The view points into this request's headers and must not outlive them.
std::string_view HttpRequest::header(std::string_view name) const
{
    for (const auto& [key, value] : headers) {
        if (sameText(key, name)) {
            return value;
        }
    }
    return {};
}

bool HttpRequest::upgradesToWebSocket() const
{
    return sameText(header("Upgrade"), "websocket");
}

HttpRequestReader::HttpRequestReader(Limits limits) : mLimits(limits) {}

// The refusal carries the method, which is still empty when the request line itself was refused.
HttpRequestReader::Result HttpRequestReader::refuse(int status, std::string reason, std::uint64_t discard)
{
    mState = State::REFUSED;
    mRefusal = {status, std::move(reason), discard, mRequest.method};
    return Result::REFUSED;
}

const HttpRequestReader::Refusal& HttpRequestReader::refusal() const
{
    return mRefusal;
}

bool HttpRequestReader::continueWanted() const
{
    // True from the end of the head until the first body byte is read: a client that has begun to
    // send no longer waits. Asking does not clear it, so it may be true on several calls.
    return mContinue && (mState == State::BODY || mState == State::CHUNK_SIZE) && mRequest.body.empty();
}

bool HttpRequestReader::begun() const
{
    return mBegun;
}

std::size_t HttpRequestReader::held() const
{
    // Counts the body's capacity, not its size, since that is the memory it takes; the head counts
    // with the bytes it had on the wire.
    return mHeadBytes + mRequest.body.capacity();
}

HttpRequest HttpRequestReader::take()
{
    // Moved out before reset(), which puts a fresh request in place of the moved-from one.
    HttpRequest request = std::move(mRequest);
    reset();
    return request;
}

void HttpRequestReader::reset()
{
    mRequest = HttpRequest();
    mState = State::HEAD;
    mScanned = 0;
    mLeft = 0;
    mContinue = false;
    mBegun = false;
    mHeadBytes = 0;
    mRefusal = Refusal();
}

HttpRequestReader::Result HttpRequestReader::read(std::string& bytes)
{
    // One call goes through as many states as the bytes allow: a buffer with a head and its whole
    // body passes HEAD, BODY and DONE before it returns.
    for (;;) {
        switch (mState) {
        case State::DONE:
            // Repeated on every call until take() or reset(), with the buffer left alone, so the
            // next request cannot mix with this one.
            return Result::WHOLE;
        case State::REFUSED:
            return Result::REFUSED;
        case State::HEAD: {
            const Result result = readHead(bytes);
            // WHOLE from readHead() means that the head is whole; the request is so only when the
            // state is DONE as well. Otherwise the loop goes on with the body.
            if (result != Result::WHOLE || mState == State::DONE) {
                return result;
            }
            break;
        }
        case State::BODY:
            if (!takeBody(bytes)) {
                return Result::NEED_MORE;
            }
            mState = State::DONE;
            break;
        case State::CHUNK_SIZE: {
            const Result result = readChunkSize(bytes);
            if (result != Result::WHOLE) {
                return result;
            }
            break;
        }
        case State::CHUNK_DATA:
            if (!takeBody(bytes)) {
                return Result::NEED_MORE;
            }
            mState = State::CHUNK_END;
            break;
        case State::CHUNK_END:
            if (bytes.size() < 2) {
                // A lone "\r" may be the first half of the line end, so it waits; any other byte
                // is refused without waiting for a second.
                return bytes.empty() || bytes[0] == '\r' ? Result::NEED_MORE
                                                          : refuse(400, "chunk not ended by its line end");
            }
            if (bytes.compare(0, 2, "\r\n") != 0) {
                return refuse(400, "chunk not ended by its line end");
            }
            bytes.erase(0, 2);
            mState = State::CHUNK_SIZE;
            break;
        case State::TRAILERS: {
            // Trailer lines are read past: no trailer means anything here.
            const std::size_t end = bytes.find("\r\n");
            if (end == std::string::npos) {
                if (bytes.size() > mLimits.maxHead) {
                    return refuse(400, "trailer larger than " + std::to_string(mLimits.maxHead) + " bytes");
                }
                return Result::NEED_MORE;
            }
            bytes.erase(0, end + 2);
            // An empty line ends the trailers and the request. For "X: 1\r\n\r\n" the first pass
            // erases 6 bytes and stays in this state, the second finds the line end at 0.
            if (end == 0) {
                mState = State::DONE;
            }
            break;
        }
        }
    }
}

bool HttpRequestReader::takeBody(std::string& bytes)
{
    // With 10 bytes left and 15 in the buffer, 10 are taken, 5 stay for what follows, and the body
    // or chunk is complete.
    const std::size_t taken = static_cast<std::size_t>(std::min<std::uint64_t>(mLeft, bytes.size()));
    mRequest.body.append(bytes, 0, taken);
    bytes.erase(0, taken);
    mLeft -= taken;
    return mLeft == 0;
}

HttpRequestReader::Result HttpRequestReader::readHead(std::string& bytes)
{
    // Empty lines before a request line are read past (RFC 9112 2.2).
    if (mScanned == 0) {
        std::size_t blank = 0;
        while (blank + 1 < bytes.size() && bytes[blank] == '\r' && bytes[blank + 1] == '\n') {
            blank += 2;
        }
        bytes.erase(0, blank);
    }
    // Looked at after the erase, so that whole empty lines alone do not count as a begun request.
    if (!bytes.empty()) {
        mBegun = true;
    }
    // Searches only what is new, plus 3 bytes, because the four-byte end may be split between
    // reads: if 50 scanned bytes end in "\r\n\r", the search starts at 47 and finds the end once
    // "\n" comes.
    const std::size_t from = mScanned >= 3 ? mScanned - 3 : 0;
    const std::size_t end = bytes.find("\r\n\r\n", from);
    if (end == std::string::npos) {
        mScanned = bytes.size();
        if (bytes.size() > mLimits.maxHead) {
            return refuse(400, "request head larger than " + std::to_string(mLimits.maxHead) + " bytes");
        }
        return Result::NEED_MORE;
    }
    // A head that is complete at the first look never met the limit above, so it is measured here,
    // its empty line included.
    if (end + 4 > mLimits.maxHead) {
        return refuse(400, "request head larger than " + std::to_string(mLimits.maxHead) + " bytes");
    }
    mHeadBytes = end + 4;
    // The view keeps the last header's line end, which parseHead() needs to find the end of every
    // line. It points into the buffer, so the erase must come after the parse, which copies what
    // it keeps.
    const Result result = parseHead(std::string_view(bytes).substr(0, end + 2));
    bytes.erase(0, end + 4);
    mScanned = 0;
    return result;
}

HttpRequestReader::Result HttpRequestReader::parseHead(std::string_view head)
{
    const std::size_t lineEnd = head.find("\r\n");
    const std::string_view line = head.substr(0, lineEnd);
    // In "GET /a HTTP/1.1" the spaces are at 3 and 6, which gives the target 2 characters from 4.
    // A further space between them lands in the target and is refused below.
    const std::size_t firstSpace = line.find(' ');
    const std::size_t lastSpace = line.rfind(' ');
    if (firstSpace == std::string_view::npos || lastSpace == firstSpace) {
        return refuse(400, "malformed request line");
    }
    const std::string_view method = line.substr(0, firstSpace);
    const std::string_view target = line.substr(firstSpace + 1, lastSpace - firstSpace - 1);
    const std::string_view version = line.substr(lastSpace + 1);
    if (!isToken(method) || target.empty() || target.find_first_of(" \t") != std::string_view::npos) {
        return refuse(400, "malformed request line");
    }
    if (version == "HTTP/1.1") {
        mRequest.minorVersion = 1;
    } else if (version == "HTTP/1.0") {
        mRequest.minorVersion = 0;
    } else {
        // "HTTP/2.0" gets 505, a last word that names no HTTP version gets 400.
        return refuse(version.substr(0, 5) == "HTTP/" ? 505 : 400, "HTTP version not served");
    }
    mRequest.method = std::string(method);
    mRequest.target = std::string(target);

    std::size_t start = lineEnd + 2;
    while (start < head.size()) {
        const std::size_t end = head.find("\r\n", start);
        const std::string_view field = head.substr(start, end - start);
        start = end + 2;
        // The field has at least one character, so front() is valid: an empty line would have
        // ended the head before it.
        if (field.front() == ' ' || field.front() == '\t') {
            return refuse(400, "folded header line");
        }
        const std::size_t colon = field.find(':');
        // The name must be a token right up to the colon, so "Host : a" is refused, and so is an
        // empty name.
        if (colon == std::string_view::npos || !isToken(field.substr(0, colon))) {
            return refuse(400, "malformed header line");
        }
        if (mRequest.headers.size() == kMostHeaders) {
            return refuse(400, "more than " + std::to_string(kMostHeaders) + " header lines");
        }
        mRequest.headers.emplace_back(std::string(field.substr(0, colon)), std::string(trimmed(field.substr(colon + 1))));
    }

    const std::string_view connection = mRequest.header("Connection");
    // HTTP/1.1 keeps the connection unless told to close, HTTP/1.0 closes it unless asked to keep
    // it.
    mRequest.keepAlive = mRequest.minorVersion == 1 ? !listHas(connection, "close") : listHas(connection, "keep-alive");

    // The framing of the body (RFC 9112 6.3): chunked as the last coding, or a length, or none.
    std::string codings;
    bool lengthGiven = false;
    std::string_view length;
    for (const auto& [name, value] : mRequest.headers) {
        if (sameText(name, "Transfer-Encoding")) {
            // Repeated headers form one list in their order: "gzip" and then "chunked" read as
            // "gzip,chunked".
            codings += codings.empty() ? value : "," + value;
        } else if (sameText(name, "Content-Length")) {
            // Repeats are compared as text: "5" twice passes, "5" and "05" do not.
            if (lengthGiven && value != length) {
                return refuse(400, "two different Content-Length headers");
            }
            lengthGiven = true;
            length = value;
        }
    }
    const bool expects = sameText(mRequest.header("Expect"), "100-continue");
    if (!codings.empty()) {
        // The two could put the body's end at different places, and what one takes for body the
        // other would read as the next request.
        if (lengthGiven) {
            return refuse(400, "both Transfer-Encoding and Content-Length");
        }
        std::vector<std::string_view> list;
        std::string_view rest(codings);
        while (!rest.empty()) {
            const std::size_t comma = rest.find(',');
            const std::string_view coding = trimmed(rest.substr(0, comma));
            // Empty list elements are skipped, so "chunked," still ends in chunked.
            if (!coding.empty()) {
                list.push_back(coding);
            }
            rest = comma == std::string_view::npos ? std::string_view() : rest.substr(comma + 1);
        }
        if (list.empty() || !sameText(list.back(), "chunked")) {
            return refuse(400, "Transfer-Encoding without chunked last");
        }
        if (list.size() > 1) {
            // "gzip, chunked" is well formed but would need decoding, hence 501 and not 400.
            return refuse(501, "transfer coding \"" + std::string(list.front()) + "\" not served");
        }
        mState = State::CHUNK_SIZE;
        mContinue = expects;
        return Result::WHOLE;
    }
    if (!lengthGiven) {
        // Without either header there is no body: bytes behind the head belong to the next
        // request.
        mState = State::DONE;
        return Result::WHOLE;
    }
    // 1*DIGIT, no sign, no more than fits; a length beyond what a body may be is refused.
    if (length.empty() || length.size() > 19 ||
        !std::all_of(length.begin(), length.end(), [](char c) { return c >= '0' && c <= '9'; })) {
        return refuse(400, "malformed Content-Length \"" + std::string(length.substr(0, 32)) + "\"");
    }
    // Cannot overflow: the largest value of 19 digits, 10^19 - 1, is below 2^64.
    std::uint64_t declared = 0;
    for (const char digit : length) {
        declared = declared * 10 + static_cast<std::uint64_t>(digit - '0');
    }
    if (declared > mLimits.maxBody) {
        // A client that waits for the go-on sends no body: nothing is dropped for it.
        const bool discard = !expects && declared <= kMostDiscarded;
        return refuse(413, "request body larger than " + std::to_string(mLimits.maxBody) + " bytes",
                      discard ? declared : 0);
    }
    mLeft = declared;
    mState = declared > 0 ? State::BODY : State::DONE;
    // With a length of 0 the request is already whole, and no go-on is due.
    mContinue = expects && declared > 0;
    return Result::WHOLE;
}

HttpRequestReader::Result HttpRequestReader::readChunkSize(std::string& bytes)
{
    const std::size_t end = bytes.find("\r\n");
    if (end == std::string::npos) {
        if (bytes.size() > kMostChunkLine) {
            return refuse(400, "chunk size line longer than " + std::to_string(kMostChunkLine) + " bytes");
        }
        return Result::NEED_MORE;
    }
    const std::string_view line(bytes.data(), end);
    // 1*HEXDIG, then nothing or chunk extensions after ';' (read past).
    std::size_t digits = 0;
    std::uint64_t size = 0;
    while (digits < line.size() && hexValue(line[digits]) >= 0) {
        // Sizes of 2^63 and beyond, or of more digits than 64 bits take, are no size any sender
        // means.
        if (digits == 16 || size > (std::uint64_t{1} << 59) - 1) {
            return refuse(400, "chunk size out of range");
        }
        size = size * 16 + static_cast<std::uint64_t>(hexValue(line[digits]));
        ++digits;
    }
    // "1a;x=1" gives 1 * 16 + 10 = 26 and leaves ";x=1", which is ignored; "1a x" is refused.
    const std::string_view after = trimmed(line.substr(digits));
    if (digits == 0 || (!after.empty() && after.front() != ';')) {
        return refuse(400, "malformed chunk size \"" + std::string(line.substr(0, 32)) + "\"");
    }
    // Only now, since the line is a view into these bytes.
    bytes.erase(0, end + 2);
    // The chunk of size 0 is the last one and has no data; trailers or the closing empty line
    // follow.
    if (size == 0) {
        mState = State::TRAILERS;
        return Result::WHOLE;
    }
    // The limit holds for all chunks together and is checked before any data is taken: with a
    // limit of 100 and 80 bytes read, a chunk of 20 fits and one of 30 is refused.
    if (size > mLimits.maxBody || mRequest.body.size() + size > mLimits.maxBody) {
        return refuse(413, "request body larger than " + std::to_string(mLimits.maxBody) + " bytes");
    }
    mLeft = size;
    mState = State::CHUNK_DATA;
    return Result::WHOLE;
}

} // namespace kelp::detail
