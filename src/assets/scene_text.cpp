// Word reading of scene files.
#include "assets/scene_text.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>

namespace {
// The list is fixed and takes no account of locale; any other byte, including zero and those from
// 0x80 up, belongs to a word.
bool isBlank(uint8_t c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f'; }
bool isLineEnd(uint8_t c) { return c == '\r' || c == '\n'; }
}  // namespace

bool SceneText::nextWord(std::string& word) {
    while (position_ < text_.size() && isBlank(text_[position_])) ++position_;
    // At the end of the text, word keeps its previous contents.
    if (position_ >= text_.size()) return false;
    const size_t start = position_;
    while (position_ < text_.size() && !isBlank(text_[position_])) ++position_;
    word.assign(reinterpret_cast<const char*>(text_.data() + start), position_ - start);
    return true;
}

std::string SceneText::restOfLine() {
    // A line end is not skipped as the separator: a keyword directly before a bare line feed gives
    // an empty string, not the next line's text.
    if (position_ < text_.size() && !isLineEnd(text_[position_])) ++position_;
    const size_t start = position_;
    while (position_ < text_.size() && !isLineEnd(text_[position_])) ++position_;
    return std::string(reinterpret_cast<const char*>(text_.data() + start), position_ - start);
}

void SceneText::skipLine() {
    while (position_ < text_.size() && !isLineEnd(text_[position_])) ++position_;
    // Testing the carriage return first takes "\r\n" as one line end, while "\n\n" loses only its
    // first line feed, so a following empty line remains.
    if (position_ < text_.size() && text_[position_] == '\r') ++position_;
    if (position_ < text_.size() && text_[position_] == '\n') ++position_;
}

bool parseNumber(const std::string& word, double& value) {
    if (word.empty()) return false;
    const char* begin = word.c_str();
    char* end = nullptr;
    errno = 0;
    const double parsed = std::strtod(begin, &end);
    // The whole word must be used up, so "1.5x" fails; "1e999" overflows to infinity and fails
    // too. On failure value stays untouched.
    if (end != begin + word.size() || !std::isfinite(parsed)) return false;
    value = parsed;
    return true;
}
