// Every input the fuzzers ever crashed a reader with, kept in tests/fuzz/regressions/<reader>/,
// read again through that reader: each loads or fails with its message.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "reader_runs.h"

namespace {

namespace fs = std::filesystem;

// Lists one reader's kept inputs, which the test feeds one by one to a shared ReaderRuns and
// judges by the outcome. A missing folder gives an empty list, so a reader with nothing kept
// passes. Names starting with a dot are left out, and the order is whatever the directory iterator
// yields.
std::vector<fs::path> regressionFiles(const std::string& reader) {
    const fs::path folder = fs::path(SHOWREEL_SOURCE_DIR) / "tests/fuzz/regressions" / reader;
    std::vector<fs::path> files;
    if (fs::is_directory(folder))
        for (const auto& entry : fs::directory_iterator(folder))
            if (entry.is_regular_file() && entry.path().filename().string()[0] != '.')
                files.push_back(entry.path());
    return files;
}

std::string contents(const fs::path& path) {
    // Binary mode keeps CR LF pairs and NUL bytes as stored; a file that cannot be opened reads as
    // an empty string.
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

TEST(RegressionReplay, EveryKeptInputReadsCleanly) {
    size_t kept = 0;
    for (const char* reader : {"object", "scene", "key_map", "script", "image"})
        kept += regressionFiles(reader).size();
    if (kept == 0) GTEST_SKIP() << "no crashing inputs kept yet";
    // This changes the working folder, and regressionFiles is called again below, so
    // SHOWREEL_SOURCE_DIR has to be an absolute path. It is declared before runs, which keeps a
    // reference to it.
    robustness::ScratchFolder folder;
    robustness::ReaderRuns runs(folder);
    for (const fs::path& file : regressionFiles("object")) {
        SCOPED_TRACE(file.string());
        const std::string data = contents(file);
        robustness::expectCleanOutcome(runs.object(robustness::Bytes(data.begin(), data.end())),
                                       "input.lwo: ");
    }
    for (const fs::path& file : regressionFiles("scene")) {
        SCOPED_TRACE(file.string());
        for (bool keysOnly : {false, true})
            robustness::expectCleanOutcome(runs.scene(contents(file), keysOnly), "input.lws: ");
    }
    for (const fs::path& file : regressionFiles("key_map")) {
        SCOPED_TRACE(file.string());
        // Stricter than the other readers: a key map must load whatever its text holds.
        EXPECT_TRUE(runs.keyMap(contents(file)).loaded);
    }
    for (const fs::path& file : regressionFiles("script")) {
        SCOPED_TRACE(file.string());
        robustness::expectCleanOutcome(runs.script(contents(file)), "showreel: ");
    }
    for (const fs::path& file : regressionFiles("image")) {
        SCOPED_TRACE(file.string());
        const std::string data = contents(file);
        // Decoder messages have no fixed start, so the empty prefix matches any; a failure still
        // needs a non-empty, one-line message.
        robustness::expectCleanOutcome(runs.picture(robustness::Bytes(data.begin(), data.end())), "");
    }
}

}  // namespace
