// The player of scripted runs. Each step is played from a single-shot timer, so it runs from
// whatever loop is running then: the main loop, a modal dialog's, a tracking loop or a popup
// menu's. A step leaves the queue before it is played, so a step that starts a nested loop (a
// click that opens a dialog) lets the next steps play inside that loop. Keys and the mouse go
// through the window system's event path, as a person's would.
#include "platform/script_platform.h"
#include "platform/cursor_platform.h"
#include "platform/print_platform.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QLineEdit>
#include <QMessageBox>
#include <QPrintDialog>
#include <QPushButton>
#include <QLabel>
#include <QRadioButton>
#include <QStyle>
#include <QStyleOptionButton>
#include <QAction>
#include <QClipboard>
#include <QMimeData>
#include <QApplication>
#include <QKeySequence>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QNativeGestureEvent>
#include <QPointingDevice>
#include <QWheelEvent>
#include <QPainter>
#include <QPixmap>
#include <QPointer>
#include <QScreen>
#include <QStyleHints>
#include <QTimer>
#include <QWidget>
#include <QWindow>

#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "platform/app_platform.h"
#include "platform/control_platform.h"
#include "platform/menu_platform.h"
#include "platform/panel_platform.h"
#include "platform/print_platform.h"
#include "platform/testseam_platform.h"
#include "platform/tooltip_platform.h"
#include "platform/window_platform.h"
#include "platform/window_platform_qt.h"

// The window system's own entry points for input, as its test library uses them: a key press
// goes through the shortcuts first, and both are delivered at once.
Q_GUI_EXPORT void qt_handleMouseEvent(QWindow* window, const QPointF& local, const QPointF& global,
                                      Qt::MouseButtons state, Qt::MouseButton button,
                                      QEvent::Type type, Qt::KeyboardModifiers mods, int timestamp);
Q_GUI_EXPORT void qt_handleKeyEvent(QWindow* window, QEvent::Type type, int key,
                                    Qt::KeyboardModifiers mods, const QString& text,
                                    bool autorepeat, ushort count);
// The window system's queue of events that the application has not handled yet (activations,
// exposures, geometry changes arrive through it after the posted events and the timers of a pass):
// the player waits until it is empty too.
class Q_GUI_EXPORT QWindowSystemInterface {
public:
    static int windowSystemEventsQueued();
};

