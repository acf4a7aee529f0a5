#pragma once

// The dotted full name of a C++ type ("Brindlewave::DI::ClassFactory" gives
// "Brindlewave.DI.ClassFactory"): the default name of a component and of a task's entry point.

#include <string>
#include <string_view>

namespace plat::ioc {

namespace detail {

// The type as the compiler spells it, cut out of the function's pretty name.
template <typename T>
[[nodiscard]] constexpr std::string_view CompilerTypeName() noexcept {
    constexpr std::string_view signature = __PRETTY_FUNCTION__;
    constexpr std::string_view marker = "T = ";
    constexpr auto start = signature.find(marker) + marker.size();
    constexpr auto end = signature.find_first_of(";]", start);
    return signature.substr(start, end - start);
}

[[nodiscard]] std::string DottedName(std::string_view qualified);

}  // namespace detail

// The qualified name of T with "::" written as ".". Computed once per type; safe from any
// thread.
template <typename T>
[[nodiscard]] const std::string& TypeName() {
    static const std::string name = detail::DottedName(detail::CompilerTypeName<T>());
    return name;
}

}  // namespace plat::ioc
