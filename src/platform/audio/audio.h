// The music library: tracker modules (XM, MOD, S3M, IT, through libopenmpt) and sampled
// streams (WAV, OGG, FLAC, MP3, through libsndfile), mixed into one output of 44 100 Hz,
// 16-bit stereo.
//
// The output is an SDL2 audio device. When no audio device can be opened the music plays
// silently: one line on stderr says so, once, and every call still succeeds. In offline mode
// no device is opened at all and the music advances only through renderMusic, which gives a
// capture exactly the samples a listener would hear, frame for frame.
//
// Handles are process-wide; 0 means none. Nothing is freed before shutdown().
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace audio {

using Handle = uint32_t;

constexpr int kOutputRate = 44100;
constexpr int kOutputChannels = 2;
// Bytes of one output frame: two 16-bit samples.
constexpr int kBytesPerFrame = 4;

// The version of this library's interface; callers check it against the one they were
// built for.
constexpr uint32_t kVersion = 0x00080000;
uint32_t version();

// Offline mode: call before init. No device is opened; see renderMusic.
void setOffline(bool offline);

// Opens the output at `frequency` (only kOutputRate is accepted). Calling it again after a
// success changes nothing and succeeds.
bool init(int frequency);
// Starts the output running (channels still play only once told to).
bool start();

// Loads a module from its file's bytes. 0 when the bytes are not a module; *reason says why.
Handle loadModule(const std::vector<uint8_t>& bytes, std::string* reason);
// Makes a stream of a sound file's bytes. 0 when they cannot be decoded; *reason says why.
Handle createStream(std::vector<uint8_t> bytes, std::string* reason);

// Starts a module from its beginning; it then follows its own loops forever.
bool playModule(Handle module);
// Moves a module to an output frame (1/44 100 s) from its beginning, as near as the module
// allows.
bool seekModule(Handle module, uint64_t frame);
// Moves a stream to a byte position in its 44 100 Hz 16-bit stereo output (4 bytes a frame).
bool setPosition(Handle stream, uint64_t bytePosition);
// Starts a stream from its current position; it stops at its end.
bool playStream(Handle stream);

// Stops a module or stream where it is; play or seek it to start again.
void stop(Handle channel);
// Frees a channel; its handle then names nothing (other handles keep their channels).
void release(Handle channel);
// The output frame a channel is at: where it was last put, plus what has been mixed since.
uint64_t framePosition(Handle channel);

// Pauses or resumes the whole output: while paused the mix is silence and no channel moves.
void setPaused(bool paused);
bool paused();

// Mixes the next `frames` frames of every playing channel into out (frames x 2 samples,
// left then right) and moves them on. The audio device's callback goes through here; in
// offline mode the caller does.
void renderMusic(int16_t* out, size_t frames);

// True when the music plays without an audio device (none could be opened).
bool silent();

// Closes the device and forgets every channel and mode (tests start afresh with it).
void shutdown();

}  // namespace audio
