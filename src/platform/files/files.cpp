// Asset path resolution and whole-file reads (see files.h for the order of the attempts).
#include "platform/files/files.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

namespace files {

namespace fs = std::filesystem;

namespace {

char foldCase(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

bool equalIgnoringCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (foldCase(a[i]) != foldCase(b[i])) return false;
    return true;
}

bool isRegularFile(const fs::path& path) {
    std::error_code error;
    return fs::is_regular_file(path, error);
}

bool isDirectory(const fs::path& path) {
    std::error_code error;
    return fs::is_directory(path, error);
}

std::vector<std::string> splitComponents(std::string_view path) {
    std::vector<std::string> components;
    size_t start = 0;
    while (start <= path.size()) {
        size_t end = path.find('/', start);
        if (end == std::string_view::npos) end = path.size();
        if (end > start) components.emplace_back(path.substr(start, end - start));
        start = end + 1;
    }
    return components;
}

// The entry of folder whose name equals wanted: exactly if present, otherwise regardless of
// case (the first such name in sorted order, so the choice does not depend on the file
// system's listing order). Empty when there is none.
std::string findEntry(const fs::path& folder, const std::string& wanted) {
    if (wanted == "." || wanted == "..") return wanted;
    std::error_code error;
    if (fs::exists(folder / wanted, error)) return wanted;
    std::vector<std::string> matches;
    for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
        std::string name = it->path().filename().string();
        if (equalIgnoringCase(name, wanted)) matches.push_back(std::move(name));
    }
    if (matches.empty()) return {};
    return *std::min_element(matches.begin(), matches.end());
}

// Walks components from start, matching each regardless of case. Empty when one is missing
// or the result is not a regular file.
std::string matchComponents(const fs::path& start, const std::vector<std::string>& components,
                            size_t first) {
    if (first >= components.size()) return {};
    fs::path current = start;
    for (size_t i = first; i < components.size(); ++i) {
        if (i > first && !isDirectory(current)) return {};
        std::string entry = findEntry(current.empty() ? fs::path(".") : current, components[i]);
        if (entry.empty()) return {};
        current = current.empty() ? fs::path(entry) : current / entry;
    }
    return isRegularFile(current) ? current.string() : std::string();
}

// Length of a drive or volume prefix ("C:", "DH1:", "E:") at the start of a path: the
// characters up to and including the first colon, when no slash comes before it.
size_t volumePrefixLength(std::string_view path) {
    size_t colon = path.find(':');
    if (colon == std::string_view::npos || colon == 0) return 0;
    if (path.substr(0, colon).find('/') != std::string_view::npos) return 0;
    return colon + 1;
}

}  // namespace

std::string normalizeSlashes(std::string_view written) {
    std::string path(written);
    std::replace(path.begin(), path.end(), '\\', '/');
    return path;
}

namespace {

ReadLog* activeLog = nullptr;

// The path a look-up is about, absolute: the file found, or where the path as written points.
void noteLookUp(std::string_view written, std::string_view base, const std::string& found) {
    if (!activeLog || written.empty()) return;
    fs::path path = found.empty() ? fs::path(base) / normalizeSlashes(written) : fs::path(found);
    std::error_code error;
    fs::path absolute = fs::absolute(path, error);
    activeLog->note((error ? path : absolute).lexically_normal().string());
}

std::string resolveQuietly(std::string_view written, std::string_view base);

}  // namespace

ReadLog::ReadLog() : previous_(activeLog) { activeLog = this; }

ReadLog::~ReadLog() { activeLog = previous_; }

void ReadLog::note(const std::string& path) {
    if (std::find(paths_.begin(), paths_.end(), path) == paths_.end()) paths_.push_back(path);
}

std::string resolvePath(std::string_view written, std::string_view base) {
    std::string found = resolveQuietly(written, base);
    noteLookUp(written, base, found);
    return found;
}

namespace {

std::string resolveQuietly(std::string_view written, std::string_view base) {
    if (written.empty()) return {};
    const std::string path = normalizeSlashes(written);
    const fs::path basePath(base);
    const bool absolute = !path.empty() && path[0] == '/';

    const fs::path asWritten = absolute || basePath.empty() ? fs::path(path) : basePath / path;
    if (isRegularFile(asWritten)) return asWritten.string();

    const std::vector<std::string> components = splitComponents(path);
    if (absolute) {
        std::string found = matchComponents(fs::path("/"), components, 0);
        if (!found.empty()) return found;
    }

    const size_t volume = volumePrefixLength(path);
    const bool rootedByTool = volume > 0 || (!written.empty() && written[0] == '\\');
    if (volume == 0 && !absolute) {
        std::string found = matchComponents(basePath, components, 0);
        if (!found.empty()) return found;
    }
    if (!rootedByTool) return {};

    // Tails below the base folder, shortest first. With a volume the first component holds
    // the volume name and may hold a file name after it ("DH1:shadow"), so it is split there.
    std::vector<std::string> tailComponents =
        splitComponents(std::string_view(path).substr(volume));
    for (size_t count = 1; count <= tailComponents.size(); ++count) {
        std::string found =
            matchComponents(basePath, tailComponents, tailComponents.size() - count);
        if (!found.empty()) return found;
    }
    return {};
}

}  // namespace

std::FILE* openAsset(std::string_view written, std::string_view base) {
    const std::string resolved = resolvePath(written, base);
    if (resolved.empty()) return nullptr;
    return std::fopen(resolved.c_str(), "rb");
}

bool readWholeFile(std::string_view written, std::vector<std::uint8_t>& bytes,
                   std::string_view base, std::string* resolved) {
    const std::string path = resolvePath(written, base);
    if (path.empty()) return false;
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (!file) return false;
    bytes.clear();
    std::uint8_t chunk[65536];
    bool ok = true;
    for (;;) {
        size_t got = std::fread(chunk, 1, sizeof chunk, file);
        bytes.insert(bytes.end(), chunk, chunk + got);
        if (got < sizeof chunk) {
            ok = std::ferror(file) == 0;
            break;
        }
    }
    std::fclose(file);
    if (ok && resolved) *resolved = path;
    return ok;
}

}  // namespace files
