#pragma once

// The exception hierarchy of the base library the components were designed against.
// Every kind keeps that library's full type name and result code, so log lines and error
// reports read the same ("System.InvalidOperationException - text HResult=-2146233079").

#include <cstdint>
#include <exception>
#include <map>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace plat {

// Result codes of the base library and the platform, as signed 32-bit values.
namespace HResults {
inline constexpr std::int32_t Exception = -2146233088;            // 0x80131500
inline constexpr std::int32_t Argument = -2147024809;             // 0x80070057 E_INVALIDARG
inline constexpr std::int32_t ArgumentNull = -2147467261;         // 0x80004003 E_POINTER
inline constexpr std::int32_t ArgumentOutOfRange = -2146233086;   // 0x80131502
inline constexpr std::int32_t InvalidOperation = -2146233079;     // 0x80131509
inline constexpr std::int32_t ObjectDisposed = -2146232798;       // 0x80131622
inline constexpr std::int32_t NotSupported = -2146233067;         // 0x80131515
inline constexpr std::int32_t NotImplemented = -2147467263;       // 0x80004001 E_NOTIMPL
inline constexpr std::int32_t Format = -2146233033;               // 0x80131537
inline constexpr std::int32_t Timeout = -2146233083;              // 0x80131505
inline constexpr std::int32_t OperationCanceled = -2146233029;    // 0x8013153B
inline constexpr std::int32_t IO = -2146232800;                   // 0x80131620
inline constexpr std::int32_t FileNotFound = -2147024894;         // 0x80070002
inline constexpr std::int32_t UnauthorizedAccess = -2147024891;   // 0x80070005 E_ACCESSDENIED
inline constexpr std::int32_t Fail = -2147467259;                 // 0x80004005 E_FAIL
inline constexpr std::int32_t EndOfStream = -2147024858;          // 0x80070026
inline constexpr std::int32_t OperationAborted = -2147023901;     // 0x800703E3
inline constexpr std::int32_t InvalidCast = -2147467262;          // 0x80004002 E_NOINTERFACE
inline constexpr std::int32_t Overflow = -2146233066;             // 0x80131516
inline constexpr std::int32_t Application = -2146232832;          // 0x80131600
inline constexpr std::int32_t SystemError = -2146233087;          // 0x80131501
inline constexpr std::int32_t Arithmetic = -2147024362;           // 0x80070216
inline constexpr std::int32_t DivideByZero = -2147352558;         // 0x80020012
inline constexpr std::int32_t IndexOutOfRange = -2146233080;      // 0x80131508
inline constexpr std::int32_t NullReference = -2147467261;        // 0x80004003 E_POINTER
inline constexpr std::int32_t OutOfMemory = -2147024882;          // 0x8007000E E_OUTOFMEMORY
inline constexpr std::int32_t MethodAccess = -2146233072;         // 0x80131510
}  // namespace HResults

// Base of every exception the system throws. `what()` is the message.
// Copyable (exceptions are copied by std::make_exception_ptr and friends).
class Exception : public std::exception {
public:
    explicit Exception(std::string message = {}, std::exception_ptr inner = nullptr);

    [[nodiscard]] const char* what() const noexcept override { return message_.c_str(); }
    [[nodiscard]] const std::string& Message() const noexcept { return message_; }
    [[nodiscard]] std::int32_t HResult() const noexcept { return hresult_; }
    [[nodiscard]] const std::exception_ptr& InnerException() const noexcept { return inner_; }

    // Full dotted name of the base-library type this kind stands for.
    [[nodiscard]] virtual std::string_view TypeName() const noexcept { return "System.Exception"; }

    // A small string-keyed map that handlers use to mark an exception (for example
    // "already reported"). Not synchronized: a caller that shares one exception object between
    // threads guards it.
    [[nodiscard]] std::map<std::string, std::string>& Data() noexcept { return data_; }
    [[nodiscard]] const std::map<std::string, std::string>& Data() const noexcept { return data_; }

protected:
    Exception(std::string message, std::int32_t hresult, std::exception_ptr inner);
    void SetHResult(std::int32_t hresult) noexcept { hresult_ = hresult; }

private:
    std::string message_;
    std::int32_t hresult_;
    std::exception_ptr inner_;
    std::map<std::string, std::string> data_;
};

