// A fresh folder below the system's temporary folder for the files a test writes, removed
// with the object.
#pragma once

#include <string>

namespace testsupport {

class TempFolder {
public:
    // The folder is named prefix followed by six random characters.
    explicit TempFolder(const std::string& prefix = "showreel-test-");
    ~TempFolder();
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    // Empty when the folder could not be made.
    const std::string& path() const { return path_; }
    std::string file(const std::string& name) const { return path_ + "/" + name; }
    // Writes bytes to name (making the folders on its way) and returns its full path.
    std::string write(const std::string& name, const std::string& bytes) const;

private:
    std::string path_;
};

}  // namespace testsupport
