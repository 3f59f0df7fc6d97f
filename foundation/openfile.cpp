// The open path of regular files (see openfile.h).
#include "foundation/openfile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "foundation/filespec.h"

namespace plexa {

namespace {

OSStatus KindStatus(const struct stat& info) {
    if (S_ISREG(info.st_mode)) return status::kNoErr;
    return S_ISDIR(info.st_mode) ? status::kIsFolder : status::kNotRegularFile;
}

}  // namespace

OSStatus CheckRegularFile(const std::string& path) {
    struct stat info {};
    if (path.empty() || ::stat(path.c_str(), &info) != 0) return status::kNotFound;
    return KindStatus(info);
}

OSStatus OpenRegularFile(const std::string& path, int flags, int* fd) {
    *fd = -1;
    if (path.empty()) return status::kEmptyFileName;
    if (const OSStatus st = CheckRegularFile(path); st != status::kNoErr) return st;
    // Opened without blocking, so that what was swapped in after the check (a pipe with no
    // writer) cannot hang the open; the descriptor is checked again before it is handed out.
    const int opened = ::open(path.c_str(), flags | O_CLOEXEC | O_NONBLOCK | O_NOCTTY, 0666);
    if (opened < 0) {
        const int error = errno;
        if (error == EISDIR) return status::kIsFolder;
        if (error == ENXIO) return status::kNotRegularFile;
        return StatusFromErrno(error);
    }
    struct stat info {};
    if (::fstat(opened, &info) != 0) {
        ::close(opened);
        return status::kParamErr;
    }
    if (const OSStatus st = KindStatus(info); st != status::kNoErr) {
        ::close(opened);
        return st;
    }
    if (!(flags & O_NONBLOCK)) ::fcntl(opened, F_SETFL, ::fcntl(opened, F_GETFL) & ~O_NONBLOCK);
    *fd = opened;
    return status::kNoErr;
}

OSStatus CheckOutputPath(const std::string& path) {
    struct stat info {};
    if (path.empty()) return status::kEmptyFileName;
    if (::stat(path.c_str(), &info) != 0) return status::kNoErr;
    return KindStatus(info);
}

}  // namespace plexa
