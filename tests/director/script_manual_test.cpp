// The manual of the script language against the reader's own command list: every command
// the passes know has a section with its synopsis, and every section names a command.
#include <gtest/gtest.h>

#include <fstream>
#include <set>
#include <sstream>
#include <string>

#include "director/script_commands.h"

namespace {

std::string manualText() {
    std::ifstream in(std::string(SHOWREEL_SOURCE_DIR) + "/docs/script-language.md");
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// The "### word" headings inside the two command chapters.
std::set<std::string> commandSections(const std::string& manual) {
    std::set<std::string> words;
    std::istringstream lines(manual);
    std::string line;
    bool inCommands = false;
    while (std::getline(lines, line)) {
        if (line.rfind("## ", 0) == 0)
            inCommands = line == "## Resource commands" || line == "## Timeline commands";
        else if (inCommands && line.rfind("### ", 0) == 0)
            words.insert(line.substr(4));
    }
    return words;
}

TEST(ScriptManual, DescribesEveryCommandTheReaderKnowsWithItsSynopsis) {
    const std::string manual = manualText();
    ASSERT_FALSE(manual.empty()) << "docs/script-language.md cannot be read";
    const std::set<std::string> sections = commandSections(manual);
    for (const ScriptCommand& command : scriptCommands()) {
        EXPECT_TRUE(sections.count(command.word)) << "no section for " << command.word;
        // The synopsis as a code line of its own: "    playscene SCENE START SPEED [OFFSET]".
        EXPECT_NE(manual.find("\n    " + command.synopsis() + "\n"), std::string::npos)
            << "the manual lacks the synopsis \"" << command.synopsis() << "\"";
    }
    for (const std::string& word : sections)
        EXPECT_NE(findScriptCommand(word), nullptr) << "the manual describes an unknown command " << word;
}

// The reader dispatches by this list, so a word in it is a command in both letter cases, and
// a word not in it is a comment.
TEST(ScriptManual, TheCommandListIsTheReadersList) {
    EXPECT_EQ(findScriptCommand("PlayScene"), findScriptCommand("playscene"));
    EXPECT_EQ(findScriptCommand("//playscene"), nullptr);
    std::set<std::string> words;
    for (const ScriptCommand& command : scriptCommands()) words.insert(command.word);
    EXPECT_EQ(words.size(), scriptCommands().size()) << "a command word is listed twice";
    const ScriptCommand* showpic = findScriptCommand("showpic");
    ASSERT_NE(showpic, nullptr);
    EXPECT_EQ(showpic->synopsis(),
              "showpic PICTURE START END X Y WIDTH HEIGHT INTENSITY "
              "[TO-X TO-Y TO-WIDTH TO-HEIGHT TO-INTENSITY]");
    EXPECT_EQ(findScriptCommand("endrepeat")->synopsis(), "endrepeat");
}

}  // namespace
