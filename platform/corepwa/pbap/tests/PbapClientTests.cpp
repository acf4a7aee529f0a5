#include <gtest/gtest.h>

#include <deque>

#include "corepwa/pbap/PbapClient.h"

namespace plat::corepwa::pbap {
namespace {

// A host session that answers every operation at once from a queue of replies (none when
// empty), and records the requests.
class ScriptedSession final : public host::IObexClientSession {
public:
    explicit ScriptedSession(std::deque<std::optional<host::ObexResponse>> replies)
        : replies_(std::move(replies)) {}
    void Connect(std::string, std::string, host::Reply done) override { Answer(done); }
    void Request(std::string name, host::ObexRequest, std::uint32_t, host::Reply done) override {
        names.push_back(std::move(name));
        Answer(done);
    }
    void SetPath(std::optional<std::string>, bool, host::Reply done) override { Answer(done); }
    void Disconnect(bool) override { connected = false; }
    [[nodiscard]] bool IsConnected() const override { return connected; }
    void OnDisconnected(std::function<void()>) override {}

    std::vector<std::string> names;
    bool connected = true;

private:
    void Answer(const host::Reply& done) {
        std::optional<host::ObexResponse> reply;
        if (!replies_.empty()) {
            reply = std::move(replies_.front());
            replies_.pop_front();
        }
        done(std::move(reply));
    }
    std::deque<std::optional<host::ObexResponse>> replies_;
};

host::ObexResponse Ok(std::string body = {}, std::optional<Bytes> params = std::nullopt) {
    host::ObexResponse response;
    response.ResponseCode = 0xA0;
    response.Body = Bytes(body.begin(), body.end());
    response.AppParams = std::move(params);
    return response;
}

struct Row {
    const char* what;
    std::optional<host::ObexResponse> reply;
    bool linkUp;
    std::int32_t code;
};

// Connected first: CONNECT and the two SET_PATHs answered OK.
std::shared_ptr<PbapClient> Connected(ScriptedSession*& session,
                                      std::optional<host::ObexResponse> reply) {
    auto owned = std::make_unique<ScriptedSession>(
        std::deque<std::optional<host::ObexResponse>>{Ok(), Ok(), Ok(), std::move(reply)});
    session = owned.get();
    auto client = std::make_shared<PbapClient>(std::move(owned));
    EXPECT_EQ(client->Connect(), codes::Success);
    return client;
}

TEST(PbapClientAnswers, MapsWhatThePhoneAnswers) {
    host::ObexResponse notFound;
    notFound.ResponseCode = 0xC4;
    const std::vector<Row> rows{
        {"a body over 16 MiB", Ok(std::string(kMaxPhoneBody + 1, 'x')), true, codes::CommunicationError},
        {"parameters running past their end", Ok("", Bytes{0x09, 0x02, 0x01}), true,
         codes::CommunicationError},
        {"Not Found", notFound, true, codes::CommunicationError},
        {"no reply on a live link (a time-out)", std::nullopt, true, codes::CommunicationError},
        {"no reply and the link gone", std::nullopt, false, codes::ConnectionAborted},
        {"an empty phonebook", Ok(), true, codes::Success},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        ScriptedSession* session = nullptr;
        const auto client = Connected(session, row.reply);
        session->connected = row.linkUp;
        int lost = 0;
        client->OnLinkLost([&] { ++lost; });
        const auto pulled = client->PullPhonebook();
        EXPECT_EQ(pulled.code, row.code);
        EXPECT_TRUE(pulled.value.cards.empty());
        EXPECT_EQ(lost, row.code == codes::ConnectionAborted ? 1 : 0);
        EXPECT_EQ(session->names, std::vector<std::string>{"telecom/pb.vcf"});
    }
}

TEST(PbapClientAnswers, ConnectRefusalsAndTheEntryThatIsNotACard) {
    host::ObexResponse forbidden;
    forbidden.ResponseCode = 0xC3;
    host::ObexResponse unavailable;
    unavailable.ResponseCode = 0xD3;
    for (const auto& [reply, code] : std::vector<std::pair<std::optional<host::ObexResponse>, std::int32_t>>{
             {forbidden, codes::ConnectionRejected},
             {unavailable, codes::ConnectionFailure},
             {std::nullopt, codes::ConnectionFailure}}) {
        PbapClient client(std::make_unique<ScriptedSession>(
            std::deque<std::optional<host::ObexResponse>>{reply}));
        EXPECT_EQ(client.Connect(), code);
        EXPECT_FALSE(client.IsConnected());
    }
    ScriptedSession* session = nullptr;
    const auto client = Connected(session, Ok("not a card"));
    const auto entry = client->Entry("5.vcf");
    EXPECT_EQ(entry.code, codes::CommunicationError);
    EXPECT_FALSE(entry.value);
}

}  // namespace
}  // namespace plat::corepwa::pbap
