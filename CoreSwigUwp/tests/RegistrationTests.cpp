// The module runtimes side by side: each registers its own callbacks with the core once, in
// order, before its first call goes on, however many threads make that first call; each keeps
// its own pending failures.

#include <gtest/gtest.h>

#include <latch>
#include <map>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "CoreSwigUwp/avstack_base/AVStackBasePINVOKE.h"
#include "CoreSwigUwp/bluetooth/BluetoothPINVOKE.h"
#include "CoreSwigUwp/common/CommonPINVOKE.h"
#include "CoreSwigUwp/contacts_model/contacts_modelPINVOKE.h"
#include "CoreSwigUwp/input/InputPINVOKE.h"
#include "CoreSwigUwp/obex/ObexPINVOKE.h"
#include "CoreSwigUwp/sms_model/sms_modelPINVOKE.h"
#include "corepwa/testing.h"
#include "plat/Exception.h"

namespace {

namespace core = ::plat::corepwa::testing;
using namespace Brindlewave::Swig;

// One runtime as the tests drive it.
struct Runtime {
    std::string suffix;
    void (*ensureRegistered)();
    void (*setPending)(std::exception_ptr);
    void (*throwPending)();
};

template <class R>
Runtime Of(std::string suffix) {
    return {std::move(suffix), &R::EnsureRegistered, &R::SWIGPendingException::Set,
            &R::ThrowPending};
}

const std::vector<Runtime>& Runtimes() {
    static const std::vector<Runtime> runtimes{
        Of<sms_model::sms_modelPINVOKE>("sms_model"),
        Of<contacts_model::contacts_modelPINVOKE>("contacts_model"),
        Of<obex::ObexPINVOKE>("Obex"),
        Of<bluetooth::BluetoothPINVOKE>("Bluetooth"),
        Of<input::InputPINVOKE>("Input"),
        Of<avstack_base::AVStackBasePINVOKE>("AVStackBase"),
    };
    return runtimes;
}

const std::vector<std::string> kRegistrationOrder{
    "SWIGRegisterExceptionCallbacks_", "SWIGRegisterExceptionArgumentCallbacks_",
    "SWIGRegisterStringCallback_", "SWIGRegisterWStringCallback_"};

// The registrations the core received, by the suffix of their entry.
std::map<std::string, std::vector<core::Registration>> RegistrationsBySuffix() {
    std::map<std::string, std::vector<core::Registration>> bySuffix;
    for (auto& registration : core::Registrations()) {
        const auto cut = registration.name.rfind("Callbacks_") != std::string::npos
                             ? registration.name.rfind("Callbacks_") + 10
                             : registration.name.rfind("Callback_") + 9;
        bySuffix[registration.name.substr(cut)].push_back(registration);
    }
    return bySuffix;
}

TEST(ModuleRuntimes, EightThreadsFirstCallingSeveralModulesRegisterEachOnceInOrder) {
    const auto before = RegistrationsBySuffix();
    for (const auto& runtime : Runtimes()) {
        if (before.contains(runtime.suffix)) {
            // CTest runs each test in a process of its own; a repeat in one process has no
            // first use left to watch.
            GTEST_SKIP() << runtime.suffix << " was used earlier in this process";
        }
    }

    constexpr int kThreads = 8;
    std::latch start(kThreads);
    // How many of its module's registrations each first call saw done when it returned.
    std::vector<std::vector<std::size_t>> seen(kThreads);
    std::vector<std::jthread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&, t] {
            start.arrive_and_wait();
            const auto& runtimes = Runtimes();
            for (std::size_t i = 0; i < runtimes.size(); ++i) {
                const auto& runtime = runtimes[(i + static_cast<std::size_t>(t)) % runtimes.size()];
                runtime.ensureRegistered();
                seen[t].push_back(RegistrationsBySuffix()[runtime.suffix].size());
            }
        });
    }
    threads.clear();

    for (const auto& counts : seen) {
        for (auto count : counts) {
            EXPECT_EQ(count, kRegistrationOrder.size());
        }
    }
    auto after = RegistrationsBySuffix();
    for (const auto& runtime : Runtimes()) {
        const auto& registrations = after[runtime.suffix];
        ASSERT_EQ(registrations.size(), kRegistrationOrder.size()) << runtime.suffix;
        for (std::size_t i = 0; i < registrations.size(); ++i) {
            EXPECT_EQ(registrations[i].name, kRegistrationOrder[i] + runtime.suffix);
            EXPECT_EQ(registrations[i].thread, registrations[0].thread) << runtime.suffix;
            if (i > 0) {
                EXPECT_GT(registrations[i].sequence, registrations[i - 1].sequence);
            }
        }
    }
    // Using the others registers nothing of `common`.
    EXPECT_EQ(after["Common"].size(), before.contains("Common") ? kRegistrationOrder.size() : 0u);
}

TEST(ModuleRuntimes, EachKeepsItsOwnPendingFailures) {
    for (const auto& held : Runtimes()) {
        held.setPending(std::make_exception_ptr(plat::InvalidOperationException("held")));
        EXPECT_NO_THROW(common::CommonPINVOKE::ThrowPending()) << held.suffix;
        for (const auto& other : Runtimes()) {
            if (other.suffix != held.suffix) {
                EXPECT_NO_THROW(other.throwPending()) << held.suffix << " seen by " << other.suffix;
            }
        }
        EXPECT_THROW(held.throwPending(), plat::InvalidOperationException) << held.suffix;
        EXPECT_NO_THROW(held.throwPending()) << held.suffix;
    }
}

}  // namespace
