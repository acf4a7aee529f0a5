#pragma once

// Shows one line of text as a toast of the single-text template. The toast leaves the
// notification history five seconds after it was shown, so a passing remark does not pile up
// in the notification center.
//
// Threads: call on the UI thread (the notification layer's rule).

#include <chrono>
#include <memory>
#include <string>

#include <plat/Clock.h>

namespace LinkdeckUniversalClient::UI {

class TextToastPresenter {
public:
    static constexpr std::chrono::seconds kExpiration{5};

    // `clock` gives the wall time the expiration counts from.
    explicit TextToastPresenter(std::shared_ptr<plat::IClock> clock = plat::DefaultClock());

    // Failures of the notification layer (no notification service) reach the caller.
    void Show(const std::string& text) const;

private:
    std::shared_ptr<plat::IClock> _clock;
};

}  // namespace LinkdeckUniversalClient::UI
