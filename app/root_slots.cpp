/*
 * Finds the function pointers that start-up has left null in the hook tables, so that a missing
 * hook shows up as a named line and not as a call through null. Hooks() lists each table or single
 * procedure with its getter and the slots that may wait for the editor; EmptySlots walks a table's
 * bytes, and SlotsLine turns the offsets into text. The queries run over that one list and keep no
 * results, so they describe the tables as they are at the moment of the call. Those that look for
 * empty slots are therefore meaningful only after the start-up they ask about has run.
 */
#include "app/root_slots.h"

#include <cstddef>
#include <cstdio>
#include <cstring>
#include <functional>
#include <set>

#include "app/editor_tables.h"
#include "foundation/assert.h"
#include "foundation/folders.h"
#include "foundation/socket.h"
#include "foundation/timers.h"
#include "foundation/windowgeometry.h"
#include "graphics/grafport.h"
#include "graphics/pixels.h"
#include "graphics/render.h"
#include "graphics/textedit.h"
#include "graphics/textstyle.h"
#include "graphics/textview.h"
#include "toolkit/vx_app.h"
#include "toolkit/vx_commands.h"
#include "toolkit/vx_control_items.h"
#include "toolkit/vx_controls.h"
#include "toolkit/vx_events.h"
#include "toolkit/vx_window.h"

