// The background task host: runs the app's out-of-process background tasks, which the app's
// processes hand it over its control socket, and ends when the last of them has ended.

#include <memory>

#include "BgTaskHost/EntryPointTable.h"
#include "BgTaskHost/HostProgram.h"

int main(int argc, char** argv) {
    // The worker's task classes join the table as they are built.
    auto table = std::make_shared<BgTaskHost::EntryPointTable>();
    return BgTaskHost::RunHostProgram(argc, argv, std::move(table));
}
