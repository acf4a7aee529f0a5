/*
 * Answers connectivity and address questions from the kernel's present state and tells when that
 * state may have changed. Queries read the routing tables under /proc or the interface list afresh
 * and cache nothing. Apart from them, a watcher thread listens on a netlink socket and raises
 * NetworkStatusChanged once per burst, without saying what changed, so a listener has to query
 * again. The instance the process uses sits in an atomic slot that SetCurrent can swap.
 */
#include "plat/net/NetworkInformation.h"

#include <arpa/inet.h>
#include <ifaddrs.h>
#include <linux/netlink.h>
#include <linux/rtnetlink.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <sstream>
#include <thread>

#include "plat/AtomicSharedPtr.h"
#include "plat/Exception.h"
#include "plat/PosixFile.h"

namespace plat::net {

namespace {

// Changes closer together than this are one burst.
constexpr int kBurstWindowMs = 250;

bool HasIpv4DefaultRoute() {
    std::ifstream routes("/proc/net/route");
    std::string line;
    std::getline(routes, line);  // header
    while (std::getline(routes, line)) {
        std::istringstream fields(line);
        std::string iface, destination, gateway;
        unsigned flags = 0;
        fields >> iface >> destination >> gateway >> std::hex >> flags;
        if (destination == "00000000" && (flags & 0x1U) != 0) {
            return true;
        }
    }
    return false;
}

// Here the fields stand in another order: destination and prefix length come first, flags ninth,
// device last. A default route is 32 zeros with prefix "00"; one on lo leads nowhere outside the
// host and does not count.
bool HasIpv6DefaultRoute() {
    std::ifstream routes("/proc/net/ipv6_route");
    std::string line;
    while (std::getline(routes, line)) {
        std::istringstream fields(line);
        std::array<std::string, 10> f;
        for (auto& field : f) {
            fields >> field;
        }
        // The flags are parsed last because stoul throws on text that is not a number; the earlier
        // tests keep it away from lines that are not a default route.
        if (f[0] == std::string(32, '0') && f[1] == "00" && f[9] != "lo" &&
            (std::stoul(f[8], nullptr, 16) & 0x1U) != 0) {
            return true;
        }
    }
    return false;
}

// Judges by the routing tables alone and sends no probe: InternetAccess means that a default route
// exists in either family. The IPv6 table is read only when IPv4 has none.
ConnectionProfile CurrentProfile() {
    ConnectionProfile profile;
    profile.ProfileName = "default";
    profile.ConnectivityLevel = HasIpv4DefaultRoute() || HasIpv6DefaultRoute()
                                    ? NetworkConnectivityLevel::InternetAccess
                                    : NetworkConnectivityLevel::LocalAccess;
    return profile;
}

// Returns a descriptor the caller must close, subscribed to link, address and route changes. It
// has to be non-blocking, since Drain reads until nothing is left.
int OpenNetlink() {
    const int fd = ::socket(AF_NETLINK, SOCK_RAW | SOCK_CLOEXEC | SOCK_NONBLOCK, NETLINK_ROUTE);
    if (fd < 0) {
        throw IOException(std::string("netlink socket: ") + std::strerror(errno));
    }
    sockaddr_nl address{};
    address.nl_family = AF_NETLINK;
    address.nl_groups = RTMGRP_LINK | RTMGRP_IPV4_IFADDR | RTMGRP_IPV6_IFADDR | RTMGRP_IPV4_ROUTE |
                        RTMGRP_IPV6_ROUTE;
    if (::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0) {
        // Saved before close, which may overwrite errno.
        const int error = errno;
        ::close(fd);
        throw IOException(std::string("netlink bind: ") + std::strerror(error));
    }
    return fd;
}

// Empties the socket; true when anything was read.
bool Drain(int fd) {
    // The messages are dropped unparsed, as the arrival of one is all the watcher needs to know.
    // With the queue empty, recv returns -1 instead of blocking, which ends the loop.
    std::array<char, 8192> buffer{};
    bool any = false;
    while (::recv(fd, buffer.data(), buffer.size(), 0) > 0) {
        any = true;
    }
    return any;
}

}  // namespace

// Runs the netlink wait on its own thread. It holds the event by reference, so that event must
// outlive the join in the destructor.
class LinuxNetworkInformation::Watcher {
public:
    explicit Watcher(Event<>& changed)
        : changed_(changed),
          socket_(OpenNetlink()),
          wake_(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)),
          thread_([this] { Run(); }) {}
    ~Watcher() {
        // Makes wake_ readable, which gets the thread out of poll even in the middle of a burst.
        // The descriptors close after the join, when the members are destroyed, so the thread
        // never polls a closed one.
        const std::uint64_t one = 1;
        static_cast<void>(::write(wake_.Get(), &one, sizeof(one)));
        thread_.join();
    }
    Watcher(const Watcher&) = delete;
    Watcher& operator=(const Watcher&) = delete;

private:
    // Waits up to `timeoutMs` (-1: without limit); false when asked to stop.
    bool Wait(int timeoutMs, bool& readable) {
        std::array<pollfd, 2> fds{{{socket_.Get(), POLLIN, 0}, {wake_.Get(), POLLIN, 0}}};
        const int ready = ::poll(fds.data(), fds.size(), timeoutMs);
        if (ready < 0 && errno != EINTR) {
            return false;
        }
        readable = ready > 0 && (fds[0].revents & POLLIN) != 0;
        // A timeout or an interrupted poll returns true with readable false. Nothing reads wake_,
        // so once signalled it stays readable and later waits return false too.
        return ready <= 0 || (fds[1].revents & POLLIN) == 0;
    }

