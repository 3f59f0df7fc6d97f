// Cursors over QCursor; the mouse state is kept from the delivered input.
#include "platform/cursor_platform.h"

#include <QApplication>
#include <QCursor>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QImage>
#include <QMimeData>
#include <QUrl>
#include <QPixmap>
#include <QWidget>
#include <algorithm>

#include "platform/testseam_platform.h"
#include "platform/window_platform.h"
#include "platform/window_platform_qt.h"

namespace plexa {

// Shows the application's cursor, a hidden pointer and each window's own cursor through Qt, and
// remembers the last mouse input. The application's cursor and the hiding are file-wide state that
// ApplyOverride turns into one Qt override cursor; a window's cursor is set on its content widget
// and shows when no override is up. Delivered input passes through PlatformNoteMouseInput, which
// updates the mouse state and ends the hiding on a press or movement. Dropped files take a
// separate path, from an event filter on the content view to the registered sink. The shared state
// has no lock, so calls belong on the GUI thread.
struct PlatformCursor {
    QCursor cursor;
    // The image's size in pixels for a cursor made from an image; a standard shape carries a fixed
    // 16 by 16.
    int32_t width = 0, height = 0;
};

namespace {

PlatformMouseState gMouse;
// The application's cursor of the work in hand.
PlatformCursor* gCurrent = nullptr;

bool HaveApplication() { return QApplication::instance() != nullptr; }

// While the pointer is hidden: a blank cursor in place of the application's own, and a watch on
// the application's events for the mouse's next movement, wherever it is (a menu bar, a control).
bool gObscured = false;

// The application holds one override cursor at most, ours: the blank one while the pointer is
// hidden, else the application's cursor; none lets each window's own show.
bool gOverride = false;

// Qt stacks override cursors: set pushes one, change replaces the top, restore pops. gOverride
// records whether ours is pushed, so the stack never grows past one and a single restore uncovers
// the windows' cursors. Call this after every change of gObscured or gCurrent.
void ApplyOverride() {
    if (!HaveApplication()) return;
    const QCursor blank(Qt::BlankCursor);
    const QCursor* wanted = gObscured ? &blank : gCurrent ? &gCurrent->cursor : nullptr;
    if (!wanted) {
        if (gOverride) QGuiApplication::restoreOverrideCursor();
        gOverride = false;
    } else if (gOverride) {
        QGuiApplication::changeOverrideCursor(*wanted);
    } else {
        QGuiApplication::setOverrideCursor(*wanted);
        gOverride = true;
    }
}

void EndObscuring();

// Installed on the application object, so it sees events for all widgets, including those whose
// input never reaches PlatformNoteMouseInput.
class MouseMoveWatch : public QObject {
public:
    bool eventFilter(QObject*, QEvent* event) override {
        switch (event->type()) {
            case QEvent::MouseMove:
            case QEvent::MouseButtonPress:
            case QEvent::TabletMove:
            case QEvent::NonClientAreaMouseMove:
                EndObscuring();
                break;
            default:
                break;
        }
        // False lets the event go on to its receiver; the watch only observes.
        return false;
    }
};
MouseMoveWatch* gMouseMoveWatch = nullptr;

void EndObscuring() {
    // Makes repeated calls harmless: one press can arrive here through both the watch and
    // PlatformNoteMouseInput.
    if (!gObscured) return;
    // Cleared before ApplyOverride, which would otherwise choose the blank cursor again.
    gObscured = false;
    // Qt allows a filter to be removed while it is running, as happens when the watch calls this.
    // The object itself is kept for the next hiding.
    if (gMouseMoveWatch && HaveApplication()) QCoreApplication::instance()->removeEventFilter(gMouseMoveWatch);
    ApplyOverride();
}

const char* const kWindowCursorProperty = "plexaCursor";
PlatformFileDropSink gDropSink = nullptr;

// Keeps the order of the URLs and skips those that are not local files, so a drag of a web link
// and one file yields one path and counts as a file drag.
std::vector<std::string> LocalFiles(const QMimeData* data) {
    std::vector<std::string> paths;
    if (!data || !data->hasUrls()) return paths;
    for (const QUrl& url : data->urls())
        if (url.isLocalFile()) paths.push_back(url.toLocalFile().toStdString());
    return paths;
}

// Takes drags and drops of local files for one content view.
class DropFilter : public QObject {
public:
    // The view is the parent and so owns the filter; the window's id is fixed when the filter is
    // made.
    DropFilter(QObject* parent, int32_t windowID) : QObject(parent), windowID_(windowID) {}

