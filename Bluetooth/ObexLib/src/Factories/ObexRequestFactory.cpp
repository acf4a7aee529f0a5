#include "ObexLib/Factories/ObexRequestFactory.h"

#include <array>

#include <fmt/format.h>

#include "plat/Exception.h"

namespace ObexLib::Factories {
namespace {

using namespace ObexLib::Packets;
using RequestConstructor = std::shared_ptr<ObexRequest> (*)();

template <typename T>
std::shared_ptr<ObexRequest> Make() {
    return std::make_shared<T>();
}

struct Registry {
    std::array<RequestConstructor, 256> byCode{};

    template <typename T>
    void Register() {
        byCode[T().OpCode()] = &Make<T>;
    }

    Registry() {
        Register<ObexConnectRequest>();
        Register<ObexDisconnectRequest>();
        Register<ObexPutRequest>();
        Register<ObexPutFinalRequest>();
        Register<ObexGetRequest>();
        Register<ObexGetFinalRequest>();
        Register<ObexAbortRequest>();
        Register<ObexSetPathRequest>();
    }
};

}  // namespace

std::shared_ptr<ObexRequest> ObexRequestFactory::CreateObexRequest(std::uint8_t opCode) {
    static const Registry registry;
    if (const auto make = registry.byCode[opCode]) {
        return make();
    }
    throw plat::ArgumentException(fmt::format("Invalid request (bad opcode) 0x{0:02X}", opCode));
}

}  // namespace ObexLib::Factories
