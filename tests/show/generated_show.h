// The show's assets for the tests: the content generator run into temporary folders, the
// files of a folder, and a working folder changed for the length of a test.
#pragma once

#include <map>
#include <string>
#include <vector>

namespace showtest {

// Runs the content generator into a new temporary folder; the path, or empty on failure.
std::string generateInto(const std::string& label);

// One generated folder shared by every test of the program (made on first use).
const std::string& sharedShow();

// Every regular file below folder, by path relative to it, with its bytes.
std::map<std::string, std::string> filesBelow(const std::string& folder);

std::string readFile(const std::string& path);

// The resource lines of a script: for each command that names a file, the file as written.
std::vector<std::string> filesNamedBy(const std::string& script);

// Changes the working folder and changes it back at the end of the scope.
class WorkingFolder {
public:
    explicit WorkingFolder(const std::string& folder);
    ~WorkingFolder();
    WorkingFolder(const WorkingFolder&) = delete;
    WorkingFolder& operator=(const WorkingFolder&) = delete;

private:
    std::string previous_;
};

}  // namespace showtest
