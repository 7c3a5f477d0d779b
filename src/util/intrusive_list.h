// A singly linked list threaded through its items' own `next` pointer: items are appended
// and never removed, so an item keeps its index for good. The list owns nothing.
#pragma once

#include <cstdint>

template <typename Item>
class IntrusiveList {
public:
    Item* head = nullptr;
    Item* tail = nullptr;
    int32_t count = 0;

    // Links item after tail (its next becomes null).
    void append(Item* item) {
        item->next = nullptr;
        if (tail)
            tail->next = item;
        else
            head = item;
        tail = item;
        ++count;
    }

    int32_t size() const { return count; }

    // The first item for which matches(item) is true, or null.
    template <typename Match>
    Item* findFirst(Match matches) const {
        for (Item* item = head; item; item = item->next)
            if (matches(*item)) return item;
        return nullptr;
    }

    // The item at index in append order, or null outside 0..count-1.
    Item* at(int32_t index) const {
        if (index < 0 || index >= count) return nullptr;
        Item* item = head;
        for (int32_t i = 0; i < index; ++i) item = item->next;
        return item;
    }
};
