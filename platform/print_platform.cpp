// Print settings, the page-layout panel and the print operation over Qt PrintSupport.
#include "platform/print_platform.h"

#include <QDir>
#include <QFileInfo>
#include <QLocale>
#include <QMarginsF>
#include <QPageLayout>
#include <QPageSetupDialog>
#include <QPageSize>
#include <QPrintDialog>
#include <QPrinter>
#include <QPrinterInfo>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <map>
#include <memory>
#include <string_view>
#include <tuple>

#include "platform/draw_context_qt.h"
#include "platform/window_platform_qt.h"

namespace plexa {

// Keeps the choices for a print job in a plain record, turns that record into archive text and
// back, and runs the panels and the job on it. New records start from one constant set of
// defaults, and the paper is stored unturned, with the landscape flag applied when it is read. For
// a panel or a job, the record is written onto a temporary QPrinter, and a confirmed native panel
// is read back from it, so the record is what carries the choices between calls. Changes to paper,
// orientation or margins end by fitting the margins to the sheet. File-scope variables let tests
// replace the printer insets and the panels' answers.
struct PlatformPrintSettings {
    double paperWidth = 595, paperHeight = 842;  // portrait
    bool landscape = false;
    // Top, left, bottom, right. Opposite sides lie two places apart, which KeepMarginsInside
    // relies on when it pairs them.
    double margins[4] = {0, 0, 0, 0};
    double scaling = 1.0;
    bool paginate = true, center = true;
    std::string printer, output;
};

namespace {

constexpr const char* kArchiveMagic = "PlexaPrintSettings";
// In bytes, so an archive of 65536 is still read and one of 65537 is refused.
constexpr size_t kArchiveLimit = 64 * 1024;
// In points. It bounds the paper in the setter, in the archive and in what a panel hands back, and
// also each margin read from an archive.
constexpr double kMaxPaper = 100000;

// A flag apart from the values, because four zeros are valid test insets.
bool gHaveTestInsets = false;
double gTestInsets[4] = {0, 0, 0, 0};
PlatformPanelAnswer gPageLayoutAnswer = nullptr;
void* gPageLayoutRefcon = nullptr;
PlatformPanelAnswer gPrintPanelAnswer = nullptr;
int gPanelsRun = 0;  // page-layout and print panels since the program started
void* gPrintPanelRefcon = nullptr;

// Built on the first call and constant from then on, so a later change of the system's locale does
// not alter the defaults. Letter gives 612 x 792 points and A4 595 x 842.
const PlatformPrintSettings& Shared() {
    static const PlatformPrintSettings shared = [] {
        PlatformPrintSettings s;
        const bool inches = QLocale::system().measurementSystem() == QLocale::ImperialUSSystem;
        const QSize size = QPageSize(inches ? QPageSize::Letter : QPageSize::A4).sizePoints();
        s.paperWidth = size.width();
        s.paperHeight = size.height();
        return s;
    }();
    return shared;
}

// The width as the sheet lies: A4 stored as 595 x 842 gives 842 when landscape. Code that lays out
// a page goes through this and OrientedHeight rather than the stored fields.
double OrientedWidth(const PlatformPrintSettings* s) {
    return s->landscape ? s->paperHeight : s->paperWidth;
}
double OrientedHeight(const PlatformPrintSettings* s) {
    return s->landscape ? s->paperWidth : s->paperHeight;
}

// Margins that leave some paper: each side at least 0, each pair under the paper's extent.
void KeepMarginsInside(PlatformPrintSettings* s) {
    // Index 0 pairs top and bottom with the height, index 1 left and right with the width,
    // matching margins[axis] and margins[axis + 2].
    const double extent[2] = {OrientedHeight(s), OrientedWidth(s)};
    for (int axis = 0; axis < 2; ++axis) {
        double& a = s->margins[axis];
        double& b = s->margins[axis + 2];
        // The finite test comes first because a NaN would slip through the comparisons below; NaN
        // and infinity both become 0.
        a = std::isfinite(a) ? std::max(0.0, a) : 0.0;
        b = std::isfinite(b) ? std::max(0.0, b) : 0.0;
        // One point of paper is always left over. With a height of 842, margins of 600 and 400
        // exceed the room of 841, so both are multiplied by 0.841 and become 504.6 and 336.4,
        // keeping their ratio. On paper one point high the room is 0 and both margins end at 0.
        const double room = extent[axis] - 1;
        if (a + b > room) {
            const double factor = room / (a + b);
            a *= factor;
            b *= factor;
        }
    }
}

// Gives a printer the settings' paper turned their way, with no margins of its own. The paper,
// its orientation and the margins are set each on their own: a printer refuses a whole layout
// whose margins lie within its unprintable insets, and would keep its own paper turned its own way
// (which the print panel would then show and hand back).
void SetPaper(const PlatformPrintSettings* s, QPrinter* printer) {
    // Full page puts the painter's origin at the corner of the sheet instead of the printable
    // area. PlatformRunPrintOperation adds the settings' margins itself, so without this they
    // would be counted from the printer's insets.
    printer->setFullPage(true);
    printer->setPageSize(QPageSize(QSizeF(s->paperWidth, s->paperHeight), QPageSize::Point));
    printer->setPageOrientation(s->landscape ? QPageLayout::Landscape : QPageLayout::Portrait);
    printer->setPageMargins(QMarginsF(), QPageLayout::Point);
}

// The printer's insets for the settings' paper, asked once per printer and paper.
void PrinterInsets(const PlatformPrintSettings* s, double out[4]) {
    // Test insets come before everything else, even a PDF file, and never enter the cache, so they
    // leave nothing behind when taken away.
    if (gHaveTestInsets) {
        std::copy(gTestInsets, gTestInsets + 4, out);
        return;
    }
    std::fill(out, out + 4, 0.0);
    if (!s->output.empty()) return;  // a PDF file prints edge to edge
    using Key = std::tuple<std::string, double, double, bool>;
    static std::map<Key, QMarginsF> cache;
    // Orientation is part of the key because the insets belong to the sheet as it lies. An empty
    // printer name is a key of its own and stands for the default printer.
    const Key key{s->printer, s->paperWidth, s->paperHeight, s->landscape};
    auto it = cache.find(key);
    if (it == cache.end()) {
        QMarginsF insets;
        const QPrinterInfo info = s->printer.empty()
                                      ? QPrinterInfo::defaultPrinter()
                                      : QPrinterInfo::printerInfo(QString::fromStdString(s->printer));
        // When no such printer is found the insets stay 0, and that answer is cached like any
        // other.
        if (!info.isNull()) {
            QPrinter printer(info, QPrinter::HighResolution);
            SetPaper(s, &printer);
            QPageLayout layout = printer.pageLayout();
            // Converts the layout's margins to points; this is a copy, so the printer itself is
            // not changed.
            layout.setUnits(QPageLayout::Point);
            insets = layout.minimumMargins();
        }
        it = cache.emplace(key, insets).first;
    }
    // The order here is top, left, bottom, right, which differs from the left, top, right, bottom
    // order of QMarginsF.
    out[0] = it->second.top();
    out[1] = it->second.left();
    out[2] = it->second.bottom();
    out[3] = it->second.right();
}

// ---- Archive text ----

std::string Escape(const std::string& text) {
    // The archive is split at line feeds, so a name must not contain a raw one, and '%' has to be
    // escaped for the escapes to be told apart from text. For example "50%" is written as "50%25"
    // and a line feed as "%0A". Other bytes, UTF-8 included, pass through unchanged.
    static const char* hex = "0123456789ABCDEF";
    std::string out;
    for (unsigned char c : text) {
        if (c == '%' || c == '\n' || c == '\r' || c == 0) {
            out += '%';
            out += hex[c >> 4];
            out += hex[c & 15];
        } else {
            out += char(c);
        }
    }
    return out;
}

// Reverses Escape and also takes lower-case hex digits. On failure the output holds the part
// decoded so far, so the caller must discard it.
bool Unescape(std::string_view text, std::string* out) {
    out->clear();
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '%') {
            *out += text[i];
            continue;
        }
        // Both digits must be present: "%4" fails, while in "%41" the last digit sits at i + 2 =
        // 2, inside the size of 3.
        if (i + 2 >= text.size()) return false;
        int value = 0;
        for (int k = 1; k <= 2; ++k) {
            const char c = text[i + k];
            int digit = (c >= '0' && c <= '9')   ? c - '0'
                        : (c >= 'A' && c <= 'F') ? c - 'A' + 10
                        : (c >= 'a' && c <= 'f') ? c - 'a' + 10
                                                 : -1;
            if (digit < 0) return false;
            value = value * 16 + digit;
        }
        *out += char(value);
        i += 2;
    }
    return true;
}

