/*
 * Sends errors and exceptions to an error-report client and puts a fixed set of properties on
 * events as tags. Construction checks the properties, Init hands the client a token, the
 * environment and a hook, and the report methods then pass their data to the client. The hook runs
 * BeforeSend on the event it is given, so the properties are added there and not in the report
 * methods.
 */
#include "Utils/Errors/RemoteErrorReportingImpl.h"

#include <algorithm>

#include "Common/Logging/Logger.h"
#include "plat/Exception.h"

namespace Utils::Errors {

using Brindlewave::UiCommon::Logger;
namespace errorreport = plat::errorreport;

namespace {

// Returns a reference into data, so data must outlive the result.
[[nodiscard]] const std::string& EnvironmentOf(const RemoteErrorReportingImpl::ExtraData& data) {
    const auto found = std::find_if(data.begin(), data.end(), [](const auto& entry) {
        return entry.first == RemoteErrorReportingImpl::kEnvironmentKey;
    });
    if (found == data.end()) {
        throw plat::ArgumentException("The environment properties must hold \"environment\".");
    }
    return found->second;
}

}  // namespace

// Rejects a missing environment here, so that Init can read it later from the const properties
// without failing; the value found is dropped.
RemoteErrorReportingImpl::RemoteErrorReportingImpl(
    std::string token, ExtraData extraData, std::shared_ptr<errorreport::IErrorReportClient> client)
    : token_(std::move(token)),
      extra_data_(std::make_shared<const ExtraData>(std::move(extraData))),
      client_(std::move(client)) {
    (void)EnvironmentOf(*extra_data_);
    if (!client_) {
        throw plat::ArgumentNullException("An error-report client is required.");
    }
}

std::shared_ptr<Brindlewave::Errors::IErrorReporting> RemoteErrorReportingImpl::Init() {
    // The hook holds the properties, not this instance: the client may outlive it.
    client_->Init(token_, EnvironmentOf(*extra_data_),
                  [extra = extra_data_](errorreport::Event event) {
                      return BeforeSend(*extra, std::move(event));
                  });
    // shared_from_this needs the object to be owned by a shared_ptr already.
    return shared_from_this();
}

errorreport::Event RemoteErrorReportingImpl::BeforeSend(const ExtraData& extraData,
                                                        errorreport::Event event) {
    for (const auto& [key, value] : extraData) {
        event.tags.Set(key, value);
    }
    // With the tags a=1 and b=2 the text becomes tags=[a, 1], [b, 2]. It is built after the loop
    // above, so it includes the added properties.
    std::string text = "tags=";
    bool first = true;
    for (const auto& [key, value] : event.tags) {
        if (!first) {
            text.append(", ");
        }
        first = false;
        text.append("[").append(key).append(", ").append(value).append("]");
    }
    Logger::LogPrivate(text);
    return event;
}

void RemoteErrorReportingImpl::ReportException(std::exception_ptr e) {
    Logger::LogFunction();
    client_->CaptureException(std::move(e));
}

void RemoteErrorReportingImpl::ReportError(std::string_view module, std::string_view error) {
    Logger::LogFunction();
    errorreport::Event event;
    event.level = errorreport::Level::Error;
    // Copies the view, since the event is handed on and may outlive the caller's text.
    event.message = std::string(error);
    event.tags.Set(kModuleTag, module);
    client_->CaptureEvent(std::move(event));
}

void RemoteErrorReportingImpl::Close() {
    client_->Close();
}

}  // namespace Utils::Errors
