#pragma once

// What the bootstrap and entry-point tests share: a bootstrap of their own whose set-up steps
// only record (a fresh recording logger per process set-up, like the real log set-up), an
// installer that can be told to fail, worker state in memory, and the main dispatcher put back
// afterwards.
//
// The set-up's loggers see everything from the first set-up to the last teardown, which swaps
// in a discarding one.

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <string_view>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "BackgroundWork/BackgroundBootstrap.h"
#include "BluetoothUtils/Threading/BtThreading.h"
#include "Common/Logging/Logger.h"
#include "Common/Testing/RecordingLogger.h"
#include "Common/Threading/MainThreadDispatcher.h"
#include "CommonUniversal/DI/ClassContainer.h"
#include "CommonUniversal/Threading/DedicatedDispatcher.h"
#include "plat/Exception.h"
#include "plat/ioc/Container.h"
#include "plat/ioc/IInstaller.h"

namespace BackgroundWork::Testing {

class MemoryStateSettings final : public Settings::IBackgroundStateSettings {
public:
    bool ActiveStartupTaskWorker() override { return startup_; }
    void SetActiveStartupTaskWorker(bool value) override { startup_ = value; }
    bool ActiveCloseTaskWorker() override { return close_; }
    void SetActiveCloseTaskWorker(bool value) override { close_ = value; }
    std::int32_t BackgroundTaskPid() override { return pid_; }
    void SetBackgroundTaskPid(std::int32_t value) override { pid_ = value; }

private:
    std::atomic<bool> startup_{false};
    std::atomic<bool> close_{false};
    std::atomic<std::int32_t> pid_{-1};
};

// Counts its runs; throws while `fail` is set. Runs on the main dispatcher.
class RecordingInstaller final : public plat::ioc::IInstaller {
public:
    std::atomic<bool> fail{false};
    std::atomic<int> runs{0};
    std::function<void(plat::ioc::Container&)> extra;

    void Install(plat::ioc::Container& container) override {
        ++runs;
        if (fail) {
            throw plat::InvalidOperationException("installer refused");
        }
        if (extra) {
            extra(container);
        }
    }
};

// Records its lines and lets a test wait for one; safe from any thread.
class WaitingLogger final : public Brindlewave::UiCommon::ILogger {
public:
    void Log(Brindlewave::UiCommon::level_enum, std::string_view, std::string_view line) override { Add(line); }
    void LogPrivate(Brindlewave::UiCommon::level_enum, std::string_view, std::string_view line,
                    std::string_view) override {
        Add(line);
    }
    void Dispose() override {
        std::lock_guard lock(mutex_);
        disposed_ = true;
    }
    [[nodiscard]] std::vector<std::string> Texts() const {
        std::lock_guard lock(mutex_);
        return lines_;
    }
    [[nodiscard]] bool Disposed() const {
        std::lock_guard lock(mutex_);
        return disposed_;
    }
    // Waits, within a generous deadline, for a line holding `text`.
    [[nodiscard]] bool WaitFor(std::string_view text) const {
        std::unique_lock lock(mutex_);
        return changed_.wait_for(lock, std::chrono::seconds(30), [&] {
            for (const auto& line : lines_) {
                if (line.find(text) != std::string::npos) {
                    return true;
                }
            }
            return false;
        });
    }

private:
    void Add(std::string_view line) {
        std::lock_guard lock(mutex_);
        lines_.emplace_back(line);
        changed_.notify_all();
    }

    mutable std::mutex mutex_;
    mutable std::condition_variable changed_;
    std::vector<std::string> lines_;
    bool disposed_ = false;
};

class BootstrapFixture : public ::testing::Test {
protected:
    static constexpr std::int32_t kPid = 4242;

    BootstrapFixture() {
        // The Bluetooth dispatcher starts as the main dispatcher of its first use, for good:
        // taken now, it never keeps a test's dedicated one.
        (void)Brindlewave::Bluetooth::Threading::BtThreading::Dispatcher();
        BootstrapSetup setup;
        setup.installers = [installer = installer] {
            return Brindlewave::DI::ClassContainer::Installers{installer};
        };
        setup.configure = [this] { ++configureRuns; };
        setup.initProcess = [this] {
            auto logger = std::make_shared<WaitingLogger>();
            {
                std::lock_guard lock(mutex_);
                loggers_.push_back(logger);
            }
            if (const auto previous = Brindlewave::UiCommon::Logger::SetLoggerImpl(logger)) {
                previous->Dispose();
            }
        };
        setup.settings = settings;
        setup.processId = kPid;
        bootstrap = BackgroundBootstrap::Create(std::move(setup));
    }

    ~BootstrapFixture() override {
        const auto dispatcher = Brindlewave::Threading::MainThreadDispatcher::Dispatcher();
        Brindlewave::DI::ClassContainer::Unregister();
        Brindlewave::Threading::MainThreadDispatcher::SetDispatcher(previousDispatcher_);
        if (auto dedicated = std::dynamic_pointer_cast<Brindlewave::Threading::DedicatedDispatcher>(dispatcher);
            dedicated && dedicated != previousDispatcher_) {
            (void)dedicated->QuitSafely().WaitFor(std::chrono::seconds(30));
        }
    }

    // The recording loggers the process set-ups installed, in order.
    [[nodiscard]] std::vector<std::shared_ptr<WaitingLogger>> Loggers() const {
        std::lock_guard lock(mutex_);
        return loggers_;
    }
    // Every line any of them got, in order.
    [[nodiscard]] std::vector<std::string> AllTexts() const {
        std::vector<std::string> texts = outer->Texts();
        for (const auto& logger : Loggers()) {
            const auto more = logger->Texts();
            texts.insert(texts.end(), more.begin(), more.end());
        }
        return texts;
    }
    [[nodiscard]] int Count(const std::string& text) const {
        int n = 0;
        for (const auto& line : AllTexts()) {
            n += line.find(text) != std::string::npos ? 1 : 0;
        }
        return n;
    }

    Brindlewave::Testing::ScopedRecordingLogger outer;
    std::shared_ptr<Brindlewave::Threading::IDispatcher> previousDispatcher_ =
        Brindlewave::Threading::MainThreadDispatcher::Dispatcher();
    std::shared_ptr<MemoryStateSettings> settings = std::make_shared<MemoryStateSettings>();
    std::shared_ptr<RecordingInstaller> installer = std::make_shared<RecordingInstaller>();
    std::atomic<int> configureRuns{0};
    std::shared_ptr<BackgroundBootstrap> bootstrap;

private:
    mutable std::mutex mutex_;
    std::vector<std::shared_ptr<WaitingLogger>> loggers_;
};

}  // namespace BackgroundWork::Testing
