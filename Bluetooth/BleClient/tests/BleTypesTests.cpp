/*
 * Pins the numeric values and printed names of the connection states and errors, and the text of
 * the exception that carries an error. Each table is listed in numeric order, so a row's position
 * gives the expected number. Inserting or moving an enumerator therefore fails the tests even when
 * its name stays the same.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "BleClient/BleTypes.h"

namespace Brindlewave::Bluetooth::BleClient {
namespace {

TEST(BleTypesTest, StatesKeepTheirNumbersAndNames) {
    const std::vector<std::pair<BleConnectionState, std::string>> cases{
        {BleConnectionState::SEARCHING_DEVICE, "SEARCHING_DEVICE"},
        {BleConnectionState::CONNECTING, "CONNECTING"},
        {BleConnectionState::CONNECTED, "CONNECTED"},
        {BleConnectionState::DISCONNECTED, "DISCONNECTED"},
        {BleConnectionState::TERMINATED, "TERMINATED"},
    };
    for (std::size_t i = 0; i < cases.size(); ++i) {
        // States count from zero, so SEARCHING_DEVICE is 0 and TERMINATED is 4.
        EXPECT_EQ(static_cast<std::size_t>(cases[i].first), i);
        EXPECT_EQ(ToString(cases[i].first), cases[i].second);
    }
    // One past the last state: a value without a name prints as its decimal number.
    EXPECT_EQ(ToString(static_cast<BleConnectionState>(5)), "5");
}

TEST(BleTypesTest, ErrorsKeepTheirNumbersAndNameTheFailure) {
    const std::vector<std::pair<BleError, std::string>> cases{
        {BleError::InternalError, "InternalError"},
        {BleError::AlreadyConnected, "AlreadyConnected"},
        {BleError::SystemRpcHang, "SystemRpcHang"},
        {BleError::BleUnpaired, "BleUnpaired"},
        {BleError::FailedToInitCharacteristics, "FailedToInitCharacteristics"},
        {BleError::PairedBleRequired, "PairedBleRequired"},
        {BleError::NotInitialized, "NotInitialized"},
        {BleError::DataTooLarge, "DataTooLarge"},
        {BleError::ErrorReadingData, "ErrorReadingData"},
        {BleError::ErrorWritingData, "ErrorWritingData"},
        {BleError::BtOff, "BtOff"},
        {BleError::FailedToInitSession, "FailedToInitSession"},
        {BleError::SystemRpcDown, "SystemRpcDown"},
        {BleError::FailedToGetDevice, "FailedToGetDevice"},
        {BleError::RemoteLogicFailure, "RemoteLogicFailure"},
    };
    for (std::size_t i = 0; i < cases.size(); ++i) {
        SCOPED_TRACE(cases[i].second);
        // Errors count from one, so the row at index 0 is error 1 and BtOff, at index 10, is error
        // 11.
        EXPECT_EQ(static_cast<std::size_t>(cases[i].first), i + 1);
        const BleException failure(cases[i].first);
        EXPECT_EQ(failure.Error(), cases[i].first);
        // Converted to a string so that the characters are compared and not the pointers.
        EXPECT_EQ(std::string(failure.what()),
                  "Exception of type 'Brindlewave.Bluetooth.BleClient.BleException' was thrown., "
                  "error=" +
                      cases[i].second);
        EXPECT_EQ(failure.TypeName(), "Brindlewave.Bluetooth.BleClient.BleException");
    }
    // Zero belongs to no error and so prints as a number too.
    EXPECT_EQ(ToString(static_cast<BleError>(0)), "0");
}

}  // namespace
}  // namespace Brindlewave::Bluetooth::BleClient
