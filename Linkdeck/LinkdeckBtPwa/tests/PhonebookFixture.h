#pragma once

// The phone of the phonebook fixture the simulated phonebook reads (ObexLib's test data):
// its address, its id as script passes it, and its phonebook.

#include <cstdint>
#include <fstream>
#include <iterator>
#include <string>

#include "ObexLib/Testing/PhonePbapService.h"

namespace LinkdeckBtPwa::Testing {

inline constexpr std::uint64_t kPbapPhoneAddress = 0xA4C3F0445566ULL;
inline constexpr const char* kPbapPhoneId = "Bluetooth#Bluetooth00:1a:7d:da:71:13-a4:c3:f0:44:55:66";

// Sources that include this name the fixture folder with linkdeck_test_data.
inline ObexLib::Testing::PhonePbapStore FixturePhonebook() {
    std::ifstream in(std::string(LINKDECK_PHONEBOOK_FIXTURE_DIR) + "/phonebook_phone.json");
    const std::string json{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    return ObexLib::Testing::PhonebookFromFixture(json);
}

}  // namespace LinkdeckBtPwa::Testing
