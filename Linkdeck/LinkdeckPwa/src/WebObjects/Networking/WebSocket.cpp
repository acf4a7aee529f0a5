/*
 * Runs a message socket whose events reach script on the synchronization context that was current
 * at creation. Create subscribes to the platform socket and starts connecting at once; from there
 * the state goes from Connecting to Open, Closing and Closed. Platform callbacks hold weak
 * references and post their work, so they neither keep the object alive nor run handlers on a
 * platform thread. Failures of connecting and sending meet in HandleError, and TearDown cuts the
 * object off from the platform socket.
 */
#include "LinkdeckPwa/WebObjects/Networking/WebSocket.h"

#include <fmt/format.h>

#include "Common/Logging/Logger.h"
#include "Common/Threading/ThreadUtils.h"
#include "plat/Exception.h"
#include "plat/net/BeastMessageWebSocket.h"

namespace LinkdeckPwa::WebObjects::Networking {

using Brindlewave::Threading::ThreadUtils;
using Brindlewave::UiCommon::Logger;

namespace {

// Rethrowing is the way to reach the exception's type again. The pointer must not be null, so
// callers test it first.
std::string MessageOf(std::exception_ptr failure) {
    try {
        std::rethrow_exception(std::move(failure));
    } catch (const std::exception& e) {
        return e.what();
    } catch (...) {
        return "unknown failure";
    }
}

}  // namespace

std::shared_ptr<WebSocket> WebSocket::Create(std::string url) {
    return Create(std::move(url), plat::net::CreateBeastMessageWebSocket());
}

std::shared_ptr<WebSocket> WebSocket::Create(std::string url, const std::vector<std::string>&) {
    return Create(std::move(url));
}

std::shared_ptr<WebSocket> WebSocket::Create(std::string url,
                                             std::shared_ptr<plat::net::IMessageWebSocket> socket) {
    if (!socket) {
        throw plat::ArgumentNullException("The platform socket must not be null.");
    }
    // Without a context there would be nowhere to post events, so creation fails here and not at
    // the first message.
    auto context = plat::SyncContext::Current();
    if (!context) {
        throw plat::InvalidOperationException(
            "A WebSocket needs a current synchronization context for its events.");
    }
    std::shared_ptr<WebSocket> created(
        new WebSocket(std::move(url), std::move(socket), std::move(context)));
    // Must follow construction, since weak_from_this is empty until a shared_ptr owns the object,
    // and precede connecting, so an early message finds its handler.
    created->Subscribe();
    plat::Detach(created->ConnectAsync());
    return created;
}

WebSocket::WebSocket(std::string url, std::shared_ptr<plat::net::IMessageWebSocket> socket,
                     std::shared_ptr<plat::SyncContext> context)
    : _url(std::move(url)), _context(std::move(context)), _webSocket(std::move(socket)) {}

WebSocket::~WebSocket() { TearDown(); }

void WebSocket::SetLocation(const std::string&) {}

void WebSocket::Subscribe() {
    // Platform threads only post; nothing there holds this object.
    std::lock_guard lock(_mutex);
    _messageToken = _webSocket->MessageReceived().Add(
        [weak = weak_from_this(), context = _context](const plat::net::MessageReceivedEventArgs& args) {
            // The bytes are copied because args may be gone by the time the posted work runs.
            ThreadUtils::PostCatchLog(context, [weak, data = args.data]() mutable {
                // The object can die or be torn down between posting and running, so both are
                // checked on arrival.
                auto self = weak.lock();
                if (!self || self->_tornDown) {
                    return;
                }
                if (auto handler = self->Onmessage()) {
                    handler(std::make_shared<MessageEventData>(std::move(data)));
                }
            });
        });
    // The URL is captured as a copy so the log line can be written without touching the object.
    _closedToken = _webSocket->Closed().Add(
        [weak = weak_from_this(), context = _context, url = _url](
            const plat::net::WebSocketClosedEventArgs& args) {
            Logger::LogPrivate("connection to '" + url + "' is now closed, reason:" + args.reason);
            ThreadUtils::PostCatchLog(context, [weak] {
                auto self = weak.lock();
                if (!self || self->_tornDown) {
                    return;
                }
                // Set before the handler runs, so a handler that reads ReadyState sees Closed.
                self->_readyState = ConnectionState::Closed;
                if (auto handler = self->Onclose()) {
                    handler();
                }
            });
        });
}

plat::Task<void> WebSocket::ConnectAsync() {
    // Keeps the object alive while the coroutine waits, even if script has dropped it.
    auto self = shared_from_this();
    Logger::LogPrivate("connecting to '" + _url + "' ..");
    _readyState = ConnectionState::Connecting;
    std::exception_ptr failure;
    try {
        // A local shared pointer keeps the platform socket alive through the call if TearDown
        // releases the member meanwhile. Null means it was torn down before connecting began,
        // which ends quietly.
        auto socket = Socket();
        if (!socket) {
            co_return;
        }
        auto connect = socket->ConnectAsync(_url);
        co_await connect;
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) {
        HandleError(MessageOf(failure));
        co_return;
    }
    // TearDown may have run during the wait; going on would turn a closed object back to Open.
    if (_tornDown) {
        co_return;
    }
    {
        std::lock_guard lock(_mutex);
        if (_webSocket) {
            _protocol = _webSocket->Information().Protocol;
        }
    }
    _readyState = ConnectionState::Open;
    if (auto handler = Onopen()) {
        handler();
    }
}

// Returns without a result: a failed send reaches script through Oneror, not as an exception from
// this call.
void WebSocket::Send(std::vector<std::uint8_t> data) { plat::Detach(SendAsync(std::move(data))); }

plat::Task<void> WebSocket::SendAsync(std::vector<std::uint8_t> data) {
    auto self = shared_from_this();
    // Taken before data is moved, as its size can't be relied on afterwards. The same number is
    // added and later subtracted: sends of 10 and 5 bytes show 15 until one finishes.
    const auto length = static_cast<std::int32_t>(data.size());
    _bufferedAmount += length;
    std::exception_ptr failure;
    try {
        auto socket = Socket();
        if (!socket) {
            throw plat::ObjectDisposedException("The WebSocket is closed.");
        }
        auto send = socket->SendAsync(std::move(data));
        co_await send;
    } catch (...) {
        failure = std::current_exception();
    }
    // Runs on success and failure alike, and before HandleError, so the error handler no longer
    // sees this message counted.
    _bufferedAmount -= length;
    if (failure) {
        HandleError(MessageOf(failure));
    }
}

void WebSocket::Close() { CloseWith(std::nullopt, kRequestedReason); }

void WebSocket::Close(std::uint16_t code) { Close(code, kRequestedReason); }

void WebSocket::Close(std::uint16_t code, const std::string& reason) {
    CloseWith(code == kNoStatusCode ? std::nullopt : std::optional<std::uint16_t>(code), reason);
}

// An accepted close stays at Closing until the platform's Closed event arrives. The missing socket
// is thrown inside the try so that it shares the path of a refused close: straight to Closed, with
// the subscriptions removed and therefore no Onclose.
void WebSocket::CloseWith(std::optional<std::uint16_t> code, const std::string& reason) {
    _readyState = ConnectionState::Closing;
    auto socket = Socket();
    try {
        if (!socket) {
            throw plat::ObjectDisposedException("The WebSocket is closed.");
        }
        // "No status" cannot be sent as a code; it is a close frame without one.
        if (code) {
            socket->Close(*code, reason);
        } else {
            socket->CloseWithoutStatus();
        }
    } catch (...) {
        _readyState = ConnectionState::Closed;
        // A refused close would otherwise leave the connection open and delivering.
        TearDown();
    }
}

// Closes first, then tells script, so the handler sees Closing, or Closed if the close was
// refused. An accepted close can still bring Onclose later through the platform's event.
void WebSocket::HandleError(const std::string& message) {
    Logger::LogPrivate(fmt::format("error={0}", message));
    CloseWith(std::nullopt, kRequestedReason);
    if (auto handler = Oneror()) {
        handler(message);
    }
    _readyState = ConnectionState::Closed;
}

// Can run more than once: a second call finds no socket and only sets the flag again. The flag
// stops callbacks that were posted before the subscriptions were removed.
void WebSocket::TearDown() {
    std::shared_ptr<plat::net::IMessageWebSocket> socket;
    {
        std::lock_guard lock(_mutex);
        _tornDown = true;
        // Moved to a variable outside the locked block, so the last release of the socket can't
        // happen under the lock.
        socket = std::move(_webSocket);
        if (socket) {
            socket->MessageReceived().Remove(_messageToken);
            socket->Closed().Remove(_closedToken);
        }
    }
}

// Hands out a shared copy to use without the lock; null once TearDown has run.
std::shared_ptr<plat::net::IMessageWebSocket> WebSocket::Socket() const {
    std::lock_guard lock(_mutex);
    return _webSocket;
}

std::optional<std::string> WebSocket::Protocol() const {
    std::lock_guard lock(_mutex);
    return _protocol;
}

// Handlers are copied out under the lock and called without it, so one may replace handlers or
// close the socket from inside its own call.
WebSocketEventHandler WebSocket::Onclose() const {
    std::lock_guard lock(_mutex);
    return _onclose;
}
WebSocketErrorEventHandler WebSocket::Oneror() const {
    std::lock_guard lock(_mutex);
    return _oneror;
}
WebSocketMessageEventHandler WebSocket::Onmessage() const {
    std::lock_guard lock(_mutex);
    return _onmessage;
}
WebSocketEventHandler WebSocket::Onopen() const {
    std::lock_guard lock(_mutex);
    return _onopen;
}
// A change counts from the next event on; an empty handler turns that event off.
void WebSocket::Onclose(WebSocketEventHandler handler) {
    std::lock_guard lock(_mutex);
    _onclose = std::move(handler);
}
void WebSocket::Oneror(WebSocketErrorEventHandler handler) {
    std::lock_guard lock(_mutex);
    _oneror = std::move(handler);
}
void WebSocket::Onmessage(WebSocketMessageEventHandler handler) {
    std::lock_guard lock(_mutex);
    _onmessage = std::move(handler);
}
void WebSocket::Onopen(WebSocketEventHandler handler) {
    std::lock_guard lock(_mutex);
    _onopen = std::move(handler);
}

}  // namespace LinkdeckPwa::WebObjects::Networking
