/*
 * Tells a caller that polls changed() when any of a set of files has been altered. Events come
 * from inotify or, without it, from comparing file stamps at intervals. Either way a burst is
 * reported once, after it has gone quiet.
 */
#include "platform/files/file_watch.h"

#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>

namespace files {

namespace {

// Folders are watched rather than the files, so a file that is deleted and recreated, or replaced
// by a rename, is still noticed.
constexpr uint32_t kFolderEvents = IN_CLOSE_WRITE | IN_MODIFY | IN_CREATE | IN_DELETE |
                                   IN_MOVED_FROM | IN_MOVED_TO;

std::pair<std::string, std::string> folderAndName(const std::string& path) {
    const std::filesystem::path p(path);
    return {p.parent_path().string(), p.filename().string()};
}

}  // namespace

FileWatch::FileWatch(Method method) {
    // If this fails the descriptor is negative, and changed() falls back to comparing stamps.
    if (method == Method::Notify) notifyFd_ = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
}

FileWatch::~FileWatch() {
    if (notifyFd_ >= 0) close(notifyFd_);
}

void FileWatch::watch(const std::vector<std::string>& paths) {
    names_.clear();
    stamps_.clear();
    for (const std::string& path : paths) {
        names_.insert(folderAndName(path));
        stamps_[path] = stampOf(path);
    }
    if (notifyFd_ < 0) return;
    // Watch descriptors are per folder: adding a folder again returns the same one.
    for (const auto& [descriptor, folder] : folders_) inotify_rm_watch(notifyFd_, descriptor);
    folders_.clear();
    for (const auto& [folder, name] : names_) {
        const int descriptor = inotify_add_watch(notifyFd_, folder.c_str(), kFolderEvents);
        if (descriptor >= 0) folders_[descriptor] = folder;
    }
}

bool FileWatch::changed() {
    const bool seen = notifyFd_ >= 0 ? drainNotifications() : pollStamps();
    const Clock::time_point now = Clock::now();
    // Each new event restarts the wait, so a file written in several steps is not reported halfway
    // through.
    if (seen) {
        pending_ = true;
        lastEvent_ = now;
    }
    if (!pending_ || now - lastEvent_ < kSettleTime) return false;
    pending_ = false;
    return true;
}

bool FileWatch::drainNotifications() {
    bool seen = false;
    alignas(inotify_event) char buffer[8192];
    for (;;) {
        const ssize_t got = read(notifyFd_, buffer, sizeof buffer);
        if (got <= 0) break;  // EAGAIN: nothing more waiting
        for (ssize_t at = 0; at < got;) {
            const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
            // Records vary in length with the name. Stepping on before the tests lets every
            // continue reach the next record.
            at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
            if (event->mask & IN_Q_OVERFLOW) {
                seen = true;  // events were lost: one of them may have been ours
                continue;
            }
            const auto folder = folders_.find(event->wd);
            // Drops events from folders no longer watched and events without a name, which concern
            // the folder itself.
            if (folder == folders_.end() || event->len == 0) continue;
            if (names_.count({folder->second, std::string(event->name)})) seen = true;
        }
    }
    return seen;
}

bool FileWatch::pollStamps() {
    const Clock::time_point now = Clock::now();
    // False here only means no new event; changed() can still report an earlier one that has
    // settled.
    if (now - lastPoll_ < kPollInterval) return false;
    lastPoll_ = now;
    bool seen = false;
    for (auto& [path, stamp] : stamps_) {
        const Stamp current = stampOf(path);
        if (current != stamp) seen = true;
        stamp = current;
    }
    return seen;
}

FileWatch::Stamp FileWatch::stampOf(const std::string& path) {
    struct stat info;
    // A missing file gets the empty stamp, so both its removal and its appearance count as
    // changes.
    if (stat(path.c_str(), &info) != 0) return {};
    return {true, static_cast<long long>(info.st_size),
            static_cast<long long>(info.st_mtim.tv_sec) * 1000000000LL + info.st_mtim.tv_nsec};
}

}  // namespace files
