/*
 * Keeps delivered events in a vector and the Init and Close state beside it, all under its own
 * mutex, so tests can look while other threads capture.
 */
#include "plat/errorreport/InMemoryErrorReportClient.h"

namespace plat::errorreport {

void InMemoryErrorReportClient::Init(std::string dsn, std::string environment,
                                     BeforeSend beforeSend) {
    {
        std::lock_guard lock(mutex_);
        // Copied, not moved, because the base Init below still needs the value.
        environment_ = environment;
    }
    ErrorReportClientBase::Init(std::move(dsn), std::move(environment), std::move(beforeSend));
}

void InMemoryErrorReportClient::Deliver(const Event& event) {
    std::lock_guard lock(mutex_);
    events_.push_back(event);
}

void InMemoryErrorReportClient::OnClose() {
    std::lock_guard lock(mutex_);
    closed_ = true;
}

std::vector<Event> InMemoryErrorReportClient::Events() const {
    std::lock_guard lock(mutex_);
    // Returns a copy, so later captures do not change what the caller holds.
    return events_;
}

bool InMemoryErrorReportClient::IsClosed() const {
    std::lock_guard lock(mutex_);
    return closed_;
}

bool InMemoryErrorReportClient::IsInitialized() const {
    std::lock_guard lock(mutex_);
    // The optional tells an Init with an empty environment from no Init at all.
    return environment_.has_value();
}

std::string InMemoryErrorReportClient::InitEnvironment() const {
    std::lock_guard lock(mutex_);
    return environment_.value_or("");
}

}  // namespace plat::errorreport
