// Interface drawing helpers built on the drawing-procedure table: update erasing, separators,
// list-box and primary frames, the popup arrow button, and the sunken well with its label. Each saves and restores the pen
// state and the fore colour, starts from the normal pen, and draws through slots 1, 2 and 6
// (and 11 for erasing) of the current state's table.
#pragma once

#include <cstdint>

#include "foundation/rectmath.h"
#include "graphics/colors.h"

namespace plexa {

struct VXGrafState;

// With the state current, erases its view rectangle (intersected with the update rectangle
// when one is given) grown by 5 on every side; restores the current state.
void VXEraseUpdate(VXGrafState* state, const LRect* view, const LRect* update);
// A groove along the top edge (wider than tall) or the left edge of the spanned rectangle.
void VXDrawSeparator(int16_t left, int16_t top, int16_t right, int16_t bottom, int32_t ignored);
void VXDrawListBoxFrame(const Rect* r, int32_t ignored);
void VXDrawPrimaryFrame(const Rect* r, VXColor color);

// Popup arrow button states.
constexpr uint16_t kPopupArrowNormal = 0;
constexpr uint16_t kPopupArrowPressed = 1;
constexpr uint16_t kPopupArrowDisabled = 0xFFFF;
void VXDrawPopupArrowButton(VXGrafState* state, const Rect* r, uint16_t buttonState);

// A sunken well around the rectangle (its bezel drawn in the rectangle grown by 4), for a state
// that has a drawing context; a label (UTF-8, or none) is drawn in it in the UI font of the number,
// from 4 right of the rectangle's left: a label of several lines (CR or LF) from 6 below its top,
// wrapped to its width, one line centred in its height. The state's text style is kept.
void VXDrawGenericWell(VXGrafState* state, const Rect* r, const char* label, int32_t uiFont);

}  // namespace plexa
