/*
 * Checks the Linux system information against a temporary folder of DMI files, and the scoped
 * replacement of the instance that Current() returns.
 */
#include <gtest/gtest.h>

#include <sys/utsname.h>

#include <fstream>

#include "TempFolder.h"
#include "plat/appmodel/SystemInformation.h"

namespace plat::appmodel {
namespace {

TEST(LinuxSystemInformation, ReadsTheFirstLineOfEachDmiFileAndEmptyWhenMissing) {
    testing::TempFolder folder;
    std::ofstream(folder.Path() / "sys_vendor") << "Maker Inc.\n";
    std::ofstream(folder.Path() / "product_name") << "Model 7\nsecond line\n";
    const LinuxSystemInformation info(folder.Path().string());

    ::utsname names{};
    // The operating system name does not come from the folder, so it is compared with what uname
    // itself reports.
    ASSERT_EQ(::uname(&names), 0);
    EXPECT_EQ(info.OperatingSystem(), names.sysname);
    EXPECT_EQ(info.SystemManufacturer(), "Maker Inc.");
    EXPECT_EQ(info.SystemProductName(), "Model 7");
    // No file was written for the SKU, and a missing file must read as empty instead of throwing.
    EXPECT_EQ(info.SystemSku(), "");
}

TEST(SystemInformation, ATestInstanceIsCurrentForItsScope) {
    auto fake = std::make_shared<InMemorySystemInformation>(
        InMemorySystemInformation::Values{"OS", "Maker", "Model", "SKU"});
    {
        ScopedSystemInformation scope(fake);
        EXPECT_EQ(SystemInformation::Current()->SystemSku(), "SKU");
    }
    // The test still holds `fake` here, so only the end of the scope can have put a different
    // instance back.
    EXPECT_NE(SystemInformation::Current(), fake);
    EXPECT_NE(SystemInformation::Current(), nullptr);
}

}  // namespace
}  // namespace plat::appmodel
