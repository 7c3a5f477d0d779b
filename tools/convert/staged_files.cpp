/*
 * Collects files in memory or as copy requests, then commit writes them to temporary names, checks
 * the targets and renames. Callers add first and commit once at the end. The path, data and
 * copy-source lists share one index, and commit builds the temporary names in the same order. The
 * destructor removes temporaries that are still listed.
 */
#include "staged_files.h"

#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>

namespace convert {

namespace {

bool writeAll(const std::string& path, const content::Bytes& data) {
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (!file) return false;
    // An empty file skips fwrite, as its data pointer may be null.
    bool ok = data.empty() || std::fwrite(data.data(), 1, data.size(), file) == data.size();
    // fclose runs first, so the file is closed even after a short write; its result counts because
    // buffered data may fail only then.
    return (std::fclose(file) == 0) && ok;
}

bool readAll(const std::string& path, content::Bytes& data) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    data.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return !in.bad();
}

std::string temporaryName(const std::string& path) {
    const std::filesystem::path p(path);
    // The same folder keeps the rename within one file system, and the process id separates
    // concurrent runs: "out/a.lwo" in process 42 becomes "out/.a.lwo.part42".
    return (p.parent_path() / ("." + p.filename().string() + ".part" + std::to_string(getpid()))).string();
}

}  // namespace

StagedFiles::~StagedFiles() { removeTemporaries(); }

void StagedFiles::add(const std::string& path, content::Bytes data) {
    paths_.push_back(path);
    data_.push_back(std::move(data));
    // An empty source marks an entry whose content is in data_; the push keeps the three lists
    // equally long.
    copyFrom_.emplace_back();
}

void StagedFiles::add(const std::string& path, const std::string& text) { add(path, content::Bytes(text.begin(), text.end())); }

void StagedFiles::addCopy(const std::string& path, const std::string& source) {
    paths_.push_back(path);
    data_.emplace_back();
    copyFrom_.push_back(source);
}

void StagedFiles::removeTemporaries() {
    // Removal errors are dropped so that they cannot replace the error that led here.
    std::error_code ignored;
    for (const std::string& t : temporaries_) std::filesystem::remove(t, ignored);
    temporaries_.clear();
}

bool StagedFiles::commit(std::string& error) {
    for (size_t i = 0; i < paths_.size(); ++i) {
        content::Bytes copied;
        // Sources are read at commit, not when added, so they must still exist by then.
        if (!copyFrom_[i].empty() && !readAll(copyFrom_[i], copied)) {
            error = copyFrom_[i] + ": cannot be read";
            removeTemporaries();
            return false;
        }
        const std::string temporary = temporaryName(paths_[i]);
        // Listed before the write, so that a partly written file is removed too.
        temporaries_.push_back(temporary);
        if (!writeAll(temporary, copyFrom_[i].empty() ? data_[i] : copied)) {
            error = paths_[i] + ": cannot be written";
            removeTemporaries();
            return false;
        }
    }
    // Renaming can still fail on a name taken by something that is not a file: look first.
    for (const std::string& path : paths_) {
        std::error_code ignored;
        if (std::filesystem::exists(path, ignored) && !std::filesystem::is_regular_file(path, ignored)) {
            error = path + ": cannot be written (the name is taken by a folder or device)";
            removeTemporaries();
            return false;
        }
    }
    std::vector<std::string> created;  // renamed onto names that were free
    for (size_t i = 0; i < paths_.size(); ++i) {
        std::error_code failure;
        const bool existed = std::filesystem::exists(paths_[i], failure);
        // On POSIX systems this replaces an existing file in one step. Both lists are indexed
        // alike, one temporary per path.
        std::filesystem::rename(temporaries_[i], paths_[i], failure);
        if (failure) {
            error = paths_[i] + ": cannot be written (" + failure.message() + ")";
            for (const std::string& path : created) std::filesystem::remove(path, failure);
            removeTemporaries();
            return false;
        }
        if (!existed) created.push_back(paths_[i]);
    }
    // The temporary names no longer exist, so the destructor has nothing to remove.
    temporaries_.clear();
    return true;
}

}  // namespace convert
