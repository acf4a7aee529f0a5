#pragma once

// Tells each milestone of the window process once, however many of its events arrive.
//
// Threads: Report is safe from any thread; the handler runs on the reporting thread, outside
// the lock.

#include <mutex>
#include <set>
#include <string>

#include "LinkdeckApp/WindowProcess.h"

namespace LinkdeckApp::detail {

class MilestoneReporter {
public:
    explicit MilestoneReporter(WindowProcessOptions::MilestoneHandler handler) : handler_(std::move(handler)) {}

    void Report(Milestone milestone, const std::string& detail = {}) {
        {
            std::lock_guard lock(mutex_);
            if (!reported_.insert(milestone).second) {
                return;
            }
        }
        if (handler_) {
            handler_(milestone, detail);
        }
    }

private:
    const WindowProcessOptions::MilestoneHandler handler_;
    std::mutex mutex_;
    std::set<Milestone> reported_;
};

}  // namespace LinkdeckApp::detail
