#pragma once

// A tracked call: the platform's call object with the model the handler keeps of it, and the
// tracked-call map, which keeps the platform's enumeration order.
//
// Threads: the map lives on the hands-free thread, with the call handler that owns it.

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "DadAV/PhoneCallInfo.h"
#include "plat/Event.h"
#include "plat/phoneline/PhoneLine.h"

namespace DadAV {

class PhoneCallCache final {
public:
    PhoneCallCache(std::shared_ptr<plat::phoneline::IPhoneCall> call,
                   std::shared_ptr<PhoneCallInfo> info)
        : _call(std::move(call)), _info(std::move(info)) {}

    [[nodiscard]] const std::shared_ptr<plat::phoneline::IPhoneCall>& Call() const noexcept {
        return _call;
    }
    [[nodiscard]] const std::shared_ptr<PhoneCallInfo>& Info() const noexcept { return _info; }

    // A name and photo from the user's contacts.
    void SetCallerInfo(const std::string& name, std::string photoPath) {
        _info->UpdateNameIfNecessary(name, true);
        _info->SetPhotoPath(std::move(photoPath));
    }

    // The tokens of the call's three events while the handler listens to them.
    struct Registration {
        plat::EventToken status{};
        plat::EventToken audio{};
        plat::EventToken muted{};
    };
    std::optional<Registration> registration;

private:
    std::shared_ptr<plat::phoneline::IPhoneCall> _call;
    std::shared_ptr<PhoneCallInfo> _info;
};

// Calls by id (ordinal), in the order they were added; a removed call's slot goes to the next
// call added (the most recently freed first), and a known id is replaced in place.
class PhoneCallMap final {
public:
    using Entry = std::pair<std::string, PhoneCallCache>;

    void InsertOrAssign(const std::string& callId, PhoneCallCache cache);
    // False when the id was not there.
    bool Erase(const std::string& callId);
    void Clear();

    [[nodiscard]] PhoneCallCache* Find(const std::string& callId);
    [[nodiscard]] const PhoneCallCache* Find(const std::string& callId) const;
    [[nodiscard]] bool Contains(const std::string& callId) const { return Find(callId) != nullptr; }
    [[nodiscard]] std::size_t Size() const noexcept { return _size; }
    [[nodiscard]] bool Empty() const noexcept { return _size == 0; }

    // The tracked calls in enumeration order (copies of the entries: the caller may change
    // the map while it walks them).
    [[nodiscard]] std::vector<Entry> Entries() const;
    [[nodiscard]] std::vector<std::string> Ids() const;

private:
    [[nodiscard]] std::optional<std::size_t> SlotOf(const std::string& callId) const;

    std::vector<std::optional<Entry>> _slots;
    std::vector<std::size_t> _free;
    std::size_t _size = 0;
};

}  // namespace DadAV
