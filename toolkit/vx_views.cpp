// Layered views: the layer record of a child window and the switching of its layers.

#include "toolkit/vx_views.h"

#include <algorithm>
#include <utility>
#include <vector>

#include "graphics/colors.h"
#include "graphics/grafport.h"
#include "platform/draw_context.h"
#include "platform/window_platform.h"
#include "toolkit/vx_control_items.h"
#include "toolkit/vx_controls.h"
#include "toolkit/vx_events.h"
#include "toolkit/vx_panels.h"
#include "toolkit/vx_templates.h"
#include "toolkit/vx_window.h"

namespace plexa {
namespace {

constexpr uint32_t kLayerCode = 0x4C617972;        // 'Layr'

// What one layer leaves behind while another is shown. For the current layer the controls pointer
// is null and the child list empty, since the window itself holds them then.
struct LayerSlot {
    WindowClassInfoTag* controls = nullptr;  // the layer's control list while it is not current
    std::vector<std::pair<int32_t, bool>> children;  // child window ids, shown or not
    bool controlsInactive = false;
};

struct LayerRecord : WindowClassInfoTag {
    VXEventProc userProc = nullptr;
    int64_t userValue = 0;
    // Index into layers. It is 16 bits wide, which is why the installation limits the number of
    // layers to 0x7FFF.
    int16_t current = 0;
    std::vector<LayerSlot> layers;
    ~LayerRecord() override {
        // Lists still put aside (a window released without its destroy event).
        for (LayerSlot& slot : layers) delete slot.controls;
    }
};

// What the creation hands the create event.
struct Creation {
    VXEventProc userProc;
    void* refcon;
    int64_t userValue;
    int32_t layerCount;
    const txStyle* style;
};

LayerRecord* Layers(VXWindowRecordTag* window) {
    return static_cast<LayerRecord*>(VXGetWindowClassInfo(window, kLayerCode));
}

// Takes an extension record off the window without freeing it.
WindowClassInfoTag* Detach(VXWindowRecordTag* window, uint32_t code) {
    // Walks the links themselves and not the records, so taking off the first record needs no
    // separate case. The caller then owns the record and has to attach it again, keep it or delete
    // it. The answer is null when the window has none with this code.
    for (WindowClassInfoTag** link = &window->classInfo; *link; link = &(*link)->next)
        if ((*link)->code == code) {
            WindowClassInfoTag* record = *link;
            *link = record->next;
            record->next = nullptr;
            return record;
        }
    return nullptr;
}

bool OwnedByOtherLayer(const LayerRecord* record, int32_t id) {
    for (size_t i = 0; i < record->layers.size(); ++i) {
        // The current layer's own slot says nothing about who owns a child, because it is filled
        // only when the layer is put aside.
        if (int32_t(i) == record->current) continue;
        for (const auto& child : record->layers[i].children)
            if (child.first == id) return true;
    }
    return false;
}

// The child windows of the current layer.
std::vector<VXWindowRecordTag*> CurrentChildren(VXWindowRecordTag* window,
                                                const LayerRecord* record) {
    // A child that no other layer has listed belongs to the current one, so a window created while
    // a layer is shown joins that layer without being registered. Collecting first also lets the
    // caller hide windows without disturbing the walk.
    std::vector<VXWindowRecordTag*> children;
    for (VXWindowRecordTag* child = VXGetFirstChild(window); child;
         child = VXGetNextWindow(child))
        if (child->parent == window && !OwnedByOtherLayer(record, child->windowID))
            children.push_back(child);
    return children;
}

void PutAside(VXWindowRecordTag* window, LayerRecord* record) {
    LayerSlot& slot = record->layers[size_t(record->current)];
    // The controls are hidden while their list is still attached, because VXGetFirstControl reads
    // it from the window.
    for (VXControlRecordTag* c = VXGetFirstControl(window); c; c = c->next)
        VXHideShowControl(c, false);
    slot.children.clear();
    for (VXWindowRecordTag* child : CurrentChildren(window, record)) {
        // Children are kept by id, since one may be released while its layer is aside. The
        // visibility has to be read before the window is hidden, as it decides whether BringBack
        // shows it again.
        slot.children.emplace_back(child->windowID, VXIsWindowVisible(child, false));
        VXHideWindow(child);
    }
    slot.controls = Detach(window, kVXControlListCode);
    slot.controlsInactive = (window->status() & kVXStatusControlsInactive) != 0;
}

void BringBack(VXWindowRecordTag* window, LayerRecord* record, int16_t layer) {
    // Changed first, so that OwnedByOtherLayer stops counting this layer's children as belonging
    // elsewhere.
    record->current = layer;
    LayerSlot& slot = record->layers[size_t(layer)];
    // A layer that has not had controls yet has no list to attach, and the window goes without
    // one.
    if (slot.controls) VXSetWindowClassInfo(window, slot.controls, kVXControlListCode);
    slot.controls = nullptr;
    if (slot.controlsInactive)
        window->status() |= kVXStatusControlsInactive;
    else
        window->status() &= ~kVXStatusControlsInactive;
    // A control comes back only if the window is not hiding its controls and the item is not
    // marked hidden itself. PutAside hid them all, so this flag tells which were meant to stay
    // hidden.
    const bool shown = !(window->status() & kVXStatusControlsHidden);
    for (VXControlRecordTag* c = VXGetFirstControl(window); c; c = c->next)
        VXHideShowControl(c, shown && !(c->flags & kVXCtlItemHidden));
    // Taken out of the slot before any window is shown, so the loop walks a vector that later
    // changes to the slot cannot touch.
    const auto children = std::move(slot.children);
    slot.children.clear();
    for (const auto& [id, visible] : children)
        if (VXWindowRecordTag* child = VXGetWindowFromId(id); child && visible)
            VXShowWindow(child);
}

// The destroy event: the controls of every layer that is not current go (the window module
// releases the child windows of all layers and then the current layer's controls).
void ReleaseOtherLayers(VXWindowRecordTag* window, LayerRecord* record) {
    // VXKillControls works on the list attached to the window, so the current one is set aside and
    // each stored list takes its place in turn. The current list goes back at the end.
    WindowClassInfoTag* current = Detach(window, kVXControlListCode);
    for (size_t i = 0; i < record->layers.size(); ++i) {
        LayerSlot& slot = record->layers[i];
        if (!slot.controls) continue;
        VXSetWindowClassInfo(window, slot.controls, kVXControlListCode);
        // Cleared as soon as the window holds the list, so the record's destructor does not delete
        // it again.
        slot.controls = nullptr;
        VXKillControls(window);
        delete Detach(window, kVXControlListCode);
    }
    if (current) VXSetWindowClassInfo(window, current, kVXControlListCode);
}

}  // namespace

void VXDrawViewBackground(VXWindowRecordTag* window, DrawContext* context,
                          const PlatformRect& dirty, const PlatformRect* covered) {
    if (!window || !context) return;
    // Fills a rectangle but for what `covered` takes of it: the bands above and below it and
    // the pieces beside it.
    auto fill = [&](const DrawRectF& r) {
        if (!covered) return context->FillRect(r);
        const double right = r.x + r.width, bottom = r.y + r.height;
        // The covered part is clipped to the rectangle first. For a 100 by 100 rectangle at 0, 0
        // and a covered part at 20, 30 of 40 by 50, the pieces are a band 30 high above, one 20
        // high from y 80, and beside it strips 20 and 40 wide, each 50 high.
        const double cl = std::max(r.x, double(covered->x)), ct = std::max(r.y, double(covered->y));
        const double cr = std::min(right, double(covered->x) + covered->width);
        const double cb = std::min(bottom, double(covered->y) + covered->height);
        // No overlap, so the whole rectangle is filled.
        if (cl >= cr || ct >= cb) return context->FillRect(r);
        if (ct > r.y) context->FillRect({r.x, r.y, r.width, ct - r.y});
        if (cb < bottom) context->FillRect({r.x, cb, r.width, bottom - cb});
        if (cl > r.x) context->FillRect({r.x, ct, cl - r.x, cb - ct});
        if (cr < right) context->FillRect({cr, ct, right - cr, cb - ct});
    };
    const DrawRectF area = {double(dirty.x), double(dirty.y), double(dirty.width),
                            double(dirty.height)};
    context->SaveState();
    const DrawColor white = {1, 1, 1, 1};
    context->SetFillColor(white);
    VXPanelRecordTag* panel =
        (window->status() & kVXStatusPage) ? VXGetWindowPanel(window) : nullptr;
    // Outside page mode there is no page edge to show, so the dirty area becomes plain white.
    if (!panel) {
        fill(area);
        context->RestoreState();
        return;
    }
    // The page in window content coordinates (the content view's bounds moved to its frame).
    const double dx = panel->structFrame.x + panel->contFrame.x - panel->bounds.x;
    const double dy = panel->structFrame.y + panel->contFrame.y - panel->bounds.y;
    const double width = panel->padSize[1], height = panel->padSize[0];
    const DrawRectF page = {dx, dy, width, height};
    // The part of the page that lies in the dirty area.
    const double left = std::max(area.x, page.x), top = std::max(area.y, page.y);
    const double right = std::min(area.x + area.width, page.x + page.width);
    const double bottom = std::min(area.y + area.height, page.y + page.height);
    // The exact comparison of doubles works because min and max return one of their operands
    // unchanged. Where the dirty area lies wholly on the page, the grey and the edge lines are not
    // needed.
    const bool inside = left == area.x && top == area.y && right == area.x + area.width &&
                        bottom == area.y + area.height;
    if (!inside) {
        const double grey = 0.26666667;
        context->SetFillColor({grey, grey, grey, 1});
        // Grey goes over the whole dirty area, and the page part is laid over it in white below.
        fill(area);
        context->SetStrokeColor({0, 0, 0, 1});
        context->SetLineWidth(2);
        context->BeginPath();
        // A shadow along the bottom and right edges. The line runs 2 outside the page with a width
        // of 2, so it covers 1 to 3 beyond the edge, and it starts 3 past the headers.
        context->MoveTo(dx + panel->headerWidth + 3, dy + height + 2);
        context->LineTo(dx + width + 2, dy + height + 2);
        context->LineTo(dx + width + 2, dy + panel->headerHeight + 3);
        context->DrawPath(DrawPathMode::kStroke);
        context->SetFillColor(white);
    }
    // When the page misses the dirty area the intersection comes out empty or negative and is not
    // filled.
    if (right > left && bottom > top) fill({left, top, right - left, bottom - top});
    context->RestoreState();
}

// Draws nothing for a top-level window, for one without a platform window, or for one created with
// neither frame flag.
void VXDrawViewFrame(VXWindowRecordTag* window, DrawContext* context) {
    if (!window || !context || !window->parent || !window->platformWindow) return;
    const uint32_t flags = window->creationFlags;
    if (!(flags & (kVXFlagChildFrame | kVXFlagChildBezel))) return;
    const PlatformRect r = PlatformWindowContentRect(window->platformWindow);
    const double w = r.width, h = r.height;
    if (w < 2 || h < 2) return;
    context->SaveState();
    context->SetLineWidth(1);
    const DrawColor frame = NSColorForThemeBrush(17);
    // The bezel wins when both flags are set. The theme color runs along the left and top edges,
    // white along the right and bottom.
    if (flags & kVXFlagChildBezel) {
        context->SetStrokeColor(frame);
        context->BeginPath();
        // The half steps put a line of width 1 on whole pixels: in a view 100 wide, 0.5 covers 0
        // to 1 and 99.5 covers 99 to 100.
        context->MoveTo(0.5, h - 0.5);
        context->LineTo(0.5, 0.5);
        context->LineTo(w - 0.5, 0.5);
        context->DrawPath(DrawPathMode::kStroke);
        context->SetStrokeColor({1, 1, 1, 1});
        context->BeginPath();
        // Starts and ends at 1.5 to leave the corner pixels to the first line.
        context->MoveTo(w - 0.5, 1.5);
        context->LineTo(w - 0.5, h - 0.5);
        context->LineTo(1.5, h - 0.5);
        context->DrawPath(DrawPathMode::kStroke);
    } else {
        context->SetStrokeColor(frame);
        context->StrokeRect({0.5, 0.5, w - 1, h - 1});
    }
    context->RestoreState();
}

// Controls and child windows that the window already has become part of layer 0, since layer 0 is
// current and whatever the window holds counts as the current layer's.
bool VXInstallLayeredViewInChildWindow(VXWindowRecordTag* window, int32_t layerCount) {
    if (!window || !window->parent || layerCount <= 0 || Layers(window)) return false;
    auto* record = new LayerRecord;
    // The former procedure is called from LayerViewEventHandler. Were it that handler itself, it
    // would call itself without end, so it is left out.
    record->userProc = window->eventProc == LayerViewEventHandler ? nullptr : window->eventProc;
    record->layers.resize(size_t(std::min(layerCount, 0x7FFF)));
    window->eventProc = LayerViewEventHandler;
    VXSetWindowClassInfo(window, record, kLayerCode);
    return true;
}

int32_t LayerViewEventHandler(VXWindowRecordTag* window, VXEventRecord* event) {
    if (!window || !event) return 0;
    // Recognizes a window made by VXCreateLayeredView, whose refCon holds the creation record
    // during the create event. Once the layer record exists, this part is not entered again.
    if (event->kind == kVXCreateEvent && !Layers(window) && window->refCon) {
        // Copied first, because refCon is replaced below with the application's own value.
        const Creation creation = *static_cast<const Creation*>(window->refCon);
        if (VXPanelRecordTag* panel = VXGetWindowPanel(window)) panel->flags |= kVXPanelNotOpaque;
        if (creation.style) {
            VXWindowRecordTag* previous = VXSetWindow(window);
            VXSetTextStyle(creation.style);
            VXSetWindow(previous);
        }
        // Put in place only for the installation, which takes it over as the user procedure and
        // then sets this handler again.
        window->eventProc = creation.userProc;
        // Without its record the window stays a plain child window with the user's procedure.
        if (VXInstallLayeredViewInChildWindow(window, creation.layerCount))
            Layers(window)->userValue = creation.userValue;
        // Restored before the user procedure is called, so the application finds its own value in
        // the create event too.
        window->refCon = creation.refcon;
    }
    LayerRecord* record = Layers(window);
    const int32_t id = window->windowID;
    // The user procedure runs first, and for all events but the destroy event its answer is the
    // result.
    const int32_t result = record && record->userProc ? record->userProc(window, event) : 0;
    if (event->kind != kVXDestroyEvent) return result;
    // The user procedure may have released the window or its layers, so both are looked up again.
    if (!(window = VXGetWindowFromId(id)) || !(record = Layers(window))) return 1;
    // Comes before the record is destroyed, because the lists still put aside are reachable only
    // through it.
    ReleaseOtherLayers(window, record);
    VXDestroyWindowClassInfo(window, kLayerCode);
    return 1;
}

VXWindowRecordTag* VXCreateLayeredView(VXWindowRecordTag* parent, const Rect* rect,
                                       int32_t layerCount, int16_t tabItem, VXEventProc eventProc,
                                       void* refcon, int64_t userValue) {
    if (!parent) return nullptr;
    Rect area = rect ? *rect : Rect{0, 0, 0, 0};
    // A tab item can supply what the caller left open. A segmented control gives only the number
    // of layers, while a tab view gives the number and also replaces the rectangle with its
    // content area.
    if (tabItem) {
        uint8_t type = 0;
        VXControlRecordTag* tab = VXGetControl(parent, tabItem, &type);
        if (tab && type == kVXSegmented && layerCount <= 0)
            layerCount = VXGetSegmentCount(parent, tabItem);
        if (tab && type == kVXTabView) {
            if (layerCount <= 0) layerCount = VXGetTabCount(parent, tabItem);
            VXGetTabControlRects(tab, nullptr, &area);
        }
    }
    if (layerCount <= 0) layerCount = 1;
    // Lives only as long as this call, so refCon must not point at it after the return.
    Creation creation{eventProc, refcon, userValue, layerCount, parent->graf.textStyle};
    VXWindowRecordTag* window =
        VXCreateChildWindow(5, 0, 0, parent, &area, &creation, LayerViewEventHandler);
    if (!window) return nullptr;
    // A create event the window never saw leaves the creation record behind.
    if (window->refCon == &creation) window->refCon = refcon;
    // Showing the window may release it, and the lookup then returns null and not a dead pointer.
    const int32_t id = window->windowID;
    VXShowWindow(window);
    return VXGetWindowFromId(id);
}

// Returns the layer that was current, so the caller can switch back, or -1 when there is no such
// layer.
int32_t VXSetCurrentViewLayer(VXWindowRecordTag* window, int32_t layer) {
    LayerRecord* record = Layers(window);
    if (!record || layer < 0 || size_t(layer) >= record->layers.size()) return -1;
    const int32_t previous = record->current;
    if (layer == previous) return previous;
    if (!(window->status() & kVXStatusBeingReleased)) {
        VXWindowRecordTag* focusWindow = nullptr;
        // The focused control is about to be taken off the window with its list, so the focus is
        // dropped first. A focus in another window is left alone.
        if (VXGetFocusItem(VXGetTopParent(window), &focusWindow) && focusWindow == window)
            VXSetFocusItem(window, 0);
    }
    // The order matters: PutAside stores into the slot of the layer that is still current, and
    // BringBack then changes that index.
    PutAside(window, record);
    BringBack(window, record, int16_t(layer));
    VXRebuildControlNavigationLoop(window);
    VXInvalRect(window, nullptr);
    return previous;
}

int32_t VXGetCurrentViewLayer(VXWindowRecordTag* window) {
    LayerRecord* record = Layers(window);
    return record ? record->current : -1;
}

int32_t VXCountViewLayers(VXWindowRecordTag* window) {
    LayerRecord* record = Layers(window);
    return record ? int32_t(record->layers.size()) : 0;
}

int64_t VXGetLayeredViewValue(VXWindowRecordTag* window) {
    LayerRecord* record = Layers(window);
    return record ? record->userValue : 0;
}

int16_t VXLoadControlsForViewLayer(VXWindowRecordTag* window, int32_t layer, uint16_t viewID,
                                   int16_t h, int16_t v, uint32_t options) {
    const int32_t id = window ? window->windowID : 0;
    // Controls are loaded into the window's attached list, so the layer is made current for the
    // loading and the former one comes back afterwards. For a layer that is already current both
    // switches do nothing.
    const int32_t previous = VXSetCurrentViewLayer(window, layer);
    if (previous < 0) return 0;
    const int16_t result = VXLoadControls(window, viewID, h, v, options);
    // Loading may release the window, so it is found again by id before switching back.
    if ((window = VXGetWindowFromId(id))) VXSetCurrentViewLayer(window, previous);
    return result;
}

bool VXIsViewLayerEmpty(VXWindowRecordTag* window, int32_t layer) {
    LayerRecord* record = Layers(window);
    // A layer that does not exist counts as empty.
    if (!record || layer < 0 || size_t(layer) >= record->layers.size()) return true;
    // The current layer's slot holds nothing, so the window itself is asked.
    if (layer == record->current)
        return VXCountControls(window) == 0 && CurrentChildren(window, record).empty();
    const LayerSlot& slot = record->layers[size_t(layer)];
    bool noControls = true;
    // Only children that still exist count, as ids of released windows stay in the slot until the
    // layer comes back.
    for (const auto& child : slot.children)
        if (VXGetWindowFromId(child.first)) return false;
    if (slot.controls) {
        // The layer's list is put in place for the count only.
        WindowClassInfoTag* current = Detach(window, kVXControlListCode);
        VXSetWindowClassInfo(window, slot.controls, kVXControlListCode);
        noControls = VXCountControls(window) == 0;
        // The result is dropped without a leak, because slot.controls still points at the list.
        Detach(window, kVXControlListCode);
        if (current) VXSetWindowClassInfo(window, current, kVXControlListCode);
    }
    return noControls;
}

}  // namespace plexa
