// showreel-tool check: small scripts and the lines the checker prints for them, with their
// line numbers and the exit code; the shipped scripts check clean.
#include <filesystem>
#include <sstream>

#include "show/script.h"
#include "tool_fixture.h"

namespace tooltest {
namespace {

// One line the checker must print; the test puts the script's path and this line number before
// text.
struct Expected {
    int line;
    std::string text;  // what follows "FILE:LINE: " (a prefix of it)
};

// A script with everything the checker should say about it. An empty findings list means it must
// print nothing, and strict adds --strict to the command.
struct CheckCase {
    const char* name;
    std::string script;
    std::vector<Expected> findings;  // all of them, by line
    int exitCode;
    bool strict = false;
};

// Splits the output into lines and drops empty ones, so that the number of lines can be compared
// with the number of findings.
std::vector<std::string> outputLines(const std::string& output) {
    std::vector<std::string> lines;
    std::istringstream in(output);
    std::string line;
    while (std::getline(in, line))
        if (!line.empty()) lines.push_back(line);
    return lines;
}

class CheckTest : public ShowFolder {
protected:
    // more is appended as it stands, so further arguments must begin with a space.
    ToolRun check(const std::string& scriptPath, const std::string& more = "") {
        return runTool("check " + scriptPath + " --data " + data.path() + more);
    }
};

TEST_F(CheckTest, PrintsEachFindingWithItsLineAndSetsTheExitCode) {
    const std::string room = "loadscene room room.lws\n";
    const CheckCase cases[] = {
        {"clean", room + "loadpic green green.png\nplayscene room 0 1 0\nshowpic green 0 9 0.5 0.5 1 1 1\nexit 10\n",
         {}, 0},
        {"files that do not load, each of them",
         "loadscene room nowhere.lws\nloadpic green green.png\nloadpic blue blue.png\n",
         {{1, "error: loadscene room: "}, {3, "error: loadpic blue: blue.png: "}}, 1},
        {"a path with a trailing blank", "loadpic green green.png \n",
         {{1, "error: loadpic green: green.png : "}}, 1},
        {"an argument that does not parse drops the line", room + "playscene room 0 fast\n",
         {{2, "warning: playscene: SPEED \"fast\" is not a number; the line is skipped"}}, 0},
        {"warnings count with --strict", room + "playscene room 0 fast\n",
         {{2, "warning: playscene: SPEED \"fast\""}}, 1, true},
        {"a whole number written with a point", room + "playscene room 1.5 1\n",
         {{2, "warning: playscene: START \"1.5\" is not a whole number"}}, 0},
        {"a missing argument", room + "playscene room 0\nexit 5\n",
         {{2, "warning: playscene: SPEED is missing (playscene SCENE START SPEED [OFFSET])"}}, 0},
        {"arguments taken from the next line", "switchkeys\nplayscene a 0 1\n",
         {{1, "warning: switchkeys: KEYSET is missing (switchkeys KEYSET TIME); a word of the next line"},
          {1, "warning: switchkeys: no key set named \"playscene\""},
          {2, "warning: playscene: no scene named \"a\""}},
         0},
        {"words left over", "fadeto 0 0 10 1.0 0.5\n",
         {{1, "warning: fadeto: \"0.5\" after the last argument is ignored"}}, 0},
        {"a misspelt command", room + "PlaySene room 0 1\n// playscene is a comment\n",
         {{2, "warning: unknown command \"PlaySene\" (did you mean \"playscene\"?)"}}, 0},
        {"a name no resource line loads",
         "loadpic green green.png\n" + room + "playscene room 0 1\nshowpic gren 0 10 0.5 0.5 1 1 1\n",
         {{4, "warning: showpic: no picture named \"gren\" is loaded (did you mean \"green\"?)"}}, 0},
        {"names are case-sensitive", room + "playscene Room 0 1\n",
         {{2, "warning: playscene: no scene named \"Room\" is loaded (did you mean \"room\"?)"}}, 0},
        {"an event after the exit, with its offset", "timeadd 100\nfadeto 0 50 60\nexit 120\n",
         {{2, "warning: fadeto: it starts at 150, at or after the exit time 120"}}, 0},
        {"an event that ends before it starts", "fadefrom 0 30 10\n",
         {{1, "warning: fadefrom: it ends (10) before it starts (30)"}}, 0},
        {"lines counted across comments, blank lines and CR LF",
         "// a show\r\n\r\n" + std::string("loadscene room room.lws\r\n") + "  playscene rom 0 1\r\n",
         {{4, "warning: playscene: no scene named \"rom\""}}, 0},
        {"a repeated line is reported once",
         "repeat 3 10\nshowpic nothing 0 5 0.5 0.5 1 1 1\nendrepeat\n",
         {{2, "warning: showpic: no picture named \"nothing\""}}, 0},
        {"a misspelt command and a missing name in a repeat, once each with its suggestion",
         "loadpic green green.png\nrepeat 3 10\nshowpik green 0 5 0.5 0.5 1 1 1\nshowpic gren 0 5 0.5 0.5 1 1 1\nendrepeat\n",
         {{3, "warning: unknown command \"showpik\" (did you mean \"showpic\"?)"},
          {4, "warning: showpic: no picture named \"gren\" is loaded (did you mean \"green\"?)"}},
         0},
        {"a last line that is not carried out", "loadpic green green.png",
         {{1, "warning: loadpic: the script's last line has no line end"}}, 0},
        {"a second resource of one name", "loadpic green green.png\nloadpic green green.png\n",
         {{2, "warning: loadpic: a picture named \"green\" is already loaded on line 1"}}, 0},
    };
    for (const CheckCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Every case uses the same file name; the path is kept because each finding begins with
        // it.
        const std::string path = script("case.script", c.script);
        ToolRun run = check(path, c.strict ? " --strict" : "");
        EXPECT_EQ(run.exitCode, c.exitCode) << run.output;
        const std::vector<std::string> lines = outputLines(run.output);
        // This has to stop the test on a mismatch, because the loop below uses the index of a
        // printed line to look into findings.
        ASSERT_EQ(lines.size(), c.findings.size()) << run.output;
        for (size_t i = 0; i < lines.size(); ++i) {
            const std::string start = path + ":" + std::to_string(c.findings[i].line) + ": " + c.findings[i].text;
            // Searching backwards from position 0 can match only at the start of the line, which
            // makes this a prefix test; the rest of the message is left open.
            EXPECT_EQ(lines[i].rfind(start, 0), 0u) << "expected: " << start << "\n     got: " << lines[i];
        }
    }
}

// The built-in show and the tour are read with the assets the content generator writes.
TEST_F(CheckTest, TheShippedScriptsCheckClean) {
    const std::string show = std::string(SHOWREEL_BINARY_DIR) + "/show";
    // One generated scene stands for the whole set of assets: without it the scripts' resources
    // could not load, so the test is skipped instead of failing.
    if (!std::filesystem::exists(show + "/tour/spin.lws")) GTEST_SKIP() << "the show's assets are not built";
    // The built-in script is text inside the program, and check takes a path, so it is written to
    // a file first.
    const std::string builtIn = script("built-in.script", builtInScript());
    for (const std::string& path : {builtIn, std::string(SHOWREEL_SOURCE_DIR) + "/examples/tour.script"}) {
        // This calls runTool directly because check() would pass the test's own data folder.
        // --strict turns a mere warning into a failing exit code.
        ToolRun run = runTool("check " + path + " --strict --data " + show);
        EXPECT_EQ(run.exitCode, 0) << path << ":\n" << run.output;
        EXPECT_EQ(run.output, "") << path;
    }
}

// Exit code 2 stands for a wrong command line and 1 for a script that cannot be read. The first
// three calls name scripts this test never writes and still expect 2, so the arguments must be
// judged before a file is missed.
TEST_F(CheckTest, CommandLineMistakesAndUnreadableScripts) {
    EXPECT_EQ(runTool("check").exitCode, 2);
    EXPECT_EQ(runTool("check a.script b.script").exitCode, 2);
    EXPECT_EQ(runTool("check a.script --loud").exitCode, 2);
    // Only the path is built here; nothing is written to it.
    ToolRun missing = check(out.file("absent.script"));
    EXPECT_EQ(missing.exitCode, 1);
    EXPECT_NE(missing.output.find("absent.script: the script file cannot be read"), std::string::npos)
        << missing.output;
}

}  // namespace
}  // namespace tooltest

