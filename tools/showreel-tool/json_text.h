// Text for the JSON lines the tool prints. Names and paths come from old files byte for byte,
// often in Latin-1 (Windows-era modellers) rather than UTF-8; JSON must be UTF-8, so bytes
// that do not form UTF-8 are read as Latin-1 characters and written as UTF-8.
#pragma once

#include <string>

// text as a JSON string, quotes included: valid UTF-8 sequences are kept, every other byte
// from 0x80 up becomes the Latin-1 character of that code, control characters are escaped.
std::string jsonString(const std::string& text);
