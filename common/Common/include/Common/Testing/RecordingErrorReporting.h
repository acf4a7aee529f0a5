/*
 * Reports go into vectors and a counter under one mutex, and the getters return copies taken under
 * it, so a test can read while other threads report. The guard exposes no recorder, so the test
 * keeps its own shared_ptr to read from.
 */
#pragma once

// Test helpers for code that reports errors: an implementation that records the reports, and
// a guard that installs one for a scope and puts the previous implementation back.

#include <exception>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "Common/Errors/ErrorReporter.h"
#include "Common/Errors/IErrorReporting.h"

namespace Brindlewave::Testing {

class RecordingErrorReporting final : public Errors::IErrorReporting {
public:
    struct Error {
        std::string module;
        std::string error;
        friend bool operator==(const Error&, const Error&) = default;
    };

    void ReportException(std::exception_ptr e) override {
        std::lock_guard lock(mutex_);
        exceptions_.push_back(std::move(e));
    }
    // Copies both views, since the caller's text may be gone by the time a test looks.
    void ReportError(std::string_view module, std::string_view error) override {
        std::lock_guard lock(mutex_);
        errors_.push_back({std::string(module), std::string(error)});
    }
    // Counts calls, so closing twice shows as 2; later reports are still recorded.
    void Close() override {
        std::lock_guard lock(mutex_);
        ++close_count_;
    }

    [[nodiscard]] std::vector<std::exception_ptr> Exceptions() const {
        std::lock_guard lock(mutex_);
        return exceptions_;
    }
    [[nodiscard]] std::vector<Error> Errors() const {
        std::lock_guard lock(mutex_);
        return errors_;
    }
    [[nodiscard]] int CloseCount() const {
        std::lock_guard lock(mutex_);
        return close_count_;
    }

private:
    mutable std::mutex mutex_;
    std::vector<std::exception_ptr> exceptions_;
    std::vector<Error> errors_;
    int close_count_ = 0;
};

// Nested guards must end in reverse order: with A outside B, B puts A's reporter back, then A the
// original. Ending A first would leave A's reporter installed after both.
class ScopedErrorReporter {
public:
    explicit ScopedErrorReporter(std::shared_ptr<Errors::IErrorReporting> reporting)
        : previous_(Errors::ErrorReporter::Init(std::move(reporting))) {}
    ~ScopedErrorReporter() { Errors::ErrorReporter::Init(std::move(previous_)); }
    ScopedErrorReporter(const ScopedErrorReporter&) = delete;
    ScopedErrorReporter& operator=(const ScopedErrorReporter&) = delete;

private:
    std::shared_ptr<Errors::IErrorReporting> previous_;
};

}  // namespace Brindlewave::Testing
