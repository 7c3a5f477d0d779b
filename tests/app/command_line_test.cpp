/*
 * Checks the window rule the way a run uses it: arguments are joined by commandLineText and the
 * result goes to commandLineSelectsWindow.
 */
#include <gtest/gtest.h>

#include <vector>

#include "stage/display_settings.h"

namespace {

struct CommandLineCase {
    std::vector<const char*> argv;  // after the program name
    bool window;
};

TEST(CommandLine, OnlyTheWordWindowInAnyCaseGivesAWindow) {
    // Each refused text has a length other than six, so the size check alone turns it down; the
    // accepted ones reach the letter comparison.
    const CommandLineCase cases[] = {
        {{}, false},
        {{"window"}, true},
        {{"WINDOW"}, true},
        {{"Window"}, true},
        {{"wInDoW"}, true},
        {{"window", "x"}, false},   // "window x"
        {{"window x"}, false},
        {{"window "}, false},
        {{" window"}, false},
        {{"windows"}, false},
        {{"windo"}, false},
        {{"fullscreen"}, false},
        {{""}, false},
    };
    for (const CommandLineCase& c : cases) {
        // commandLineText skips the first entry, so a program name must stand there.
        std::vector<const char*> argv = {"showreel"};
        argv.insert(argv.end(), c.argv.begin(), c.argv.end());
        const std::string text = commandLineText(static_cast<int>(argv.size()), argv.data());
        EXPECT_EQ(commandLineSelectsWindow(text), c.window) << "command line \"" << text << "\"";
    }
}

TEST(CommandLine, ArgumentsJoinWithSingleBlanks) {
    const char* argv[] = {"showreel", "window", "x"};
    EXPECT_EQ(commandLineText(3, argv), "window x");
    // With only the program name the joining loop never runs.
    EXPECT_EQ(commandLineText(1, argv), "");
}

}  // namespace
