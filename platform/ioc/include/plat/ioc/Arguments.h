#pragma once

// Named values handed to one resolution: the component being built reads them by parameter
// name (Resolver::Value, Resolver::Component), before any registration-wide override.

#include <any>
#include <initializer_list>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

namespace plat::ioc {

// One named value. Text literals are stored as std::string, so that `Value<std::string>`
// finds them.
struct Argument {
    template <typename T>
    Argument(std::string argument_name, T&& argument_value)  // NOLINT(google-explicit-constructor)
        : name(std::move(argument_name)), value(Wrap(std::forward<T>(argument_value))) {}

    std::string name;
    std::any value;

private:
    template <typename T>
    static std::any Wrap(T&& raw) {
        using Decayed = std::decay_t<T>;
        if constexpr (std::is_same_v<Decayed, const char*> || std::is_same_v<Decayed, char*>) {
            return std::string(raw);
        } else if constexpr (std::is_same_v<Decayed, std::any>) {
            return std::forward<T>(raw);
        } else {
            return Decayed(std::forward<T>(raw));
        }
    }
};

// An ordered list of named values; a later entry of the same name does not replace an earlier
// one, the first wins. A plain value: copy it to share it between threads.
class Arguments {
public:
    Arguments() = default;
    Arguments(std::initializer_list<Argument> arguments) : entries_(arguments) {}

    template <typename T>
    Arguments& Add(std::string name, T&& value) {
        entries_.emplace_back(std::move(name), std::forward<T>(value));
        return *this;
    }

    // The value of the first entry named `name`, or nullptr.
    [[nodiscard]] const std::any* Find(std::string_view name) const noexcept {
        for (const auto& entry : entries_) {
            if (entry.name == name) {
                return &entry.value;
            }
        }
        return nullptr;
    }

    [[nodiscard]] bool Empty() const noexcept { return entries_.empty(); }
    [[nodiscard]] std::size_t Size() const noexcept { return entries_.size(); }
    [[nodiscard]] const std::vector<Argument>& Entries() const noexcept { return entries_; }

private:
    std::vector<Argument> entries_;
};

}  // namespace plat::ioc
