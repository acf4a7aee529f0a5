#include "MediaObjects.h"

#include <chrono>

#include "bluetooth/BluetoothObjects.h"

namespace plat::corepwa::media {

void OverrideSlots::Connect(std::vector<callbacks::ErasedEntry> entries) {
    std::unique_lock lock(mutex_);
    entries.resize(entries_.size(), nullptr);
    entries_ = std::move(entries);
    const auto self = std::this_thread::get_id();
    ++connectsWaiting_;
    changed_.notify_all();
    changed_.wait(lock, [&] {
        return inFlight_.empty() || (inFlight_.size() == 1 && inFlight_.contains(self));
    });
    --connectsWaiting_;
}

bool OverrideSlots::WaitForConnectWaiting(std::chrono::milliseconds deadline) {
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, deadline, [&] { return connectsWaiting_ > 0; });
}

callbacks::ErasedEntry OverrideSlots::Acquire(std::size_t slot) {
    std::lock_guard lock(mutex_);
    const auto entry = entries_.at(slot);
    if (entry != nullptr) {
        ++inFlight_[std::this_thread::get_id()];
    }
    return entry;
}

void OverrideSlots::Release() {
    {
        std::lock_guard lock(mutex_);
        const auto it = inFlight_.find(std::this_thread::get_id());
        if (--it->second == 0) {
            inFlight_.erase(it);
        }
    }
    changed_.notify_all();
}

void ElementCore::OwnStart(void* completion) {
    {
        std::lock_guard lock(mutex_);
        state_ = State::Started;
        ++counts_.start;
    }
    bluetooth::AnswerFromCoreThread(completion, 0);
}

void ElementCore::OwnStop() {
    std::lock_guard lock(mutex_);
    state_ = State::Stopped;
    ++counts_.stop;
}

void ElementCore::OwnPause() {
    std::lock_guard lock(mutex_);
    if (state_ == State::Started) {
        state_ = State::Paused;
    }
    ++counts_.pause;
}

void ElementCore::OwnResume() {
    std::lock_guard lock(mutex_);
    if (state_ == State::Paused) {
        state_ = State::Started;
    }
    ++counts_.resume;
}

void ElementCore::OwnRefresh() {
    std::lock_guard lock(mutex_);
    ++counts_.refresh;
}

void ElementCore::OwnFlush() {
    std::lock_guard lock(mutex_);
    ++counts_.flush;
}

void ElementCore::OwnRegisterTarget(std::shared_ptr<ElementCore> target) {
    std::lock_guard lock(mutex_);
    target_ = std::move(target);
}

std::shared_ptr<ElementCore> ElementCore::CountFrame() {
    std::lock_guard lock(mutex_);
    ++counts_.frames;
    return target_;
}

void ElementCore::OwnOnFrame(const std::shared_ptr<BufferCore>& buffer) {
    const auto target = CountFrame();
    // An element registered as its own target would hand the frame on without end.
    if (target && target.get() != this) {
        target->DispatchOnFrame(buffer);
    }
}

void ElementCore::DispatchOnFrame(const std::shared_ptr<BufferCore>& buffer) {
    using Slot = ::corepwa::slots::avstack_base::IMediaElement::Slot<6>::Entry;
    slots.Dispatch(
        6,
        [&](callbacks::ErasedEntry entry) {
            reinterpret_cast<Slot>(entry)(Buffers::NewHandle(buffer, kIMediaBuffer));
        },
        [&] { OwnOnFrame(buffer); });
}

ElementCore::State ElementCore::CurrentState() const {
    std::lock_guard lock(mutex_);
    return state_;
}

ElementCore::Counts ElementCore::CurrentCounts() const {
    std::lock_guard lock(mutex_);
    return counts_;
}

BufferCore::BufferCore(std::uint8_t type, std::uint32_t width, std::uint32_t height,
                       std::vector<std::uint32_t> strides, std::uint64_t timestamp, Bytes bytes)
    : type_(type),
      width_(width),
      height_(height),
      strides_(std::move(strides)),
      timestamp_(timestamp),
      bytes_(std::move(bytes)) {}

std::shared_ptr<BufferCore> BufferCore::Copy(std::uint8_t type, std::uint64_t timestamp,
                                             bool shareBytes) const {
    std::lock_guard lock(mutex_);
    auto bytes = shareBytes ? bytes_ : std::make_shared<std::vector<std::uint8_t>>(*bytes_);
    auto copy = Buffers::Make(kIMediaBufferObject, type, width_, height_, strides_, timestamp,
                              std::move(bytes));
    copy->networkOrder_ = networkOrder_;
    return copy;
}

std::uint8_t BufferCore::Type() const {
    std::lock_guard lock(mutex_);
    return type_;
}
std::uint32_t BufferCore::Width() const {
    std::lock_guard lock(mutex_);
    return width_;
}
std::uint32_t BufferCore::Height() const {
    std::lock_guard lock(mutex_);
    return height_;
}
std::uint32_t BufferCore::Stride(std::int32_t idx) const {
    std::lock_guard lock(mutex_);
    return idx >= 0 && static_cast<std::size_t>(idx) < strides_.size() ? strides_[idx] : 0;
}
std::uint32_t BufferCore::Size() const {
    std::lock_guard lock(mutex_);
    return static_cast<std::uint32_t>(bytes_->size());
}
std::uint64_t BufferCore::Timestamp() const {
    std::lock_guard lock(mutex_);
    return timestamp_;
}
void BufferCore::SetTimestamp(std::uint64_t value) {
    std::lock_guard lock(mutex_);
    timestamp_ = value;
}
std::vector<std::uint8_t> BufferCore::BytesCopy() const {
    std::lock_guard lock(mutex_);
    return *bytes_;
}
bool BufferCore::NetworkOrder() const {
    std::lock_guard lock(mutex_);
    return networkOrder_;
}
void BufferCore::SetNetworkOrder(bool value) {
    std::lock_guard lock(mutex_);
    networkOrder_ = value;
}

std::uint64_t NowTimestamp() noexcept {
    return static_cast<std::uint64_t>(std::chrono::duration_cast<std::chrono::microseconds>(
                                          std::chrono::steady_clock::now().time_since_epoch())
                                          .count());
}

}  // namespace plat::corepwa::media

namespace plat::corepwa::testing {

bool WaitForMediaSlotsConnectWaiting(std::string_view className, void* handle,
                                     std::chrono::milliseconds deadline) {
    constexpr std::string_view kEntry = "WaitForMediaSlotsConnectWaiting";
    if (className == media::kIMediaElement.name) {
        return media::Elements::Of(handle, media::kIMediaElement, kEntry)
            ->slots.WaitForConnectWaiting(deadline);
    }
    return media::Buffers::Of(handle, media::kIMediaBuffer, kEntry)
        ->slots.WaitForConnectWaiting(deadline);
}

MediaElementInfo MediaElementState(void* handle) {
    const auto element = media::Elements::Of(handle, media::kIMediaElement, "MediaElementState");
    const auto counts = element->CurrentCounts();
    MediaElementInfo info;
    info.state = static_cast<MediaElementInfo::State>(element->CurrentState());
    info.start = counts.start;
    info.stop = counts.stop;
    info.pause = counts.pause;
    info.resume = counts.resume;
    info.refresh = counts.refresh;
    info.flush = counts.flush;
    info.frames = counts.frames;
    return info;
}

std::vector<std::uint8_t> MediaBufferBytes(void* handle) {
    return media::Buffers::Of(handle, media::kIMediaBuffer, "MediaBufferBytes")->BytesCopy();
}

}  // namespace plat::corepwa::testing
