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

bool sameWord(std::string_view word, std::string_view keyword) {
    if (word.size() != keyword.size()) return false;
    for (size_t i = 0; i < word.size(); ++i) {
        unsigned char a = static_cast<unsigned char>(word[i]);
        unsigned char b = static_cast<unsigned char>(keyword[i]);
        if (std::tolower(a) != std::tolower(b)) return false;
    }
    return true;
}

void ArgumentReader::skipWhitespace() {
    while (text_[position_] != '\0' && std::isspace(static_cast<unsigned char>(text_[position_])))
        ++position_;
}

ArgumentReader& ArgumentReader::word(std::string& out) {
    if (!ok_) return *this;
    skipWhitespace();
    size_t start = position_;
    while (text_[position_] != '\0' && !std::isspace(static_cast<unsigned char>(text_[position_])))
        ++position_;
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
    if (end == begin) {
        ok_ = false;
        return *this;
    }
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
    if (end == begin) {
        ok_ = false;
        return *this;
    }
    out = static_cast<uint32_t>(value);
    position_ += static_cast<size_t>(end - begin);
    ++converted_;
    return *this;
}

}  // namespace script
