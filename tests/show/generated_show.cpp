/*
 * Runs the content generator as a separate process and gives tests the folder it filled. Each call
 * records its temporary folder in one list in this file, so a returned path stays usable after the
 * call. The shared folder goes through the same path but runs once per program. The remaining
 * helpers read folders back as bytes, pick file names out of script text, and switch the
 * process-wide working folder for a scope.
 */
#include "generated_show.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>

#include "support/temp_folder.h"

namespace showtest {

namespace fs = std::filesystem;

namespace {

// The generated shows stay until the test program ends, then go with their folders.
std::vector<std::unique_ptr<testsupport::TempFolder>> madeFolders;

// Only A to Z change, whatever the locale; other bytes pass through.
std::string lowerCase(std::string s) {
    for (char& c : s)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return s;
}

}  // namespace

std::string generateInto(const std::string& label) {
    madeFolders.push_back(std::make_unique<testsupport::TempFolder>("showreel-" + label + "-"));
    const std::string folder = madeFolders.back()->path();
    if (folder.empty()) return {};
    // Both paths are quoted so that blanks in them do not split the command.
    std::string command = std::string("\"") + SHOWREEL_CONTENT_GENERATOR + "\" \"" + folder + "\"";
    if (std::system(command.c_str()) != 0) return {};
    return folder;
}

const std::string& sharedShow() {
    // The static runs the generator once, so a failure is remembered too: later callers get the
    // same empty string without another try.
    static const std::string folder = generateInto("show");
    return folder;
}

std::map<std::string, std::string> filesBelow(const std::string& folder) {
    std::map<std::string, std::string> files;
    for (const auto& entry : fs::recursive_directory_iterator(folder))
        if (entry.is_regular_file())
            files[fs::relative(entry.path(), folder).string()] = readFile(entry.path().string());
    return files;
}

std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

std::vector<std::string> filesNamedBy(const std::string& script) {
    std::vector<std::string> named;
    std::istringstream lines(script);
    std::string line;
    while (std::getline(lines, line)) {
        // getline removes only the line feed, so a script with CRLF ends would otherwise leave a
        // carriage return on the path.
        if (!line.empty() && line.back() == '\r') line.pop_back();
        std::istringstream words(line);
        std::string command, name;
        words >> command;
        command = lowerCase(command);
        int wordsBeforePath = -1;
        if (command == "loadscene" || command == "loadkeys" || command == "loadpic" || command == "loadpica" ||
            command == "loadalpha" || command == "loadtext" || command == "loadkeymap")
            wordsBeforePath = 2;
        else if (command == "loadpict")
            wordsBeforePath = 3;
        else if (command == "loadmod" || command == "loadstream")
            wordsBeforePath = 1;
        if (wordsBeforePath < 0) continue;
        // The path is the rest of the line after the command and its words; it may hold blanks.
        size_t position = 0;
        // The count includes the command itself. For "loadpic logo 2d\my logo.jpg" two passes skip
        // "loadpic" and "logo", and the rest, "2d\my logo.jpg", is the path. On a line that is too
        // short, position stays npos and an empty name is recorded.
        for (int w = 0; w < wordsBeforePath; ++w) {
            position = line.find_first_not_of(" \t", position);
            position = line.find_first_of(" \t", position);
        }
        position = line.find_first_not_of(" \t", position);
        named.push_back(position == std::string::npos ? std::string() : line.substr(position));
    }
    return named;
}

WorkingFolder::WorkingFolder(const std::string& folder) : previous_(fs::current_path().string()) {
    fs::current_path(folder);
}

WorkingFolder::~WorkingFolder() {
    // The error_code form does not throw when the folder cannot be restored, as an exception
    // leaving a destructor would end the program.
    std::error_code ignored;
    fs::current_path(previous_, ignored);
}

}  // namespace showtest