    bool eventFilter(QObject*, QEvent* event) override {
        switch (event->type()) {
            case QEvent::DragEnter:
            case QEvent::DragMove: {
                // The enter and move events both derive from QDropEvent, so one cast serves the
                // two.
                auto* drag = static_cast<QDropEvent*>(event);
                if (LocalFiles(drag->mimeData()).empty())
                    drag->ignore();
                else
                    drag->acceptProposedAction();
                // True ends the handling here, so the view's own drag handlers do not run.
                return true;
            }
            case QEvent::Drop: {
                auto* drop = static_cast<QDropEvent*>(event);
                const std::vector<std::string> paths = LocalFiles(drop->mimeData());
                if (paths.empty()) {
                    drop->ignore();
                    return true;
                }
                drop->acceptProposedAction();
                if (gDropSink) gDropSink(windowID_, paths);
                return true;
            }
            default:
                return false;
        }
    }

private:
    int32_t windowID_;
};

const char* const kDropFilterName = "plexaDropFilter";

}  // namespace

// The cursors belong to this table and are shared by all callers. They must not go to
// PlatformCursorRelease, which would delete one that the table still hands out.
PlatformCursor* PlatformCursorStandard(PlatformStandardCursor shape) {
    static PlatformCursor* kept[kPlatformStandardCursorCount] = {};
    const size_t index = size_t(shape);
    if (index >= size_t(kPlatformStandardCursorCount)) return nullptr;
    if (!kept[index]) {
        // Indexed by the enumerator's value, so the order must match PlatformStandardCursor:
        // kResizeLeftRight is 5 and picks SizeHorCursor.
        static const Qt::CursorShape kShapes[kPlatformStandardCursorCount] = {
            Qt::ArrowCursor, Qt::IBeamCursor, Qt::CrossCursor, Qt::OpenHandCursor,
            Qt::PointingHandCursor, Qt::SizeHorCursor, Qt::SizeVerCursor, Qt::DragCopyCursor,
            Qt::ForbiddenCursor};
        kept[index] = new PlatformCursor{QCursor(kShapes[index]), 16, 16};
    }
    return kept[index];
}

PlatformCursor* PlatformCursorFromImageData(const uint8_t* data, size_t size, int32_t hotX,
                                            int32_t hotY) {
    // The limit of 16 MiB also keeps the size within the int that loadFromData takes. A QPixmap
    // needs the application object, hence the last test.
    if (!data || size == 0 || size > (1u << 24) || !HaveApplication()) return nullptr;
    QImage image;
    if (!image.loadFromData(data, int(size)) || image.isNull()) return nullptr;
    // The hot spot must lie inside the image: with a width of 32, an x of 40 becomes 31 and -3
    // becomes 0. The null test above ensures a width of at least 1, so the range is valid.
    hotX = std::clamp(hotX, 0, image.width() - 1);
    hotY = std::clamp(hotY, 0, image.height() - 1);
    return new PlatformCursor{QCursor(QPixmap::fromImage(image), hotX, hotY), image.width(),
                              image.height()};
}

void PlatformCursorRelease(PlatformCursor* cursor) {
    if (!cursor) return;
    // Taken off before the delete, or gCurrent would point at freed memory.
    if (gCurrent == cursor) PlatformSetCursor(nullptr);
    delete cursor;
}

// Null gives (0, 0), and so does a standard shape, for which Qt reports no hot spot.
void PlatformCursorHotSpot(const PlatformCursor* cursor, int32_t* x, int32_t* y) {
    const QPoint hot = cursor ? cursor->cursor.hotSpot() : QPoint();
    if (x) *x = hot.x();
    if (y) *y = hot.y();
}

void PlatformCursorSize(const PlatformCursor* cursor, int32_t* width, int32_t* height) {
    if (width) *width = cursor ? cursor->width : 0;
    if (height) *height = cursor ? cursor->height : 0;
}

// Takes no ownership. Both branches end in ApplyOverride, since EndObscuring calls it after
// showing the pointer again.
void PlatformSetCursor(PlatformCursor* cursor) {
    gCurrent = cursor;
    if (gObscured)
        EndObscuring();
    else
        ApplyOverride();
}

PlatformCursor* PlatformCurrentCursor() { return gCurrent; }

// Unlike PlatformSetCursor(nullptr), this leaves a hidden pointer hidden: ApplyOverride still
// finds gObscured set and keeps the blank cursor.
void PlatformCursorWorkEnded() {
    if (!gCurrent) return;
    gCurrent = nullptr;
    ApplyOverride();
}

void PlatformObscureCursor() {
    if (gObscured || !HaveApplication()) return;
    gObscured = true;
    ApplyOverride();
    if (!gMouseMoveWatch) gMouseMoveWatch = new MouseMoveWatch;
    // The filter is on the application only while the pointer is hidden, so other times pay
    // nothing per event.
    QCoreApplication::instance()->installEventFilter(gMouseMoveWatch);
}

bool PlatformCursorObscured() { return gObscured; }

void PlatformWindowSetCursor(PlatformWindow* window, PlatformCursor* cursor) {
    QWidget* view = window ? PlatformWindowContentWidget(window) : nullptr;
    if (!view) return;
    // The widget holds only a QCursor, so the pointer is kept as a property for
    // PlatformWindowCursor to return. It does not own the cursor, which must live as long as it
    // may be asked for.
    view->setProperty(kWindowCursorProperty, QVariant::fromValue(static_cast<void*>(cursor)));
    if (cursor)
        view->setCursor(cursor->cursor);
    else
        view->unsetCursor();
}

namespace {

std::string ShapeName(Qt::CursorShape shape) {
    switch (shape) {
        case Qt::ArrowCursor: return "arrow";
        case Qt::IBeamCursor: return "ibeam";
        case Qt::CrossCursor: return "crosshair";
        case Qt::OpenHandCursor: return "open-hand";
        case Qt::PointingHandCursor: return "pointing-hand";
        case Qt::SizeHorCursor: return "resize-left-right";
        case Qt::SizeVerCursor: return "resize-up-down";
        case Qt::DragCopyCursor: return "drag-copy";
        case Qt::ForbiddenCursor: return "forbidden";
        case Qt::BlankCursor: return "blank";
        case Qt::BitmapCursor: return "image";
        default: return "other";
    }
}

}  // namespace

std::string PlatformCursorShapeName(const PlatformCursor* cursor) {
    return cursor ? ShapeName(cursor->cursor.shape()) : "none";
}

std::string PlatformShownCursorShape(const PlatformWindow* window) {
    if (!HaveApplication()) return "none";
    // Asks Qt rather than gCurrent, so the answer is what is really in force; an override covers
    // every window and therefore comes first.
    if (const QCursor* application = QGuiApplication::overrideCursor()) return ShapeName(application->shape());
    QWidget* view = window ? PlatformWindowContentWidget(const_cast<PlatformWindow*>(window)) : nullptr;
    return ShapeName(view ? view->cursor().shape() : Qt::ArrowCursor);
}

PlatformCursor* PlatformWindowCursor(const PlatformWindow* window) {
    QWidget* view = window ? PlatformWindowContentWidget(const_cast<PlatformWindow*>(window))
                           : nullptr;
    if (!view) return nullptr;
    // A view that was never given a cursor has no such property, and the empty value converts to
    // null.
    return static_cast<PlatformCursor*>(view->property(kWindowCursorProperty).value<void*>());
}

void PlatformWindowSetAcceptsFileDrops(PlatformWindow* window, bool accept) {
    QWidget* view = window ? PlatformWindowContentWidget(window) : nullptr;
    if (!view) return;
    view->setAcceptDrops(accept);
    // Looked up by name among the direct children, so accepting twice still leaves one filter and
    // one call of the sink for each drop.
    QObject* filter = view->findChild<QObject*>(kDropFilterName, Qt::FindDirectChildrenOnly);
    if (accept && !filter) {
        filter = new DropFilter(view, PlatformWindowID(window));
        filter->setObjectName(kDropFilterName);
        view->installEventFilter(filter);
    } else if (!accept && filter) {
        view->removeEventFilter(filter);
        delete filter;
    }
}

void PlatformSetFileDropSink(PlatformFileDropSink sink) { gDropSink = sink; }

bool PlatformWindowAcceptsFileDrops(const PlatformWindow* window) {
    QWidget* view = window ? PlatformWindowContentWidget(const_cast<PlatformWindow*>(window))
                           : nullptr;
    return view && view->acceptDrops();
}

PlatformMouseState PlatformLastMouse() { return gMouse; }

void PlatformScreenMouse(int32_t* x, int32_t* y) {
    QPoint at = HaveApplication() ? QCursor::pos() : QPoint();
    if (x) *x = at.x();
    if (y) *y = at.y();
}

// Only presses and movements end the hiding; a release, wheel or magnify event updates the point
// but leaves the pointer hidden.
void PlatformNoteMouseInput(const PlatformInputEvent& event) {
    switch (event.kind) {
        case PlatformInputKind::kMouseDown:
            // The mask keeps the shift within 32 bits. Pressing buttons 0 and 2 gives 1 | 4 = 5,
            // and releasing button 0 leaves 4.
            gMouse.buttons |= 1u << (event.button & 31);
            EndObscuring();
            break;
        case PlatformInputKind::kMouseUp:
            gMouse.buttons &= ~(1u << (event.button & 31));
            break;
        case PlatformInputKind::kMouseMoved:
        case PlatformInputKind::kMouseDragged:
            EndObscuring();
            break;
        case PlatformInputKind::kWheel:
        case PlatformInputKind::kMagnify:
            break;
        case PlatformInputKind::kKeyDown:
        case PlatformInputKind::kKeyUp:
            gMouse.modifiers = event.modifiers;
            // Returns early so that a key event changes the modifiers alone and the last mouse
            // window and point stay.
            return;
    }
    gMouse.windowID = event.windowID;
    gMouse.x = event.x;
    gMouse.y = event.y;
    gMouse.hasScreenPoint = event.hasScreenPoint != 0;
    gMouse.screenX = event.screenX;
    gMouse.screenY = event.screenY;
    gMouse.modifiers = event.modifiers;
}

void PlatformForgetMouseState() { gMouse = PlatformMouseState{}; }

bool TestDropFiles(PlatformWindow* window, const std::vector<std::string>& paths) {
    QWidget* view = window && HaveApplication() ? PlatformWindowContentWidget(window) : nullptr;
    if (!view) return false;
    QList<QUrl> urls;
    for (const std::string& path : paths) urls << QUrl::fromLocalFile(QString::fromStdString(path));
    QMimeData data;
    data.setUrls(urls);
    const QPoint at(view->width() / 2, view->height() / 2);
    // The application delivers drag events only to views that accept drops, as a drag session does.
    QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    // Starts refused, so that acceptance afterwards can only come from a handler.
    enter.ignore();
    QCoreApplication::sendEvent(view, &enter);
    // A refused enter ends the drag: no drop is sent and the sink is not called.
    if (!enter.isAccepted()) return false;
    QDropEvent drop(QPointF(at), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    drop.ignore();
    QCoreApplication::sendEvent(view, &drop);
    return drop.isAccepted();
}

}  // namespace plexa
