#pragma once

// A string-to-string map that keeps its keys in the order they first arrived: the form a
// core dictionary reaches script in (a plain object whose keys enumerate in that order). A
// repeated key keeps its first position and takes the later value.

#include <cstddef>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace LinkdeckBtPwa::Obex::model {

class TextMap final {
public:
    using Entry = std::pair<std::string, std::string>;

    void Set(std::string key, std::string value);
    [[nodiscard]] std::optional<std::string> Find(const std::string& key) const;
    [[nodiscard]] const std::vector<Entry>& Entries() const noexcept { return _entries; }
    [[nodiscard]] std::size_t Size() const noexcept { return _entries.size(); }
    [[nodiscard]] bool Empty() const noexcept { return _entries.empty(); }

    friend bool operator==(const TextMap&, const TextMap&) = default;

private:
    std::vector<Entry> _entries;
};

}  // namespace LinkdeckBtPwa::Obex::model
