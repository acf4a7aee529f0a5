// Error codes, categories (their level addresses and dispose chain) and the 57 domains.

#include <map>
#include <set>

#include "BridgeTestSupport.h"
#include "CoreSwigUwp/common/Common.h"
#include "CoreSwigUwp/common/ErrorDomains.h"
#include "CoreSwigUwp/common/error_code.h"

namespace Brindlewave::Swig::testing {
namespace {

using namespace common;

// The tests run error codes, categories and domain classes against a test core and compare the
// returned values with what the core records: misuse reports, logged entry calls and deletion
// counts. Deletion is measured as a difference, with a snapshot from core::Counts taken before the
// action and compared after it. The domain tests get their class list by including
// error_domains.def under a local definition of CORE_DOMAIN, once to build a table of constants
// and once to emit code per class. Tests on constants alone use plain TEST, while those that
// create native objects run under a BridgeTest fixture.
class ErrorCodes : public BridgeTest {};

// One category proxy holds three different native addresses, one for each class level. getCPtr
// therefore has to be called through the class whose native type the receiving entry expects, and
// the compiler cannot catch a mix-up because the addresses are plain void pointers.
TEST_F(ErrorCodes, ACodeMadeWithACategoryHandsTheCoreItsErrorCategoryLevelAddress) {
    SwigErrorCategory category;
    const void* own = SwigErrorCategory::getCPtr(&category);
    const void* categoryLevel = error_category::getCPtr(&category);
    const void* baseLevel = ProxyBase::getCPtr(&category);
    EXPECT_NE(own, categoryLevel);
    EXPECT_NE(categoryLevel, baseLevel);
    EXPECT_NE(own, baseLevel);

    // The recorder must exist before the code is built, or the empty report list would say nothing
    // about that constructor call.
    core::ScopedMisuseRecorder misuse;
    error_code code(7, &category);
    EXPECT_EQ(code.value(), 7);
    EXPECT_EQ(code.message(), "unknown error");
    EXPECT_TRUE(misuse.Reports().empty());

    // Handed the category's own address instead, the core reports misuse.
    void* wrong = CommonPINVOKE::Call<rows::new_error_code__SWIG_1>(7, const_cast<void*>(own));
    // The core answers the SwigErrorCategory address with null and a single report, which names
    // the entry called and the type it wanted.
    EXPECT_EQ(wrong, nullptr);
    ASSERT_EQ(misuse.Reports().size(), 1u);
    EXPECT_EQ(misuse.Reports()[0].entry, "new_error_code__SWIG_1");
    EXPECT_EQ(misuse.Reports()[0].expected, "error_category");
}

// The copy is made from a domain code, so it has to carry both parts: the number 21700 and the
// category that turns it into the text "UnknownException".
TEST_F(ErrorCodes, CopiesAndNullArgumentsOfTheConstructors) {
    auto code = GeneralErrors::getErrorCode(GeneralErrors::UnknownException);
    error_code copy(&code);
    EXPECT_EQ(copy.value(), 21700);
    EXPECT_EQ(copy.message(), "UnknownException");
    EXPECT_EQ(TypeOf(Thrown([] { error_code bad(1, nullptr); })), "System.ArgumentNullException");
}

// Each read wraps the same native object in a new proxy that does not own it. Disposing the first
// proxy clears its own address and leaves the second usable.
TEST_F(ErrorCodes, TheGlobalCategoryReadTwiceGivesTwoBorrowedProxiesOfOneObject) {
    const auto before = core::Counts("SwigErrorCategory");
    auto first = Common::GlobalCategory();
    auto second = Common::GlobalCategory();
    ASSERT_TRUE(first && second);
    EXPECT_NE(&*first, &*second);
    EXPECT_EQ(SwigErrorCategory::getCPtr(&*first), SwigErrorCategory::getCPtr(&*second));
    EXPECT_FALSE(first->OwnsNative());
    first->Dispose();
    EXPECT_EQ(SwigErrorCategory::getCPtr(&*first), nullptr);
    EXPECT_EQ(second->name(), "global");
    second->Dispose();
    const auto after = core::Counts("SwigErrorCategory");
    // Both proxies are disposed by now, and the native deletion count has not moved, since neither
    // owned the category.
    EXPECT_EQ(after.deleted, before.deleted);
}

// The delete has to go through the most derived entry, once, however often Dispose is called.
// After it, the addresses of all three levels are null.
TEST_F(ErrorCodes, ANewCategoryIsDeletedOnceThroughItsOwnLevel) {
    const auto before = core::Counts("SwigErrorCategory");
    core::ScopedCallLog calls;
    SwigErrorCategory category;
    auto code = category.error_code(3);
    EXPECT_EQ(code.value(), 3);
    code.Dispose();
    category.Dispose();
    category.Dispose();
    EXPECT_EQ(SwigErrorCategory::getCPtr(&category), nullptr);
    EXPECT_EQ(error_category::getCPtr(&category), nullptr);
    EXPECT_EQ(ProxyBase::getCPtr(&category), nullptr);
    const auto log = calls.Take();
    // The log shows which delete entry ran, which the count below cannot tell. One without the
    // other would miss a delete through the wrong level or a second object going away.
    EXPECT_EQ(std::count(log.begin(), log.end(), "delete_SwigErrorCategory"), 1);
    EXPECT_EQ(core::Counts("SwigErrorCategory").deleted, before.deleted + 1);
}

// The base level has no usable native delete, so an owning proxy of that level fails when it is
// disposed. The first Dispose throws and keeps the address, and the second clears the address
// without throwing.
TEST_F(ErrorCodes, DisposingAnOwningErrorCategoryFailsOnceAndItsDestructorSwallowsIt) {
    void* global = CommonPINVOKE::Invoke<rows::GlobalCategory_get>();
    // The error_category constructor takes an address of its own level, so the global category's
    // address is upcast first.
    void* level = CommonPINVOKE::Invoke<rows::SwigErrorCategory_SWIGUpcast>(global);
    {
        error_category owning(level, true);
        auto thrown = Thrown([&] { owning.Dispose(); });
        EXPECT_EQ(As<plat::MethodAccessException>(thrown).Message(),
                  "C++ destructor does not have public access");
        EXPECT_EQ(error_category::getCPtr(&owning), level);  // the address stays
        EXPECT_NO_THROW(owning.Dispose());
        EXPECT_EQ(error_category::getCPtr(&owning), nullptr);
    }
    // Here the destructor is the first to attempt the delete. An exception that escaped a
    // destructor would by default end the program, so it has to be absorbed inside.
    EXPECT_NO_THROW({ error_category neverDisposed(level, true); });
    // The global category still answers after both attempts, so neither one destroyed it.
    EXPECT_EQ(Common::GlobalCategory()->name(), "global");
}

// ---- domains ----------------------------------------------------------------------------

struct DomainFacts {
    std::string_view name;
    // Members fill the half-open range from first up to afterLast, and the other two bounds are
    // markers. For BrindlewaveErrorsEnd the values are 24999, 25000 and 25001, which leaves one
    // member.
    std::int32_t success, beforeFirst, first, afterLast;
};

// The list is built on the first call. Each CORE_DOMAIN line of the included file becomes one
// braced element, and the name is a string literal, so the string_view in it stays valid.
const std::vector<DomainFacts>& AllDomains() {
    static const std::vector<DomainFacts> domains = {
#define CORE_DOMAIN(cls, first, ...)                                               \
    {#cls, cls::ErrorValue_Success, cls::ErrorValue_BeforeFirst, cls::kFirstValue, \
     cls::ErrorValue_AfterLast},
#include "corepwa/error_domains.def"
    };
    return domains;
}

TEST(ErrorDomains, NumberingInvariantsHoldAcrossAll57Classes) {
    const auto& domains = AllDomains();
    ASSERT_EQ(domains.size(), 57u);
    std::map<std::int32_t, int> owners;  // member value -> classes using it
    int members = 0;
    std::int32_t lastMember = 0;
    for (const auto& domain : domains) {
        EXPECT_EQ(domain.success, 0) << domain.name;
        EXPECT_EQ(domain.beforeFirst, domain.first - 1) << domain.name;
        // Walking the range counts members without naming them, which relies on the numbering
        // inside a class having no gaps.
        for (auto value = domain.first; value < domain.afterLast; ++value) {
            ++owners[value];
            ++members;
            // The end class sits at 25000 and would hide the highest ordinary member, 22152, so it
            // is left out of the maximum.
            if (domain.name != "BrindlewaveErrorsEnd") {
                lastMember = std::max(lastMember, value);
            }
        }
    }
    // A value shared by two classes counts twice here. With 20001 as the one shared value, the 396
    // members cover 395 different numbers.
    EXPECT_EQ(members, 396);
    for (const auto& [value, count] : owners) {
        EXPECT_EQ(count, value == 20001 ? 2 : 1) << value;
    }
    // A marker of one class may equal a real member of another: 20009 is both
    // SmsErrors::ErrorValue_BeforeFirst and ServiceErrors::InvalidKey. A code's number alone
    // therefore does not tell a marker from an error.
    std::set<std::int32_t> markerCollisions;
    for (const auto& domain : domains) {
        for (auto marker : {domain.beforeFirst, domain.afterLast}) {
            if (owners.contains(marker)) {
                markerCollisions.insert(marker);
            }
        }
    }
    EXPECT_EQ(markerCollisions, (std::set<std::int32_t>{20002, 20009, 20010}));
    EXPECT_EQ(lastMember, 22152);
    EXPECT_EQ(BrindlewaveErrorsEnd::ErrorValue_BeforeFirst, 24999);
    EXPECT_EQ(BrindlewaveErrorsEnd::Last, 25000);
    EXPECT_EQ(BrindlewaveErrorsEnd::ErrorValue_AfterLast, 25001);
    EXPECT_EQ(BrindlewaveErrorsStart::First, 20001);
}

TEST(ErrorDomains, SpotValuesAndSpellings) {
    EXPECT_EQ(GeneralErrors::UnknownException, 21700);
    EXPECT_EQ(IosErrors::DataDoesNotExist, 20048);
    EXPECT_EQ(ServiceErrors::InvalidKey, 20009);
    EXPECT_EQ(SmsErrors::ErrorValue_BeforeFirst, 20009);
    // The member names are pinned exactly as spelled, so renaming one of them stops this test from
    // compiling.
    EXPECT_EQ(P2pLinkErrors::P2pRetryCountDepleated, 20502);
    EXPECT_EQ(P2pLinkErrors::P2pRmiDisocnnected, 20505);
    EXPECT_EQ(P2pLinkErrors::P2pConnectioFailedTooManyTimes, 20507);
    EXPECT_EQ(ProtocolErrors::UNINITIALIZED, 22080);
    EXPECT_EQ(ProtocolErrors::NO_REMOTE_SERVICE, 22087);
    EXPECT_EQ(SettingsErrors::FailedToUpdateStartupTask, 22152);
    // The loop variable holds a difference, the number of members in a class, and not a marker
    // value. Each of these four classes has a single member.
    for (auto afterLast :
         {HotspotErrors::ErrorValue_AfterLast - HotspotErrors::kFirstValue,
          GeneralErrors::ErrorValue_AfterLast - GeneralErrors::kFirstValue,
          AVStackErrors::ErrorValue_AfterLast - AVStackErrors::kFirstValue,
          RmiEncryptionErrors::ErrorValue_AfterLast - RmiEncryptionErrors::kFirstValue}) {
        EXPECT_EQ(afterLast, 1);
    }
}

// A separate suite name is needed because GoogleTest does not allow TEST and TEST_F to share one,
// and ErrorDomains already uses TEST.
class ErrorDomainObjects : public BridgeTest {};

TEST_F(ErrorDomainObjects, EveryDomainMakesCodesOfAnyNumberAndDeletesItsInstancesOnce) {
// Each class gets its own block, so the trace, the snapshot and the instance do not leak into the
// next one. The four numbers include 0, the afterLast marker and 21700, which shows that
// getErrorCode does not limit its argument to the members of the class.
#define CORE_DOMAIN(cls, first, ...)                                       \
    {                                                                      \
        SCOPED_TRACE(#cls);                                                \
        for (std::int32_t value : std::initializer_list<std::int32_t>{     \
                 cls::kFirstValue, 0, cls::ErrorValue_AfterLast, 21700}) { \
            EXPECT_EQ(cls::getErrorCode(value).value(), value);            \
        }                                                                  \
        const auto before = core::Counts(#cls);                            \
        cls instance;                                                      \
        EXPECT_TRUE(instance.OwnsNative());                                \
        instance.Dispose();                                                \
        instance.Dispose();                                                \
        EXPECT_EQ(core::Counts(#cls).deleted, before.deleted + 1);         \
    }
#include "corepwa/error_domains.def"
    EXPECT_EQ(IosErrors::getErrorCode(IosErrors::DataDoesNotExist).message(), "DataDoesNotExist");
}

}  // namespace
}  // namespace Brindlewave::Swig::testing
