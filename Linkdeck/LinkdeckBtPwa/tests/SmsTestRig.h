#pragma once

// The message object over the stand-in core's message-access session and a simulated phone
// serving its sample store, on the shared rig (ObexTestRig.h). Every event the object raises
// is recorded as text with the thread it ran on.

#include <memory>
#include <string>

#include "LinkdeckBtPwa/WebObjects/Obex/ObexSmsServiceWrapper.h"
#include "ObexLib/Testing/PhoneMapService.h"
#include "ObexLib/Testing/SimMapPhone.h"
#include "ObexTestRig.h"

namespace LinkdeckBtPwa::Testing {

inline constexpr std::uint64_t kMapPhoneAddress = 0xA4C3F0778899ULL;
inline constexpr const char* kMapPhoneId = "Bluetooth#Bluetooth00:1a:7d:da:71:13-a4:c3:f0:77:88:99";
inline constexpr const char* kAliceConversation = "0123456789ABCDEF0123456789ABCDEF";

class SmsRig : public ObexWebRig {
protected:
    SmsRig() : ObexWebRig("SmsRig") {
        HostOver(simPhone.rfcomm);
        EXPECT_TRUE(simPhone.map->Offer().WaitFor(kDeadline));
        sms = Obex::ObexSmsServiceWrapper::Create(clock);
        Record(*sms);
    }
    ~SmsRig() override {
        if (sms) {
            (void)Finish(sms->Disconnect());
            Settle();
            sms.reset();
        }
        simPhone.map->Stop();
        EndHost();
    }

    // Every event of `wrapper` as "<event> <payload>", and whether it ran on the script loop.
    void Record(Obex::ObexSmsServiceWrapper& wrapper) {
        const auto add = [this](std::string text) { Add(std::move(text)); };
        (void)wrapper.ConnectionStateChanged().Add(
            [add](common::ProfileConnState state) { add("state " + std::to_string(static_cast<int>(state))); });
        (void)wrapper.IncomingMessage.Add([add](const Obex::ObexSmsServiceWrapper::Message& message) {
            add("incoming " + message->text().value_or("<null>"));
        });
        (void)wrapper.OutgoingMessage.Add([add](const Obex::ObexSmsServiceWrapper::Message& message) {
            add("outgoing " + message->text().value_or("<null>"));
        });
        (void)wrapper.SendStatusChanged.Add(
            [add](const std::shared_ptr<Obex::model::sms::MessageSendStatusChangedArgs>& args) {
                add("sent " + args->handle().value_or("<null>") + (args->succeeded() ? " ok" : " failed"));
            });
        (void)wrapper.DeliveryStatusChanged.Add(
            [add](const std::string& handle, bool ok) { add("delivered " + handle + (ok ? " ok" : " failed")); });
        (void)wrapper.MessageShift.Add([add](const std::shared_ptr<Obex::model::sms::MessageShiftEventArgs>& args) {
            add("shift " + args->handle().value_or("") + " " + args->oldFolder().value_or("") + " " +
                args->newFolder().value_or(""));
        });
        (void)wrapper.ReadStatusChanged.Add(
            [add](const std::string& handle, bool read) { add("read " + handle + (read ? " yes" : " no")); });
        (void)wrapper.MessageDeleted.Add(
            [add](const std::string& handle, const std::string& folder) { add("deleted " + handle + " " + folder); });
    }

    [[nodiscard]] plat::Task<std::int32_t> StartConnect(const std::string& id) override { return sms->Connect(id); }
    [[nodiscard]] std::string PhoneId() const override { return kMapPhoneId; }
    void FlushSession() override { plat::corepwa::testing::FlushSmsSession(sms->ServiceHandle()); }

    ObexLib::Testing::SimMapPhone simPhone{kMapPhoneAddress, ObexLib::Testing::SamplePhoneMapStore()};
    std::shared_ptr<Obex::ObexSmsServiceWrapper> sms;
};

}  // namespace LinkdeckBtPwa::Testing
