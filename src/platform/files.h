// Files written beside their target and moved over it only once complete, so a failed or cut-off
// write never leaves a partial file at the target's name.
#pragma once

#include <cstdio>
#include <string>

namespace tav::platform {

// Owns the open temporary file; one left uncommitted is removed when the record goes.
struct PendingFile {
    std::FILE* file = nullptr;
    std::string tempPath;

    PendingFile() = default;
    PendingFile(const PendingFile&) = delete;
    PendingFile& operator=(const PendingFile&) = delete;
    ~PendingFile();
};

// Opens a new temporary file in the target's folder. False, with nothing made, when the target names
// a folder, a device or anything else that is not a regular file, or the folder takes no new file.
bool OpenBeside(const char* target, PendingFile& pending);
// Flushes, syncs and closes the file, then renames it over the target. On any failure the temporary
// file is removed and the target left as it was.
bool CommitBeside(PendingFile& pending, const char* target);
// Closes and removes the temporary file (nothing when none is open).
void DiscardBeside(PendingFile& pending) noexcept;

} // namespace tav::platform
