#include "platform/brax/core/BraxException.h"

#include <typeinfo>

namespace kelp {

BraxException::BraxException(const std::string& text, int status) : Poco::Exception(text, status) {}

const char* BraxException::name() const noexcept
{
    return "BraxException";
}

const char* BraxException::className() const noexcept
{
    return typeid(*this).name();
}

const char* BraxException::what() const noexcept
{
    return message().c_str();
}

Poco::Exception* BraxException::clone() const
{
    return new BraxException(*this);
}

void BraxException::rethrow() const
{
    throw *this;
}

#define KELP_IMPLEMENT_EXCEPTION(CLASS, BASE, STATUS, DEFAULT_TEXT)                                 \
    CLASS::CLASS() : BASE(DEFAULT_TEXT, STATUS) {}                                                 \
    CLASS::CLASS(const std::string& text) : BASE(text, STATUS) {}                                  \
    CLASS::CLASS(const std::string& text, int status) : BASE(text, status) {}                      \
    const char* CLASS::name() const noexcept { return #CLASS; }                                    \
    const char* CLASS::className() const noexcept { return typeid(*this).name(); }                 \
    Poco::Exception* CLASS::clone() const { return new CLASS(*this); }                             \
    void CLASS::rethrow() const { throw *this; }

KELP_IMPLEMENT_EXCEPTION(BraxBadRequestException, BraxException, 400, "Bad Request")
KELP_IMPLEMENT_EXCEPTION(BraxForbiddenException, BraxException, 403, "Forbidden")
KELP_IMPLEMENT_EXCEPTION(BraxNotFoundException, BraxException, 404, "Not Found")
KELP_IMPLEMENT_EXCEPTION(BraxPayloadTooLargeException, BraxException, 413, "Payload Too Large")
KELP_IMPLEMENT_EXCEPTION(BraxUnavailableException, BraxException, 503, "Service Unavailable")
KELP_IMPLEMENT_EXCEPTION(BraxClientException, BraxException, 500, "Client failure")

#undef KELP_IMPLEMENT_EXCEPTION

WsException::WsException(const std::string& text, int errorCode, const std::string& errorText)
    : BraxException(text, errorCode), mErrorText(errorText.empty() ? text : errorText)
{
}

const std::string& WsException::errorText() const
{
    return mErrorText;
}

const char* WsException::name() const noexcept
{
    return "WsException";
}

const char* WsException::className() const noexcept
{
    return typeid(*this).name();
}

Poco::Exception* WsException::clone() const
{
    return new WsException(*this);
}

void WsException::rethrow() const
{
    throw *this;
}

WsClientException::WsClientException(const std::string& text, int errorCode) : WsException(text, errorCode) {}

const char* WsClientException::name() const noexcept
{
    return "WsClientException";
}

const char* WsClientException::className() const noexcept
{
    return typeid(*this).name();
}

Poco::Exception* WsClientException::clone() const
{
    return new WsClientException(*this);
}

void WsClientException::rethrow() const
{
    throw *this;
}

namespace Util {

LockTimeoutException::LockTimeoutException(const std::string& text) : BraxUnavailableException(text) {}

const char* LockTimeoutException::name() const noexcept
{
    return "LockTimeoutException";
}

const char* LockTimeoutException::className() const noexcept
{
    return typeid(*this).name();
}

Poco::Exception* LockTimeoutException::clone() const
{
    return new LockTimeoutException(*this);
}

void LockTimeoutException::rethrow() const
{
    throw *this;
}

} // namespace Util

} // namespace kelp
