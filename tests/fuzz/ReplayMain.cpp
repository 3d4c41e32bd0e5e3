// SPDX-License-Identifier: GPL-3.0-or-later
// Without libFuzzer, a fuzz target is this small program: it runs the target's function once on
// each file named (a folder stands for the files in it), so that every build replays the seed
// corpora and whatever inputs a fuzz run kept.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

int main(int argc, char** argv) {
    namespace fs = std::filesystem;
    std::vector<fs::path> files;
    for (int i = 1; i < argc; ++i) {
        std::error_code error;
        if (!fs::is_directory(argv[i], error)) {
            files.emplace_back(argv[i]);
            continue;
        }
        for (const fs::directory_entry& entry : fs::directory_iterator(argv[i], error))
            if (entry.is_regular_file()) files.push_back(entry.path());
        if (error) {
            std::fprintf(stderr, "%s: %s\n", argv[i], error.message().c_str());
            return 2;
        }
    }
    // An empty corpus would pass without testing anything.
    if (files.empty()) {
        std::fprintf(stderr, "usage: %s FILE|FOLDER... (no inputs given)\n", argv[0]);
        return 2;
    }
    std::sort(files.begin(), files.end());
    for (const fs::path& file : files) {
        std::ifstream in(file, std::ios::binary);
        std::vector<char> content((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        if (!in.good() && !in.eof()) {
            std::fprintf(stderr, "%s: cannot be read\n", file.string().c_str());
            return 2;
        }
        // A buffer of exactly the input's size, as libFuzzer gives, so that AddressSanitizer sees a
        // read one byte past the end.
        const size_t size = content.size();
        auto data = std::make_unique<uint8_t[]>(std::max<size_t>(size, 1));
        std::copy(content.begin(), content.end(), data.get());
        std::fprintf(stderr, "%s\n", file.string().c_str());
        LLVMFuzzerTestOneInput(data.get(), size);
    }
    std::printf("%zu inputs run\n", files.size());
    return 0;
}
