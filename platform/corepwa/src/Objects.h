#pragma once

// The stand-in core's object model for the `common` module: plain C++ classes that the
// entries hand out by address.

#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <variant>
#include <vector>

#include "Registry.h"
#include "Text.h"

namespace plat::corepwa {

// ---- class identities -------------------------------------------------------------------
inline constexpr ClassId kByteVector{"ByteVector"};
inline constexpr ClassId kIntVector{"IntVector"};
inline constexpr ClassId kUintVector{"UintVector"};
inline constexpr ClassId kStringVector{"StringVector"};
inline constexpr ClassId kWStringVector{"WStringVector"};
inline constexpr ClassId kMapStringString{"MapStringString"};
inline constexpr ClassId kMapStringWString{"MapStringWString"};
inline constexpr ClassId kMapWStringString{"MapWStringString"};
inline constexpr ClassId kMapWstringWstring{"MapWstringWstring"};
inline constexpr ClassId kMapUintWString{"MapUintWString"};
inline constexpr ClassId kKVStoreMap{"KVStoreMap"};
inline constexpr ClassId kMapIterator{"map iterator"};
inline constexpr ClassId kKVStore{"KVStore"};
inline constexpr ClassId kCMacAddress{"CMacAddress"};
inline constexpr ClassId kConnection{"connection"};
inline constexpr ClassId kErrorCode{"error_code"};
inline constexpr ClassId kSwigErrorCategory{"SwigErrorCategory"};
inline constexpr ClassId kErrorCategory{"error_category"};
inline constexpr ClassId kNoncopyable{"noncopyable"};

// ---- containers -------------------------------------------------------------------------
using ByteVectorData = std::vector<std::uint8_t>;
using IntVectorData = std::vector<std::int32_t>;
using UintVectorData = std::vector<std::uint32_t>;
using StringVectorData = std::vector<NarrowText>;
using WStringVectorData = std::vector<WideText>;

// ---- key-value store --------------------------------------------------------------------
// A node of the store tree: its value of one of the eight kinds and, when it is a nested
// store, its entries. A store handed to the program is a node of kind Nested.
struct NestedStore {};
using Context = std::uintptr_t;
struct KVStore {
    using Value = std::variant<NestedStore, bool, std::uint32_t, float, NarrowText, WideText,
                               ByteVectorData, Context>;
    std::map<std::string, KVStore> entries;
    Value value;
};
using KVStoreMapData = std::map<std::string, KVStore>;

// ---- MAC address and signal connection --------------------------------------------------
struct MacAddress {
    std::uint64_t value = 0;  // 48 bits, first octet of the text form most significant
};

// One slot of a signal as the signal keeps it; a connection handle refers to it weakly.
// A signal's own slots also let go of their function object when disconnected.
struct SlotState {
    SlotState() = default;
    SlotState(const SlotState&) = delete;
    SlotState& operator=(const SlotState&) = delete;
    virtual ~SlotState() = default;
    virtual void Disconnect() { connected.store(false); }

    std::atomic<bool> connected{true};
    std::atomic<bool> blocked{false};
};
struct Connection {
    std::weak_ptr<SlotState> slot;
};

// ---- error codes and categories ---------------------------------------------------------
// Laid out so that every upcast changes the address: a non-empty base comes first at each
// level, and the bridge must pass the address of the level an entry declares.
struct noncopyable {
    std::int32_t marker = 0x6e6f6e63;
};
struct CategoryFront {
    std::int64_t marker = 0x63617465;
};
class error_category : public CategoryFront, public noncopyable {
public:
    virtual ~error_category() = default;
    [[nodiscard]] virtual std::string name() const = 0;
    [[nodiscard]] virtual std::string message(std::int32_t value) const = 0;
};
struct SwigFront {
    virtual ~SwigFront() = default;
    std::int64_t marker = 0x73776967;
};
class SwigErrorCategory : public SwigFront, public error_category {
public:
    explicit SwigErrorCategory(std::string name = "SwigErrorCategory") : name_(std::move(name)) {}
    [[nodiscard]] std::string name() const override { return name_; }
    [[nodiscard]] std::string message(std::int32_t value) const override;

private:
    std::string name_;
};

struct ErrorCode {
    std::int32_t value = 0;
    const error_category* category = nullptr;
};

// The core's global category.
SwigErrorCategory& GlobalCategory();

// Records a new object of `cls` and returns it.
template <class T>
T* Adopt(std::unique_ptr<T> object, const ClassId& cls) {
    Registry::Instance().AddObject(object.get(), cls);
    return object.release();
}

}  // namespace plat::corepwa
