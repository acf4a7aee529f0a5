// A stand-in companion for the launcher's tests: writes its arguments, one a line, to the
// file named by LINKDECK_ARGV_FILE and exits.

#include <cstdio>
#include <cstdlib>

int main(int argc, char** argv) {
    const char* path = std::getenv("LINKDECK_ARGV_FILE");
    if (path == nullptr) {
        return 2;
    }
    std::FILE* file = std::fopen(path, "w");
    if (file == nullptr) {
        return 3;
    }
    for (int i = 0; i < argc; ++i) {
        std::fprintf(file, "%s\n", argv[i]);
    }
    return std::fclose(file) == 0 ? 0 : 4;
}
