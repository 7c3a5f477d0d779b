// What the script passes notice about a script while reading it: files that do not load
// (errors), and lines that do not say what their writer probably meant (warnings). The
// passes go on exactly as they would without anyone listening; the findings only describe.
// The checker prints them all, the player only the names that do not resolve.
#pragma once

#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

struct ScriptFinding {
    enum class Severity { Error, Warning };
    enum class Kind {
        LoadFailure,      // a resource line whose file or name cannot be loaded
        Arguments,        // arguments missing, not parsing, or left over
        UnknownCommand,   // a first word that looks like a misspelt command
        UnresolvedName,   // a timeline line naming something no resource line loads
        Timing,           // an event that ends before it starts or starts after the exit
        Structure,        // repeat blocks that do not pair up
        DuplicateName,    // a second resource of the same name, never found by it
    };

    Severity severity = Severity::Warning;
    Kind kind = Kind::Arguments;
    int line = 0;  // 1-based; 0 for the script as a whole
    std::string message;
};

class ScriptFindings {
public:
    // More are not kept: a script cannot fill the memory with them.
    static constexpr size_t kMostFindings = 1000;

    // Records a finding once: a repeated block reads its lines again, so a second finding
    // with the same line and key (the message when no key is given) is dropped.
    void add(ScriptFinding::Severity severity, ScriptFinding::Kind kind, int line,
             std::string message, std::string_view key = {});
    void error(ScriptFinding::Kind kind, int line, std::string message, std::string_view key = {}) {
        add(ScriptFinding::Severity::Error, kind, line, std::move(message), key);
    }
    void warning(ScriptFinding::Kind kind, int line, std::string message, std::string_view key = {}) {
        add(ScriptFinding::Severity::Warning, kind, line, std::move(message), key);
    }

    void clear();
    // In the order they were found.
    const std::vector<ScriptFinding>& all() const { return findings_; }
    // By line, in the order found within a line.
    std::vector<ScriptFinding> byLine() const;
    bool hasErrors() const;
    bool hasWarnings() const;
    // The first error, or null.
    const ScriptFinding* firstError() const;

private:
    std::vector<ScriptFinding> findings_;
    std::set<std::pair<int, std::string>> seen_;
};

// "FILE:LINE: error: message" ("FILE: error: message" for line 0).
std::string formatFinding(const std::string& file, const ScriptFinding& finding);

// Line numbers of positions in a script text: lines end at a line feed, at a carriage return
// followed by a line feed, or at a carriage return alone.
class ScriptLines {
public:
    ScriptLines() = default;
    explicit ScriptLines(std::string_view text);
    // The 1-based line of the character at position.
    int lineAt(size_t position) const;

private:
    std::vector<size_t> lineStarts_{0};
};

// The candidate nearest to word by edit distance (letter case ignored), when it is near
// enough to be a likely misspelling: one edit for words of up to three letters, otherwise two
// or a third of the word's length, whichever is more. Empty when none is.
std::string nearestWord(std::string_view word, const std::vector<std::string>& candidates);
