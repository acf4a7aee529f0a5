/*
 * Maps keys to optional values and keeps a steady order for access by position. Items sit in
 * slots, index_ finds a key's slot, and free_ lists the emptied ones, so index_.size() is the
 * number of live items. The class does no locking.
 */
#include "LinkdeckPwa/WebObjects/LocalStorage/SlotMap.h"

namespace LinkdeckPwa::WebObjects::LocalStorage {

// Null means no such key; a pointer to an empty value means the key is there with null. The
// pointer holds only until the map changes.
const SlotMap::Value* SlotMap::Find(const std::string& key) const {
    const auto found = index_.find(key);
    return found == index_.end() ? nullptr : &slots_[found->second]->second;
}

// A known key keeps its place. A new one takes the slot freed last: after a, b, c, removing b and
// adding d gives a, d, c.
void SlotMap::Set(const std::string& key, Value value) {
    if (const auto found = index_.find(key); found != index_.end()) {
        slots_[found->second]->second = std::move(value);
        return;
    }
    std::size_t slot = slots_.size();
    if (!free_.empty()) {
        slot = free_.back();
        free_.pop_back();
        slots_[slot].emplace(key, std::move(value));
    } else {
        slots_.emplace_back(std::in_place, key, std::move(value));
    }
    index_.emplace(key, slot);
}

bool SlotMap::Remove(const std::string& key) {
    const auto found = index_.find(key);
    if (found == index_.end()) {
        return false;
    }
    // The slot is emptied, not erased, so the slot numbers in index_ stay right.
    slots_[found->second].reset();
    free_.push_back(found->second);
    index_.erase(found);
    return true;
}

void SlotMap::Clear() {
    slots_.clear();
    free_.clear();
    index_.clear();
}

const SlotMap::Item* SlotMap::At(std::size_t index) const {
    if (index >= index_.size()) {
        return nullptr;
    }
    for (const auto& slot : slots_) {
        // The count goes down only at filled slots. With a, an empty slot and c, At(1) passes a,
        // skips the gap and returns c.
        if (slot && index-- == 0) {
            return &*slot;
        }
    }
    return nullptr;
}

std::vector<SlotMap::Item> SlotMap::Items() const {
    std::vector<Item> items;
    items.reserve(index_.size());
    for (const auto& slot : slots_) {
        if (slot) {
            items.push_back(*slot);
        }
    }
    return items;
}

}  // namespace LinkdeckPwa::WebObjects::LocalStorage
