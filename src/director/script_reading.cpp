/*
 * Splits script text into words, lines and typed arguments, working on positions in a
 * zero-terminated string. The free functions step over blanks, words and line ends and keep no
 * state. ArgumentReader reads a chain of values: each read moves the position on, and the first
 * that converts nothing turns the later ones into no-ops. Beside the values it keeps a note of the
 * first trouble, which does not influence the reading.
 */
#include "director/script_reading.h"

#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdlib>

namespace script {

bool isSeparator(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

size_t skipSeparators(const char* text, size_t pos) {
    while (text[pos] != '\0' && isSeparator(text[pos])) ++pos;
    return pos;
}

size_t skipBlanks(const char* text, size_t pos) {
    while (text[pos] == ' ' || text[pos] == '\t') ++pos;
    return pos;
}

size_t wordEnd(const char* text, size_t pos) {
    while (text[pos] != '\0' && !isSeparator(text[pos])) ++pos;
    return pos;
}

size_t findLineEnd(const char* text, size_t pos) {
    // Only a carriage return ends a line here; a line feed alone is passed over, so text without
    // carriage returns yields kNoLineEnd.
    while (text[pos] != '\0') {
        if (text[pos] == '\r') return pos;
        ++pos;
    }
    return kNoLineEnd;
}

size_t nextLineStart(const char* text, size_t crPosition) {
    size_t next = crPosition + 1;
    // The line feed is passed over unexamined, but never the text's terminator.
    if (text[next] != '\0') ++next;
    return next;
}

namespace {

// Whether a number's reading stopped where its word ends.
bool isArgumentEnd(char c) { return c == '\0' || std::isspace(static_cast<unsigned char>(c)); }

}  // namespace

bool sameWord(std::string_view word, std::string_view keyword) {
    // Equal lengths are required first, which keeps the index inside keyword and stops "loadpic"
    // from matching "loadpict".
    if (word.size() != keyword.size()) return false;
    for (size_t i = 0; i < word.size(); ++i) {
        unsigned char a = static_cast<unsigned char>(word[i]);
        unsigned char b = static_cast<unsigned char>(keyword[i]);
        if (std::tolower(a) != std::tolower(b)) return false;
    }
    return true;
}

// The end of the starting line is fixed here, at a carriage return or a line feed. Reads do not
// stop at it; it serves to tell which arguments came from a later line.
ArgumentReader::ArgumentReader(const char* text, size_t position)
    : text_(text), position_(position), lineEnd_(position) {
    while (text_[lineEnd_] != '\0' && text_[lineEnd_] != '\r' && text_[lineEnd_] != '\n') ++lineEnd_;
}

// Line ends count as whitespace, so an argument missing on its own line is taken from the next
// one.
void ArgumentReader::skipWhitespace() {
    while (text_[position_] != '\0' && std::isspace(static_cast<unsigned char>(text_[position_])))
        ++position_;
}

size_t ArgumentReader::tokenEnd(size_t start) const {
    size_t end = start;
    while (text_[end] != '\0' && !std::isspace(static_cast<unsigned char>(text_[end]))) ++end;
    return end;
}

void ArgumentReader::noteArgument(size_t start, size_t end, bool whole) {
    // The first trouble stays. Since this runs before converted_ is raised, index is the 0-based
    // number of the argument being read.
    if (trouble_.kind != Trouble::Kind::None) return;
    if (start >= lineEnd_) {
        trouble_.kind = Trouble::Kind::Missing;
        trouble_.index = converted_;
        // True when a value was found all the same, beyond the end of the line.
        trouble_.converted = end > start;
    } else if (end == start || !whole) {
        trouble_.kind = Trouble::Kind::Unparsed;
        trouble_.index = converted_;
        trouble_.word.assign(text_ + start, tokenEnd(start) - start);
    }
}

// Gives just the first unread word of the starting line, and nothing once reading has gone past
// that line.
std::string ArgumentReader::leftover() const {
    if (position_ >= lineEnd_) return {};
    size_t start = position_;
    while (start < lineEnd_ && std::isspace(static_cast<unsigned char>(text_[start]))) ++start;
    if (start >= lineEnd_) return {};
    return std::string(text_ + start, tokenEnd(start) - start);
}

ArgumentReader& ArgumentReader::word(std::string& out) {
    if (!ok_) return *this;
    skipWhitespace();
    size_t start = position_;
    while (text_[position_] != '\0' && !std::isspace(static_cast<unsigned char>(text_[position_])))
        ++position_;
    noteArgument(start, position_, true);
    // Nothing but the end of the text makes a word fail; out then keeps its earlier value.
    if (position_ == start) {
        ok_ = false;
        return *this;
    }
    out.assign(text_ + start, position_ - start);
    ++converted_;
    return *this;
}

ArgumentReader& ArgumentReader::integer(int32_t& out) {
    if (!ok_) return *this;
    skipWhitespace();
    const char* begin = text_ + position_;
    char* end = nullptr;
    errno = 0;
    long long value = std::strtoll(begin, &end, 10);
    // A number with a tail is noted but still used: "7.5" stores 7 and leaves ".5" as the start of
    // the next argument.
    noteArgument(position_, position_ + static_cast<size_t>(end - begin), isArgumentEnd(*end));
    if (end == begin) {
        ok_ = false;
        return *this;
    }
    // Values outside 32 bits are held at the nearest limit, so 99999999999 becomes 2147483647.
    if (value > INT32_MAX) value = INT32_MAX;
    if (value < INT32_MIN) value = INT32_MIN;
    out = static_cast<int32_t>(value);
    position_ += static_cast<size_t>(end - begin);
    ++converted_;
    return *this;
}

ArgumentReader& ArgumentReader::number(double& out) {
    if (!ok_) return *this;
    skipWhitespace();
    const char* begin = text_ + position_;
    char* end = nullptr;
    double value = std::strtod(begin, &end);
    noteArgument(position_, position_ + static_cast<size_t>(end - begin), isArgumentEnd(*end));
    // On failure out is untouched, so a value the caller set beforehand remains as the default for
    // this argument.
    if (end == begin) {
        ok_ = false;
        return *this;
    }
    out = value;
    position_ += static_cast<size_t>(end - begin);
    ++converted_;
    return *this;
}

ArgumentReader& ArgumentReader::hex(uint32_t& out) {
    if (!ok_) return *this;
    skipWhitespace();
    const char* begin = text_ + position_;
    char* end = nullptr;
    unsigned long long value = std::strtoull(begin, &end, 16);
    noteArgument(position_, position_ + static_cast<size_t>(end - begin), isArgumentEnd(*end));
    if (end == begin) {
        ok_ = false;
        return *this;
    }
    // Unlike integer, this keeps the low 32 bits instead of clamping: 1FF0000FF becomes FF0000FF.
    // A leading 0x is accepted by strtoull in base 16.
    out = static_cast<uint32_t>(value);
    position_ += static_cast<size_t>(end - begin);
    ++converted_;
    return *this;
}

}  // namespace script
