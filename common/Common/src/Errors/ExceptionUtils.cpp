/*
 * Inspects and formats exceptions held as exception_ptr. Since such a pointer cannot be read
 * directly, the methods rethrow it and let the catch clauses pick the type. Aggregates are
 * flattened to their leaves first, both for matching and for text. FullText builds on
 * ToStringNoStack and then follows the chain of inner exceptions. A null pointer gives an empty
 * string, false or null instead of failing.
 */
#include "Common/Errors/ExceptionUtils.h"

#include <cxxabi.h>
#include <fmt/format.h>

#include <cstdlib>
#include <memory>
#include <typeinfo>

namespace Brindlewave::Errors {
namespace {

constexpr const char* kUnknownType = "unknown";
constexpr const char* kLineEnd = "\n";
constexpr const char* kInnerPrefix = " ---> ";
// Guards the chain walk against a pathological self-referencing chain.
constexpr int kMaxChain = 64;

// The buffer from __cxa_demangle comes from malloc, hence std::free as the deleter. A name that
// cannot be demangled is returned as it is.
[[nodiscard]] std::string Demangle(const char* mangled) {
    int status = 0;
    std::unique_ptr<char, decltype(&std::free)> name(
        abi::__cxa_demangle(mangled, nullptr, nullptr, &status), &std::free);
    return status == 0 && name ? std::string(name.get()) : std::string(mangled);
}

// Goes depth first, so leaves keep their order: an aggregate of A, (B, C) and D gives A, B, C, D.
// Null entries are skipped, and aggregates nested deeper than kMaxChain are dropped. The nested
// aggregates themselves do not appear in the result.
void FlattenInto(const plat::AggregateException& ex, std::vector<std::exception_ptr>& out,
                 int depth) {
    for (const auto& inner : ex.InnerExceptions()) {
        if (!inner) {
            continue;
        }
        try {
            std::rethrow_exception(inner);
        } catch (const plat::AggregateException& nested) {
            if (depth < kMaxChain) {
                FlattenInto(nested, out, depth + 1);
            }
        } catch (...) {
            out.push_back(inner);
        }
    }
}

}  // namespace

// For an aggregate the matcher sees only the leaves, not the aggregate itself, so an empty
// aggregate matches nothing. Something thrown that is not a std::exception cannot be passed to the
// matcher and counts as no match.
bool ExceptionUtils::HasException(const std::exception_ptr& ex, const Matcher& matcher) {
    if (!ex) {
        return false;
    }
    try {
        std::rethrow_exception(ex);
    } catch (const plat::AggregateException& aggregate) {
        return HasInnerException(aggregate, matcher);
    } catch (const std::exception& e) {
        return matcher(e);
    } catch (...) {
        return false;
    }
}

bool ExceptionUtils::HasInnerException(const plat::AggregateException& ex, const Matcher& matcher) {
    for (const auto& inner : Flatten(ex)) {
        try {
            std::rethrow_exception(inner);
        } catch (const std::exception& e) {
            if (matcher(e)) {
                return true;
            }
        } catch (...) {
        }
    }
    return false;
}

std::vector<std::exception_ptr> ExceptionUtils::Flatten(const plat::AggregateException& ex) {
    std::vector<std::exception_ptr> out;
    FlattenInto(ex, out, 0);
    return out;
}

std::string ExceptionUtils::TypeName(const std::exception& ex) {
    if (const auto* known = dynamic_cast<const plat::Exception*>(&ex)) {
        return std::string(known->TypeName());
    }
    return Demangle(typeid(ex).name());
}

// Exceptions from outside plat carry no code of their own and get the general one.
std::int32_t ExceptionUtils::HResultOf(const std::exception& ex) noexcept {
    const auto* known = dynamic_cast<const plat::Exception*>(&ex);
    return known != nullptr ? known->HResult() : plat::HResults::Exception;
}

std::string ExceptionUtils::FormatException(const std::exception& ex) {
    return fmt::format("{0} - {1} HResult={2}", TypeName(ex), ex.what(), HResultOf(ex));
}

std::string ExceptionUtils::FormatException(const std::exception_ptr& ex) {
    if (!ex) {
        return {};
    }
    try {
        std::rethrow_exception(ex);
    } catch (const std::exception& e) {
        return FormatException(e);
    } catch (...) {
        // With an empty message the text has two spaces before HResult: "unknown -  HResult=" and
        // the general code.
        return fmt::format("{0} - {1} HResult={2}", kUnknownType, "", plat::HResults::Exception);
    }
}

// One line for the exception, plus one for each leaf of an aggregate: an aggregate with two leaves
// gives three lines, each ending in a line feed.
std::string ExceptionUtils::ToStringNoStack(const std::exception_ptr& ex) {
    if (!ex) {
        return {};
    }
    std::string text = FormatException(ex);
    text.append(kLineEnd);
    try {
        std::rethrow_exception(ex);
    } catch (const plat::AggregateException& aggregate) {
        for (const auto& inner : Flatten(aggregate)) {
            text.append(FormatException(inner)).append(kLineEnd);
        }
    } catch (...) {
    }
    return text;
}

// Adds one " ---> " line per inner exception, outermost first. An exception wrapping B, which
// wraps C, gives its own line, then B, then C; the walk stops after 64 inner lines.
std::string ExceptionUtils::FullText(const std::exception_ptr& ex) {
    std::string text = ToStringNoStack(ex);
    std::exception_ptr inner = InnerException(ex);
    for (int depth = 0; inner && depth < kMaxChain; ++depth) {
        text.append(kInnerPrefix).append(FormatException(inner)).append(kLineEnd);
        inner = InnerException(inner);
    }
    return text;
}

std::string ExceptionUtils::Message(const std::exception_ptr& ex) {
    if (!ex) {
        return {};
    }
    try {
        std::rethrow_exception(ex);
    } catch (const std::exception& e) {
        return e.what();
    } catch (...) {
        return {};
    }
}

// Only a plat::Exception is asked for an inner exception; for other types the chain ends here.
std::exception_ptr ExceptionUtils::InnerException(const std::exception_ptr& ex) {
    if (!ex) {
        return nullptr;
    }
    try {
        std::rethrow_exception(ex);
    } catch (const plat::Exception& e) {
        return e.InnerException();
    } catch (...) {
        return nullptr;
    }
}

}  // namespace Brindlewave::Errors
