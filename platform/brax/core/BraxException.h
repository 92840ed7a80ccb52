#pragma once

#include <Poco/Exception.h>

#include <string>

namespace kelp {

// Base of every exception of the library. code() is the HTTP status that a server answers
// when a resource hook throws the exception; what() is the text.
class BraxException : public Poco::Exception {
public:
    explicit BraxException(const std::string& text = "", int status = 500);
    const char* name() const noexcept override;
    const char* className() const noexcept override;
    const char* what() const noexcept override;
    Poco::Exception* clone() const override;
    void rethrow() const override;
};

// Declares an exception class of the library with its fixed HTTP status.
#define KELP_DECLARE_EXCEPTION(CLASS, BASE)                                                       \
    class CLASS : public BASE {                                                                   \
    public:                                                                                       \
        CLASS();                                                                                  \
        explicit CLASS(const std::string& text);                                                  \
        const char* name() const noexcept override;                                               \
        const char* className() const noexcept override;                                          \
        Poco::Exception* clone() const override;                                                  \
        void rethrow() const override;                                                            \
                                                                                                  \
    protected:                                                                                    \
        CLASS(const std::string& text, int status);                                               \
    };

KELP_DECLARE_EXCEPTION(BraxBadRequestException, BraxException)        // 400
KELP_DECLARE_EXCEPTION(BraxForbiddenException, BraxException)         // 403
KELP_DECLARE_EXCEPTION(BraxNotFoundException, BraxException)          // 404
KELP_DECLARE_EXCEPTION(BraxPayloadTooLargeException, BraxException)   // 413
KELP_DECLARE_EXCEPTION(BraxUnavailableException, BraxException)       // 503
// A failure of the client side: no connection, no answer, a service that cannot be resolved.
KELP_DECLARE_EXCEPTION(BraxClientException, BraxException)

#undef KELP_DECLARE_EXCEPTION

// A WebSocket failure with the error code and text that the subscriber receives.
class WsException : public BraxException {
public:
    explicit WsException(const std::string& text, int errorCode = 500, const std::string& errorText = "");
    const std::string& errorText() const;
    const char* name() const noexcept override;
    const char* className() const noexcept override;
    Poco::Exception* clone() const override;
    void rethrow() const override;

private:
    std::string mErrorText;
};

class WsClientException : public WsException {
public:
    explicit WsClientException(const std::string& text, int errorCode = 500);
    const char* name() const noexcept override;
    const char* className() const noexcept override;
    Poco::Exception* clone() const override;
    void rethrow() const override;
};

namespace Util {
// A timed lock that was not granted in time; answered as "service unavailable".
class LockTimeoutException : public BraxUnavailableException {
public:
    explicit LockTimeoutException(const std::string& text);
    const char* name() const noexcept override;
    const char* className() const noexcept override;
    Poco::Exception* clone() const override;
    void rethrow() const override;
};
} // namespace Util

} // namespace kelp
