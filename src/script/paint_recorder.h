// The paint-script file: line-per-value text records of painting commands, written for a player.
#pragma once

#include <cstdio>

namespace tav::script {

// The open file, or null. At most one is open; it is process-wide.
extern std::FILE* paintScriptFile;

// Opens <startDir>scripts/luapaint.srp anew; false (and nothing open) when it cannot be created.
bool OpenPaintScript();
// Writes one value line (CR LF line breaks, as the player reads them) while a file is open.
void WriteLine(const char* text) noexcept;
void WriteInteger(long long value) noexcept;
// Closes the file without writing anything more.
void ClosePaintScript() noexcept;

} // namespace tav::script
