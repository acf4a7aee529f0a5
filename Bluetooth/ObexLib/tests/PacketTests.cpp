#include "ObexLib/Configuration/ObexLibConfig.h"
#include "ObexLib/Errors/ObexExceptions.h"
#include "ObexLib/Factories/ObexRequestFactory.h"
#include "ObexLib/Headers/ObexHeaders.h"
#include "ObexLib/Packets/ObexRequest.h"
#include "ObexLib/Packets/ObexResponse.h"
#include "ObexTestSupport.h"

namespace ObexLib {
namespace {

using namespace ObexLib::Headers;
using namespace ObexLib::Packets;
using Brindlewave::Testing::ScopedRecordingLogger;
using Brindlewave::UiCommon::level_enum;
using Configuration::ObexLibParsingMode;
using Configuration::ScopedParsingMode;
using Testing::CountLines;
using Testing::ExpectThrowWithMessage;
using Testing::FromHex;
using Testing::ToHex;
using Testing::Trace;

TEST(PacketEncoding, RequestsAndResponsesWriteTheirExactBytes) {
    auto disconnectWithId = std::make_shared<ObexDisconnectRequest>();
    disconnectWithId->AddHeader(std::make_shared<ObexConnectionIdHeader>(1U));
    auto setPath = std::make_shared<ObexSetPathRequest>();
    setPath->SetFlags(ObexSetPathRequestFlags::UP_ONE_LEVEL);
    auto refusal = std::make_shared<ObexConnectResponse>(Final(ObexResponseCode::FORBIDDEN));
    refusal->SetMaximumObexPacketSize(1024);
    const struct {
        std::shared_ptr<ObexPacket> packet;
        const char* hex;
    } cases[] = {
        {std::make_shared<ObexConnectRequest>(), "80000710 0000FF"},
        {std::make_shared<ObexDisconnectRequest>(), "810003"},
        {disconnectWithId, "810008CB00000001"},
        {setPath, "8500050100"},
        {std::make_shared<ObexAbortRequest>(), "FF0003"},
        {std::make_shared<ObexResponse>(), "A00003"},
        {std::make_shared<ObexConnectResponse>(), "A0000710 0000FF"},
        {refusal, "C3000710000400"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ToHex(c.packet->RawData()), ToHex(FromHex(c.hex)));
    }
}

TEST(PacketEncoding, APacketBeyond16BitsFailsAtTheLength) {
    ObexPutRequest put;
    put.AddHeader(std::make_shared<ObexBodyHeader>(Bytes(65529)));
    EXPECT_EQ(put.RawData().size(), 65535U);
    put.AddHeader(std::make_shared<ObexEndOfBodyHeader>(Bytes(10)));
    ExpectThrowWithMessage<plat::ArgumentException>(
        [&] { (void)put.RawData(); }, "Value 65548 is too large to be represented on 16 bits");
}

TEST(PacketEncoding, EverySetterDropsTheCache) {
    ObexConnectRequest connect;
    (void)connect.RawData();
    connect.SetMaximumObexPacketSize(1024);
    EXPECT_EQ(connect.RawData(), FromHex("80000710000400"));
    ObexResponse response;
    (void)response.RawData();
    response.SetResponseCode(Final(ObexResponseCode::CONTINUE));
    EXPECT_EQ(response.RawData(), FromHex("900003"));
    ObexConnectResponse connectResponse;
    (void)connectResponse.RawData();
    connectResponse.SetMaximumObexPacketSize(0x1400);
    connectResponse.SetFlags(1);
    connectResponse.SetObexVersionNumber(0x11);
    EXPECT_EQ(connectResponse.RawData(), FromHex("A0000711011400"));
    response.SetHeaders({std::make_shared<ObexConnectionIdHeader>(1U)});
    EXPECT_EQ(response.RawData(), FromHex("900008CB00000001"));
    ExpectThrowWithMessage<plat::ArgumentException>(
        [&] { connect.SetMaximumObexPacketSize(254); },
        "Invalid Maximum Obex Packet Size, got 254, expected >= 255");
}

TEST(PacketDecoding, FixedFieldFailuresNameWhatWasWrong) {
    const struct {
        std::function<std::shared_ptr<ObexPacket>()> make;
        const char* hex;
        const char* message;
    } cases[] = {
        {[] { return std::make_shared<ObexConnectRequest>(); }, "800007100000FE",
         "Invalid Maximum Obex Packet Size, got 254, expected >= 255"},
        {[] { return std::make_shared<ObexGetRequest>(); }, "020003",
         "Invalid OpCode (expected GET (0x03), got 0x02"},
        {[] { return std::make_shared<ObexPutFinalRequest>(); }, "020003",
         "Invalid OpCode (expected PUT, FINAL_FLAG (0x82), got 0x02"},
        {[] { return std::make_shared<ObexPutRequest>(); }, "020005",
         "Packet Size mismatch (Expected 5, got 3)"},
        {[] { return std::make_shared<ObexResponse>(); }, "A00004",
         "Mismatched packet length, header says 4, actual length is 3"},
    };
    for (const auto& c : cases) {
        ExpectThrowWithMessage<plat::ArgumentException>(
            [&] { c.make()->SetRawData(FromHex(c.hex)); }, c.message);
    }
    const struct {
        std::function<std::shared_ptr<ObexPacket>()> make;
        const char* hex;
        const char* message;
    } ends[] = {
        {[] { return std::make_shared<ObexGetRequest>(); }, "",
         "Unexpected End Of Stream when setting raw data (EOS when reading OpCode)"},
        {[] { return std::make_shared<ObexConnectRequest>(); }, "800003",
         "Unexpected End of stream (EOS while reading OBEX Version)"},
        {[] { return std::make_shared<ObexConnectRequest>(); }, "80000410",
         "Unexpected End of stream (EOS while reading OBEX Flags)"},
        {[] { return std::make_shared<ObexSetPathRequest>(); }, "850003",
         "Unexpected End Of Stream while reading SetPath.Flags"},
        {[] { return std::make_shared<ObexSetPathRequest>(); }, "85000402",
         "Unexpected End Of Stream while reading SetPath.Constants"},
        {[] { return std::make_shared<ObexResponse>(); }, "",
         "End of stream encountered while trying to read response code"},
        {[] { return std::make_shared<ObexConnectResponse>(); }, "A00003",
         "End Of Stream while trying to read obex version"},
        {[] { return std::make_shared<ObexConnectResponse>(); }, "A0000410",
         "End Of Stream while trying to read connect response flags"},
    };
    for (const auto& c : ends) {
        ExpectThrowWithMessage<plat::EndOfStreamException>(
            [&] { c.make()->SetRawData(FromHex(c.hex)); }, c.message);
    }
}

TEST(PacketDecoding, ResponsesKeepTheirCodeAsReceived) {
    ObexResponse ok;
    ok.SetRawData(FromHex("A00003"));
    EXPECT_EQ(ok.ResponseCode(), Final(ObexResponseCode::OK));
    EXPECT_TRUE(ok.HasHeaders());
    EXPECT_TRUE(ok.Headers().empty());
    ObexResponse more;
    more.SetRawData(FromHex("900003"));
    EXPECT_EQ(more.ResponseCode(), Final(ObexResponseCode::CONTINUE));
    ObexConnectResponse connect;
    connect.SetRawData(FromHex("A0000C10000400CB00000001"));
    EXPECT_EQ(connect.MaximumObexPacketSize(), 1024);
    ASSERT_EQ(connect.Headers().size(), 1U);
    EXPECT_EQ(connect.FindHeader<ObexConnectionIdHeader>()->Value(), 1U);
}

TEST(PacketDecoding, ADamagedHeaderEndsTheListOrFailsThePacket) {
    // A Connection-Id header, then a Name header cut short.
    const auto bytes = FromHex("81000C CB00000001 01000900");
    {
        ScopedRecordingLogger log;
        ObexDisconnectRequest robust;
        robust.SetRawData(bytes);
        ASSERT_EQ(robust.Headers().size(), 1U);
        EXPECT_EQ(CountLines(*log, level_enum::debug,
                             "Failed to read header, stop parsing for more headers"),
                  1);
        EXPECT_EQ(robust.RawData(), bytes);
    }
    ScopedParsingMode strict(ObexLibParsingMode::STRICT);
    ObexDisconnectRequest rejecting;
    try {
        rejecting.SetRawData(bytes);
        ADD_FAILURE() << "no parsing error";
    } catch (const Errors::ObexParsingException& error) {
        EXPECT_EQ(error.Message(), "Failed to read header");
        EXPECT_EQ(error.GetOffendingObjectType(), Errors::OffendingObjectType::HEADER);
        EXPECT_EQ(error.OffendingBytes(), bytes);
    }
}

TEST(PacketDecoding, FindHeaderMatchesDerivedClasses) {
    ObexGetFinalRequest get;
    EXPECT_EQ(get.FindHeader<ObexNameHeader>(), nullptr);
    EXPECT_TRUE(get.FindAllHeaders<ObexNameHeader>().empty());
    get.SetRawData(Trace("get_final_name"));
    const auto name = get.FindHeader<Base::ObexUnicodeStringHeader>();
    ASSERT_TRUE(name);
    EXPECT_NE(std::dynamic_pointer_cast<ObexNameHeader>(name), nullptr);
    EXPECT_EQ(name->Value(), "a.txt");
    EXPECT_EQ(get.FindAllHeaders<Base::ObexHeader>().size(), 2U);
}

TEST(RequestFactory, MapsEveryOperationAndRejectsTheRest) {
    const struct {
        std::uint8_t code;
        const std::type_info& type;
    } cases[] = {
        {0x80, typeid(ObexConnectRequest)}, {0x81, typeid(ObexDisconnectRequest)},
        {0x02, typeid(ObexPutRequest)},     {0x82, typeid(ObexPutFinalRequest)},
        {0x03, typeid(ObexGetRequest)},     {0x83, typeid(ObexGetFinalRequest)},
        {0xFF, typeid(ObexAbortRequest)},   {0x85, typeid(ObexSetPathRequest)},
    };
    for (const auto& c : cases) {
        const auto request = Factories::ObexRequestFactory::CreateObexRequest(c.code);
        EXPECT_EQ(typeid(*request), c.type);
        EXPECT_EQ(request->OpCode(), c.code);
    }
    for (const std::uint8_t code : {std::uint8_t{0x87}, std::uint8_t{0x04}}) {
        ExpectThrowWithMessage<plat::ArgumentException>(
            [&] { (void)Factories::ObexRequestFactory::CreateObexRequest(code); },
            code == 0x87 ? "Invalid request (bad opcode) 0x87"
                         : "Invalid request (bad opcode) 0x04");
    }
}

// Each trace decodes in both modes and goes out again byte for byte, from the cache and
// re-encoded from the decoded values.
struct TraceCase {
    const char* name;
    std::function<std::shared_ptr<ObexPacket>()> make;
};

std::shared_ptr<ObexPacket> RequestFor(const Bytes& bytes) {
    return Factories::ObexRequestFactory::CreateObexRequest(bytes.at(0));
}

class Traces : public ::testing::TestWithParam<std::tuple<TraceCase, ObexLibParsingMode>> {};

TEST_P(Traces, DecodeAndReencodeByteForByte) {
    const auto& [trace, mode] = GetParam();
    ScopedParsingMode scoped(mode);
    const auto bytes = Trace(trace.name);
    auto packet = trace.make ? trace.make() : RequestFor(bytes);
    packet->SetRawData(bytes);
    EXPECT_EQ(ToHex(packet->RawData()), ToHex(bytes));
    for (const auto& header : packet->Headers()) {
        header->InvalidateRawDataCache();
    }
    packet->InvalidateRawDataCache();
    EXPECT_EQ(ToHex(packet->RawData()), ToHex(bytes));
}

const TraceCase kTraces[] = {
    {"connect_request_folder_browsing", nullptr},
    {"connect_response_who",
     [] {
         return std::make_shared<ObexConnectResponse>();
     }},
    {"connect_response_connection_id",
     [] {
         return std::make_shared<ObexConnectResponse>();
     }},
    {"connect_response_forbidden",
     [] {
         return std::make_shared<ObexConnectResponse>();
     }},
    {"get_final_name", nullptr},
    {"response_length_body",
     [] {
         return std::make_shared<ObexResponse>();
     }},
    {"put_name_length_body", nullptr},
    {"put_final_empty_end_of_body", nullptr},
    {"set_path_name", nullptr},
    {"set_path_empty_name", nullptr},
    {"disconnect_connection_id", nullptr},
};

INSTANTIATE_TEST_SUITE_P(
    BothModes, Traces,
    ::testing::Combine(::testing::ValuesIn(kTraces),
                       ::testing::Values(ObexLibParsingMode::ROBUST, ObexLibParsingMode::STRICT)),
    [](const auto& info) {
        return std::string(std::get<0>(info.param).name) +
               (std::get<1>(info.param) == ObexLibParsingMode::STRICT ? "_STRICT" : "_ROBUST");
    });

TEST(TraceValues, DecodeToWhatTheyCarry) {
    auto connect = RequestFor(Trace("connect_request_folder_browsing"));
    connect->SetRawData(Trace("connect_request_folder_browsing"));
    EXPECT_EQ(std::dynamic_pointer_cast<ObexConnectRequest>(connect)->MaximumObexPacketSize(),
              1024);
    EXPECT_EQ(connect->FindHeader<ObexTargetHeader>()->Value(),
              plat::Guid::Parse("F9EC7BC4-953C-11D2-984E-525400DC9E09"));

    ObexResponse body;
    body.SetRawData(Trace("response_length_body"));
    EXPECT_EQ(body.FindHeader<ObexLengthHeader>()->Value(), 11U);
    EXPECT_EQ(body.FindHeader<ObexBodyHeader>()->Value(), FromHex("68656C6C6F206F6265780A"));

    auto setPath = RequestFor(Trace("set_path_empty_name"));
    setPath->SetRawData(Trace("set_path_empty_name"));
    const auto& path = dynamic_cast<const ObexSetPathRequest&>(*setPath);
    EXPECT_EQ(path.Flags(), ObexSetPathRequestFlags::DONT_CREATE_NEW_FOLDERS);
    EXPECT_EQ(path.FindHeader<ObexNameHeader>()->Value(), "");

    auto putFinal = RequestFor(Trace("put_final_empty_end_of_body"));
    putFinal->SetRawData(Trace("put_final_empty_end_of_body"));
    EXPECT_EQ(putFinal->FindHeader<ObexEndOfBodyHeader>()->Value(), Bytes());

    ObexConnectResponse refused;
    refused.SetRawData(Trace("connect_response_forbidden"));
    EXPECT_EQ(refused.ResponseCode(), Final(ObexResponseCode::FORBIDDEN));
    EXPECT_EQ(refused.MaximumObexPacketSize(), 1024);
}

TEST(PacketDiagnostics, ReadExactly) {
    auto connect = RequestFor(Trace("connect_request_folder_browsing"));
    connect->SetRawData(Trace("connect_request_folder_browsing"));
    EXPECT_EQ(connect->ToString(),
              "REQ: { OpCode: 0x80 (CONNECT), ObexVersionNumber: 0x10, Flags: 0x00, "
              "MaximumObexPacketSize: 1024, HDRS: { TARGET_HEADER -> "
              "{f9ec7bc4-953c-11d2-984e-525400dc9e09} } }");
    ObexResponse body;
    body.SetRawData(Trace("response_length_body"));
    EXPECT_EQ(body.ToString(),
              "RSP: { ResponseCode: 0xA0 (OK, FINAL_FLAG), HDRS: { LENGTH_HEADER -> 11; "
              "BODY_HEADER -> [48000E68656C6C6F206F6265780A] } }");
    EXPECT_EQ(ObexResponse().ToString(), "RSP: { ResponseCode: 0xA0 (OK, FINAL_FLAG) }");
    ObexConnectResponse who;
    who.SetRawData(Trace("connect_response_who"));
    EXPECT_EQ(who.ToString(),
              "RSP: { ResponseCode: 0xA0 (OK, FINAL_FLAG), ObexVersion: 0x10, Flags: 0x00, "
              "MaximumObexPacketSize: 1024, HDRS: { CONNECTION_ID_HEADER -> 0; WHO_HEADER -> "
              "{f9ec7bc4-953c-11d2-984e-525400dc9e09} } }");
    auto setPath = RequestFor(Trace("set_path_name"));
    setPath->SetRawData(Trace("set_path_name"));
    EXPECT_EQ(setPath->ToString(),
              "REQ: { OpCode: 0x85 (SET_PATH), Flags: DONT_CREATE_NEW_FOLDERS (0x02), Constants: "
              "0x00, HDRS: { CONNECTION_ID_HEADER -> 0; NAME_HEADER -> 'sub' } }");
    ObexSetPathRequest both;
    both.SetFlags(ObexSetPathRequestFlags::UP_ONE_LEVEL |
                  ObexSetPathRequestFlags::DONT_CREATE_NEW_FOLDERS);
    EXPECT_EQ(both.ToString(),
              "REQ: { OpCode: 0x85 (SET_PATH), Flags: UP_ONE_LEVEL, DONT_CREATE_NEW_FOLDERS "
              "(0x03), Constants: 0x00 }");
    EXPECT_EQ(ObexSetPathRequest().ToString(),
              "REQ: { OpCode: 0x85 (SET_PATH), Flags: 0 (0x00), Constants: 0x00 }");
    EXPECT_EQ(ObexPutFinalRequest().ToString(), "REQ: { OpCode: 0x82 (PUT, FINAL_FLAG) }");
    EXPECT_EQ(ObexResponse::ResponseCodeToString(0x90), "CONTINUE, FINAL_FLAG");
    EXPECT_EQ(ObexResponse::ResponseCodeToString(0x51), "NOT_IMPLEMENTED");
    EXPECT_EQ(ObexResponse::ResponseCodeToString(0x9F), "31, FINAL_FLAG");
    EXPECT_EQ(ObexRequest::ObexRequestOpCodeToString(0x04), "<UNKNOWN>");
}

}  // namespace
}  // namespace ObexLib
