/*
 * Makes a uniquely named folder with mkdtemp and deletes it with its contents on destruction; an
 * empty path_ means there is nothing to delete.
 */
#include "support/temp_folder.h"

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <vector>

namespace testsupport {

TempFolder::TempFolder(const std::string& prefix) {
    std::string pattern = (std::filesystem::temp_directory_path() / (prefix + "XXXXXX")).string();
    std::vector<char> buffer(pattern.begin(), pattern.end());
    // mkdtemp replaces the X's in place, so it needs a writable, null-terminated buffer.
    buffer.push_back('\0');
    if (mkdtemp(buffer.data())) path_ = buffer.data();
}

TempFolder::~TempFolder() {
    // The error code keeps remove_all from throwing out of the destructor.
    std::error_code ignored;
    if (!path_.empty()) std::filesystem::remove_all(path_, ignored);
}

std::string TempFolder::write(const std::string& name, const std::string& bytes) const {
    std::error_code ignored;
    std::filesystem::create_directories(std::filesystem::path(file(name)).parent_path(), ignored);
    std::ofstream out(file(name), std::ios::binary);
    out << bytes;
    return file(name);
}

}  // namespace testsupport
