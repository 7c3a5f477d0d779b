/*
 * Joins the program's arguments into one text and tests whether it asks for a window; two
 * arguments never match, because the joining blank counts.
 */
#include "stage/display_settings.h"

#include <cctype>

bool commandLineSelectsWindow(std::string_view commandLine) {
    constexpr std::string_view kWord = "window";
    if (commandLine.size() != kWord.size()) return false;
    for (size_t i = 0; i < kWord.size(); ++i) {
        // tolower is undefined for negative values other than EOF, hence the unsigned char.
        const auto c = static_cast<unsigned char>(commandLine[i]);
        if (std::tolower(c) != kWord[i]) return false;
    }
    return true;
}

std::string commandLineText(int argc, const char* const* argv) {
    std::string text;
    for (int i = 1; i < argc; ++i) {
        if (i > 1) text += ' ';
        text += argv[i];
    }
    return text;
}
