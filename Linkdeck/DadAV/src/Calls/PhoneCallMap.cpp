#include "DadAV/PhoneCallCache.h"

namespace DadAV {

std::optional<std::size_t> PhoneCallMap::SlotOf(const std::string& callId) const {
    for (std::size_t slot = 0; slot < _slots.size(); ++slot) {
        if (_slots[slot] && _slots[slot]->first == callId) {
            return slot;
        }
    }
    return std::nullopt;
}

void PhoneCallMap::InsertOrAssign(const std::string& callId, PhoneCallCache cache) {
    if (const auto slot = SlotOf(callId)) {
        _slots[*slot]->second = std::move(cache);
        return;
    }
    if (!_free.empty()) {
        const auto slot = _free.back();
        _free.pop_back();
        _slots[slot].emplace(callId, std::move(cache));
    } else {
        _slots.emplace_back(std::in_place, callId, std::move(cache));
    }
    ++_size;
}

bool PhoneCallMap::Erase(const std::string& callId) {
    const auto slot = SlotOf(callId);
    if (!slot) {
        return false;
    }
    _slots[*slot].reset();
    _free.push_back(*slot);
    --_size;
    return true;
}

void PhoneCallMap::Clear() {
    _slots.clear();
    _free.clear();
    _size = 0;
}

PhoneCallCache* PhoneCallMap::Find(const std::string& callId) {
    const auto slot = SlotOf(callId);
    return slot ? &_slots[*slot]->second : nullptr;
}

const PhoneCallCache* PhoneCallMap::Find(const std::string& callId) const {
    const auto slot = SlotOf(callId);
    return slot ? &_slots[*slot]->second : nullptr;
}

std::vector<PhoneCallMap::Entry> PhoneCallMap::Entries() const {
    std::vector<Entry> entries;
    entries.reserve(_size);
    for (const auto& slot : _slots) {
        if (slot) {
            entries.push_back(*slot);
        }
    }
    return entries;
}

std::vector<std::string> PhoneCallMap::Ids() const {
    std::vector<std::string> ids;
    ids.reserve(_size);
    for (const auto& slot : _slots) {
        if (slot) {
            ids.push_back(slot->first);
        }
    }
    return ids;
}

}  // namespace DadAV
