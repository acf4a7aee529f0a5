#include <set>

#include <nlohmann/json.hpp>

#include "ObexLib/Testing/PhoneMapService.h"
#include "plat/Exception.h"

namespace ObexLib::Testing {

namespace {

using Json = nlohmann::json;

bool IsHex(std::string_view text) {
    return text.find_first_not_of("0123456789ABCDEFabcdef") == std::string_view::npos;
}

// The handle goes into the listing and the reply's Name as it is: a short hex number only.
std::string Handle(const Json& message) {
    auto handle = message.at("handle").get<std::string>();
    if (handle.empty() || handle.size() > 16 || !IsHex(handle)) {
        throw plat::ArgumentException("A message handle is 1 to 16 hex digits: " + handle);
    }
    return handle;
}

std::string ConversationId(const Json& object, const char* key, bool required) {
    if (!required && !object.contains(key)) {
        return {};
    }
    auto id = object.at(key).get<std::string>();
    if (id.size() != 32 || !IsHex(id)) {
        throw plat::ArgumentException(std::string("A conversation id is 32 hex digits: ") + key);
    }
    return id;
}

std::string Folder(const Json& message) {
    static const std::set<std::string, std::less<>> kFolders{"inbox", "outbox", "sent",
                                                             "deleted"};
    auto folder = message.at("folder").get<std::string>();
    if (!kFolders.contains(folder)) {
        throw plat::ArgumentException("Not a message folder: " + folder);
    }
    return folder;
}

}  // namespace

PhoneMapStore PhoneMapStoreFromJson(std::string_view json) {
    PhoneMapStore store;
    try {
        const auto fixture = Json::parse(json);
        for (const auto& c : fixture.value("conversations", Json::array())) {
            plat::corepwa::map::ConversationEntry entry;
            entry.id = ConversationId(c, "id", true);
            entry.name = c.value("name", "");
            entry.lastActivity = c.value("lastActivity", "");
            entry.readStatus = c.value("readStatus", "no");
            entry.summary = c.value("summary", "");
            for (const auto& p : c.value("participants", Json::array())) {
                entry.participants.push_back({p.value("uci", ""), p.value("name", "")});
            }
            store.conversations.push_back(std::move(entry));
        }
        std::set<std::string> handles;
        for (const auto& m : fixture.value("messages", Json::array())) {
            auto handle = Handle(m);
            if (!handles.insert(handle).second) {
                throw plat::ArgumentException("A message handle given twice: " + handle);
            }
            store.messages.push_back(MakePhoneMapMessage(
                Folder(m), std::move(handle), m.value("dateTime", ""),
                ConversationId(m, "conversationId", false), m.value("incoming", true),
                m.value("number", ""), m.value("name", ""), m.value("text", ""),
                m.value("read", false)));
        }
    } catch (const Json::exception& error) {
        throw plat::ArgumentException(std::string("The message store cannot be read: ") +
                                      error.what());
    }
    return store;
}

std::vector<std::shared_ptr<PhoneMapService>> PhoneMapService::FromScenario(
    const plat::bluetooth::sim::SimScenario& scenario) {
    std::vector<std::shared_ptr<PhoneMapService>> services;
    for (std::size_t i = 0; i < scenario.Phones().size(); ++i) {
        if (const auto json = scenario.MessageStore(i)) {
            services.push_back(Create(scenario.Phones()[i], PhoneMapStoreFromJson(*json)));
        }
    }
    return services;
}

}  // namespace ObexLib::Testing
