/*
 * Mixes modules and streams into 16-bit samples, either for an SDL device that pulls them on its
 * own thread or for a caller of renderMusic. Channels live in one shared engine, and the public
 * functions reach them through handles under its mutex. setOffline has to come before init, and
 * start sets an opened device running. Playing, seeking and pausing just change what the next mix
 * reads, and shutdown returns the engine to its initial state.
 */
#include "platform/audio/audio.h"

#include <SDL.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <mutex>

#include "platform/audio/channel.h"

namespace audio {

namespace {

struct Engine {
    std::mutex mutex;  // guards everything below against the device's callback thread
    std::vector<std::unique_ptr<Channel>> channels;  // handle = index + 1
    bool offline = false;
    bool paused = false;
    bool initialised = false;
    bool silent = false;
    bool toldSilent = false;
    // Records how SDL audio was brought up, so that shutdown can undo it with the matching call.
    enum class Subsystem { None, Full, DriverOnly } subsystem = Subsystem::None;
    SDL_AudioDeviceID device = 0;
    // Scratch buffers kept between mixes to save allocations. The sum is 32-bit so that adding
    // channels does not overflow before clamping.
    std::vector<int32_t> sum;
    std::vector<int16_t> part;
};

// The callback thread may still run while static objects are destroyed at exit, so the
// engine lives until the process ends.
Engine& engine() {
    static Engine& instance = *new Engine;
    return instance;
}

// The caller must hold the mutex. All requested samples are written, with silence where no channel
// plays.
void mixLocked(Engine& e, int16_t* out, size_t frames) {
    const size_t samples = frames * kOutputChannels;
    e.sum.assign(samples, 0);
    e.part.resize(samples);
    for (auto& channel : e.channels) {
        // While paused, channels are not rendered, so their positions stand still.
        if (e.paused || !channel || !channel->playing) continue;
        // A channel may deliver fewer frames than asked. Only those are added and counted, and the
        // rest of its share stays silent.
        const size_t rendered = channel->render(e.part.data(), frames);
        channel->position += rendered;
        const size_t got = rendered * kOutputChannels;
        for (size_t i = 0; i < got; ++i) e.sum[i] += e.part[i];
    }
    // Loud passages are limited rather than wrapped: 30000 + 10000 gives 32767.
    for (size_t i = 0; i < samples; ++i)
        out[i] = static_cast<int16_t>(std::clamp<int32_t>(e.sum[i], -32768, 32767));
}

// SDL calls this on its audio thread with a length in bytes, and expects the whole buffer to be
// filled.
void SDLCALL fillOutput(void*, Uint8* stream, int length) {
    Engine& e = engine();
    std::lock_guard<std::mutex> lock(e.mutex);
    mixLocked(e, reinterpret_cast<int16_t*>(stream), static_cast<size_t>(length) / kBytesPerFrame);
}

SDL_AudioDeviceID openOutput() {
    SDL_AudioSpec wanted = {};
    wanted.freq = kOutputRate;
    wanted.format = AUDIO_S16SYS;
    wanted.channels = kOutputChannels;
    wanted.samples = 1024;
    wanted.callback = fillOutput;
    SDL_AudioSpec obtained = {};
    // The final 0 allows no change of format, so SDL converts for the hardware and the callback
    // can rely on the requested layout. A new device is paused until start runs; 0 means failure.
    return SDL_OpenAudioDevice(nullptr, 0, &wanted, &obtained, 0);
}

// The default device; failing that, SDL's dummy driver, which consumes the music in real
// time without a sound card. Without either the music simply does not advance.
void openDeviceLocked(Engine& e) {
    std::string why;
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) == 0) {
        e.subsystem = Engine::Subsystem::Full;
        // With no device listed, opening the default one only fails noisily (ALSA prints
        // several lines first), so it is not tried.
        why = "none found";
        // SDL returns -1 when it cannot list devices, and opening is still worth trying then; only
        // a definite zero skips it.
        if (SDL_GetNumAudioDevices(0) != 0) {
            e.device = openOutput();
            if (e.device) return;
            why = SDL_GetError();
        }
        // Closes just the audio driver so another can be started. The subsystem stays initialised
        // and is still recorded as Full for shutdown.
        SDL_AudioQuit();
    } else {
        why = SDL_GetError();
    }
    e.silent = true;
    if (!e.toldSilent) {
        std::fprintf(stderr, "showreel: no audio device (%s); the music plays silently\n", why.c_str());
        e.toldSilent = true;
    }
    if (SDL_AudioInit("dummy") == 0) {
        // A subsystem already counted as Full keeps that mark, since its initialisation still has
        // to be balanced.
        if (e.subsystem == Engine::Subsystem::None) e.subsystem = Engine::Subsystem::DriverOnly;
        e.device = openOutput();
    }
}

// Gives null for handle 0, for one past the end and for a released slot. The caller must hold the
// mutex.
Channel* channelOf(Engine& e, Handle handle) {
    if (handle == 0 || handle > e.channels.size()) return nullptr;
    return e.channels[handle - 1].get();
}

// A failed load arrives as null and yields handle 0. The first channel gets handle 1.
Handle addChannel(Engine& e, std::unique_ptr<Channel> channel) {
    if (!channel) return 0;
    e.channels.push_back(std::move(channel));
    return static_cast<Handle>(e.channels.size());
}

}  // namespace

uint32_t version() { return kVersion; }

