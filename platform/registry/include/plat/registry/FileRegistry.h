#pragma once

// The registry of a Linux installation: one JSON file per hive ("LocalMachine.json", ...) in
// a folder the administrator edits. The app only reads them. One thread watches the folder
// with inotify; when a hive file is closed after writing or moved into place, the hive is
// read again and the old and new trees are compared, so only the notifications whose key or
// subtree differs are signalled. A file that fails to parse keeps the last good tree and is
// reported through the log sink. A missing file is an empty hive.
//
// File format: one object whose members are key paths (from the hive root, "\"-separated,
// "" for the root itself) and whose values are objects of the key's values. Keys on the way
// to a listed key exist implicitly. Each value is an object with exactly one member naming
// its type:
//   {"sz": "text"}, {"expand_sz": "%TEMP%"}, {"dword": 1}, {"qword": 5},
//   {"binary": "00ff10"} (hexadecimal text)
// For example:
//   { "SOFTWARE\\Policies\\Marlo\\Features": { "Enabled": { "dword": 1 } } }

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <thread>

#include "plat/registry/InMemoryRegistry.h"

namespace plat::registry {

// The deepest key a hive file may name, in levels below the hive root, as the platform's
// registry allows. The key tree is copied, compared and destroyed recursively, so a deeper
// path in a file would overflow the stack.
inline constexpr std::size_t kMaxKeyDepth = 512;

// Parses one hive file's text. Throws FormatException with the reason (a key deeper than
// kMaxKeyDepth included).
[[nodiscard]] KeyData ParseHiveFile(std::string_view json);
// "LocalMachine.json", ...
[[nodiscard]] std::string HiveFileName(Hive hive);

class FileRegistry final : public IRegistry {
public:
    struct Options {
        // Empty: DefaultFolder().
        std::filesystem::path folder;
        // Receives one line per problem (a file that does not parse, a folder that cannot be
        // watched), on the watching thread or the constructing one. Empty: stderr.
        std::function<void(std::string_view)> log;
    };

    // $XDG_CONFIG_HOME/linkdeck/registry, else $HOME/.config/linkdeck/registry.
    [[nodiscard]] static std::filesystem::path DefaultFolder();

    // Creates the folder when missing (mode 0700), starts watching it and reads every hive.
    explicit FileRegistry(Options options);
    // Stops the watching thread, then abandons every armed signal.
    ~FileRegistry() override;

    [[nodiscard]] std::int32_t OpenKey(Hive hive, std::string_view path, std::uint32_t access,
                                       KeyHandle& key) override;
    [[nodiscard]] std::int32_t QueryValue(KeyHandle key, std::string_view name, ValueType* type,
                                          std::uint8_t* buffer, std::uint32_t* size) override;
    [[nodiscard]] std::int32_t NotifyChangeKeyValue(KeyHandle key, bool subtree,
                                                    std::uint32_t filter,
                                                    ChangeSignal signal) override;
    std::int32_t CloseKey(KeyHandle key) override;

    [[nodiscard]] const std::filesystem::path& Folder() const noexcept { return folder_; }
    [[nodiscard]] std::size_t OpenHandleCount() const { return store_.OpenHandleCount(); }
    [[nodiscard]] Task<void> WhenArmed(std::size_t count) { return store_.WhenArmed(count); }

private:
    class Watcher;

    void Reload(Hive hive);
    void Report(std::string_view line) const;

    std::filesystem::path folder_;
    std::function<void(std::string_view)> log_;
    InMemoryRegistry store_;
    std::unique_ptr<Watcher> watcher_;
};

}  // namespace plat::registry
