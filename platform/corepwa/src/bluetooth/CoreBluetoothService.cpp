#include "CoreBluetoothService.h"

#include <algorithm>

#include "CoreThread.h"

namespace plat::corepwa::bluetooth {

SerialWorker::SerialWorker() : thread_([state = state_] { Run(state); }) {}

SerialWorker::~SerialWorker() {
    {
        std::lock_guard lock(state_->mutex);
        state_->stopping = true;
    }
    state_->wake.notify_all();
    if (thread_.get_id() == std::this_thread::get_id()) {
        thread_.detach();  // the loop holds the state and ends after this item
    } else {
        thread_.join();
    }
}

void SerialWorker::Post(std::function<void()> work) {
    bool sleeping = false;
    {
        std::lock_guard lock(state_->mutex);
        state_->queue.push_back(std::move(work));
        sleeping = std::exchange(state_->sleeping, false);
    }
    // A worker that is not asleep looks at the queue again before it sleeps.
    if (sleeping) {
        state_->wake.notify_one();
    }
}

void SerialWorker::Run(const std::shared_ptr<State>& state) {
    std::deque<std::function<void()>> batch;
    for (;;) {
        {
            std::unique_lock lock(state->mutex);
            while (!state->stopping && state->queue.empty()) {
                state->sleeping = true;
                state->wake.wait(lock);
            }
            state->sleeping = false;
            if (state->queue.empty()) {
                return;
            }
            // Everything queued at once: posters meet the lock once per batch, not per item.
            batch.swap(state->queue);
        }
        while (!batch.empty()) {
            auto work = std::move(batch.front());
            batch.pop_front();
            work();
        }
    }
}

std::shared_ptr<CoreBluetoothService> CoreBluetoothService::Shared() {
    return std::static_pointer_cast<CoreBluetoothService>(shared_from_this());
}

void CoreBluetoothService::OwnConnect(std::shared_ptr<PeerCore> peer, void* completion) {
    std::unique_lock lock(mutex_);
    if (state_ == State::Connected) {
        AnswerFromCoreThread(completion, kAlreadyConnected);
        return;
    }
    if (state_ != State::Disconnected || !peer) {
        AnswerFromCoreThread(completion, kNotConnected);
        return;
    }
    state_ = State::Connecting;
    worker_.Post([self = Shared(), peer = std::move(peer), completion] {
        const auto code = self->OpenLink(*peer);
        bool opened = false;
        {
            std::lock_guard lock(self->mutex_);
            if (self->state_ == State::Connecting) {
                self->state_ = code == 0 ? State::Connected : State::Disconnected;
                opened = code == 0;
            }
        }
        AnswerFromCoreThread(completion, code);
        if (opened) {
            self->LinkOpened();
        }
    });
}

void CoreBluetoothService::OwnDisconnect(void* completion) {
    std::unique_lock lock(mutex_);
    if (state_ == State::Disconnected) {
        AnswerFromCoreThread(completion, 0);
        return;
    }
    if (state_ != State::Connected) {
        AnswerFromCoreThread(completion, kNotConnected);
        return;
    }
    state_ = State::Disconnecting;
    worker_.Post([self = Shared(), completion] {
        self->CloseLink();
        std::vector<void*> pending;
        {
            std::lock_guard lock(self->mutex_);
            self->state_ = State::Disconnected;
            pending = self->TakePendingLocked();
        }
        for (void* request : pending) {
            AnswerFromCoreThread(request, kLinkLost);
        }
        AnswerFromCoreThread(completion, 0);
    });
}

void CoreBluetoothService::OwnForceDisconnect(void* completion) {
    std::vector<void*> pending;
    {
        std::lock_guard lock(mutex_);
        state_ = State::Disconnected;
        pending = TakePendingLocked();
    }
    for (void* request : pending) {
        AnswerFromCoreThread(request, kLinkLost);
    }
    worker_.Post([self = Shared(), completion] {
        self->CloseLink();
        AnswerFromCoreThread(completion, 0);
    });
}

void CoreBluetoothService::Request(void* completion, std::function<std::int32_t()> work) {
    std::unique_lock lock(mutex_);
    if (state_ != State::Connected) {
        AnswerFromCoreThread(completion, kNotConnected);
        return;
    }
    pending_.push_back(completion);
    worker_.Post([self = Shared(), completion, work = std::move(work)] {
        const auto code = work();
        std::unique_lock lock(self->mutex_);
        const auto it = std::find(self->pending_.begin(), self->pending_.end(), completion);
        if (it == self->pending_.end()) {
            return;  // answered when the link went
        }
        self->pending_.erase(it);
        lock.unlock();
        AnswerFromCoreThread(completion, code);
    });
}

void CoreBluetoothService::LinkLost() {
    std::vector<void*> pending;
    {
        std::lock_guard lock(mutex_);
        if (state_ == State::Disconnected) {
            return;
        }
        state_ = State::Disconnected;
        pending = TakePendingLocked();
    }
    for (void* request : pending) {
        AnswerFromCoreThread(request, kLinkLost);
    }
    PostToCoreThread([self = Shared()] {
        ErrorCode ec{kLinkLost, &GlobalCategory()};
        Registry::Instance().AddObject(&ec, kErrorCode);
        try {
            self->DispatchOnDisconnected(&ec, "dispatchOnDisconnected");
        } catch (...) {
            // The core's own implementation exists, so nothing is raised here.
        }
        Registry::Instance().RemoveObject(&ec, kErrorCode);
    });
}

std::vector<void*> CoreBluetoothService::TakePendingLocked() {
    return std::exchange(pending_, {});
}

}  // namespace plat::corepwa::bluetooth