// Seventeen significant digits are enough for a double to come back from the text as exactly the
// same value; whole numbers stay short, 595 being written as "595".
std::string Number(double value) {
    char buffer[40];
    std::snprintf(buffer, sizeof buffer, "%.17g", value);
    return buffer;
}

// A whole field as a finite number within [low, high].
bool ParseNumber(std::string_view text, double low, double high, double* out) {
    if (text.empty() || text.size() > 32) return false;
    const std::string copy(text);
    char* end = nullptr;
    errno = 0;
    const double value = std::strtod(copy.c_str(), &end);
    // Comparing the end pointer with the full length refuses trailing text and an embedded NUL,
    // where strtod stops early. The finite test refuses the "inf" and "nan" that strtod accepts.
    if (errno || end != copy.c_str() + copy.size() || !std::isfinite(value)) return false;
    if (value < low || value > high) return false;
    *out = value;
    return true;
}

// Reads exactly the given count of numbers. The last one takes all the text that remains, so a
// surplus separator makes it fail: "595x842" gives 595 and 842, while "595", "595x" and
// "595x842x1" are refused. Numbers read before a failure are already stored in the output.
bool ParseList(std::string_view text, char separator, double low, double high, double* out,
               int count) {
    for (int i = 0; i < count; ++i) {
        const size_t cut = i + 1 < count ? text.find(separator) : text.size();
        if (cut == std::string_view::npos) return false;
        if (!ParseNumber(text.substr(0, cut), low, high, &out[i])) return false;
        text = cut < text.size() ? text.substr(cut + 1) : std::string_view();
    }
    return true;
}

