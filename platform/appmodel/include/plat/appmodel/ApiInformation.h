#pragma once

// Which platform API contracts this machine offers, and in which major versions.
//
// Threads: any.

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>

namespace plat::appmodel {

class IApiInformation {
public:
    IApiInformation() = default;
    IApiInformation(const IApiInformation&) = delete;
    IApiInformation& operator=(const IApiInformation&) = delete;
    virtual ~IApiInformation() = default;

    // True when the contract `name` is present in major version `major`.
    [[nodiscard]] virtual bool IsApiContractPresent(std::string_view name, std::uint16_t major) const = 0;
};

// Contracts and the highest major version of each, as a test sets them. Starts empty.
class InMemoryApiInformation final : public IApiInformation {
public:
    // Present in every major version up to `highestMajor`; 0 removes the contract.
    void SetContract(std::string name, std::uint16_t highestMajor);
    [[nodiscard]] bool IsApiContractPresent(std::string_view name, std::uint16_t major) const override;

private:
    mutable std::mutex mutex_;
    std::map<std::string, std::uint16_t, std::less<>> contracts_;
};

// What this build of the program offers on Linux: the phone-call contract up to major 7,
// where our phone-line layer stands; nothing else.
class LinuxApiInformation final : public IApiInformation {
public:
    static constexpr std::string_view kCallsPhoneContract = "Windows.ApplicationModel.Calls.CallsPhoneContract";
    static constexpr std::uint16_t kCallsPhoneContractMajor = 7;

    [[nodiscard]] bool IsApiContractPresent(std::string_view name, std::uint16_t major) const override;
};

}  // namespace plat::appmodel
