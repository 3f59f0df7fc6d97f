// The library browser's record; see libbrowserrecord.h.
#include "sheeteditor/libbrowserrecord.h"

#include "library/libhistory.h"
#include "model/sheet.h"
#include "sheeteditor/sheetwindow.h"
#include "toolkit/vx_timers.h"
#include "toolkit/vx_window.h"

namespace plexa {

namespace {

// Finds a sheet window's library pane, updates the pane's record and invalidates the caption band
// that shows the change.
void InvalWindow(VXWindowRecordTag* window) {
    if (!window) return;
    Rect r;
    VXGetClientRect(window, &r);
    VXInvalRect(window, &r);
}

}  // namespace

LibBrowserRecord* SheetLibraryPane(VXWindowRecordTag* window) {
    SheetRecord* sheet = SheetOfWindow(window);
    return sheet ? sheet->libraryPane : nullptr;
}

void ClearBrowserKeyText(LibBrowserRecord* browser) {
    if (!browser || !browser->keyText[0]) return;
    browser->keyText[0] = 0;
    if (browser->keyTimer) VXSetTimerNextFires(browser->keyTimer, 0xFFFFFFFF);
    // Runs before keyWindow is nulled, since it decides which caption band loses the text; any
    // list but fileList counts as the item list.
    if (browser->keyWindow) InvalWindow(browser->keyWindow == browser->fileList ? browser->fileCaption : browser->itemCaption);
    browser->keyWindow = nullptr;
}

void RecordBrowserHistoryItem(LibBrowserRecord* browser) {
    // Recording comes first in the test, so it also happens without a browser.
    if (!RecordLibHistoryItem() || !browser) return;
    if (CountLibHistory() == 1) {
        browser->historyState = 0;
        InvalWindow(browser->itemCaption);
    }
}

}  // namespace plexa