bool ParseFlag(std::string_view text, bool* out) {
    if (text != "0" && text != "1") return false;
    *out = text == "1";
    return true;
}

// Applies one "key=value" line to the record. A false result may leave the record half changed
// (two of four margins, say), which is harmless because PlatformPrintSettingsUnarchive then throws
// the whole record away.
bool ReadLine(PlatformPrintSettings* s, std::string_view line) {
    // The split is at the first '=', so a file path may itself contain that sign.
    const size_t equals = line.find('=');
    if (equals == std::string_view::npos) return false;
    const std::string_view key = line.substr(0, equals), value = line.substr(equals + 1);
    if (key == "paper") {
        double size[2];
        if (!ParseList(value, 'x', 1, kMaxPaper, size, 2)) return false;
        s->paperWidth = size[0];
        s->paperHeight = size[1];
    } else if (key == "orientation") {
        if (value != "portrait" && value != "landscape") return false;
        s->landscape = value == "landscape";
    } else if (key == "margins") {
        if (!ParseList(value, ',', 0, kMaxPaper, s->margins, 4)) return false;
    } else if (key == "scaling") {
        if (!ParseNumber(value, 0.01, 100, &s->scaling)) return false;
    } else if (key == "paginate") {
        return ParseFlag(value, &s->paginate);
    } else if (key == "center") {
        return ParseFlag(value, &s->center);
    } else if (key == "printer") {
        return Unescape(value, &s->printer);
    } else if (key == "output") {
        return Unescape(value, &s->output);
    }
    return true;  // a key of a later writer
}

