#pragma once

// Roles the program plays for the core, registered with libcore_pwa.so beside the entry points.
//
// The HID device role is the PC's end of a Bluetooth HID link: the core's HID input client
// opens the link to the phone through it and hands it the input reports it packs. The app's
// HID device client registers as this role; tests register a recorder (testing.h). Without a
// registered role the HID input client cannot connect.
//
// What the core needs of its host for OBEX: a client session to a service of the phone and a
// server session the phone connects to. The program registers one factory of each (the
// process's composition, and tests) before a core session asks for one; until then the core
// gets none and answers its requests as having no service.
//
// Requests and replies carry the fields of the host's OBEX client and server. Every
// operation that waits for the phone completes through its `Reply`, once, with the reply or
// none (no reply: a failure the session has already reported or torn down for); none of them
// blocks. Replies and events arrive on threads of the host, never inside the call.

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "corepwa/core_abi.h"

namespace plat::corepwa::host {

class IHidDevice {
public:
    IHidDevice() = default;
    IHidDevice(const IHidDevice&) = delete;
    IHidDevice& operator=(const IHidDevice&) = delete;
    virtual ~IHidDevice() = default;

    // Opens the link to the host at `address` ("AA:BB:CC:DD:EE:FF"); 0 once it is open, any
    // other value when it failed. Called on the client's worker, never on the core's thread.
    virtual std::int32_t Connect(const std::string& address) = 0;
    // One input report, its report ID first; on the client's worker, in the order packed.
    virtual void SendReport(std::span<const std::uint8_t> report) = 0;
    // Closes the link; harmless when it is already closed.
    virtual void Disconnect() = 0;
    // `handler` runs, on any thread, when the link goes away without a Disconnect; it replaces
    // the previous one (empty for none).
    virtual void OnDisconnected(std::function<void()> handler) = 0;
};

// Registers `device` as the HID device role (null withdraws it). A client connecting later
// takes the role registered at that time and keeps it until its link closes.
CORE_API void RegisterHidDevice(std::shared_ptr<IHidDevice> device);
// The role registered now, null for none.
CORE_API std::shared_ptr<IHidDevice> RegisteredHidDevice();

using Bytes = std::vector<std::uint8_t>;

struct ObexBinaryHeader {
    std::int32_t Id = 0;
    std::optional<Bytes> Header;
};
struct ObexIntegerHeader {
    std::int32_t Id = 0;
    std::uint32_t Header = 0;
};
struct ObexByteHeader {
    std::int32_t Id = 0;
    std::uint8_t Header = 0;
};

struct ObexRequest {
    std::int32_t OpCode = 0;
    std::vector<ObexBinaryHeader> BinarySequenceHeaders;
    std::vector<ObexIntegerHeader> IntegerHeaders;
    std::vector<ObexByteHeader> ByteHeaders;
    std::optional<Bytes> NoHeaderData;
};

struct ObexResponse {
    std::int32_t CommandCode = 0;
    std::int32_t ResponseCode = 0;  // final bit included
    std::optional<Bytes> Body;
    std::optional<Bytes> Name;  // UTF-16BE, no terminator
    std::optional<Bytes> AppParams;
    std::optional<Bytes> SdpBlob;
};

using Reply = std::function<void(std::optional<ObexResponse>)>;

class IObexClientSession {
public:
    IObexClientSession() = default;
    IObexClientSession(const IObexClientSession&) = delete;
    IObexClientSession& operator=(const IObexClientSession&) = delete;
    virtual ~IObexClientSession() = default;

    // Opens the link to the service `serviceClassUuid` and CONNECTs with `targetUuid`.
    virtual void Connect(std::string serviceClassUuid, std::string targetUuid, Reply done) = 0;
    // One request for the object `name`; `timeoutMs` bounds the reply (0: the host's own
    // bound).
    virtual void Request(std::string name, ObexRequest request, std::uint32_t timeoutMs,
                         Reply done) = 0;
    // SET_PATH to `path` (none: no Name header), or up one level first when `up`.
    virtual void SetPath(std::optional<std::string> path, bool up, Reply done) = 0;
    // Tears the session down; `post` raises the disconnected event when it was connected.
    virtual void Disconnect(bool post) = 0;
    [[nodiscard]] virtual bool IsConnected() const = 0;
    // Raised once when a connected session is lost (replaces an earlier handler).
    virtual void OnDisconnected(std::function<void()> handler) = 0;
};

class IObexServerSession {
public:
    using SdpAttributes = std::map<std::uint32_t, Bytes>;

    IObexServerSession() = default;
    IObexServerSession(const IObexServerSession&) = delete;
    IObexServerSession& operator=(const IObexServerSession&) = delete;
    virtual ~IObexServerSession() = default;

    // Publishes the service of 16-bit id `shortUuid` with raw SDP attributes, accepting
    // CONNECTs that name `targetUuid`; false when any step failed.
    [[nodiscard]] virtual bool Start(std::uint32_t shortUuid, SdpAttributes sdp,
                                     std::string targetUuid) = 0;
    virtual void Stop() = 0;
    // The phone connected (replaces an earlier handler).
    virtual void OnConnected(std::function<void()> handler) = 0;
    // One PUT's Type header and body (replaces an earlier handler).
    virtual void OnRequest(std::function<void(const Bytes& type, const Bytes& body)> handler) = 0;
};

struct ObexHost {
    // A client session to the device at the 48-bit `address`.
    std::function<std::unique_ptr<IObexClientSession>(std::uint64_t address)> NewClient;
    std::function<std::unique_ptr<IObexServerSession>()> NewServer;
};

// Replaces the registered host (an empty one unregisters).
CORE_API void RegisterObexHost(ObexHost host);
// What the core's sessions use: a new session from the registered host, null without one.
CORE_API std::unique_ptr<IObexClientSession> NewObexClientSession(std::uint64_t address);
CORE_API std::unique_ptr<IObexServerSession> NewObexServerSession();

}  // namespace plat::corepwa::host
