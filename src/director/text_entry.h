// A registered text: the whole contents of a text file (or a built-in text) under a name, so
// that timeline texts can show it by name.
#pragma once

#include <string>

#include "util/event_list.h"

class TextEntry : public TimelineEvent {
public:
    TextEntry() = default;
    explicit TextEntry(std::string entryName) : entryName(std::move(entryName)) {}

    const char* name() const override { return entryName.c_str(); }

    // Reads the whole file byte for byte (no line-end translation) into `text`. False when
    // the file cannot be read; `lastError` then says why.
    bool load(const std::string& path);

    std::string text;
    std::string entryName;
    std::string lastError;
};
