#pragma once

// The LE web objects' tests: the LE rows in a container of the test's own, over the simulated
// phone, with the Bluetooth thread and the main dispatcher both on the test's loop, so script
// events arrive only when the test drains it.

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <memory>
#include <optional>
#include <string>

#include "BleComposition.h"
#include "BleFixture.h"
#include "Common/Factory/IClassFactory.h"
#include "CommonUniversal/DI/ClassContainer.h"
#include "PairingTestSupport.h"
#include "Support/MainDispatcher.h"

namespace LinkdeckBtPwa::Testing {

class BleWebFixture : public Brindlewave::Bluetooth::BleClient::Testing::BleFixture {
protected:
    ~BleWebFixture() override {
        factory.reset();
        loop->RunUntilIdle();
    }

    template <typename T>
    T Finish(const plat::Task<T>& task) {
        EXPECT_TRUE(Brindlewave::Bluetooth::Pairing::Testing::PumpUntil(
            *loop, [&] { return task.IsCompleted(); }));
        return task.Get();
    }
    void Settle() {
        (void)Finish(sim->WhenIdle());
        loop->RunUntilIdle();
    }
    template <typename Predicate>
    void WaitUntil(Predicate done) {
        EXPECT_TRUE(Brindlewave::Bluetooth::Pairing::Testing::PumpUntil(*loop, done));
    }
    [[nodiscard]] std::size_t Count(const std::string& text) const {
        return Brindlewave::Bluetooth::Pairing::Testing::CountLogged(log, text);
    }
    template <typename T>
    [[nodiscard]] std::shared_ptr<T> Row() {
        return factory->Resolve<T>();
    }

    Brindlewave::Bluetooth::BleClient::Testing::ScopedBleComposition composition;
    LinkdeckPwa::Testing::ScopedMainDispatcher main{
        std::make_shared<Brindlewave::Threading::CoreThreadDispatcher>(
            std::make_shared<plat::ui::CoreDispatcher>(loop))};
    std::shared_ptr<Brindlewave::Factory::IClassFactory> factory =
        Brindlewave::DI::ClassContainer::Resolve<Brindlewave::Factory::IClassFactory>();
};

// Sets the process's time zone for a scope.
class ScopedTimeZone {
public:
    explicit ScopedTimeZone(const char* zone) {
        if (const char* previous = std::getenv("TZ")) {
            _previous = previous;
        }
        ::setenv("TZ", zone, 1);
        ::tzset();
    }
    ~ScopedTimeZone() {
        if (_previous) {
            ::setenv("TZ", _previous->c_str(), 1);
        } else {
            ::unsetenv("TZ");
        }
        ::tzset();
    }
    ScopedTimeZone(const ScopedTimeZone&) = delete;
    ScopedTimeZone& operator=(const ScopedTimeZone&) = delete;

private:
    std::optional<std::string> _previous;
};

}  // namespace LinkdeckBtPwa::Testing
