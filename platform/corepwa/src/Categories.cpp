// Error codes, categories and the 57 error-code domains.

#include <string_view>
#include <vector>

#include "Objects.h"
#include "Shim.h"

namespace plat::corepwa {
namespace {

// Shared fallback text: SwigErrorCategory returns it for every value, DomainCategory for values
// outside its member list.
constexpr std::string_view kUnknownError = "unknown error";
constexpr std::int32_t kErrorBase = 20001;

// A domain's category: its class name and member names, numbered from its first value.
class DomainCategory : public error_category {
public:
    // The name is kept as a view, so it must point to storage that outlives the category, as the
    // macro's string literals do. The member names are copied. With first 100 and members "A, B,
    // C", message(101) gives "B". Numbering has no gaps, so the order of the list decides which
    // value each name gets.
    DomainCategory(std::string_view name, std::int32_t first, std::string_view members)
        : name_(name), first_(first) {
        // An empty list runs no pass and leaves members_ empty, so every value then reads as
        // unknown.
        while (!members.empty()) {
            // For the last name find returns npos, and substr(0, npos) takes all that is left.
            const auto comma = members.find(',');
            members_.emplace_back(members.substr(0, comma));
            // Adding 1 to npos would wrap to 0 and yield the same text again, so the last name has
            // to end the loop with an empty view.
            members =
                comma == std::string_view::npos ? std::string_view{} : members.substr(comma + 1);
            // Turning the macro arguments into a string leaves a space after a comma where the
            // list has one; left in place, it would become part of the next name.
            while (!members.empty() && members.front() == ' ') {
                members.remove_prefix(1);
            }
        }
    }
    [[nodiscard]] std::string name() const override { return std::string(name_); }
    [[nodiscard]] std::string message(std::int32_t value) const override {
        // Widened before the subtraction, because a 32-bit difference could overflow: the smallest
        // int32 minus a first_ of 20001 does not fit. In 64 bits it is just negative and fails the
        // range test below.
        const auto position = static_cast<std::int64_t>(value) - first_;
        if (position >= 0 && position < static_cast<std::int64_t>(members_.size())) {
            return members_[static_cast<std::size_t>(position)];
        }
        return std::string(kUnknownError);
    }

private:
    std::string_view name_;
    std::int32_t first_;
    std::vector<std::string> members_;
};

// An instance of a domain class: carries nothing.
struct DomainObject {
    // Not owned: it points at the domain's static category, which stays when the instance is
    // deleted.
    const DomainCategory* category = nullptr;
};

// The domain list is expanded several times, each time with another CORE_DOMAIN. As the macro is
// defined anew without an #undef here, the list itself has to undefine it. This pass gives each
// domain a class id and an accessor whose static category is built on first use, so it is ready
// whenever another initializer asks for it.
#define CORE_DOMAIN(cls, first, ...)                               \
    constexpr ClassId kDomain_##cls{#cls};                         \
    DomainCategory& Category_##cls() {                             \
        static DomainCategory category(#cls, first, #__VA_ARGS__); \
        return category;                                           \
    }
#include "corepwa/error_domains.def"

// Records one category under both of its base classes. Each cast yields the address of that base
// part, which may differ from the object's own, and callers pass these addresses back as bare
// pointers. Domain categories have no primary key, since they are not recorded under a class of
// their own.
void RegisterCategory(error_category& category, std::optional<Registry::Key> primary) {
    auto& registry = Registry::Instance();
    registry.AddPermanent(static_cast<error_category*>(&category), kErrorCategory, primary);
    registry.AddPermanent(static_cast<noncopyable*>(&category), kNoncopyable, primary);
}

// The core's own categories live for the whole process, from load on.
const bool kStaticCategoriesRecorded = [] {
    auto& global = GlobalCategory();
    // The same pointer and class id as the entry added on the next line, so the two base entries
    // refer to that one.
    const Registry::Key primary{&global, &kSwigErrorCategory};
    Registry::Instance().AddPermanent(&global, kSwigErrorCategory);
    RegisterCategory(global, primary);
#define CORE_DOMAIN(cls, first, ...) RegisterCategory(Category_##cls(), std::nullopt);
#include "corepwa/error_domains.def"
    // The value only gives the constant something to hold; initializing it is what runs the
    // registrations at load.
    return true;
}();

// The new code keeps the bare category pointer and does not own it, so the category must live as
// long as the code does. Static categories do; one from new_SwigErrorCategory has to be deleted
// after the codes that refer to it.
void* NewErrorCode(std::int32_t value, const error_category* category) {
    return Adopt(std::make_unique<ErrorCode>(ErrorCode{value, category}), kErrorCode);
}

}  // namespace

// The value is ignored because this class has no member names; only DomainCategory can turn a
// number into a name.
std::string SwigErrorCategory::message(std::int32_t) const {
    return std::string(kUnknownError);
}

SwigErrorCategory& GlobalCategory() {
    static SwigErrorCategory category("global");
    return category;
}

// ---- module constants -------------------------------------------------------------------
CORE_DEFINE(void*, GlobalCategory_get, ()) {
    // Returns the address recorded under kSwigErrorCategory. A caller who needs it as an
    // error_category has to go through SwigErrorCategory_SWIGUpcast.
    return Shim<rows::GlobalCategory_get>([&](auto) -> void* { return &GlobalCategory(); });
}

CORE_DEFINE(int32_t, BWV_ERROR_BASE_get, ()) {
    return Shim<rows::BWV_ERROR_BASE_get>([&](auto) { return kErrorBase; });
}

// ---- error_code -------------------------------------------------------------------------
CORE_DEFINE(void*, new_error_code__SWIG_0, ()) {
    // A default code is value 0 in the global category, so error_code_message has a category to
    // ask even here.
    return Shim<rows::new_error_code__SWIG_0>(
        [&](auto) { return NewErrorCode(0, &GlobalCategory()); });
}

CORE_DEFINE(void*, new_error_code__SWIG_1, (int32_t ec, void* ecat)) {
    return Shim<rows::new_error_code__SWIG_1>([&](auto entry) {
        // The pointer is looked up as an error_category, so it must be the address of that base
        // part, not of the derived object.
        auto* category = ExpectArgument<error_category>(ecat, kErrorCategory, entry, "ecat");
        return NewErrorCode(ec, category);
    });
}

CORE_DEFINE(void*, new_error_code__SWIG_2, (void* ec)) {
    return Shim<rows::new_error_code__SWIG_2>([&](auto entry) {
        const auto* other = ExpectArgument<ErrorCode>(ec, kErrorCode, entry, "ec");
        // The copy shares the category pointer but is an object of its own, with its own
        // delete_error_code.
        return NewErrorCode(other->value, other->category);
    });
}

CORE_DEFINE(int32_t, error_code_value, (void* self)) {
    return Shim<rows::error_code_value>(
        [&](auto entry) { return Expect<ErrorCode>(self, kErrorCode, entry)->value; });
}

CORE_DEFINE(char*, error_code_message, (void* self)) {
    return Shim<rows::error_code_message>([&](auto entry) {
        const auto* code = Expect<ErrorCode>(self, kErrorCode, entry);
        // The virtual call picks the text: a member name for a domain's code, the fallback for the
        // global category. The result is a temporary string that ends with this statement, so a
        // pointer into it could not be returned; MakeString supplies the one that is.
        return CommonCallbacks().MakeString(code->category->message(code->value));
    });
}

CORE_DEFINE(void, delete_error_code, (void* self)) {
    Shim<rows::delete_error_code>([&](auto entry) {
        // Null is a silent no-op, tested first so that it never reaches the registry check. A
        // pointer that fails the check is not freed.
        if (self == nullptr || !Registry::Instance().ExpectObject(self, kErrorCode, entry)) {
            return;
        }
        // Unrecorded before it is freed: afterwards the allocator may give the same address to a
        // new object, whose entry would then clash with the stale one.
        Registry::Instance().RemoveObject(self, kErrorCode);
        delete static_cast<ErrorCode*>(self);
    });
}

// ---- categories -------------------------------------------------------------------------
CORE_DEFINE(void*, error_category_SWIGUpcast, (void* self)) {
    return Shim<rows::error_category_SWIGUpcast>([&](auto entry) -> void* {
        // A real cast between the types, which adjusts the address where the base part needs it.
        // The result is what was recorded under kNoncopyable.
        return static_cast<noncopyable*>(Expect<error_category>(self, kErrorCategory, entry));
    });
}

CORE_DEFINE(char*, error_category_name, (void* self)) {
    return Shim<rows::error_category_name>([&](auto entry) {
        return CommonCallbacks().MakeString(
            Expect<error_category>(self, kErrorCategory, entry)->name());
    });
}

CORE_DEFINE(char*, error_category_message, (void* self, int32_t ev)) {
    return Shim<rows::error_category_message>([&](auto entry) {
        return CommonCallbacks().MakeString(
            Expect<error_category>(self, kErrorCategory, entry)->message(ev));
    });
}

CORE_DEFINE(void*, SwigErrorCategory_SWIGUpcast, (void* self)) {
    return Shim<rows::SwigErrorCategory_SWIGUpcast>([&](auto entry) -> void* {
        return static_cast<error_category*>(
            Expect<SwigErrorCategory>(self, kSwigErrorCategory, entry));
    });
}

CORE_DEFINE(void*, new_SwigErrorCategory, ()) {
    return Shim<rows::new_SwigErrorCategory>([&](auto) -> void* {
        auto category = std::make_unique<SwigErrorCategory>();
        // Taken before the move, which leaves the unique_ptr empty.
        auto* raw = category.get();
        Adopt(std::move(category), kSwigErrorCategory);
        const Registry::Key primary{raw, &kSwigErrorCategory};
        // The two base levels carry the primary key of the object just adopted. Without them the
        // pointers returned by the upcast functions would not be known to the registry.
        Registry::Instance().AddLevel(static_cast<error_category*>(raw), kErrorCategory, primary);
        Registry::Instance().AddLevel(static_cast<noncopyable*>(raw), kNoncopyable, primary);
        return raw;
    });
}

CORE_DEFINE(char*, SwigErrorCategory_name, (void* self)) {
    return Shim<rows::SwigErrorCategory_name>([&](auto entry) {
        return CommonCallbacks().MakeString(
            Expect<SwigErrorCategory>(self, kSwigErrorCategory, entry)->name());
    });
}

CORE_DEFINE(char*, SwigErrorCategory_message, (void* self, int32_t ev)) {
    return Shim<rows::SwigErrorCategory_message>([&](auto entry) {
        return CommonCallbacks().MakeString(
            Expect<SwigErrorCategory>(self, kSwigErrorCategory, entry)->message(ev));
    });
}

CORE_DEFINE(void*, SwigErrorCategory_error_code, (void* self, int32_t ev)) {
    return Shim<rows::SwigErrorCategory_error_code>([&](auto entry) {
        auto* category = Expect<SwigErrorCategory>(self, kSwigErrorCategory, entry);
        // The code refers to this very category, converted to its error_category base, and not to
        // a copy.
        return NewErrorCode(ev, category);
    });
}

CORE_DEFINE(void, delete_SwigErrorCategory, (void* self)) {
    Shim<rows::delete_SwigErrorCategory>([&](auto entry) {
        if (self == nullptr ||
            !Registry::Instance().ExpectObject(self, kSwigErrorCategory, entry)) {
            return;
        }
        // Only the primary entry is named here; the base levels were added with its key. As with
        // error codes, this comes before the memory is freed.
        Registry::Instance().RemoveObject(self, kSwigErrorCategory);
        // A void pointer has no destructor to call, so it is cast back to the type
        // new_SwigErrorCategory created.
        delete static_cast<SwigErrorCategory*>(self);
    });
}

// ---- domains ----------------------------------------------------------------------------
#define CORE_DOMAIN(cls, first, ...)                                                      \
    CORE_DEFINE(void*, cls##_getErrorCode, (int32_t value)) {                             \
        return Shim<rows::cls##_getErrorCode>(                                            \
            [&](auto) { return NewErrorCode(value, &Category_##cls()); });                \
    }                                                                                     \
    CORE_DEFINE(void*, new_##cls, ()) {                                                   \
        return Shim<rows::new_##cls>([&](auto) -> void* {                                 \
            return Adopt(std::make_unique<DomainObject>(DomainObject{&Category_##cls()}), \
                         kDomain_##cls);                                                  \
        });                                                                               \
    }                                                                                     \
    CORE_DEFINE(void, delete_##cls, (void* self)) {                                       \
        Shim<rows::delete_##cls>([&](auto entry) {                                        \
            if (self == nullptr ||                                                        \
                !Registry::Instance().ExpectObject(self, kDomain_##cls, entry)) {         \
                return;                                                                   \
            }                                                                             \
            Registry::Instance().RemoveObject(self, kDomain_##cls);                       \
            delete static_cast<DomainObject*>(self);                                      \
        });                                                                               \
    }
#include "corepwa/error_domains.def"

}  // namespace plat::corepwa
