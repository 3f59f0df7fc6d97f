// The run's temporary folder and temporary file names.
//
// The folder is made on first use in $TMPDIR; when that is unset or cannot take it (a folder that
// is missing or may not be written), in the system's temporary directory (/tmp, else /var/tmp).
// It is named by the bundle identifier followed by ".XXXXXX" (mkdtemp). The process that made it
// removes it with its content at exit (an atexit handler, and the toolkit's exit hook through
// `VXRemoveSessionTempDirectory`), never following symbolic links; a process forked from it
// shares the folder and leaves it alone, while a child that made its own removes that one.
//
// Temporary file names: the bundle identifier (at most 47 bytes), then ".%s%X.tmp" with a prefix
// of at most 3 bytes ("T" when none) and (ticks & 0x7FFFFF) | 0x800000; while the name is taken
// the tick value grows by 3. A name beside a document carries, before ".tmp", "." and the run's
// pid and "." and the document's name (cut to fit a file spec's name, never inside a character). `CreateTemporaryDataFile` and `CreateTemporaryFileBeside` create
// their file with O_EXCL: a name that another process takes between the check and the creation
// is never shared, the next name is tried instead.
#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

#include "foundation/filespec.h"

namespace plexa {

// The bundle identifier used in temporary names; "com.orvix.Plexa" until the application sets it.
void SetTempFilesBundleIdentifier(const char* identifier);
const char* GetTempFilesBundleIdentifier();

OSStatus VXGetTempDirectory(DirectoryRef* directory);
// Removes what runs of this user left behind when they ended without cleaning up (killed): their
// run folders in $TMPDIR and the system's temporary folders, each of which is locked while its run
// lives (a folder that is not marked so is never touched). Done at start (and before the first
// run folder is made, when the identifier has changed since); temporaries beside a document, which
// carry the pid of their run and the document's name, go when a later run writes beside it.
void RemoveStaleTemporaries();
// The pid written at `at` in the name of a leftover named after its run, followed by `end`; 0 when
// there is none there. `after` (when given) takes the position of `end`.
pid_t PidInName(const std::string& name, size_t at, char end, size_t* after = nullptr);
// Whether a leftover named after the run `pid` was left by a run that ended: not this run, and no
// process of that pid runs (one that cannot be told apart from a running one counts as running).
bool RunEnded(pid_t pid);
// The system's temporary folders tried after $TMPDIR (/tmp, /var/tmp); a test sets others.
void SetSystemTempRoots(std::vector<const char*> roots);
void VXRemoveSessionTempDirectory();

// A name that does not exist yet, in the run's temporary folder or (inGivenFolder) in the spec's
// own folder (-120 when it cannot be reached). The spec is cleared on failure.
OSStatus MakeTemporaryFileSpec(const char* prefix, bool inGivenFolder, FileSpec* spec);
OSStatus CreateTemporaryDataFile(const char* prefix, const char* creator, const char* type, FileSpec* spec);
// Makes a new empty file with a temporary name in the spec's own folder and gives its spec (a
// writer then writes it, as `CreateDataFile` takes an empty file as it is); -120 when the folder
// cannot be reached. The spec is cleared on failure.
OSStatus CreateTemporaryFileBeside(const char* prefix, FileSpec* spec);
// A new empty temporary file in the run's temporary folder, or beside the document when there is
// no such folder to be had; `status::kNoTempFolder` when neither can take it, its message naming
// every folder tried and what is wrong with it. The spec is cleared on failure.
OSStatus CreateTemporaryDataFileNear(const char* prefix, const FileSpec* document, FileSpec* spec);

}  // namespace plexa
