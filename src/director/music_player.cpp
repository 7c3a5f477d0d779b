/*
 * Loads one tracker module or one sampled stream and starts, seeks and stops it through the audio
 * layer. Both load methods take the same steps: prepare the library, read the whole file, make a
 * handle, start the output; the first step that fails leaves its reason in failure_ and ends the
 * load. Playback goes by whichever handle is nonzero, the module first. play() leaves `started` to
 * its caller, while playFrom() and stop() set it themselves.
 */
#include "director/music_player.h"

#include <algorithm>

#include "platform/files/files.h"

MusicPlayer::MusicPlayer(windowing::Window* window) : window(window) {}

MusicPlayer::~MusicPlayer() {
    audio::release(module);
    audio::release(stream);
}

bool MusicPlayer::prepareLibrary() {
    if (audio::version() != audio::kVersion) {
        failure_ = "the audio library has the wrong version";
        return false;
    }
    if (!audio::init(audio::kOutputRate)) {
        failure_ = "the audio output cannot be initialised";
        return false;
    }
    return true;
}

bool MusicPlayer::readMusicFile(const std::string& path, std::vector<uint8_t>& bytes) {
    // Resolving first only tells a missing file from an unreadable one; the read is given the
    // unresolved path.
    if (files::resolvePath(path).empty()) {
        failure_ = "file not found";
        return false;
    }
    if (!files::readWholeFile(path, bytes)) {
        failure_ = "file cannot be read";
        return false;
    }
    return true;
}

bool MusicPlayer::loadModule(const std::string& path) {
    failure_.clear();
    if (!prepareLibrary()) return false;
    std::vector<uint8_t> bytes;
    if (!readMusicFile(path, bytes)) return false;
    module = audio::loadModule(bytes, &failure_);
    if (module == 0) return false;
    if (!audio::start()) {
        failure_ = "the audio output cannot start";
        return false;
    }
    return true;
}

bool MusicPlayer::loadStream(const std::string& path) {
    failure_.clear();
    if (!prepareLibrary()) return false;
    std::vector<uint8_t> bytes;
    if (!readMusicFile(path, bytes)) return false;
    stream = audio::createStream(std::move(bytes), &failure_);
    if (stream == 0) return false;
    if (!audio::start()) {
        failure_ = "the audio output cannot start";
        return false;
    }
    return true;
}

bool MusicPlayer::play(int32_t offset) {
    if (module != 0) {
        // A module always starts from its beginning, however late.
        if (audio::playModule(module)) return true;
        failure_ = "the module cannot start";
        return false;
    }
    if (stream != 0) {
        // Early starts do not exist: a negative offset starts at the beginning.
        const int64_t ticks = std::max<int32_t>(offset, 0);
        // The product must be 64-bit: from 243479 ticks on it no longer fits in 32 bits. An offset
        // of 3 starts at byte 26460.
        audio::setPosition(stream, static_cast<uint64_t>(ticks * kMusicBytesPerTick));
        audio::playStream(stream);
        return true;
    }
    failure_ = "no music is loaded";
    return false;
}

bool MusicPlayer::playFrom(int64_t ticks) {
    const uint64_t frames = static_cast<uint64_t>(std::max<int64_t>(ticks, 0)) *
                            static_cast<uint64_t>(kMusicBytesPerTick / audio::kBytesPerFrame);
    bool playing = false;
    if (module != 0) {
        // The module is started before it is moved to its place, and a failed seek counts as a
        // failure to play.
        playing = audio::playModule(module) && audio::seekModule(module, frames);
    } else if (stream != 0) {
        audio::setPosition(stream, frames * audio::kBytesPerFrame);
        playing = audio::playStream(stream);
    }
    started = playing;
    if (!playing) failure_ = "the music cannot start";
    return playing;
}

// The handles are kept, so the music can play again; clearing `started` lets Demo::startMusicIfDue
// start it once more.
void MusicPlayer::stop() {
    audio::stop(module);
    audio::stop(stream);
    started = false;
}
