// The conversion driver.
#include "converter/driver.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "converter/detect.h"
#include "converter/output.h"
#include "converter/v36libconvert.h"
#include "converter/v36projconvert.h"
#include "converter/v36sheetconvert.h"
#include "foundation/filespec.h"
#include "foundation/openfile.h"
#include "foundation/stream.h"
#include "foundation/strings.h"

namespace plexa {
namespace {

// Turns a path or a file spec into one conversion and a report of how it ended. A path is first
// checked on disk, then its content is detected, and the finished report goes back to the caller.
// A file spec handed to the processor is detected too, but its report goes to ReportConversion,
// and only a detection failure is returned. Both ways meet in ConvertKind, which picks the
// converter and turns its status into an outcome. The report travels by value, and its source has
// to be set early because later steps judge the name by it.
constexpr const char* kV36Extensions[] = {".SCM", ".SPR", ".SLB"};

// Whether the name says it is a version-3.6 document.
bool ClaimsV36Kind(const std::string& path) {
    // Only the name is looked at, so the answer feeds the claimed flag and never chooses a
    // conversion.
    for (const char* extension : kV36Extensions)
        if (NameHasExtension(path.c_str(), extension)) return true;
    return false;
}

// Callers pass true for a folder, an empty file or an empty library whatever the name; for the
// other skips the extension decides.
ConversionReport Skipped(ConversionReport report, const std::string& reason, bool claimed) {
    report.outcome = ConversionOutcome::kSkipped;
    report.reason = reason;
    report.claimed = claimed;
    return report;
}

ConversionReport Failed(ConversionReport report, OSStatus status, const std::string& reason) {
    report.outcome = ConversionOutcome::kFailed;
    report.status = status;
    report.reason = reason.empty() ? ConversionFailureText(status) : reason;
    return report;
}

// The outcome of a conversion that returned `status`.
ConversionReport Finished(ConversionReport report, OSStatus status, const std::string& output) {
    // Tested ahead of the general status check, which would otherwise report a cancelled
    // conversion as failed.
    if (status == status::kUserCancelled) {
        report.outcome = ConversionOutcome::kCancelled;
        report.status = status;
        return report;
    }
    if (status) return Failed(report, status, {});
    report.outcome = ConversionOutcome::kWritten;
    report.output = output;
    return report;
}

// The reason a path cannot be read, from the error of stat or open.
std::string UnreadableReason(int error) {
    // ENOTDIR, ELOOP and ENAMETOOLONG share the text of ENOENT because in each case the path leads
    // to no file.
    switch (error) {
        case EACCES:
        case EPERM: return "You do not have permission to read the file.";
        case ENOENT:
        case ENOTDIR:
        case ELOOP:
        case ENAMETOOLONG: return "The file could not be found.";
        default: return ConversionFailureText(StatusFromErrno(error));
    }
}

// Whether a failure is one of writing: what the disk, a permission or a thing in the way refuses.
bool IsWriteFailure(OSStatus st) {
    return st == status::kDiskFull || st == status::kPermission || st == status::kIsFolder ||
           st == status::kNotRegularFile || st == status::kNoTempFolder || st == status::kDuplicateName;
}

// A conversion that failed in writing names where it was writing: the project's folder or the
// libraries folder beside the source, and what refused it.
ConversionReport FailedWriting(ConversionReport report, const FileSpec* source, FourCharCode type, OSStatus st) {
    // Passing false for create only works out the folder's name, so reporting a failure makes no
    // folder. If a plain file occupies the project folder's name, the lookup itself fails, the
    // path stays empty and the report falls back to the general text for the status.
    FileSpec folder;
    const OSStatus named = type == kV36LibraryType ? OutputLibraryFolder(source, false, &folder)
                                                   : OutputProjectFolder(source, type == kV36ProjectType, false, &folder);
    const std::string path = named == status::kNoErr ? OutputPath(&folder) : std::string();
    if (path.empty()) return Failed(report, st, {});
    return Failed(report, st, "\"" + path + "\" cannot be written: " + ConversionFailureText(st));
}

// Runs the conversion of one kind.
ConversionReport ConvertKind(const FileSpec* spec, FourCharCode type, ConversionReport report) {
    switch (type) {
        case kV36SheetType:
        case kV36ProjectType: {
            ProjectConversion result;
            const OSStatus st = type == kV36SheetType ? ConvertV36SheetFile(spec, &result)
                                                      : ConvertV36ProjectFile(spec, &result);
            // Has to come before Finished, which would report the same status without naming the
            // folder.
            if (IsWriteFailure(st)) return FailedWriting(report, spec, type, st);
            return Finished(report, st, result.projectPath);
        }
        case kV36LibraryType: {
            uint32_t written = 0, items = 0;
            std::string output;
            const OSStatus st = ConvertV36LibraryFile(spec, &written, &items, &output);
            // A successful run over zero items would otherwise be reported as written. The status
            // is tested as well, so that a failed run whose count is still 0 is not passed off as
            // an empty library.
            if (st == status::kNoErr && items == 0) return Skipped(report, "The library holds no items.", true);
            if (IsWriteFailure(st)) return FailedWriting(report, spec, type, st);
            return Finished(report, st, output);
        }
        default:
            return Skipped(report, "The file is a document of another kind, not a version-3.6 one.",
                           ClaimsV36Kind(report.source));
    }
}

// Whether the file is a version-3.6 library of a version too old to convert (detection takes
// such a file for no document at all).
bool IsTooOldLibrary(const std::string& path) {
    // A file that cannot be opened answers false, which leaves the caller's detection result as it
    // was.
    StreamRecord* stream = nullptr;
    if (OpenFileStream(path.c_str(), true, &stream)) return false;
    V36LibraryHeader header;
    const bool old = ReadV36LibraryHeader(stream, &header) == kV36VersionTooOld;
    (void)CloseAndMaybeFlushFileStream(stream, false);  // read only: nothing to flush
    return old;
}

ConversionReport ConvertSpec(const FileSpec* spec, ConversionReport report) {
    FourCharCode type = 0;
    OSStatus detected = AutoDetectConversionFileType(spec, &type);
    // Gives an old library its own reason: detection says unknown kind, the header says too old,
    // and the file is then skipped with the too-old text instead of the unknown-kind one.
    if (detected == status::kUnknownFileKind && IsTooOldLibrary(report.source)) detected = kV36VersionTooOld;
    if (detected == status::kUnknownFileKind || detected == kV36VersionTooOld)
        return Skipped(report, ConversionFailureText(detected), ClaimsV36Kind(report.source));
    if (detected) return Failed(report, detected, {});
    return ConvertKind(spec, type, report);
}

// The conversion of the kind, reported.
void ConvertAndReport(const FileSpec* spec, FourCharCode type) {
    // The type is taken on the caller's word; no detection happens here.
    ConversionReport report;
    report.source = OutputPath(spec);
    ReportConversion(ConvertKind(spec, type, report));
}

}  // namespace

ConversionReport ConvertDocument(const std::string& given) {
    ConversionReport report;
    char here[4096];
    // "a.SCM" given in "/work" becomes "/work/a.SCM". If getcwd fails the path stays relative, and
    // an empty path stays empty, so that stat refuses it below.
    report.source = given.empty() || given[0] == '/' || !getcwd(here, sizeof here) ? given
                                                                                     : std::string(here) + "/" + given;
    struct stat info {};
    if (::stat(report.source.c_str(), &info) != 0) return Failed(report, StatusFromErrno(errno), UnreadableReason(errno));
    // Comes before the regular-file test, which a folder would also fail, but with a vaguer
    // reason. Since stat follows links, a link to a regular file passes both tests.
    if (S_ISDIR(info.st_mode)) return Skipped(report, "It is a folder, not a file.", true);
    if (!S_ISREG(info.st_mode)) return Skipped(report, "It is not a regular file.", ClaimsV36Kind(report.source));
    // A successful stat does not show that the content can be read, so that is asked separately.
    if (::access(report.source.c_str(), R_OK) != 0)
        return Failed(report, StatusFromErrno(errno), UnreadableReason(errno));
    if (info.st_size == 0) return Skipped(report, "The file is empty.", true);
    FileSpec spec;
    if (OSStatus st = FileSpecFromURL(report.source, &spec, true, nullptr)) return Failed(report, st, {});
    return ConvertSpec(&spec, report);
}

OSStatus ConvertFileProcessor(const FileSpec* spec) {
    FourCharCode type = 0;
    // Only this failure reaches the caller. A conversion that fails later still ends in kNoErr
    // here, because its outcome has already gone to ReportConversion.
    if (OSStatus st = AutoDetectConversionFileType(spec, &type)) return st;
    switch (type) {
        case kV36SheetType: ConvertV36Sheet(spec); break;
        case kV36ProjectType: ConvertV36Project(spec); break;
        case kV36LibraryType: ConvertV36Library(spec); break;
        default: break;
    }
    return status::kNoErr;
}

void ConvertV36Sheet(const FileSpec* spec) { ConvertAndReport(spec, kV36SheetType); }

void ConvertV36Project(const FileSpec* spec) { ConvertAndReport(spec, kV36ProjectType); }

void ConvertV36Library(const FileSpec* spec) { ConvertAndReport(spec, kV36LibraryType); }

}  // namespace plexa
