// The application's flag word and the colour set-up procedures of sheet drawing.
#include "model/drawglobals.h"
#include "model/modelstate.h"

#include "graphics/colors.h"

namespace plexa {

// The reference is bound to the state record's own member, so a change made through either name is
// seen through both.
uint32_t& gGenFlags = gModelState.genFlags;
static_assert(ModelState{}.genFlags == kGenColorDrawing);

namespace {

SheetColorHooks gHooks;

}  // namespace

// All three procedures are replaced at once. A member left null falls back to its default by
// itself, without touching the other two.
void SetSheetColorHooks(const SheetColorHooks& hooks) { gHooks = hooks; }
const SheetColorHooks& GetSheetColorHooks() { return gHooks; }

void Set_Fore_Color(int16_t index) {
    if (gHooks.setForeColor) gHooks.setForeColor(index);
    else SetDefaultForeColor(index);
}

void Set_Bak_Color() {
    if (gHooks.setBackColor) gHooks.setBackColor();
    else SetDefaultBackColor();
}

bool PrefsColorDrawing() { return gHooks.colorPreferred ? gHooks.colorPreferred() : DefaultColorPreferred(); }

void SetDefaultForeColor(int16_t index) {
    // Index 5 gives the back colour; every other index, pins included, gives the fore colour.
    QZSetColor(nullptr, index == kColorIndexBackground ? kVXDefaultBackColor : kVXDefaultForeColor, false);
}

void SetDefaultBackColor() { QZSetColor(nullptr, kVXDefaultBackColor, true); }

bool DefaultColorPreferred() { return true; }

}  // namespace plexa
