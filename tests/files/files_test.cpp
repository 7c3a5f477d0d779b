// Asset path resolution: slashes, letter case, drive and volume prefixes, whole-file reads.
#include "platform/files/files.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace fs = std::filesystem;

namespace {

class FilesTest : public ::testing::Test {
protected:
    void SetUp() override {
        root = fs::temp_directory_path() /
               ("showreel-files-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) +
                "-" + ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(root);
        fs::create_directories(root / "Objects" / "Space");
        write("Objects/Space/Pillar.LWO", "pillar");
        write("Objects/arch.lwo", "arch");
        write("lens.jpg", "lens");
    }
    void TearDown() override { fs::remove_all(root); }

    void write(const std::string& relative, const std::string& contents) {
        std::ofstream(root / relative, std::ios::binary) << contents;
    }
    std::string relativeResult(std::string_view written) {
        std::string found = files::resolvePath(written, root.string());
        if (found.empty()) return "<none>";
        return fs::relative(found, root).generic_string();
    }

    fs::path root;
};

TEST_F(FilesTest, ResolvesWrittenPathsToExistingFiles) {
    struct Case {
        const char* written;
        const char* expected;
    };
    const Case cases[] = {
        {"Objects/arch.lwo", "Objects/arch.lwo"},                  // as written
        {"Objects\\arch.lwo", "Objects/arch.lwo"},                 // backslashes
        {"OBJECTS\\SPACE\\pillar.lwo", "Objects/Space/Pillar.LWO"},  // case of every component
        {"objects/ARCH.LWO", "Objects/arch.lwo"},
        {"C:\\Users\\someone\\Content\\Objects\\Arch.lwo", "Objects/arch.lwo"},  // drive path
        {"C:\\Users\\someone\\LENS.JPG", "lens.jpg"},
        {"DH1:Objects/Space/pillar.lwo", "Objects/Space/Pillar.LWO"},  // Amiga volume
        {"E:lens.jpg", "lens.jpg"},                                    // volume with a bare name
        {"\\Content\\Objects\\arch.lwo", "Objects/arch.lwo"},          // rooted by backslash
        {"Objects/missing.lwo", "<none>"},
        {"Objects", "<none>"},                 // a folder is not a file
        {"Objects/arch.lwo/x", "<none>"},      // a file is not a folder
        {"Space/Pillar.LWO", "<none>"},        // relative paths are not tried as tails
        {"", "<none>"},
    };
    for (const Case& c : cases) EXPECT_EQ(relativeResult(c.written), c.expected) << c.written;
}

TEST_F(FilesTest, ShortestExistingTailWins) {
    // Both "lens.jpg" and "Objects/lens.jpg" exist: the drive path takes the shorter tail.
    write("Objects/lens.jpg", "other");
    EXPECT_EQ(relativeResult("C:\\Work\\Objects\\lens.jpg"), "lens.jpg");
}

TEST_F(FilesTest, ReadsWholeFilesThroughResolution) {
    std::vector<std::uint8_t> bytes = {9, 9, 9};
    std::string opened;
    ASSERT_TRUE(files::readWholeFile("objects\\space\\PILLAR.lwo", bytes, root.string(), &opened));
    EXPECT_EQ(std::string(bytes.begin(), bytes.end()), "pillar");
    EXPECT_EQ(fs::path(opened).filename(), "Pillar.LWO");

    write("empty.bin", "");
    ASSERT_TRUE(files::readWholeFile("EMPTY.BIN", bytes, root.string()));
    EXPECT_TRUE(bytes.empty());

    EXPECT_FALSE(files::readWholeFile("nothing.bin", bytes, root.string()));
    std::FILE* file = files::openAsset("LENS.jpg", root.string());
    ASSERT_NE(file, nullptr);
    EXPECT_EQ(std::fgetc(file), 'l');
    std::fclose(file);
}

}  // namespace
