// The one open path of files that the program reads or writes as documents, scripts and other
// inputs: only a regular file is opened. A folder, a pipe, a socket or a device is refused with a
// status that names what it is, before any open that could block (a pipe with no writer).
#pragma once

#include <string>

#include "foundation/types.h"

namespace plexa {

namespace status {
// The disk is full.
constexpr OSStatus kDiskFull = -34;
// A folder stands where a file is to be read or written.
constexpr OSStatus kIsFolder = 0x2000271B;
// A pipe, socket or device stands where a file is to be read or written.
constexpr OSStatus kNotRegularFile = 0x2000271C;
// No folder takes a temporary file: the temporary folders nor the document's own.
constexpr OSStatus kNoTempFolder = 0x2000271D;
}  // namespace status

// What stands at a path, as a status: 0 for a regular file (links followed), -43 when nothing
// can be reached there, `kIsFolder` for a folder, `kNotRegularFile` for anything else.
OSStatus CheckRegularFile(const std::string& path);

// Opens a regular file with the open(2) flags given (O_CLOEXEC is added); the descriptor in *fd,
// -1 on failure. Refuses what `CheckRegularFile` refuses, without blocking on it, and maps the
// system's failure to a status (-54 no permission or a read-only file system, -43 not found).
OSStatus OpenRegularFile(const std::string& path, int flags, int* fd);

// An output path that is to be created or replaced: 0 when nothing is there or a regular file
// is; `kIsFolder` or `kNotRegularFile` when something else stands in the way.
OSStatus CheckOutputPath(const std::string& path);

}  // namespace plexa