void setOffline(bool offline) {
    Engine& e = engine();
    std::lock_guard<std::mutex> lock(e.mutex);
    // Ignored once initialised, because init has already decided whether to open a device.
    if (!e.initialised) e.offline = offline;
}

bool init(int frequency) {
    if (frequency != kOutputRate) return false;
    Engine& e = engine();
    std::lock_guard<std::mutex> lock(e.mutex);
    if (e.initialised) return true;
    e.initialised = true;
    if (!e.offline) openDeviceLocked(e);
    // Succeeds even without a device; silent() tells the difference.
    return true;
}

bool start() {
    Engine& e = engine();
    std::lock_guard<std::mutex> lock(e.mutex);
    if (!e.initialised) return false;
    if (e.device) SDL_PauseAudioDevice(e.device, 0);
    return true;
}

Handle loadModule(const std::vector<uint8_t>& bytes, std::string* reason) {
    // The channel is built before taking the lock, so a slow load does not hold up the audio
    // callback.
    auto channel = makeModuleChannel(bytes, reason);
    Engine& e = engine();
    std::lock_guard<std::mutex> lock(e.mutex);
    return addChannel(e, std::move(channel));
}

Handle createStream(std::vector<uint8_t> bytes, std::string* reason) {
    auto channel = makeStreamChannel(std::move(bytes), reason);
    Engine& e = engine();
    std::lock_guard<std::mutex> lock(e.mutex);
    return addChannel(e, std::move(channel));
}

bool playModule(Handle module) {
    Engine& e = engine();
    std::lock_guard<std::mutex> lock(e.mutex);
    Channel* channel = channelOf(e, module);
    if (!channel || !channel->isModule()) return false;
    // Starts from the beginning each time, unlike playStream, which continues from the current
    // position.
    channel->seekFrame(0);
    channel->position = 0;
    channel->playing = true;
    return true;
}

bool seekModule(Handle module, uint64_t frame) {
    Engine& e = engine();
    std::lock_guard<std::mutex> lock(e.mutex);
    Channel* channel = channelOf(e, module);
    if (!channel || !channel->isModule()) return false;
    channel->position = frame;
    return channel->seekFrame(frame);
}

bool setPosition(Handle stream, uint64_t bytePosition) {
    Engine& e = engine();
    std::lock_guard<std::mutex> lock(e.mutex);
    Channel* channel = channelOf(e, stream);
    if (!channel || channel->isModule()) return false;
    // A byte position inside a frame is rounded down to the start of that frame.
    channel->position = bytePosition / kBytesPerFrame;
    return channel->seekFrame(channel->position);
}

bool playStream(Handle stream) {
    Engine& e = engine();
    std::lock_guard<std::mutex> lock(e.mutex);
    Channel* channel = channelOf(e, stream);
    if (!channel || channel->isModule()) return false;
    channel->playing = true;
    return true;
}

// Keeps the position, so a stopped stream can be resumed with playStream.
void stop(Handle handle) {
    Engine& e = engine();
    std::lock_guard<std::mutex> lock(e.mutex);
    if (Channel* channel = channelOf(e, handle)) channel->playing = false;
}

void release(Handle handle) {
    std::unique_ptr<Channel> gone;  // freed after the lock is let go
    Engine& e = engine();
    std::lock_guard<std::mutex> lock(e.mutex);
    // The slot stays in the list, empty, so the other handles keep their meaning and this one is
    // not given out again before shutdown.
    if (channelOf(e, handle)) gone = std::move(e.channels[handle - 1]);
}

uint64_t framePosition(Handle handle) {
    Engine& e = engine();
    std::lock_guard<std::mutex> lock(e.mutex);
    Channel* channel = channelOf(e, handle);
    // Counts frames mixed so far, which can run ahead of what is heard. An unknown handle also
    // gives 0.
    return channel ? channel->position : 0;
}

void setPaused(bool paused) {
    Engine& e = engine();
    std::lock_guard<std::mutex> lock(e.mutex);
    // The device keeps running and receives silence.
    e.paused = paused;
}

bool paused() {
    Engine& e = engine();
    std::lock_guard<std::mutex> lock(e.mutex);
    return e.paused;
}

// Advances the same positions as the device callback, so a running device and this function would
// each take part of the music.
void renderMusic(int16_t* out, size_t frames) {
    Engine& e = engine();
    std::lock_guard<std::mutex> lock(e.mutex);
    mixLocked(e, out, frames);
}

bool silent() {
    Engine& e = engine();
    std::lock_guard<std::mutex> lock(e.mutex);
    return e.silent;
}

void shutdown() {
    Engine& e = engine();
    // Closing waits for a running callback, which takes the mutex: close first.
    SDL_AudioDeviceID device = 0;
    {
        std::lock_guard<std::mutex> lock(e.mutex);
        device = e.device;
        e.device = 0;
    }
    if (device) SDL_CloseAudioDevice(device);
    std::lock_guard<std::mutex> lock(e.mutex);
    if (e.subsystem == Engine::Subsystem::Full) SDL_QuitSubSystem(SDL_INIT_AUDIO);
    if (e.subsystem == Engine::Subsystem::DriverOnly) SDL_AudioQuit();
    e.subsystem = Engine::Subsystem::None;
    // Invalidates all handles; numbering starts at 1 again.
    e.channels.clear();
    e.offline = false;
    e.paused = false;
    e.initialised = false;
    e.silent = false;
    e.toldSilent = false;
}

}  // namespace audio
