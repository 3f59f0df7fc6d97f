// The conversion of version-3.6 sheets and projects.
#include "converter/v36projconvert.h"

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "converter/output.h"
#include "converter/progress.h"
#include "converter/report.h"
#include "converter/v36parts.h"
#include "converter/v36project.h"
#include "converter/v36sheet.h"
#include "converter/v36sheetconvert.h"
#include "files/pathspec.h"
#include "files/project.h"
#include "files/sheetspec.h"
#include "foundation/dynfile.h"
#include "foundation/filespec.h"
#include "foundation/memory.h"
#include "foundation/stream.h"
#include "foundation/strings.h"
#include "model/attributes.h"
#include "model/sheet.h"

namespace plexa {
namespace {

// Takes a list of sheet files through two stages: Analyse reads each one and merges its parts with
// the others', then ConvertSheets translates and writes them one by one into an OutputProject.
// Both public conversions end in Convert, which holds the progress window, the analysis and the
// output for the length of the run. A sheet's index in the source list ties its data together: its
// file, its output name, its read record and its sheet number in the merged parts. OutputProject
// is used in the order Create, AddSheets, Finish, and its destructor abandons what was not
// finished.
constexpr uint8_t kFlatSignalScope = 2;

// A read sheet and its stream, freed together.
struct ReadSheet {
    V36Sheet* sheet = nullptr;
    ~ReadSheet() {
        if (sheet) DisposeV36Sheet(sheet);
    }
};

// The stream lives only as long as this call. The sheet handed back is the caller's to free with
// DisposeV36Sheet, which ReadSheet does here.
OSStatus ReadSheetFile(const FileSpec* spec, V36Sheet** sheet) {
    *sheet = nullptr;
    StreamRecord* stream = nullptr;
    V36SheetStart start{};
    if (OSStatus st = OpenV36SheetFile(spec, &stream, &start)) return st;
    // Goes back to byte 0 so that ReadV36Sheet starts at the beginning of the file, wherever the
    // open left the position.
    OSStatus st = SetStreamPosition(stream, 0);
    if (st == status::kNoErr) st = ReadV36Sheet(stream, nullptr, sheet);
    (void)CloseAndMaybeFlushFileStream(stream, false);  // read only: nothing to flush
    return st;
}

// The output project: its folder built under a pending name beside the one it becomes, and its
// file written under a pending name in it, until both are complete.
class OutputProject {
public:
    // Runs on success as well. After Finish, Close finds project_ null and output_ empty and does
    // nothing; after an earlier failure it drops the project file first, then the folder that
    // holds it.
    ~OutputProject() {
        (void)Close(false);  // abandoned: the conversion status is the one reported
        AbandonOutputFolder(&folder_);
    }

    // Works from the outside in: the pending folder, the pending file inside it, then the project
    // record on that open file. A failure partway needs no cleanup by the caller, since the
    // destructor abandons what was begun.
    OSStatus Create(const FileSpec* source, bool isProject) {
        FileSpec target;
        if (OSStatus st = OutputProjectFolder(source, isProject, false, &target)) return st;
        if (OSStatus st = BeginOutputFolder(&target, &folder_)) return st;
        projectName_ = OutputProjectFileName(source->name, isProject);
        if (OSStatus st = OutputFileSpec(&folder_.pending, projectName_, &target)) return st;
        if (OSStatus st = BeginOutputFile(&target, &output_)) return st;
        if (OSStatus st = CreateDynamicFile(&output_.pending, kProjectCreator, kProjectFileTypeString,
                                            kProjectFileTypeString, 0))
            return st;
        DynamicFileRecord file{};
        if (OSStatus st = OpenDynamicFile(&output_.pending, false, &file)) {
            AbandonOutputFile(&output_);
            return st;
        }
        // Until this succeeds the open file has to be closed here. Afterwards it is closed through
        // the project record, by CloseProjectFile in Close.
        project_ = AllocateNewProject(&file);
        if (!project_) {
            (void)CloseAndMaybeFlushDynamicFile(&file, false);  // out of memory is the status reported
            AbandonOutputFile(&output_);
            return status::kOutOfMemory;
        }
        ProjectSettings& s = project_->settings;
        s.instanceNaming = 0;
        s.signalScope = kFlatSignalScope;
        s.flags = 0;
        s.globalFlagged = 1;
        return status::kNoErr;
    }

    // The sheets in order under their output names; the folders the old sheets were found in
    // join the project's search paths for sheet files.
    OSStatus AddSheets(const std::vector<std::string>& names, const std::vector<FileSpec>& sources) {
        for (const std::string& name : names)
            if (!AddSubSheetReference(project_, nullptr, name.c_str(), "", 0, 0)) return status::kOutOfMemory;
        for (const FileSpec& source : sources)
            AddPathSpecToList(project_->paths, &source.directory, kPathRootDefault, kPathSheetFiles, false);
        if (OSStatus st = WriteProjectPathList(project_, false)) return st;
        if (OSStatus st = WriteProjectTopSheetRefs(project_, false)) return st;
        // The attribute count is passed by pointer as a signed 16-bit value, while the settings
        // hold it unsigned. It goes through a local and back, so that the count Finish writes with
        // the settings takes in "SheetCount".
        int16_t count = int16_t(project_->settings.attributeCount);
        const std::string value = std::to_string(names.size());
        SetAttributeValue(project_->strings, project_->attributes, 0, &count, "SheetCount", value.c_str(), nullptr);
        project_->settings.attributeCount = uint16_t(count);
        return status::kNoErr;
    }

