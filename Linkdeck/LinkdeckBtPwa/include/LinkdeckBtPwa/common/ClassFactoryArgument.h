#pragma once

// What script hands to a web object's Init: it must be the class factory. Checked before the
// object changes anything.

#include <memory>

#include <plat/jsengine/ClassRegistry.h>

#include "Common/Factory/IClassFactory.h"

namespace LinkdeckBtPwa::common {

class ClassFactoryArgument final {
public:
    ClassFactoryArgument() = delete;

    // The factory `value` carries. None (null or undefined) is plat::NullReferenceException, as
    // using it would be; any other value is plat::InvalidCastException.
    [[nodiscard]] static std::shared_ptr<Brindlewave::Factory::IClassFactory> From(
        const plat::jsengine::ScriptAny& value);
};

}  // namespace LinkdeckBtPwa::common
