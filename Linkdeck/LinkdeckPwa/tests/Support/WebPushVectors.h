/*
 * Loads a JSON array of test messages into plain string structs, reading the file again on each
 * call.
 */
#pragma once

// The published aesgcm messages of tests/data/webpush/aesgcm_vectors.json.

#include <fstream>
#include <stdexcept>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace LinkdeckPwa::Testing {

struct WebPushVector {
    std::string name;
    std::string plaintext;
    std::string privateKey;  // P265Private
    std::string publicKey;   // P256DH
    std::string auth;
    std::string cryptoKey;
    std::string encryption;
    std::string content;
};

// Malformed JSON or an entry that lacks a key throws here, so a damaged fixture stops the test at
// once.
inline std::vector<WebPushVector> WebPushVectors() {
    const std::string path = std::string(LINKDECKPWA_TEST_DATA) + "/webpush/aesgcm_vectors.json";
    std::ifstream file(path);
    if (!file) {
        throw std::runtime_error("missing fixture " + path);
    }
    std::vector<WebPushVector> vectors;
    for (const auto& entry : nlohmann::json::parse(file)) {
        // The values follow the field order of the struct. All are strings, so two swapped entries
        // would still compile.
        vectors.push_back({entry.at("name"), entry.at("plaintext"), entry.at("P265Private"),
                           entry.at("P256DH"), entry.at("Auth"), entry.at("Crypto-Key"),
                           entry.at("Encryption"), entry.at("content")});
    }
    return vectors;
}

}  // namespace LinkdeckPwa::Testing
