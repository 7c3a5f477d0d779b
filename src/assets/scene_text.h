// Word-by-word reading of a scene file's text. A word is a run of characters without white
// space; carriage returns and line feeds count as white space, so Unix, Windows and old Mac
// line ends all read alike. Nothing is read past the end of the text.
#pragma once

#include <cstdint>
#include <span>
#include <string>

class SceneText {
public:
    explicit SceneText(std::span<const uint8_t> text) : text_(text) {}

    // The next word, or false at the end of the text.
    bool nextWord(std::string& word);
    // Skips one character (the separator after a keyword), then returns the rest of the line
    // up to a carriage return or line feed, which is not part of it.
    std::string restOfLine();
    // Moves past the end of the current line.
    void skipLine();

    size_t position() const { return position_; }
    void seek(size_t position) { position_ = position; }
    size_t remaining() const { return text_.size() - position_; }

private:
    std::span<const uint8_t> text_;
    size_t position_ = 0;
};

// The number a whole word spells (decimal, with sign and exponent), or false.
bool parseNumber(const std::string& word, double& value);
