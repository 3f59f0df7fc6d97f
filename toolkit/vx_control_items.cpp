// The control item calls: each finds the control of a window by item number and acts on it when
// its type takes the call. List boxes answer through the list-box module's hooks.
#include "toolkit/vx_control_items.h"

#include <strings.h>
#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "foundation/strings.h"
#include "graphics/colors.h"
#include "graphics/pixels.h"
#include "graphics/textedit.h"
#include "platform/control_platform.h"
#include "toolkit/vx_app.h"
#include "toolkit/vx_controls_internal.h"
#include "toolkit/vx_rects.h"
#include "toolkit/vx_window.h"

namespace plexa {

// Most calls here run the same way: an item number is looked up, the type is compared, and the
// platform object behind the control record is read or changed. A missing window, item or type
// match ends a setter quietly and gives a getter a neutral answer such as 0, -1 or empty text. The
// list calls try a popup first, then a list box, whose work goes to this hook table; a hook that
// is not installed counts as nothing to do. The record itself keeps little: flags, and one value
// whose meaning depends on the type, such as a selected index, an icon id, a radio slot or an
// inset.
VXListItemHooks gVXListItemHooks;

namespace {

// A null window, an unused item number and a control of another type all come back as null, so
// callers need a single test before they use the record.
VXControlRecordTag* Find(VXWindowRecordTag* window, int16_t item, uint8_t type) {
    VXControlRecordTag* c = window ? VXGetControl(window, item, nullptr) : nullptr;
    return c && c->type == type ? c : nullptr;
}

// Serves the calls shared by two types, such as push and icon buttons or check boxes and radio
// buttons; the caller is not told which of the two it got.
VXControlRecordTag* FindEither(VXWindowRecordTag* window, int16_t item, uint8_t a, uint8_t b) {
    VXControlRecordTag* c = window ? VXGetControl(window, item, nullptr) : nullptr;
    return c && (c->type == a || c->type == b) ? c : nullptr;
}

// Copies a text into a buffer of `size` bytes, cut at a character boundary.
void CopyOut(const std::string& text, char* buffer, int32_t size) {
    if (!buffer || size < 1) return;
    // The cut is made in a copy because the truncation writes into the text it is given. A `size`
    // below 1 is refused above, as there would be no room even for the closing zero.
    std::string copy = text;
    TruncateUTF8ForByteSize(copy.data(), size);
    std::snprintf(buffer, size_t(size), "%s", copy.c_str());
}

// The byte length of the longest prefix of at most `max` bytes that ends on a character.
size_t CutLength(const std::string& text, size_t max) {
    if (text.size() <= max) return text.size();
    // Steps back while the first byte left out is a continuation byte, since cutting there would
    // split a character. With "a" followed by a two-byte character and `max` 2, byte 2 is a
    // continuation, so the length drops to 1 and the whole second character goes.
    size_t n = max;
    while (n > 0 && (uint8_t(text[n]) & 0xC0) == 0x80) --n;
    return n;
}

// Marks a control as being changed by the program for as long as the object lives. The control is
// kept through a `ControlHeld`, so the mark is taken off at the end only if the control still
// exists by then.
struct SelfChange {
    explicit SelfChange(VXControlRecordTag* c) : held(c) { ControlSetSelfChange(c, true); }
    ~SelfChange() {
        if (VXControlRecordTag* c = held.Get()) ControlSetSelfChange(c, false);
    }
    ControlHeld held;
};

// A count beyond any sensible row of tabs is a caller's mistake; it is limited so that it cannot
// stall the program making labels.
constexpr int32_t kMaxLabels = 1000;

// Brings a row of tabs or segments to the wanted count by working at its end: missing ones are
// appended with `newLabel`, surplus ones are removed from the last backwards. Labels that stay
// keep their index and their text. A negative count empties the row.
void SetLabelCount(VXControlRecordTag* c, int32_t count, const char* newLabel) {
    count = std::clamp(count, 0, kMaxLabels);
    SelfChange change(c);
    // The count is read once and then followed in `now`. Going from 2 to 4 inserts at 2 and 3;
    // going from 5 to 3 removes 4 and then 3.
    int32_t now = PlatformControlTabCount(c->platform);
    while (now < count) PlatformControlInsertTab(c->platform, now++, newLabel);
    while (now > count) PlatformControlRemoveTab(c->platform, --now);
}

// An index outside the present row is ignored, so the row must be given its size before its labels
// are set. A null label is written as empty text.
void SetLabel(VXControlRecordTag* c, int32_t index, const char* label) {
    if (index < 0 || index >= PlatformControlTabCount(c->platform)) return;
    PlatformControlSetTabLabel(c->platform, index, label ? label : "");
}

void SelectLabel(VXControlRecordTag* c, int32_t index) {
    SelfChange change(c);
    PlatformControlSelect(c->platform, index);
    // The selection is read back instead of storing `index`, so the record holds what the control
    // really shows if the platform did not take the index.
    c->typeData.value = uint32_t(PlatformControlSelected(c->platform));
}

struct Labels {
    std::vector<std::string> texts;
};

// Copies the text, because the parser's string lives only for the duration of the callback. The
// index is implied by the order of arrival, and the number after "#" is not kept.
void CollectLabel(void* data, int32_t, const char* text, int32_t) {
    static_cast<Labels*>(data)->texts.emplace_back(text);
}

}  // namespace

// Splits a title at "|" into labels and reports each through `label`, returning how many there
// were; with a null callback it only counts. "One|Two#12" gives "One" with number -1 and "Two"
// with number 12. "A||B" gives three labels, the middle one empty, while "A|" gives just one,
// because a bar at the very end does not open another label.
int32_t VXParseTabLabels(const char* title,
                         void (*label)(void* data, int32_t index, const char* text, int32_t number),
                         void* data) {
    if (!title) return 0;
    constexpr int32_t kMaxCharacters = 61;
    int32_t count = 0;
    const char* p = title;
    while (*p) {
        std::string text;
        int32_t characters = 0, number = -1;
        bool ended = false;  // "#" seen: the rest up to "|" is dropped
        bool bar = false;
        auto keep = [&](char c) {
            const bool lead = (uint8_t(c) & 0xC0) != 0x80;
            if (lead && characters >= kMaxCharacters) return;
            if (!lead && characters > kMaxCharacters) return;
            if (lead) ++characters;
            if (characters <= kMaxCharacters) text.push_back(c);
        };
        while (*p) {
            const char c = *p++;
            if (c == '|') {
                bar = true;
                break;
            }
            // This test comes before the one for the backslash, so once "#" has been met a
            // backslash no longer protects a bar: the next "|" ends the label.
            if (ended) continue;
            if (c == '\\') {
                // The character after a backslash is taken literally, which is how a label can
                // contain "|", "#" or a backslash. A backslash that ends the title has nothing to
                // protect and is dropped.
                if (*p) keep(*p++);
                continue;
            }
            if (c == '#') {
                ended = true;
                // Digits must follow the "#" directly to count as a number. Without them the
                // number stays -1, and the rest is still dropped.
                if (*p >= '0' && *p <= '9') {
                    int64_t n = 0;
                    while (*p >= '0' && *p <= '9') {
                        // The limit is applied at each digit, so the 64-bit value never grows past
                        // ten times INT32_MAX plus 9 and cannot overflow, however many digits the
                        // title holds.
                        n = std::min<int64_t>(n * 10 + (*p - '0'), INT32_MAX);
                        ++p;
                    }
                    number = int32_t(n);
                }
                continue;
            }
            keep(c);
        }
        // A last label that is empty and has no number is not made.
        if (!bar && !*p && text.empty() && number < 0) break;
        // The text pointer is valid only during this call; a receiver that wants to keep the label
        // must copy it.
        if (label) label(data, count, text.c_str(), number);
        ++count;
        if (bar && !*p) break;
    }
    return count;
}

// ---- Texts and numbers ----

void VXGetControlText(VXControlRecordTag* control, char* buffer) {
    if (!buffer) return;
    // The buffer is emptied before the control is looked at, so a null control or a type without
    // text of its own leaves an empty string instead of old contents. The buffer must hold 256
    // bytes; longer text is cut to fit.
    buffer[0] = 0;
    if (!control) return;
    switch (control->type) {
        case kVXPushButton:
        case kVXCheckBox:
        case kVXRadioButton:
        case kVXBox: CopyOut(PlatformControlTitle(control->platform), buffer, 256); return;
        case kVXEditText:
        case kVXStaticText: CopyOut(PlatformControlText(control->platform), buffer, 256); return;
        default: return;
    }
}

void VXGetItemText(VXWindowRecordTag* window, int16_t item, char* buffer) {
    VXGetControlText(window ? VXGetControl(window, item, nullptr) : nullptr, buffer);
}

// What the text means depends on the type: a title for buttons and boxes, a whole row of labels
// for tab views and segmented controls, the content itself for the remaining types. List boxes
// ignore it. Null acts as empty text, which removes every tab or segment.
void VXSetControlText(VXControlRecordTag* control, const char* text) {
    if (!control) return;
    if (!text) text = "";
    switch (control->type) {
        case kVXPushButton:
        case kVXCheckBox:
        case kVXRadioButton:
        case kVXBox: PlatformControlSetTitle(control->platform, text); return;
        case kVXTabView:
        case kVXSegmented: {
            Labels labels;
            VXParseTabLabels(text, CollectLabel, &labels);
            // The size is set before the names because `SetLabel` skips an index the row does not
            // have. "One|Two|Three" on a row of five first removes two tabs and then names the
            // three left. Labels past the limit of 1000 are skipped in the same way.
            SetLabelCount(control, int32_t(labels.texts.size()),
                          control->type == kVXSegmented ? "empty" : "");
            for (size_t i = 0; i < labels.texts.size(); ++i)
                SetLabel(control, int32_t(i), labels.texts[i].c_str());
            // Adding or removing labels can move the selection, so the recorded index is taken
            // from the control again.
            control->typeData.value = uint32_t(PlatformControlSelected(control->platform));
            return;
        }
        case kVXListBox: return;
        default: PlatformControlSetText(control->platform, text);
    }
}

void VXSetItemText(VXWindowRecordTag* window, int16_t item, const char* text) {
    VXSetControlText(window ? VXGetControl(window, item, nullptr) : nullptr, text);
}

void VXSetItemInt(VXWindowRecordTag* window, int16_t item, int32_t value) {
    // The longest result, "-2147483648", needs 12 bytes with its closing zero.
    char text[16];
    std::snprintf(text, sizeof text, "%d", value);
    VXSetItemText(window, item, text);
}

void VXSetItemUInt(VXWindowRecordTag* window, int16_t item, uint32_t value) {
    char text[16];
    std::snprintf(text, sizeof text, "%u", value);
    VXSetItemText(window, item, text);
}

namespace {
// The number at the start of a text (after blanks), limited to the 32-bit range.
int64_t ParseNumber(const char* text, bool isSigned, const char** end) {
    errno = 0;
    char* stop = nullptr;
    long long value = std::strtoll(text, &stop, 10);
    if (end) *end = stop;
    // `strtoll` stops at the 64-bit limits by itself, so the clamp also deals with far longer
    // digit strings. 5000000000 becomes 2147483647 when signed and 4294967295 when unsigned; a
    // negative number read as unsigned becomes 0, and so does text that does not begin with a
    // number.
    if (isSigned) return std::clamp<long long>(value, INT32_MIN, INT32_MAX);
    return std::clamp<long long>(value, 0, UINT32_MAX);
}
}  // namespace

// Reads the number at the front of the item's text, so "12 pt" gives 12. An empty field and a
// missing item both give 0, which a caller cannot tell from a typed zero.
int32_t VXGetItemInt(VXWindowRecordTag* window, int16_t item) {
    char text[256];
    VXGetItemText(window, item, text);
    return int32_t(ParseNumber(text, true, nullptr));
}

uint32_t VXGetItemUInt(VXWindowRecordTag* window, int16_t item) {
    char text[256];
    VXGetItemText(window, item, text);
    return uint32_t(ParseNumber(text, false, nullptr));
}

// Returns the byte length the field has afterwards, or 0 when the item is not an edit text. The
// result can be below `maxBytes` because a character is not split. The field is written only when
// something was cut, so a short text keeps its selection.
int32_t VXTruncateItemText(VXWindowRecordTag* window, int16_t item, int32_t maxBytes) {
    VXControlRecordTag* c = Find(window, item, kVXEditText);
    if (!c) return 0;
    std::string text = PlatformControlText(c->platform);
    const size_t length = CutLength(text, size_t(std::max(maxBytes, 0)));
    if (length < text.size()) {
        text.resize(length);
        PlatformControlSetText(c->platform, text.c_str());
    }
    return int32_t(length);
}

// Cleans up a number field: text after the number is cut, a value that is too large is lowered,
// and an empty field is filled in. True means the number now shown lies within the range; false
// means that it does not, that a lone minus sign was left alone, or that the item is no edit text.
bool VXEnforceItemIntRange(VXWindowRecordTag* window, int16_t item, int32_t minimum,
                           int32_t maximum, bool isSigned) {
    VXControlRecordTag* c = Find(window, item, kVXEditText);
    if (!c) return false;
    const std::string original = PlatformControlText(c->platform);
    std::string text = original;
    // Ten characters hold the largest unsigned value, 4294967295, and eleven hold -2147483648 with
    // its sign. Anything beyond that is dropped before parsing.
    text.resize(std::min(text.size(), size_t(!text.empty() && text[0] == '-' ? 11 : 10)));
    // For an unsigned field the same 32 bits are read as unsigned, so a `maximum` passed as -1
    // means 4294967295. The 64-bit type lets both readings share the comparisons below.
    const int64_t low = isSigned ? int64_t(minimum) : int64_t(uint32_t(minimum));
    const int64_t high = isSigned ? int64_t(maximum) : int64_t(uint32_t(maximum));
    const bool focused = PlatformControlHasFocus(c->platform);
    int64_t value = 0, clamped = 0;
    bool empty;
    if (isSigned && text == "-") {
        // A minus sign alone may be the start of a negative number, so where the range allows one
        // the field stays untouched and only the answer is false. Where it does not, the sign is
        // treated as an empty field.
        if (low < 0) return false;
        empty = true;
    } else {
        // Only the number stays: whatever follows it is cut from the field.
        size_t digitsAt = isSigned && !text.empty() && text[0] == '-' ? 1 : 0;
        size_t end = digitsAt;
        while (end < text.size() && text[end] >= '0' && text[end] <= '9') ++end;
        // Without a digit nothing is kept, not even a leading minus sign.
        if (end == digitsAt) end = 0;
        text.resize(end);
        value = text.empty() ? 0 : ParseNumber(text.c_str(), isSigned, nullptr);
        clamped = value;
        if (clamped > high) clamped = high;
        // A value that is too small is raised only when the minimum is below 2. With a range of 10
        // to 99 a typed "5" may be the first digit of 50, so it stays and the result is false; a
        // typed "123" is lowered to 99 at once.
        if (clamped < low && low < 2) clamped = low;
        empty = text.empty();
    }
    int32_t start = 0, stop = 0;
    // The selection is read before any text is written, because replacing the text can move it.
    PlatformControlSelection(c->platform, &start, &stop);
    if (empty || (clamped == 0 && low <= 0)) {
        // An empty field gets 0 if the range reaches below zero, otherwise the minimum: a range of
        // 5 to 20 shows "5". A typed zero that is allowed comes here too, so "00" becomes "0".
        clamped = isSigned && low < 0 ? 0 : low;
        const std::string shown = std::to_string(clamped);
        if (shown != original) PlatformControlSetText(c->platform, shown.c_str());
        // The filled-in number is selected whole, so the next digit typed replaces it instead of
        // being added to it.
        if (focused) PlatformControlSetSelection(c->platform, 0, int32_t(shown.size()));
    } else if (clamped != value || text != original) {
        const std::string shown = std::to_string(clamped);
        PlatformControlSetText(c->platform, shown.c_str());
        // Here the number is the user's own, cut or limited, so the selection is put back where it
        // was and typing can go on. "007" with a range of 0 to 10 does not get here: its value and
        // text are unchanged, and the zeros stay.
        if (focused) PlatformControlSetSelection(c->platform, start, stop);
    }
    return clamped >= low && clamped <= high;
}

// Gives the item the keyboard focus and then selects from `start` to `end`. The end is limited to
// the text's length and the start to the end, so on a text of 5, asking for 2 to 32767 selects 2
// to 5, and 8 to 9 puts the insertion point at 5. A negative position does nothing, not even the
// change of focus.
void VXSelectItemText(VXWindowRecordTag* window, int16_t item, int32_t start, int32_t end) {
    VXControlRecordTag* c = Find(window, item, kVXEditText);
    if (!c || start < 0 || end < 0) return;
    const ControlHeld held(c);
    VXSetFocusItem(window, item);
    // Moving the focus can run other code that removes the control, so the record is fetched again
    // before it is used.
    if (!(c = held.Get())) return;
    const int32_t length = int32_t(PlatformControlText(c->platform).size());
    end = std::min(end, length);
    PlatformControlSetSelection(c->platform, std::min(start, end), end);
}

// Only the field with the keyboard focus reports a selection. For others the result is 0 and both
// positions are -1.
int32_t VXGetItemTextSelection(VXWindowRecordTag* window, int16_t item, int32_t* start,
                               int32_t* end) {
    if (start) *start = -1;
    if (end) *end = -1;
    VXControlRecordTag* c = Find(window, item, kVXEditText);
    if (!c || !PlatformControlHasFocus(c->platform)) return 0;
    PlatformControlSelection(c->platform, start, end);
    return 1;
}

// The commands are 302 cut, 303 copy, 304 paste, 305 clear and 306 select all. False means nothing
// was done: the item is no edit text, the command is another, there is nothing to paste, or no
// text is selected to cut, copy or clear.
bool VXEditControlClipCommand(VXWindowRecordTag* window, int16_t item, uint16_t command) {
    VXControlRecordTag* c = Find(window, item, kVXEditText);
    if (!c || command < 302 || command > 306) return false;
    if (command == 306) {
        VXSelectItemText(window, item, 0, 32767);
        return true;
    }
    if (command == 304) {
        if (VXTECountScrapCharacters() <= 0) return false;
    } else {
        int32_t start = 0, stop = 0;
        PlatformControlSelection(c->platform, &start, &stop);
        if (stop <= start) return false;
    }
    // The platform numbers its operations from 0, so 302 to 305 become 0 to 3.
    const int32_t operation = command == 302 ? 0 : command == 303 ? 1 : command == 304 ? 2 : 3;
    PlatformControlEditCommand(c->platform, operation);
    // After a cut or copy the text engine's private scrap is brought up to date, because the test
    // for paste above counts the characters held there.
    if (command == 302 || command == 303) VXTEFromScrap();
    return true;
}

void VXSetEditTextAllCaps(VXWindowRecordTag* window, int16_t item, bool on) {
    VXControlRecordTag* c = Find(window, item, kVXEditText);
    if (!c) return;
    if (on)
        c->flags |= kVXCtlAllCaps;
    else
        c->flags &= uint16_t(~kVXCtlAllCaps);
    // The setting is kept twice: in the record's flags for the toolkit, and in the platform field,
    // which has to apply it to the text.
    PlatformControlSetAllCaps(c->platform, on);
}

void VXSetEditTextButtonKeyHook(VXWindowRecordTag* window, int16_t item, VXEditKeyHook hook) {
    if (VXControlRecordTag* c = Find(window, item, kVXEditText)) c->typeData.keyHook = hook;
}

// ---- Enabling, visibility, position ----

void VXSetItemEnabled(VXWindowRecordTag* window, int16_t item, bool enabled) {
    VXControlRecordTag* c = window ? VXGetControl(window, item, nullptr) : nullptr;
    if (!c) return;
    if (enabled)
        c->flags &= uint16_t(~kVXCtlItemDisabled);
    else
        c->flags |= kVXCtlItemDisabled;
    VXSetControlActive(c, enabled);
}

int32_t VXGetItemEnabled(VXWindowRecordTag* window, int16_t item) {
    VXControlRecordTag* c = window ? VXGetControl(window, item, nullptr) : nullptr;
    return c && !(c->flags & kVXCtlItemDisabled) ? 1 : 0;
}

void VXSetItemVisible(VXWindowRecordTag* window, int16_t item, bool visible) {
    VXSetControlVisibility(window ? VXGetControl(window, item, nullptr) : nullptr, visible);
}

int32_t VXGetItemVisible(VXWindowRecordTag* window, int16_t item) {
    return VXIsControlVisible(window ? VXGetControl(window, item, nullptr) : nullptr) ? 1 : 0;
}

void VXSetItemPosition(VXWindowRecordTag* window, int16_t item, const Rect* rect) {
    VXSetControlRect(window ? VXGetControl(window, item, nullptr) : nullptr, rect);
}

void VXGetItemPosition(VXWindowRecordTag* window, int16_t item, Rect* rect) {
    VXGetControlRect(window ? VXGetControl(window, item, nullptr) : nullptr, rect);
}

// `rect` first receives the item's present position, and for a static text its right and bottom
// edges are then moved to fit the text; top and left stay. Other types keep the plain position.
// `rect` must not be null.
void VXGetItemTextFit(VXWindowRecordTag* window, int16_t item, int16_t widthLimit, Rect* rect) {
    VXGetItemPosition(window, item, rect);
    VXControlRecordTag* c = Find(window, item, kVXStaticText);
    if (!c) return;
    int32_t width = 0, height = 0;
    PlatformControlFitText(c->platform, rect->right - rect->left, widthLimit, &width, &height);
    // Coordinates have 16 bits, so the width is limited to the room left. From a left edge of 100
    // that is 32667, which puts the right edge at 32767 at most instead of wrapping to a negative
    // number.
    rect->right = int16_t(rect->left + std::min<int32_t>(width, INT16_MAX - rect->left));
    rect->bottom = int16_t(rect->top + std::min<int32_t>(height, INT16_MAX - rect->top));
}

// ---- Buttons ----

void VXSetButtonState(VXWindowRecordTag* window, int16_t item, int32_t state) {
    VXControlRecordTag* c = FindEither(window, item, kVXPushButton, kVXIconButton);
    if (!c) return;
    PlatformControlSetState(c->platform, state == 1 ? 1 : 0);
    if (PlatformControlIsEnabled(c->platform)) PlatformControlSetHighlight(c->platform, state == 2);
}

int32_t VXGetButtonState(VXWindowRecordTag* window, int16_t item) {
    VXControlRecordTag* c = FindEither(window, item, kVXPushButton, kVXIconButton);
    return c ? PlatformControlState(c->platform) : 0;
}

// Returns 1 when the click was performed and 0 when the button is missing, disabled, inactive or
// hidden. Both the item's flag and the platform's state are asked, because either can rule the
// click out.
int32_t VXSimulateButtonClick(VXWindowRecordTag* window, int16_t item) {
    VXControlRecordTag* c = FindEither(window, item, kVXPushButton, kVXIconButton);
    if (!c || (c->flags & kVXCtlItemDisabled) || !PlatformControlIsEnabled(c->platform) ||
        !VXIsControlVisible(c))
        return 0;
    const ControlHeld held(c);
    c->flags |= kVXCtlSimulatedClick;
    PlatformControlPerformClick(c->platform);
    // The click may close the window and remove the button with it. The click still counts as
    // done, but the flag must not be cleared in a record that is gone.
    if (!(c = held.Get())) return 1;
    c->flags &= uint16_t(~kVXCtlSimulatedClick);
    if (c->flags & kVXCtlToggles) PlatformControlSetState(c->platform, 1);
    return 1;
}

void VXSetItemChecked(VXWindowRecordTag* window, int16_t item, int32_t state) {
    VXControlRecordTag* c = FindEither(window, item, kVXCheckBox, kVXRadioButton);
    // Only 2 is passed on as the third state; of other values just the lowest bit counts, so 1 and
    // 3 both check the item and 4 clears it.
    if (c) PlatformControlSetState(c->platform, state == 2 ? 2 : state & 1);
}

int32_t VXGetItemChecked(VXWindowRecordTag* window, int16_t item) {
    VXControlRecordTag* c = FindEither(window, item, kVXCheckBox, kVXRadioButton);
    return c ? PlatformControlState(c->platform) : 0;
}

// A group is an unbroken run of item numbers that are all radio buttons; nothing else ties the
// buttons together. If 4, 5 and 6 are radio buttons and 6 is on, asking for 5 gives first 4, last
// 6 and the result 6. The result is 0 when none is on and -1 when the item is no radio button.
int16_t VXGetRadioGroupInfo(VXWindowRecordTag* window, int16_t item, int16_t* first,
                            int16_t* last) {
    if (first) *first = -1;
    if (last) *last = -1;
    if (item < 1 || !Find(window, item, kVXRadioButton)) return -1;
    int16_t low = item;
    while (low > 1 && Find(window, int16_t(low - 1), kVXRadioButton)) --low;
    int16_t high = low, selected = 0;
    // The counter has 32 bits so that it can pass 32767 and end the loop; a 16-bit one would wrap
    // to negative item numbers.
    for (int32_t n = low; n <= INT16_MAX; ++n) {
        VXControlRecordTag* c = Find(window, int16_t(n), kVXRadioButton);
        if (!c) break;
        high = int16_t(n);
        if (PlatformControlState(c->platform) == 1 && !selected) selected = int16_t(n);
    }
    if (first) *first = low;
    if (last) *last = high;
    return selected;
}

// Turns the item on and the rest of its group off. Returns the first button turned off, or 0 if
// there was none. A button with no neighbours is not a group: it is left as it is and the result
// is 0.
int16_t VXSelectRadioButton(VXWindowRecordTag* window, int16_t item) {
    int16_t first = 0, last = 0;
    if (VXGetRadioGroupInfo(window, item, &first, &last) < 0 || first == last) return 0;
    int16_t turnedOff = 0;
    for (int32_t n = first; n <= last; ++n) {
        VXControlRecordTag* c = Find(window, int16_t(n), kVXRadioButton);
        if (!c || n == item || PlatformControlState(c->platform) != 1) continue;
        PlatformControlSetState(c->platform, 0);
        if (c->typeData.value >= 1 && c->typeData.value <= 8) {
            // A button's value is its slot from 1 to 8, with 0 for none, and slot n is bit n - 1
            // of the window's `radioSlots`: slot 3 is the bit worth 4. Bit and value are cleared
            // together so that another button can take the slot.
            window->radioSlots = uint8_t(window->radioSlots & ~(1u << (c->typeData.value - 1)));
            c->typeData.value = 0;
        }
        if (!turnedOff) turnedOff = int16_t(n);
    }
    VXControlRecordTag* c = Find(window, item, kVXRadioButton);
    if (c->typeData.value == 0) {
        // Takes the lowest free slot. If all eight are in use the value stays 0, and the button is
        // still turned on below.
        for (uint32_t slot = 1; slot <= 8; ++slot) {
            if (window->radioSlots & (1u << (slot - 1))) continue;
            window->radioSlots = uint8_t(window->radioSlots | (1u << (slot - 1)));
            c->typeData.value = slot;
            break;
        }
    }
    if (PlatformControlState(c->platform) != 1) PlatformControlSetState(c->platform, 1);
    return turnedOff;
}

int16_t VXGetSelectedRadioButton(VXWindowRecordTag* window, int16_t item) {
    // The -1 for an item that is no radio button becomes 0, so here it looks the same as a group
    // with none turned on.
    return std::max<int16_t>(VXGetRadioGroupInfo(window, item, nullptr, nullptr), 0);
}

int32_t VXGetDisclosureState(VXWindowRecordTag* window, int16_t item) {
    VXControlRecordTag* c = Find(window, item, kVXDisclosure);
    return c && PlatformControlState(c->platform) == 1 ? 1 : 0;
}

void VXSetDisclosureState(VXWindowRecordTag* window, int16_t item, bool open) {
    if (VXControlRecordTag* c = Find(window, item, kVXDisclosure))
        PlatformControlSetState(c->platform, open ? 1 : 0);
}

// ---- List items ----

namespace {
VXControlRecordTag* ListBox(VXWindowRecordTag* window, int16_t item) {
    return Find(window, item, kVXListBox);
}
VXControlRecordTag* Popup(VXWindowRecordTag* window, int16_t item) {
    return Find(window, item, kVXPopup);
}
bool ValidIndex(VXControlRecordTag* popup, int32_t index) {
    return index >= 0 && index < PlatformControlItemCount(popup->platform);
}
// Fetches a title through `VXGetListItem`, so popups and list boxes are read alike and a separator
// reads as "-". The text is as long as that call delivers, which for a popup is at most 127 bytes.
std::string ItemText(VXWindowRecordTag* window, int16_t item, int32_t index) {
    char buffer[256];
    VXGetListItem(window, item, index, buffer);
    return buffer;
}
}  // namespace

int32_t VXCountListItems(VXWindowRecordTag* window, int16_t item) {
    if (VXControlRecordTag* c = Popup(window, item)) return PlatformControlItemCount(c->platform);
    if (VXControlRecordTag* c = ListBox(window, item))
        return gVXListItemHooks.count ? gVXListItemHooks.count(c) : 0;
    return 0;
}

// In a popup an index below 0 or past the end appends the item. A list box's hook receives the
// index unchanged.
void VXAddListItem(VXWindowRecordTag* window, int16_t item, const char* text, int32_t index) {
    if (VXControlRecordTag* c = Popup(window, item)) {
        const int32_t count = PlatformControlItemCount(c->platform);
        if (index < 0 || index > count) index = count;
        // The item starts with a blank title and gets its real one from `VXSetListItem`, so the
        // rule that "-" makes a separator is kept in one place.
        PlatformControlInsertItem(c->platform, index, " ", false);
        VXSetListItem(window, item, index, text);
    } else if (VXControlRecordTag* list = ListBox(window, item)) {
        if (gVXListItemHooks.insert) gVXListItemHooks.insert(list, text ? text : "", index);
    }
}

void VXSetListItem(VXWindowRecordTag* window, int16_t item, int32_t index, const char* text) {
    if (!text) text = "";
    if (VXControlRecordTag* c = Popup(window, item)) {
        if (!ValidIndex(c, index)) return;
        const bool separator = PlatformControlItemIsSeparator(c->platform, index);
        const bool wantSeparator = std::strcmp(text, "-") == 0;
        // Within the same kind only the title has to change, and a separator has none to change.
        if (separator == wantSeparator) {
            if (!separator) PlatformControlSetItemTitle(c->platform, index, text);
            return;
        }
        // The item changes kind: a new one in its place keeps the reference and the selection.
        const intptr_t reference = PlatformControlItemReference(c->platform, index);
        // Reference and selection are read before the removal, which discards the item and can
        // move the selection. The new item takes the same index, so the old selected index still
        // names the same item; an item that was selected and has become a separator is not
        // selected again.
        const int32_t selected = PlatformControlSelected(c->platform);
        PlatformControlRemoveItem(c->platform, index);
        PlatformControlInsertItem(c->platform, index, text, wantSeparator);
        PlatformControlSetItemReference(c->platform, index, reference);
        if (selected == index && !wantSeparator)
            PlatformControlSelect(c->platform, index);
        else if (selected != index)
            PlatformControlSelect(c->platform, selected);
    } else if (VXControlRecordTag* list = ListBox(window, item)) {
        if (gVXListItemHooks.set) gVXListItemHooks.set(list, index, text);
    }
}

// Finds the place by halving, so the items must already be in the order `StrCmpAlphaNumeric`
// gives. Returns the index used, or -1 when the item is neither a popup nor a list box.
int32_t VXAddSortedListItem(VXWindowRecordTag* window, int16_t item, const char* text) {
    if (!Popup(window, item) && !ListBox(window, item)) return -1;
    if (!text) text = "";
    int32_t low = 0, high = VXCountListItems(window, item);
    while (low < high) {
        const int32_t middle = low + (high - low) / 2;
        // Equal titles send the search to the right, so a new item goes after those already there.
        // Adding "b" to "a", "b", "b", "c" looks at index 2, then at index 3, and inserts at 3.
        if (StrCmpAlphaNumeric(text, ItemText(window, item, middle).c_str(), false) >= 0)
            low = middle + 1;
        else
            high = middle;
    }
    VXAddListItem(window, item, text, low);
    return low;
}

void VXGetListItem(VXWindowRecordTag* window, int16_t item, int32_t index, char* buffer) {
    if (!buffer) return;
    // Emptied first, so a bad index or a missing hook leaves an empty string. Popup titles use up
    // to 128 bytes of the buffer, but list boxes are offered 255, so a buffer meant for both needs
    // the larger size.
    buffer[0] = 0;
    if (VXControlRecordTag* c = Popup(window, item)) {
        if (!ValidIndex(c, index)) return;
        if (PlatformControlItemIsSeparator(c->platform, index))
            CopyOut("-", buffer, 128);
        else
            CopyOut(PlatformControlItemTitle(c->platform, index), buffer, 128);
    } else if (VXControlRecordTag* list = ListBox(window, item)) {
        if (gVXListItemHooks.get) gVXListItemHooks.get(list, index, buffer, 255);
    }
}

void VXRemoveListItem(VXWindowRecordTag* window, int16_t item, int32_t index, int32_t count) {
    if (count == 0) return;
    if (VXControlRecordTag* c = Popup(window, item)) {
        if (!ValidIndex(c, index)) return;
        const int32_t remain = PlatformControlItemCount(c->platform) - index;
        // In a popup a negative count means everything from `index` on, and a count that is too
        // large is cut to what is there: with 5 items, index 3 and count 10 remove 2.
        if (count < 0 || count > remain) count = remain;
        // The index stays the same because the items behind a removed one move up into its place.
        for (int32_t i = 0; i < count; ++i) PlatformControlRemoveItem(c->platform, index);
    } else if (VXControlRecordTag* list = ListBox(window, item)) {
        if (gVXListItemHooks.remove) gVXListItemHooks.remove(list, index, count);
    }
}

void VXSelectListItem(VXWindowRecordTag* window, int16_t item, int32_t index, bool select) {
    if (VXControlRecordTag* c = Popup(window, item)) {
        // A popup shows its one current item, so a request to deselect is ignored, as is an index
        // it does not have.
        if (!select || !ValidIndex(c, index)) return;
        PlatformControlSelect(c->platform, index);
        c->typeData.value = uint32_t(index);
    } else if (VXControlRecordTag* list = ListBox(window, item)) {
        if (gVXListItemHooks.select) gVXListItemHooks.select(list, index, select);
    }
}

// `after` matters only for a list box, whose hook receives it; a popup gives its current item
// whatever is passed. The result is -1 when there is no such list or no hook.
int32_t VXGetSelectedListItem(VXWindowRecordTag* window, int16_t item, int32_t after) {
    if (VXControlRecordTag* c = Popup(window, item)) return PlatformControlSelected(c->platform);
    if (VXControlRecordTag* list = ListBox(window, item))
        return gVXListItemHooks.selected ? gVXListItemHooks.selected(list, after) : -1;
    return -1;
}

void VXRevealListItem(VXWindowRecordTag* window, int16_t item, int32_t index, int32_t) {
    if (Popup(window, item)) {
        // A popup has no rows to scroll, so revealing an item there selects it, which does change
        // the popup's value.
        VXSelectListItem(window, item, index, true);
    } else if (VXControlRecordTag* list = ListBox(window, item)) {
        if (gVXListItemHooks.reveal) gVXListItemHooks.reveal(list, index);
    }
}

int32_t VXFindListItem(VXWindowRecordTag* window, int16_t item, const char* text, bool exact) {
    if (!text || (!Popup(window, item) && !ListBox(window, item))) return -1;
    const int32_t count = VXCountListItems(window, item);
    for (int32_t i = 0; i < count; ++i) {
        const std::string title = ItemText(window, item, i);
        // Both modes compare whole titles, and the first match wins. Without `exact` only the
        // letter case is ignored, so "Pa" does not find "Page".
        if (exact ? title == text : strcasecmp(title.c_str(), text) == 0) return i;
    }
    return -1;
}

void VXSetListItemEnabled(VXWindowRecordTag* window, int16_t item, int32_t index, bool enabled) {
    if (VXControlRecordTag* c = Popup(window, item)) {
        PlatformControlSetItemEnabled(c->platform, index, enabled);
    } else if (VXControlRecordTag* list = ListBox(window, item)) {
        if (gVXListItemHooks.setEnabled) gVXListItemHooks.setEnabled(list, index, enabled);
    }
}

int32_t VXGetListItemMarkCode(VXWindowRecordTag* window, int16_t item, int32_t index) {
    if (VXControlRecordTag* c = Popup(window, item)) {
        const int32_t state = PlatformControlItemState(c->platform, index);
        // Popup states 1 and 2 correspond to the mark codes 1 and 4, and `VXSetListItemMarkCode`
        // maps them back. A popup can hold no other code: setting 3 stores state 0 and reads back
        // as 0.
        return state == 1 ? 1 : state == 2 ? 4 : 0;
    }
    if (VXControlRecordTag* list = ListBox(window, item))
        return gVXListItemHooks.markCode ? gVXListItemHooks.markCode(list, index) : 0;
    return 0;
}

void VXSetListItemMarkCode(VXWindowRecordTag* window, int16_t item, int32_t index, int32_t code) {
    if (VXControlRecordTag* c = Popup(window, item)) {
        PlatformControlSetItemState(c->platform, index, code == 1 ? 1 : code == 4 ? 2 : 0);
    } else if (VXControlRecordTag* list = ListBox(window, item)) {
        if (gVXListItemHooks.setMarkCode) gVXListItemHooks.setMarkCode(list, index, code);
    }
}

intptr_t VXGetListItemReference(VXWindowRecordTag* window, int16_t item, int32_t index) {
    if (VXControlRecordTag* c = Popup(window, item))
        return PlatformControlItemReference(c->platform, index);
    if (VXControlRecordTag* list = ListBox(window, item))
        return gVXListItemHooks.reference ? gVXListItemHooks.reference(list, index) : 0;
    return 0;
}

void VXSetListItemReference(VXWindowRecordTag* window, int16_t item, int32_t index,
                            intptr_t value) {
    if (VXControlRecordTag* c = Popup(window, item)) {
        PlatformControlSetItemReference(c->platform, index, value);
    } else if (VXControlRecordTag* list = ListBox(window, item)) {
        if (gVXListItemHooks.setReference) gVXListItemHooks.setReference(list, index, value);
    }
}

bool VXSetListDrawingEnabled(VXWindowRecordTag* window, int16_t item, bool enabled) {
    if (VXControlRecordTag* c = Popup(window, item)) {
        // A popup has no drawing switch of its own, so it is hidden and shown instead; the result
        // is simply the state asked for.
        VXSetControlVisibility(c, enabled);
        return enabled;
    }
    if (VXControlRecordTag* list = ListBox(window, item))
        return gVXListItemHooks.setDrawingEnabled
                   ? gVXListItemHooks.setDrawingEnabled(list, enabled)
                   : false;
    return false;
}

void VXSetListButtonItemFace(VXWindowRecordTag* window, int16_t item, int32_t index,
                             uint32_t face) {
    if (VXControlRecordTag* c = Popup(window, item))
        PlatformControlSetItemFace(c->platform, index, face);
}

VXWindowRecordTag* VXGetListBoxWindow(VXWindowRecordTag* window, int16_t item) {
    return GetListViewFromListBoxControl(ListBox(window, item));
}

int16_t VXGetListBoxItemHeight(VXWindowRecordTag* window, int16_t item) {
    VXControlRecordTag* list = ListBox(window, item);
    return list && gVXListItemHooks.rowHeight ? gVXListItemHooks.rowHeight(list) : 0;
}

// ---- Tab views and segmented controls ----

int32_t VXGetTabCount(VXWindowRecordTag* window, int16_t item) {
    VXControlRecordTag* c = Find(window, item, kVXTabView);
    return c ? PlatformControlTabCount(c->platform) : 0;
}

void VXSetTabCount(VXWindowRecordTag* window, int16_t item, int32_t count) {
    if (VXControlRecordTag* c = Find(window, item, kVXTabView)) SetLabelCount(c, count, "");
}

void VXSetTabName(VXWindowRecordTag* window, int16_t item, int32_t index, const char* label) {
    if (VXControlRecordTag* c = Find(window, item, kVXTabView)) SetLabel(c, index, label);
}

void VXSetSelectedTab(VXWindowRecordTag* window, int16_t item, int32_t index) {
    if (VXControlRecordTag* c = Find(window, item, kVXTabView)) SelectLabel(c, index);
}

// The frame is the whole control, tabs included, and the content is the area for the items inside
// it. Either pointer may be null. False means the control is no tab view, and then neither
// rectangle is written.
bool VXGetTabControlRects(VXControlRecordTag* control, Rect* frame, Rect* content) {
    if (!control || control->type != kVXTabView) return false;
    if (frame) VXGetControlBounds(control, frame);
    if (content) VXGetControlRect(control, content);
    return true;
}

void VXGetTabControlOuterMetrics(VXControlRecordTag* control, int16_t margins[4]) {
    if (!margins) return;
    margins[0] = margins[1] = margins[2] = margins[3] = 0;
    if (!control || control->type != kVXTabView) return;
    Rect frame, content;
    VXGetTabControlRects(control, &frame, &content);
    // The order is top, left, bottom, right, each the distance from the frame inwards. A frame of
    // 0, 0, 200, 300 around a content of 30, 10, 190, 290 gives 30, 10, 10, 10.
    margins[0] = int16_t(content.top - frame.top);
    margins[1] = int16_t(content.left - frame.left);
    margins[2] = int16_t(frame.bottom - content.bottom);
    margins[3] = int16_t(frame.right - content.right);
}

int32_t VXGetSegmentCount(VXWindowRecordTag* window, int16_t item) {
    VXControlRecordTag* c = Find(window, item, kVXSegmented);
    return c ? PlatformControlTabCount(c->platform) : 0;
}

void VXSetSegmentCount(VXWindowRecordTag* window, int16_t item, int32_t count) {
    // Segments share the tab code but are given the label "empty" when they are added, where new
    // tabs start with no text.
    if (VXControlRecordTag* c = Find(window, item, kVXSegmented)) SetLabelCount(c, count, "empty");
}

void VXSetSegmentName(VXWindowRecordTag* window, int16_t item, int32_t index, const char* label) {
    if (VXControlRecordTag* c = Find(window, item, kVXSegmented)) SetLabel(c, index, label);
}

int32_t VXGetSelectedSegment(VXWindowRecordTag* window, int16_t item) {
    VXControlRecordTag* c = Find(window, item, kVXSegmented);
    return c ? PlatformControlSelected(c->platform) : -1;
}

void VXSetSelectedSegment(VXWindowRecordTag* window, int16_t item, int32_t index) {
    if (VXControlRecordTag* c = Find(window, item, kVXSegmented)) SelectLabel(c, index);
}

// ---- Progress indicators ----

void VXSetProgressBarRange(VXWindowRecordTag* window, int16_t item, double minimum,
                           double maximum) {
    if (VXControlRecordTag* c = Find(window, item, kVXProgress))
        PlatformControlSetRange(c->platform, minimum, maximum);
}

void VXStepProgressBar(VXWindowRecordTag* window, int16_t item, double delta) {
    // The step is added to the value the indicator holds now, so a negative `delta` moves it back.
    if (VXControlRecordTag* c = Find(window, item, kVXProgress))
        PlatformControlSetValue(c->platform, PlatformControlValue(c->platform) + delta);
}

// ---- Images, icons, colour wells, user-drawn controls ----

VXPixels* LoadIconImageForControlOrMenu(int32_t iconID) {
    return iconID ? VXLoadPixelImageFromIcon(iconID, false) : nullptr;
}

void SetIconImageForControl(VXControlRecordTag* control, int32_t iconID) {
    if (!control) return;
    // The id is recorded before the image is chosen, also for the two standard images, because
    // `VXSetIconId` compares against it to skip an icon that is already set.
    control->typeData.value = uint32_t(iconID);
    if (iconID == 8002 || iconID == 8003) {
        PlatformControlSetStandardImage(control->platform, iconID == 8002 ? 1 : 2);
        return;
    }
    VXPixels* image = LoadIconImageForControlOrMenu(iconID);
    PlatformControlSetImage(control->platform, image ? CacheCGImageForPixels(image) : nullptr);
    // The pixel image was needed only to make the platform's image, so it is destroyed here
    // instead of being kept with the control.
    VXDestroyPixelImage(image);
}

void VXSetIconId(VXWindowRecordTag* window, int16_t item, int32_t iconID) {
    VXControlRecordTag* c = FindEither(window, item, kVXImage, kVXIconButton);
    if (!c || c->typeData.value == uint32_t(iconID)) return;
    SetIconImageForControl(c, iconID);
    ControlSizeIconImage(c);
}

void VXSetItemImageFromResource(VXWindowRecordTag* window, int16_t item, const char* name,
                                const char* type, int32_t) {
    VXControlRecordTag* c = FindEither(window, item, kVXImage, kVXIconButton);
    if (!c) return;
    // A null or empty name takes the image away. Unlike `VXSetIconId`, this call does not size the
    // control to its image.
    VXPixels* image = name && *name ? VXLoadImageResource(name, type, -1) : nullptr;
    PlatformControlSetImage(c->platform, image ? CacheCGImageForPixels(image) : nullptr);
    VXDestroyPixelImage(image);
}

void VXDrawIcon(int32_t iconID, const Rect* rect, int32_t variant) {
    struct Cached {
        int32_t id, variant;
        VXPixels* image;
    };
    // The last 8 loaded, oldest first; kept for the whole run (never destroyed at exit, so that
    // the images it holds stay reachable rather than leak).
    static std::vector<Cached>& cache = *new std::vector<Cached>;
    VXWindowRecordTag* window = vx.currentWindow;
    if (!window || !rect) return;
    // Id and variant together identify an image. An image is added only after the search has
    // failed, so a pair occurs at most once in the list.
    VXPixels* image = nullptr;
    for (const Cached& c : cache)
        if (c.id == iconID && c.variant == variant) image = c.image;
    if (!image) {
        image = VXLoadPixelImageFromIcon(iconID, variant != 0);
        // A failed load is not remembered, so the next call for the same icon tries again.
        if (!image) return;
        // The ninth different image pushes out the one loaded first. Being drawn again does not
        // move an image back in the list, so an icon in constant use is also dropped and reloaded
        // in its turn.
        if (cache.size() == 8) {
            VXDestroyPixelImage(cache.front().image);
            cache.erase(cache.begin());
        }
        cache.push_back({iconID, variant, image});
    }
    VXDrawPixelsInWindow(&window->graf, image, nullptr, rect, 0);
}

void VXSetColorWellColor(VXWindowRecordTag* window, int16_t item, uint32_t color) {
    VXControlRecordTag* c = Find(window, item, kVXColorWell);
    if (!c) return;
    uint32_t rgb = 0;
    // The well is given plain RGB, so the toolkit's colour is resolved through a system colour
    // first. One that cannot be resolved is set as 0.
    if (!VXGetColorFromNSColor(NSColorWithColor(color, true), &rgb)) rgb = 0;
    PlatformControlSetColor(c->platform, rgb);
}

uint32_t VXGetColorWellColor(VXWindowRecordTag* window, int16_t item) {
    VXControlRecordTag* c = Find(window, item, kVXColorWell);
    return c ? PlatformControlColor(c->platform) : 0x07000000;
}

void VXSetUserItemProcWithInset(VXWindowRecordTag* window, int16_t item, VXUserItemProc proc,
                                int16_t inset) {
    VXControlRecordTag* c = Find(window, item, kVXUserDrawn);
    if (!c) return;
    c->drawProc = proc;
    // The inset is stored as 16 unsigned bits and read back as signed: -3 is kept as 65533 and
    // compares as -3 again. If it is unchanged the frame stays as it is, and only the procedure is
    // replaced.
    if (int16_t(c->typeData.value) != inset) {
        Rect rect;
        VXGetControlRect(c, &rect);
        c->typeData.value = uint32_t(uint16_t(inset));
        // Each edge moves inwards by the inset, so a rectangle of 10, 20, 50, 80 with inset 4
        // gives a frame of 14, 24, 46, 76. A negative inset makes the frame larger than the item's
        // rectangle.
        const Rect frame = {int16_t(rect.top + inset), int16_t(rect.left + inset),
                            int16_t(rect.bottom - inset), int16_t(rect.right - inset)};
        PlatformControlSetFrame(c->platform, ToPlatformRect(frame));
    }
    // Redrawn even when the frame did not move, since the new procedure may draw something else.
    VXInvalidateControl(c);
}

VXUserItemProc VXGetUserItemProc(VXWindowRecordTag* window, int16_t item) {
    VXControlRecordTag* c = Find(window, item, kVXUserDrawn);
    return c ? c->drawProc : nullptr;
}

}  // namespace plexa
