#include "LinkdeckPwa/WebObjects/RpcLayer/Serialization/Serialization.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "Support/TestData.h"
#include "plat/Exception.h"

namespace LinkdeckPwa::WebObjects::RpcLayer::Serialization {
namespace {

using Entities::Message;
using Testing::Bytes;
using Testing::Fixture;

std::shared_ptr<Entities::Request> MakeRequest(std::optional<std::string> method,
                                               std::optional<Bytes> payload, std::uint32_t seq) {
    auto request = std::make_shared<Entities::Request>();
    request->Method(std::move(method));
    request->Payload(std::move(payload));
    request->Seq(seq);
    return request;
}

TEST(Serialization, EncodesTheGoldenMessages) {
    Message empty;
    EXPECT_EQ(Serialization::SerializeSync(&empty), Fixture("message_empty"));

    Message request;
    request.Request(MakeRequest("a", std::nullopt, 0));
    EXPECT_EQ(Serialization::SerializeSync(&request), Fixture("message_request_a"));
    EXPECT_EQ(Serialization::SerializeSync(&request), (Bytes{0x12, 0x03, 0x0a, 0x01, 0x61}));

    Serialization serializer;
    EXPECT_EQ(Serialization::SerializeSync(serializer.CreateRequest("a", Bytes{}, 0)),
              Fixture("message_request_a"))
        << "an empty payload is left out";
}

TEST(Serialization, CopiesEverySubMessageWhateverTheTypeSays) {
    const auto decoded = Serialization::DeserializeSync(Fixture("message_type9_all"));
    EXPECT_EQ(decoded->Type(), 9) << "an unknown type passes through as its number";
    ASSERT_TRUE(decoded->Request());
    EXPECT_EQ(decoded->Request()->Method(), "m");
    EXPECT_EQ(decoded->Request()->Seq(), 7U);
    EXPECT_EQ(decoded->Request()->Payload(), (Bytes{1, 2}));
    ASSERT_TRUE(decoded->Response());
    EXPECT_EQ(decoded->Response()->Error(), "");
    EXPECT_TRUE(decoded->Response()->Ok());
    EXPECT_EQ(decoded->Response()->Payload(), Bytes{3});
    ASSERT_TRUE(decoded->Closed());
    EXPECT_EQ(decoded->Closed()->Reason(), 5);

    EXPECT_EQ(Serialization::SerializeSync(decoded), Fixture("message_type9_all"))
        << "decoding and encoding again changes nothing";
}

TEST(Serialization, DecodesMissingPartsAsTheirDefaults) {
    const auto empty = Serialization::DeserializeSync({});
    EXPECT_EQ(empty->Type(), 0);
    EXPECT_FALSE(empty->Request());
    EXPECT_FALSE(empty->Response());
    EXPECT_FALSE(empty->Closed());

    const auto qos = Serialization::DeserializeSync(Fixture("message_qos"));
    EXPECT_EQ(qos->Type(), 3);
    EXPECT_FALSE(qos->Request() || qos->Response() || qos->Closed()) << "qos has no entity";

    const auto request = Serialization::DeserializeSync(Fixture("message_request_a"));
    ASSERT_TRUE(request->Request());
    ASSERT_TRUE(request->Request()->Payload().has_value()) << "decoding always gives an array";
    EXPECT_TRUE(request->Request()->Payload()->empty());

    EXPECT_THROW((void)Serialization::DeserializeSync(Bytes{0xFF, 0xFF}), plat::FormatException);
}

TEST(Serialization, RefusesUnsetTextsButTakesEmptyOnes) {
    Message no_method;
    no_method.Request(MakeRequest(std::nullopt, Bytes{1}, 1));
    EXPECT_THROW((void)Serialization::SerializeSync(&no_method), plat::ArgumentException);

    Message no_error;
    no_error.Response(std::make_shared<Entities::Response>());
    EXPECT_THROW((void)Serialization::SerializeSync(&no_error), plat::ArgumentException);

    Message empty_texts;
    empty_texts.Request(MakeRequest("", std::nullopt, 0));
    auto response = std::make_shared<Entities::Response>();
    response->Error("");
    empty_texts.Response(response);
    const auto decoded = Serialization::DeserializeSync(Serialization::SerializeSync(&empty_texts));
    ASSERT_TRUE(decoded->Request() && decoded->Response());
    EXPECT_EQ(decoded->Request()->Method(), "");
    EXPECT_EQ(decoded->Response()->Error(), "");

    EXPECT_THROW((void)Serialization::SerializeSync(static_cast<const Message*>(nullptr)),
                 plat::ArgumentNullException);
}

TEST(Serialization, CreatesAndSizesRequests) {
    Serialization serializer;
    EXPECT_EQ(serializer.CalcRequestSize("a", Bytes{}, 0), 5);
    EXPECT_EQ(serializer.CalcRequestSize("a", std::nullopt, 0), 5);
    const Bytes payload{1, 2, 3};
    EXPECT_EQ(
        serializer.CalcRequestSize("method", payload, 300),
        static_cast<std::int32_t>(
            Serialization::SerializeSync(serializer.CreateRequest("method", payload, 300)).size()));

    const auto created = serializer.CreateRequest("m", std::nullopt, 4);
    EXPECT_EQ(created->Type(), 0);
    ASSERT_TRUE(created->Request());
    EXPECT_EQ(created->Request()->Method(), "m");
    EXPECT_FALSE(created->Request()->Payload().has_value()) << "kept as given";
    EXPECT_EQ(created->Request()->Seq(), 4U);
    EXPECT_FALSE(created->Response() || created->Closed());
}

TEST(Serialization, SerializesAndDeserializesUnderItsLock) {
    Serialization serializer;
    auto empty = serializer.Serialize(std::make_shared<Message>());
    ASSERT_TRUE(empty.IsCompletedSuccessfully()) << "a free lock completes at once";
    EXPECT_EQ(empty.Get()->Size(), 0);

    const auto request = serializer.CreateRequest("a", std::nullopt, 0);
    const auto encoded = serializer.Serialize(request).Get();
    ASSERT_EQ(encoded->Size(), 5);
    Bytes bytes(5);
    encoded->GetBuffer(bytes);
    EXPECT_EQ(bytes, Fixture("message_request_a"));

    const auto decoded = serializer.Deserialize(bytes).Get();
    ASSERT_TRUE(decoded->Request());
    EXPECT_EQ(decoded->Request()->Method(), "a");

    EXPECT_THROW((void)serializer.Serialize(nullptr).Get(), plat::ArgumentNullException);
    EXPECT_THROW((void)serializer.Deserialize(Bytes{0xFF}).Get(), plat::FormatException);
    EXPECT_TRUE(serializer.Serialize(request).IsCompletedSuccessfully())
        << "a failed operation released the lock";
}

TEST(DeserializationResponse, CopiesIntoAnArrayAtLeastAsLongAsTheBuffer) {
    const DeserializationResponse response(Bytes{1, 2, 3}, 3);
    EXPECT_EQ(response.Size(), 3);

    Bytes longer(5, 9);
    response.GetBuffer(longer);
    EXPECT_EQ(longer, (Bytes{1, 2, 3, 9, 9}));

    Bytes shorter(2, 9);
    EXPECT_THROW(response.GetBuffer(shorter), plat::ArgumentException);
    EXPECT_EQ(shorter, (Bytes{9, 9})) << "nothing is copied";
}

}  // namespace
}  // namespace LinkdeckPwa::WebObjects::RpcLayer::Serialization
