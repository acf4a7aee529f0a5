#pragma once

// Sets up the process's error reporting: reports carry the environment properties as tags
// and go to the error-report client (by default the outbox beside the log), and the last line
// of defence is hooked up.

#include <functional>
#include <memory>

#include "plat/Task.h"
#include "plat/appmodel/FailureSources.h"
#include "plat/errorreport/ErrorReportClient.h"

namespace LinkdeckSession {

class ErrorReporting {
public:
    ErrorReporting() = delete;

    // Where the default client keeps the reports, under the local cache folder.
    static constexpr const char* kOutboxFileName = "ErrorReports.jsonl";
    static constexpr const char* kClientKeyResource = "SentryDsn";

    using Teardown = std::function<plat::Task<void>()>;

    // Installs remote error reporting over `client` (null: the outbox client) with the
    // client key read from the fixed resources now (never logged), then the unhandled-failure
    // handler: the window's unhandled-exception event only when not `runningHeadless`, and a
    // teardown action that starts `teardown` (when given) and lets it run on; its failure
    // reaches the process's unhandled-failure hook. Throws as the error-report implementation does when the
    // environment properties lack "environment" (they never do).
    static void Init(bool runningHeadless, Teardown teardown,
                     std::shared_ptr<plat::errorreport::IErrorReportClient> client = nullptr,
                     std::shared_ptr<plat::appmodel::IFailureSources> sources =
                         plat::appmodel::FailureSources::Current());
};

}  // namespace LinkdeckSession