// An output file wins over a printer name, and with neither the QPrinter keeps its default. The
// paper is set last so that it lands on the printer or format just chosen.
void ApplyToPrinter(const PlatformPrintSettings* s, QPrinter* printer) {
    if (!s->output.empty()) {
        printer->setOutputFormat(QPrinter::PdfFormat);
        printer->setOutputFileName(QString::fromStdString(s->output));
    } else if (!s->printer.empty()) {
        printer->setPrinterName(QString::fromStdString(s->printer));
    }
    SetPaper(s, printer);
}

void ReadFromPrinter(const QPrinter& printer, PlatformPrintSettings* s) {
    // The paper as it lies: a size given wider than high is the paper turned.
    const QPageLayout layout = printer.pageLayout();
    const QSizeF size = layout.fullRectPoints().size();
    if (size.width() >= 1 && size.height() >= 1 && size.width() <= kMaxPaper &&
        size.height() <= kMaxPaper) {
        // The rectangle is already turned, so the shorter side becomes the stored width: 842 x 595
        // is stored as 595 x 842 with landscape set. Square paper has no longer side, and there
        // the layout's own orientation decides.
        s->paperWidth = std::min(size.width(), size.height());
        s->paperHeight = std::max(size.width(), size.height());
        s->landscape = size.width() > size.height() ||
                       (size.width() == size.height() && layout.orientation() == QPageLayout::Landscape);
    } else {
        // A size out of range leaves the stored paper as it was and takes over the orientation
        // alone.
        s->landscape = layout.orientation() == QPageLayout::Landscape;
    }
    // Afterwards the record names either a file or a printer, not both. An empty printer name,
    // meaning the default, is replaced here by the name of the printer used.
    if (printer.outputFormat() == QPrinter::PdfFormat && !printer.outputFileName().isEmpty()) {
        s->output = printer.outputFileName().toStdString();
        s->printer.clear();
    } else {
        s->output.clear();
        s->printer = printer.printerName().toStdString();
    }
    // The panel's own margins are not read; the record's margins stay and are fitted to the paper
    // that may have changed.
    KeepMarginsInside(s);
}

// A PDF file kept in a folder that is gone is offered in the document's folder, under its own name
// (the job's title when it has none).
void OfferDocumentFolder(PlatformPrintSettings* s, const PlatformPrintView& view) {
    if (s->output.empty() || view.folder.empty()) return;
    const QFileInfo stored(QString::fromStdString(s->output));
    // Where the folder still exists the stored path is left alone. Otherwise "/gone/Report.pdf"
    // with the document in "/work" becomes "/work/Report.pdf".
    if (stored.absoluteDir().exists()) return;
    QString name = stored.fileName();
    if (name.isEmpty() && !view.title.empty()) name = QString::fromStdString(view.title) + QStringLiteral(".pdf");
    if (name.isEmpty()) return;
    s->output = QDir(QString::fromStdString(view.folder)).filePath(name).toStdString();
}

}  // namespace

PlatformPrintSettings* PlatformPrintSettingsCreate() { return new PlatformPrintSettings(Shared()); }

// Null gives fresh default settings, so the caller always gets a record to own and destroy.
PlatformPrintSettings* PlatformPrintSettingsCopy(const PlatformPrintSettings* settings) {
    return settings ? new PlatformPrintSettings(*settings) : PlatformPrintSettingsCreate();
}

void PlatformPrintSettingsDestroy(PlatformPrintSettings* settings) { delete settings; }

