// Watching files: the changes that count, by notification and by polling, and a neighbour's
// changes that do not.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <functional>
#include <thread>

#include "platform/files/file_watch.h"
#include "support/temp_folder.h"

namespace {

using files::FileWatch;

// Whether changed() reports within `patience`.
bool reports(FileWatch& watch, std::chrono::milliseconds patience) {
    // A steady clock keeps the deadline unaffected by wall-clock adjustments. With zero patience
    // the loop body is skipped and the result is false without asking the watch.
    const auto deadline = std::chrono::steady_clock::now() + patience;
    while (std::chrono::steady_clock::now() < deadline) {
        // A true answer uses up the report, so the caller's next changed() call is expected to
        // return false.
        if (watch.changed()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
}

TEST(FileWatch, SeesWritesRenamesDeletionsAndCreationsOfWatchedFilesOnly) {
    struct Case {
        const char* name;
        std::function<void(const testsupport::TempFolder&)> act;
        bool counts;
    };
    const Case cases[] = {
        {"written in place", [](const auto& f) { f.write("show.script", "playscene a 0 1\nexit 5\n"); }, true},
        {"saved by renaming a new file over it",
         [](const auto& f) {
             // The first write touches only an unwatched name; the rename is what puts new
             // contents under the watched path.
             f.write("show.script.new", "exit 9\n");
             std::filesystem::rename(f.file("show.script.new"), f.file("show.script"));
         },
         true},
        {"deleted", [](const auto& f) { std::filesystem::remove(f.file("pictures/title.png")); }, true},
        {"created where it was missing", [](const auto& f) { f.write("pictures/later.png", "png"); }, true},
        {"a neighbour written", [](const auto& f) { f.write("show.script.swp", "editor state"); }, false},
        {"a file read",
         [](const auto& f) {
             std::ifstream in(f.file("show.script"));
             std::string text;
             std::getline(in, text);
         },
         false},
    };
    for (const FileWatch::Method method : {FileWatch::Method::Notify, FileWatch::Method::Poll}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(method == FileWatch::Method::Notify ? "notify: " : "poll: ") + c.name);
            // A new folder and watch for each case keep one case's changes from being reported in
            // the next.
            testsupport::TempFolder folder("showreel-watch-");
            folder.write("show.script", "exit 1\n");
            folder.write("pictures/title.png", "png");
            FileWatch watch(method);
            if (method == FileWatch::Method::Notify) {
                ASSERT_TRUE(watch.notifying());
            }
            // The first two files are written before watching starts, so their creation must not
            // count; later.png does not exist yet and is watched by path alone.
            watch.watch({folder.file("show.script"), folder.file("pictures/title.png"),
                         folder.file("pictures/later.png")});
            c.act(folder);
            // A case that must stay silent waits out this whole span, two settle times plus two
            // poll intervals, while an expected change returns as soon as it is seen, with 5000 ms
            // as the upper limit.
            const auto patience = 2 * (FileWatch::kSettleTime + FileWatch::kPollInterval);
            EXPECT_EQ(reports(watch, c.counts ? std::chrono::milliseconds(5000) : patience), c.counts);
            EXPECT_FALSE(watch.changed()) << "a change is reported once";
        }
    }
}

}  // namespace
