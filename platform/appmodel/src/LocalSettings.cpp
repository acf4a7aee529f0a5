/*
 * Keeps settings as a tree of named containers inside one shared JSON document. A container holds
 * no values of its own: it has a path, and its property set walks the document along that path on
 * each read or write. Reads treat missing nodes as empty, and a node first comes into being when a
 * value is inserted. A process-wide slot holds the current root, which starts in memory and can be
 * swapped for one backed by a file.
 */
#include "plat/appmodel/LocalSettings.h"

#include "plat/AtomicSharedPtr.h"
#include "plat/Exception.h"
#include "plat/appmodel/AtomicJsonFile.h"

namespace plat::appmodel {
namespace {

using Json = IJsonDocument::Json;
using Path = std::vector<std::string>;

// Containers and values sit under separate keys, so a setting and a child container may share a
// name. An int32 setting "k" of 5 in container "a" is stored as
// {"containers":{"a":{"values":{"k":{"type":"int32","value":5}}}}}.
constexpr const char* kValues = "values";
constexpr const char* kContainers = "containers";

// The node of the container at `path`, or nullptr while it has never been stored.
[[nodiscard]] const Json* FindNode(const Json& root, const Path& path) {
    // An empty path skips the loop and yields the root itself. The pointer refers into `root`, so
    // it is good only as long as the document is not changed.
    const Json* node = &root;
    for (const auto& name : path) {
        if (!node->is_object() || !node->contains(kContainers)) {
            return nullptr;
        }
        const auto& children = (*node)[kContainers];
        auto child = children.find(name);
        if (child == children.end()) {
            return nullptr;
        }
        node = &*child;
    }
    return node->is_object() ? node : nullptr;
}

// The node at `path`, created with its ancestors when missing.
[[nodiscard]] Json& MakeNode(Json& root, const Path& path) {
    // Anything on the way that is not an object is replaced by an empty one, so a malformed node
    // loses its content here, whereas FindNode merely reports it as missing.
    if (!root.is_object()) {
        root = Json::object();
    }
    Json* node = &root;
    for (const auto& name : path) {
        auto& children = (*node)[kContainers];
        if (!children.is_object()) {
            children = Json::object();
        }
        auto& child = children[name];
        if (!child.is_object()) {
            child = Json::object();
        }
        node = &child;
    }
    return *node;
}

// The values object at `path`, or nullptr when the container or its values are missing or not an
// object. It creates nothing, which lets the read paths use it on a const document.
[[nodiscard]] const Json* FindValues(const Json& root, const Path& path) {
    const Json* node = FindNode(root, path);
    if (node == nullptr || !node->contains(kValues) || !(*node)[kValues].is_object()) {
        return nullptr;
    }
    return &(*node)[kValues];
}

// Counts code points rather than bytes by skipping UTF-8 continuation bytes, those of the form
// 10xxxxxx. For "é", bytes C3 A9, the second gives A9 & C0 = 80 and is not counted, so the result
// is 1.
[[nodiscard]] std::size_t CharacterCount(std::string_view text) {
    std::size_t count = 0;
    for (const char byte : text) {
        if ((static_cast<unsigned char>(byte) & 0xC0U) != 0x80U) {
            ++count;
        }
    }
    return count;
}

// Lets the JSON library judge the text: dump() throws on a string that is not valid UTF-8.
// Checking here reports bad text to the caller at once instead of when the document is next
// serialized.
[[nodiscard]] bool IsUtf8(std::string_view text) {
    try {
        (void)Json(std::string(text)).dump();
        return true;
    } catch (const nlohmann::json::exception&) {
        return false;
    }
}

// Shared by keys and container names; `what` goes into the message. A name of exactly
// kMaxKeyLength characters still passes.
void CheckName(std::string_view name, const char* what) {
    if (name.empty()) {
        throw ArgumentException(std::string("A setting's ") + what + " cannot be empty.");
    }
    if (CharacterCount(name) > IPropertySet::kMaxKeyLength) {
        throw ArgumentException(std::string("A setting's ") + what + " is longer than " +
                                std::to_string(IPropertySet::kMaxKeyLength) + " characters.");
    }
    if (!IsUtf8(name)) {
        throw ArgumentException(std::string("A setting's ") + what + " is not UTF-8 text.");
    }
}

// The size limit covers values of every kind, the UTF-8 check just text.
void CheckValue(const PropertyValue& value) {
    if (value.StoredSize() > IPropertySet::kMaxValueBytes) {
        throw ArgumentException("A setting's value is larger than " +
                                std::to_string(IPropertySet::kMaxValueBytes) + " bytes.");
    }
    if (const auto* text = value.TryGet<std::string>(); text != nullptr && !IsUtf8(*text)) {
        throw ArgumentException("A text setting is not UTF-8 text.");
    }
}

// The values of the container at one path of the document.
class ContainerValues final : public IPropertySet {
public:
    ContainerValues(std::shared_ptr<IJsonDocument> document, Path path)
        : document_(std::move(document)), path_(std::move(path)) {}

