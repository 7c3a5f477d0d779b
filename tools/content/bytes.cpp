/*
 * Writes a byte buffer or a text to disk through one shared routine, which makes the parent
 * folders first and reports a failure on stderr as well as in its result.
 */
#include "bytes.h"

#include <cstdio>
#include <filesystem>
#include <system_error>

namespace content {

namespace {

bool writeRaw(const std::string& path, const void* data, size_t size) {
    std::error_code error;
    std::filesystem::path target(path);
    // The error code is left unread because a folder that could not be made shows up as a failed
    // fopen next.
    if (target.has_parent_path()) std::filesystem::create_directories(target.parent_path(), error);
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (!file) {
        std::fprintf(stderr, "showreel-content: cannot write %s\n", path.c_str());
        return false;
    }
    bool ok = size == 0 || std::fwrite(data, 1, size, file) == size;
    // fclose runs first, so the file is closed even after a short write, and buffered data that
    // fails to reach the disk still counts as an error.
    ok = (std::fclose(file) == 0) && ok;
    if (!ok) std::fprintf(stderr, "showreel-content: writing %s failed\n", path.c_str());
    return ok;
}

}  // namespace

bool writeFile(const std::string& path, const Bytes& data) { return writeRaw(path, data.data(), data.size()); }

bool writeFile(const std::string& path, const std::string& text) { return writeRaw(path, text.data(), text.size()); }

}  // namespace content
