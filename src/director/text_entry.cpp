/*
 * Fills a text record from a file; the old text is replaced only once the whole file is read.
 */
#include "director/text_entry.h"

#include <cstdint>
#include <vector>

#include "platform/files/files.h"

bool TextEntry::load(const std::string& path) {
    std::vector<std::uint8_t> bytes;
    if (!files::readWholeFile(path, bytes)) {
        lastError = "file not found or unreadable";
        return false;
    }
    text.assign(bytes.begin(), bytes.end());
    lastError.clear();
    return true;
}
