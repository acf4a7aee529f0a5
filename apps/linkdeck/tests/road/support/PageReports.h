#pragma once

// What the road page reported through window.external.notify, one JSON object
// {step, ok, data} a report. Recorded on the UI thread, waited on from the test's thread.

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace Linkdeck::RoadTest {

struct PageReport {
    std::string step;
    bool ok = false;
    nlohmann::json data;
};

class PageReports {
public:
    // A text that is not such an object is kept as a failed report of step "unreadable".
    void Record(const std::string& text) {
        PageReport report;
        try {
            const auto json = nlohmann::json::parse(text);
            report.step = json.at("step").get<std::string>();
            report.ok = json.at("ok").get<bool>();
            report.data = json.value("data", nlohmann::json());
        } catch (const nlohmann::json::exception&) {
            report.step = "unreadable";
            report.data = text;
        }
        {
            const std::lock_guard lock(mutex_);
            reports_.push_back(std::move(report));
        }
        changed_.notify_all();
    }

    // The first report of `step` that `accept` takes (any, without one), waiting up to
    // `deadline` for it; none when it never came.
    [[nodiscard]] std::optional<PageReport> WaitFor(const std::string& step, std::chrono::milliseconds deadline,
                                                    const std::function<bool(const PageReport&)>& accept = {}) const {
        std::unique_lock lock(mutex_);
        std::optional<PageReport> found;
        changed_.wait_for(lock, deadline, [&] {
            for (const auto& report : reports_) {
                if (report.step == step && (!accept || accept(report))) {
                    found = report;
                    return true;
                }
            }
            return false;
        });
        return found;
    }

    [[nodiscard]] std::vector<PageReport> All() const {
        const std::lock_guard lock(mutex_);
        return reports_;
    }

    // Every report as "step ok data", one a line, for a failure's message.
    [[nodiscard]] std::string Transcript() const {
        std::string text;
        for (const auto& report : All()) {
            text += report.step + (report.ok ? " ok " : " FAILED ") + report.data.dump() + "\n";
        }
        return text;
    }

private:
    mutable std::mutex mutex_;
    mutable std::condition_variable changed_;
    std::vector<PageReport> reports_;
};

}  // namespace Linkdeck::RoadTest
