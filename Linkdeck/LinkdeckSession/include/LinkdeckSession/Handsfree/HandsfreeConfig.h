#pragma once

// Whether the platform's phone-call API is used, decided once at construction from the calls
// contract's version: 7 requires it, 6 leaves it to the signed configuration's
// "UseHandsfreeCallApi", anything older does without.
//
// Threads: any; constant after construction.

#include <cstdint>
#include <memory>
#include <string_view>

#include "plat/appmodel/ApiInformation.h"
#include "plat/ioc/Resolver.h"

namespace LinkdeckSession::Handsfree {

class HandsfreeConfig final {
public:
    enum class CallApi : std::int32_t { NotSupported = 0, Optional = 1, Required = 2 };

    static constexpr std::string_view USE_CALL_API = "UseCallApi";
    static constexpr std::string_view HANDSFREE_CONTRACT = "Windows.ApplicationModel.Calls.CallsPhoneContract";

    // `signedUseCallApi`: the signed configuration's choice, read only for version 6.
    HandsfreeConfig(const plat::appmodel::IApiInformation& api, bool signedUseCallApi);
    // For the container: takes the IApiInformation and the process's external configuration.
    [[nodiscard]] static std::shared_ptr<HandsfreeConfig> Create(plat::ioc::Resolver& resolver);

    [[nodiscard]] CallApi CallApiStatus() const noexcept { return _callApiStatus; }
    [[nodiscard]] bool UseCallApi() const noexcept { return _useCallApi; }

private:
    CallApi _callApiStatus = CallApi::NotSupported;
    bool _useCallApi = false;
};

}  // namespace LinkdeckSession::Handsfree
