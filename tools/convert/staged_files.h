#pragma once
// Writing a set of files all or nothing: each is written under a temporary name in its
// folder, and only when every one has been written are they renamed to their names. A
// failure removes what was written; nothing is left half-written.

#include <string>
#include <vector>

#include "bytes.h"

namespace convert {

class StagedFiles {
public:
    StagedFiles() = default;
    StagedFiles(const StagedFiles&) = delete;
    StagedFiles& operator=(const StagedFiles&) = delete;
    ~StagedFiles();

    void add(const std::string& path, content::Bytes data);
    void add(const std::string& path, const std::string& text);
    // A copy of an existing file.
    void addCopy(const std::string& path, const std::string& source);
    // Writes every file; false with *error (one line) and nothing written when one fails.
    bool commit(std::string& error);
    const std::vector<std::string>& paths() const { return paths_; }

private:
    void removeTemporaries();

    std::vector<std::string> paths_;
    std::vector<content::Bytes> data_;
    std::vector<std::string> copyFrom_;
    std::vector<std::string> temporaries_;
};

}  // namespace convert
