// showreel-tool's command lines: usage errors exit 2 with a usage line, --help exits 0, files
// that cannot be loaded exit 1 with one line saying why.
#include "tool_fixture.h"

namespace tooltest {
namespace {

// Each entry runs as a process of its own. runTool merges stderr into the output, so the usage
// line is found on whichever stream it was printed.
TEST(ToolUsage, MistakesOnTheCommandLineExitWithTwo) {
    // An entry is pasted unquoted into a shell command, so the shell splits it at spaces and would
    // act on characters such as * or $ in a new one.
    const char* lines[] = {
        "",
        "render",
        "render --out f%d.png",                         // no times
        "render --at 1 --from 0 --to 2 --step 1 --out f%d.png",  // both kinds of times
        "render --at 1,2 --out frame.png",              // two frames, one name
        "render --at 1,x --out f%d.png",
        "render --from 0 --to 10 --out f%d.png",        // no step
        "render --from 5 --to 1 --step 1 --out f%d.png",
        "render --from 0 --to 1 --step 0 --out f%d.png",
        "render --at 1 --out f%s.png",
        "render --at 1 --out f%d%d.png",
        "render --at 1",
        "render --at 1 --out f.png --size 63x48",
        "render --at 1 --out f.png --size 640",
        "render --at 1 --out f.png --size native",      // native is for play alone
        "render --at 1 --out f.png --at 2",
        "render --at 1 --out f.png extra",
        "bench --step -1",
        "bench --repeat 0",
        "bench --to",
        "capture --out video.avi",
        "capture",
        "capture --out v.mp4 --fps 0",
        "capture --out v.mp4 --from later",
        "play --start soon",
        "play --fullscreen",
        "play --size native1",
        "convert",
        "convert model.obj",                            // no output
        "convert model.obj a.lwo b.lwo",
        "convert model.obj model.txt",                  // neither objects nor a scene
        "convert model.obj a.lwo --fps 0",
        "convert model.obj a.lwo --scale -1",
        "convert model.obj a.lwo --tolerance x",
        "convert model.obj a.lwo --size 640x480",
        "frobnicate",
    };
    for (const char* line : lines) {
        ToolRun run = runTool(line);
        EXPECT_EQ(run.exitCode, 2) << line << ": " << run.output;
        EXPECT_NE(run.output.find("usage: showreel-tool"), std::string::npos) << line;
    }
}

// The command's own name is part of the text looked for, so the general usage line, which stops at
// "usage: showreel-tool", is not enough to pass.
TEST(ToolUsage, EveryCommandHasHelp) {
    for (const char* command : {"render", "capture", "bench", "play", "inspect", "check", "convert"}) {
        ToolRun run = runTool(std::string(command) + " --help");
        EXPECT_EQ(run.exitCode, 0) << command;
        EXPECT_NE(run.output.find(std::string("usage: showreel-tool ") + command), std::string::npos)
            << command << ": " << run.output;
    }
}

TEST(ToolUsage, TheTopLevelHelpNamesEveryOptionOfEachCommand) {
    const ToolRun top = runTool("--help");
    ASSERT_EQ(top.exitCode, 0);
    for (const char* command : {"render", "capture", "bench", "play", "inspect", "check", "convert"}) {
        const ToolRun help = runTool(std::string(command) + " --help");
        // Only the first line of the command's help is compared; options described further down
        // are not looked at. Without a line feed, find gives npos and substr takes the whole
        // output.
        const std::string usage = help.output.substr(0, help.output.find('\n'));
        // Walks from one "--" to the next. Stepping on by 2 passes the dashes just found, without
        // which the same option would be found for ever.
        for (size_t at = usage.find("--"); at != std::string::npos; at = usage.find("--", at + 2)) {
            // The name ends before a space, bracket or bar: "[--size WxH]" gives "--size". For an
            // option that ends the line, npos - at is still larger than what is left, so substr
            // stops at the end.
            const std::string option = usage.substr(at, usage.find_first_of(" ]|)", at) - at);
            EXPECT_NE(top.output.find(option), std::string::npos) << command << " " << option;
        }
    }
}

// The command lines here are well formed, so the exit code has to be 1, not the 2 of a usage
// error. The script in missingScene can be read, but the scene it names is never written to the
// folder, which separates a bad script path from a bad asset.
TEST(ToolUsage, LoadFailuresExitWithOneAndThePlayersLine) {
    TempFolder folder;
    const std::string missingScene = folder.write("scene.txt", "loadscene room nowhere.lws\n");
    const struct {
        // Owned strings, not pointers as in the table of mistakes, because the temporary folder's
        // path is known only at run time.
        std::string arguments;
        std::string says;
    } cases[] = {
        {"render --at 0 --out " + folder.file("f.png") + " --script " + folder.file("none.txt"),
         "none.txt: the script file cannot be read"},
        {"render --at 0 --out " + folder.file("f.png") + " --script " + missingScene + " --data " +
             folder.path(),
         "showreel: "},
        {"bench --script " + missingScene + " --data " + folder.path(), "nowhere.lws"},
        {"bench --data " + folder.file("absent"), "the data folder cannot be entered"},
    };
    for (const auto& c : cases) {
        ToolRun run = runTool(c.arguments);
        EXPECT_EQ(run.exitCode, 1) << c.arguments << ": " << run.output;
        // The expected text may stand anywhere in the output, so paths printed before or after it
        // do not matter.
        EXPECT_NE(run.output.find(c.says), std::string::npos) << c.arguments << ": " << run.output;
    }
}

}  // namespace
}  // namespace tooltest