    void Run() {
        bool readable = false;
        while (Wait(-1, readable)) {
            if (!readable || !Drain(socket_.Get())) {
                continue;
            }
            // Gather the rest of the burst, then tell once.
            do {
                // Each message restarts the window: changes at 0, 100 and 300 ms give one event at
                // about 550 ms. A stop inside the window returns without raising it.
                if (!Wait(kBurstWindowMs, readable)) {
                    return;
                }
            } while (readable && Drain(socket_.Get()));
            changed_.Raise();
        }
    }

    Event<>& changed_;
    UniqueFd socket_;
    UniqueFd wake_;
    // Declared last, because members are built in this order and Run uses the other three as soon
    // as the thread starts.
    std::thread thread_;
};

LinuxNetworkInformation::LinuxNetworkInformation() {
    try {
        watcher_ = std::make_unique<Watcher>(NetworkStatusChanged);
    } catch (const IOException&) {
        // A sandbox without netlink: the answers still hold, only the changes go untold.
    }
}

LinuxNetworkInformation::~LinuxNetworkInformation() = default;

std::vector<ConnectionProfile> LinuxNetworkInformation::GetConnectionProfiles() const {
    return {CurrentProfile()};
}

std::optional<ConnectionProfile> LinuxNetworkInformation::GetInternetConnectionProfile() const {
    ConnectionProfile profile = CurrentProfile();
    if (profile.ConnectivityLevel != NetworkConnectivityLevel::InternetAccess) {
        return std::nullopt;
    }
    return profile;
}

std::vector<HostName> LinuxNetworkInformation::GetHostNames() const {
    std::vector<HostName> names;
    std::array<char, 256> name{};
    // The buffer starts zeroed and its last byte is held back, so even a name cut short ends in a
    // null.
    if (::gethostname(name.data(), name.size() - 1) == 0) {
        names.push_back({name.data(), HostNameType::DomainName});
    }
    // Then the interfaces' addresses, loopback left out, as the platform lists them.
    ::ifaddrs* addresses = nullptr;
    if (::getifaddrs(&addresses) != 0) {
        return names;
    }
    // Frees the list on every way out, including an exception from push_back.
    const std::unique_ptr<::ifaddrs, decltype(&::freeifaddrs)> owner(addresses, &::freeifaddrs);
    for (const ::ifaddrs* entry = addresses; entry != nullptr; entry = entry->ifa_next) {
        // An interface may be listed without an address.
        if (entry->ifa_addr == nullptr) {
            continue;
        }
        std::array<char, INET6_ADDRSTRLEN> text{};
        const int family = entry->ifa_addr->sa_family;
        const void* address = nullptr;
        if (family == AF_INET) {
            address = &reinterpret_cast<const ::sockaddr_in*>(entry->ifa_addr)->sin_addr;
        } else if (family == AF_INET6) {
            address = &reinterpret_cast<const ::sockaddr_in6*>(entry->ifa_addr)->sin6_addr;
        } else {
            continue;
        }
        if (::inet_ntop(family, address, text.data(), text.size()) == nullptr) {
            continue;
        }
        const std::string shown(text.data());
        if (shown == "127.0.0.1" || shown == "::1") {
            continue;
        }
        names.push_back({shown, family == AF_INET ? HostNameType::Ipv4 : HostNameType::Ipv6});
    }
    return names;
}

namespace {
// Never destroyed: read while the process winds down. Made at first use, so a process that
// never asks opens no netlink socket.
AtomicSharedPtr<INetworkInformation>& Slot() {
    static auto& slot = *new AtomicSharedPtr<INetworkInformation>(std::make_shared<LinuxNetworkInformation>());
    return slot;
}
}  // namespace

std::shared_ptr<INetworkInformation> NetworkInformation::Current() { return Slot().load(); }

// Returns the instance that was replaced, so a caller can put it back later. Null installs a new
// default instance with its own watcher.
std::shared_ptr<INetworkInformation> NetworkInformation::SetCurrent(std::shared_ptr<INetworkInformation> info) {
    if (!info) {
        info = std::make_shared<LinuxNetworkInformation>();
    }
    return Slot().exchange(std::move(info));
}

}  // namespace plat::net
