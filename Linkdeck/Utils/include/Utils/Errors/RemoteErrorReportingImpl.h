#pragma once

// Error reporting to the remote error-report service, through a platform error-report client.
// Every event leaving the client carries the environment properties as tags.

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "Common/Errors/IErrorReporting.h"
#include "plat/errorreport/ErrorReportClient.h"

namespace Utils::Errors {

class RemoteErrorReportingImpl final
    : public Brindlewave::Errors::IErrorReporting,
      public std::enable_shared_from_this<RemoteErrorReportingImpl> {
public:
    // Environment properties in the order they become tags; must hold "environment".
    using ExtraData = std::vector<std::pair<std::string, std::string>>;

    static constexpr const char* kEnvironmentKey = "environment";
    static constexpr const char* kModuleTag = "Module";

    // `token` is the service's DSN, a credential: it goes to the client and nowhere else.
    // Throws plat::ArgumentException when `extraData` lacks "environment", and
    // plat::ArgumentNullException for a null client.
    RemoteErrorReportingImpl(std::string token, ExtraData extraData,
                             std::shared_ptr<plat::errorreport::IErrorReportClient> client);

    // Starts the client with the DSN, the environment and the before-send hook, and returns
    // this instance. The instance must be owned by a std::shared_ptr.
    std::shared_ptr<Brindlewave::Errors::IErrorReporting> Init();

    void ReportException(std::exception_ptr e) override;
    // One error-level event with the text `error` and the tag Module = `module`.
    void ReportError(std::string_view module, std::string_view error) override;
    void Close() override;

private:
    // Sets every environment property as a tag (overwriting one of the same name in place)
    // and logs the tags privately. Never drops the event.
    static plat::errorreport::Event BeforeSend(const ExtraData& extraData,
                                               plat::errorreport::Event event);

    const std::string token_;
    const std::shared_ptr<const ExtraData> extra_data_;
    const std::shared_ptr<plat::errorreport::IErrorReportClient> client_;
};

}  // namespace Utils::Errors
