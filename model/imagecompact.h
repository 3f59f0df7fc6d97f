// The compaction of a sheet's image list (model/imagelist.h) before saving, over the images that
// its symbol definitions and image elements refer to.
#pragma once

namespace plexa {

struct SheetRecord;

// Before saving: replaces the sheet's list by a new one that holds exactly the images its symbol
// definitions and image elements refer to, with dense ids from 0, and rewrites those references.
// An image element whose id names no image is given id -1. Nothing changes when memory runs out.
void CompactSheetsImageList(SheetRecord* sheet);

}  // namespace plexa
