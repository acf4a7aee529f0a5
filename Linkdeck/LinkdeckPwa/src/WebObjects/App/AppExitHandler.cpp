#include "LinkdeckPwa/WebObjects/App/AppExitHandler.h"

#include <exception>
#include <utility>

#include <plat/Exception.h>
#include <plat/TaskCompletionSource.h>
#include <plat/ui/ContentDialog.h>

#include "Common/Errors/ExceptionUtils.h"
#include "Common/Logging/Logger.h"
#include "Common/Tasks/TaskCancellationExtensions.h"

namespace LinkdeckPwa::WebObjects::App {

using Brindlewave::UiCommon::Logger;
using Brindlewave::UiCommon::level_enum;

namespace {
constexpr const char* kAnswerMember = "HandleCloseRequestEvent";
constexpr const char* kRequestMember = "HandleCloseRequested";
}  // namespace

// One close request: its one-shot answer (the first completion wins) and whether the page
// has started answering it.
struct AppExitHandler::PendingClose {
    plat::TaskCompletionSource<bool> answer;
    plat::TaskCompletionSource<bool> started;
};

plat::Task<bool> AppExitHandler::HandleCloseRequested() {
    const auto self = shared_from_this();
    Logger::LogFunction(kRequestMember);
    if (!subscribed_) {
        Logger::Log("not subscribed", kRequestMember);
        co_return false;
    }
    const auto webView = webView_.lock();
    if (!webView) {
        throw plat::InvalidOperationException("No web view to ask about closing");
    }
    auto pending = std::make_shared<PendingClose>();
    exitHandler_ = [pending](bool showPrompt, const std::string& title, const std::string& content,
                             const std::string& confirm, const std::string& cancel) {
        pending->started.TrySetResult(true);
        plat::Detach(AnswerClose(pending, showPrompt, title, content, confirm, cancel));
    };
    auto scripted = webView->InvokeScriptAsync("eval", {kExitScript});
    const std::string result = co_await scripted;
    Logger::Log("Script result: \"" + result + "\"", kRequestMember);
    if (result != "true") {
        Logger::Log("App Exit prior to init", kRequestMember);
        pending->answer.TrySetResult(false);
    } else {
        bool timedOut = false;
        try {
            auto started = Brindlewave::Tasks::TaskCancellationExtensions::TimeoutAfter(
                pending->started.GetTask(), kExitHandleWait);
            static_cast<void>(co_await started);
        } catch (const plat::TimeoutException&) {
            timedOut = true;
        }
        if (timedOut) {
            Logger::Log(level_enum::warn, "the page did not answer within 5s, exit allowed", kRequestMember);
            pending->answer.TrySetResult(false);
        }
    }
    auto answered = pending->answer.GetTask();
    const bool keepOpen = co_await answered;
    co_return keepOpen;
}

bool AppExitHandler::InvokeExitHandle(bool showPrompt, const std::string& title, const std::string& content,
                                      const std::string& confirm, const std::string& cancel) {
    if (!exitHandler_) {
        throw plat::InvalidOperationException("No close request to answer");
    }
    exitHandler_(showPrompt, title, content, confirm, cancel);
    return true;
}

plat::Task<void> AppExitHandler::AnswerClose(std::shared_ptr<PendingClose> pending, bool showPrompt,
                                             std::string title, std::string content, std::string confirm,
                                             std::string cancel) {
    if (!showPrompt) {
        Logger::Log("no need to show prompt, exit allowed", kAnswerMember);
        pending->answer.TrySetResult(false);
        co_return;
    }
    auto result = plat::ui::ContentDialogResult::None;
    std::exception_ptr failure;
    try {
        auto shown = plat::ui::ContentDialogs::Current()->ShowAsync(
            {std::move(title), std::move(content), std::move(confirm), std::move(cancel)});
        result = co_await shown;
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) {
        // A dialog that cannot show must not keep the window open against the user.
        Logger::Log("ex=" + Brindlewave::Errors::ExceptionUtils::ToStringNoStack(failure), kAnswerMember);
        pending->answer.TrySetResult(false);
    } else if (result == plat::ui::ContentDialogResult::None) {
        Logger::Log("cancelled exit", kAnswerMember);
        pending->answer.TrySetResult(true);
    } else {
        Logger::Log("exit allowed", kAnswerMember);
        pending->answer.TrySetResult(false);
    }
}

}  // namespace LinkdeckPwa::WebObjects::App
