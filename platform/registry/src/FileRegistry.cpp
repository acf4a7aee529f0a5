#include "plat/registry/FileRegistry.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <sys/inotify.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <limits>
#include <nlohmann/json.hpp>
#include <sstream>
#include <system_error>

namespace plat::registry {
namespace {

constexpr std::array<Hive, kHiveCount> kHives = {
    Hive::ClassesRoot, Hive::CurrentUser, Hive::LocalMachine, Hive::Users, Hive::CurrentConfig};

[[nodiscard]] std::vector<std::uint8_t> ParseHex(const std::string& text) {
    if (text.size() % 2 != 0) {
        throw FormatException("binary data must have an even number of hexadecimal digits");
    }
    auto digit = [](char c) -> int {
        if (c >= '0' && c <= '9') return c - '0';
        if (c >= 'a' && c <= 'f') return c - 'a' + 10;
        if (c >= 'A' && c <= 'F') return c - 'A' + 10;
        throw FormatException("binary data must be hexadecimal text");
    };
    std::vector<std::uint8_t> bytes;
    bytes.reserve(text.size() / 2);
    for (std::size_t k = 0; k < text.size(); k += 2) {
        bytes.push_back(static_cast<std::uint8_t>(digit(text[k]) * 16 + digit(text[k + 1])));
    }
    return bytes;
}

[[nodiscard]] RegistryValue ParseValue(const std::string& name, const nlohmann::json& json) {
    auto fail = [&](const std::string& why) -> FormatException {
        return FormatException("value \"" + name + "\": " + why);
    };
    if (!json.is_object() || json.size() != 1) {
        throw fail("expected an object with exactly one member naming its type");
    }
    const auto member = json.begin();
    const std::string& type = member.key();
    const nlohmann::json& data = member.value();
    if (type == "sz" || type == "expand_sz") {
        if (!data.is_string()) {
            throw fail("a string value must be text");
        }
        const auto& text = data.get_ref<const std::string&>();
        return type == "sz" ? RegistryValue::String(text) : RegistryValue::ExpandString(text);
    }
    if (type == "dword" || type == "qword") {
        if (!data.is_number_integer()) {
            throw fail("a number value must be an integer");
        }
        std::uint64_t bits = 0;
        if (data.is_number_unsigned()) {
            bits = data.get<std::uint64_t>();
            if (type == "dword" && bits > std::numeric_limits<std::uint32_t>::max()) {
                throw fail("out of range for a dword");
            }
        } else {
            const auto signedValue = data.get<std::int64_t>();
            if (type == "dword" && signedValue < std::numeric_limits<std::int32_t>::min()) {
                throw fail("out of range for a dword");
            }
            bits = static_cast<std::uint64_t>(signedValue);
        }
        return type == "dword" ? RegistryValue::Dword(static_cast<std::uint32_t>(bits))
                               : RegistryValue::Qword(bits);
    }
    if (type == "binary") {
        if (!data.is_string()) {
            throw fail("binary data must be hexadecimal text");
        }
        try {
            return RegistryValue::Binary(ParseHex(data.get<std::string>()));
        } catch (const FormatException& e) {
            throw fail(e.Message());
        }
    }
    throw fail("unknown type \"" + type + "\"");
}

[[nodiscard]] std::string ReadWhole(const std::filesystem::path& path, bool& exists) {
    std::ifstream in(path, std::ios::binary);
    exists = static_cast<bool>(in);
    if (!exists) {
        return {};
    }
    std::ostringstream text;
    text << in.rdbuf();
    if (in.bad()) {
        throw IOException("cannot read " + path.string());
    }
    return text.str();
}

}  // namespace

KeyData ParseHiveFile(std::string_view json) {
    nlohmann::json document;
    try {
        document = nlohmann::json::parse(json);
    } catch (const nlohmann::json::exception& e) {
        throw FormatException(e.what());
    }
    if (!document.is_object()) {
        throw FormatException("a hive file must hold one JSON object");
    }
    KeyData root;
    for (const auto& [path, values] : document.items()) {
        std::vector<std::string> components;
        if (!SplitPath(path, components)) {
            throw FormatException("key \"" + path + "\": empty key name");
        }
        if (components.size() > kMaxKeyDepth) {
            throw FormatException("key \"" + path.substr(0, 64) + "...\": nested deeper than " +
                                  std::to_string(kMaxKeyDepth) + " levels");
        }
        if (!values.is_object()) {
            throw FormatException("key \"" + path + "\": expected an object of values");
        }
        KeyData* key = &root;
        for (const auto& name : components) {
            key = &key->subkeys[name];
        }
        for (const auto& [name, value] : values.items()) {
            key->values.insert_or_assign(name, ParseValue(name, value));
        }
    }
    return root;
}

std::string HiveFileName(Hive hive) {
    return ToString(hive) + ".json";
}

// Owns the inotify descriptor and the thread that reads it; a second descriptor (an
// eventfd) wakes the thread to stop.
class FileRegistry::Watcher {
public:
    Watcher(FileRegistry& owner, int inotify) : owner_(owner), inotify_(inotify) {
        stop_ = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
        if (stop_ < 0) {
            ::close(inotify_);
            throw std::system_error(errno, std::generic_category(), "eventfd");
        }
        thread_ = std::thread([this] { Run(); });
    }
    ~Watcher() {
        const std::uint64_t one = 1;
        (void)!::write(stop_, &one, sizeof one);
        thread_.join();
        ::close(stop_);
        ::close(inotify_);
    }
    Watcher(const Watcher&) = delete;
    Watcher& operator=(const Watcher&) = delete;

private:
    void Run() {
        alignas(inotify_event) std::array<char, 16 * 1024> buffer{};
        while (true) {
            std::array<pollfd, 2> fds{{{inotify_, POLLIN, 0}, {stop_, POLLIN, 0}}};
            if (::poll(fds.data(), fds.size(), -1) < 0) {
                if (errno == EINTR) {
                    continue;
                }
                owner_.Report(std::string("registry watch stopped: ") + std::strerror(errno));
                return;
            }
            if ((fds[1].revents & POLLIN) != 0) {
                return;
            }
            const ssize_t length = ::read(inotify_, buffer.data(), buffer.size());
            if (length <= 0) {
                continue;
            }
            for (ssize_t offset = 0; offset < length;) {
                const auto* event = reinterpret_cast<const inotify_event*>(buffer.data() + offset);
                if (event->len > 0) {
                    Dispatch(event->name);
                }
                offset += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
            }
        }
    }

