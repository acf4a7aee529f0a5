// The settings file, which every process of the user can write, loaded as the app loads it:
// each value of the root and of every container the file names is looked up, and one value is
// written back over whatever was read. Each input gets a fresh folder, removed afterwards.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "FuzzSupport.h"
#include "TempFolder.h"
#include "plat/appmodel/AtomicJsonFile.h"
#include "plat/appmodel/LocalSettings.h"

namespace {

using plat::appmodel::ApplicationDataContainer;

void LookUpEverything(const plat::appmodel::IPropertySet& values) {
    for (const auto& key : values.Keys()) {
        (void)values.Lookup(key);
    }
}

// The container names the document lists under its root.
std::vector<std::string> ContainerNames(plat::appmodel::AtomicJsonFile& file) {
    std::vector<std::string> names;
    file.Read([&names](const plat::appmodel::IJsonDocument::Json& root) {
        if (!root.is_object()) {
            return;
        }
        const auto containers = root.find("containers");
        if (containers == root.end() || !containers->is_object()) {
            return;
        }
        for (const auto& [name, ignored] : containers->items()) {
            names.push_back(name);
        }
    });
    return names;
}

}  // namespace

// Every input is written with two fsyncs; in memory they cost next to nothing, so the
// folders go to /dev/shm unless the run names a temporary directory of its own.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
    if (std::getenv("TMPDIR") == nullptr && std::filesystem::is_directory("/dev/shm")) {
        ::setenv("TMPDIR", "/dev/shm", 0);
    }
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    Fuzz::QuietLogging();
    const plat::appmodel::testing::TempFolder folder;
    const auto path = folder.Path() / "settings.json";
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));

    auto file = std::make_shared<plat::appmodel::AtomicJsonFile>(path);
    const auto root = ApplicationDataContainer::CreateRoot(file);
    try {
        LookUpEverything(*root->Values());
        for (const auto& name : ContainerNames(*file)) {
            try {
                LookUpEverything(*root->CreateContainer(name)->Values());
            } catch (const plat::ArgumentException&) {
                // a name the platform refuses
            }
        }
        root->Values()->Insert("fuzz", plat::appmodel::PropertyValue(std::int32_t{1}));
    } catch (const plat::IOException&) {
    }
    return 0;
}
