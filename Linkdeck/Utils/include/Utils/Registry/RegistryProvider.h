#pragma once

#include <cstdint>
#include <memory>

#include "Utils/Registry/IRegistryProvider.h"

namespace Utils::Registry {

// IRegistryProvider over the platform's registry.
class RegistryProvider final : public IRegistryProvider {
public:
    // What a listener watches: everything.
    enum RegChangeNotifyFilter : std::uint32_t {
        Key = 1,
        Attribute = 2,
        Value = 4,
        Security = 8,
    };
    static constexpr std::uint32_t kListenFilter = Key | Attribute | Value | Security;
    // KEY_QUERY_VALUE, and with KEY_NOTIFY and STANDARD_RIGHTS_READ for listening (0x20011).
    static constexpr std::uint32_t kReadAccess = plat::registry::Access::QueryValue;
    static constexpr std::uint32_t kNotifyAccess = plat::registry::Access::QueryValue |
                                                   plat::registry::Access::Notify |
                                                   plat::registry::Access::StandardRightsRead;
    static constexpr std::int32_t kUnsupportedHive = -1;

    // Throws ArgumentNullException for a null registry.
    explicit RegistryProvider(std::shared_ptr<plat::registry::IRegistry> registry);

    [[nodiscard]] std::int32_t OpenKey(Hive hive, std::string_view subKey, bool forNotify,
                                       KeyHandle& hKey) override;
    [[nodiscard]] std::optional<std::string> ReadValueString(KeyHandle hKey,
                                                             std::string_view valueName) override;
    [[nodiscard]] std::optional<std::int32_t> ReadValueInt(KeyHandle hKey,
                                                           std::string_view valueName) override;
    [[nodiscard]] std::int32_t ListenForNextChange(KeyHandle hKey,
                                                   const ChangeSignal& signal) override;
    void CloseKey(KeyHandle hKey) override;

private:
    std::shared_ptr<plat::registry::IRegistry> registry_;
};

}  // namespace Utils::Registry
