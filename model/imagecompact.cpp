// The compaction of a sheet's image list before saving; see imagecompact.h.
#include "model/imagecompact.h"

#include "foundation/da.h"
#include "foundation/ll.h"
#include "foundation/memory.h"
#include "model/elements.h"
#include "model/imagelist.h"
#include "model/sheetrecord.h"
#include "model/symbols.h"

namespace plexa {

// Builds the new list beside the old one and switches the sheet over only once every image element
// has its new id.
void CompactSheetsImageList(SheetRecord* sheet) {
    if (!sheet) return;
    // Called before the empty-list check, so the hook runs even when there is nothing to compact.
    if (GetImageListSheetHooks().clearUndoAction) GetImageListSheetHooks().clearUndoAction(sheet);
    ImageList* old = sheet->imageList;
    if (!old || DACount(old->entries) == 0) return;
    ImageList* fresh = CreateLocalImageList();
    if (!fresh) return;
    // The elements' new ids are worked out first, so that a failure leaves everything as it was.
    struct Renumber {
        ImageElement* element;
        int32_t id;
    };
    LinkListHeader* elements = sheet->elementList;
    // Counts elements of every kind, an upper bound for the array; n counts the image elements
    // stored.
    const uint32_t imageCount = elements ? elements->count : 0;
    auto* renumber = reinterpret_cast<Renumber*>(
        imageCount ? AllocPtr(gGenPool, imageCount * uint32_t(sizeof(Renumber))) : nullptr);
    if (imageCount && !renumber) {
        DestroyImageList(fresh);
        return;
    }
    uint32_t n = 0;
    for (auto* e = static_cast<ElementRecord*>(LLFirst(elements)); e; e = e->next) {
        if (e->kind != kElementImage) continue;
        auto* image = reinterpret_cast<ImageElement*>(e);
        int32_t id = -1;
        if (VXPixels* pixels = GetImageFromImageList(old, image->imageId, false)) {
            // Equal pictures share an entry: elements with ids 5, 2, 5 and two different pictures
            // get 0, 1, 0.
            id = AddImageToImageList(fresh, pixels);
            if (id < 0) {
                MemFreePtr(renumber);
                DestroyImageList(fresh);
                return;
            }
        }
        renumber[n++] = {image, id};
    }
    MapSheetSymbolImages(sheet, old, fresh);
    for (uint32_t i = 0; i < n; ++i) renumber[i].element->imageId = renumber[i].id;
    if (renumber) MemFreePtr(renumber);
    sheet->imageList = fresh;
    if (elements) SetElementListImageList(elements, fresh);
    // Must come last: freeing an old entry drops one reference in the global list, and pixels
    // still in use survive only because the new list already holds its own.
    DestroyImageList(old);
}

}  // namespace plexa