// The imageable area is the oriented paper less the printer's insets; the settings' margins play
// no part. A4 with insets of 18 on every side gives 559 x 806 at (18, 18). Null settings give all
// zeros, and insets larger than the paper give an extent of 0.
void PlatformPrintSettingsGeometry(const PlatformPrintSettings* s, PlatformPaperGeometry* out) {
    *out = {};
    if (!s) return;
    out->paperWidth = OrientedWidth(s);
    out->paperHeight = OrientedHeight(s);
    double insets[4];
    PrinterInsets(s, insets);
    out->imageableX = insets[1];
    out->imageableY = insets[0];
    out->imageableWidth = std::max(0.0, out->paperWidth - insets[1] - insets[3]);
    out->imageableHeight = std::max(0.0, out->paperHeight - insets[0] - insets[2]);
}

void PlatformPrintSettingsSetPaper(PlatformPrintSettings* s, double width, double height,
                                   bool landscape) {
    // Written as a negated range test so that NaN, which fails every comparison, is refused too. A
    // refused size leaves paper and orientation unchanged.
    if (!s || !(width >= 1 && width <= kMaxPaper && height >= 1 && height <= kMaxPaper)) return;
    s->paperWidth = width;
    s->paperHeight = height;
    s->landscape = landscape;
    KeepMarginsInside(s);
}

bool PlatformPrintSettingsIsLandscape(const PlatformPrintSettings* s) { return s && s->landscape; }

void PlatformPrintSettingsSetLandscape(PlatformPrintSettings* s, bool landscape) {
    if (!s) return;
    s->landscape = landscape;
    // Margins stay with their side of the page and do not turn with the paper. Top 500 and bottom
    // 300 fit A4 portrait, but landscape leaves room for 594, so they shrink to 371.25 and 222.75;
    // turning back does not restore them.
    KeepMarginsInside(s);
}

void PlatformPrintSettingsGetMargins(const PlatformPrintSettings* s, double margins[4]) {
    for (int i = 0; i < 4; ++i) margins[i] = s ? s->margins[i] : 0;
}

void PlatformPrintSettingsSetMargins(PlatformPrintSettings* s, const double margins[4]) {
    if (!s) return;
    std::copy(margins, margins + 4, s->margins);
    KeepMarginsInside(s);
}

double PlatformPrintSettingsScaling(const PlatformPrintSettings* s) { return s ? s->scaling : 1.0; }

void PlatformPrintSettingsSetScaling(PlatformPrintSettings* s, double factor) {
    // NaN and infinity are ignored and the old factor stays; finite values are clamped, so 0
    // becomes 0.01 and 250 becomes 100.
    if (s && std::isfinite(factor)) s->scaling = std::clamp(factor, 0.01, 100.0);
}

void PlatformPrintSettingsSetPagination(PlatformPrintSettings* s, bool paginate, bool center) {
    if (!s) return;
    s->paginate = paginate;
    s->center = center;
}

// The printer's name is kept beside the file, so clearing the path with an empty string goes back
// to that printer.
void PlatformPrintSettingsSetOutputFile(PlatformPrintSettings* s, const std::string& path) {
    if (s) s->output = path;
}

std::string PlatformPrintSettingsOutputFile(const PlatformPrintSettings* s) {
    return s ? s->output : std::string();
}

void PlatformPrintSettingsSetPrinter(PlatformPrintSettings* s, const std::string& name) {
    if (s) s->printer = name;
}

// Null settings give an empty string, which PlatformPrintSettingsUnarchive refuses. The reader
// needs the first line in its place, while the lines after it may come in another order.
std::string PlatformPrintSettingsArchive(const PlatformPrintSettings* s) {
    if (!s) return {};
    std::string out = std::string(kArchiveMagic) + " 1\n";
    out += "paper=" + Number(s->paperWidth) + "x" + Number(s->paperHeight) + "\n";
    out += std::string("orientation=") + (s->landscape ? "landscape" : "portrait") + "\n";
    out += "margins=" + Number(s->margins[0]) + "," + Number(s->margins[1]) + "," +
           Number(s->margins[2]) + "," + Number(s->margins[3]) + "\n";
    out += "scaling=" + Number(s->scaling) + "\n";
    out += std::string("paginate=") + (s->paginate ? "1" : "0") + "\n";
    out += std::string("center=") + (s->center ? "1" : "0") + "\n";
    out += "printer=" + Escape(s->printer) + "\n";
    out += "output=" + Escape(s->output) + "\n";
    return out;
}

