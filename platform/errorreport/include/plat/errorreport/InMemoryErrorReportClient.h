#pragma once

#include <optional>
#include <string>
#include <vector>

#include "plat/errorreport/ErrorReportClient.h"

namespace plat::errorreport {

// Records every event as it would leave (after the before-send hook), and shows what Init was
// given and whether Close was called. For tests.
class InMemoryErrorReportClient final : public ErrorReportClientBase {
public:
    [[nodiscard]] std::vector<Event> Events() const;
    [[nodiscard]] bool IsClosed() const;
    [[nodiscard]] bool IsInitialized() const;
    [[nodiscard]] std::string InitDsn() const { return Dsn(); }
    [[nodiscard]] std::string InitEnvironment() const;

    void Init(std::string dsn, std::string environment, BeforeSend beforeSend) override;

protected:
    void Deliver(const Event& event) override;
    void OnClose() override;

private:
    mutable std::mutex mutex_;
    std::vector<Event> events_;
    std::optional<std::string> environment_;
    bool closed_ = false;
};

}  // namespace plat::errorreport
