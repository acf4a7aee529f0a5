#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include <plat/jsengine/NativeObjectDictionary.h>

namespace plat::jsengine {
namespace {

TEST(NativeObjectDictionaryTest, KeepsInsertionOrderAndRefusesARepeatedName) {
    NativeObjectDictionary dictionary;
    const auto first = std::make_shared<int>(1);
    for (const char* name : {"zeta", "Alpha", "alpha"}) {
        dictionary.Insert(name, NativeObject::Of(first));
    }
    EXPECT_THROW(dictionary.Insert("Alpha", NativeObject::Of(std::make_shared<int>(2))),
                 ArgumentException);
    std::vector<std::string> names;
    for (const auto& [name, object] : dictionary) {
        names.push_back(name);
        EXPECT_EQ(object.Pointer(), first);
    }
    EXPECT_EQ(names, (std::vector<std::string>{"zeta", "Alpha", "alpha"}));
}

}  // namespace
}  // namespace plat::jsengine
