#pragma once

// What the core's phonebook session asks of its phonebook-access client, in plain records:
// the seam between the session (its queue, cancellation, prefetch and answers) and the
// protocol exchange with the phone. Every operation runs on the session's worker and may
// block until the phone answered; a result's `code` is 0 on success or a ServiceErrors value
// (20008 for an OBEX error, a time-out or bytes the protocol does not allow).
//
// The session makes one client per connection through the registered factory; without one
// it cannot connect (20002).

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "corepwa/core_abi.h"

namespace corepwa::phonebook {

struct ContactRecord {
    std::string handle;  // "n.vcf"
    std::string name;    // UTF-8
    std::vector<std::pair<std::string, std::string>> numbers;  // key ("CELL", ...), number
    std::string mainNumber;
    std::string org;
    std::vector<std::uint8_t> imageData;
    std::string imageType;  // "JPEG", "PNG" or empty
    std::string imageUrl;
    std::int32_t version = 0;
};

struct EntryRecord {
    std::string handle;
    std::string name;
    std::int32_t version = 0;
};

struct CallRecord {
    std::string name;
    std::vector<std::pair<std::string, std::string>> numbers;
    std::int32_t type = 0;  // 1 missed, 2 received, 3 dialed, else 0
    std::int32_t year = 0, month = 0, day = 0, hour = 0, min = 0, sec = 0;
};

template <class T>
struct Result {
    std::int32_t code = 0;
    T value{};
};

enum class SearchBy { Name, Number };

class IPhonebookClient {
public:
    virtual ~IPhonebookClient() = default;
    // Opens the session to the phone at `address` (0, 20002, 20006, ...); `lost` runs once,
    // on any thread, when the phone drops an open link.
    [[nodiscard]] virtual std::int32_t Connect(std::uint64_t address, std::function<void()> lost) = 0;
    virtual void Disconnect() = 0;
    [[nodiscard]] virtual Result<std::vector<ContactRecord>> PullPhonebook() = 0;
    [[nodiscard]] virtual Result<std::vector<EntryRecord>> PullListing(
        std::optional<std::pair<SearchBy, std::string>> search) = 0;
    // A card the phone does not have: code 0 and no value is not allowed; it answers 20008.
    [[nodiscard]] virtual Result<ContactRecord> PullEntry(const std::string& handle) = 0;
    // The calls and the reply's NewMissedCalls (0 without).
    [[nodiscard]] virtual Result<std::pair<std::vector<CallRecord>, std::int32_t>> PullHistory(
        bool missed) = 0;
    // The phonebook's size only; 0 once the phone answered.
    [[nodiscard]] virtual std::int32_t Ping() = 0;
};

using PhonebookClientFactory = std::function<std::unique_ptr<IPhonebookClient>()>;

// Replaces the factory (an empty one unregisters); sessions connecting later use it.
CORE_API void RegisterPhonebookClientFactory(PhonebookClientFactory factory);

}  // namespace corepwa::phonebook
