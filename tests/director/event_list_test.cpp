/*
 * Checks the linked list that timeline items live in: lookup by index through a cursor kept
 * between calls, appending, and lookup by name. The tests own the items themselves, so these must
 * outlive their use through the list.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "util/event_list.h"
#include "director/text_entry.h"
#include "director/timeline_events.h"

namespace {

// A list of n unnamed events, owned by the fixture.
struct Numbered {
    std::vector<std::unique_ptr<FadeEvent>> items;
    EventList list;

    explicit Numbered(int n) {
        for (int i = 0; i < n; ++i) {
            items.push_back(std::make_unique<FadeEvent>());
            items.back()->start = i;
            list.append(items.back().get());
        }
    }
    int startAt(int index) {
        auto* event = static_cast<FadeEvent*>(list.at(index));
        // Starts run from 0 to n - 1, so -100 cannot be mistaken for one: a failed lookup gives a
        // wrong number, not a null dereference.
        return event ? event->start : -100;
    }
};

TEST(EventList, AtOutsideTheListIsNullAndKeepsTheCursor) {
    EventList empty;
    EXPECT_EQ(empty.at(0), nullptr);

    Numbered numbered(4);
    EXPECT_EQ(numbered.startAt(2), 2);
    // 4 is one past the last index. Neither this lookup nor the one at -1 may move the cursor from
    // 2.
    EXPECT_EQ(numbered.list.at(4), nullptr);
    EXPECT_EQ(numbered.list.at(-1), nullptr);
    EXPECT_EQ(numbered.list.cursorIndex, 2);
    EXPECT_EQ(numbered.startAt(3), 3);
}

TEST(EventList, WalksForwardAndRestartsForAnEarlierIndex) {
    Numbered numbered(8);
    for (int i = 0; i < 8; ++i) EXPECT_EQ(numbered.startAt(i), i);
    EXPECT_EQ(numbered.startAt(5), 5);
    // 3 lies behind the cursor, which the lookup before left at 5.
    EXPECT_EQ(numbered.startAt(3), 3);
    EXPECT_EQ(numbered.list.cursorIndex, 3);
    EXPECT_EQ(numbered.startAt(5), 5);
    EXPECT_EQ(numbered.startAt(0), 0);
}

TEST(EventList, AppendLinksInOrderAndEndsTheChain) {
    Numbered numbered(3);
    EXPECT_EQ(numbered.list.count, 3);
    EXPECT_EQ(numbered.list.head, numbered.items[0].get());
    EXPECT_EQ(numbered.list.tail, numbered.items[2].get());
    EXPECT_EQ(numbered.items[2]->next, nullptr);
}

TEST(EventList, FindByNameSkipsUnnamedItemsAndReturnsTheFirstMatch) {
    Numbered unnamed(3);
    EXPECT_EQ(unnamed.list.findByName(""), nullptr);
    EXPECT_EQ(unnamed.list.findByName("skrol"), nullptr);

    TextEntry first("greeting"), other("other"), second("greeting");
    first.text = "first";
    second.text = "second";
    EventList texts;
    texts.append(&other);
    texts.append(&first);
    texts.append(&second);
    auto* found = static_cast<TextEntry*>(texts.findByName("greeting"));
    ASSERT_NE(found, nullptr);
    // Both entries are named "greeting"; only their texts tell which was found.
    EXPECT_EQ(found->text, "first");
    // Letter case counts in names.
    EXPECT_EQ(texts.findByName("Greeting"), nullptr);
}

}  // namespace
