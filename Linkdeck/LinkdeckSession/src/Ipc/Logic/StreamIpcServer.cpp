/*
 * Runs a loop that accepts one connection at a time, reads it to its end and hands the text to a
 * thread pool task, which decrypts, deserializes and raises the message event. Failures at each
 * stage become error events and leave the loop running; failed accepts are retried after a growing
 * pause. Start and Stop are serialized by an async lock, and Start first stops any earlier loop.
 * All state sits in a shared block that the coroutines co-own, so they can outlive the server
 * object.
 */
#include "LinkdeckSession/Ipc/Logic/StreamIpcServer.h"

#include <fmt/format.h>

#include <algorithm>
#include <mutex>
#include <optional>
#include <string_view>
#include <utility>

#include "Common/Errors/ExceptionUtils.h"
#include "Common/Ipc/IIpcServerConnectionAcceptor.h"
#include "Common/Ipc/IpcExceptions.h"
#include "Common/Logging/Logger.h"
#include "Common/Tasks/AsyncLock.h"
#include "LinkdeckSession/Ipc/Logic/StreamIpcMessageReader.h"
#include "LinkdeckSession/Ipc/Logic/TasksAwaiter.h"
#include "plat/Cancellation.h"
#include "plat/TaskCombinators.h"
#include "plat/ThreadPool.h"

namespace LinkdeckSession::Ipc::Logic {

using Brindlewave::Errors::ExceptionUtils;
using Brindlewave::Ipc::IIpcServerConnectionAcceptor;
using Brindlewave::UiCommon::level_enum;
using Brindlewave::UiCommon::Logger;

// Every coroutine holds this through its own shared_ptr and none keeps a pointer to the server,
// which is why destroying the server while work is pending leaves no dangling access.
struct StreamIpcServer::Shared {
    MessageReceivedEvent messageReceived;
    ErrorOccurredEvent errorOccurred;
    TasksAwaiter _tasksAwaiter;
    // Held for the whole of a Start or Stop, across their awaits, which a std::mutex could not be.
    Brindlewave::Tasks::AsyncLock _lifecycleWatcher{std::source_location::current()};
    std::shared_ptr<Brindlewave::Cipher::ICipher> _encryption;
    std::shared_ptr<Brindlewave::Ipc::IIpcSerialization> _serialization;
    std::shared_ptr<Brindlewave::Factory::IClassFactory> _resolver;
    std::shared_ptr<plat::IClock> clock;

