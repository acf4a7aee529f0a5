#include "plat/bluetooth/LoopbackRfcomm.h"

#include <algorithm>
#include <atomic>

#include "plat/TaskCompletionSource.h"
#include "plat/net/AsioSockets.h"

namespace plat::bluetooth {

struct LoopbackRfcomm::State {
    mutable std::mutex mutex;
    std::vector<Advertisement> advertised;
    std::optional<std::int32_t> failProvider;
    std::optional<std::int32_t> failBind;
    std::optional<std::int32_t> failAdvertising;
    std::vector<std::pair<RfcommServiceId, TaskCompletionSource<void>>> waiting;

    std::optional<std::int32_t> Take(std::optional<std::int32_t> State::*failure) {
        std::lock_guard lock(mutex);
        return std::exchange(this->*failure, std::nullopt);
    }
};

namespace {

template <typename T>
Task<T> Failed(std::int32_t hresult) {
    TaskCompletionSource<T> failed(TaskCreationOptions::RunContinuationsAsynchronously);
    failed.SetException(PlatformException(hresult));
    return failed.GetTask();
}

class AddressService final : public IRfcommDeviceService {
public:
    AddressService(std::string host, std::string service, RfcommServiceId id)
        : host_(std::move(host)), service_(std::move(service)), id_(std::move(id)) {}
    RfcommServiceId ServiceId() const override { return id_; }
    std::string ConnectionHostName() const override { return host_; }
    std::string ConnectionServiceName() const override { return service_; }
    void Dispose() override {}

private:
    std::string host_;
    std::string service_;
    RfcommServiceId id_;
};

// A TCP listener on an ephemeral loopback port that remembers the level it was bound with.
class LoopbackListener final : public net::IStreamSocketListener {
public:
    explicit LoopbackListener(std::shared_ptr<LoopbackRfcomm::State> state)
        : state_(std::move(state)), tcp_(net::TcpStreamSocketListener::Create()) {}

    Event<std::shared_ptr<net::IStreamSocket>>& ConnectionReceived() override {
        return tcp_->ConnectionReceived();
    }

    Task<void> BindServiceNameAsync(std::string /*serviceName*/,
                                    net::SocketProtectionLevel level) override {
        if (const auto failure = state_->Take(&LoopbackRfcomm::State::failBind)) {
            return Failed<void>(*failure);
        }
        level_.store(level);
        return tcp_->BindServiceNameAsync("", level);
    }

    void Close() override { tcp_->Close(); }

    [[nodiscard]] std::uint16_t Port() const { return tcp_->LocalPort(); }
    [[nodiscard]] net::SocketProtectionLevel Level() const { return level_.load(); }

private:
    std::shared_ptr<LoopbackRfcomm::State> state_;
    std::shared_ptr<net::TcpStreamSocketListener> tcp_;
    std::atomic<net::SocketProtectionLevel> level_{net::SocketProtectionLevel::PlainSocket};
};

class LoopbackProvider final : public IRfcommServiceProvider {
public:
    LoopbackProvider(std::shared_ptr<LoopbackRfcomm::State> state, RfcommServiceId id)
        : state_(std::move(state)), id_(std::move(id)) {}
    ~LoopbackProvider() override { StopAdvertising(); }

    const RfcommServiceId& ServiceId() const override { return id_; }
    std::map<std::uint32_t, Bytes>& SdpRawAttributes() override { return attributes_; }

    using IRfcommServiceProvider::StartAdvertising;
    void StartAdvertising(std::shared_ptr<net::IStreamSocketListener> listener,
                          bool radioDiscoverable) override {
        if (const auto failure = state_->Take(&LoopbackRfcomm::State::failAdvertising)) {
            throw PlatformException(*failure);
        }
        const auto* loopback = dynamic_cast<const LoopbackListener*>(listener.get());
        if (loopback == nullptr || loopback->Port() == 0) {
            throw PlatformException(HResults::InvalidOperation,
                                    "Advertising needs a bound loopback listener.");
        }
        std::vector<TaskCompletionSource<void>> ready;
        {
            std::lock_guard lock(state_->mutex);
            RemoveLocked();
            state_->advertised.push_back(
                {id_, loopback->Port(), loopback->Level(), attributes_, radioDiscoverable});
            advertising_ = true;
            auto& waiting = state_->waiting;
            for (auto it = waiting.begin(); it != waiting.end();) {
                if (it->first == id_) {
                    ready.push_back(it->second);
                    it = waiting.erase(it);
                } else {
                    ++it;
                }
            }
        }
        for (auto& source : ready) {
            source.TrySetResult();
        }
    }