// Declares a kind of the hierarchy with its type name, result code and default message.
#define PLAT_DECLARE_EXCEPTION(Name, Base, FullName, Code, DefaultMessage)                     \
    class Name : public Base {                                                                 \
    public:                                                                                    \
        explicit Name(std::string message = DefaultMessage, std::exception_ptr inner = nullptr) \
            : Base(std::move(message), inner) {                                                \
            SetHResult(Code);                                                                  \
        }                                                                                      \
        [[nodiscard]] std::string_view TypeName() const noexcept override { return FullName; } \
    }

// The argument kinds also name the parameter at fault (empty when none was given). The
// message is kept as given; the parameter's name is not folded into it.
class ArgumentException : public Exception {
public:
    explicit ArgumentException(std::string message = "Value does not fall within the expected range.",
                               std::exception_ptr inner = nullptr)
        : Exception(std::move(message), inner) {
        SetHResult(HResults::Argument);
    }
    ArgumentException(std::string message, std::string paramName, std::exception_ptr inner)
        : Exception(std::move(message), inner), paramName_(std::move(paramName)) {
        SetHResult(HResults::Argument);
    }
    [[nodiscard]] std::string_view TypeName() const noexcept override {
        return "System.ArgumentException";
    }
    [[nodiscard]] const std::string& ParamName() const noexcept { return paramName_; }

private:
    std::string paramName_;
};

#define PLAT_DECLARE_ARGUMENT_EXCEPTION(Name, FullName, Code, DefaultMessage)                  \
    class Name : public ArgumentException {                                                    \
    public:                                                                                    \
        explicit Name(std::string message = DefaultMessage, std::exception_ptr inner = nullptr) \
            : ArgumentException(std::move(message), inner) {                                  \
            SetHResult(Code);                                                                  \
        }                                                                                      \
        Name(std::string message, std::string paramName, std::exception_ptr inner)            \
            : ArgumentException(std::move(message), std::move(paramName), inner) {            \
            SetHResult(Code);                                                                  \
        }                                                                                      \
        [[nodiscard]] std::string_view TypeName() const noexcept override { return FullName; } \
    }

PLAT_DECLARE_ARGUMENT_EXCEPTION(ArgumentNullException, "System.ArgumentNullException",
                                HResults::ArgumentNull, "Value cannot be null.");
PLAT_DECLARE_ARGUMENT_EXCEPTION(ArgumentOutOfRangeException, "System.ArgumentOutOfRangeException",
                                HResults::ArgumentOutOfRange,
                                "Specified argument was out of the range of valid values.");
PLAT_DECLARE_EXCEPTION(InvalidOperationException, Exception, "System.InvalidOperationException",
                       HResults::InvalidOperation,
                       "Operation is not valid due to the current state of the object.");
PLAT_DECLARE_EXCEPTION(ObjectDisposedException, InvalidOperationException,
                       "System.ObjectDisposedException", HResults::ObjectDisposed,
                       "Cannot access a disposed object.");
PLAT_DECLARE_EXCEPTION(NotSupportedException, Exception, "System.NotSupportedException",
                       HResults::NotSupported, "Specified method is not supported.");
PLAT_DECLARE_EXCEPTION(NotImplementedException, Exception, "System.NotImplementedException",
                       HResults::NotImplemented, "The method or operation is not implemented.");
PLAT_DECLARE_EXCEPTION(FormatException, Exception, "System.FormatException", HResults::Format,
                       "One of the identified items was in an invalid format.");
PLAT_DECLARE_EXCEPTION(InvalidCastException, Exception, "System.InvalidCastException",
                       HResults::InvalidCast, "Specified cast is not valid.");
