#pragma once

// The end of a channel that the remote side opened, as it is announced: it forwards to its
// in-memory end and opens the pair once someone listens to it, which is when a real peer
// would have acknowledged the open.

#include <memory>
#include <utility>

#include "plat/webrtc/InMemoryEngine.h"

namespace plat::webrtc::detail {

class AnnouncedDataChannel final : public DataChannel {
public:
    explicit AnnouncedDataChannel(std::shared_ptr<InMemoryDataChannel> end)
        : end_(std::move(end)) {}

    [[nodiscard]] std::string Label() const override { return end_->Label(); }
    [[nodiscard]] std::string Protocol() const override { return end_->Protocol(); }
    [[nodiscard]] DataState State() const override { return end_->State(); }
    [[nodiscard]] std::string Error() const override { return end_->Error(); }
    [[nodiscard]] std::uint64_t BufferedAmount() const override { return end_->BufferedAmount(); }
    [[nodiscard]] bool Send(DataBuffer buffer) override { return end_->Send(std::move(buffer)); }

    void RegisterObserver(std::shared_ptr<DataChannelObserver> observer) override {
        end_->RegisterObserver(std::move(observer));
        end_->Open();  // no effect once open or closed
    }
    void UnregisterObserver(const std::shared_ptr<DataChannelObserver>& observer) override {
        end_->UnregisterObserver(observer);
    }

private:
    const std::shared_ptr<InMemoryDataChannel> end_;
};

}  // namespace plat::webrtc::detail