PlatformPrintSettings* PlatformPrintSettingsUnarchive(const void* bytes, size_t length) {
    if (!bytes || length == 0 || length > kArchiveLimit) return nullptr;
    std::string_view text(static_cast<const char*>(bytes), length);
    // Starting from the shared defaults means that a key absent from the archive keeps its default
    // value.
    auto settings = std::make_unique<PlatformPrintSettings>(Shared());
    bool first = true;
    while (!text.empty()) {
        const size_t newline = text.find('\n');
        const std::string_view line = text.substr(0, newline);
        // A last line without a line feed is read like the others, and then the empty view ends
        // the loop.
        text = newline == std::string_view::npos ? std::string_view() : text.substr(newline + 1);
        if (first) {
            if (line != std::string(kArchiveMagic) + " 1") return nullptr;
            first = false;
        } else if (!line.empty() && !ReadLine(settings.get(), line)) {
            return nullptr;
        }
    }
    if (first) return nullptr;
    // Margins are kept within the paper; a record whose margins leave nothing is malformed.
    const double height = OrientedHeight(settings.get()), width = OrientedWidth(settings.get());
    // Checked after all lines because margins may come before the paper or orientation they depend
    // on. Margins that do not fit are refused here rather than scaled down as the setters do.
    if (settings->margins[0] + settings->margins[2] >= height ||
        settings->margins[1] + settings->margins[3] >= width)
        return nullptr;
    // Ownership passes to the caller, who frees the record with PlatformPrintSettingsDestroy.
    return settings.release();
}

bool PlatformRunPageLayoutPanel(PlatformPrintSettings* settings) {
    if (!settings) return false;
    // Counted before the panel is answered, so a cancelled one counts as well.
    ++gPanelsRun;
    if (gPageLayoutAnswer) {
        const bool confirmed = gPageLayoutAnswer(settings, gPageLayoutRefcon);
        // The answer procedure works on the caller's record itself, so the margins are fitted
        // whether or not it confirmed.
        KeepMarginsInside(settings);
        return confirmed;
    }
    QPrinter printer(QPrinter::HighResolution);
    ApplyToPrinter(settings, &printer);
    QPageSetupDialog dialog(&printer);
    PlatformOwnByKeyWindow(&dialog);
    // The dialog works on the local printer, so cancelling leaves the settings untouched.
    if (dialog.exec() != QDialog::Accepted) return false;
    ReadFromPrinter(printer, settings);
    return true;
}

