/*
 * Turns a captured failure into log text by rethrowing it and letting the order of the catch
 * clauses tell its kind. Nested failures are reached by recursion into the same string. A null
 * failure gives an empty string from either function.
 */
#include "Tasks/FailureText.h"

#include "plat/Exception.h"

namespace Brindlewave::Tasks::detail {
namespace {

void AppendLine(std::string& text, const std::exception_ptr& failure) {
    try {
        std::rethrow_exception(failure);
    } catch (const plat::AggregateException& aggregate) {
        text.append(aggregate.TypeName()).append(" - ").append(aggregate.Message());
        text.append(" HResult=").append(std::to_string(aggregate.HResult())).append("\n");
        // Goes depth first: an aggregate holding A and a second aggregate of B gives four lines,
        // in the order outer, A, second, B.
        for (const auto& inner : aggregate.InnerExceptions()) {
            AppendLine(text, inner);
        }
    } catch (const plat::Exception& e) {
        text.append(e.TypeName()).append(" - ").append(e.Message());
        text.append(" HResult=").append(std::to_string(e.HResult())).append("\n");
    } catch (const std::exception& e) {
        text.append("std::exception - ").append(e.what());
        text.append(" HResult=").append(std::to_string(plat::HResults::Exception)).append("\n");
    } catch (...) {
        text.append("unknown exception HResult=")
            .append(std::to_string(plat::HResults::Exception))
            .append("\n");
    }
}

}  // namespace

std::string FailureTextNoStack(const std::exception_ptr& failure) {
    std::string text;
    if (failure) {
        AppendLine(text, failure);
    }
    return text;
}

std::string FailureMessage(const std::exception_ptr& failure) {
    // rethrow_exception must not be given a null pointer, so null is answered before the try.
    if (!failure) {
        return {};
    }
    try {
        std::rethrow_exception(failure);
    } catch (const std::exception& e) {
        return e.what();
    } catch (...) {
        return "unknown exception";
    }
}

}  // namespace Brindlewave::Tasks::detail
