// File panels over QFileDialog, and their test seam.
#include "platform/panel_platform.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QFontDialog>
#include <QLineEdit>
#include <QRegularExpression>
#include <QSortFilterProxyModel>

#include <deque>
#include <memory>
#include <optional>

#include "platform/cursor_platform.h"
#include "platform/window_platform_qt.h"

namespace plexa {
namespace {

// Runs modal open, save and folder panels and a font panel, or answers them from queues that the
// test functions fill. PlatformRunFilePanel first records the request, the panel count and the
// shown cursor, then either hands over to Scripted or builds a QFileDialog. On both routes the
// typed names of an open panel go through PlatformOpenPanelPaths, and its candidates are judged by
// PlatformFilePanelAllows. The queues and the scripted flag are shared by the whole file and last
// until TestResetFilePanels clears them.
struct Answer {
    bool accept;
    std::vector<std::string> paths;
    std::string folder;
    std::optional<std::string> typed;  // text typed into the name field
};

std::deque<Answer> gAnswers;
// Set by both file panel queueing functions and not cleared when gAnswers runs empty, so one panel
// too many in a test comes back cancelled instead of blocking in a modal dialog.
bool gScripted = false;
int gPanelsRun = 0;  // since the program started
// A copy of the request, but enableRefcon is copied as a bare pointer: what it points to must
// still exist if a test calls the copied enable procedure.
std::optional<PlatformFilePanelRequest> gLastRequest;
std::string gLastCursor;

std::string ParentFolder(const std::string& path) {
    return QFileInfo(QString::fromStdString(path)).absolutePath().toStdString();
}

// Compares only the last path component. The converted wildcard is anchored at both ends, so
// "*.SHX" accepts "/a/txt.shx" but not "/a/txt.shx.bak".
bool NameMatches(const std::vector<std::string>& filters, const std::string& path) {
    if (filters.empty()) return true;
    const QString name = QFileInfo(QString::fromStdString(path)).fileName();
    for (const std::string& filter : filters) {
        const QRegularExpression pattern(
            QRegularExpression::wildcardToRegularExpression(QString::fromStdString(filter)),
            QRegularExpression::CaseInsensitiveOption);
        if (pattern.match(name).hasMatch()) return true;
    }
    return false;
}

// Hides the files that the request does not let the user choose.
class EnableFilter : public QSortFilterProxyModel {
public:
    explicit EnableFilter(const PlatformFilePanelRequest& request) : request_(request) {}

protected:
    // Row and parent belong to the source model, so the index is built there and not in the proxy.
    // Folders pass before the request is asked, which keeps them open for browsing even if the
    // enable procedure would refuse them.
    bool filterAcceptsRow(int row, const QModelIndex& parent) const override {
        auto* model = qobject_cast<QFileSystemModel*>(sourceModel());
        if (!model) return true;
        const QModelIndex index = model->index(row, 0, parent);
        if (model->isDir(index)) return true;
        return PlatformFilePanelAllows(request_, model->filePath(index).toStdString());
    }

private:
    // Held by reference, so the request must outlive the dialog that owns this filter. It does,
    // because the dialog is a local of PlatformRunFilePanel.
    const PlatformFilePanelRequest& request_;
};

PlatformFilePanelResult Scripted(const PlatformFilePanelRequest& request) {
    PlatformFilePanelResult result;
    result.folder = request.folder;
    if (gAnswers.empty()) return result;
    Answer answer = gAnswers.front();
    gAnswers.pop_front();
    result.accepted = answer.accept;
    // Settled before the accept test, so a cancelled answer still reports a folder, just as a
    // cancelled dialog does.
    if (!answer.folder.empty()) result.folder = answer.folder;
    else if (!answer.paths.empty()) result.folder = ParentFolder(answer.paths.front());
    if (!answer.accept) return result;
    if (answer.typed) {
        if (request.kind == PlatformPanelKind::kOpen) {
            result.paths = PlatformOpenPanelPaths(request, {}, *answer.typed, result.folder);
            if (!request.multiple && result.paths.size() > 1) result.paths.resize(1);
        }
        return result;
    }
    // Only open panels apply the name filters and the enable procedure here, matching the real
    // dialog, which installs them for that kind alone. A save path need not exist.
    for (const std::string& path : answer.paths) {
        const bool isFolder = QFileInfo(QString::fromStdString(path)).isDir();
        if (request.kind == PlatformPanelKind::kOpen &&
            (isFolder || !PlatformFilePanelAllows(request, path)))
            continue;  // an open panel chooses files only
        if (request.kind == PlatformPanelKind::kChooseFolder && !isFolder) continue;
        result.paths.push_back(path);
        // Stops at the first path that passed the checks, so refused ones do not use up a single
        // choice: a.txt, b.shx, c.shx with the filter "*.shx" and multiple off gives b.shx.
        if (request.kind != PlatformPanelKind::kOpen || !request.multiple) break;
    }
    return result;
}

}  // namespace

// Folders skip the name filters but still face the enable procedure. A path that does not exist
// counts as a file. The procedure is not called for a file whose name is already refused.
bool PlatformFilePanelAllows(const PlatformFilePanelRequest& request, const std::string& path) {
    const bool isFolder = QFileInfo(QString::fromStdString(path)).isDir();
    if (!isFolder && !NameMatches(request.nameFilters, path)) return false;
    return !request.enable || request.enable(path, isFolder, request.enableRefcon);
}

std::vector<std::string> PlatformTypedPanelNames(const std::string& text, const std::string& folder) {
    std::vector<std::string> names;
    const QDir base(QString::fromStdString(folder));
    const auto add = [&](const QString& name) {
        const QString trimmed = name.trimmed();
        if (trimmed.isEmpty()) return;
        // An absolute name stays as it is, and "." and ".." are removed textually. With the folder
        // "/d", the text "a.SCM" "../b.SCM" in quotes gives /d/a.SCM and /b.SCM.
        names.push_back(QDir::cleanPath(base.absoluteFilePath(trimmed)).toStdString());
    };
    const QString typed = QString::fromStdString(text);
    if (!typed.contains(u'"')) {
        add(typed);
        return names;
    }
    // Quoted names; the text between them is ignored.
    qsizetype at = 0;
    for (;;) {
        const qsizetype open = typed.indexOf(u'"', at);
        if (open < 0) break;
        const qsizetype close = typed.indexOf(u'"', open + 1);
        if (close < 0) {
            add(typed.mid(open + 1));  // the last one left open
            break;
        }
        add(typed.mid(open + 1, close - open - 1));
        // Continues after the closing quote. When that was the last character, the next search
        // starts at the end of the text, finds nothing and ends the loop.
        at = close + 1;
    }
    return names;
}

std::vector<std::string> PlatformOpenPanelPaths(const PlatformFilePanelRequest& request,
                                                const std::vector<std::string>& chosen,
                                                const std::string& typed, const std::string& folder) {
    std::vector<std::string> paths;
    const auto add = [&](const std::string& path) {
        const QFileInfo info(QString::fromStdString(path));
        // isFile is false for folders and for missing paths, so a mistyped name simply adds
        // nothing.
        if (!info.isFile() || !PlatformFilePanelAllows(request, path)) return;
        // Duplicates are found by comparing cleaned absolute paths as text. Links are not
        // resolved, so one file reached through two different paths is listed twice.
        const std::string absolute = QDir::cleanPath(info.absoluteFilePath()).toStdString();
        for (const std::string& known : paths)
            if (known == absolute) return;
        paths.push_back(absolute);
    };
    const std::vector<std::string> names = PlatformTypedPanelNames(typed, folder);
    // The order matters because callers cut the result to one path when multiple is off. With /d/a
    // chosen and b typed, the result starts with /d/a, so the choice in the list wins; with
    // several typed names the first valid one wins.
    if (names.size() > 1) {
        for (const std::string& name : names) add(name);
        for (const std::string& path : chosen) add(path);
    } else {
        for (const std::string& path : chosen) add(path);
        for (const std::string& name : names) add(name);
    }
    return paths;
}

PlatformFilePanelResult PlatformRunFilePanel(const PlatformFilePanelRequest& request) {
    gLastRequest = request;
    ++gPanelsRun;
    // Read before any dialog exists, so it is the cursor the caller left showing.
    gLastCursor = PlatformShownCursorShape(nullptr);
    if (gScripted) return Scripted(request);

    QFileDialog dialog(nullptr, QString::fromStdString(request.title),
                       QString::fromStdString(request.folder));
    dialog.setOption(QFileDialog::DontResolveSymlinks, false);
    dialog.setOption(QFileDialog::ReadOnly, !request.createFolders);
    switch (request.kind) {
        case PlatformPanelKind::kOpen:
            dialog.setAcceptMode(QFileDialog::AcceptOpen);
            dialog.setFileMode(request.multiple ? QFileDialog::ExistingFiles
                                                : QFileDialog::ExistingFile);
            break;
        case PlatformPanelKind::kSave:
            dialog.setAcceptMode(QFileDialog::AcceptSave);
            dialog.setFileMode(QFileDialog::AnyFile);
            if (!request.defaultName.empty())
                dialog.selectFile(QString::fromStdString(request.defaultName));
            break;
        case PlatformPanelKind::kChooseFolder:
            dialog.setAcceptMode(QFileDialog::AcceptOpen);
            dialog.setFileMode(QFileDialog::Directory);
            dialog.setOption(QFileDialog::ShowDirsOnly, true);
            break;
    }
    if (!request.prompt.empty())
        dialog.setLabelText(QFileDialog::Accept, QString::fromStdString(request.prompt));
    if (request.kind == PlatformPanelKind::kOpen && !request.nameFilters.empty()) {
        QStringList patterns;
        for (const std::string& filter : request.nameFilters) patterns << QString::fromStdString(filter);
        // Joined by spaces, the patterns form one filter entry that offers them all together:
        // "*.shx" and "*.shp" become "*.shx *.shp".
        dialog.setNameFilter(patterns.join(' '));
    }
    if (request.kind == PlatformPanelKind::kOpen && request.enable) {
        // The per-file procedure needs the dialog's own file list.
        dialog.setOption(QFileDialog::DontUseNativeDialog, true);
        auto* filter = new EnableFilter(request);
        filter->setParent(&dialog);  // goes with the dialog
        // Has an effect only on Qt's own dialog, so the option that turns off the native one has
        // to be set first.
        dialog.setProxyModel(filter);
    }
    PlatformOwnByKeyWindow(&dialog);
    PlatformFilePanelResult result;
    result.accepted = dialog.exec() == QDialog::Accepted;
    // Taken before the accept test, so the caller learns where the user went even after a cancel.
    result.folder = dialog.directory().absolutePath().toStdString();
    if (!result.accepted) return result;
    std::vector<std::string> chosen;
    for (const QString& file : dialog.selectedFiles()) chosen.push_back(file.toStdString());
    // The dialog's own reading of typed names depends on its file list being loaded; every
    // name typed counts.
    const auto* nameField = dialog.findChild<QLineEdit*>("fileNameEdit");
    // A native dialog has no such line edit; nameField is then null and the dialog's own selection
    // is returned unchanged.
    if (request.kind == PlatformPanelKind::kOpen && nameField) {
        result.paths = PlatformOpenPanelPaths(request, chosen, nameField->text().toStdString(), result.folder);
        if (!request.multiple && result.paths.size() > 1) result.paths.resize(1);
    } else {
        result.paths = chosen;
    }
    return result;
}

void TestQueueFilePanelAnswer(bool accept, const std::vector<std::string>& paths,
                              const std::string& folder) {
    gScripted = true;
    gAnswers.push_back({accept, paths, folder, std::nullopt});
}

// This answer is accepted in every case. It carries no paths, so an empty folder falls back to the
// request's folder, and relative names are resolved against that.
void TestQueueFilePanelTypedAnswer(const std::string& typed, const std::string& folder) {
    gScripted = true;
    gAnswers.push_back({true, {}, folder, typed});
}

int TestQueuedFilePanelAnswers() { return int(gAnswers.size()); }

// The pointer leads into gLastRequest: the next panel overwrites what it shows, and
// TestResetFilePanels ends its validity.
const PlatformFilePanelRequest* TestLastFilePanelRequest() {
    return gLastRequest ? &*gLastRequest : nullptr;
}

std::string TestLastFilePanelCursor() { return gLastCursor; }

namespace {
std::deque<std::string> gFontAnswers;
}  // namespace

// Does not look at gScripted: with no font answer queued the real dialog opens, even while file
// panels are scripted. A queued cancel writes an empty family, whereas cancelling the dialog
// leaves the caller's string untouched.
bool PlatformRunFontPanel(const std::string& initial, std::string* family) {
    if (!gFontAnswers.empty()) {
        *family = gFontAnswers.front();
        gFontAnswers.pop_front();
        return !family->empty();
    }
    QFontDialog dialog(QFont(QString::fromStdString(initial)));
    dialog.setWindowTitle(QStringLiteral("Fonts"));
    PlatformOwnByKeyWindow(&dialog);
    if (dialog.exec() != QDialog::Accepted) return false;
    *family = dialog.selectedFont().family().toStdString();
    return !family->empty();
}

void TestQueueFontPanelAnswer(const std::string& family) { gFontAnswers.push_back(family); }

int TestFilePanelsRun() { return gPanelsRun; }

// Leaves gPanelsRun alone, so a test has to compare the count before and after.
void TestResetFilePanels() {
    gFontAnswers.clear();
    gAnswers.clear();
    gLastRequest.reset();
    gLastCursor.clear();
    gScripted = false;
}

}  // namespace plexa