int32_t PlatformRunPrintOperation(PlatformPrintSettings* settings, bool showPanel,
                                  const PlatformPrintView& view) {
    if (!settings || !view.drawRect) return -50;
    if (showPanel) {
        // Done before the panel so that it opens with a usable path. Without a panel the stored
        // path is used as it is, and the folder test below reports a missing folder.
        OfferDocumentFolder(settings, view);
        ++gPanelsRun;
        if (gPrintPanelAnswer) {
            if (!gPrintPanelAnswer(settings, gPrintPanelRefcon)) return -128;
            KeepMarginsInside(settings);
        } else {
            QPrinter printer(QPrinter::HighResolution);
            ApplyToPrinter(settings, &printer);
            QPrintDialog dialog(&printer);
            PlatformOwnByKeyWindow(&dialog);
            if (dialog.exec() != QDialog::Accepted) return -128;
            ReadFromPrinter(printer, settings);
        }
    }
    // Read after the panel, which may have switched between a printer and a file. It also picks
    // the error code for later failures: -54 for a file, -50 for a printer.
    const bool toFile = !settings->output.empty();
    if (toFile) {
        // A folder that is missing or read-only is told before the job starts.
        const QFileInfo folder(QFileInfo(QString::fromStdString(settings->output)).absolutePath());
        if (!folder.isDir() || !folder.isWritable()) return -54;
    }
    // Set up from the settings again, so a job runs the same way with a panel, a test answer or
    // neither.
    QPrinter printer(QPrinter::HighResolution);
    ApplyToPrinter(settings, &printer);
    if (!view.title.empty()) printer.setDocName(QString::fromStdString(view.title));
    if (!toFile && !printer.isValid()) return -50;
    // Declared after the printer it draws on, so on every early return the context is destroyed
    // first.
    std::unique_ptr<DrawContext> context = DrawContextForPaintDevice(&printer);
    if (!context) return toFile ? -54 : -50;

    // A view that reports zero or fewer pages still gets one.
    const int32_t count = std::max<int32_t>(1, view.pageCount ? view.pageCount(view.refcon) : 1);
    // Device units per point: at 600 dots per inch this is 8.33, so a margin of 72 points is 600
    // units.
    const double toDevice = printer.resolution() / 72.0;
    for (int32_t page = 1; page <= count; ++page) {
        // The first sheet is there once painting begins, so a new one is asked for from page 2 on.
        if (page > 1 && !printer.newPage()) return toFile ? -54 : -50;
        // The default when the view gives no rectangle: the sheet less its margins, 523 x 770 for
        // A4 with 36 points on each side. It is set afresh for each page, so one page's rectangle
        // does not carry over to the next.
        double rect[4] = {0, 0, OrientedWidth(settings) - settings->margins[1] - settings->margins[3],
                          OrientedHeight(settings) - settings->margins[0] - settings->margins[2]};
        if (view.rectForPage) view.rectForPage(view.refcon, page, rect);
        // A page with an empty or NaN size is not drawn, but its sheet has already been started
        // and comes out blank.
        if (!(rect[2] > 0 && rect[3] > 0)) continue;
        context->SaveState();
        // Scaling comes before the translation so that the margins, the clip and the view's
        // drawing are all in points. Saving and restoring around each page keeps the scale from
        // building up over pages.
        context->Scale(toDevice, toDevice);
        context->Translate(settings->margins[1], settings->margins[0]);
        // The clip starts at the origin and uses just the rectangle's size; its x and y go to the
        // view, which shifts its own coordinates by them.
        context->ClipToRect({0, 0, rect[2], rect[3]});
        view.drawRect(view.refcon, context.get(), rect);
        context->RestoreState();
    }
    context.reset();  // ends the painter and writes the job
    // The state is read after the context is gone, because errors in finishing the job show up no
    // earlier.
    if (printer.printerState() == QPrinter::Error || printer.printerState() == QPrinter::Aborted)
        return toFile ? -54 : -50;
    return 0;
}

// The four values are copied, so the caller's array need not outlive the call.
void TestSetPrinterInsets(const double* insets) {
    gHaveTestInsets = insets != nullptr;
    if (insets) std::copy(insets, insets + 4, gTestInsets);
}

// The refcon is kept as a bare pointer and handed back on each panel, so it must stay valid until
// the answer is replaced or reset.
void TestSetPageLayoutAnswer(PlatformPanelAnswer answer, void* refcon) {
    gPageLayoutAnswer = answer;
    gPageLayoutRefcon = refcon;
}

int TestPrintPanelsRun() { return gPanelsRun; }

void TestSetPrintPanelAnswer(PlatformPanelAnswer answer, void* refcon) {
    gPrintPanelAnswer = answer;
    gPrintPanelRefcon = refcon;
}

// The count of panels is left as it is, so a test compares it before and after instead of
// expecting it to start at 0.
void TestResetPrinting() {
    TestSetPrinterInsets(nullptr);
    TestSetPageLayoutAnswer(nullptr, nullptr);
    TestSetPrintPanelAnswer(nullptr, nullptr);
}

}  // namespace plexa
