// The messages a window delivers to the main loop: destroy (the window was closed, or the
// process got SIGINT or SIGTERM), paint, cursor and key down. Everything else the window
// system reports is swallowed before it gets here. Key downs name the keys the player and
// the preview's transport use, with the Shift and Ctrl modifiers held.
#pragma once

namespace windowing {

enum class MessageKind {
    Destroy,
    Paint,
    SetCursor,
    KeyDown,
};

enum class Key {
    Escape,
    Space,
    Left,
    Right,
    Home,
    T,
    Other,
};

// Modifier bits of a key down.
constexpr unsigned kShift = 1;
constexpr unsigned kCtrl = 2;

struct Message {
    MessageKind kind = MessageKind::Paint;
    Key key = Key::Other;    // for KeyDown
    unsigned modifiers = 0;  // for KeyDown: kShift, kCtrl
};

// A queue of waiting messages, polled without blocking.
class MessageSource {
public:
    virtual ~MessageSource() = default;
    // Takes the next waiting message into *message; false when none is waiting.
    virtual bool peekMessage(Message* message) = 0;
};

}  // namespace windowing
