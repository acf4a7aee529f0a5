#pragma once

// The provider over the container: reads the API version from the fixed string resources and
// lets WebObjectsFactory build the dictionary for this process's features.

#include <cstdint>
#include <memory>
#include <string_view>

#include <plat/ioc/Resolver.h>

#include "Common/Factory/IClassFactory.h"
#include "LinkdeckSession/IWebObjectProvider.h"

namespace LinkdeckSession {

class WebObjectProvider final : public IWebObjectProvider {
public:
    static constexpr std::string_view kApiVersionMajor = "ContainerApiVersionMajor";
    static constexpr std::string_view kApiVersionMinor = "ContainerApiVersionMinor";

    explicit WebObjectProvider(std::shared_ptr<Brindlewave::Factory::IClassFactory> classFactory);
    [[nodiscard]] static std::shared_ptr<WebObjectProvider> Create(plat::ioc::Resolver& resolver);

    [[nodiscard]] plat::jsengine::NativeObjectDictionary Provide() override;

    // `text` as a decimal number; plat::FormatException naming `name` when it is not one
    // (empty, signs, spaces or trailing characters included) or does not fit.
    [[nodiscard]] static std::int32_t ParseApiVersion(std::string_view name, std::string_view text);

private:
    const std::shared_ptr<Brindlewave::Factory::IClassFactory> _classFactory;
};

}  // namespace LinkdeckSession
