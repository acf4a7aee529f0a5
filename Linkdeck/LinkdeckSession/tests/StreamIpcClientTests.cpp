#include "LinkdeckSession/Ipc/Logic/StreamIpcClient.h"

#include <gtest/gtest.h>

#include "Common/Cipher/ICipher.h"
#include "Common/Testing/RecordingLogger.h"
#include "SessionTestSupport.h"

namespace LinkdeckSession::Ipc::Logic {
namespace {

using Brindlewave::Cipher::Bytes;
using Brindlewave::Cipher::ICipher;
using Brindlewave::Ipc::IIpcSerialization;
using Brindlewave::Ipc::IIpcStreamConnector;
using plat::ioc::Component;
using Testing::Await;

// Brackets the text, so the test sees that what was written is the cipher's output.
class BracketCipher final : public ICipher {
public:
    plat::Task<std::string> Encrypt(std::string clear) override {
        return plat::FromResult("<" + clear + ">");
    }
    plat::Task<std::string> Decrypt(std::string encrypted) override {
        return plat::FromResult(encrypted.substr(1, encrypted.size() - 2));
    }
    plat::Task<Bytes> Encrypt(Bytes clear) override { return plat::FromResult(std::move(clear)); }
    plat::Task<Bytes> Decrypt(Bytes encrypted) override {
        return plat::FromResult(std::move(encrypted));
    }
};

plat::Task<std::string> ReadAll(std::shared_ptr<plat::net::IByteStream> stream) {
    std::string text;
    for (;;) {
        auto chunk = co_await stream->ReadSomeAsync(4096);
        if (chunk.empty()) {
            co_return text;
        }
        text.append(chunk.begin(), chunk.end());
    }
}

class StreamIpcClientTest : public ::testing::Test {
protected:
    void Register(bool available) {
        auto queue = queue_;
        factory_->container.Register(
            Component<Testing::JsonStringsSerialization>().For<IIpcSerialization>(),
            Component<BracketCipher>().For<ICipher>(),
            Component<Testing::QueueConnector>()
                .For<IIpcStreamConnector>()
                .LifestyleTransient()
                .UsingFactory([queue, available](plat::ioc::Resolver&) {
                    return std::make_shared<Testing::QueueConnector>(queue, available);
                }));
    }

    Brindlewave::Testing::ScopedRecordingLogger log_;
    std::shared_ptr<Testing::ContainerFactory> factory_ =
        std::make_shared<Testing::ContainerFactory>();
    std::shared_ptr<Testing::ConnectionQueue> queue_ = std::make_shared<Testing::ConnectionQueue>();
    int disposals_before_ = Testing::QueueConnector::disposals.load();
};

TEST_F(StreamIpcClientTest, WritesTheCipherOutputOfTheSerializedSetAndCloses) {
    Register(true);
    StreamIpcClient client(factory_);
    plat::ValueSet message;
    message.Insert("key", "v\xC3\xA4lue");
    Await(client.SendMessage(message));

    auto server_end = Await(queue_->Accept(plat::CancellationToken::None()));
    EXPECT_EQ(Await(ReadAll(server_end)), "<{\"key\":\"v\xC3\xA4lue\"}>")
        << "the whole text, no byte-order mark, then the end of the stream";
    EXPECT_EQ(Testing::QueueConnector::disposals.load(), disposals_before_ + 1)
        << "the connector went back to the factory";
    const std::vector<std::string> expected = {
        "SendMessage() SendMessage - Begin",
        "SendMessage() SendMessage - Connected",
        "SendMessage() SendMessage - Before Serialization",
        "SendMessage() SendMessage - After Serialization",
        "SendMessage() SendMessage - Before Encrypting",
        "SendMessage() SendMessage - After Encrypting",
        "SendMessage() SendMessage - Before Writing",
        "SendMessage() SendMessage - After Writing",
        "SendMessage() SendMessage - End",
    };
    EXPECT_EQ(log_->Texts(), expected);
}

TEST_F(StreamIpcClientTest, ConnectFailureFailsTheSendAndStillReleasesTheConnector) {
    Register(false);
    StreamIpcClient client(factory_);
    EXPECT_THROW(Await(client.SendMessage(plat::ValueSet())), plat::PlatformException);
    EXPECT_FALSE(Await(client.WaitAvailable()));
    EXPECT_EQ(Testing::QueueConnector::disposals.load(), disposals_before_ + 2);
    const auto texts = log_->Texts();
    EXPECT_EQ(texts.back(), "SendMessage() SendMessage - End");
}

TEST_F(StreamIpcClientTest, WaitAvailableAsksAConnector) {
    Register(true);
    StreamIpcClient client(factory_);
    EXPECT_TRUE(Await(client.WaitAvailable()));
    EXPECT_EQ(Testing::QueueConnector::disposals.load(), disposals_before_ + 1);
}

}  // namespace
}  // namespace LinkdeckSession::Ipc::Logic
