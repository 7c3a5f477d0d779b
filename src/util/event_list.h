// Ordered lists of timeline events and registry items, walked by increasing index.
//
// Items are appended and never removed, so an item keeps its index for good. The list
// remembers where the last walk stopped: asking for the next index costs one link, asking
// for an earlier one restarts from the head. The list owns nothing; the Demo owns the items.
// The overlay's key maps are list items too.
#pragma once

#include <cstring>

#include "util/intrusive_list.h"

class TimelineEvent {
public:
    virtual ~TimelineEvent() = default;
    // The item's registry name, or null for items that have none.
    virtual const char* name() const { return nullptr; }

    TimelineEvent* next = nullptr;
    // The script line the item was read from (1-based); 0 for items not read from a script.
    int scriptLine = 0;
};

class EventList : public IntrusiveList<TimelineEvent> {
public:
    TimelineEvent* cursor = nullptr;
    int cursorIndex = 0;

    // The item at index, or null outside 0..count-1 (the cursor is then left alone).
    TimelineEvent* at(int index) {
        if (index < 0 || index >= count) return nullptr;
        if (index < cursorIndex || cursor == nullptr) {
            cursor = head;
            cursorIndex = 0;
        }
        while (cursorIndex < index) {
            cursor = cursor->next;
            ++cursorIndex;
        }
        return cursor;
    }

    // The first item whose name equals name byte for byte; items without a name never match.
    TimelineEvent* findByName(const char* wanted) const {
        if (!wanted) return nullptr;
        return findFirst([wanted](const TimelineEvent& item) {
            const char* itemName = item.name();
            return itemName && std::strcmp(itemName, wanted) == 0;
        });
    }
};
