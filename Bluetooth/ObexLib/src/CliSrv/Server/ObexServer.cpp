#include "ObexLib/CliSrv/Server/ObexServer.h"

#include <fmt/format.h>

#include "Common/Logging/Logger.h"
#include "ObexLib/Errors/ObexExceptions.h"
#include "ObexLib/Io/ObexRequestIo.h"
#include "ObexLib/Io/ObexResponseIo.h"
#include "ObexLib/Utils/LogUtils.h"

namespace ObexLib::CliSrv::Server {

using Brindlewave::UiCommon::level_enum;
using Brindlewave::UiCommon::Logger;

std::shared_ptr<ObexServer> ObexServer::Create(
    std::shared_ptr<Io::IObexServerConnection> connection) {
    return std::make_shared<ObexServer>(Passkey{}, std::move(connection));
}

ObexServer::ObexServer(Passkey, std::shared_ptr<Io::IObexServerConnection> connection)
    : _connection(std::move(connection)) {}

plat::Task<void> ObexServer::Run(RequestHandler requestHandler) {
    auto self = shared_from_this();
    co_await _connection->WaitForClientAsync().ConfigureAwait(false);
    co_await ListenForRequests(std::move(requestHandler)).ConfigureAwait(false);
}

plat::Task<void> ObexServer::ListenForRequests(RequestHandler requestHandler) {
    for (;;) {
        std::exception_ptr failure;
        bool parsingError = false;
        try {
            Logger::Log("Going to receive request");
            const auto request =
                co_await Io::ObexRequestIo::ReadRequestAsync(_connection, Timeout())
                    .ConfigureAwait(false);
            Logger::LogPrivate(fmt::format("Received: {0}", request->ToString()));
            const auto response = requestHandler(request);
            if (!response) {
                throw plat::InvalidOperationException("The request handler returned no response.");
            }
            Logger::LogPrivate(fmt::format("Going to send {0}", response->ToString()));
            co_await Io::ObexResponseIo::WriteResponseAsync(_connection, response)
                .ConfigureAwait(false);
            Logger::Log("Done Sending Response");
            continue;
        } catch (const Errors::ObexParsingException& error) {
            Logger::LogPrivate(
                level_enum::warn,
                fmt::format("Parsing ERROR. {0} Offending obeject type: {1}, Offending data: {2}",
                            error.Message(), Errors::ToString(error.GetOffendingObjectType()),
                            Utils::LogUtils::HexDump(error.OffendingBytes())));
            failure = std::current_exception();
            parsingError = true;
        } catch (...) {
            failure = std::current_exception();
        }
        on_error_.Raise(failure);
        if (!parsingError) {
            co_return;
        }
    }
}

}  // namespace ObexLib::CliSrv::Server
