// Reading the script text: the rules both passes share (words, line ends, blank runs) and a
// reader for command arguments that behaves like the formatted input of the C library: each
// argument may be preceded by any whitespace, line ends included, and after the first argument
// that is missing or does not parse nothing more is read, so the remaining fields keep their
// defaults. Names are read at any length.
//
// The script is NUL-terminated text whose lines end with a carriage return and a line feed.
// The end of a line is found by its carriage return; the character after it is passed over
// without being examined, except when the carriage return is the text's last character.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace script {

constexpr size_t kNoLineEnd = static_cast<size_t>(-1);

// Blank, tab, carriage return or line feed: the characters that separate words and lines.
bool isSeparator(char c);
// The first position at or after pos that is not a separator.
size_t skipSeparators(const char* text, size_t pos);
// Blank or tab only: the characters skipped between the arguments of a resource line.
size_t skipBlanks(const char* text, size_t pos);
// The position just after the word starting at pos (a run of non-separators).
size_t wordEnd(const char* text, size_t pos);
// The position of the next carriage return at or after pos, or kNoLineEnd when the text
// ends first.
size_t findLineEnd(const char* text, size_t pos);
// The start of the line following the carriage return at crPosition.
size_t nextLineStart(const char* text, size_t crPosition);
// Compares a word with a command keyword regardless of letter case.
bool sameWord(std::string_view word, std::string_view keyword);

// Reads the arguments of one timeline command, starting right after the command word.
//
// Beside reading, it notes the first trouble with the command's own line (the line the
// reader starts on), for the checker's messages; what is read does not depend on it.
class ArgumentReader {
public:
    ArgumentReader(const char* text, size_t position);

    struct Trouble {
        // Missing: the argument was not on the command's line (the reader went on into later
        // lines, or the text ended). Unparsed: it was there but is not (wholly) of its type.
        enum class Kind { None, Missing, Unparsed } kind = Kind::None;
        int index = -1;          // the argument, counted from 0
        bool converted = false;  // Missing: a later line's word was read in its place
        std::string word;        // Unparsed: the word as written
    };

    // A word (a run of non-whitespace characters) after any whitespace.
    ArgumentReader& word(std::string& out);
    // A decimal integer; values beyond the 32-bit range are clamped.
    ArgumentReader& integer(int32_t& out);
    // A decimal number in the C library's forms.
    ArgumentReader& number(double& out);
    // A hexadecimal number, with or without a leading 0x.
    ArgumentReader& hex(uint32_t& out);

    // False once an argument was missing or did not parse.
    bool ok() const { return ok_; }
    // The number of arguments read so far.
    int converted() const { return converted_; }
    size_t position() const { return position_; }

    const Trouble& trouble() const { return trouble_; }
    // The first word left on the command's line after what was read (empty when only blanks
    // are left, or when the reader has gone past the line).
    std::string leftover() const;

private:
    void skipWhitespace();
    // Notes the trouble of an argument starting at start (after the whitespace) whose
    // reading ended at end (end == start: nothing could be read).
    void noteArgument(size_t start, size_t end, bool whole);
    size_t tokenEnd(size_t start) const;

    const char* text_;
    size_t position_;
    size_t lineEnd_;  // the command line's carriage return or line feed, or the text's end
    bool ok_ = true;
    int converted_ = 0;
    Trouble trouble_;
};

}  // namespace script
