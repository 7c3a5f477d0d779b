// The messages a window delivers to the main loop: destroy (the window was closed, or the
// process got SIGINT or SIGTERM), paint, cursor and key down. Everything else the window
// system reports is swallowed before it gets here.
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
    Other,
};

struct Message {
    MessageKind kind = MessageKind::Paint;
    Key key = Key::Other;  // for KeyDown
};

// A queue of waiting messages, polled without blocking.
class MessageSource {
public:
    virtual ~MessageSource() = default;
    // Takes the next waiting message into *message; false when none is waiting.
    virtual bool peekMessage(Message* message) = 0;
};

}  // namespace windowing