    std::optional<PropertyValue> Lookup(std::string_view key) const override {
        // The entry is copied out inside the callback, so decoding runs after Read has returned
        // and no pointer into the document is kept.
        std::optional<Json> stored;
        document_->Read([&](const Json& root) {
            if (const Json* values = FindValues(root, path_)) {
                if (auto found = values->find(std::string(key)); found != values->end()) {
                    stored = *found;
                }
            }
        });
        if (!stored) {
            return std::nullopt;
        }
        try {
            return PropertyValue::FromJson(*stored);
        } catch (const FormatException&) {
            // An entry this version cannot read counts as absent; the next write replaces it.
            return std::nullopt;
        }
    }

    void Insert(std::string_view key, std::optional<PropertyValue> value) override {
        // Inserting no value means removing the key; the name checks are skipped on this route.
        if (!value) {
            (void)Remove(key);
            return;
        }
        CheckName(key, "key");
        CheckValue(*value);
        // Checks and encoding come before Update, so a rejected value leaves the document
        // untouched.
        const Json encoded = value->ToJson();
        document_->Update([&](Json& root) {
            auto& values = MakeNode(root, path_)[kValues];
            if (!values.is_object()) {
                values = Json::object();
            }
            values[std::string(key)] = encoded;
            return true;
        });
    }

    bool Remove(std::string_view key) override {
        bool removed = false;
        document_->Update([&](Json& root) {
            // Looking first keeps a removal from creating the container. Once this check has
            // passed, MakeNode finds each node in place and just supplies mutable access.
            if (FindValues(root, path_) == nullptr) {
                return false;
            }
            removed = MakeNode(root, path_)[kValues].erase(std::string(key)) > 0;
            return removed;
        });
        return removed;
    }

    std::vector<std::string> Keys() const override {
        std::vector<std::string> keys;
        document_->Read([&](const Json& root) {
            if (const Json* values = FindValues(root, path_)) {
                for (const auto& [key, value] : values->items()) {
                    keys.push_back(key);
                }
            }
        });
        return keys;
    }

    std::size_t Size() const override {
        std::size_t size = 0;
        document_->Read([&](const Json& root) {
            if (const Json* values = FindValues(root, path_)) {
                size = values->size();
            }
        });
        return size;
    }

private:
    std::shared_ptr<IJsonDocument> document_;
    Path path_;
};

// Never destroyed: settings may be read while the process winds down.
AtomicSharedPtr<ApplicationDataContainer>& RootSlot() {
    static auto& slot = *new AtomicSharedPtr<ApplicationDataContainer>(
        ApplicationDataContainer::CreateInMemoryRoot());
    return slot;
}

}  // namespace

// The initializers of name_ and values_ read the members document_ and path_, not the moved-from
// parameters, so those two members must be declared before them.
ApplicationDataContainer::ApplicationDataContainer(std::shared_ptr<IJsonDocument> document,
                                                   std::vector<std::string> path)
    : document_(std::move(document)),
      path_(std::move(path)),
      name_(path_.empty() ? std::string() : path_.back()),
      values_(std::make_shared<ContainerValues>(document_, path_)) {}

std::shared_ptr<ApplicationDataContainer> ApplicationDataContainer::CreateRoot(
    std::shared_ptr<IJsonDocument> document) {
    if (!document) {
        throw ArgumentNullException("A settings root needs a document.");
    }
    return std::shared_ptr<ApplicationDataContainer>(
        new ApplicationDataContainer(std::move(document), {}));
}

std::shared_ptr<ApplicationDataContainer> ApplicationDataContainer::CreateInMemoryRoot() {
    return CreateRoot(std::make_shared<InMemoryJsonDocument>());
}

// Children are cached by name, so asking twice for the same name on this object returns the same
// container. Nothing is written to the document here, and the disposition does not affect the
// result.
std::shared_ptr<ApplicationDataContainer> ApplicationDataContainer::CreateContainer(
    std::string_view name, ApplicationDataCreateDisposition /*disposition*/) {
    CheckName(name, "container name");
    std::lock_guard lock(children_mutex_);
    auto found = children_.find(name);
    if (found == children_.end()) {
        auto path = path_;
        path.emplace_back(name);
        found = children_
                    .emplace(std::string(name),
                             std::shared_ptr<ApplicationDataContainer>(
                                 new ApplicationDataContainer(document_, std::move(path))))
                    .first;
    }
    return found->second;
}

std::shared_ptr<ApplicationDataContainer> ApplicationData::LocalSettings() {
    return RootSlot().load();
}

// Returns the previous root. Containers obtained from it keep their own reference to the old
// document and go on using that one.
std::shared_ptr<ApplicationDataContainer> ApplicationData::SetLocalSettings(
    std::shared_ptr<ApplicationDataContainer> root) {
    // Null resets to a new, empty in-memory root, so the slot is not left empty.
    if (!root) {
        root = ApplicationDataContainer::CreateInMemoryRoot();
    }
    return RootSlot().exchange(std::move(root));
}

std::shared_ptr<ApplicationDataContainer> ApplicationData::OpenLocalSettingsFile(
    const std::filesystem::path& data_root) {
    return ApplicationDataContainer::CreateRoot(std::make_shared<AtomicJsonFile>(
        data_root / std::string(kSettingsFolder) / std::string(kSettingsFile)));
}

}  // namespace plat::appmodel
