#include "platform/files.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <vector>

namespace tav::platform {

PendingFile::~PendingFile() { DiscardBeside(*this); }

bool OpenBeside(const char* target, PendingFile& pending)
{
    DiscardBeside(pending);
    if (!target || !*target)
        return false;
    const std::string path = target;
    // A name ending in a separator is a folder.
    if (path.back() == '/')
        return false;
    struct stat existing;
    if (::stat(target, &existing) == 0) {
        if (!S_ISREG(existing.st_mode))
            return false;
    } else if (errno != ENOENT) {
        return false;
    }
    // Decision: the temporary name is short and fixed in form, so a target whose own name is near
    // the length limit still gets one; a target name the folder cannot take fails at the rename.
    const size_t slash = path.rfind('/');
    const std::string folder = slash == std::string::npos ? std::string(".") : path.substr(0, slash);
    const std::string pattern = folder + "/.tavwork-XXXXXX";
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back('\0');
    const int fd = ::mkstemp(name.data());
    if (fd < 0)
        return false;
    // The finished file gets the permissions an ordinary new file would.
    const mode_t mask = ::umask(0);
    ::umask(mask);
    std::FILE* file = ::fchmod(fd, 0666 & ~mask) == 0 ? ::fdopen(fd, "wb") : nullptr;
    if (!file) {
        ::close(fd);
        ::unlink(name.data());
        return false;
    }
    pending.file = file;
    pending.tempPath = name.data();
    return true;
}

bool CommitBeside(PendingFile& pending, const char* target)
{
    if (!pending.file || !target)
        return false;
    std::FILE* file = pending.file;
    pending.file = nullptr;
    bool ok = std::fflush(file) == 0 && std::ferror(file) == 0;
    ok = ::fsync(::fileno(file)) == 0 && ok;
    ok = std::fclose(file) == 0 && ok;
    ok = ok && std::rename(pending.tempPath.c_str(), target) == 0;
    if (!ok)
        ::unlink(pending.tempPath.c_str());
    pending.tempPath.clear();
    return ok;
}

void DiscardBeside(PendingFile& pending) noexcept
{
    if (pending.file) {
        std::fclose(pending.file);
        pending.file = nullptr;
        ::unlink(pending.tempPath.c_str());
    }
    pending.tempPath.clear();
}

} // namespace tav::platform
