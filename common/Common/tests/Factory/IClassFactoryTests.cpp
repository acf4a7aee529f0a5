/*
 * Checks that the typed calls of the class factory interface go through its type-erased virtual
 * methods and bring back the right objects. A fake factory answers from a map of names and records
 * titles and released addresses.
 */
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>

#include "Common/Factory/IClassFactory.h"

namespace Brindlewave::Factory {
namespace {

struct IThing {
    virtual ~IThing() = default;
    std::string label;
};
struct Thing final : IThing {};

// What a component's test hands it in place of the container.
class FakeClassFactory final : public IClassFactory {
public:
    // The empty name holds the service that is resolved without a key. Values are stored as
    // pointers to IThing because std::any gives back only the exact type put in.
    std::map<std::string, std::shared_ptr<IThing>> named;
    std::vector<const void*> released;
    std::string last_title;

protected:
    std::any ResolveService(const plat::ioc::ServiceId& service,
                            std::optional<std::string_view> key,
                            const plat::ioc::Arguments& arguments) override {
        // Answers a request for any other type with a string, so the typed caller finds a value it
        // can't cast.
        if (service.type != typeid(IThing)) {
            return std::string("not a thing");
        }
        if (const auto* title = arguments.Find("title")) {
            // The title must be held as a std::string; any_cast throws for a value of another
            // type.
            last_title = std::any_cast<std::string>(*title);
        }
        // A missing key becomes the empty name. An unknown name makes at() throw
        // std::out_of_range.
        return named.at(std::string(key.value_or("")));
    }
    std::vector<std::any> ResolveAllServices(const plat::ioc::ServiceId&) override {
        std::vector<std::any> all;
        for (const auto& [name, thing] : named) {
            all.emplace_back(thing);
        }
        return all;
    }
    // Only notes the address; the objects stay alive in the map.
    void ReleaseInstance(const void* identity) override { released.push_back(identity); }
};

TEST(IClassFactoryTest, TypedMembersGoThroughTheErasedCore) {
    FakeClassFactory fake;
    fake.named[""] = std::make_shared<Thing>();
    fake.named["other"] = std::make_shared<Thing>();
    // Calls go through the interface, as a component would make them; the overrides in the fake
    // are protected.
    IClassFactory& factory = fake;

    EXPECT_EQ(factory.Resolve<IThing>(), fake.named[""]);
    EXPECT_EQ(factory.Resolve<IThing>("other"), fake.named["other"]);
    EXPECT_EQ(factory.Resolve<IThing>("other", plat::ioc::Arguments{{"title", "T"}}),
              fake.named["other"]);
    EXPECT_EQ(fake.last_title, "T");
    EXPECT_EQ(factory.ResolveAll<IThing>().size(), 2U);

    const std::shared_ptr<Thing> thing = std::static_pointer_cast<Thing>(fake.named["other"]);
    factory.Release(thing);
    EXPECT_EQ(fake.released, (std::vector<const void*>{thing.get()}));

    // A core that answers with the wrong type is reported as a cast failure, not a crash.
    EXPECT_THROW((void)factory.Resolve<Thing>(), plat::InvalidCastException);
}

}  // namespace
}  // namespace Brindlewave::Factory
