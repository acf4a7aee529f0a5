#include "ObexLib/Factories/ObexHeaderFactory.h"

#include <array>

#include "ObexLib/Headers/ObexHeaders.h"

namespace ObexLib::Factories {
namespace {

using namespace ObexLib::Headers;
using Base::ObexHeaderId;
using HeaderConstructor = ObexHeaderFactory::HeaderConstructor;

template <typename T>
std::shared_ptr<Base::ObexHeader> Make(ObexHeaderId id) {
    return std::make_shared<T>(id);
}

struct Registry {
    std::array<HeaderConstructor, 256> byId{};

    template <typename T>
    void Register() {
        // The identifier constructor decides the class's identifier, whatever it is given.
        const auto id = T(ObexHeaderId::UNICODE_STRING_TYPE).Id();
        byId[Base::IdByte(id)] = &Make<T>;
    }

    Registry() {
        Register<ObexApplicationParametersHeader>();
        Register<ObexAuthenticateChallengeHeader>();
        Register<ObexAuthenticateResponseHeader>();
        Register<ObexBinaryTimeHeader>();
        Register<ObexBodyHeader>();
        Register<ObexConnectionIdHeader>();
        Register<ObexCountHeader>();
        Register<ObexDescriptionHeader>();
        Register<ObexEndOfBodyHeader>();
        Register<ObexHttpHeader>();
        Register<ObexIso8601TimeHeader>();
        Register<ObexLengthHeader>();
        Register<ObexNameHeader>();
        Register<ObexSingleModeResponseParameterHeader>();
        Register<ObexSingleResponseModeHeader>();
        Register<ObexTargetHeader>();
        Register<ObexTypeHeader>();
        Register<ObexWhoHeader>();
    }
};

const Registry& TheRegistry() {
    static const Registry registry;
    return registry;
}

}  // namespace

HeaderConstructor ObexHeaderFactory::GetHeaderType(std::uint8_t hid) {
    if (const auto registered = TheRegistry().byId[hid]) {
        return registered;
    }
    switch (static_cast<ObexHeaderId>(Base::EncodingOf(hid))) {
        case ObexHeaderId::UNICODE_STRING_TYPE:
            return &Make<Base::ObexUnicodeStringHeader>;
        case ObexHeaderId::BYTE_SEQUENCE_TYPE:
            return &Make<Base::ObexByteSequenceHeader>;
        case ObexHeaderId::BYTE_TYPE:
            return &Make<Base::ObexByteHeader>;
        default:
            return &Make<Base::ObexUint32Header>;
    }
}

std::shared_ptr<Base::ObexHeader> ObexHeaderFactory::CreateObexHeader(std::uint8_t hid) {
    return GetHeaderType(hid)(static_cast<ObexHeaderId>(hid));
}

}  // namespace ObexLib::Factories
