// A list file to import, as another program, an older or newer KELDA, or a damaged disk may
// leave it: the import is all or nothing and says what it added.
#include "FuzzChecks.h"
#include "FuzzWorld.h"

#include <cstdio>
#include <cstdlib>
#include <memory>

namespace {
std::unique_ptr<fuzzchecks::ImportStore> fuzzedStore;
}

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzzedStore =
        std::make_unique<fuzzchecks::ImportStore>(fuzzWorld().exeFolder() + "/import.json");
    std::atexit([] { fuzzedStore.reset(); });
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    KELDA_FUZZ_CHECK(fuzzedStore->check(data, size));
    return 0;
}