    void StopAdvertising() override {
        std::lock_guard lock(state_->mutex);
        RemoveLocked();
    }

private:
    void RemoveLocked() {
        if (advertising_) {
            std::erase_if(state_->advertised, [this](const LoopbackRfcomm::Advertisement& ad) {
                return ad.serviceId == id_;
            });
            advertising_ = false;
        }
    }

    std::shared_ptr<LoopbackRfcomm::State> state_;
    RfcommServiceId id_;
    std::map<std::uint32_t, Bytes> attributes_;
    bool advertising_ = false;
};

}  // namespace

std::shared_ptr<LoopbackRfcomm> LoopbackRfcomm::Create() {
    return std::make_shared<LoopbackRfcomm>(std::make_shared<State>());
}

Task<std::shared_ptr<IRfcommServiceProvider>> LoopbackRfcomm::CreateServiceProviderAsync(
    RfcommServiceId serviceId) {
    if (const auto failure = state_->Take(&State::failProvider)) {
        return Failed<std::shared_ptr<IRfcommServiceProvider>>(*failure);
    }
    TaskCompletionSource<std::shared_ptr<IRfcommServiceProvider>> created(
        TaskCreationOptions::RunContinuationsAsynchronously);
    created.SetResult(std::make_shared<LoopbackProvider>(state_, std::move(serviceId)));
    return created.GetTask();
}

std::shared_ptr<net::IStreamSocketListener> LoopbackRfcomm::CreateListener() {
    return std::make_shared<LoopbackListener>(state_);
}

std::shared_ptr<net::IStreamSocket> LoopbackRfcomm::CreateSocket() {
    return net::CreateTcpStreamSocket();
}

std::shared_ptr<IRfcommDeviceService> LoopbackRfcomm::DeviceServiceFor(
    const RfcommServiceId& serviceId) const {
    std::lock_guard lock(state_->mutex);
    for (const auto& ad : state_->advertised) {
        if (ad.serviceId == serviceId) {
            return std::make_shared<AddressService>("127.0.0.1", std::to_string(ad.port),
                                                    ad.serviceId);
        }
    }
    throw PlatformException(HResults::FileNotFound,
                            "No advertised service " + serviceId.AsString());
}

std::shared_ptr<IRfcommDeviceService> LoopbackRfcomm::DeviceServiceAt(std::string host,
                                                                      std::uint16_t port,
                                                                      RfcommServiceId serviceId) {
    return std::make_shared<AddressService>(std::move(host), std::to_string(port),
                                            std::move(serviceId));
}

std::vector<LoopbackRfcomm::Advertisement> LoopbackRfcomm::Advertised() const {
    std::lock_guard lock(state_->mutex);
    return state_->advertised;
}

Task<void> LoopbackRfcomm::WhenAdvertised(const RfcommServiceId& serviceId) const {
    TaskCompletionSource<void> source(TaskCreationOptions::RunContinuationsAsynchronously);
    bool already = false;
    {
        std::lock_guard lock(state_->mutex);
        already = std::any_of(state_->advertised.begin(), state_->advertised.end(),
                              [&](const Advertisement& ad) { return ad.serviceId == serviceId; });
        if (!already) {
            state_->waiting.emplace_back(serviceId, source);
        }
    }
    if (already) {
        source.TrySetResult();
    }
    return source.GetTask();
}

void LoopbackRfcomm::FailNextProviderCreation(std::int32_t hresult) {
    std::lock_guard lock(state_->mutex);
    state_->failProvider = hresult;
}

void LoopbackRfcomm::FailNextBind(std::int32_t hresult) {
    std::lock_guard lock(state_->mutex);
    state_->failBind = hresult;
}

void LoopbackRfcomm::FailNextAdvertising(std::int32_t hresult) {
    std::lock_guard lock(state_->mutex);
    state_->failAdvertising = hresult;
}

}  // namespace plat::bluetooth