    void Dispatch(std::string_view fileName) {
        for (const Hive hive : kHives) {
            if (fileName == HiveFileName(hive)) {
                owner_.Reload(hive);
            }
        }
    }

    FileRegistry& owner_;
    int inotify_;
    int stop_ = -1;
    std::thread thread_;
};

std::filesystem::path FileRegistry::DefaultFolder() {
    const char* config = std::getenv("XDG_CONFIG_HOME");
    std::filesystem::path base;
    if (config != nullptr && config[0] == '/') {
        base = config;
    } else {
        const char* home = std::getenv("HOME");
        base = std::filesystem::path(home != nullptr ? home : "") / ".config";
    }
    return base / "linkdeck" / "registry";
}

FileRegistry::FileRegistry(Options options)
    : folder_(options.folder.empty() ? DefaultFolder() : std::move(options.folder)),
      log_(std::move(options.log)) {
    std::error_code error;
    if (std::filesystem::create_directories(folder_, error)) {
        std::filesystem::permissions(folder_, std::filesystem::perms::owner_all,
                                     std::filesystem::perm_options::replace, error);
    }
    // Watch first, then read: a file written in between is read twice rather than missed.
    const int inotify = ::inotify_init1(IN_CLOEXEC | IN_NONBLOCK);
    if (inotify < 0 ||
        ::inotify_add_watch(inotify, folder_.c_str(), IN_CLOSE_WRITE | IN_MOVED_TO) < 0) {
        Report("cannot watch registry folder " + folder_.string() + ": " + std::strerror(errno));
        if (inotify >= 0) {
            ::close(inotify);
        }
    } else {
        watcher_ = std::make_unique<Watcher>(*this, inotify);
    }
    for (const Hive hive : kHives) {
        Reload(hive);
    }
}

FileRegistry::~FileRegistry() {
    watcher_.reset();
}

void FileRegistry::Reload(Hive hive) {
    const auto path = folder_ / HiveFileName(hive);
    try {
        bool exists = false;
        const std::string text = ReadWhole(path, exists);
        store_.ReplaceHive(hive, exists ? ParseHiveFile(text) : KeyData{});
    } catch (const std::exception& e) {
        Report("registry file " + path.string() +
               " not loaded, keeping the last good one: " + e.what());
    }
}

void FileRegistry::Report(std::string_view line) const {
    if (log_) {
        try {
            log_(line);
        } catch (...) {
            // A failing sink must not stop the watch.
        }
        return;
    }
    std::fprintf(stderr, "%.*s\n", static_cast<int>(line.size()), line.data());
}

std::int32_t FileRegistry::OpenKey(Hive hive, std::string_view path, std::uint32_t access,
                                   KeyHandle& key) {
    return store_.OpenKey(hive, path, access, key);
}

std::int32_t FileRegistry::QueryValue(KeyHandle key, std::string_view name, ValueType* type,
                                      std::uint8_t* buffer, std::uint32_t* size) {
    return store_.QueryValue(key, name, type, buffer, size);
}

std::int32_t FileRegistry::NotifyChangeKeyValue(KeyHandle key, bool subtree, std::uint32_t filter,
                                                ChangeSignal signal) {
    return store_.NotifyChangeKeyValue(key, subtree, filter, std::move(signal));
}

std::int32_t FileRegistry::CloseKey(KeyHandle key) {
    return store_.CloseKey(key);
}

}  // namespace plat::registry