namespace plexa {

namespace {

using Slot = void (*)();

// The byte offsets of the table's empty slots; after the core's entry point alone (`afterCore`)
// the slots that only the editor's start-up fills (`editorOnly`) may still be empty.
template <class T>
std::vector<size_t> EmptySlots(const T& table, const std::vector<size_t>& editorOnly, bool afterCore) {
    // The walk below goes in strides of one function pointer and takes whatever it finds there for
    // a slot. The size check stops a table that is not a whole number of strides, but a data
    // member of pointer size passes it, so tables must keep to function pointers.
    static_assert(sizeof(T) % sizeof(Slot) == 0, "a hook table holds only function pointers");
    // When the editor's slots are required the allowed set stays empty, and a null at any offset
    // is reported.
    const std::set<size_t> allowed = afterCore ? std::set<size_t>(editorOnly.begin(), editorOnly.end())
                                               : std::set<size_t>{};
    std::vector<size_t> empty;
    for (size_t offset = 0; offset < sizeof(T); offset += sizeof(Slot)) {
        Slot slot;
        // The members have many different signatures, so the slot's bytes are copied into one
        // common pointer type and only compared with null, never called. With pointers of 8 bytes
        // the third member is read at offset 16, the same number offsetof gives for it, which is
        // what lets the allowed set be matched by offset.
        std::memcpy(&slot, reinterpret_cast<const char*>(&table) + offset, sizeof slot);
        if (!slot && !allowed.count(offset)) empty.push_back(offset);
    }
    return empty;
}

// One entry of the list: a table or procedure, who fills it, and how to ask which of its slots are
// null.
struct HookCase {
    const char* name;
    bool core;       // filled by the core's entry point too, not only by the editor's start-up
    bool procedure;  // a single procedure, not a table
    // Calls the getter each time it runs, so an entry made before a table is filled still sees the
    // table's later contents.
    std::function<std::vector<size_t>(bool afterCore)> emptySlots;
    // The same offsets that emptySlots carries inside it, kept here as data so that
    // SlotsTheEditorFills can name them without looking at a table.
    std::vector<size_t> afterCore;  // slots that only the editor's start-up fills
};

// The arguments after the getter are offsets of editor-only slots and are expanded twice, once
// inside the lambda for the check and once into afterCore, so the two cannot drift apart. With
// none given both lists are empty and every slot is required. The type's own spelling becomes the
// name in the report.
#define PLEXA_TABLE(core, Type, getter, ...)                                                              \
    HookCase {                                                                                             \
        #Type, core, false,                                                                                \
            [](bool afterCore) { return EmptySlots<Type>(getter, {__VA_ARGS__}, afterCore); },            \
            std::vector<size_t>{__VA_ARGS__}                                                                \
    }
// A lone procedure has no offsets, so a null one is reported as the single offset 0. That value
// only makes the result non-empty; SlotsLine does not print it for a procedure.
#define PLEXA_PROC(core, name, getter)                                                                    \
    HookCase {                                                                                             \
        name, core, true,                                                                                  \
            [](bool) { return getter ? std::vector<size_t>{} : std::vector<size_t>{0}; }, {}              \
    }
// A slot of a table that the core's entry point fills that only the editor's start-up fills:
// empty in a program without windows, required after the editor's whole start-up.
#define EDITOR(Type, slot) offsetof(Type, slot)

// Every hook table, with the slots only the editor's start-up fills, and every single-procedure hook, in layer order.
// Not here: per-object procedures (a window's event handler, a list's hook, a socket's idle
// procedure), the fault seams of tests (SetSheetSaveFaultHook, SetCopyChunkHook) and the hooks
// whose default is the program's answer (VXSetTextHooks: the renderer's text; the simulator
// frames' problem reports and the refused shell requests: a line on standard error; gVXErrorTextProc: the status messages; the memory alert sound and the
// termination procedure and the crash clean-up: none).
std::vector<HookCase> Hooks() {
    // The first argument must agree with SetCoreHooks: true for what it sets, false for the rest.
    // A false on a core table would hide its gaps from the core's check, and a true on an editor's
    // table would report it after every core start-up. A new hook table is checked only once it
    // has a line here, and a slot that the core leaves to the editor needs its EDITOR entry.
    return {
        // foundation/, set by the toolkit
        PLEXA_TABLE(false, TimerHooks, GetTimerHooks()),
        PLEXA_PROC(false, "SocketTicksHook", GetSocketTicksHook()),
        PLEXA_PROC(false, "FolderChooserHook", GetFolderChooserHook()),
        PLEXA_PROC(false, "PaneBoundsHook", GetPaneBoundsHook()),
        PLEXA_PROC(false, "PointsToScreenHook", GetPointsToScreenHook()),
        // graphics/
        PLEXA_PROC(false, "CurrentTextStyleProc", GetCurrentTextStyleProc()),
        PLEXA_TABLE(false, VXGrafHooks, VXGetGrafHooks()),
        PLEXA_TABLE(false, QZWindowHooks, QZGetWindowHooks()),
        PLEXA_TABLE(false, VXPixelsHooks, VXGetPixelsHooks()),
        PLEXA_TABLE(false, VXTEHooks, VXTEGetHooks()),
        PLEXA_TABLE(false, TextViewHooks, TextViewGetHooks()),
        PLEXA_TABLE(true, DXFHooks, DXFGetHooks()),
        // toolkit/
        PLEXA_TABLE(false, VXWindowDefaultHooks, gVXWindowDefaultHooks),
        PLEXA_TABLE(false, VXCommandHooks, gVXCommandHooks),
        PLEXA_TABLE(false, VXListBoxHooks, gVXListBoxHooks),
        PLEXA_TABLE(false, VXListItemHooks, gVXListItemHooks),
        PLEXA_PROC(false, "VXKeyEquivalentProc", VXGetKeyEquivalentProc()),
        // model/
        PLEXA_TABLE(true, ModelHooks, GetModelHooks(),
                    EDITOR(ModelHooks, changedPreferences),
                    EDITOR(ModelHooks, collectTextOwnerChange),
                    EDITOR(ModelHooks, releaseSheetEditorParts)),
        PLEXA_TABLE(true, SymbolHooks, GetSymbolHooks(),
                    EDITOR(SymbolHooks, clearSheetUndoAction)),
        PLEXA_TABLE(true, SheetSymbolHooks, GetSheetSymbolHooks()),
        PLEXA_TABLE(true, SymbolDrawHooks, GetSymbolDrawHooks()),
        PLEXA_TABLE(true, SymbolTextHooks, GetSymbolTextHooks(),
                    EDITOR(SymbolTextHooks, preferences)),
        PLEXA_TABLE(true, DataContextHooks, GetDataContextHooks()),
        PLEXA_TABLE(true, ImageListSheetHooks, GetImageListSheetHooks(),
                    EDITOR(ImageListSheetHooks, clearUndoAction)),
        PLEXA_TABLE(true, SheetColorHooks, GetSheetColorHooks()),
        PLEXA_TABLE(true, AnnotationContextHooks, GetAnnotationContextHooks()),
        PLEXA_PROC(false, "ModelWaitCursorProc", GetModelWaitCursorProc()),
        // files/
        PLEXA_TABLE(true, SheetServices, GetSheetServices()),
        PLEXA_TABLE(true, SheetPortServices, GetSheetPortServices()),
        PLEXA_TABLE(true, SheetStoreHooks, GetSheetStoreHooks()),
        PLEXA_TABLE(true, SheetLoadHooks, GetSheetLoadHooks()),
        PLEXA_TABLE(true, SheetSaveHooks, GetSheetSaveHooks()),
        PLEXA_TABLE(true, PathSearchHooks, GetPathSearchHooks()),
        PLEXA_TABLE(true, ProjectServices, GetProjectServices(),
                    EDITOR(ProjectServices, createWindow),
                    EDITOR(ProjectServices, releaseEditState)),
        PLEXA_TABLE(true, ProjectOpenHooks, GetProjectOpenHooks()),
        PLEXA_TABLE(true, HierarchyHooks, GetHierarchyHooks()),
        PLEXA_TABLE(true, ResequenceHooks, GetResequenceHooks(),
                    EDITOR(ResequenceHooks, keepUnsaved)),
        PLEXA_TABLE(true, SymbolPlaceHooks, GetSymbolPlaceHooks()),
        // library/
        PLEXA_TABLE(true, LibraryAccessHooks, GetLibraryAccessHooks()),
        PLEXA_TABLE(true, ItemCacheHooks, GetItemCacheHooks(),
                    EDITOR(ItemCacheHooks, resetPlaceTransformation)),
        PLEXA_TABLE(true, LibHistoryHooks, GetLibHistoryHooks()),
        PLEXA_TABLE(true, LibFinderHooks, GetLibFinderHooks()),
        PLEXA_PROC(false, "LibraryWaitProc", GetLibraryWaitProc()),
        PLEXA_PROC(false, "PromptCreateLibraryProc", GetPromptCreateLibraryProc()),
        // design/
        PLEXA_TABLE(true, AnnotationHooks, GetAnnotationHooks()),
        PLEXA_TABLE(true, ReportHooks, GetReportHooks()),
        PLEXA_PROC(true, "ScriptErrorHook", GetScriptErrorHook()),
        PLEXA_TABLE(true, ECOHooks, GetECOHooks()),
        PLEXA_TABLE(true, BackAnnotHooks, GetBackAnnotHooks()),
        PLEXA_TABLE(true, SpiceLinkHooks, GetSpiceLinkHooks()),
        PLEXA_TABLE(true, SpiceSessionHooks, GetSpiceSessionHooks(),
                    EDITOR(SpiceSessionHooks, updateToolbar),
                    EDITOR(SpiceSessionHooks, setRunning)),
        PLEXA_TABLE(true, SpiceNetlistHooks, GetSpiceNetlistHooks()),
        PLEXA_TABLE(true, SpiceSheetHooks, GetSpiceSheetHooks()),
        PLEXA_TABLE(true, DXFExportHooks, GetDXFExportHooks()),
        // sheeteditor/
        PLEXA_TABLE(false, SheetWindowHooks, GetSheetWindowHooks()),
        PLEXA_TABLE(false, WireTrackingHooks, GetWireTrackingHooks()),
        PLEXA_TABLE(false, WireStretchHooks, GetWireStretchHooks()),
        PLEXA_TABLE(false, SheetOpenHooks, GetSheetOpenHooks()),
        PLEXA_TABLE(false, FileSelectHooks, GetFileSelectHooks()),
        PLEXA_TABLE(false, ScriptCommandHooks, GetScriptCommandHooks()),
        PLEXA_TABLE(false, SheetSymbolUIHooks, GetSheetSymbolUIHooks()),
        PLEXA_TABLE(false, SymbolUpdateHooks, GetSymbolUpdateHooks()),
        PLEXA_TABLE(false, SheetToolsHooks, GetSheetToolsHooks()),
        PLEXA_TABLE(false, AttributeClipHooks, GetAttributeClipHooks()),
        PLEXA_TABLE(false, SearchLogHooks, GetSearchLogHooks()),
        PLEXA_TABLE(false, ColorPopupHooks, GetColorPopupHooks()),
        PLEXA_TABLE(false, SpiceWindowHooks, GetSpiceWindowHooks()),
        // symboleditor/
        PLEXA_TABLE(false, SymbolEditorHooks, GetSymbolEditorHooks()),
        PLEXA_TABLE(false, FileSymbolPinHooks, GetFileSymbolPinHooks()),
        PLEXA_TABLE(false, LibEditorHooks, GetLibEditorHooks()),
        // app/
        PLEXA_TABLE(false, PreferencesHooks, GetPreferencesHooks()),
    };
}

}  // namespace

namespace {

// Offsets 8 and 24 of SpiceLinkHooks give "SpiceLinkHooks: empty slots at byte 8 24"; a procedure
// gives its name and "not installed" whatever the offsets.
std::string SlotsLine(const HookCase& hook, const std::vector<size_t>& offsets) {
    std::string line = hook.name;
    if (hook.procedure) return line + ": not installed";
    line += ": empty slots at byte";
    for (size_t offset : offsets) line += " " + std::to_string(offset);
    return line;
}

}  // namespace

// An empty result means that nothing required is missing; otherwise there is one line for each
// incomplete hook, in the order of the list.
std::vector<std::string> EmptyHookSlots(HookStartUp startUp, bool editorSlotsRequired) {
    std::vector<std::string> lines;
    for (const HookCase& hook : Hooks()) {
        // After the core's start-up alone the toolkit's and editors' hooks are expected to be
        // null, so they are passed over entirely.
        if (startUp == HookStartUp::kCore && !hook.core) continue;
        // Editor-only slots are excused in one case, the core's start-up with editorSlotsRequired
        // false. For the editor's start-up the argument is false either way, so the flag makes no
        // difference there.
        const std::vector<size_t> empty =
            hook.emptySlots(startUp == HookStartUp::kCore && !editorSlotsRequired);
        if (!empty.empty()) lines.push_back(SlotsLine(hook, empty));
    }
    return lines;
}

// Reads only the declared lists and no live table, so the answer is the same before and after any
// start-up. The lines have the form of EmptyHookSlots' lines, though here they name slots that are
// allowed to be empty, not ones found so.
std::vector<std::string> SlotsTheEditorFills() {
    std::vector<std::string> lines;
    for (const HookCase& hook : Hooks())
        if (hook.core && !hook.afterCore.empty()) lines.push_back(SlotsLine(hook, hook.afterCore));
    return lines;
}

// Names come in list order, tables under their type's name and procedures under the name given to
// PLEXA_PROC.
std::vector<std::string> CheckedHookNames() {
    std::vector<std::string> names;
    for (const HookCase& hook : Hooks()) names.push_back(hook.name);
    return names;
}

// To be called once the editor's whole start-up is done, since by then the editor-only slots count
// as required too. Without PLEXA_ASSERTS_ON the body is empty and nothing is checked or printed.
void AssertEveryHookInstalled() {
#if PLEXA_ASSERTS_ON
    const std::vector<std::string> empty = EmptyHookSlots(HookStartUp::kEditor);
    // Every line is written before the assertion is tested, so the full list of gaps is on
    // standard error and not just the fact that there is one.
    for (const std::string& line : empty) std::fprintf(stderr, "hook not installed: %s\n", line.c_str());
    PLEXA_ASSERT(empty.empty());
#endif
}

}  // namespace plexa
