#pragma once
// The root of the stand-in class tree and the exceptions that the program's
// error reporter tells apart by their exact class name.

#include <exception>
#include <string>

class TObject {
public:
    virtual ~TObject() = default;
    // The exact class name, as the original framework reports it.
    virtual const char* ClassName() const { return "TObject"; }
};

// Declares ClassName() of a class of the stand-in tree.
#define PLATFORM_CLASS(Name) \
public: \
    static constexpr const char* StaticClassName = #Name; \
    const char* ClassName() const override { return #Name; }

class Exception : public std::exception {
public:
    explicit Exception(std::string message = {}) : Message(std::move(message)) {}
    const char* what() const noexcept override { return Message.c_str(); }
    virtual const char* ClassName() const { return "Exception"; }

    // Mutable, as in the original: the reporter translates it in place.
    std::string Message;
};

#define PLATFORM_EXCEPTION(Name, Base) \
    class Name : public Base { \
    public: \
        using Base::Base; \
        const char* ClassName() const override { return #Name; } \
    };

PLATFORM_EXCEPTION(EConvertError, Exception)
PLATFORM_EXCEPTION(EAccessViolation, Exception)
PLATFORM_EXCEPTION(EDatabaseError, Exception)
PLATFORM_EXCEPTION(EDBEngineError, EDatabaseError)
PLATFORM_EXCEPTION(EDBEditError, Exception)
PLATFORM_EXCEPTION(EStreamError, Exception)
PLATFORM_EXCEPTION(EReadError, EStreamError)
PLATFORM_EXCEPTION(EWriteError, EStreamError)
PLATFORM_EXCEPTION(EFileStreamError, EStreamError)
PLATFORM_EXCEPTION(EFOpenError, EFileStreamError)
PLATFORM_EXCEPTION(EFCreateError, EFileStreamError)
PLATFORM_EXCEPTION(EOSError, Exception)

// Raised by the HTTP transport; StatusCode is 0 when no answer came.
class ESOAPHTTPException : public Exception {
public:
    explicit ESOAPHTTPException(std::string message = {}, int statusCode = 0)
        : Exception(std::move(message)), StatusCode(statusCode) {}
    const char* ClassName() const override { return "ESOAPHTTPException"; }
    int StatusCode;
};