namespace plexa {
namespace {

enum class Verb {
    kWaitWindow, kWaitNoWindow, kWaitDrawn, kKey, kType, kPress, kMove, kHover, kRelease, kMenu, kChoose,
    kButton, kPanel, kPanelCancel, kFontPanel, kFontPanelCancel, kColorPanel, kPrintPanel, kPopup, kClose, kFront, kQuit, kScreenshot, kScreenshotMenu,
    kScreenshotMenus, kScreenshotScreen, kLog,
    kLogWindows, kLogOwners, kLogColorPanel, kWaitToolTip, kLogToolTip, kPause, kLogMenu, kLogTime, kLogDrawn, kLogMenuBar, kLogOpenMenu, kLogGeometry,
    kLogTexts, kLogModified, kLogTitle, kLogCursor, kLogAppCursor, kLogShownCursor, kLogPanelCursor, kWaitText, kWaitFile, kWheel, kPinch,
    kLogCommands, kLogSeen, kDismiss, kAnswerIf, kPageSetupCancel,
};

struct Step {
    Verb verb = Verb::kLog;
    int line = 0;
    std::string text;               // title, text, keys, file
    std::string second;             // a second text (the menu of screenshot-menu)
    std::vector<std::string> path;  // menu path, panel files
    int x = 0, y = 0;
    Qt::KeyboardModifiers mods;
    Qt::MouseButton button = Qt::LeftButton;
    bool doubleClick = false;
    bool hold = false;   // a drag that keeps the button down (until a release step)
    bool lenient = false;  // a menu step that goes on past a missing or disabled item
    bool first = false;  // the first press of a click (a new click for the double-click timing)
    int amount = 0;      // wheel lines (positive away from the user), pinch percent; the move's
                         // number of a drag-in (1 to kDragMoves)
    std::string over;    // a drag-in or release-in: the window whose content the point is in
};

constexpr int kTickMillis = 15;
constexpr int kDragMoves = 8;
// Deferred calls posted with at most this delay count as work that a step set off (a tooltip's
// longer delay does not).
constexpr int64_t kSettleDelayMicros = 250'000;
// How long input waits for the window system to make the window the program activated active.
constexpr int64_t kActivationWaitMicros = 5'000'000;

struct Player {
    std::vector<Step> steps;
    size_t next = 0;
    std::string logPath;
    int limitSeconds = 120;
    std::chrono::steady_clock::time_point start;
    int pressWindowID = 0;  // the window a press went to: its moves and release go there too
    QPoint pointer;         // where the last mouse step left the pointer on screen
    QPoint dragFrom;        // a drag-in's start on screen
    Qt::MouseButtons buttons;
    int timestamp = 1000;
    bool ended = false;
    size_t pausedStep = size_t(-1);  // the pause step being timed, and since when
    std::chrono::steady_clock::time_point pauseStart;
    // After a step that gives input: the program settles before the next step plays.
    bool settling = false;
    bool barrierQueued = false;
    uint64_t barrierSerial = 0;
    uint64_t deferredRunAtBarrier = 0;
    QObject* settler = nullptr;
    pid_t pid = 0;  // the program's process (a child it starts plays nothing)
};

Player* gPlayer = nullptr;

void WriteLog(const std::string& line) {
    if (FILE* file = std::fopen(gPlayer->logPath.c_str(), "a")) {
        std::fprintf(file, "%s\n", line.c_str());
        std::fclose(file);
    }
}

[[noreturn]] void Fail(int line, const std::string& reason) {
    const std::string text = "script failed: line " + std::to_string(line) + ": " + reason;
    WriteLog(text);
    std::fprintf(stderr, "%s\n", text.c_str());
    std::fflush(stderr);
    std::_Exit(kTestScriptFailureStatus);
}

// The program ends of its own accord (a quit, its last window closed) before the script's last
// step has started: the run fails, naming the step it stopped at. A step that has started (a
// final `quit` or close) is the script's end.
void EndedBeforeTheScript() {
    if (!gPlayer || gPlayer->pid != getpid() || gPlayer->next >= gPlayer->steps.size()) return;
    Fail(gPlayer->steps[gPlayer->next].line, "the program ended before this step");
}

// The last resort when the main thread stops playing altogether (a loop that never yields).
char gAlarmText[160];
extern "C" void ScriptAlarm(int) {
    ssize_t ignored = write(2, gAlarmText, std::strlen(gAlarmText));
    (void)ignored;
    _exit(kTestScriptFailureStatus);
}

std::string Trim(const std::string& text) {
    const size_t begin = text.find_first_not_of(" \t\r");
    if (begin == std::string::npos) return {};
    const size_t end = text.find_last_not_of(" \t\r");
    return text.substr(begin, end - begin + 1);
}

std::vector<std::string> Split(const std::string& text, char separator) {
    std::vector<std::string> parts;
    std::string part;
    std::istringstream in(text);
    while (std::getline(in, part, separator))
        if (!Trim(part).empty()) parts.push_back(Trim(part));
    return parts;
}

std::vector<std::string> Words(const std::string& text) {
    std::vector<std::string> words;
    std::istringstream in(text);
    for (std::string word; in >> word;) words.push_back(word);
    return words;
}

int Number(const std::string& word, int line) {
    char* end = nullptr;
    const long value = std::strtol(word.c_str(), &end, 10);
    if (word.empty() || *end) Fail(line, "\"" + word + "\" is not a number");
    return int(value);
}

// Modifier and button words after the coordinates of a click or drag.
void Modifiers(const std::vector<std::string>& words, size_t from, Step& step) {
    for (size_t i = from; i < words.size(); ++i) {
        const std::string& w = words[i];
        if (w == "Shift") step.mods |= Qt::ShiftModifier;
        else if (w == "Ctrl") step.mods |= Qt::ControlModifier;
        else if (w == "Alt") step.mods |= Qt::AltModifier;
        else if (w == "Meta") step.mods |= Qt::MetaModifier;
        else if (w == "right") step.button = Qt::RightButton;
        else if (w == "middle") step.button = Qt::MiddleButton;
        else if (w == "double") step.doubleClick = true;
        else if (w == "hold") step.hold = true;
        else Fail(step.line, "unknown word \"" + w + "\"");
    }
}

void AddMouse(std::vector<Step>& steps, Step step, Verb verb, int x, int y) {
    step.verb = verb;
    step.x = x;
    step.y = y;
    steps.push_back(step);
}

void Parse(const std::string& text, std::vector<Step>& steps) {
    std::istringstream in(text);
    std::string raw;
    for (int line = 1; std::getline(in, raw); ++line) {
        const std::string content = Trim(raw);
        if (content.empty() || content[0] == '#') continue;
        const size_t space = content.find_first_of(" \t");
        const std::string verb = content.substr(0, space);
        const std::string rest = space == std::string::npos ? std::string() : Trim(content.substr(space));
        const std::vector<std::string> words = Words(rest);
        Step step;
        step.line = line;
        step.text = rest;
        auto need = [&](bool ok) {
            if (!ok) Fail(line, "\"" + verb + "\" needs other arguments");
        };
        if (verb == "wait-window") { need(!rest.empty()); step.verb = Verb::kWaitWindow; }
        else if (verb == "wait-no-window") { need(!rest.empty()); step.verb = Verb::kWaitNoWindow; }
        else if (verb == "wait-drawn") step.verb = Verb::kWaitDrawn;
        else if (verb == "key") { need(words.size() == 1); step.verb = Verb::kKey; }
        else if (verb == "type") { need(!rest.empty()); step.verb = Verb::kType; }
        else if (verb == "click") {
            need(words.size() >= 2);
            Modifiers(words, 2, step);
            const int x = Number(words[0], line), y = Number(words[1], line);
            step.first = true;
            if (step.hold) Fail(line, "a click is not held");
            AddMouse(steps, step, Verb::kPress, x, y);
            step.first = false;
            AddMouse(steps, step, Verb::kRelease, x, y);
            if (step.doubleClick) {
                AddMouse(steps, step, Verb::kPress, x, y);
                AddMouse(steps, step, Verb::kRelease, x, y);
            }
            continue;
        } else if (verb == "move") {
            need(words.size() >= 2);
            Modifiers(words, 2, step);
            if (step.doubleClick || step.hold || step.button != Qt::LeftButton) Fail(line, "a move has no button");
            AddMouse(steps, step, Verb::kHover, Number(words[0], line), Number(words[1], line));
            continue;
        } else if (verb == "drag") {
            need(words.size() >= 4);
            Modifiers(words, 4, step);
            const int x1 = Number(words[0], line), y1 = Number(words[1], line);
            const int x2 = Number(words[2], line), y2 = Number(words[3], line);
            step.first = true;
            AddMouse(steps, step, Verb::kPress, x1, y1);
            step.first = false;
            for (int i = 1; i <= kDragMoves; ++i)
                AddMouse(steps, step, Verb::kMove, x1 + (x2 - x1) * i / kDragMoves,
                         y1 + (y2 - y1) * i / kDragMoves);
            if (!step.hold) AddMouse(steps, step, Verb::kRelease, x2, y2);
            continue;
        } else if (verb == "drag-in" || verb == "release-in") {
            const std::vector<std::string> parts = Split(rest, '|');
            need(parts.size() == 2 && !parts[0].empty());
            const std::vector<std::string> at = Words(parts[1]);
            need(at.size() >= 2);
            Modifiers(at, 2, step);
            if (step.doubleClick || step.hold || step.button != Qt::LeftButton)
                Fail(line, "\"" + verb + "\" moves the held button");
            step.over = parts[0];
            const int x = Number(at[0], line), y = Number(at[1], line);
            if (verb == "release-in") {
                AddMouse(steps, step, Verb::kRelease, x, y);
                continue;
            }
            for (int i = 1; i <= kDragMoves; ++i) {
                step.amount = i;
                AddMouse(steps, step, Verb::kMove, x, y);
            }
            continue;
        } else if (verb == "release") {
            need(words.size() >= 2);
            Modifiers(words, 2, step);
            if (step.doubleClick || step.hold || step.button != Qt::LeftButton) Fail(line, "a release lets go of the held button");
            AddMouse(steps, step, Verb::kRelease, Number(words[0], line), Number(words[1], line));
            continue;
        } else if (verb == "menu") {
            step.text.clear();  // the key window's bar
            step.path = Split(rest, '>');
            need(step.path.size() >= 2);
            step.verb = Verb::kMenu;
        } else if (verb == "try-menu") {
            step.text.clear();
            step.path = Split(rest, '>');
            need(step.path.size() >= 2);
            step.verb = Verb::kMenu;
            step.lenient = true;
        } else if (verb == "menu-held") {
            const std::vector<std::string> parts = Split(rest, '|');
            need(parts.size() == 2 && !parts[0].empty());
            Modifiers(Words(parts[0]), 0, step);
            if (step.doubleClick || step.hold || step.button != Qt::LeftButton) Fail(line, "only keys are held as an item is chosen");
            step.text.clear();
            step.path = Split(parts[1], '>');
            need(step.path.size() >= 2);
            step.verb = Verb::kMenu;
        } else if (verb == "menu-in") {
            const std::vector<std::string> parts = Split(rest, '|');
            need(parts.size() == 2 && !parts[0].empty());
            step.text = parts[0];
            step.path = Split(parts[1], '>');
            need(step.path.size() >= 2);
            step.verb = Verb::kMenu;
        } else if (verb == "choose") { need(!rest.empty()); step.verb = Verb::kChoose; }
        else if (verb == "button") { need(!rest.empty()); step.verb = Verb::kButton; }
        else if (verb == "panel") {
            step.path = Split(rest, '|');
            need(!step.path.empty());
            step.verb = Verb::kPanel;
        } else if (verb == "panel-cancel") step.verb = Verb::kPanelCancel;
        else if (verb == "font-panel") {
            need(!rest.empty());
            step.text = rest;
            step.verb = Verb::kFontPanel;
        } else if (verb == "font-panel-cancel") step.verb = Verb::kFontPanelCancel;
        else if (verb == "color-panel") {
            need(words.size() == 1 && words[0].size() == 6 &&
                 words[0].find_first_not_of("0123456789abcdefABCDEF") == std::string::npos);
            step.x = int(std::strtol(words[0].c_str(), nullptr, 16));
            step.verb = Verb::kColorPanel;
        }
        else if (verb == "print-panel") {
            step.text = rest;
            step.verb = Verb::kPrintPanel;
        }
        else if (verb == "popup") {
            need(words.size() == 1);
            step.x = Number(words[0], line);
            step.verb = Verb::kPopup;
        } else if (verb == "close") step.verb = Verb::kClose;
        else if (verb == "front") {
            need(!rest.empty());
            step.verb = Verb::kFront;
        }
        else if (verb == "close-if") {
            need(!rest.empty());
            step.verb = Verb::kClose;
            step.lenient = true;
        } else if (verb == "page-setup-cancel") step.verb = Verb::kPageSetupCancel;
        else if (verb == "quit") step.verb = Verb::kQuit;
        else if (verb == "screenshot" || verb == "screenshot-menu") {
            need(!words.empty() && (verb == "screenshot" || words.size() >= 2));
            step.verb = verb == "screenshot" ? Verb::kScreenshot : Verb::kScreenshotMenu;
            step.text = words[0];
            step.second = Trim(rest.substr(words[0].size()));
        } else if (verb == "screenshot-menus") {
            need(!rest.empty());
            step.verb = Verb::kScreenshotMenus;
        } else if (verb == "screenshot-screen") {
            need(!rest.empty());
            step.verb = Verb::kScreenshotScreen;
        } else if (verb == "log") step.verb = Verb::kLog;
        else if (verb == "log-windows") step.verb = Verb::kLogWindows;
        else if (verb == "log-owners") step.verb = Verb::kLogOwners;
        else if (verb == "log-color-panel") step.verb = Verb::kLogColorPanel;
        else if (verb == "wait-tooltip") step.verb = Verb::kWaitToolTip;
        else if (verb == "log-tooltip") step.verb = Verb::kLogToolTip;
        else if (verb == "pause") {
            need(words.size() == 1);
            step.x = Number(words[0], line);
            step.verb = Verb::kPause;
        }
        else if (verb == "log-menu") { need(!rest.empty()); step.verb = Verb::kLogMenu; }
        else if (verb == "log-time") { need(!rest.empty()); step.verb = Verb::kLogTime; }
        else if (verb == "log-drawn") {
            need(!words.empty());
            step.verb = Verb::kLogDrawn;
            step.text = words[0];
            step.second = Trim(rest.substr(words[0].size()));
        } else if (verb == "log-menubar") step.verb = Verb::kLogMenuBar;
        else if (verb == "log-open-menu") step.verb = Verb::kLogOpenMenu;
        else if (verb == "log-geometry") step.verb = Verb::kLogGeometry;
        else if (verb == "log-texts") step.verb = Verb::kLogTexts;
        else if (verb == "log-modified") step.verb = Verb::kLogModified;
        else if (verb == "log-title") step.verb = Verb::kLogTitle;
        else if (verb == "log-cursor") step.verb = Verb::kLogCursor;
        else if (verb == "log-app-cursor") step.verb = Verb::kLogAppCursor;
        else if (verb == "log-commands") step.verb = Verb::kLogCommands;
        else if (verb == "log-seen") step.verb = Verb::kLogSeen;
        else if (verb == "dismiss") step.verb = Verb::kDismiss;
        else if (verb == "answer-if") { need(!rest.empty()); step.verb = Verb::kAnswerIf; }
        else if (verb == "log-shown-cursor") step.verb = Verb::kLogShownCursor;
        else if (verb == "log-panel-cursor") step.verb = Verb::kLogPanelCursor;
        else if (verb == "wait-text") { need(!rest.empty()); step.verb = Verb::kWaitText; }
        else if (verb == "wait-file") { need(!rest.empty()); step.verb = Verb::kWaitFile; }
        else if (verb == "wheel" || verb == "pinch") {
            need(words.size() >= 3);
            step.verb = verb == "wheel" ? Verb::kWheel : Verb::kPinch;
            step.x = Number(words[0], line);
            step.y = Number(words[1], line);
            step.amount = Number(words[2], line);
            Modifiers(words, 3, step);
        }
        else Fail(line, "unknown step \"" + verb + "\"");
        steps.push_back(step);
    }
}

// ---- Windows ----

bool TitleMatches(const std::string& title, const std::string& pattern) {
    if (!pattern.empty() && pattern.back() == '*')
        return title.compare(0, pattern.size() - 1, pattern, 0, pattern.size() - 1) == 0;
    return title == pattern;
}

std::vector<PlatformWindow*> VisibleWindows() {
    std::vector<PlatformWindow*> windows;
    for (PlatformWindow* window : PlatformTopLevelWindows())
        if (PlatformWindowIsVisible(window)) windows.push_back(window);
    return windows;
}

// Whether a static text of a visible window's content shows the line.
bool ShowsTextLine(const std::string& text) {
    const QString line = QString::fromStdString(text);
    for (PlatformWindow* window : VisibleWindows()) {
        QWidget* view = PlatformWindowContentWidget(window);
        if (!view) continue;
        for (QLabel* label : view->findChildren<QLabel*>())
            if (label->isVisibleTo(view) && label->text().split(QLatin1Char('\n')).contains(line)) return true;
    }
    return false;
}

PlatformWindow* WindowTitled(const std::string& title) {
    for (PlatformWindow* window : VisibleWindows())
        if (TitleMatches(PlatformWindowTitle(window), title)) return window;
    return nullptr;
}

// The window a step without a title goes to: the key window, else the front one.
PlatformWindow* KeyWindow() {
    const std::vector<PlatformWindow*> windows = VisibleWindows();
    for (PlatformWindow* window : windows)
        if (PlatformWindowID(window) == PlatformKeyWindowID()) return window;
    return windows.empty() ? nullptr : windows.front();
}

PlatformWindow* StepWindow(const Step& step, const std::string& title) {
    PlatformWindow* window = title.empty() ? KeyWindow() : WindowTitled(title);
    if (!window) Fail(step.line, title.empty() ? "no window is up" : "no window \"" + title + "\"");
    return window;
}

QString Plain(const QString& text) {
    QString plain = text;
    plain.remove(QLatin1Char('&'));
    return plain;
}

// ---- Input ----

QWindow* Handle(QWidget* widget) {
    QWidget* top = widget ? widget->window() : nullptr;
    return top ? top->windowHandle() : nullptr;
}

void SendKey(QWidget* target, int key, Qt::KeyboardModifiers mods, const QString& text, int line) {
    QWidget* popup = QApplication::activePopupWidget();
    QWindow* handle = Handle(popup ? popup : target);
    if (!handle) Fail(line, "the window cannot take keys");
    // The press may close the window (a key equivalent of Close): the release then goes nowhere.
    const QPointer<QWidget> alive(target);
    qt_handleKeyEvent(handle, QEvent::KeyPress, key, mods, text, false, 1);
    popup = QApplication::activePopupWidget();
    if (QWindow* after = popup ? Handle(popup) : alive ? Handle(alive) : nullptr)
        qt_handleKeyEvent(after, QEvent::KeyRelease, key, mods, text, false, 1);
}

// The text a key types, for keys that type one.
QString KeyText(int key, Qt::KeyboardModifiers mods) {
    if (mods & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier)) return {};
    switch (key) {
        case Qt::Key_Return: return QStringLiteral("\r");
        case Qt::Key_Enter: return QStringLiteral("\r");
        case Qt::Key_Escape: return QString(QChar(27));
        case Qt::Key_Tab: return QStringLiteral("\t");
        case Qt::Key_Backspace: return QString(QChar(8));
        case Qt::Key_Space: return QStringLiteral(" ");
        default: break;
    }
    if (key >= 0x20 && key < 0x7F) {
        const QChar c(key);
        return QString(mods & Qt::ShiftModifier ? c.toUpper() : c.toLower());
    }
    return {};
}

void PlayKey(const Step& step) {
    const QKeySequence sequence = QKeySequence::fromString(QString::fromStdString(step.text),
                                                           QKeySequence::PortableText);
    if (sequence.count() != 1 || sequence[0].key() == Qt::Key_unknown)
        Fail(step.line, "\"" + step.text + "\" is not a key");
    const int key = sequence[0].key();
    const Qt::KeyboardModifiers mods = sequence[0].keyboardModifiers();
    QWidget* host = PlatformWindowHostWidget(StepWindow(step, {}));
    SendKey(host, key, mods, KeyText(key, mods), step.line);
}

void PlayType(const Step& step) {
    for (QChar c : QString::fromStdString(step.text)) {
        const bool upper = c.isUpper();
        const int key = c.toUpper().unicode();
        // A typed key may close the window or bring up another one.
        SendKey(PlatformWindowHostWidget(StepWindow(step, {})), key, upper ? Qt::ShiftModifier : Qt::NoModifier, QString(c), step.line);
    }
}

void PlayMouse(const Step& step) {
    Player& p = *gPlayer;
    PlatformWindow* window = nullptr;
    if (step.verb == Verb::kPress) {
        window = StepWindow(step, {});
        p.pressWindowID = PlatformWindowID(window);
    } else if (step.verb == Verb::kHover) {
        // No button is held: the pointer moves over the key window.
        window = StepWindow(step, {});
        p.buttons = Qt::NoButton;
    } else {
        for (PlatformWindow* w : VisibleWindows())
            if (PlatformWindowID(w) == p.pressWindowID) window = w;
        if (!window) window = StepWindow(step, {});
    }
    QWidget* host = PlatformWindowHostWidget(window);
    QWidget* view = PlatformWindowContentWidget(window);
    QWindow* handle = Handle(host);
    if (!handle || !view) Fail(step.line, "the window cannot take clicks");
    QPoint local = view->mapTo(host, QPoint(step.x, step.y));
    QPoint global = host->mapToGlobal(local);
    if (!step.over.empty()) {
        // A point of another window's content: the events still go to the window the press went
        // to, as the window system's grab of the pointer sends them.
        if (p.buttons == Qt::NoButton) Fail(step.line, "no button is held");
        PlatformWindow* over = StepWindow(step, step.over);
        QWidget* overView = PlatformWindowContentWidget(over);
        if (!overView) Fail(step.line, "the window has no content");
        global = overView->mapToGlobal(QPoint(step.x, step.y));
        if (step.verb == Verb::kMove) {
            if (step.amount == 1) p.dragFrom = p.pointer;
            global = p.dragFrom + (global - p.dragFrom) * step.amount / kDragMoves;
        }
        local = host->mapFromGlobal(global);
    }
    p.pointer = global;
    QEvent::Type type = QEvent::MouseMove;
    Qt::MouseButton button = Qt::NoButton;
    if (step.verb == Verb::kPress) {
        // Clicks that are not one double click lie far apart in time.
        p.timestamp += step.first ? 5000 : 50;
        type = QEvent::MouseButtonPress;
        button = step.button;
        p.buttons = step.button;
    } else if (step.verb == Verb::kRelease) {
        if (p.buttons == Qt::NoButton) Fail(step.line, "no button is held");
        p.timestamp += 10;
        type = QEvent::MouseButtonRelease;
        button = Qt::MouseButton(p.buttons.toInt());  // the one that the press holds
        p.buttons = Qt::NoButton;
    } else {
        p.timestamp += 10;
    }
    qt_handleMouseEvent(handle, QPointF(local), QPointF(global), p.buttons, button, type, step.mods,
                        p.timestamp);
}

// A wheel turn or a pinch, delivered to the window's content view as the window system would.
void PlayGesture(const Step& step) {
    QWidget* view = PlatformWindowContentWidget(StepWindow(step, {}));
    if (!view) Fail(step.line, "the window takes no wheel or pinch");
    const QPointF local(step.x, step.y);
    const QPointF global = view->mapToGlobal(local);
    if (step.verb == Verb::kWheel) {
        QWheelEvent event(local, global, QPoint(), QPoint(0, step.amount * QWheelEvent::DefaultDeltasPerStep),
                          Qt::NoButton, step.mods, Qt::NoScrollPhase, false);
        QCoreApplication::sendEvent(view, &event);
    } else {
        QNativeGestureEvent event(Qt::ZoomNativeGesture, QPointingDevice::primaryPointingDevice(), 2, local, local,
                                  global, step.amount / 100.0, QPointF());
        QCoreApplication::sendEvent(view, &event);
    }
}

// ---- Menus ----

// The key window's menu bar, or that of the window titled `title`.
QMenuBar* Bar(const Step& step, const std::string& title = {}) {
    QMenuBar* bar = PlatformWindowMenuBarWidget(StepWindow(step, title), false);
    if (!bar || bar->isHidden()) Fail(step.line, "the window has no menu bar");
    return bar;
}

// The item with the text; an item whose text is indented (the Window menu's windows of a project)
// matches without its blanks.
QAction* ActionTitled(const QList<QAction*>& actions, const std::string& text) {
    for (QAction* action : actions)
        if (!action->isSeparator() && Plain(action->text()).toStdString() == text) return action;
    for (QAction* action : actions)
        if (!action->isSeparator() && Plain(action->text()).trimmed().toStdString() == text) return action;
    return nullptr;
}

void CloseMenus() {
    for (int i = 0; i < 16; ++i) {
        QWidget* popup = QApplication::activePopupWidget();
        if (!popup) break;
        popup->close();
    }
}

QMenu* OpenMenuOf(const Step& step, QMenuBar* bar, const std::string& title);

// Opens a menu of the key window's menu bar, as a click on its title does.
QMenu* OpenBarMenu(const Step& step, const std::string& title, const std::string& window = {}) {
    return OpenMenuOf(step, Bar(step, window), title);
}

void PlayMenu(const Step& step) {
    if (step.lenient) {
        QAction* title = ActionTitled(Bar(step, step.text)->actions(), step.path[0]);
        if (!title || !title->menu() || !title->isVisible())
            return WriteLog("menu skipped \"" + step.path[0] + "\" missing");
    }
    QMenu* menu = OpenBarMenu(step, step.path[0], step.text);
    for (size_t i = 1; i < step.path.size(); ++i) {
        QAction* action = ActionTitled(menu->actions(), step.path[i]);
        const std::string where = "\"" + Plain(menu->title()).toStdString() + " > " + step.path[i] + "\"";
        if (!action || !action->isEnabled() || !action->isVisible()) {
            CloseMenus();
            const std::string reason = !action ? "missing" : "disabled";
            if (step.lenient) return WriteLog("menu skipped " + where + " " + reason);
            Fail(step.line, (action ? "the item " + where + " is disabled" : "no item " + where));
        }
        menu->setActiveAction(action);
        if (i + 1 < step.path.size()) {
            if (!action->menu()) {
                CloseMenus();
                Fail(step.line, "the item " + where + " has no sub-menu");
            }
            // Highlighting the item may have opened its sub-menu already.
            if (!action->menu()->isVisible())
                SendKey(menu, Qt::Key_Right, Qt::NoModifier, {}, step.line);
            menu = action->menu();
            if (!menu->isVisible()) Fail(step.line, "the sub-menu " + where + " does not open");
        } else {
            // The item is chosen with the keys of a menu-held step down.
            SendKey(menu, Qt::Key_Return, step.mods, QStringLiteral("\r"), step.line);
        }
    }
}

void PlayChoose(const Step& step) {
    auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
    if (!menu) Fail(step.line, "no popup menu is open");
    QAction* action = ActionTitled(menu->actions(), step.text);
    if (!action || !action->isEnabled())
        Fail(step.line, "the popup has no enabled item \"" + step.text + "\"");
    menu->setActiveAction(action);
    SendKey(menu, Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r"), step.line);
}

void ListMenu(QMenu* menu, const std::string& indent) {
    for (QAction* action : menu->actions()) {
        if (!action->isVisible()) continue;
        if (action->isSeparator()) {
            WriteLog(indent + "-");
            continue;
        }
        std::string line = indent + Plain(action->text()).toStdString() + "\t" +
                            (action->isEnabled() ? "enabled" : "disabled");
        if (action->isChecked()) line += "\tchecked";
        WriteLog(line);
        if (QMenu* sub = action->menu()) {
            emit sub->aboutToShow();
            ListMenu(sub, indent + "  ");
        }
    }
}

void PlayLogMenu(const Step& step) {
    QMenu* menu = OpenBarMenu(step, step.text);
    WriteLog("menu " + step.text);
    ListMenu(menu, "  ");
    CloseMenus();
}

// "command MENU > ITEM [> ITEM]", "enabled" or "disabled" and the key shown, a line for each item
// that a person could choose (a disabled sub-menu's own item stands for its items).
void ListCommands(QMenu* menu, const std::string& path) {
    for (QAction* action : menu->actions()) {
        if (!action->isVisible() || action->isSeparator()) continue;
        const std::string item = path + " > " + Plain(action->text()).trimmed().toStdString();
        QMenu* sub = action->menu();
        if (sub && action->isEnabled()) {
            emit sub->aboutToShow();
            ListCommands(sub, item);
            continue;
        }
        std::string line = "command " + item + "\t" + (action->isEnabled() ? "enabled" : "disabled");
        const QString key = action->shortcut().toString(QKeySequence::PortableText);
        if (!key.isEmpty()) line += "\t" + key.toStdString();
        WriteLog(line);
    }
}

// The items of a menu and its enabled sub-menus as a person sees them open: texts, enabled,
// checked and keys.
uint64_t MenuHash(QMenu* menu, uint64_t hash);

// The key window's menu bar, else (a window without one, such as a floating window) that of
// the front-most window that has one, whose commands its keys reach; none without either.
QMenuBar* CommandBar() {
    std::vector<PlatformWindow*> windows = VisibleWindows();
    if (PlatformWindow* key = KeyWindow()) windows.insert(windows.begin(), key);
    for (PlatformWindow* window : windows)
        if (QMenuBar* bar = PlatformWindowMenuBarWidget(window, false); bar && !bar->isHidden()) return bar;
    return nullptr;
}

// Opens a menu of the bar, as a click on its title does.
QMenu* OpenMenuOf(const Step& step, QMenuBar* bar, const std::string& title) {
    QAction* action = ActionTitled(bar->actions(), title);
    if (!action || !action->menu()) Fail(step.line, "the menu bar has no menu \"" + title + "\"");
    CloseMenus();
    bar->setActiveAction(action);
    QMenu* menu = action->menu();
    if (!menu->isVisible()) Fail(step.line, "the menu \"" + title + "\" does not open");
    return menu;
}

void PlayLogCommands(const Step& step) {
    QMenuBar* bar = CommandBar();
    if (!bar) Fail(step.line, "no window has a menu bar");
    for (QAction* action : bar->actions()) {
        if (!action->menu() || !action->isVisible()) continue;
        const std::string title = Plain(action->text()).toStdString();
        QMenu* menu = OpenMenuOf(step, bar, title);
        if (action->isEnabled()) ListCommands(menu, title);
        else WriteLog("command " + title + "\tdisabled");
        CloseMenus();
    }
}

// Widgets drawn where they lie on the screen, the first at the back, as one picture.
bool SaveComposite(const std::vector<QWidget*>& widgets, const std::string& path) {
    std::vector<std::pair<QRect, QPixmap>> shots;
    QRect all;
    qreal ratio = 1;
    for (QWidget* widget : widgets) {
        const QPixmap shot = widget->grab();
        const QRect rect(widget->mapToGlobal(QPoint(0, 0)), shot.deviceIndependentSize().toSize());
        all = all.united(rect);
        ratio = std::max(ratio, shot.devicePixelRatio());
        shots.emplace_back(rect, shot);
    }
    // At the screen's own resolution, so that nothing is lost at a device pixel ratio above 1.
    QImage image(all.size() * ratio, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(ratio);
    image.fill(Qt::transparent);
    {
        QPainter painter(&image);
        for (const auto& [rect, shot] : shots) painter.drawPixmap(rect.topLeft() - all.topLeft(), shot);
    }
    return image.save(QString::fromStdString(path), "PNG");
}

// The key window with one of its menus open, as one picture.
void ShootMenu(const Step& step, const std::string& title, const std::string& path) {
    PlatformWindow* window = StepWindow(step, {});
    QMenu* menu = OpenBarMenu(step, title);
    QWidget* host = PlatformWindowHostWidget(window);
    const bool saved = SaveComposite({host, menu}, path);
    CloseMenus();
    if (!saved) Fail(step.line, "cannot write \"" + path + "\"");
}

// Every visible window (popups included) where it lies, as one picture.
void ShootScreen(const Step& step) {
    std::vector<QWidget*> widgets;
    const std::vector<PlatformWindow*> windows = VisibleWindows();  // front to back
    for (auto window = windows.rbegin(); window != windows.rend(); ++window)
        widgets.push_back(PlatformWindowHostWidget(*window));
    // An open popup menu is not one of the windows; it lies in front of them all.
    if (QWidget* popup = QApplication::activePopupWidget(); popup && popup->isVisible()) widgets.push_back(popup);
    if (widgets.empty()) return Fail(step.line, "no window is shown");
    if (!SaveComposite(widgets, step.text)) Fail(step.line, "cannot write \"" + step.text + "\"");
}

void PlayScreenshotMenus(const Step& step) {
    for (QAction* action : Bar(step)->actions()) {
        if (!action->menu() || !action->isVisible()) continue;
        const std::string title = Plain(action->text()).toStdString();
        const std::string path = step.text + title + ".png";
        ShootMenu(step, title, path);
        WriteLog("screenshot " + path);
    }
}

// ---- Buttons ----

QAbstractButton* ButtonIn(QWidget* top, const std::string& text) {
    for (QAbstractButton* button : top->findChildren<QAbstractButton*>())
        if (button->isVisible() && button->isEnabled() && Plain(button->text()).toStdString() == text)
            return button;
    return nullptr;
}

// The button a step names, in the front-most window that shows it.
QAbstractButton* FindButton(const std::string& text) {
    for (PlatformWindow* window : VisibleWindows()) {
        QWidget* host = PlatformWindowHostWidget(window);
        QAbstractButton* button = host && Handle(host) ? ButtonIn(host, text) : nullptr;
        if (button) return button;
    }
    return nullptr;
}

// Where a person clicks a button: a check box or radio button takes clicks only on its box and
// its text, which may end well before the middle of a wide one.
QPoint ClickPoint(QAbstractButton* button) {
    const bool check = qobject_cast<QCheckBox*>(button) != nullptr;
    if (!check && !qobject_cast<QRadioButton*>(button)) return button->rect().center();
    QStyleOptionButton option;
    option.initFrom(button);
    option.text = button->text();
    option.icon = button->icon();
    option.iconSize = button->iconSize();
    const QRect area = button->style()->subElementRect(
        check ? QStyle::SE_CheckBoxClickRect : QStyle::SE_RadioButtonClickRect, &option, button);
    return area.isEmpty() ? button->rect().center() : area.center();
}

void ClickButton(QAbstractButton* button) {
    QWidget* host = button->window();
    const QPointer<QWindow> handle = Handle(host);
    const QPoint local = button->mapTo(host, ClickPoint(button));
    const QPoint global = host->mapToGlobal(local);
    Player& p = *gPlayer;
    p.timestamp += 5000;
    qt_handleMouseEvent(handle, QPointF(local), QPointF(global), Qt::LeftButton, Qt::LeftButton,
                        QEvent::MouseButtonPress, Qt::NoModifier, p.timestamp);
    // The press may have closed the window (a button that acts on press).
    if (handle) {
        p.timestamp += 10;
        qt_handleMouseEvent(handle, QPointF(local), QPointF(global), Qt::NoButton, Qt::LeftButton,
                            QEvent::MouseButtonRelease, Qt::NoModifier, p.timestamp);
    }
}

QWidget* FrontModal();

void PlayButton(const Step& step) {
    if (QAbstractButton* button = FindButton(step.text)) ClickButton(button);
}

// A button of a window in front, when one shows it: a question that may or may not be asked.
void PlayAnswerIf(const Step& step) {
    QAbstractButton* button = FindButton(step.text);
    if (!button)
        if (QWidget* modal = FrontModal()) button = ButtonIn(modal, step.text);
    if (button) ClickButton(button);
}

// ---- What a person sees ----

uint64_t Mix(uint64_t hash, const void* data, size_t size) {
    const auto* bytes = static_cast<const unsigned char*>(data);
    for (size_t i = 0; i < size; ++i) hash = (hash ^ bytes[i]) * 0x100000001B3ull;
    return hash;
}
uint64_t Mix(uint64_t hash, const std::string& text) { return Mix(hash, text.data(), text.size() + 1); }

std::string Hex(uint64_t value) {
    char text[17];
    std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(value));
    return text;
}

// A window's title without the place holder of its modified mark.
std::string TitleOf(QWidget* window) {
    QString title = window->windowTitle();
    title.remove(QStringLiteral("[*]"));
    return title.toStdString();
}

// The top-level widgets shown that are not the program's own windows: the window system's
// dialogs (page setup, print, fonts, colours).
std::vector<QWidget*> OtherShownWidgets() {
    std::vector<QWidget*> hosts;
    for (PlatformWindow* window : PlatformTopLevelWindows()) hosts.push_back(PlatformWindowHostWidget(window));
    std::vector<QWidget*> others;
    for (QWidget* top : QApplication::topLevelWidgets()) {
        const Qt::WindowType type = top->windowType();
        if (!top->isVisible() || type == Qt::Popup || type == Qt::ToolTip || type == Qt::Desktop) continue;
        if (std::find(hosts.begin(), hosts.end(), top) == hosts.end()) others.push_back(top);
    }
    return others;
}

// The files of a folder and its sub-folders: names, sizes and times of their last change.
uint64_t FolderHash(const std::string& folder) {
    namespace fs = std::filesystem;
    std::vector<std::string> entries;
    std::error_code error;
    for (fs::recursive_directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
        std::error_code ignored;
        const auto size = it->is_regular_file(ignored) ? it->file_size(ignored) : 0;
        const auto time = fs::last_write_time(it->path(), ignored).time_since_epoch().count();
        entries.push_back(fs::relative(it->path(), folder, ignored).string() + " " + std::to_string(size) + " " +
                          std::to_string(time));
    }
    std::sort(entries.begin(), entries.end());
    uint64_t hash = 0xCBF29CE484222325ull;
    for (const std::string& entry : entries) hash = Mix(hash, entry);
    return hash;
}

// One line of what a person sees: the windows front to back (the key one marked ">", a modified
// document "*"), the pixels of them all, the clipboard, the menus, the focus, the times the
// windows were drawn, the panels run, the beeps and, with a folder, its files.
void PlayLogSeen(const Step& step) {
    std::string windows;
    std::vector<QWidget*> shown;
    int64_t drawn = 0;
    for (PlatformWindow* window : VisibleWindows()) {
        const bool key = PlatformWindowID(window) == PlatformKeyWindowID();
        windows += (windows.empty() ? "" : " | ") + std::string(key ? ">" : "") + PlatformWindowTitle(window) +
                   (PlatformWindowIsModified(window) ? "*" : "");
        drawn += PlatformWindowDrawCount(window);
        shown.push_back(PlatformWindowHostWidget(window));
    }
    for (QWidget* other : OtherShownWidgets()) {
        windows += (windows.empty() ? "" : " | ") + std::string("dialog ") + TitleOf(other);
        shown.push_back(other);
    }
    uint64_t pixels = 0xCBF29CE484222325ull;
    for (QWidget* widget : shown) {
        const QImage image = widget->grab().toImage().convertToFormat(QImage::Format_ARGB32);
        for (int y = 0; y < image.height(); ++y)
            pixels = Mix(pixels, image.constScanLine(y), size_t(image.width()) * 4);
    }
    uint64_t clipboard = 0xCBF29CE484222325ull;
    if (const QMimeData* data = QGuiApplication::clipboard()->mimeData()) {
        QStringList formats = data->formats();
        formats.sort();
        for (const QString& format : formats) {
            const QByteArray bytes = data->data(format);
            clipboard = Mix(Mix(clipboard, format.toStdString()), bytes.constData(), size_t(bytes.size()));
        }
    }
    std::string focus = "none";
    if (QWidget* widget = QApplication::focusWidget())
        focus = TitleOf(widget->window()) + ":" + widget->metaObject()->className() + ":" +
                widget->objectName().toStdString();
    uint64_t menus = 0xCBF29CE484222325ull;
    if (QMenuBar* bar = FrontModal() ? nullptr : CommandBar())
        for (QAction* action : bar->actions()) {
            if (!action->menu() || !action->isVisible()) continue;
            const std::string title = Plain(action->text()).toStdString();
            menus = MenuHash(OpenMenuOf(step, bar, title), Mix(menus, title + (action->isEnabled() ? "+" : "-")));
            CloseMenus();
        }
    const int panels = TestFilePanelsRun() + TestPrintPanelsRun();
    std::string line = "seen\twindows=" + windows + "\tpixels=" + Hex(pixels) + "\tclipboard=" + Hex(clipboard) +
                       "\tmenus=" + Hex(menus) + "\tfocus=" + focus + "\tdrawn=" + std::to_string(drawn) +
                       "\tpanels=" + std::to_string(panels) + "\tbeeps=" + std::to_string(TestBeepCount());
    if (!step.text.empty()) line += "\tfiles=" + Hex(FolderHash(step.text));
    WriteLog(line);
}

uint64_t MenuHash(QMenu* menu, uint64_t hash) {
    for (QAction* action : menu->actions()) {
        if (!action->isVisible()) continue;
        hash = Mix(hash, Plain(action->text()).toStdString() + (action->isEnabled() ? "+" : "-") +
                             (action->isChecked() ? "v" : "") + action->shortcut().toString().toStdString());
        if (QMenu* sub = action->menu(); sub && action->isEnabled()) {
            emit sub->aboutToShow();
            hash = MenuHash(sub, hash);
        }
    }
    return hash;
}

// The modal window in front, the program's own or the window system's; none.
QWidget* FrontModal() {
    if (QWidget* modal = QApplication::activeModalWidget()) return modal;
    // A dialog of the program's own runs its modal loop as the key window.
    if (PlatformModalDepth() > 0)
        if (PlatformWindow* key = KeyWindow()) return PlatformWindowHostWidget(key);
    for (PlatformWindow* window : VisibleWindows())
        if (PlatformWindowIsModal(window)) return PlatformWindowHostWidget(window);
    return nullptr;
}

// Whatever a command left waiting for an answer goes: an open popup menu closes; a modal window
// is cancelled (its Cancel button, else the button that closes it, else Escape).
void PlayDismiss(const Step& step) {
    if (QApplication::activePopupWidget()) {
        WriteLog("dismissed a popup");
        return CloseMenus();
    }
    QWidget* modal = FrontModal();
    if (!modal) return;
    WriteLog("dismissed " + TitleOf(modal));
    for (const char* text : {"Cancel", "Close", "OK", "Done"})
        if (QAbstractButton* button = ButtonIn(modal, text)) return ClickButton(button);
    SendKey(modal, Qt::Key_Escape, Qt::NoModifier, QString(QChar(27)), step.line);
}

// ---- Print panels ----

// Answers the platform's print panels in the panel itself once print-panel armed it: the printer
// set to the panel's PDF file, the file's name typed (or the offered one kept) and Print pressed.
// A panel that is up and not yet answered keeps the player from settling, so that the step that
// opened it finishes only once it is answered.
class PrintPanelDriver : public QObject {
public:
    std::string output;  // empty: the name the panel offers
    int line = 0;
    QPointer<QPrintDialog> pending;

    bool eventFilter(QObject* object, QEvent* event) override {
        if (event->type() != QEvent::Show) return false;
        if (auto* panel = qobject_cast<QPrintDialog*>(object)) {
            pending = panel;
            QTimer::singleShot(0, panel, [this, panel] { Answer(panel); });
        } else if (auto* box = qobject_cast<QMessageBox*>(object); box && PanelOf(box)) {
            QTimer::singleShot(0, box, [this, box] { AnswerQuestion(box); });
        }
        return false;
    }

private:
    static QPrintDialog* PanelOf(QWidget* widget) {
        for (QWidget* w = widget->parentWidget(); w; w = w->parentWidget())
            if (auto* panel = qobject_cast<QPrintDialog*>(w)) return panel;
        return nullptr;
    }

    void Answer(QPrintDialog* panel) {
        auto* printers = panel->findChild<QComboBox*>(QStringLiteral("printers"));
        auto* name = panel->findChild<QLineEdit*>(QStringLiteral("filename"));
        auto* buttons = panel->findChild<QDialogButtonBox*>();
        QPushButton* print = buttons ? buttons->button(QDialogButtonBox::Ok) : nullptr;
        if (!printers || !name || !print) Fail(line, "the print panel has no printer list, file name or Print button");
        // The panel lists printing into a PDF file last.
        if (printers->currentIndex() != printers->count() - 1) printers->setCurrentIndex(printers->count() - 1);
        WriteLog("print-panel offered " + name->text().toStdString());
        if (!output.empty()) name->setText(QString::fromStdString(output));
        print->click();
    }

    void AnswerQuestion(QMessageBox* box) {
        if (QAbstractButton* yes = box->button(QMessageBox::Yes)) {
            yes->click();
            return;
        }
        Fail(line, "the print panel refused the file: " + box->text().toStdString());
    }
};

PrintPanelDriver* gPrintPanels = nullptr;

void AnswerPrintPanels(const Step& step) {
    if (!gPrintPanels) {
        gPrintPanels = new PrintPanelDriver;
        qApp->installEventFilter(gPrintPanels);
    }
    gPrintPanels->output = step.text;
    gPrintPanels->line = step.line;
}

bool PrintPanelWaiting() { return gPrintPanels && gPrintPanels->pending && gPrintPanels->pending->isVisible(); }

// ---- Settling ----

// What a step that gives input sets off (a command's work, a redraw, a save, deferred calls that
// go on from one another) is done before the next step plays, however long it takes: the player
// queues a barrier behind every event the program has posted (posted events are delivered by
// priority, the barrier at the lowest), and once it has been delivered, the program has settled
// when no loop is ending, the window system holds no event for it, no deferred call posted with a
// short delay waits and none ran since the barrier was queued; otherwise another barrier is
// queued. Without this a step could play inside the tracking loop of the click before it, ahead of
// the work that click does once its loop has returned.
const QEvent::Type kSettleEvent = QEvent::Type(QEvent::registerEventType());

struct BarrierEvent : QEvent {
    explicit BarrierEvent(uint64_t serial) : QEvent(kSettleEvent), serial(serial) {}
    uint64_t serial;
};

class Settler : public QObject {
public:
    bool event(QEvent* event) override {
        if (event->type() != kSettleEvent) return QObject::event(event);
        if (gPlayer && static_cast<BarrierEvent*>(event)->serial == gPlayer->barrierSerial)
            gPlayer->barrierQueued = false;
        return true;
    }
};

void QueueBarrier() {
    Player& p = *gPlayer;
    p.barrierQueued = true;
    p.deferredRunAtBarrier = PlatformDeferredCallsRun();
    QCoreApplication::postEvent(p.settler, new BarrierEvent(++p.barrierSerial), Qt::LowEventPriority);
}

void BeginSettling() {
    gPlayer->settling = true;
    QueueBarrier();
}

bool Settled() {
    Player& p = *gPlayer;
    if (!p.settling) return true;
    // A loop that is ending (a click's tracking, a dialog) returns to the code that ran it first,
    // which may go on with the step's work.
    if (p.barrierQueued || PlatformLoopEnding() || PrintPanelWaiting()) return false;
    if (QWindowSystemInterface::windowSystemEventsQueued() > 0 || PlatformDeferredCallPending(kSettleDelayMicros) ||
        PlatformDeferredCallsRun() != p.deferredRunAtBarrier) {
        QueueBarrier();
        return false;
    }
    p.settling = false;
    return true;
}

// ---- Steps ----

// Whether the state a step waits for holds (steps that do not wait are always ready).
bool Ready(const Step& step) {
    switch (step.verb) {
        case Verb::kWaitWindow: return WindowTitled(step.text) != nullptr;
        case Verb::kWaitNoWindow: return WindowTitled(step.text) == nullptr;
        case Verb::kWaitText: return ShowsTextLine(step.text);
        case Verb::kWaitFile: return access(step.text.c_str(), F_OK) == 0;
        case Verb::kWaitDrawn: {
            PlatformWindow* window = step.text.empty() ? KeyWindow() : WindowTitled(step.text);
            return window && PlatformWindowFirstPaint(window) && !PlatformWindowNeedsDisplay(window);
        }
        case Verb::kButton: return FindButton(step.text) != nullptr;
        case Verb::kColorPanel: return PlatformControlColorPanelIsOpen();
        case Verb::kWaitToolTip: return PlatformToolTipShown();
        case Verb::kPause: {
            // Timed from the moment the step is first tried.
            Player& p = *gPlayer;
            const auto now = std::chrono::steady_clock::now();
            if (p.pausedStep != p.next) {
                p.pausedStep = p.next;
                p.pauseStart = now;
            }
            return now - p.pauseStart >= std::chrono::milliseconds(step.x);
        }
        default: return true;
    }
}

// Whether a step gives the program input: what it sets off runs before the next step plays.
bool GivesInput(Verb verb) {
    switch (verb) {
        case Verb::kWaitWindow: case Verb::kWaitNoWindow: case Verb::kWaitDrawn: case Verb::kWaitText: case Verb::kWaitFile: case Verb::kLog:
        case Verb::kLogTime: case Verb::kLogWindows: case Verb::kLogOwners: case Verb::kLogColorPanel: case Verb::kWaitToolTip: case Verb::kLogToolTip: case Verb::kPause: case Verb::kPanel: case Verb::kPanelCancel: case Verb::kFontPanel: case Verb::kFontPanelCancel:
        case Verb::kPrintPanel:
        case Verb::kPageSetupCancel:
        case Verb::kPopup: case Verb::kLogDrawn: case Verb::kLogMenuBar: case Verb::kLogOpenMenu: case Verb::kLogGeometry:
        case Verb::kLogTexts:
        case Verb::kLogModified:
        case Verb::kLogTitle:
        case Verb::kLogCursor:
        case Verb::kLogAppCursor:
        case Verb::kLogShownCursor:
        case Verb::kLogPanelCursor:
            return false;
        default:
            return true;
    }
}

void Play(const Step& step) {
    switch (step.verb) {
        case Verb::kWaitWindow:
        case Verb::kWaitNoWindow:
        case Verb::kWaitText:
        case Verb::kWaitFile:
        case Verb::kWaitDrawn: return;
        case Verb::kKey: PlayKey(step); return;
        case Verb::kType: PlayType(step); return;
        case Verb::kPress:
        case Verb::kMove:
        case Verb::kHover:
        case Verb::kRelease: PlayMouse(step); return;
        case Verb::kMenu: PlayMenu(step); return;
        case Verb::kWheel:
        case Verb::kPinch: PlayGesture(step); return;
        case Verb::kChoose: PlayChoose(step); return;
        case Verb::kButton: PlayButton(step); return;
        case Verb::kPanel: TestQueueFilePanelAnswer(true, step.path); return;
        case Verb::kPanelCancel: TestQueueFilePanelAnswer(false, {}); return;
        case Verb::kFontPanel: TestQueueFontPanelAnswer(step.text); return;
        case Verb::kFontPanelCancel: TestQueueFontPanelAnswer(""); return;
        case Verb::kColorPanel: PlatformControlTestPickColor(uint32_t(step.x)); return;
        case Verb::kPrintPanel: AnswerPrintPanels(step); return;
        case Verb::kPopup: TestScriptPopupChoice(step.x); return;
        case Verb::kPageSetupCancel:
            TestSetPageLayoutAnswer([](PlatformPrintSettings*, void*) { return false; }, nullptr);
            return;
        case Verb::kClose: {
            if (step.lenient && !WindowTitled(step.text)) return;
            QWidget* host = PlatformWindowHostWidget(StepWindow(step, step.text));
            host->close();
            return;
        }
        case Verb::kFront: PlatformWindowActivate(StepWindow(step, step.text)); return;
        case Verb::kQuit: PlatformRequestTerminate(); return;
        case Verb::kScreenshot:
            if (!PlatformWindowGrabPNG(StepWindow(step, step.second), step.text))
                Fail(step.line, "cannot write \"" + step.text + "\"");
            return;
        case Verb::kScreenshotMenu: ShootMenu(step, step.second, step.text); return;
        case Verb::kScreenshotMenus: PlayScreenshotMenus(step); return;
        case Verb::kScreenshotScreen: ShootScreen(step); return;
        case Verb::kLog: WriteLog(step.text); return;
        case Verb::kLogWindows: {
            std::string line = "windows:";
            const char* separator = " ";
            for (PlatformWindow* window : VisibleWindows()) {
                line += separator + PlatformWindowTitle(window);
                separator = " | ";
            }
            WriteLog(line);
            return;
        }
        case Verb::kLogOwners: {
            const std::vector<PlatformWindow*> windows = VisibleWindows();
            for (PlatformWindow* window : windows) {
                const int32_t owner = PlatformWindowOwnerID(window);
                if (!owner) continue;
                std::string title = "(hidden)";
                for (PlatformWindow* other : windows)
                    if (PlatformWindowID(other) == owner) title = PlatformWindowTitle(other);
                WriteLog("owner " + PlatformWindowTitle(window) + ": " + title +
                         (PlatformWindowIsModal(window) ? ", modal" : ""));
            }
            return;
        }
        case Verb::kWaitToolTip:
        case Verb::kLogToolTip: {
            std::string text;
            WriteLog(PlatformToolTipShown(&text) ? "tooltip " + text : std::string("tooltip none"));
            return;
        }
        case Verb::kPause: return;
        case Verb::kLogColorPanel:
            WriteLog(PlatformControlColorPanelIsOpen() ? "color panel open" : "color panel closed");
            return;
        case Verb::kLogMenu: PlayLogMenu(step); return;
        case Verb::kLogCommands: PlayLogCommands(step); return;
        case Verb::kLogSeen: PlayLogSeen(step); return;
        case Verb::kDismiss: PlayDismiss(step); return;
        case Verb::kAnswerIf: PlayAnswerIf(step); return;
        case Verb::kLogDrawn: {
            const int64_t at = PlatformWindowFirstPaint(StepWindow(step, step.second));
            if (!at) Fail(step.line, "the window has not been drawn yet");
            WriteLog(step.text + " " + std::to_string(at));
            return;
        }
        case Verb::kLogMenuBar: {
            std::string line = "menubar:";
            if (QMenuBar* bar = PlatformWindowMenuBarWidget(StepWindow(step, step.text), false))
                if (!bar->isHidden())
                    for (QAction* action : bar->actions())
                        if (action->isVisible()) line += " " + Plain(action->text()).toStdString();
            WriteLog(line);
            return;
        }
        case Verb::kLogTexts: {
            QWidget* host = PlatformWindowHostWidget(StepWindow(step, step.text));
            for (QLabel* label : host->findChildren<QLabel*>())
                if (label->isVisible() && !label->text().isEmpty())
                    for (const QString& line : Plain(label->text()).split(QLatin1Char('\n')))
                        WriteLog("text " + line.toStdString());
            return;
        }
        case Verb::kLogOpenMenu: {
            auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
            WriteLog("open menu " + (menu ? Plain(menu->title()).toStdString() : std::string("none")));
            return;
        }
        case Verb::kLogGeometry: {
            QWidget* host = PlatformWindowHostWidget(StepWindow(step, step.text));
            const QRect frame = host->frameGeometry();
            QScreen* screen = host->screen();
            const QRect area = screen ? screen->availableGeometry() : QRect();
            auto rect = [](const QRect& r) {
                return std::to_string(r.x()) + " " + std::to_string(r.y()) + " " +
                       std::to_string(r.width()) + " " + std::to_string(r.height());
            };
            std::ostringstream ratio;
            ratio << (screen ? screen->devicePixelRatio() : 1.0);
            WriteLog("geometry " + rect(frame) + " in " + rect(area) + " ratio " + ratio.str());
            return;
        }
        case Verb::kLogModified: {
            // The mark of unsaved changes that the window's title shows.
            const QWidget* host = PlatformWindowHostWidget(StepWindow(step, step.text));
            WriteLog(std::string("modified ") + (host->isWindowModified() ? "yes" : "no"));
            return;
        }
        case Verb::kLogTitle: {
            // The title as the title bar shows it: the modified mark after the text.
            PlatformWindow* window = StepWindow(step, step.text);
            WriteLog("title " + PlatformWindowTitle(window) + (PlatformWindowIsModified(window) ? "*" : ""));
            return;
        }
        case Verb::kLogCursor: {
            // The window's own cursor by its shape (none of its own: the arrow).
            const PlatformCursor* cursor = PlatformWindowCursor(StepWindow(step, step.text));
            WriteLog("cursor " + (cursor ? PlatformCursorShapeName(cursor) : std::string("arrow")));
            return;
        }
        case Verb::kLogAppCursor:
            WriteLog("app-cursor " + PlatformCursorShapeName(PlatformCurrentCursor()));
            return;
        case Verb::kLogShownCursor:
            WriteLog("shown-cursor " + PlatformShownCursorShape(StepWindow(step, step.text)));
            return;
        case Verb::kLogPanelCursor: {
            const std::string shown = TestLastFilePanelCursor();
            WriteLog("panel-cursor " + (shown.empty() ? std::string("none") : shown));
            return;
        }
        case Verb::kLogTime: {
            const auto now = std::chrono::steady_clock::now().time_since_epoch();
            WriteLog(step.text + " " +
                     std::to_string(std::chrono::duration_cast<std::chrono::nanoseconds>(now).count()));
            return;
        }
    }
}

void Tick() {
    Player& p = *gPlayer;
    if (p.ended) return;
    // The next pass is asked for first: a step that runs a nested loop lets the following steps
    // play inside it.
    QTimer::singleShot(kTickMillis, Tick);
    const auto elapsed = std::chrono::steady_clock::now() - p.start;
    if (elapsed > std::chrono::seconds(p.limitSeconds)) {
        const int line = p.next < p.steps.size() ? p.steps[p.next].line : 0;
        Fail(line, "the run passed its limit of " + std::to_string(p.limitSeconds) + " s");
    }
    while (p.next < p.steps.size()) {
        if (!Settled()) return;
        const Step step = p.steps[p.next];
        if (!Ready(step)) return;
        const bool input = GivesInput(step.verb);
        // Input waits until the window system has made the window last activated active (a while
        // at most): its late report of an earlier activation would send the input elsewhere.
        if (input && PlatformWindowActivationPending(kActivationWaitMicros)) return;
        // The step leaves the queue before it plays; the barrier is queued before it too, so that
        // a step that runs a nested loop (a dialog) lets the next steps play inside that loop once
        // the program has settled there.
        ++p.next;
        if (input) BeginSettling();
        Play(step);
        if (input) break;
    }
    if (p.next >= p.steps.size() && !p.ended) {
        p.ended = true;
        WriteLog("end");
    }
}

}  // namespace

bool PlatformScriptTakesOpenURL(const std::string& address) {
    if (!gPlayer) return false;
    WriteLog("open-url " + address);
    return true;
}

void PlatformStartTestScript() {
    const char* path = std::getenv(kTestScriptVariable);
    if (!path || !path[0] || gPlayer) return;
    gPlayer = new Player;
    Player& p = *gPlayer;
    const char* log = std::getenv(kTestScriptLogVariable);
    p.logPath = log && log[0] ? log : std::string(path) + ".log";
    if (const char* limit = std::getenv(kTestScriptLimitVariable))
        if (std::atoi(limit) > 0) p.limitSeconds = std::atoi(limit);
    std::ifstream in(path, std::ios::binary);
    if (!in) Fail(0, std::string("cannot read the script \"") + path + "\"");
    std::ostringstream text;
    text << in.rdbuf();
    Parse(text.str(), p.steps);
    p.pid = getpid();
    std::atexit(EndedBeforeTheScript);
    p.start = std::chrono::steady_clock::now();
    p.settler = new Settler;
    std::snprintf(gAlarmText, sizeof gAlarmText,
                  "script failed: the program still ran %d s after its start\n",
                  p.limitSeconds + 10);
    signal(SIGALRM, ScriptAlarm);
    alarm(unsigned(p.limitSeconds + 10));
    // A caret that blinks would make two looks at the same state differ.
    QGuiApplication::styleHints()->setCursorFlashTime(0);
    QTimer::singleShot(0, Tick);
}

}  // namespace plexa