    // A line about a sheet written into the folder, said once the project is complete.
    void NoteWritten(const std::string& line) { written_.push_back(line); }

    // Writes the settings, closes the file and gives it and the folder their names.
    OSStatus Finish(std::string* path) {
        // The settings go last because AddSheets still changes them (the attribute count). Close
        // runs even when this write fails, but then with keep false, which abandons the file. The
        // first failure is the status returned, and the path is set only once the folder has its
        // final name.
        OSStatus st = WriteProjectSettings(project_, true);
        const OSStatus closed = Close(st == status::kNoErr);
        if (st == status::kNoErr) st = closed;
        if (st != status::kNoErr) return st;
        for (const std::string& line : written_) ConverterLog("%s", line.c_str());
        st = CommitOutputFolder(&folder_, projectName_.c_str());
        if (st == status::kNoErr) *path = FinalPath(projectName_);
        return st;
    }

    // Where the folder's files are written until it is complete.
    const FileSpec& folder() const { return folder_.pending; }
    // The path a file of the folder has once the folder is complete.
    std::string FinalPath(const std::string& name) const { return OutputPath(&folder_.target) + "/" + name; }

private:
    // Ends the project record and then its file, in that order, since the record still has the
    // file open. The file is committed only if the caller wants it and the closing went well;
    // otherwise it is abandoned. A second call does nothing.
    OSStatus Close(bool keep) {
        OSStatus st = status::kNoErr;
        if (project_) {
            // Takes the record off the global list before it is destroyed, so the list keeps no
            // pointer to freed memory. Walking by the address of each link handles the first
            // record like the others.
            for (ProjectRecord** p = &gProjectList; *p; p = &(*p)->next)
                if (*p == project_) {
                    *p = project_->next;
                    break;
                }
            st = CloseProjectFile(project_);
            DestroyProjectRecord(project_);
            project_ = nullptr;
        }
        if (output_.open || output_.pending.name[0]) {
            if (keep && st == status::kNoErr)
                st = CommitOutputFile(&output_);
            else
                AbandonOutputFile(&output_);
            // Empties the pending name and the open mark, which is what makes a later Close skip
            // this block.
            output_ = OutputFile{};
        }
        return st;
    }

