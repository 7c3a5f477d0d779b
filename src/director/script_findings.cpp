/*
 * Collects what is noticed about a script, turns text positions into line numbers and suggests
 * near spellings. Findings are kept in the order they arrive, next to a set of line and key pairs
 * that filters repeats; sorting by line works on a copy, so the arrival order survives. Line
 * numbers come from a table of line starts built once per text and then searched.
 */
#include "director/script_findings.h"

#include <algorithm>
#include <cctype>

void ScriptFindings::add(ScriptFinding::Severity severity, ScriptFinding::Kind kind, int line,
                         std::string message, std::string_view key) {
    // The limit is tested before the set is touched, so the set of seen keys stops growing as
    // well.
    if (findings_.size() >= kMostFindings) return;
    // The identity is copied out here because message is moved into the finding below. Severity
    // and kind are not part of it.
    std::string identity(key.empty() ? std::string_view(message) : key);
    if (!seen_.emplace(line, std::move(identity)).second) return;
    findings_.push_back({severity, kind, line, std::move(message)});
}

void ScriptFindings::clear() {
    findings_.clear();
    seen_.clear();
}

std::vector<ScriptFinding> ScriptFindings::byLine() const {
    std::vector<ScriptFinding> sorted = findings_;
    std::stable_sort(sorted.begin(), sorted.end(),
                     [](const ScriptFinding& a, const ScriptFinding& b) { return a.line < b.line; });
    return sorted;
}

bool ScriptFindings::hasErrors() const { return firstError() != nullptr; }

bool ScriptFindings::hasWarnings() const {
    return std::any_of(findings_.begin(), findings_.end(), [](const ScriptFinding& f) {
        return f.severity == ScriptFinding::Severity::Warning;
    });
}

const ScriptFinding* ScriptFindings::firstError() const {
    for (const ScriptFinding& finding : findings_)
        if (finding.severity == ScriptFinding::Severity::Error) return &finding;
    return nullptr;
}

std::string formatFinding(const std::string& file, const ScriptFinding& finding) {
    std::string text = file;
    if (finding.line > 0) text += ":" + std::to_string(finding.line);
    text += finding.severity == ScriptFinding::Severity::Error ? ": error: " : ": warning: ";
    return text + finding.message;
}

ScriptLines::ScriptLines(std::string_view text) {
    for (size_t i = 0; i < text.size(); ++i) {
        // In a CR LF pair the carriage return is passed over and the line feed counts, so "a\r\nb"
        // has its starts at 0 and 3, one break and not two.
        if (text[i] == '\n' || (text[i] == '\r' && (i + 1 >= text.size() || text[i + 1] != '\n')))
            lineStarts_.push_back(i + 1);
    }
}

int ScriptLines::lineAt(size_t position) const {
    // The number of starts at or before position is the 1-based line: with starts 0 and 3,
    // position 2 gives 1 and position 3 gives 2.
    auto after = std::upper_bound(lineStarts_.begin(), lineStarts_.end(), position);
    return static_cast<int>(after - lineStarts_.begin());
}

namespace {

size_t editDistance(std::string_view a, std::string_view b) {
    std::vector<size_t> row(b.size() + 1);
    for (size_t j = 0; j <= b.size(); ++j) row[j] = j;
    for (size_t i = 1; i <= a.size(); ++i) {
        size_t diagonal = row[0];
        row[0] = i;
        for (size_t j = 1; j <= b.size(); ++j) {
            const size_t above = row[j];
            const bool same = std::tolower(static_cast<unsigned char>(a[i - 1])) ==
                              std::tolower(static_cast<unsigned char>(b[j - 1]));
            // One row serves the whole table: row[j] still holds the value from above, row[j - 1]
            // is already the new one to the left, and diagonal keeps what that cell held before.
            row[j] = std::min({row[j] + 1, row[j - 1] + 1, diagonal + (same ? 0 : 1)});
            diagonal = above;
        }
    }
    return row[b.size()];
}

}  // namespace

std::string nearestWord(std::string_view word, const std::vector<std::string>& candidates) {
    const size_t limit = word.size() <= 3 ? 1 : std::max<size_t>(2, word.size() / 3);
    std::string best;
    size_t bestDistance = limit + 1;
    for (const std::string& candidate : candidates) {
        // The distance is at least the difference in length.
        const size_t longer = std::max(word.size(), candidate.size()), shorter = std::min(word.size(), candidate.size());
        if (longer - shorter >= bestDistance) continue;
        const size_t distance = editDistance(word, candidate);
        // Strictly less, so the earlier candidate wins a tie. Starting from limit + 1 lets a
        // distance equal to the limit pass: 3 for a word of nine letters.
        if (distance < bestDistance) {
            best = candidate;
            bestDistance = distance;
        }
    }
    return best;
}