    // The running loop and its source; set and cleared under _lifecycleWatcher, read by the
    // destructor, hence the mutex.
    std::mutex loopMutex;
    std::shared_ptr<plat::CancellationTokenSource> _ipcCancellationToken;
    plat::Task<void> _ipcTask;
};

namespace {

using Shared = StreamIpcServer::Shared;
using Stream = std::shared_ptr<plat::net::IByteStream>;

// A subscriber that throws must not end the loop or the processing that raised the event.
void RaiseError(const std::shared_ptr<Shared>& shared, const std::exception_ptr& error) {
    try {
        shared->errorOccurred.Raise(error);
    } catch (...) {
        Logger::Log(level_enum::err,
                    "ErrorOccurred handler failed: " +
                        ExceptionUtils::ToStringNoStack(std::current_exception()),
                    "RaiseError");
    }
}

// TException tells subscribers which stage failed. The format needs a {0} for the error text: with
// "pipe read exception: {0}" and the text "reset", the log shows "pipe read exception: reset"
// while the event carries just "reset".
template <typename TException>
void Report(const std::shared_ptr<Shared>& shared, std::string_view logFormat,
            const std::exception_ptr& failure, Brindlewave::UiCommon::Member member) {
    const auto fullText = ExceptionUtils::FullText(failure);
    Logger::Log(level_enum::err, fmt::format(fmt::runtime(logFormat), fullText), member);
    RaiseError(shared, std::make_exception_ptr(TException(fullText)));
}

// Runs on the thread pool, so that a slow decryption never delays the next accept.
plat::Task<void> ProcessData(std::shared_ptr<Shared> shared, std::string text) {
    std::string clear;
    std::exception_ptr failure;
    try {
        clear = co_await shared->_encryption->Decrypt(std::move(text)).ConfigureAwait(false);
    } catch (...) {
        failure = std::current_exception();
    }
    // Reported outside the handler; the text is useless without decryption, so the processing ends
    // here.
    if (failure) {
        Report<Brindlewave::Ipc::DecryptionException>(
            shared, "data prcessing exception(decryption): {0}", failure, "ProcessData");
        co_return;
    }

    std::optional<plat::ValueSet> message;
    try {
        message = shared->_serialization->Deserialize(clear);
    } catch (...) {
        Report<Brindlewave::Ipc::DeserializationException>(
            shared, "data prcessing exception(deserialization): {0}", std::current_exception(),
            "ProcessData");
        co_return;
    }
    // An empty result is not an error: there is simply nothing to raise.
    if (!message) {
        co_return;
    }

    try {
        // Handlers run inside a task that StopLocked waits for, so a handler must not block until
        // Stop has finished. One that throws is only logged and raises no error event.
        shared->messageReceived.Raise(*message);
    } catch (...) {
        Logger::Log(level_enum::err,
                    "MessageReceived handler failed: " +
                        ExceptionUtils::ToStringNoStack(std::current_exception()),
                    "ProcessData");
    }
}

// Reads the connection to its end and starts the processing without waiting for it.
plat::Task<void> HandleConnection(std::shared_ptr<Shared> shared, Stream stream) {
    std::exception_ptr failure;
    std::string text;
    try {
        text = co_await StreamIpcMessageReader(shared->clock).ReadToEnd(stream).ConfigureAwait(false);
    } catch (...) {
        failure = std::current_exception();
    }
    // Reached after success and failure alike, and before any handler runs, so a slow subscriber
    // does not hold the connection open.
    stream->Close();
    if (failure) {
        Report<Brindlewave::Ipc::CommunicationException>(shared, "pipe read exception: {0}",
                                                         failure, "HandleConnection");
        co_return;
    }
    // The text is moved, not copied, which needs the mutable lambda. ProcessData takes both
    // arguments by value, so its coroutine does not rely on the lambda's captures.
    auto process = [shared, text = std::move(text)]() mutable {
        return ProcessData(shared, std::move(text));
    };
    // Registered so that StopLocked can wait for processing that is still under way.
    shared->_tasksAwaiter.Add(plat::Run(std::move(process)));
}

// True when the pause ran to its end, false when the stop came first.
plat::Task<bool> PauseBeforeRetry(std::shared_ptr<Shared> shared, plat::Duration pause,
                                  plat::CancellationToken ct) {
    try {
        co_await shared->clock->Delay(pause, ct).ConfigureAwait(false);
    } catch (const plat::OperationCanceledException&) {
        co_return false;
    }
    // The stop may arrive just as the delay completes, so the token is asked once more.
    co_return !ct.IsCancellationRequested();
}

plat::Task<void> BeginProcessing(std::shared_ptr<Shared> shared, plat::CancellationToken ct) {
    // Off the caller's context: started from the UI thread, the loop must not read there.
    co_await plat::SwitchTo(plat::ThreadPool::Default());
    Logger::Log("BeginProcessing --> Begin");
    plat::Duration pause = StreamIpcServer::kFirstRetryDelay;
    while (!ct.IsCancellationRequested()) {
        shared->_tasksAwaiter.Collect();
        std::shared_ptr<IIpcServerConnectionAcceptor> acceptor;
        std::exception_ptr failure;
        bool stopped = false;
        try {
            // Resolved anew for each connection and inside the try, so a failing resolve takes the
            // same retry path as a failing accept.
            acceptor = shared->_resolver->Resolve<IIpcServerConnectionAcceptor>();
            Logger::Log("before waiting for connection");
            auto stream = co_await acceptor->Accept(ct).ConfigureAwait(false);
            // A connection that comes in together with the stop is closed unread.
            if (ct.IsCancellationRequested()) {
                if (stream) {
                    stream->Close();
                }
                stopped = true;
            } else {
                Logger::Log("got a connection in pipe");
                // A successful accept ends a series of failures, so the next one starts again from
                // the shortest pause. Read errors do not lengthen it, because HandleConnection
                // reports them itself.
                pause = StreamIpcServer::kFirstRetryDelay;
                co_await HandleConnection(shared, std::move(stream)).ConfigureAwait(false);
            }
        } catch (...) {
            // Only stored here, because co_await is not allowed inside a catch handler and the
            // retry below has to wait.
            failure = std::current_exception();
        }
        // Null when the resolve itself failed. This stands before the exits below so that the
        // acceptor is released on the way out as well, and only after its connection has been
        // read.
        if (acceptor) {
            try {
                shared->_resolver->Release(acceptor);
            } catch (...) {
                Logger::Log(level_enum::err,
                            "releasing the acceptor failed: " +
                                ExceptionUtils::ToStringNoStack(std::current_exception()));
            }
        }
        // An exception after the stop was requested is taken as the result of the cancellation:
        // the loop ends without an error event.
        if (stopped || (failure && ct.IsCancellationRequested())) {
            co_return;
        }
        if (failure) {
            Logger::Log(level_enum::err,
                        "server wait exception: " + ExceptionUtils::Message(failure));
            RaiseError(shared, std::make_exception_ptr(Brindlewave::Ipc::CommunicationException(
                                   ExceptionUtils::FullText(failure))));
            // A lasting failure (the channel cannot be bound) must not spin: wait, longer
            // each time, until the next connection comes through.
            if (!co_await PauseBeforeRetry(shared, pause, ct)) {
                co_return;
            }
            // With a first delay d the pauses run d, 2d, 4d and so on, up to the maximum.
            pause = std::min(pause * 2, StreamIpcServer::kMaxRetryDelay);
        }
    }
    Logger::Log("BeginProcessing --> End");
}

// To be called only under _lifecycleWatcher. It cancels the loop, waits for it and for the started
// processing, then clears both fields; with no loop running it finds them empty and goes straight
// to the processing.
plat::Task<void> StopLocked(std::shared_ptr<Shared> shared) {
    std::shared_ptr<plat::CancellationTokenSource> source;
    plat::Task<void> loop;
    {
        // The mutex covers only the copying: it must not be held over the awaits below, which may
        // resume on another thread.
        std::lock_guard lock(shared->loopMutex);
        source = shared->_ipcCancellationToken;
        loop = shared->_ipcTask;
    }
    if (source) {
        source->Cancel();
    }
    if (loop.IsValid()) {
        // A loop that ended with an exception must not keep Stop from finishing or a later Start
        // from beginning.
        try {
            co_await loop.ConfigureAwait(false);
        } catch (...) {
            Logger::Log(level_enum::err, "the loop failed: " + ExceptionUtils::ToStringNoStack(
                                                                   std::current_exception()));
        }
    }
    // Has to follow the end of the loop, which could otherwise still add new tasks.
    co_await shared->_tasksAwaiter.WaitAll().ConfigureAwait(false);
    std::lock_guard lock(shared->loopMutex);
    shared->_ipcCancellationToken.reset();
    shared->_ipcTask = {};
}

plat::Task<void> StartLocked(std::shared_ptr<Shared> shared) {
    // A second Start thus replaces the running loop, so two loops never compete for connections.
    co_await StopLocked(shared).ConfigureAwait(false);
    auto source = std::make_shared<plat::CancellationTokenSource>();
    auto loop = BeginProcessing(shared, source->Token());
    // Nothing is awaited after this point, so holding the lock to the end of the scope is fine.
    std::lock_guard lock(shared->loopMutex);
    shared->_ipcCancellationToken = std::move(source);
    shared->_ipcTask = std::move(loop);
}

}  // namespace

StreamIpcServer::StreamIpcServer(std::shared_ptr<Brindlewave::Factory::IClassFactory> resolver,
                                 std::shared_ptr<plat::IClock> clock)
    : shared_(std::make_shared<Shared>()) {
    if (!resolver) {
        throw plat::ArgumentNullException("Value cannot be null. (Parameter 'resolver')");
    }
    // The cipher and the serializer are resolved once and serve all messages, so processing tasks
    // that overlap share them. The resolver is moved away only after these two uses.
    shared_->_encryption = resolver->Resolve<Brindlewave::Cipher::ICipher>();
    shared_->_serialization = resolver->Resolve<Brindlewave::Ipc::IIpcSerialization>();
    shared_->_resolver = std::move(resolver);
    // A null clock selects the default one; it drives both the retry pauses and the read
    // time-outs.
    shared_->clock = clock ? std::move(clock) : plat::DefaultClock();
}

std::shared_ptr<StreamIpcServer> StreamIpcServer::Create(plat::ioc::Resolver& resolver) {
    return std::make_shared<StreamIpcServer>(
        resolver.Component<Brindlewave::Factory::IClassFactory>("resolver"));
}

// Only asks the loop to stop and does not wait, so processing may still finish and raise events
// afterwards. Await Stop first where that matters.
StreamIpcServer::~StreamIpcServer() {
    std::shared_ptr<plat::CancellationTokenSource> source;
    {
        std::lock_guard lock(shared_->loopMutex);
        source = shared_->_ipcCancellationToken;
    }
    if (source) {
        // An exception must not leave a destructor, so it is logged.
        try {
            source->Cancel();
        } catch (...) {
            Logger::Log(level_enum::err,
                        "cancelling the loop failed: " +
                            ExceptionUtils::ToStringNoStack(std::current_exception()));
        }
    }
}

plat::Task<void> StreamIpcServer::Start() {
    Logger::LogFunction();
    // The local copy keeps the state alive across the await even if the server is destroyed
    // meanwhile.
    auto shared = shared_;
    auto start = [shared] {
        return StartLocked(shared);
    };
    co_await shared->_lifecycleWatcher.InvokeTaskLocked(std::move(start), "Start");
}

// Completes only when the loop has ended and the processing already started has been waited for.
plat::Task<void> StreamIpcServer::Stop() {
    Logger::LogFunction();
    auto shared = shared_;
    auto stop = [shared] {
        return StopLocked(shared);
    };
    co_await shared->_lifecycleWatcher.InvokeTaskLocked(std::move(stop), "Stop");
}

// The reference points into the shared state, so it must not be kept beyond the server's life.
// Subscribe before Start, or early messages may find no handler.
StreamIpcServer::MessageReceivedEvent& StreamIpcServer::MessageReceived() {
    return shared_->messageReceived;
}

StreamIpcServer::ErrorOccurredEvent& StreamIpcServer::ErrorOccurred() {
    return shared_->errorOccurred;
}

}  // namespace LinkdeckSession::Ipc::Logic