namespace tooltest {
namespace {

// Counts the places where part begins, overlapping ones included, since the search resumes one
// character further on: "aa" occurs twice in "aaa".
size_t occurrences(const std::string& text, const std::string& part) {
    size_t count = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++count;
    return count;
}

// The player's commands print the names that resolve to nothing once, when the show loads,
// in the checker's form; what they draw is what the show draws without those lines.
TEST_F(CheckTest, PlayAndRenderWarnOnceAtLoadAndDrawAsBefore) {
    const std::string withTypos = script("typos.script",
                                         "loadscene room room.lws\n"
                                         "playscene room 0 1 0\n"
                                         "repeat 2 5\n"
                                         "showpic gren 0 20 0.5 0.5 1 1 1\n"
                                         "endrepeat\n"
                                         "fadeto 0x00ff00 0 40 0.5\n"
                                         "exit 100000\n");
    const std::string warning = withTypos + ":4: warning: showpic: no picture named \"gren\"";

    // Starting at the exit time ends the run at once with the player's exit code 1. The dummy
    // drivers do without a screen or sound device, and timeout would return 124 if the player kept
    // running.
    ToolRun play = runTool("play --window --start 100000 --size 96x72 --script " + withTypos + " --data " +
                               data.path(),
                           "SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy timeout 60");
    EXPECT_EQ(play.exitCode, 1) << play.output;
    EXPECT_EQ(occurrences(play.output, warning), 1u) << play.output;

    // The same show without the repeat block, so the two differ only in the picture that cannot be
    // found.
    const std::string clean = script("clean.script",
                                     "loadscene room room.lws\nplayscene room 0 1 0\n"
                                     "fadeto 0x00ff00 0 40 0.5\nexit 100000\n");
    // Times 0, 5 and 10 give three frames, and %d in the name becomes their index 0, 1 and 2.
    auto render = [&](const std::string& path, const std::string& frame) {
        return runTool("render --script " + path + " --data " + data.path() + " --size 96x72 --from 0 --to 10 "
                       "--step 5 --out " + out.file(frame));
    };
    ToolRun typoRun = render(withTypos, "typo%d.png");
    EXPECT_EQ(typoRun.exitCode, 0) << typoRun.output;
    EXPECT_EQ(occurrences(typoRun.output, warning), 1u) << typoRun.output;
    ToolRun cleanRun = render(clean, "clean%d.png");
    EXPECT_EQ(cleanRun.exitCode, 0) << cleanRun.output;
    // The reference run must itself be free of warnings, or the comparison below would prove
    // little.
    EXPECT_EQ(cleanRun.output.find("warning"), std::string::npos) << cleanRun.output;
    // The missing picture was due from 0 to 20, which covers all three frames, so anything drawn
    // in its place would show up as a pixel difference.
    for (const char* index : {"0", "1", "2"}) {
        image::Image typo, plain;
        ASSERT_TRUE(readFrame(out.file(std::string("typo") + index + ".png"), typo));
        ASSERT_TRUE(readFrame(out.file(std::string("clean") + index + ".png"), plain));
        EXPECT_EQ(typo.pixels, plain.pixels) << "frame " << index;
    }
}

}  // namespace
}  // namespace tooltest