    OutputFolder folder_;
    std::string projectName_;
    std::vector<std::string> written_;
    OutputFile output_;
    ProjectRecord* project_ = nullptr;
};

// The sheets read and their parts analysed together; nothing is written before this succeeds.
struct Analysis {
    // Copying is ruled out because the destructor frees what parts points to, and two copies would
    // free it twice.
    V36ProjectData parts;
    std::vector<std::unique_ptr<ReadSheet>> sheets;
    Analysis() = default;
    Analysis(const Analysis&) = delete;
    Analysis& operator=(const Analysis&) = delete;
    ~Analysis() { FreeProjectWideData(&parts); }
};

// Reads and merges in source order, so sheet number i in the merged parts is sources[i].
// ConvertSheets passes the same i to TranslateV36Sheet, and the two must agree for a symbol to
// find its part.
OSStatus Analyse(const std::vector<FileSpec>& sources, Analysis* analysis) {
    if (!AllocProjectWideData(&analysis->parts)) return status::kOutOfMemory;
    for (size_t i = 0; i < sources.size(); ++i) {
        // The owner goes into the list before the read, so a sheet that was read is freed by the
        // analysis even if merging it fails.
        analysis->sheets.push_back(std::make_unique<ReadSheet>());
        if (OSStatus st = ReadSheetFile(&sources[i], &analysis->sheets.back()->sheet)) return st;
        if (OSStatus st = MergeSheetParts(*analysis->sheets.back()->sheet, int32_t(i), &analysis->parts)) return st;
    }
    // Linking waits until the last sheet is merged, since symbols with the same reference name may
    // lie on different sheets. The components come after it, so that the parts made by linking get
    // theirs too.
    BuildRefLinkParts(&analysis->parts);
    BuildPartListComps(&analysis->parts);
    return status::kNoErr;
}

// Translates and writes the sheets into the output project.
OSStatus ConvertSheets(const std::vector<FileSpec>& sources, const std::vector<std::string>& names,
                       const Analysis& analysis, OutputProject& project, ProjectConversion* result) {
    for (size_t i = 0; i < sources.size(); ++i) {
        const std::string message = std::string("Converting Sheet: ") + sources[i].name;
        SetProjectProgressMessage(message.c_str());
        SheetRecord* sheet = nullptr;
        if (OSStatus st = TranslateV36Sheet(*analysis.sheets[i]->sheet, int32_t(i), &analysis.parts, &sheet)) return st;
        // The bar moves twice per sheet, once after translation and once after writing: three
        // sheets make six steps.
        StepProjectProgressBar();
        FileSpec target;
        OSStatus st = OutputFileSpec(&project.folder(), names[i], &target);
        char reason[256] = "";
        if (st == status::kNoErr) st = WriteConvertedSheet(sheet, &target, reason, sizeof reason);
        if (st == status::kNoErr)
            project.NoteWritten("\"" + OutputPath(&sources[i]) + "\": wrote \"" + project.FinalPath(names[i]) + "\"");
        else if (reason[0])
            ConverterLog("\"%s\": %s", OutputPath(&sources[i]).c_str(), reason);
        // A sheet that was written goes to the caller if it asked for sheets; otherwise it is
        // destroyed here, before the status is looked at, so a failed write does not leak it.
        // Sheets kept before a later failure stay in result, and the caller still has to destroy
        // them.
        if (result && result->keepSheets && st == status::kNoErr)
            result->sheets.push_back(sheet);
        else
            DestroySheet(sheet);
        if (st) return st;
        StepProjectProgressBar();
    }
    return status::kNoErr;
}

OSStatus Convert(const FileSpec* source, const std::vector<FileSpec>& sheets, const std::vector<std::string>& sourceNames,
                 bool isProject, ProjectConversion* result) {
    CreateProgressWindow(int32_t(sheets.size()), sheets.size() > 1 ? "Analyzing Sheets..." : "Analyzing Sheet...");
    struct Closer {
        ~Closer() { DestroyProgressWindow(); }
    } closer;
    // Declared after the closer and before the output, so on any return the output is abandoned
    // first, the analysis freed next and the progress window removed last.
    Analysis analysis;
    if (OSStatus st = Analyse(sheets, &analysis)) return st;
    OutputProject project;
    if (OSStatus st = project.Create(source, isProject)) return st;
    const std::vector<std::string> names = UniqueSheetOutputNames(sourceNames);
    if (result) result->sheetNames = names;
    if (OSStatus st = project.AddSheets(names, sheets)) return st;
    const OSStatus converted = ConvertSheets(sheets, names, analysis, project, result);
    if (converted != status::kNoErr) return converted;
    std::string path;
    if (OSStatus st = project.Finish(&path)) return st;
    if (result) result->projectPath = path;
    ConverterLog("\"%s\": wrote \"%s\" for %zu sheets", OutputPath(source).c_str(), path.c_str(), sheets.size());
    return converted;
}

}  // namespace

// The result has one name per input, in the same order. With the fixed names "Main.SHX",
// "MAIN.SHX" and "main.SHX", the first stays, the second becomes "MAIN 2.SHX", and the third finds
// "main 2.SHX" taken and becomes "main 3.SHX".
std::vector<std::string> UniqueSheetOutputNames(const std::vector<std::string>& names) {
    std::vector<std::string> out;
    auto taken = [&out](const std::string& name) {
        // The sizes are compared first because StrCINCmp looks only at the given number of
        // characters; without that, a longer name that starts with this one would count as equal.
        for (const std::string& other : out)
            if (other.size() == name.size() && StrCINCmp(other.c_str(), name.c_str(), uint16_t(name.size())) == 0)
                return true;
        return false;
    };
    for (const std::string& name : names) {
        std::string fixed = FixSheetOutputName(name.c_str());
        if (taken(fixed)) {
            // The number goes before the last dot, so the extension stays at the end. A name
            // without a dot gets it at its very end.
            const size_t dot = fixed.rfind('.');
            const std::string stem = dot == std::string::npos ? fixed : fixed.substr(0, dot);
            const std::string extension = dot == std::string::npos ? std::string() : fixed.substr(dot);
            for (int n = 2;; ++n) {
                std::string candidate = stem + " " + std::to_string(n) + extension;
                if (!taken(candidate)) {
                    fixed = candidate;
                    break;
                }
            }
        }
        out.push_back(fixed);
    }
    return out;
}

OSStatus ConvertV36SheetFile(const FileSpec* source, ProjectConversion* result) {
    return Convert(source, {*source}, {source->name}, false, result);
}

OSStatus ConvertV36ProjectFile(const FileSpec* source, ProjectConversion* result) {
    V36ProjectFile project;
    if (OSStatus st = OpenV36ProjectFile(source, &project)) return st;
    std::vector<FileSpec> files;
    // May replace entries of project.sheets with the names of files the user picked, so it has to
    // run before the names are passed on. It also leaves files and project.sheets the same length,
    // which Convert relies on.
    if (OSStatus st = FindV36ProjectSheets(source, &project, &files)) return st;
    return Convert(source, files, project.sheets, true, result);
}

}  // namespace plexa
