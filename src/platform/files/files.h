// Asset paths: every file the show reads (scenes, objects, pictures, texts, key maps, music)
// is opened through this layer.
//
// Paths arrive as the script, a scene file or an object file writes them, often by a Windows
// or Amiga tool: backslashes, letters in any case, drive letters or volume names. A path is
// resolved in this order, relative to the base folder (the working folder when base is empty):
//   1. backslashes become slashes; the path as written is used when it exists;
//   2. otherwise it is matched one component at a time, each component regardless of ASCII
//      letter case (an exact match wins; among case-folded matches the first in name order);
//   3. a path with a drive or volume ("C:\Users\...\pillar.lwo", "DH1:Renders/shadow") or
//      one starting with a backslash is tried as its tails below the base folder, shortest
//      first ("pillar.lwo", then "Objects/pillar.lwo", ...), each matched as in step 2.
// Nothing here keeps state; nothing throws.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

namespace files {

// The path as written with every backslash turned into a slash.
std::string normalizeSlashes(std::string_view written);

// Notes every path the files layer looks up while it exists (as absolute paths: the file
// found, or where the path as written points when none is), so that a preview can watch the
// files a show was loaded from, and those it looked for in vain. One log listens at a time:
// a newer one takes over until it ends. Loading happens on one thread.
class ReadLog {
public:
    ReadLog();
    ~ReadLog();
    ReadLog(const ReadLog&) = delete;
    ReadLog& operator=(const ReadLog&) = delete;

    // In the order first looked up, each once.
    const std::vector<std::string>& paths() const { return paths_; }
    void note(const std::string& path);

private:
    ReadLog* previous_;
    std::vector<std::string> paths_;
};

// The existing regular file the written path names, or an empty string when none is found.
// `base` is the folder relative paths start from; empty means the working folder.
std::string resolvePath(std::string_view written, std::string_view base = {});

// Opens the file the written path names (resolved as above) in binary read mode, or returns
// null. The caller closes it with std::fclose.
std::FILE* openAsset(std::string_view written, std::string_view base = {});

// Reads the whole file the written path names into bytes (replacing its contents). False
// when no such file exists or it cannot be read; *resolved, when given, receives the path
// that was opened.
bool readWholeFile(std::string_view written, std::vector<std::uint8_t>& bytes,
                   std::string_view base = {}, std::string* resolved = nullptr);

}  // namespace files
