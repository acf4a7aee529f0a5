/*
 * Runs an openobex server on a descriptor, with a thread that handles input until the client
 * disconnects, the link fails or the destructor stops it. The library calls OnEvent from inside
 * OBEX_HandleInput, so requests are recorded and answered on that thread. The test thread reads
 * the records through getters that copy them under the mutex. OpenObexTcpPeer adds a loopback
 * listener in front: its thread accepts one connection and builds the peer for it.
 */
#include "OpenObexPeer.h"

#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <openobex/obex.h>

namespace ObexLib::Testing {

OpenObexPeer::OpenObexPeer(int fd, Options options) : fd_(fd), options_(std::move(options)) {
    handle_ = OBEX_Init(OBEX_TRANS_FD, &OpenObexPeer::OnEvent, 0);
    // Must be set before any input is handled, because OnEvent finds its peer through it.
    OBEX_SetUserData(handle_, this);
    OBEX_SetTransportMTU(handle_, options_.mtu, options_.mtu);
    FdOBEX_TransportSetup(handle_, fd_, fd_, options_.mtu);
    // Started last: Loop uses the handle, which has to be fully set up by then.
    thread_ = std::thread([this] { Loop(); });
}

OpenObexPeer::~OpenObexPeer() {
    // The flag is looked at only between calls of OBEX_HandleInput; the shutdown wakes a call that
    // is waiting for input.
    stop_ = true;
    ::shutdown(fd_, SHUT_RDWR);
    // The thread uses the handle and the descriptor, so both are released only after it has ended.
    thread_.join();
    OBEX_Cleanup(handle_);
    ::close(fd_);
    finished_.TrySetResult();
}

void OpenObexPeer::Loop() {
    while (!stop_) {
        // Waits for at most one second. A timeout is not an error, so the loop then checks the
        // stop flag and goes on.
        if (OBEX_HandleInput(handle_, 1) < 0) {
            break;
        }
    }
    // Reached after a DISCONNECT and after a failure alike, so a waiter on Finished is released in
    // both cases.
    finished_.TrySetResult();
}

std::vector<int> OpenObexPeer::Commands() const {
    std::lock_guard lock(mutex_);
    return commands_;
}

std::vector<std::optional<std::uint32_t>> OpenObexPeer::ConnectionIds() const {
    std::lock_guard lock(mutex_);
    return connectionIds_;
}

Bytes OpenObexPeer::ConnectTarget() const {
    std::lock_guard lock(mutex_);
    return target_;
}

std::vector<std::string> OpenObexPeer::Types() const {
    std::lock_guard lock(mutex_);
    return types_;
}

std::vector<Bytes> OpenObexPeer::PutBodies() const {
    std::lock_guard lock(mutex_);
    return putBodies_;
}

void OpenObexPeer::OnEvent(obex_t* handle, obex_object_t* object, int /*mode*/, int event,
                           int command, int /*response*/) {
    static_cast<OpenObexPeer*>(OBEX_GetUserData(handle))->Handle(object, event, command);
}

void OpenObexPeer::Handle(obex_object_t* object, int event, int command) {
    switch (event) {
        // Comes before the request has been read. CONTINUE answers its packets up to the last,
        // which lets a request of several packets come in whole.
        case OBEX_EV_REQHINT:
            OBEX_ObjectSetRsp(object, OBEX_RSP_CONTINUE, OBEX_RSP_SUCCESS);
            break;
        case OBEX_EV_REQ: {
            std::optional<std::uint32_t> connectionId;
            std::string type;
            Bytes body;
            std::uint8_t id = 0;
            obex_headerdata_t value;
            std::uint32_t size = 0;
            // The header id tells which member of the value is set: bq4 for a four-byte number, bs
            // with the size for bytes.
            while (OBEX_ObjectGetNextHeader(handle_, object, &id, &value, &size) != 0) {
                if (id == OBEX_HDR_CONNECTION) {
                    connectionId = value.bq4;
                } else if (id == OBEX_HDR_TARGET && command == OBEX_CMD_CONNECT) {
                    std::lock_guard lock(mutex_);
                    target_.assign(value.bs, value.bs + size);
                } else if (id == OBEX_HDR_TYPE) {
                    type.assign(reinterpret_cast<const char*>(value.bs), size);
                    // The size counts the terminating NUL: five bytes holding "text" and a NUL
                    // become the four characters.
                    if (!type.empty() && type.back() == '\0') type.pop_back();
                } else if (id == OBEX_HDR_BODY || id == OBEX_HDR_BODY_END) {
                    // The body can be spread over several headers, which are joined in order.
                    body.insert(body.end(), value.bs, value.bs + size);
                }
            }
            {
                // Recorded before the response is set, so a client that has its answer finds the
                // request here. Commands, connection ids and types share one index; PUT bodies
                // have their own.
                std::lock_guard lock(mutex_);
                commands_.push_back(command);
                connectionIds_.push_back(connectionId);
                types_.push_back(type);
                if (command == OBEX_CMD_PUT) putBodies_.push_back(body);
            }
            if (command == OBEX_CMD_CONNECT) {
                // A refused CONNECT gets no connection id.
                if (options_.refuseConnect) {
                    OBEX_ObjectSetRsp(object, OBEX_RSP_FORBIDDEN, OBEX_RSP_FORBIDDEN);
                    break;
                }
                obex_headerdata_t connection;
                connection.bq4 = options_.connectionId;
                OBEX_ObjectAddHeader(handle_, object, OBEX_HDR_CONNECTION, connection, 4, 0);
                OBEX_ObjectSetRsp(object, OBEX_RSP_SUCCESS, OBEX_RSP_SUCCESS);
            } else if (command == OBEX_CMD_GET) {
                obex_headerdata_t body;
                body.bs = options_.getBody.data();
                // The whole object is given as one header, and the library splits it to fit the
                // mtu: 5000 bytes need at least five packets of 1024.
                OBEX_ObjectAddHeader(handle_, object, OBEX_HDR_BODY, body,
                                     static_cast<std::uint32_t>(options_.getBody.size()), 0);
                // CONTINUE goes with the packets before the last, SUCCESS with the last.
                OBEX_ObjectSetRsp(object, OBEX_RSP_CONTINUE, OBEX_RSP_SUCCESS);
            } else if (command == OBEX_CMD_DISCONNECT ||
                       (options_.acceptSetPathAndPut &&
                        (command == OBEX_CMD_SETPATH || command == OBEX_CMD_PUT))) {
                OBEX_ObjectSetRsp(object, OBEX_RSP_SUCCESS, OBEX_RSP_SUCCESS);
            } else {
                OBEX_ObjectSetRsp(object, OBEX_RSP_NOT_IMPLEMENTED, OBEX_RSP_NOT_IMPLEMENTED);
            }
            break;
        }
        case OBEX_EV_REQDONE:
            // Stopping waits for this event, since ending the loop while the request is being
            // handled could leave the DISCONNECT unanswered.
            if (command == OBEX_CMD_DISCONNECT) {
                stop_ = true;
            }
            break;
        case OBEX_EV_LINKERR:
        case OBEX_EV_PARSEERR:
            stop_ = true;
            break;
        default:
            break;
    }
}

OpenObexTcpPeer::OpenObexTcpPeer(OpenObexPeer::Options options) : options_(std::move(options)) {
    listen_fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // Port 0 lets the system choose a free port; getsockname below reads back which one it took.
    address.sin_port = 0;
    ::bind(listen_fd_, reinterpret_cast<sockaddr*>(&address), sizeof address);
    ::listen(listen_fd_, 1);
    socklen_t length = sizeof address;
    ::getsockname(listen_fd_, reinterpret_cast<sockaddr*>(&address), &length);
    port_ = ntohs(address.sin_port);
    thread_ = std::thread([this] {
        // Blocks until a client connects or the destructor shuts the listener down.
        const int fd = ::accept4(listen_fd_, nullptr, nullptr, SOCK_CLOEXEC);
        if (fd < 0) {
            // Completes the task with null, so that a test waiting for the peer does not hang.
            accepted_.TrySetResult(nullptr);
            return;
        }
        peer_ = std::make_unique<OpenObexPeer>(fd, options_);
        // The pointer stays owned by this object and is valid only as long as it lives.
        accepted_.TrySetResult(peer_.get());
    });
}

OpenObexTcpPeer::~OpenObexTcpPeer() {
    ::shutdown(listen_fd_, SHUT_RDWR);
    // The shutdown ends a pending accept. The join comes before the close, so the thread is done
    // with the descriptor, and before the reset, because the thread assigns the peer.
    thread_.join();
    ::close(listen_fd_);
    peer_.reset();
}

}  // namespace ObexLib::Testing
