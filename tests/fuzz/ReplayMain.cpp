// Replays a fuzz target's corpus, so every target keeps compiling and every crash once found
// stays fixed. Prints one line per input and a closing count.

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size);
// A target that starts threads stops them here, while every library global still lives: left
// to static destruction, a thread still starting can touch a Qt global already destroyed.
extern "C" void LumoraFuzzTeardown() __attribute__((weak));

int main(int argc, char **argv)
{
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s CORPUS_DIR\n", argv[0]);
        return 2;
    }
    namespace fs = std::filesystem;
    const fs::path dir(argv[1]);
    if (!fs::is_directory(dir)) {
        std::fprintf(stderr, "no corpus folder %s\n", argv[1]);
        return 1;
    }
    std::vector<fs::path> files;
    for (const auto &entry : fs::directory_iterator(dir))
        if (entry.is_regular_file())
            files.push_back(entry.path());
    if (files.empty()) {
        std::fprintf(stderr, "empty corpus %s\n", argv[1]);
        return 1;
    }
    std::sort(files.begin(), files.end());
    // The empty input is always worth a run. As under libFuzzer, no input is a null pointer:
    // the targets may hand it to memcpy.
    static const uint8_t kNoBytes = 0;
    LLVMFuzzerTestOneInput(&kNoBytes, 0);
    for (const auto &file : files) {
        std::ifstream in(file, std::ios::binary);
        std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)),
                                   std::istreambuf_iterator<char>());
        LLVMFuzzerTestOneInput(bytes.empty() ? &kNoBytes : bytes.data(), bytes.size());
    }
    if (LumoraFuzzTeardown)
        LumoraFuzzTeardown();
    std::printf("replayed %zu inputs\n", files.size());
    return 0;
}
