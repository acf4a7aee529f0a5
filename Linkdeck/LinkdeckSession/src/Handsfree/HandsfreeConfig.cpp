#include "LinkdeckSession/Handsfree/HandsfreeConfig.h"

#include <fmt/format.h>

#include "Common/Logging/Logger.h"
#include "LinkdeckPwa/WebObjects/Config/ExternalConfig.h"

namespace LinkdeckSession::Handsfree {
namespace {

std::string_view Name(HandsfreeConfig::CallApi api) {
    switch (api) {
        case HandsfreeConfig::CallApi::Optional:
            return "Optional";
        case HandsfreeConfig::CallApi::Required:
            return "Required";
        case HandsfreeConfig::CallApi::NotSupported:
            break;
    }
    return "NotSupported";
}

}  // namespace

HandsfreeConfig::HandsfreeConfig(const plat::appmodel::IApiInformation& api, bool signedUseCallApi) {
    if (api.IsApiContractPresent(HANDSFREE_CONTRACT, 7)) {
        _callApiStatus = CallApi::Required;
        _useCallApi = true;
    } else if (api.IsApiContractPresent(HANDSFREE_CONTRACT, 6)) {
        _callApiStatus = CallApi::Optional;
        _useCallApi = signedUseCallApi;
    }
    Brindlewave::UiCommon::Logger::Log(
        fmt::format("_callApiStatus = {0}, UseCallApi = {1}", Name(_callApiStatus),
                    _useCallApi ? "True" : "False"),
        "HandsfreeConfig");
}

std::shared_ptr<HandsfreeConfig> HandsfreeConfig::Create(plat::ioc::Resolver& resolver) {
    const auto api = resolver.Component<plat::appmodel::IApiInformation>("apiInformation");
    return std::make_shared<HandsfreeConfig>(
        *api, LinkdeckPwa::WebObjects::Config::ExternalConfig::GetInstance()->UseHandsfreeCallApi());
}

}  // namespace LinkdeckSession::Handsfree
