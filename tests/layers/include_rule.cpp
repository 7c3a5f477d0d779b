// The include rule of src/: reads the folder table of the README's Layout section (which
// folder may include which) and every `#include "..."` under the source folder, and prints
// one line per include that crosses the rule, as FILE:LINE: message. Also fails when the
// table names a cycle, or when a source folder or an included folder has no row.
//
// Usage: include_rule SOURCE_DIR README
// Exit code: 0 when everything keeps the rule, 1 otherwise, 2 on a usage error.
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

using Table = std::map<std::string, std::set<std::string>>;

// The words between backticks in text, in order.
std::vector<std::string> quotedWords(const std::string& text) {
    std::vector<std::string> words;
    size_t at = 0;
    while ((at = text.find('`', at)) != std::string::npos) {
        const size_t end = text.find('`', at + 1);
        if (end == std::string::npos) break;
        words.push_back(text.substr(at + 1, end - at - 1));
        at = end + 1;
    }
    return words;
}

std::vector<std::string> cells(const std::string& row) {
    std::vector<std::string> out;
    size_t at = row.find('|');
    while (at != std::string::npos) {
        const size_t next = row.find('|', at + 1);
        if (next == std::string::npos) break;
        out.push_back(row.substr(at + 1, next - at - 1));
        at = next;
    }
    return out;
}

// Rows "| `folder` | what it holds | `a`, `b` |" of the table under "## Layout".
bool readTable(const std::string& readme, Table& table) {
    std::ifstream in(readme);
    if (!in) return false;
    std::string line;
    bool inLayout = false;
    while (std::getline(in, line)) {
        if (line.rfind("## ", 0) == 0) inLayout = line == "## Layout";
        if (!inLayout || line.rfind("| `", 0) != 0) continue;
        const std::vector<std::string> row = cells(line);
        if (row.size() < 3) continue;
        const std::vector<std::string> folder = quotedWords(row.front());
        if (folder.size() != 1) continue;
        const std::vector<std::string> allowed = quotedWords(row.back());
        table[folder.front()].insert(allowed.begin(), allowed.end());
    }
    return !table.empty();
}

// The table's folder that holds path (the longest row name that is a folder prefix of it).
std::string folderOf(const Table& table, const std::string& path) {
    std::string best;
    for (const auto& [folder, allowed] : table)
        if (path.rfind(folder + "/", 0) == 0 && folder.size() > best.size()) best = folder;
    return best;
}

// Every cycle of the table, each once, as "a -> b -> a".
std::vector<std::string> cycles(const Table& table) {
    std::vector<std::string> found;
    std::map<std::string, int> state;  // 0 unseen, 1 on the path, 2 done
    std::vector<std::string> path;
    std::function<void(const std::string&)> visit = [&](const std::string& folder) {
        state[folder] = 1;
        path.push_back(folder);
        const auto row = table.find(folder);
        if (row != table.end()) {
            for (const std::string& next : row->second) {
                if (next == folder) continue;
                if (state[next] == 1) {
                    std::string text;
                    bool on = false;
                    for (const std::string& step : path) {
                        on = on || step == next;
                        if (on) text += step + " -> ";
                    }
                    found.push_back(text + next);
                } else if (state[next] == 0) {
                    visit(next);
                }
            }
        }
        path.pop_back();
        state[folder] = 2;
    };
    for (const auto& [folder, allowed] : table)
        if (state[folder] == 0) visit(folder);
    return found;
}

// The quoted name of a line `#include "name"`, or empty.
std::string includedName(const std::string& line) {
    size_t at = line.find_first_not_of(" \t");
    if (at == std::string::npos || line.compare(at, 8, "#include") != 0) return {};
    const size_t open = line.find('"', at + 8);
    if (open == std::string::npos) return {};
    const size_t close = line.find('"', open + 1);
    if (close == std::string::npos) return {};
    return line.substr(open + 1, close - open - 1);
}

bool isSource(const fs::path& path) {
    const std::string extension = path.extension().string();
    return extension == ".h" || extension == ".cpp";
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: include_rule SOURCE_DIR README\n");
        return 2;
    }
    const fs::path sourceDir = argv[1];
    Table table;
    if (!readTable(argv[2], table)) {
        std::fprintf(stderr, "%s: no folder table under \"## Layout\"\n", argv[2]);
        return 1;
    }
    int problems = 0;
    for (const std::string& cycle : cycles(table)) {
        std::printf("%s: the table has a cycle: %s\n", argv[2], cycle.c_str());
        ++problems;
    }

    std::vector<fs::path> files;
    for (const auto& entry : fs::recursive_directory_iterator(sourceDir))
        if (entry.is_regular_file() && isSource(entry.path())) files.push_back(entry.path());
    std::sort(files.begin(), files.end());

    const std::string shownRoot = sourceDir.filename().string();
    for (const fs::path& file : files) {
        const std::string relative = fs::relative(file, sourceDir).generic_string();
        const std::string shown = shownRoot + "/" + relative;
        const std::string from = folderOf(table, relative);
        std::ifstream in(file);
        std::string line;
        int number = 0;
        bool reported = false;
        while (std::getline(in, line)) {
            ++number;
            if (from.empty() && !reported) {
                std::printf("%s:1: its folder has no row in the table\n", shown.c_str());
                reported = true;
                ++problems;
            }
            const std::string name = includedName(line);
            if (name.empty() || from.empty()) continue;
            const std::string to = folderOf(table, name);
            if (to.empty()) {
                // A name without a folder is a neighbour in the same folder; otherwise the
                // folder must have a row.
                if (name.find('/') == std::string::npos) continue;
                std::printf("%s:%d: \"%s\" is in no folder of the table\n", shown.c_str(), number, name.c_str());
                ++problems;
                continue;
            }
            if (to == from || table.at(from).count(to)) continue;
            std::printf("%s:%d: %s may not include %s (\"%s\")\n", shown.c_str(), number, from.c_str(),
                        to.c_str(), name.c_str());
            ++problems;
        }
    }
    if (problems) std::printf("%d problem%s with the rule of the Layout table\n", problems, problems == 1 ? "" : "s");
    return problems ? 1 : 0;
}
