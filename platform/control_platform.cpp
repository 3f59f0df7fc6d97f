// Native controls over Qt widgets. Every control is one widget in a window's content view (a tab
// view is a tab bar over a frame in one holder widget) linked to a PlatformControl record through
// the widget's "plexaControl" property. Changes the toolkit makes are done with the record's
// `quiet` flag set, so that only the user's actions reach the owner. A control destroyed inside
// one of its own callbacks is hidden, taken out of its window and deleted later, once no control
// callback is running.
#include "platform/control_platform.h"

#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QColorDialog>
#include <QComboBox>
#include <QFocusEvent>
#include <QFrame>
#include <QGroupBox>
#include <QIcon>
#include <QKeyEvent>
#include <QFontMetrics>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QSlider>
#include <QStandardItemModel>
#include <QStyle>
#include <QStyleOptionButton>
#include <QTabBar>
#include <QTextCursor>
#include <QToolButton>
#include <QWidget>
#include <algorithm>
#include <cmath>
#include <vector>

#include "platform/app_platform.h"
#include "platform/draw_context.h"
#include "platform/draw_context_qt.h"
#include "platform/menu_platform.h"
#include "platform/window_platform_qt.h"

namespace plexa {

// Builds controls as Qt widgets and carries their events to an owner. Creation pairs a heap record
// with a new widget and stores the record's address on the widget, so a lookup from any child
// widget can climb back to it. Qt signals and overridden event handlers then pass through one
// guarded call, which needs an owner and no quiet flag, and counts how deep the callbacks are
// nested. Destruction reads that count to choose between deleting at once and queueing for a
// flush. Real-valued controls translate their range to integer steps and back.
struct PlatformControl {
    PlatformControlKind kind = PlatformControlKind::kPushButton;
    // Turns null when Qt deletes the widget, for instance along with its window. The record lives
    // on until PlatformControlDestroy, so functions test this pointer before they use it.
    QPointer<QWidget> widget;
    void* owner = nullptr;
    int32_t windowID = 0;
    bool quiet = false;      // the toolkit is changing the control itself
    bool pressSeen = false;  // the control took a mouse press; its release ends the tracking
    bool toggles = false;
    bool allCaps = false;
    // PlatformControlSetRange keeps these in order, minimum first. The widget itself runs from 0
    // to kSteps, and ToSteps and FromSteps convert.
    double minimum = 0, maximum = 1;
    QImage image;
    // Follows whether an image was handed over, apart from whether its pixels are null.
    bool hasImage = false;
    // A default QSize is invalid, which leaves the button's own icon size alone and is reported as
    // 0 by 0.
    QSize imageSize;
    // Packed as red, green, blue from the high byte down, with the top byte zero: 0xFF8000 is red
    // 255, green 128, blue 0.
    uint32_t color = 0;
};

namespace {

constexpr const char* kLinkProperty = "plexaControl";
constexpr int kSteps = 10000;  // integer steps of sliders, scrollers and progress bars

PlatformControlCallbacks gCallbacks;
int gDepth = 0;  // control callbacks running now
// Records already destroyed for their owners but still allocated, because a callback was running.
// They have no owner and no link from their widget, and this list is what frees them.
std::vector<PlatformControl*> gDoomed;
// Keeps several destructions in one callback from each posting a flush. Every flush clears it,
// even one that finds a callback running and leaves the list for a later flush.
bool gFlushPosted = false;

// Runs a callback of the control's owner unless the toolkit is changing the control itself.
template <typename F>
auto Fire(PlatformControl* control, F call, decltype(call(nullptr)) otherwise) {
    // The owner is null before PlatformControlSetOwner and after PlatformControlDestroy, so
    // signals in those times end here. The caller picks the answer for that case: the tab question
    // uses true, so a tab view without an owner still switches.
    if (!control || !control->owner || control->quiet) return otherwise;
    // While this count is above zero, PlatformControlDestroy queues a control instead of freeing
    // it. That lets an owner destroy the control from its own callback and still return into the
    // widget's code.
    ++gDepth;
    auto result = call(control->owner);
    --gDepth;
    return result;
}

// The textEdit flag tells the owner an edit from a click or a change of value. The lambda returns
// a dummy 0 because Fire stores and returns a result.
void FireAction(PlatformControl* control, bool textEdit) {
    if (!gCallbacks.action) return;
    Fire(
        control,
        [&](void* owner) {
            gCallbacks.action(owner, textEdit);
            return 0;
        },
        0);
}

// Restores the earlier flag instead of clearing it, so guards nest: PlatformControlSetText on a
// slider calls PlatformControlSetValue, whose guard ends while the outer one still needs silence.
// The record must outlive the guard.
struct Quiet {
    explicit Quiet(PlatformControl* c) : control(c), was(c->quiet) { c->quiet = true; }
    ~Quiet() { control->quiet = was; }
    PlatformControl* control;
    bool was;
};

// A null pointer counts as an empty string, so titles and texts from callers may be null.
QString Q(const char* text) { return QString::fromUtf8(text ? text : ""); }
std::string S(const QString& text) { return text.toUtf8().toStdString(); }

// Command maps to Qt's Control flag and Control to Qt's Meta flag. This must stay the mirror of
// Modifiers, since a test click goes out through this function and its modifiers come back to the
// owner through the other.
Qt::KeyboardModifiers QtModifiers(uint32_t modifiers) {
    Qt::KeyboardModifiers result;
    if (modifiers & kPlatformModShift) result |= Qt::ShiftModifier;
    if (modifiers & kPlatformModCommand) result |= Qt::ControlModifier;
    if (modifiers & kPlatformModOption) result |= Qt::AltModifier;
    if (modifiers & kPlatformModControl) result |= Qt::MetaModifier;
    return result;
}

// Qt flags outside these four, such as the keypad flag, are dropped.
uint32_t Modifiers(Qt::KeyboardModifiers mods) {
    uint32_t result = 0;
    if (mods & Qt::ShiftModifier) result |= kPlatformModShift;
    if (mods & Qt::ControlModifier) result |= kPlatformModCommand;
    if (mods & Qt::AltModifier) result |= kPlatformModOption;
    if (mods & Qt::MetaModifier) result |= kPlatformModControl;
    return result;
}

// Check boxes and radio buttons go on when clicked off (a radio button stays on); a mixed check
// box goes on.
class CheckBox : public QCheckBox {
public:
    using QCheckBox::QCheckBox;

protected:
    // Qt calls this on a click in place of its own cycle. The mixed state is not Checked, so it
    // goes to Checked, and clicking alone cannot bring the mixed state back.
    void nextCheckState() override {
        setCheckState(checkState() == Qt::Checked ? Qt::Unchecked : Qt::Checked);
    }
};

class RadioButton : public QRadioButton {
public:
    using QRadioButton::QRadioButton;

protected:
    // A click on a button that is already on changes nothing, yet Qt still emits clicked, so the
    // owner hears of it. Turning the other buttons of a group off is left to the owner, because
    // MakeWidget switches off Qt's own exclusion.
    void nextCheckState() override { setChecked(true); }
};

// A text field, one line or several: reports focus changes, and offers Return, Escape, Tab and
// Back-tab to its owner; in a field of several lines Return makes a line break.
template <typename Base>
class Field : public Base {
public:
    Field(PlatformControl* control, QWidget* parent, bool multiLine)
        : Base(parent), control_(control), multiLine_(multiLine) {}

protected:
    // Keys are caught here and not in keyPressEvent because QWidget handles Tab inside event,
    // before a key handler would see it. The owner gets code 1 for Return or Enter, 2 for Escape,
    // 3 for Tab and 4 for Back-tab; code 0 means the key belongs to the base class.
    bool event(QEvent* event) override {
        if (event->type() == QEvent::KeyPress) {
            auto* key = static_cast<QKeyEvent*>(event);
            int32_t code = 0;
            if ((key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) && !multiLine_)
                code = 1;
            if (key->key() == Qt::Key_Escape) code = 2;
            // Tab together with Control or Alt keeps code 0 and goes to Qt.
            if (!(key->modifiers() & (Qt::ControlModifier | Qt::AltModifier))) {
                // Shift with Tab can arrive as Backtab or as Tab with the Shift flag, and both
                // count as Back-tab.
                if (key->key() == Qt::Key_Backtab ||
                    (key->key() == Qt::Key_Tab && (key->modifiers() & Qt::ShiftModifier)))
                    code = 4;
                else if (key->key() == Qt::Key_Tab)
                    code = 3;
            }
            if (code) {
                // The owner's callback may bring about the deletion of this widget, for example
                // with its window. After the call, members and the base class may be used only if
                // this pointer is still set.
                QPointer<QWidget> self(this);
                const bool taken =
                    gCallbacks.key &&
                    Fire(
                        control_, [&](void* owner) { return gCallbacks.key(owner, code); }, false);
                // Return and Escape end in the field, as the field editor takes them; Tab moves
                // the focus along the loop unless the owner took it.
                if (taken || code <= 2 || !self) return true;
                return Base::focusNextPrevChild(code == 3);
            }
        }
        return Base::event(event);
    }
    // A window's activation does not move the focus within it: those changes are not reported
    // (the focus set in an inactive window is reported when it is set).
    void focusInEvent(QFocusEvent* event) override {
        // The base class goes first, so the field is already in its focused state when the owner
        // is told.
        Base::focusInEvent(event);
        if (event->reason() != Qt::ActiveWindowFocusReason) Report(true);
    }
    void focusOutEvent(QFocusEvent* event) override {
        Base::focusOutEvent(event);
        // Other reasons for losing focus, a popup opening among them, are still reported.
        if (event->reason() != Qt::ActiveWindowFocusReason) Report(false);
    }

private:
    void Report(bool gained) {
        if (!gCallbacks.focus) return;
        Fire(
            control_,
            [&](void* owner) {
                gCallbacks.focus(owner, gained);
                return 0;
            },
            0);
    }
    // Not owned. DeleteNow deletes the widget before the record, so the widget's own code can rely
    // on this pointer for as long as the widget exists.
    PlatformControl* control_;
    bool multiLine_;
};
using TextField = Field<QLineEdit>;
using TextArea = Field<QPlainTextEdit>;

// Tabs that ask their owner before the user selects another one.
class TabBar : public QTabBar {
public:
    TabBar(PlatformControl* control, QWidget* parent) : QTabBar(parent), control_(control) {}

protected:
    void mousePressEvent(QMouseEvent* event) override {
        const int index = tabAt(event->position().toPoint());
        // The owner is asked only about a press on a tab other than the current one; a press
        // beside the tabs gives index -1. Changes made by the program do not pass here, so
        // PlatformControlSelect asks nothing.
        if (index >= 0 && index != currentIndex() && gCallbacks.tabShouldSelect) {
            const int current = currentIndex();
            const uint32_t mods = Modifiers(event->modifiers());
            const bool allow = Fire(
                control_,
                [&](void* owner) {
                    return gCallbacks.tabShouldSelect(owner, current, index, mods);
                },
                true);
            // Leaving before the base class sees the press keeps the current tab, so
            // currentChanged is not emitted and no action follows.
            if (!allow) return;
        }
        QTabBar::mousePressEvent(event);
    }

private:
    PlatformControl* control_;
};

// Measures a throwaway bar with one tab the first time and keeps the answer for the life of the
// process. All tab views share this height, whatever font they get later. It creates a widget, so
// the application object must exist.
int TabBarHeight() {
    static int height = [] {
        QTabBar probe;
        probe.addTab(QStringLiteral("X"));
        return probe.sizeHint().height();
    }();
    return height;
}

// A tab view: tabs along the top of a framed area, which the controls of the tabs lie over.
class TabView : public QWidget {
public:
    TabView(PlatformControl* control, QWidget* parent)
        : QWidget(parent), bar(new TabBar(control, this)), frame(new QFrame(this)) {
        frame->setFrameStyle(QFrame::StyledPanel | QFrame::Sunken);
        bar->setExpanding(false);
        bar->setElideMode(Qt::ElideNone);
        bar->setUsesScrollButtons(false);
        bar->setDrawBase(false);
        // Bar and frame are siblings; the frame goes to the bottom so that it cannot cover the
        // tabs.
        frame->lower();
    }
    TabBar* bar;
    QFrame* frame;
    static constexpr int kFrameInset = 2;
    QRect ContentRect() const {  // in this widget
        // With a bar 30 high, a view of 200 by 150 has its content at (2, 32), 196 wide and 116
        // high.
        return QRect(kFrameInset, TabBarHeight() + kFrameInset, width() - 2 * kFrameInset,
                     height() - TabBarHeight() - 2 * kFrameInset);
    }

protected:
    // No layout manages the two children, so they are placed by hand at each resize. The split at
    // TabBarHeight must agree with ContentRect.
    void resizeEvent(QResizeEvent*) override {
        bar->setGeometry(0, 0, width(), TabBarHeight());
        frame->setGeometry(0, TabBarHeight(), width(), height() - TabBarHeight());
    }
};

// A row of segments of which one is selected.
class Segmented : public QWidget {
public:
    Segmented(PlatformControl* control, QWidget* parent) : QWidget(parent), control_(control) {
        setFocusPolicy(Qt::NoFocus);
    }
    std::vector<QString> labels;
    // Index into labels, or -1 for none. Inserting and removing segments shifts it so that it
    // stays on the same segment.
    int selected = -1;
    QRect SegmentRect(int index) const {
        if (labels.empty()) return {};
        const int n = int(labels.size());
        // Both edges come from the full width, so rounding leaves no gap: 100 pixels over three
        // segments give edges 0, 33, 66 and 100, hence widths 33, 33 and 34.
        const int left = width() * index / n, right = width() * (index + 1) / n;
        return QRect(left, 0, right - left, height());
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        for (int i = 0; i < int(labels.size()); ++i) {
            // Each segment is painted by the style as a push button, the chosen one in its pressed
            // look; there are no child widgets behind them.
            QStyleOptionButton option;
            option.initFrom(this);
            option.rect = SegmentRect(i);
            option.text = labels[size_t(i)];
            option.state |= i == selected ? QStyle::State_On | QStyle::State_Sunken
                                          : QStyle::State_Off | QStyle::State_Raised;
            style()->drawControl(QStyle::CE_PushButton, &option, &painter, this);
        }
    }
    void mousePressEvent(QMouseEvent* event) override {
        for (int i = 0; i < int(labels.size()); ++i) {
            if (!SegmentRect(i).contains(event->position().toPoint())) continue;
            if (i != selected) {
                // The new index is stored before the owner is called, so PlatformControlSelected
                // already gives it inside the callback. A press on the chosen segment reports
                // nothing.
                selected = i;
                update();
                FireAction(control_, false);
            }
            // The loop ends here because the owner may have changed the labels during its
            // callback.
            return;
        }
    }

private:
    PlatformControl* control_;
};

// The shared colour panel and the well it works for.
QPointer<QColorDialog> gColorPanel;
// Empties itself when the well is deleted, after which colours picked in the panel are dropped.
QPointer<QWidget> gColorTarget;

// One panel serves all wells. It is made on first use and kept, and opening it from another well
// only changes the target and the colour shown.
void OpenColorPanel(PlatformControl* control) {
    if (!gColorPanel) {
        gColorPanel = new QColorDialog;
        gColorPanel->setOption(QColorDialog::NoButtons);
        gColorPanel->setWindowTitle(QStringLiteral("Colours"));
        QObject::connect(gColorPanel, &QColorDialog::currentColorChanged, [](const QColor& color) {
            PlatformControl* target =
                gColorTarget ? PlatformControlFromNative(gColorTarget) : nullptr;
            // A destroyed well has lost its link, so the lookup gives null or, climbing on, some
            // enclosing control; the kind test turns the latter away.
            if (!target || target->kind != PlatformControlKind::kColorWell) return;
            // The dialog may hand over a colour in another model, such as HSV, so it is converted
            // before its parts are packed.
            const QColor rgb = color.toRgb();
            target->color =
                (uint32_t(rgb.red()) << 16) | (uint32_t(rgb.green()) << 8) | uint32_t(rgb.blue());
            // The record and the screen are brought up to date first, so an owner that reads the
            // colour in its action gets the new one.
            target->widget->update();
            FireAction(target, false);
        });
    }
    gColorTarget = control->widget.data();
    const uint32_t c = control->color;
    {
        // Showing the well's present colour is not a pick. Without the blocker the change would
        // run the handler above and send the owner an action just for opening the panel.
        const QSignalBlocker quiet(gColorPanel.data());
        gColorPanel->setCurrentColor(QColor((c >> 16) & 0xFF, (c >> 8) & 0xFF, c & 0xFF));
    }
    gColorPanel->show();
}

// A colour well: a bevelled button showing its colour.
class ColorWell : public QPushButton {
public:
    ColorWell(PlatformControl* control, QWidget* parent) : QPushButton(parent), control_(control) {
        // A click opens the panel and sends no action; the action comes from the panel when the
        // colour changes.
        connect(this, &QPushButton::clicked, this, [this] { OpenColorPanel(control_); });
    }

protected:
    void paintEvent(QPaintEvent* event) override {
        QPushButton::paintEvent(event);
        QPainter painter(this);
        const uint32_t c = control_->color;
        painter.fillRect(rect().adjusted(5, 5, -5, -5),
                         QColor((c >> 16) & 0xFF, (c >> 8) & 0xFF, c & 0xFF));
        painter.setPen(Qt::gray);
        // The extra pixel makes up for drawRect, whose outline reaches one pixel further right and
        // down than the rectangle's size. In a button 40 wide the fill covers columns 5 to 34, and
        // so does this outline.
        painter.drawRect(rect().adjusted(5, 5, -6, -6));
    }

private:
    PlatformControl* control_;
};

// Sees the press and release of a control after the click pre-dispatch let the press through.
class TrackingFilter : public QObject {
public:
    TrackingFilter(PlatformControl* control, QObject* parent)
        : QObject(parent), control_(control) {}
    bool eventFilter(QObject* object, QEvent* event) override {
        if (event->type() == QEvent::MouseButtonPress) {
            control_->pressSeen = true;
        } else if (event->type() == QEvent::MouseButtonRelease && control_->pressSeen &&
                   !inRelease_) {
            // The control handles its release (and its action) first; the end follows.
            control_->pressSeen = false;
            auto* mouse = static_cast<QMouseEvent*>(event);
            QPointer<QObject> alive(object);
            // The release is sent again below and comes back through this same filter. With this
            // flag set it falls through to the widget instead of starting another round.
            inRelease_ = true;
            // Delivering the release now makes the widget emit its click inside this call, which
            // is how the action gets ahead of the tracking end.
            QCoreApplication::sendEvent(object, event);
            // The filter is a child of the watched widget, so if the widget is gone this object is
            // gone too and no member may be touched.
            if (!alive) return true;
            inRelease_ = false;
            // Left is 0, right is 1 and any other button is 2, the same numbers
            // PlatformControlTestClick takes.
            const uint16_t button = mouse->button() == Qt::LeftButton    ? 0
                                    : mouse->button() == Qt::RightButton ? 1
                                                                         : 2;
            const uint32_t mods = Modifiers(mouse->modifiers());
            if (gCallbacks.trackingEnd)
                Fire(
                    control_,
                    [&](void* owner) {
                        gCallbacks.trackingEnd(owner, button, mods);
                        return 0;
                    },
                    0);
            // The widget has had the release from the call above; letting it through would deliver
            // it twice.
            return true;
        }
        return false;
    }

private:
    PlatformControl* control_;
    bool inRelease_ = false;
};

// An empty range gives step 0 and avoids a division by zero. Otherwise the value is first held to
// the range: in 0 to 200, 50 is a quarter of the way and becomes step 2500, while 300 becomes
// 10000.
int ToSteps(const PlatformControl* c, double value) {
    if (c->maximum <= c->minimum) return 0;
    const double t =
        (std::clamp(value, c->minimum, c->maximum) - c->minimum) / (c->maximum - c->minimum);
    return int(std::lround(t * kSteps));
}
// Step 2500 in 0 to 200 gives 50 again. A value that falls between two steps comes back rounded:
// in 0 to 1, 0.33333 is stored as step 3333 and read as 0.3333.
double FromSteps(const PlatformControl* c, int steps) {
    return c->minimum + (c->maximum - c->minimum) * double(steps) / kSteps;
}

// Gives null for a null control, a deleted widget or a widget of another class, so one test covers
// all three. It needs classes with Qt's meta-object; TabView and Segmented declare none of their
// own, which is why they are found with dynamic_cast.
template <typename T>
T* As(const PlatformControl* control) {
    return control && control->widget ? qobject_cast<T*>(control->widget.data()) : nullptr;
}

// A pop-up button. Its list answers a queued scripted popup choice instead of opening (-1: the
// list is dismissed), the way a menu run by the program does.
class PopupButton : public QComboBox {
public:
    using QComboBox::QComboBox;
    void showPopup() override {
        int32_t choice = -1;
        if (!TakeScriptedPopupChoice(&choice)) return QComboBox::showPopup();
        if (choice < 0 || choice >= count()) return;
        const auto* items = qobject_cast<const QStandardItemModel*>(model());
        // An entry a user could not pick is refused here too. Qt disables separators in its
        // standard item model, so they fall under this test as well.
        if (items && items->item(choice) && !items->item(choice)->isEnabled()) return;
        setCurrentIndex(choice);
        // setCurrentIndex does not emit activated, and the owner's action hangs on that signal. It
        // also goes out when the entry was already current, as when a user picks the same one
        // again.
        emit activated(choice);
    }
};

// Null for other kinds of control, which turns the item functions below into no-ops with zero or
// empty results.
QComboBox* Popup(const PlatformControl* c) {
    return c && c->kind == PlatformControlKind::kPopup ? As<QComboBox>(c) : nullptr;
}
// Takes a null combo as well, so the result of Popup can be passed in untested.
bool ValidItem(const QComboBox* combo, int32_t index) {
    return combo && index >= 0 && index < combo->count();
}
bool IsSeparator(const QComboBox* combo, int32_t index) {
    // QComboBox marks the separators it inserts with this word in this role. The index must have
    // been checked first.
    return combo->itemData(index, Qt::AccessibleDescriptionRole).toString() ==
           QLatin1String("separator");
}

void ShowImage(PlatformControl* c) {
    if (!c->widget) return;
    QPixmap pixmap;
    if (c->hasImage) pixmap = QPixmap::fromImage(c->image);
    if (auto* label = As<QLabel>(c)) {
        if (pixmap.isNull()) {
            label->clear();
        } else {
            label->setPixmap(
                pixmap.scaled(label->size(), Qt::KeepAspectRatio, Qt::SmoothTransformation));
        }
    } else if (auto* button = As<QToolButton>(c)) {
        button->setIcon(pixmap.isNull() ? QIcon() : QIcon(pixmap));
        // Kinds that are neither labels nor tool buttons keep the image in the record but do not
        // show it.
        if (c->imageSize.isValid()) button->setIconSize(c->imageSize);
    }
}

// An image label that keeps its picture fitted to its size.
class ImageView : public QLabel {
public:
    ImageView(PlatformControl* control, QWidget* parent) : QLabel(parent), control_(control) {
        setAlignment(Qt::AlignCenter);
    }

protected:
    void resizeEvent(QResizeEvent* event) override {
        QLabel::resizeEvent(event);
        ShowImage(control_);
    }

private:
    PlatformControl* control_;
};

// The handlers capture the bare record and use a widget as their context, so they end with it.
// Signals such as clicked and activated are not emitted by the setters used here, but
// valueChanged, currentChanged and textChanged also follow changes by the program. For those, the
// setters must hold a Quiet guard or the owner would hear its own changes.
QWidget* MakeWidget(PlatformControl* c, QWidget* parent, PlatformRect frame, const QString& title) {
    using K = PlatformControlKind;
    // Decides the direction of scrollers and sliders once; a later change of frame does not turn
    // them. A frame of 20 by 100 is vertical, a square one horizontal.
    const bool vertical = frame.height > frame.width;
    switch (c->kind) {
        case K::kPushButton: {
            auto* b = new QPushButton(title, parent);
            QObject::connect(b, &QPushButton::clicked, b, [c] { FireAction(c, false); });
            return b;
        }
        case K::kCheckBox: {
            auto* b = new CheckBox(title, parent);
            QObject::connect(b, &QCheckBox::clicked, b, [c] { FireAction(c, false); });
            return b;
        }
        case K::kRadioButton: {
            auto* b = new RadioButton(title, parent);
            // Qt would otherwise treat all radio buttons in the same parent, the window's content
            // view, as one group.
            b->setAutoExclusive(false);
            QObject::connect(b, &QRadioButton::clicked, b, [c] { FireAction(c, false); });
            return b;
        }
        case K::kScroller: {
            auto* s = new QScrollBar(vertical ? Qt::Vertical : Qt::Horizontal, parent);
            s->setRange(0, kSteps);
            QObject::connect(s, &QScrollBar::valueChanged, s, [c] { FireAction(c, false); });
            return s;
        }
        case K::kEditText:
        case K::kSecureEditText: {
            // A field too low for two lines keeps one line and scrolls it sideways.
            const bool multiLine = c->kind == K::kEditText &&
                                   2 * parent->fontMetrics().lineSpacing() <= frame.height - 5;
            if (multiLine) {
                auto* area = new TextArea(c, parent, true);
                area->setPlainText(title);
                QObject::connect(area, &QPlainTextEdit::textChanged, area, [c, area] {
                    // Also stops the recursion: the setPlainText below emits this signal again
                    // while its guard is in force.
                    if (c->quiet) return;
                    if (c->allCaps) {
                        const QString upper = area->toPlainText().toUpper();
                        if (upper != area->toPlainText()) {
                            // setPlainText puts the cursor back at the start, so its place is
                            // saved and restored. Upper-casing can change the length, as when a
                            // sharp s becomes SS, hence the limit to the new size.
                            const int at = area->textCursor().position();
                            Quiet quiet(c);
                            area->setPlainText(upper);
                            QTextCursor cursor = area->textCursor();
                            cursor.setPosition(std::min(at, int(upper.size())));
                            area->setTextCursor(cursor);
                        }
                    }
                    // The guard's block has ended by now, so this single action reaches the owner
                    // with the text already in capitals.
                    FireAction(c, true);
                });
                return area;
            }
            auto* f = new TextField(c, parent, false);
            if (c->kind == K::kSecureEditText) f->setEchoMode(QLineEdit::Password);
            f->setText(title);
            // textEdited is not emitted by setText, so text set by the program does not come back
            // as an edit.
            QObject::connect(f, &QLineEdit::textEdited, f, [c, f] {
                if (c->allCaps) {
                    const QString upper = f->text().toUpper();
                    if (upper != f->text()) {
                        const int at = f->cursorPosition();
                        Quiet quiet(c);
                        f->setText(upper);
                        f->setCursorPosition(at);
                    }
                }
                FireAction(c, true);
            });
            return f;
        }
        case K::kStaticText: {
            auto* l = new QLabel(title, parent);
            l->setWordWrap(true);
            l->setAlignment(Qt::AlignLeft | Qt::AlignTop);
            return l;
        }
        case K::kPopup: {
            auto* p = new PopupButton(parent);
            QObject::connect(p, &QComboBox::activated, p, [c] { FireAction(c, false); });
            return p;
        }
        case K::kBox: return new QGroupBox(title, parent);
        case K::kImage: return new ImageView(c, parent);
        case K::kTabView: {
            auto* t = new TabView(c, parent);
            // Qt also emits this when the first tab is added or the current one is removed, so
            // those functions need their Quiet guard.
            QObject::connect(t->bar, &QTabBar::currentChanged, t, [c] { FireAction(c, false); });
            return t;
        }
        case K::kIconButton: {
            auto* b = new QToolButton(parent);
            b->setToolButtonStyle(Qt::ToolButtonIconOnly);
            b->setCheckable(true);
            QObject::connect(b, &QToolButton::clicked, b, [c] { FireAction(c, false); });
            return b;
        }
        case K::kDisclosure: {
            auto* b = new QToolButton(parent);
            b->setArrowType(Qt::RightArrow);
            b->setAutoRaise(true);
            b->setCheckable(true);
            // The arrow follows toggled, which also covers a state set by the program, while the
            // owner's action follows clicked and so needs a click.
            QObject::connect(b, &QToolButton::toggled, b, [b](bool on) {
                b->setArrowType(on ? Qt::DownArrow : Qt::RightArrow);
            });
            QObject::connect(b, &QToolButton::clicked, b, [c] { FireAction(c, false); });
            return b;
        }
        case K::kProgress: {
            auto* p = new QProgressBar(parent);
            p->setRange(0, kSteps);
            p->setValue(0);
            p->setTextVisible(false);
            return p;
        }
        case K::kUserDrawn: {
            auto* w = new QWidget(parent);
            // Qt leaves the background of this bare widget unpainted.
            w->setAttribute(Qt::WA_NoSystemBackground);
            return w;
        }
        case K::kColorWell: return new ColorWell(c, parent);
        case K::kSegmented: return new Segmented(c, parent);
        case K::kSlider: {
            auto* s = new QSlider(vertical ? Qt::Vertical : Qt::Horizontal, parent);
            s->setRange(0, kSteps);
            QObject::connect(s, &QSlider::valueChanged, s, [c] { FireAction(c, false); });
            return s;
        }
    }
    return nullptr;
}

// The widget goes first because its handlers and members hold the bare record pointer. If Qt has
// already deleted the widget, the pointer is null and the delete does nothing.
void DeleteNow(PlatformControl* control) {
    delete control->widget.data();
    delete control;
}

QWidget* Host(PlatformWindow* window) {
    return window ? PlatformWindowHostWidget(window) : nullptr;
}

}  // namespace

// The set is copied whole. A null entry is allowed: each is tested before use, and its event is
// then not reported.
void PlatformSetControlCallbacks(const PlatformControlCallbacks& callbacks) {
    gCallbacks = callbacks;
}

namespace {
PlatformControlPreDispatch gControlPreDispatch = nullptr;

bool ControlPreDispatch(int32_t windowID, void* native, const PlatformInputEvent& input) {
    PlatformControl* control = PlatformControlFromNative(native);
    if (!gControlPreDispatch || !control || !control->owner) return false;
    // The hook may destroy the control. With the count raised the record stays allocated, so the
    // comparison after the call cannot be fooled by a new control at the same address.
    ++gDepth;
    const bool swallowed = gControlPreDispatch(windowID, native, input);
    --gDepth;
    // A control gone meanwhile (its link is cleared at once) never sees the click.
    return swallowed || PlatformControlFromNative(native) != control || !control->owner;
}
}  // namespace

void PlatformControlSetPreDispatch(PlatformControlPreDispatch hook) {
    gControlPreDispatch = hook;
    // The window layer gets the wrapper above and not the hook itself; a null hook takes the
    // wrapper out again.
    PlatformSetControlPreDispatch(hook ? ControlPreDispatch : nullptr);
}

PlatformControl* PlatformControlCreate(PlatformWindow* window, PlatformControlKind kind,
                                       PlatformRect frame, const char* title) {
    QWidget* view = window ? PlatformWindowContentWidget(window) : nullptr;
    if (!view) return nullptr;
    // Uses the occasion to free controls destroyed earlier; inside a callback this call leaves
    // them queued.
    PlatformControlFlushDestroyed();
    auto* control = new PlatformControl;
    control->kind = kind;
    control->windowID = PlatformWindowID(window);
    QWidget* widget = MakeWidget(control, view, frame, Q(title));
    control->widget = widget;
    // A new control stays hidden until PlatformControlSetVisible. It has no owner yet either, so
    // signals raised while it is set up reach nobody.
    widget->hide();
    // Controls other than text fields cannot take the focus, so clicking a button leaves the field
    // being edited focused. PlatformControlSetFocus relies on the same policy.
    if (kind != PlatformControlKind::kEditText && kind != PlatformControlKind::kSecureEditText)
        widget->setFocusPolicy(Qt::NoFocus);
    widget->setGeometry(frame.x, frame.y, std::max(frame.width, 0), std::max(frame.height, 0));
    // The record's address is kept as an integer in the property, and PlatformControlFromNative
    // turns it back into a pointer.
    widget->setProperty(kLinkProperty, QVariant::fromValue(quintptr(control)));
    // The filter is a child of the widget and is deleted with it.
    widget->installEventFilter(new TrackingFilter(control, widget));
    PlatformInstallControlPreDispatch(widget, control->windowID);
    return control;
}

void PlatformControlDestroy(PlatformControl* control) {
    if (!control) return;
    // Comes first, so nothing that happens during the teardown can call the owner. This also
    // silences signals of inner widgets, such as the bar of a tab view, which the disconnect below
    // does not cover.
    control->owner = nullptr;
    if (QWidget* widget = control->widget) {
        QObject::disconnect(widget, nullptr, nullptr, nullptr);
        // From here on PlatformControlFromNative no longer finds this control, although widget and
        // record may still exist.
        widget->setProperty(kLinkProperty, QVariant());
        if (gDepth > 0) {
            widget->hide();
            // Detaching the widget keeps it from being deleted with the window; the queued record
            // now decides when it goes.
            widget->setParent(nullptr);
            gDoomed.push_back(control);
            // Deleted from the run loop once the callbacks are over.
            if (!gFlushPosted) {
                gFlushPosted = true;
                PlatformPostDeferred([](void*) { PlatformControlFlushDestroyed(); }, nullptr, 0);
            }
            return;
        }
    }
    DeleteNow(control);
}

void PlatformControlFlushDestroyed() {
    gFlushPosted = false;
    // Deleting now could pull a widget out from under its own running handler, so the list is kept
    // as it is.
    if (gDepth > 0) return;
    std::vector<PlatformControl*> doomed;
    // Works on a private copy: if a deletion leads to another destroy call, the shared list may
    // grow without upsetting this loop.
    doomed.swap(gDoomed);
    for (PlatformControl* control : doomed) DeleteNow(control);
}

void PlatformControlSetOwner(PlatformControl* control, void* owner) {
    if (control) control->owner = owner;
}
void* PlatformControlOwner(const PlatformControl* control) {
    return control ? control->owner : nullptr;
}

PlatformControl* PlatformControlFromNative(const void* native) {
    // Natives are the widgets the window layer hands out.
    auto* widget = static_cast<QWidget*>(const_cast<void*>(native));
    // Events and focus can belong to an inner widget, such as the bar of a tab view, so the search
    // climbs through the parents. A window's own link is still read before the climb stops. The
    // pointer must have started as a QWidget pointer, for the cast is unchecked.
    for (; widget; widget = widget->parentWidget()) {
        const QVariant link = widget->property(kLinkProperty);
        if (link.isValid()) return reinterpret_cast<PlatformControl*>(link.value<quintptr>());
        if (widget->isWindow()) break;
    }
    return nullptr;
}

// The control must not be null here.
PlatformControlKind PlatformControlGetKind(const PlatformControl* control) { return control->kind; }

PlatformRect PlatformControlFrame(const PlatformControl* control) {
    if (!control || !control->widget) return {};
    // In the coordinates of the parent widget, as PlatformControlSetFrame takes them.
    const QRect r = control->widget->geometry();
    return {r.x(), r.y(), r.width(), r.height()};
}

void PlatformControlSetFrame(PlatformControl* control, PlatformRect frame) {
    if (!control || !control->widget) return;
    control->widget->setGeometry(frame.x, frame.y, std::max(frame.width, 0),
                                 std::max(frame.height, 0));
}

void PlatformControlFitText(const PlatformControl* control, int32_t width, int32_t widthLimit,
                            int32_t* fitWidth, int32_t* fitHeight) {
    // Anything but a static text with some text in it reports its present frame as the fit.
    const PlatformRect frame = PlatformControlFrame(control);
    *fitWidth = frame.width;
    *fitHeight = frame.height;
    const auto* label = control && control->kind == PlatformControlKind::kStaticText ? As<QLabel>(control) : nullptr;
    if (!label || label->text().isEmpty()) return;
    // A word runs on past the right edge rather than break: the box is as wide as the widest.
    const QFontMetrics metrics(label->font());
    // Room the label needs besides its text, on both sides together.
    const int frameWidth = label->width() - label->contentsRect().width() + 2 * std::max(label->margin(), 0);
    int widest = 0;
    for (const QString& line : label->text().split(QLatin1Char('\n')))
        for (const QString& word : line.split(QLatin1Char(' '), Qt::SkipEmptyParts))
            widest = std::max(widest, metrics.horizontalAdvance(word));
    const int least = std::max(width, 1);
    // With a widest word of 80 and no frame, a width of 50 grows to 80, but only to 60 if that is
    // the limit. A width of 100 stays 100, and a limit below the width has no effect.
    const int fit = std::clamp(widest + frameWidth, least, std::max(widthLimit, least));
    *fitWidth = fit;
    // A negative answer means the label's height does not depend on its width, and its size hint
    // is used instead.
    const int height = label->heightForWidth(fit);
    *fitHeight = height > 0 ? height : label->sizeHint().height();
}

void PlatformControlStackBelow(PlatformControl* control, PlatformControl* above) {
    if (!control || !control->widget) return;
    // Without a control to go under, this one is brought to the front of its siblings.
    if (above && above->widget)
        control->widget->stackUnder(above->widget);
    else
        control->widget->raise();
}

void PlatformControlSetVisible(PlatformControl* control, bool visible) {
    if (control && control->widget) control->widget->setVisible(visible);
}
bool PlatformControlIsHidden(const PlatformControl* control) {
    // True only after an explicit hide, so a shown control in a window that is not on screen does
    // not count as hidden. A missing control does.
    return !control || !control->widget || control->widget->isHidden();
}
void PlatformControlSetEnabled(PlatformControl* control, bool enabled) {
    if (control && control->widget) control->widget->setEnabled(enabled);
}
bool PlatformControlIsEnabled(const PlatformControl* control) {
    // Also false while a parent widget is disabled.
    return control && control->widget && control->widget->isEnabled();
}
void PlatformControlUpdate(PlatformControl* control) {
    if (control && control->widget) control->widget->update();
}

void PlatformControlSetSmall(PlatformControl* control, bool small) {
    if (!control || !control->widget) return;
    // Starts from the application's font and not the control's, so repeated calls do not shrink it
    // further: 12 points become 10.2 each time.
    QFont font = QApplication::font();
    if (small) font.setPointSizeF(font.pointSizeF() * 0.85);
    control->widget->setFont(font);
    if (auto* tabs = dynamic_cast<TabView*>(control->widget.data())) tabs->bar->setFont(font);
}

void PlatformControlSetAlignment(PlatformControl* control, int32_t alignment) {
    // Only 1 means right; any other value means left.
    const Qt::Alignment h = alignment == 1 ? Qt::AlignRight : Qt::AlignLeft;
    if (auto* field = As<QLineEdit>(control)) field->setAlignment(h | Qt::AlignVCenter);
    if (auto* area = As<QPlainTextEdit>(control))
        area->document()->setDefaultTextOption(QTextOption(h));
    if (auto* label = As<QLabel>(control)) label->setAlignment(h | Qt::AlignTop);
}

namespace {
// Reports a focus change of a text field in a window that is not active (the platform only
// reports those of the active window).
void NotifyFocus(QWidget* widget, bool gained) {
    PlatformControl* control = widget ? PlatformControlFromNative(widget) : nullptr;
    // The lookup may have climbed from an inner widget to an enclosing control, so the widget must
    // be the control's own.
    if (!control || !gCallbacks.focus || control->widget != widget ||
        (control->kind != PlatformControlKind::kEditText &&
         control->kind != PlatformControlKind::kSecureEditText))
        return;
    Fire(
        control,
        [&](void* owner) {
            gCallbacks.focus(owner, gained);
            return 0;
        },
        0);
}

void MoveFocus(QWidget* widget) {
    QWidget* top = widget->window();
    QPointer<QWidget> before = top->focusWidget();
    // Both are guarded because setting the focus and the callbacks below can run owner code that
    // deletes widgets.
    QPointer<QWidget> after = widget;
    widget->setFocus(Qt::OtherFocusReason);
    // In an active window the field's own focus events have reported the change already, and a
    // second report would double it. If the focus did not move there is nothing to tell.
    if (top->isActiveWindow() || before == after) return;
    if (before) NotifyFocus(before, false);
    // The owner told of the loss may have moved the focus elsewhere, so the gain is reported only
    // if it is still here.
    if (after && after->window()->focusWidget() == after) NotifyFocus(after, true);
}
}  // namespace

bool PlatformControlSetFocus(PlatformControl* control) {
    if (!control || !control->widget) return false;
    QPointer<QWidget> widget = control->widget.data();
    if (widget->focusPolicy() == Qt::NoFocus) return false;
    MoveFocus(widget);
    // Checks where the focus ended up, since a callback may have moved it on or deleted the
    // widget.
    return widget && widget->window()->focusWidget() == widget;
}

bool PlatformControlHasFocus(const PlatformControl* control) {
    // Asks the window and not the application, so a field in an inactive window can have the focus
    // too.
    return control && control->widget &&
           control->widget->window()->focusWidget() == control->widget;
}

PlatformControl* PlatformControlFocused(PlatformWindow* window) {
    QWidget* host = Host(window);
    QWidget* focus = host ? host->focusWidget() : nullptr;
    // The focused widget may sit inside a control, so the lookup climbs to the control that holds
    // it. The content view itself normally yields null.
    return focus ? PlatformControlFromNative(focus) : nullptr;
}

bool PlatformControlViewHasFocus(PlatformWindow* window) {
    QWidget* view = window ? PlatformWindowContentWidget(window) : nullptr;
    return view && view->window()->focusWidget() == view;
}

void PlatformControlClearFocus(PlatformWindow* window) {
    QWidget* view = window ? PlatformWindowContentWidget(window) : nullptr;
    // The content view takes the focus, so a field that had it reports its loss through the usual
    // route.
    if (view) MoveFocus(view);
}

void PlatformControlSetTabOrder(PlatformControl* first, PlatformControl* second) {
    // Qt accepts such a pair only within one window.
    if (first && second && first->widget && second->widget && first != second)
        QWidget::setTabOrder(first->widget, second->widget);
}

void PlatformControlSetTitle(PlatformControl* control, const char* title) {
    // This class takes in push, check, radio, icon and disclosure buttons and colour wells. Text
    // fields and static texts ignore a title and are set with PlatformControlSetText.
    if (auto* button = As<QAbstractButton>(control))
        button->setText(Q(title));
    else if (auto* box = As<QGroupBox>(control))
        box->setTitle(Q(title));
}

std::string PlatformControlTitle(const PlatformControl* control) {
    if (auto* button = As<QAbstractButton>(control)) return S(button->text());
    if (auto* box = As<QGroupBox>(control)) return S(box->title());
    return {};
}

void PlatformControlSetText(PlatformControl* control, const char* text) {
    if (!control) return;
    // Needed for the text area and for sliders and scrollers, whose change signals also fire for
    // changes made here.
    Quiet quiet(control);
    if (auto* field = As<QLineEdit>(control)) {
        QString value = Q(text);
        if (control->allCaps) value = value.toUpper();
        field->setText(value);
    } else if (auto* area = As<QPlainTextEdit>(control)) {
        QString value = Q(text);
        if (control->allCaps) value = value.toUpper();
        area->setPlainText(value);
    } else if (auto* label = As<QLabel>(control)) {
        // An image view is a label as well, and setting a text on it would replace its picture.
        if (control->kind == PlatformControlKind::kStaticText) label->setText(Q(text));
    } else if (control->kind == PlatformControlKind::kSlider ||
               control->kind == PlatformControlKind::kScroller ||
               control->kind == PlatformControlKind::kProgress) {
        bool ok = false;
        // The number is read in the C locale, so a decimal comma fails. Unreadable text counts as
        // 0, which the range then limits: between 10 and 20 it sets 10.
        const double value = Q(text).trimmed().toDouble(&ok);
        PlatformControlSetValue(control, ok ? value : 0);
    } else if (auto* button = As<QAbstractButton>(control)) {
        button->setText(Q(text));
    }
}

std::string PlatformControlText(const PlatformControl* control) {
    if (auto* field = As<QLineEdit>(control)) return S(field->text());
    if (auto* area = As<QPlainTextEdit>(control)) return S(area->toPlainText());
    if (auto* label = As<QLabel>(control)) return S(label->text());
    // The number is written with six significant digits at most, so 1234567 reads 1.23457e+06.
    // Buttons give an empty string here; PlatformControlTitle reads their label.
    if (control && (control->kind == PlatformControlKind::kSlider ||
                    control->kind == PlatformControlKind::kScroller ||
                    control->kind == PlatformControlKind::kProgress))
        return S(QString::number(PlatformControlValue(control)));
    return {};
}

namespace {
// Byte offsets of a UTF-8 text to UTF-16 positions and back.
int ToUtf16(const QString& text, int32_t byteOffset) {
    int bytes = 0;
    for (int i = 0; i < text.size(); ++i) {
        if (bytes >= byteOffset) return i;
        const char16_t c = text.at(i).unicode();
        // A surrogate pair is two units and four bytes. Taking both at once keeps a position from
        // landing between them.
        if (QChar::isHighSurrogate(c) && i + 1 < text.size()) {
            bytes += 4;
            ++i;
        } else {
            bytes += c < 0x80 ? 1 : c < 0x800 ? 2 : 3;
        }
    }
    return int(text.size());
}
int32_t ToBytes(const QString& text, int position) {
    // Encodes the part before the position and counts its bytes, after holding the position to the
    // text: an ASCII letter and an accented e give 3 for position 2.
    return int32_t(text.left(std::clamp(position, 0, int(text.size()))).toUtf8().size());
}
}  // namespace

void PlatformControlSetSelection(PlatformControl* control, int32_t start, int32_t end) {
    if (auto* field = As<QLineEdit>(control)) {
        const QString text = field->text();
        const int from = ToUtf16(text, start), to = ToUtf16(text, end);
        // The field wants a length, which is negative when the end lies before the start; Qt then
        // selects backwards.
        field->setSelection(from, to - from);
    } else if (auto* area = As<QPlainTextEdit>(control)) {
        const QString text = area->toPlainText();
        QTextCursor cursor = area->textCursor();
        cursor.setPosition(ToUtf16(text, start));
        // The first call moved the anchor along with the cursor; keeping it now makes the
        // selection span the two positions.
        cursor.setPosition(ToUtf16(text, end), QTextCursor::KeepAnchor);
        area->setTextCursor(cursor);
    }
}

void PlatformControlSelection(const PlatformControl* control, int32_t* start, int32_t* end) {
    int from = 0, to = 0;
    QString text;
    if (auto* field = As<QLineEdit>(control)) {
        text = field->text();
        if (field->hasSelectedText()) {
            from = field->selectionStart();
            to = from + int(field->selectedText().size());
        } else {
            // Without a selection both ends are the caret's position. For controls that are not
            // text fields both come out as 0.
            from = to = field->cursorPosition();
        }
    } else if (auto* area = As<QPlainTextEdit>(control)) {
        text = area->toPlainText();
        from = area->textCursor().selectionStart();
        to = area->textCursor().selectionEnd();
    }
    if (start) *start = ToBytes(text, from);
    if (end) *end = ToBytes(text, to);
}

void PlatformControlEditCommand(PlatformControl* control, int32_t command) {
    // 0 cuts, 1 copies, 2 pastes and 3 deletes the selection.
    if (command < 0 || command > 3) return;
    if (auto* field = As<QLineEdit>(control)) {
        switch (command) {
            case 0: field->cut(); break;
            case 1: field->copy(); break;
            case 2: field->paste(); break;
            default: field->del(); break;
        }
    } else if (auto* area = As<QPlainTextEdit>(control)) {
        // The area's own edits are reported by its change signal.
        Quiet quiet(control);
        switch (command) {
            case 0: area->cut(); break;
            case 1: area->copy(); break;
            case 2: area->paste(); break;
            default: {
                QTextCursor cursor = area->textCursor();
                // Removes nothing when there is no selection; the character after the caret stays.
                cursor.removeSelectedText();
                area->setTextCursor(cursor);
            }
        }
    } else {
        return;
    }
    // Copying leaves the text as it is, so it is not reported as an edit.
    if (command != 1) FireAction(control, true);
}

void PlatformControlSetAllCaps(PlatformControl* control, bool on) {
    // Text already in the field stays as it is until the next edit or PlatformControlSetText.
    if (control) control->allCaps = on;
}

void PlatformControlSetState(PlatformControl* control, int32_t state) {
    if (!control) return;
    Quiet quiet(control);
    if (auto* check = As<QCheckBox>(control)) {
        // 2 is the mixed state, any other nonzero value is on and 0 is off. Checkable buttons of
        // other kinds have no mixed state and take 2 as on.
        check->setCheckState(state == 2 ? Qt::PartiallyChecked
                             : state    ? Qt::Checked
                                        : Qt::Unchecked);
    } else if (auto* button = As<QAbstractButton>(control)) {
        if (button->isCheckable()) button->setChecked(state != 0);
    }
}

int32_t PlatformControlState(const PlatformControl* control) {
    if (auto* check = As<QCheckBox>(control)) {
        const Qt::CheckState s = check->checkState();
        return s == Qt::PartiallyChecked ? 2 : s == Qt::Checked ? 1 : 0;
    }
    if (auto* button = As<QAbstractButton>(control)) return button->isChecked() ? 1 : 0;
    return 0;
}

void PlatformControlSetHighlight(PlatformControl* control, bool on) {
    // Changes the look only; no click or action comes of it.
    if (auto* button = As<QAbstractButton>(control)) button->setDown(on);
}

void PlatformControlPerformClick(PlatformControl* control) {
    // Qt runs its click logic, so the owner gets the action as from a user, and a disabled button
    // does nothing. No mouse event is sent, so neither the tracking end nor the pre-dispatch hook
    // takes part.
    if (auto* button = As<QAbstractButton>(control)) button->click();
}

void PlatformControlSetToggles(PlatformControl* control, bool toggles) {
    if (control) control->toggles = toggles;
}

void PlatformControlSetValue(PlatformControl* control, double value) {
    // Infinities and not-a-number are ignored, leaving the present value.
    if (!control || !std::isfinite(value)) return;
    Quiet quiet(control);
    if (auto* slider = As<QAbstractSlider>(control))
        slider->setValue(ToSteps(control, value));
    else if (auto* bar = As<QProgressBar>(control)) {
        // A maximum of 0 marks an indeterminate bar, which has no value to set.
        if (bar->maximum() > 0) bar->setValue(ToSteps(control, value));
    }
}

double PlatformControlValue(const PlatformControl* control) {
    if (auto* slider = As<QAbstractSlider>(control)) return FromSteps(control, slider->value());
    if (auto* bar = As<QProgressBar>(control))
        return bar->maximum() > 0 ? FromSteps(control, std::max(bar->value(), 0)) : 0;
    return 0;
}

void PlatformControlSetRange(PlatformControl* control, double minimum, double maximum) {
    if (!control || !std::isfinite(minimum) || !std::isfinite(maximum)) return;
    // Read before the bounds change, because the widget holds a step and not the value. At 50 in 0
    // to 100 the step is 5000; a new range of 0 to 200 needs step 2500 to stay at 50, and one of 0
    // to 40 moves it to 40.
    const double value = PlatformControlValue(control);
    control->minimum = std::min(minimum, maximum);
    control->maximum = std::max(minimum, maximum);
    PlatformControlSetValue(control, value);
}

void PlatformControlSetIndeterminate(PlatformControl* control, bool indeterminate) {
    // Qt shows a busy bar when both ends are 0. A value above 0 lies outside that range and makes
    // Qt reset the bar, so the value has to be set again afterwards.
    if (auto* bar = As<QProgressBar>(control)) bar->setRange(0, indeterminate ? 0 : kSteps);
}

int32_t PlatformControlItemCount(const PlatformControl* control) {
    QComboBox* combo = Popup(control);
    return combo ? combo->count() : 0;
}

void PlatformControlInsertItem(PlatformControl* control, int32_t index, const char* title,
                               bool separator) {
    QComboBox* combo = Popup(control);
    if (!combo) return;
    Quiet quiet(control);
    // Any index outside the list, -1 included, appends. Separators count as items and take up an
    // index.
    if (index < 0 || index > combo->count()) index = combo->count();
    if (separator)
        combo->insertSeparator(index);
    else
        combo->insertItem(index, Q(title));
}

void PlatformControlRemoveItem(PlatformControl* control, int32_t index) {
    QComboBox* combo = Popup(control);
    if (!ValidItem(combo, index)) return;
    Quiet quiet(control);
    // The items after this one move down by one index.
    combo->removeItem(index);
}

void PlatformControlSetItemTitle(PlatformControl* control, int32_t index, const char* title) {
    QComboBox* combo = Popup(control);
    if (ValidItem(combo, index)) combo->setItemText(index, Q(title));
}

std::string PlatformControlItemTitle(const PlatformControl* control, int32_t index) {
    QComboBox* combo = Popup(control);
    return ValidItem(combo, index) ? S(combo->itemText(index)) : std::string();
}

bool PlatformControlItemIsSeparator(const PlatformControl* control, int32_t index) {
    QComboBox* combo = Popup(control);
    return ValidItem(combo, index) && IsSeparator(combo, index);
}

void PlatformControlSetItemEnabled(PlatformControl* control, int32_t index, bool enabled) {
    QComboBox* combo = Popup(control);
    if (!ValidItem(combo, index)) return;
    if (auto* model = qobject_cast<QStandardItemModel*>(combo->model()))
        if (QStandardItem* item = model->item(index)) item->setEnabled(enabled);
}

bool PlatformControlItemEnabled(const PlatformControl* control, int32_t index) {
    QComboBox* combo = Popup(control);
    if (!ValidItem(combo, index)) return false;
    auto* model = qobject_cast<QStandardItemModel*>(combo->model());
    QStandardItem* item = model ? model->item(index) : nullptr;
    // Separators report false here, as does an index outside the list.
    return item && item->isEnabled();
}

void PlatformControlSetItemState(PlatformControl* control, int32_t index, int32_t state) {
    QComboBox* combo = Popup(control);
    // The state lives in the role after the one PlatformControlSetItemReference uses; sharing a
    // role would make them overwrite each other. It is stored with the item and not drawn.
    if (ValidItem(combo, index)) combo->setItemData(index, state, Qt::UserRole + 1);
}

int32_t PlatformControlItemState(const PlatformControl* control, int32_t index) {
    QComboBox* combo = Popup(control);
    return ValidItem(combo, index) ? combo->itemData(index, Qt::UserRole + 1).toInt() : 0;
}

void PlatformControlSetItemReference(PlatformControl* control, int32_t index, intptr_t value) {
    QComboBox* combo = Popup(control);
    if (ValidItem(combo, index))
        combo->setItemData(index, QVariant::fromValue(qlonglong(value)), Qt::UserRole);
}

intptr_t PlatformControlItemReference(const PlatformControl* control, int32_t index) {
    QComboBox* combo = Popup(control);
    // An item whose reference was not set gives 0, like an invalid index.
    return ValidItem(combo, index) ? intptr_t(combo->itemData(index, Qt::UserRole).toLongLong())
                                   : 0;
}

void PlatformControlSetItemFace(PlatformControl* control, int32_t index, uint32_t face) {
    QComboBox* combo = Popup(control);
    if (!ValidItem(combo, index)) return;
    // Starts from the combo's font at each call, so styles do not pile up. Bit 1 is bold, 2 italic
    // and 4 underline: 3 gives bold italic and 0 returns to the combo's own style.
    QFont font = combo->font();
    font.setBold(face & 1);
    font.setItalic(face & 2);
    font.setUnderline(face & 4);
    combo->setItemData(index, font, Qt::FontRole);
}

int32_t PlatformControlTabCount(const PlatformControl* control) {
    // Other kinds of control count 0 tabs, so the index tests of the tab functions below turn them
    // away.
    if (!control || !control->widget) return 0;
    if (auto* tabs = dynamic_cast<TabView*>(control->widget.data())) return tabs->bar->count();
    if (auto* seg = dynamic_cast<Segmented*>(control->widget.data()))
        return int32_t(seg->labels.size());
    return 0;
}

void PlatformControlInsertTab(PlatformControl* control, int32_t index, const char* label) {
    if (!control || !control->widget) return;
    // Qt makes the first tab current as it is added and emits currentChanged, which would
    // otherwise look like the user's choice.
    Quiet quiet(control);
    const int32_t count = PlatformControlTabCount(control);
    if (index < 0 || index > count) index = count;
    if (auto* tabs = dynamic_cast<TabView*>(control->widget.data())) {
        tabs->bar->insertTab(index, Q(label));
    } else if (auto* seg = dynamic_cast<Segmented*>(control->widget.data())) {
        seg->labels.insert(seg->labels.begin() + index, Q(label));
        // Inserting at or before the selected segment pushes it along: with 1 selected, an
        // insertion at 1 makes it 2. An empty selection of -1 is below any index and stays.
        if (seg->selected >= index) ++seg->selected;
        seg->update();
    }
}

void PlatformControlRemoveTab(PlatformControl* control, int32_t index) {
    if (!control || !control->widget || index < 0 || index >= PlatformControlTabCount(control))
        return;
    // Removing the current tab makes Qt choose another and emit currentChanged; the owner is not
    // told.
    Quiet quiet(control);
    if (auto* tabs = dynamic_cast<TabView*>(control->widget.data())) {
        tabs->bar->removeTab(index);
    } else if (auto* seg = dynamic_cast<Segmented*>(control->widget.data())) {
        seg->labels.erase(seg->labels.begin() + index);
        // With 2 selected, removing segment 0 makes it 1, and removing segment 2 leaves nothing
        // selected.
        if (seg->selected == index)
            seg->selected = -1;
        else if (seg->selected > index)
            --seg->selected;
        seg->update();
    }
}

void PlatformControlSetTabLabel(PlatformControl* control, int32_t index, const char* label) {
    if (!control || !control->widget || index < 0 || index >= PlatformControlTabCount(control))
        return;
    if (auto* tabs = dynamic_cast<TabView*>(control->widget.data())) {
        tabs->bar->setTabText(index, Q(label));
    } else if (auto* seg = dynamic_cast<Segmented*>(control->widget.data())) {
        seg->labels[size_t(index)] = Q(label);
        seg->update();
    }
}

std::string PlatformControlTabLabel(const PlatformControl* control, int32_t index) {
    if (!control || !control->widget || index < 0 || index >= PlatformControlTabCount(control))
        return {};
    if (auto* tabs = dynamic_cast<TabView*>(control->widget.data()))
        return S(tabs->bar->tabText(index));
    if (auto* seg = dynamic_cast<Segmented*>(control->widget.data()))
        return S(seg->labels[size_t(index)]);
    return {};
}

void PlatformControlSelect(PlatformControl* control, int32_t index) {
    if (!control || !control->widget) return;
    // Keeps currentChanged of a tab view from the owner. Its question before a switch is not asked
    // either, since that belongs to a mouse press.
    Quiet quiet(control);
    if (auto* combo = Popup(control)) {
        if (ValidItem(combo, index)) combo->setCurrentIndex(index);
    } else if (auto* tabs = dynamic_cast<TabView*>(control->widget.data())) {
        if (index >= 0 && index < tabs->bar->count()) tabs->bar->setCurrentIndex(index);
    } else if (auto* seg = dynamic_cast<Segmented*>(control->widget.data())) {
        // Only a segmented control can be set to no selection, with -1; popups and tab views
        // ignore it.
        if (index >= -1 && index < int32_t(seg->labels.size())) seg->selected = index;
        seg->update();
    }
}

int32_t PlatformControlSelected(const PlatformControl* control) {
    if (!control || !control->widget) return -1;
    if (auto* combo = Popup(control)) return combo->currentIndex();
    if (auto* tabs = dynamic_cast<TabView*>(control->widget.data()))
        return tabs->bar->currentIndex();
    if (auto* seg = dynamic_cast<Segmented*>(control->widget.data())) return seg->selected;
    return -1;
}

PlatformRect PlatformControlContentArea(const PlatformControl* control) {
    auto* tabs =
        control && control->widget ? dynamic_cast<TabView*>(control->widget.data()) : nullptr;
    if (!tabs) return PlatformControlFrame(control);
    // The rectangle is relative to the tab view, but the controls over it are placed in the same
    // parent as the view. With a bar 30 high and the view at (10, 20), the corner (2, 32) becomes
    // (12, 52).
    const QRect inner = tabs->ContentRect().translated(tabs->pos());
    return {inner.x(), inner.y(), inner.width(), inner.height()};
}

void PlatformControlSetImage(PlatformControl* control, const DrawImage* image) {
    if (!control) return;
    // A null image removes the picture; it is not an error.
    control->hasImage = image != nullptr;
    control->image = image ? DrawImageQImage(*image) : QImage();
    ShowImage(control);
}

void PlatformControlSetStandardImage(PlatformControl* control, int32_t which) {
    if (!control || !control->widget) return;
    // 1 is the warning picture and anything else the information one, drawn in the widget's own
    // style.
    const QStyle::StandardPixmap kind =
        which == 1 ? QStyle::SP_MessageBoxWarning : QStyle::SP_MessageBoxInformation;
    control->image = control->widget->style()->standardIcon(kind).pixmap(64, 64).toImage();
    control->hasImage = !control->image.isNull();
    ShowImage(control);
}

bool PlatformControlHasImage(const PlatformControl* control) {
    return control && control->hasImage;
}

void PlatformControlSetImageSize(PlatformControl* control, int32_t width, int32_t height) {
    if (!control) return;
    // Affects tool buttons alone, as image views fit their picture to the frame. A negative side
    // makes the size invalid, and the icon keeps the size it has.
    control->imageSize = QSize(width, height);
    ShowImage(control);
}

void PlatformControlImageSize(const PlatformControl* control, int32_t* width, int32_t* height) {
    const QSize size = control ? control->imageSize : QSize();
    if (width) *width = size.isValid() ? size.width() : 0;
    if (height) *height = size.isValid() ? size.height() : 0;
}

void PlatformControlSetColor(PlatformControl* control, uint32_t rgb) {
    if (!control) return;
    control->color = rgb & 0xFFFFFF;
    if (control->widget) control->widget->update();
}

uint32_t PlatformControlColor(const PlatformControl* control) {
    return control ? control->color : 0;
}

bool PlatformControlColorPanelIsOpen() { return gColorPanel && gColorPanel->isVisible(); }

void PlatformControlCloseColorPanel() {
    if (gColorPanel) gColorPanel->hide();
    // The panel is only hidden, to be used again; without a target, later changes of its colour go
    // nowhere.
    gColorTarget = nullptr;
}

void PlatformControlTestPickColor(uint32_t rgb) {
    if (PlatformControlColorPanelIsOpen())
        gColorPanel->setCurrentColor(QColor((rgb >> 16) & 0xFF, (rgb >> 8) & 0xFF, rgb & 0xFF));
}

void PlatformControlTestClick(PlatformControl* control, int32_t x, int32_t y, uint16_t button,
                              uint32_t modifiers) {
    if (!control || !control->widget) return;
    QPointer<QWidget> target = control->widget.data();
    QPoint at(x, y);
    // A real click lands on the innermost widget, such as the bar of a tab view, so the event goes
    // there, with the point converted to that widget's coordinates.
    if (QWidget* child = target->childAt(at)) {
        at = child->mapFrom(target.data(), at);
        target = child;
    }
    const Qt::MouseButton which = button == 0   ? Qt::LeftButton
                                  : button == 1 ? Qt::RightButton
                                                : Qt::MiddleButton;
    const QPointF global = target->mapToGlobal(QPointF(at));
    QMouseEvent press(QEvent::MouseButtonPress, QPointF(at), global, which, which,
                      QtModifiers(modifiers));
    QApplication::sendEvent(target, &press);
    // The press may have run owner code that deleted the widget, and then no release can follow.
    if (!target) return;
    QMouseEvent release(QEvent::MouseButtonRelease, QPointF(at), global, which, Qt::NoButton,
                        QtModifiers(modifiers));
    QApplication::sendEvent(target, &release);
}

void PlatformControlTestChoose(PlatformControl* control, int32_t index) {
    QComboBox* combo = Popup(control);
    if (!ValidItem(combo, index)) return;
    // setCurrentIndex alone would not reach the owner; the signal below does. Unlike the scripted
    // choice in PopupButton, this also takes disabled items.
    combo->setCurrentIndex(index);
    emit combo->activated(index);
}

namespace {
QWidget* KeyTarget(PlatformWindow* window) {
    QWidget* host = Host(window);
    if (!host) return nullptr;
    // The focused widget gets the keys even in an inactive window, and without one they go to the
    // content view.
    if (QWidget* focus = host->focusWidget()) return focus;
    return PlatformWindowContentWidget(window);
}
}  // namespace

void PlatformControlTestType(PlatformWindow* window, const char* utf8) {
    const QString text = Q(utf8);
    for (QChar c : text) {
        // Looked up afresh for each character, because a key may move the focus or delete the
        // field.
        QPointer<QWidget> target = KeyTarget(window);
        if (!target) return;
        // Qt's codes for letters and digits equal their upper-case ASCII values, so a typed a is
        // sent as 65. Other characters get an unknown code and are carried by the text alone.
        const int key = c.isLetterOrNumber() && c.unicode() < 0x80 ? c.toUpper().unicode()
                                                                   : int(Qt::Key_unknown);
        QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, QString(c));
        QApplication::sendEvent(target, &press);
    }
}

void PlatformControlTestKey(PlatformWindow* window, uint16_t key, uint32_t modifiers) {
    QWidget* target = KeyTarget(window);
    if (!target) return;
    int code = Qt::Key_unknown;
    QString text;
    switch (key) {
        case 13:
            code = Qt::Key_Return;
            text = QStringLiteral("\r");
            break;
        case 3:
            code = Qt::Key_Enter;
            text = QStringLiteral("\r");
            break;
        case 27:
            code = Qt::Key_Escape;
            text = QString(QChar(27));
            break;
        case 9:
            code = Qt::Key_Tab;
            text = QStringLiteral("\t");
            break;
        case 25: code = Qt::Key_Backtab; break;
        case 8:
            code = Qt::Key_Backspace;
            text = QString(QChar(8));
            break;
        // Any other number is taken as a UTF-16 unit and sent as text with an unknown key code.
        default: text = QString(QChar(key)); break;
    }
    QKeyEvent press(QEvent::KeyPress, code, QtModifiers(modifiers), text);
    QApplication::sendEvent(target, &press);
}

}  // namespace plexa
