// The parts dialog with its browser and finder tabs, and the finder's pane.
#include "sheeteditor/partsdialog.h"

#include <cstring>
#include <string>
#include <utility>

#include "foundation/dirspec.h"
#include "foundation/filespec.h"
#include "foundation/folders.h"
#include "foundation/strings.h"
#include "graphics/colors.h"
#include "graphics/grafport.h"
#include "graphics/grafprocs.h"
#include "graphics/grafprocs_ui.h"
#include "graphics/textline.h"
#include "library/itemcache.h"
#include "library/libdigest.h"
#include "library/libhistory.h"
#include "library/libpaths.h"
#include "sheeteditor/libbrowser.h"
#include "sheeteditor/sheeteditorstate.h"
#include "toolkit/vx_alerts.h"
#include "toolkit/vx_control_items.h"
#include "toolkit/vx_controls.h"
#include "toolkit/vx_dialogs.h"
#include "toolkit/vx_events.h"
#include "toolkit/vx_listview.h"
#include "toolkit/vx_services.h"
#include "toolkit/vx_views.h"
#include "toolkit/vx_window.h"

namespace plexa {

// Runs a modal dialog for picking library items, by browsing or by searching names.
// BrowsePartsDialog keeps the state on its stack and publishes it through gState, where the
// handlers find it. PartsDialogHandler makes the layered view as the dialog is created, and
// ShowPanel builds a tab when it is first shown. Picks on the finder tab go straight into the
// shared item cache, from which the symbol view draws, so a cancelled dialog has to recall the
// earlier item. ReadChoices gathers the result while the lists still exist. Finder windows reach
// their LibFinderRecord through refCon.
int32_t& gLastBrowserPanel = gSheetEditorState.lastBrowserPanel;
int32_t& attrOptionPrefs = gSheetEditorState.attrOptionPrefs;

namespace {

constexpr uint16_t kKeyTab = 9;
// What an edit field's key hook is handed for Return (and Enter).
constexpr int32_t kEditKeyReturn = 1;
constexpr int16_t kRowHeight = 16, kCaptionHeight = 17;

// Lives only as long as one BrowsePartsDialog call. The browser is a separate record reached by
// pointer, while the finder record is embedded, so finderMade has to tell whether its views and
// found list exist.
struct PartsDialogState {
    VXWindowRecordTag* dialog = nullptr;
    VXWindowRecordTag* layered = nullptr;
    LibBrowserRecord* browser = nullptr;
    LibFinderRecord finder;
    bool finderMade = false;
    bool multiple = false;
    bool withAttributeOption = false;
    // Copied to gLastBrowserPanel when the dialog ends, after a cancel as well.
    int32_t panel = kBrowserPanel;
    // Read as the dialog ends with OK: the chosen item indexes, the first the cached one.
    std::vector<int32_t> chosenItems;
    // Stays 1 when ReadChoices finds none of the radio buttons checked.
    int32_t attributeOption = 1;
};

// Null while no dialog runs, and the handlers then return 0. The previous value is put back
// afterwards, so a dialog opened inside another one gives the outer state back.
PartsDialogState* gState = nullptr;

// Accepts null because the finder's view pointers are nulled as their windows go.
void Inval(VXWindowRecordTag* window) {
    if (!window) return;
    Rect r;
    VXGetClientRect(window, &r);
    VXInvalRect(window, &r);
}

// Null once DestroyLibFinder has cleared refCon, which makes the handlers ignore what a dying
// window still sends.
LibFinderRecord* FinderOf(VXWindowRecordTag* window) {
    return window ? static_cast<LibFinderRecord*>(window->refCon) : nullptr;
}

void InvalFoundLibFilePathName(LibFinderRecord* record) {
    Rect r;
    VXGetItemPosition(record->host, kFinderPathItem, &r);
    VXInvalRect(record->host, &r);
}

// ---- The path caption ----

void DrawLibFilePathProc(VXWindowRecordTag* window, int16_t item) {
    Rect well;
    VXGetItemPosition(window, item, &well);
    VXSetWindow(window);
    QZSetColor(nullptr, 0x00F0F0F0, false);
    VXRectDispatch(&well, 1);
    VXDrawGenericWell(&window->graf, &well, nullptr, 0);
    FileSpec spec{};
    bool have = false;
    // The finder's path item follows the selected hit, whose file index leads to the file; another
    // item shows the cached library file. When neither gives a file, only the empty well is drawn.
    if (item == kFinderPathItem) {
        FoundItemEntry entry;
        bool isSheet = false;
        have = gState && gState->finderMade && gState->finder.selectedEntry >= 0 &&
               GetFoundItem(&gState->finder.found, gState->finder.selectedEntry, &entry, nullptr) &&
               GetIndexedLibFileSpec(kLibFilesAll, entry.fileIndex, &spec, &isSheet);
    } else if (LibraryFileRecord* file = GetCachedLibraryFile()) {
        spec = file->file.spec;
        have = true;
    }
    if (!have) return;
    char text[1024];
    GetLibraryPathString(&spec, text, sizeof text);
    // The 8 leaves 4 on each side, matching the start at well.left + 4: a well 200 wide gives the
    // text 192.
    VXTruncString(text, sizeof text, well.right - well.left - 8, kTruncMiddle);
    QZSetColor(nullptr, kVXDefaultForeColor, false);
    VXMoveTo(well.left + 4, well.bottom - 5);
    VXDrawTextWithEncoding(text, int32_t(std::strlen(text)), 0x08000100);
}

// ---- The finder's views ----

int32_t FinderListHook(VXWindowRecordTag* window, int32_t message, VXListViewHookRecord* record) {
    LibFinderRecord* finder = FinderOf(window);
    if (!finder) return 0;
    if (message == kVXListDrawItem) {
        char name[kStringSpecBufferSize] = "";
        FoundItemEntry entry;
        // The row number serves as the entry index, which holds because CollectMatchingItemsList
        // inserts the hits in order from 0. The name starts empty, so a failed lookup does not
        // draw stray characters.
        GetFoundItem(&finder->found, record->index, &entry, name);
        DrawHiliteBrowserListItem(window, record, name);
        return 1;
    }
    // Tab leads back from the list to the find field.
    if (message == kVXListKey && record->event && record->event->u.character.character == kKeyTab) {
        VXSetFocusItem(finder->host, kFinderFieldItem);
        return kVXListKeyHandled;
    }
    return 0;
}

int32_t FinderItemListHandler(VXWindowRecordTag* window, VXEventRecord* event) {
    LibFinderRecord* finder = FinderOf(window);
    if (!finder) return 0;
    if (event->kind == kVXDestroyEvent) {
        // The pointer is cleared only if it still names this window, so a newer list would not be
        // lost.
        if (finder->foundList == window) finder->foundList = nullptr;
        return 0;
    }
    if (event->kind != kVXControlEvent || event->u.control.controlType != kVXListBox) return 0;
    // A negative row, meaning no selection, is passed on too, so that the record, the OK button
    // and the path caption are reset.
    SelectFoundItem(finder, VXGetListViewSelection(window, 0));
    // SelectFoundItem has run by now and may have refused the row, leaving selectedEntry at -1;
    // the dialog then stays open. Ending with 1 is the same as OK.
    if (event->u.control.values.listBox.second && finder->selectedEntry >= 0)
        if (VXWindowRecordTag* top = VXGetTopParent(window)) VXEndDialog(top, 1);
    return 1;
}

int32_t FinderSymbolViewHandler(VXWindowRecordTag* window, VXEventRecord* event) {
    LibFinderRecord* finder = FinderOf(window);
    if (!finder) return 0;
    if (event->kind == kVXUpdateEvent) {
        // The cache may hold an item picked in the browser or before the dialog opened, so without
        // a selected hit the view is painted white instead of showing that item.
        if (finder->selectedEntry >= 0) {
            DrawCachedSymbolView(window);
        } else {
            VXSetWindow(window);
            Rect r;
            VXGetClientRect(window, &r);
            QZSetColor(nullptr, 0x00FFFFFF, false);
            VXRectDispatch(&r, 1);
        }
        return 1;
    }
    if (event->kind == kVXDestroyEvent) {
        if (finder->symbolView == window) finder->symbolView = nullptr;
        // The caption handler passes its remaining events here, so the dying window may be the
        // caption instead of the symbol view.
        if (finder->caption == window) finder->caption = nullptr;
    }
    return 0;
}

int32_t FinderCaptionHandler(VXWindowRecordTag* window, VXEventRecord* event) {
    LibFinderRecord* finder = FinderOf(window);
    if (!finder) return 0;
    if (event->kind == kVXUpdateEvent) {
        VXSetWindow(window);
        Rect band;
        VXGetClientRect(window, &band);
        DrawListCaption(band, kItemsFoundCaption, false);
        return 1;
    }
    // A click on the caption band gives the keyboard to the list below it.
    if (event->kind == kVXMouseDownEvent && finder->foundList) {
        VXSetFocusWindow(finder->foundList, true);
        return 1;
    }
    // Lets the destroy event reach the code that clears the caption pointer.
    return FinderSymbolViewHandler(window, event);
}

// The finder's parts popup and alternate box from the cache.
void UpdateFinderParts(LibFinderRecord* finder) {
    VXWindowRecordTag* host = finder->host;
    CachedLibData data;
    GetCachedLibData(&data);
    LibSelection selection;
    GetCachedLibSelection(&selection);
    // Without a hit the popup is not filled from the cache, whose item would not be the finder's,
    // and the count of 0 hides it below.
    const int32_t count = finder->selectedEntry >= 0 ? FillCachedPartsPopup(host, kFinderPartsItem) : 0;
    if (finder->selectedEntry < 0) VXRemoveListItem(host, kFinderPartsItem, 0, -1);
    // A popup with a single part offers no choice, so it takes two to show it.
    VXSetItemVisible(host, kFinderPartsItem, count >= 2);
    VXSetItemChecked(host, kFinderAltItem, selection.alternate ? 1 : 0);
    // The alternate box needs a selected hit, a cached item and an alternate form of that item,
    // all three.
    VXSetItemVisible(host, kFinderAltItem, finder->selectedEntry >= 0 && data.item && data.hasAlternate);
}

// ---- The dialog ----

void ShowPanel(PartsDialogState* state, int32_t panel);

// Return in the find field presses Find (while it is enabled) rather than the dialog's OK.
int32_t FindFieldButtonKeyHook(VXWindowRecordTag* window, int16_t, int32_t key) {
    if (key != kEditKeyReturn) return 0;
    if (VXGetItemEnabled(window, kFinderButtonItem)) VXInvokePushButton(window, kFinderButtonItem);
    // Reported as handled even while Find is disabled, so Return in an empty field does not close
    // the dialog.
    return 1;
}

// Serves the controls of both tabs. This works because their item numbers do not overlap, 10 to 16
// for the browser and 20 to 26 for the finder; a new item must keep them apart.
int32_t LayerHandler(VXWindowRecordTag* window, VXEventRecord* event) {
    PartsDialogState* state = gState;
    if (!state || event->kind != kVXControlEvent) return 0;
    const uint16_t item = event->u.control.item;
    switch (item) {
        case kBrowserPartsItem: SelectBrowserPart(state->browser, event->u.control.values.pair.second); return 1;
        case kBrowserAltItem:
            SelectBrowserAlt(state->browser, VXGetItemChecked(window, kBrowserAltItem) != 0);
            return 1;
        case kFinderFieldItem: {
            char text[256];
            VXGetItemText(window, kFinderFieldItem, text);
            // Find is enabled only while the field holds text. ShowPanel starts it disabled, and
            // each control event of the field sets it anew.
            VXSetItemEnabled(window, kFinderButtonItem, text[0] != 0);
            return 1;
        }
        case kFinderButtonItem: {
            char text[256];
            VXGetItemText(window, kFinderFieldItem, text);
            // The button can exist without a finder, because the layer's controls are loaded
            // before CreateLibFinder is tried and remain if it fails.
            if (state->finderMade) CollectMatchingItemsList(&state->finder, text);
            return 1;
        }
        case kFinderPartsItem:
            // The part is kept in the cache and not in the finder's record, so redrawing the
            // symbol view is enough to show the change.
            SetCachedLibItemPart(event->u.control.values.pair.second);
            Inval(state->finder.symbolView);
            return 1;
        case kFinderAltItem:
            SetCachedLibItemAlt(VXGetItemChecked(window, kFinderAltItem) != 0);
            Inval(state->finder.symbolView);
            return 1;
        default: return 0;
    }
}

// The rectangle of a placeholder, which is hidden.
Rect Placeholder(VXWindowRecordTag* window, int16_t item) {
    Rect r{};
    VXGetItemPosition(window, item, &r);
    // The item only marks a place in the template; the child window made in its rectangle takes
    // over from it.
    VXSetItemVisible(window, item, false);
    return r;
}

// Switches to a tab, building it on first use. The layer's controls must be loaded before
// Placeholder can read their positions, and state->dialog must be set because the tabs and the OK
// button belong to the dialog, not to the layered view.
void ShowPanel(PartsDialogState* state, int32_t panel) {
    VXWindowRecordTag* layered = state->layered;
    if (!layered) return;
    // Loads the controls once per tab. Template numbers follow the panel, so panel 0 loads 2020
    // and panel 1 loads 2021.
    if (VXIsViewLayerEmpty(layered, panel))
        VXLoadControlsForViewLayer(layered, panel, uint16_t(kPartsLayerTemplateBase + panel), 0, 0, 0);
    VXSetCurrentViewLayer(layered, panel);
    VXSetItemChecked(state->dialog, kPartsTabsItem, 0);
    VXSetSelectedTab(state->dialog, kPartsTabsItem, panel);
    state->panel = panel;
    if (panel == kBrowserPanel) {
        // A browser that could not be made leaves this null, and the next visit to the tab tries
        // again.
        if (!state->browser) {
            const Rect files = Placeholder(layered, kBrowserFileItem);
            const Rect items = Placeholder(layered, kBrowserListItem);
            const Rect symbol = Placeholder(layered, kBrowserSymbolItem);
            state->browser = CreateLibBrowser(layered, &files, &items, &symbol, kBrowserPartsItem, kBrowserAltItem,
                                              kBrowserPathItem, state->multiple, true);
            VXSetUserItemProcWithInset(layered, kBrowserPathItem, DrawLibFilePathProc, 0);
            VXSetItemEnabled(layered, kBrowserFoldersItem, GetLibDirChoice() != LibDirChoice::kNone);
        }
        if (state->browser) {
            // Forgets the counter of the last synchronisation, since the finder tab may have
            // changed the cached selection in the meantime.
            state->browser->shownSelection = 0;
            SynchBrowserWithCache(state->browser);
            // Set after synchronising, which can alter the selection that OK depends on.
            VXSetItemEnabled(state->dialog, 1, VXCountListViewSelections(state->browser->itemList) > 0);
            if (state->browser->itemList) VXSetFocusWindow(state->browser->itemList, true);
        }
    } else {
        if (!state->finderMade) {
            const Rect list = Placeholder(layered, kFinderListItem);
            const Rect symbol = Placeholder(layered, kFinderSymbolItem);
            // CreateLibFinder blanks the record first, so calling it for a live finder would lose
            // the pointers to its windows. The finderMade test prevents that.
            state->finderMade = CreateLibFinder(layered, &list, &symbol, &state->finder);
            VXSetUserItemProcWithInset(layered, kFinderPathItem, DrawLibFilePathProc, 0);
            VXSetItemEnabled(layered, kFinderButtonItem, false);
            VXSetEditTextButtonKeyHook(layered, kFinderFieldItem, FindFieldButtonKeyHook);
            VXSetItemVisible(layered, kFinderPartsItem, false);
            VXSetItemVisible(layered, kFinderAltItem, false);
        }
        // Coming to this tab starts with no hit selected and OK disabled. The rows of an earlier
        // search stay, as only the selection is cleared.
        VXSetItemEnabled(state->dialog, 1, false);
        if (state->finderMade) ClearFoundSelection(&state->finder);
        VXSetFocusItem(layered, kFinderFieldItem);
    }
}

// On OK: the finder's selected hit, or the browser's selected items (the first becomes the cached
// item); none when nothing is selected, so that OK does not count.
void ReadChoices(PartsDialogState* state, VXWindowRecordTag* dialog) {
    state->chosenItems.clear();
    if (state->panel == kFinderPanel) {
        FoundItemEntry entry;
        LibSelection selection;
        GetCachedLibSelection(&selection);
        // The item index comes from the cache, where SelectFoundItem put the hit; the entry itself
        // is only fetched to confirm that the hit is still there.
        if (state->finderMade && state->finder.selectedEntry >= 0 &&
            GetFoundItem(&state->finder.found, state->finder.selectedEntry, &entry, nullptr) && selection.itemIndex >= 0)
            state->chosenItems.push_back(selection.itemIndex);
    } else if (state->browser && state->browser->itemList) {
        VXWindowRecordTag* list = state->browser->itemList;
        // Each call looks for the next selected row from the given one on and ends with a negative
        // value: with rows 2 and 5 selected the loop adds 2, then 5, then stops. Row numbers are
        // used as item indexes.
        for (int32_t row = VXGetListViewSelection(list, 0); row >= 0; row = VXGetListViewSelection(list, row + 1))
            state->chosenItems.push_back(row);
    }
    if (state->withAttributeOption) {
        // The four radio buttons are items 4 to 7, so a checked item 6 stores option 2.
        for (int16_t i = 0; i < 4; ++i)
            if (VXGetItemChecked(dialog, int16_t(kPartsFirstAttributeItem + i))) state->attributeOption = i;
    }
}

int32_t PartsDialogHandler(VXWindowRecordTag* window, VXEventRecord* event) {
    PartsDialogState* state = gState;
    if (!state) return 0;
    if (event->kind == kVXCreateEvent) {
        // Must precede ShowPanel, which sets the tabs and the OK button through state->dialog.
        state->dialog = window;
        state->layered = VXCreateLayeredView(window, nullptr, 0, kPartsTabsItem, LayerHandler, nullptr);
        ShowPanel(state, state->panel);
    } else if (event->kind == kVXEndModalEvent && event->u.endModal.item == 1) {
        // The selections are read at this event because the destroy event takes the lists away.
        ReadChoices(state, window);
    } else if (event->kind == kVXDestroyEvent) {
        DestroyLibBrowser(state->browser);
        state->browser = nullptr;
        // Clearing finderMade afterwards makes GetPartsDialogFinder answer null and keeps the
        // views from being destroyed twice.
        if (state->finderMade) DestroyLibFinder(&state->finder);
        state->finderMade = false;
        state->layered = nullptr;
    } else if (event->kind == kVXControlEvent && event->u.control.item == kPartsTabsItem) {
        const int32_t panel = event->u.control.values.pair.second == 1 ? kFinderPanel : kBrowserPanel;
        // Choosing the tab already shown does nothing; running ShowPanel again would clear the
        // finder's selection.
        if (panel != state->panel) ShowPanel(state, panel);
        return 1;
    }
    return 0;
}

}  // namespace

// ---- The finder ----

bool CreateLibFinder(VXWindowRecordTag* host, const Rect* foundRect, const Rect* symbolRect, LibFinderRecord* record) {
    *record = LibFinderRecord{};
    record->host = host;
    // Nothing has been created yet, so this failure needs no clean-up, unlike the one below.
    if (CreateFoundItems(&record->found) != 0) return false;
    // A found rectangle from 100 to 300 gives the caption 100 to 117 and the rows 117 to 300.
    const Rect band = {foundRect->top, foundRect->left, int16_t(foundRect->top + kCaptionHeight), foundRect->right};
    const Rect rows = {band.bottom, foundRect->left, foundRect->bottom, foundRect->right};
    // The three windows are handed the record's address, so the record must not move or go away
    // while they exist.
    record->caption = VXCreateChildWindow(0, 0, 0, host, &band, record, FinderCaptionHandler);
    record->foundList = VXCreateChildWindow(0, kVXFlagVerticalScroller, 0, host, &rows, record, FinderItemListHandler);
    record->symbolView = VXCreateChildWindow(0, kVXFlagChildBezel, 0, host, symbolRect, record, FinderSymbolViewHandler);
    // DestroyLibFinder skips null views, so it can undo a creation that got only part of the way.
    if (!record->caption || !record->foundList || !record->symbolView) {
        DestroyLibFinder(record);
        return false;
    }
    // Each row stores one int32_t, the index of its hit. No multiple selection is asked for,
    // unlike the path list editor.
    VXInstallListView(record->foundList, nullptr, kRowHeight, sizeof(int32_t), 0, FinderListHook);
    for (VXWindowRecordTag* view : {record->caption, record->foundList, record->symbolView}) VXShowWindow(view);
    return true;
}

void DestroyLibFinder(LibFinderRecord* record) {
    for (VXWindowRecordTag** view : {&record->caption, &record->foundList, &record->symbolView})
        if (VXWindowRecordTag* window = *view) {
            // Detached before it is destroyed, so its handler finds no record. The views go before
            // the found items, which the list's draw hook reads.
            window->refCon = nullptr;
            *view = nullptr;
            VXDestroyWindow(window);
        }
    DestroyFoundItems(&record->found);
}

void ClearFoundItemRows(LibFinderRecord* record) {
    // The rows go first, so that no row is left naming an entry that no longer exists.
    if (record->foundList) VXDeleteListViewItemData(record->foundList, 0, -1);
    ClearFoundItems(&record->found);
    ClearFoundSelection(record);
}

// Resets the finder's own display and record only. The cached item and the OK button are left
// alone, so callers must set OK themselves, as ShowPanel and CollectMatchingItemsList do.
void ClearFoundSelection(LibFinderRecord* record) {
    // Row -1 stands for all rows.
    if (record->foundList) VXSetListViewItemSelected(record->foundList, -1, false);
    VXRemoveListItem(record->host, kFinderPartsItem, 0, -1);
    VXSetItemVisible(record->host, kFinderPartsItem, false);
    VXSetItemChecked(record->host, kFinderAltItem, 0);
    VXSetItemVisible(record->host, kFinderAltItem, false);
    record->shownSelection = 0;
    record->selectedEntry = -1;
    Inval(record->symbolView);
    InvalFoundLibFilePathName(record);
}

void SelectFoundItem(LibFinderRecord* record, int32_t row) {
    // A row the cache cannot take counts as no selection, which also disables OK below.
    if (row >= 0 && !SelectFoundItemInCache(&record->found, row)) row = -1;
    // Set before the redraws and UpdateFinderParts, as they read selectedEntry to decide what to
    // show.
    record->selectedEntry = row;
    LibSelection selection;
    GetCachedLibSelection(&selection);
    record->shownSelection = row >= 0 ? selection.changeCount : 0;
    if (VXWindowRecordTag* top = VXGetTopParent(record->host)) VXSetItemEnabled(top, 1, row >= 0);
    Inval(record->symbolView);
    UpdateFinderParts(record);
    InvalFoundLibFilePathName(record);
}

void CollectMatchingItemsList(LibFinderRecord* record, const char* text) {
    ClearFoundItemRows(record);
    // Drawing is off while rows are added, so that a long result is painted once.
    if (record->foundList) VXSetListViewDrawingEnabled(record->foundList, false);
    bool more = false;
    const int32_t hits = CollectMatchingItems(&record->found, text, &more);
    // Row i stores the value i, which keeps rows and found entries in step.
    for (int32_t i = 0; i < hits; ++i) VXInsertListViewItemData(record->foundList, -1, &i, 1);
    if (record->foundList) {
        VXSetListViewDrawingEnabled(record->foundList, true);
        Inval(record->foundList);
    }
    if (hits > 0) {
        VXSetListViewItemSelected(record->foundList, 0, true);
        VXSetFocusWindow(record->foundList, true);
        // Called directly, so that the cache, OK and the path caption follow without relying on an
        // event from the list.
        SelectFoundItem(record, 0);
    } else {
        if (VXWindowRecordTag* top = VXGetTopParent(record->host)) VXSetItemEnabled(top, 1, false);
        InvalFoundLibFilePathName(record);
        VXSetFocusItem(record->host, kFinderFieldItem);
        VXBeep();
    }
}

void GetLibraryPathString(const FileSpec* spec, char* out, int32_t size) {
    std::string path;
    // A failed conversion leaves the path empty, and the caption then shows nothing.
    if (CreateURLFromFileSpec(spec, false, &path) != 0) path.clear();
    DirectoryRef documents;
    std::string folder;
    if (VXGetUserDomainDirectory(kVXFolderDocuments, nullptr, false, &documents) &&
        CreateDirectoryURLFromDirectory(&documents, &folder) == 0 && !folder.empty()) {
        // The closing slash keeps a folder named Documents from matching a neighbour named
        // Documents2. With it, Documents/parts/a.lib becomes {Documents}/parts/a.lib.
        if (folder.back() != '/') folder += '/';
        if (path.compare(0, folder.size(), folder) == 0) path = "{Documents}/" + path.substr(folder.size());
    }
    // One byte is kept for the terminator: the 1024-byte buffer of the path caption takes at most
    // 1023 characters.
    StrNCpy(out, size_t(size), path.c_str(), int16_t(std::min<size_t>(path.size(), size_t(size - 1))));
}

// ---- The dialog ----

LibBrowserRecord* GetPartsDialogBrowser() { return gState ? gState->browser : nullptr; }
LibFinderRecord* GetPartsDialogFinder() { return gState && gState->finderMade ? &gState->finder : nullptr; }

bool BrowsePartsDialog(const char* title, bool withAttributeOption, int32_t panel, int32_t* outAttributeOption,
                       std::vector<int32_t>* outItemSet) {
    // Puts the current item into the history before browsing changes the cache, so that the recall
    // after a cancel has something to return to.
    RecordLibHistoryItem();
    PartsDialogState state;
    state.panel = panel == kBrowserPanel || panel == kFinderPanel ? panel : gLastBrowserPanel;
    // Several items can be picked only when the caller has room for them.
    state.multiple = outItemSet != nullptr;
    if (outItemSet) outItemSet->clear();
    // A missing index file is reported but does not stop the dialog.
    if (const OSStatus st = OpenLibDigestFile()) {
        std::string text;
        AppendFormat(&text, kNoDigestFileMessage, int(st));
        VXDisplayMessage(text.c_str());
    }
    // Done before the dialog is loaded, since its create event already needs the state.
    PartsDialogState* saved = std::exchange(gState, &state);
    const uint16_t templateID = withAttributeOption ? kPartsDialogAttributesTemplate : kPartsDialogTemplate;
    state.withAttributeOption = withAttributeOption;
    VXWindowRecordTag* dialog = VXLoadDialogWindow(templateID, 3, 0, kVXPlaceCentre, 0, PartsDialogHandler, nullptr);
    // Stands for anything but OK, so a dialog that fails to load ends like a cancelled one.
    int16_t result = 2;
    if (dialog) {
        if (title) VXSetWindowTitle(dialog, title);
        // Options 0 to 3 select items 4 to 7.
        if (withAttributeOption) VXSelectRadioButton(dialog, int16_t(kPartsFirstAttributeItem + attrOptionPrefs));
        VXShowWindow(dialog);
        result = VXRunModalWindow(dialog);
    }
    gLastBrowserPanel = state.panel;
    // OK with nothing selected is treated as a cancel.
    bool chosen = result == 1 && state.chosenItems.size() > 0;
    if (chosen) {
        VXErrorReport(SetCachedLibraryItem(state.chosenItems.front()));
        if (outItemSet) *outItemSet = state.chosenItems;
        if (withAttributeOption) attrOptionPrefs = state.attributeOption;
    }
    gState = saved;
    ReleaseLibFinderMaps();
    CloseLibDigestFile();
    if (!chosen) {
        RecallLibHistoryItem(0);
        if (outItemSet) outItemSet->clear();
    }
    InvalidateActiveBrowser();
    // After a cancel the caller's value stays as it was. A dialog without the radio buttons gives
    // back the option remembered from before.
    if (chosen && outAttributeOption) *outAttributeOption = attrOptionPrefs;
    return chosen;
}

}  // namespace plexa