PLAT_DECLARE_EXCEPTION(TimeoutException, Exception, "System.TimeoutException", HResults::Timeout,
                       "The operation has timed out.");
PLAT_DECLARE_EXCEPTION(OperationCanceledException, Exception, "System.OperationCanceledException",
                       HResults::OperationCanceled, "The operation was canceled.");
PLAT_DECLARE_EXCEPTION(TaskCanceledException, OperationCanceledException,
                       "System.Threading.Tasks.TaskCanceledException",
                       HResults::OperationCanceled, "A task was canceled.");
PLAT_DECLARE_EXCEPTION(IOException, Exception, "System.IO.IOException", HResults::IO,
                       "I/O error occurred.");
PLAT_DECLARE_EXCEPTION(EndOfStreamException, IOException, "System.IO.EndOfStreamException",
                       HResults::EndOfStream, "Attempted to read past the end of the stream.");
PLAT_DECLARE_EXCEPTION(FileNotFoundException, IOException, "System.IO.FileNotFoundException",
                       HResults::FileNotFound, "Unable to find the specified file.");
PLAT_DECLARE_EXCEPTION(UnauthorizedAccessException, Exception,
                       "System.UnauthorizedAccessException", HResults::UnauthorizedAccess,
                       "Attempted to perform an unauthorized operation.");

// The kinds a native library raises through the bridge besides the argument kinds.
PLAT_DECLARE_EXCEPTION(ApplicationException, Exception, "System.ApplicationException",
                       HResults::Application, "Error in the application.");
PLAT_DECLARE_EXCEPTION(SystemException, Exception, "System.SystemException",
                       HResults::SystemError, "System error.");
PLAT_DECLARE_EXCEPTION(ArithmeticException, SystemException, "System.ArithmeticException",
                       HResults::Arithmetic, "Overflow or underflow in the arithmetic operation.");
PLAT_DECLARE_EXCEPTION(DivideByZeroException, ArithmeticException, "System.DivideByZeroException",
                       HResults::DivideByZero, "Attempted to divide by zero.");
PLAT_DECLARE_EXCEPTION(OverflowException, ArithmeticException, "System.OverflowException",
                       HResults::Overflow, "Arithmetic operation resulted in an overflow.");
PLAT_DECLARE_EXCEPTION(IndexOutOfRangeException, SystemException,
                       "System.IndexOutOfRangeException", HResults::IndexOutOfRange,
                       "Index was outside the bounds of the array.");
PLAT_DECLARE_EXCEPTION(NullReferenceException, SystemException, "System.NullReferenceException",
                       HResults::NullReference,
                       "Object reference not set to an instance of an object.");
PLAT_DECLARE_EXCEPTION(OutOfMemoryException, SystemException, "System.OutOfMemoryException",
                       HResults::OutOfMemory,
                       "Insufficient memory to continue the execution of the program.");
PLAT_DECLARE_EXCEPTION(MethodAccessException, SystemException, "System.MethodAccessException",
                       HResults::MethodAccess, "Attempt to access the method failed.");

// A failure reported by the platform with its own result code (the form platform calls take
// when they fail with an HRESULT).
class PlatformException : public Exception {
public:
    explicit PlatformException(std::int32_t hresult, std::string message = {},
                               std::exception_ptr inner = nullptr);
    [[nodiscard]] std::string_view TypeName() const noexcept override {
        return "System.Runtime.InteropServices.COMException";
    }
};

// Several failures at once (WhenAll, a cancellation whose callbacks threw).
class AggregateException : public Exception {
public:
    explicit AggregateException(std::vector<std::exception_ptr> inner,
                                std::string message = "One or more errors occurred.");
    [[nodiscard]] std::string_view TypeName() const noexcept override {
        return "System.AggregateException";
    }
    [[nodiscard]] const std::vector<std::exception_ptr>& InnerExceptions() const noexcept {
        return inner_exceptions_;
    }

private:
    std::vector<std::exception_ptr> inner_exceptions_;
};

}  // namespace plat
