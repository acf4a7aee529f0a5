#include "LinkdeckBtPwa/common/ClassFactoryArgument.h"

#include <typeindex>
#include <variant>

#include "plat/Exception.h"

namespace LinkdeckBtPwa::common {

std::shared_ptr<Brindlewave::Factory::IClassFactory> ClassFactoryArgument::From(
    const plat::jsengine::ScriptAny& value) {
    using Brindlewave::Factory::IClassFactory;
    const auto* native = std::get_if<plat::jsengine::NativeObject>(&value);
    const bool none = native != nullptr ? native->IsNull() : std::get<plat::Value>(value).IsNull();
    if (none) {
        throw plat::NullReferenceException("Object reference not set to an instance of an object.");
    }
    if (native == nullptr || native->Type() != std::type_index(typeid(IClassFactory))) {
        throw plat::InvalidCastException("Unable to cast the argument to IClassFactory.");
    }
    return std::static_pointer_cast<IClassFactory>(native->Pointer());
}

}  // namespace LinkdeckBtPwa::common
