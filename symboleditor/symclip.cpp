/*
 * Keeps one global clip of symbol drawing items and copies, cuts, deletes, pastes and duplicates
 * through it. Copying fills the clip with duplicates placed relative to a reference point, and
 * pasting duplicates them again into an editor at that point, which steps along from paste to
 * paste. A sheet's clip is converted into the same form, so one paste routine serves both sources.
 * Pin numbers are filed under section pointers in an editor but under the section's place, counted
 * from 1, in the clip, so copy and paste both translate them. Deleting and pasting record the
 * items they remove or add for undo.
 */
#include "symboleditor/symclip.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "foundation/assert.h"
#include "foundation/geometry.h"
#include "foundation/ll.h"
#include "foundation/memory.h"
#include "foundation/stringblock.h"
#include "foundation/strings.h"
#include "graphics/textstyle.h"
#include "model/annotation.h"
#include "model/busses.h"
#include "model/components.h"
#include "model/elements.h"
#include "model/imagelist.h"
#include "model/libitem.h"
#include "model/pindata.h"
#include "model/sheet.h"
#include "model/sheetdraw.h"
#include "model/sheetsymbols.h"
#include "model/signals.h"
#include "model/symboldata.h"
#include "model/symbols.h"
#include "model/textframes.h"
#include "model/texts.h"
#include "model/wires.h"
#include "symboleditor/symbolview.h"
#include "symboleditor/symeditor.h"
#include "symboleditor/symmodified.h"
#include "symboleditor/sympins.h"
#include "symboleditor/symselection.h"
#include "symboleditor/symundo.h"
#include "toolkit/vx_window.h"

namespace plexa {

// The clip owns its lists, images, strings and styles. Items lie relative to the reference point,
// so a paste moves the copies by the reference alone and the clip itself can be pasted again
// unchanged.
struct SymbolClip {
    // Taken from gLastClipId for an editor's copy and from the sheet clip's own id for a converted
    // one, so an id identifies a clip only together with source.
    uint32_t clipId = 0;
    uint16_t source = 0;
    uint16_t resolution = 0;
    // kSymClipFromEditor must be set for a paste to happen, and a converted sheet clip carries it
    // too. kSymClipCut and kSymClipPasted together decide whether the next paste is stepped aside.
    uint16_t flags = 0;
    // Good for one paste: it suppresses the step so that the items land on the point that was set,
    // and the paste then clears it.
    bool pasteAtPosition = false;
    // Set as the last step of filling the clip, so a clip that is half built or emptied counts as
    // holding nothing.
    bool holdsItems = false;
    // Where the origin of the copies goes on the next paste. Pasting writes the stepped value back
    // here, which is how repeated pastes move along.
    Point reference{};
    Rect bounds{};  // of the copies, relative to the reference point
    LinkListHeader* elements = nullptr;
    LinkListHeader* texts = nullptr;
    LinkListHeader* frames = nullptr;
    LinkListHeader* wires = nullptr;  // a sheet clip's wires and bus lines, pasted after the drawing
    TextStyleList* styles = nullptr;
    ImageList* images = nullptr;
    StringBlock strings = nullptr;  // a copy of the source editor's block
};

// Null until something needs a clip. DuplicateSymbolEditorSelection swaps this pointer for a
// while, so don't keep a copy of it across that call.
SymbolClip* gSymbolClip = nullptr;

namespace {

// Runs on even when the clip is released, so that a new clip does not take the id an editor
// remembers in lastClipId.
uint32_t gLastClipId = 0;

NodeElement* AsNode(ElementRecord* e) { return ElementAs<NodeElement>(e); }
// In an editor and in the clip, a pin text's owner is the address of its pin element. On a sheet
// the same field holds the symbol's serial number, so this must not be used on a sheet's texts.
ElementRecord* OwnerPin(const TextRecord* t) { return reinterpret_cast<ElementRecord*>(t->owner); }
// Pin text kinds are the values from kTextKindPinNumber upwards; smaller values are plain texts.
bool IsPinText(const TextRecord* t) { return t->kind >= kTextKindPinNumber; }
bool IsSelected(const ElementRecord* e) { return e->flags & kElementSelected; }

// The key is the section's address, so it has meaning only while that section exists and only
// within its own item. That is why the clip files numbers under 1, 2, 3 instead.
uint64_t KeyOf(const LibSection* section) { return uint64_t(reinterpret_cast<uintptr_t>(section)); }

// The sections of the item that use the editor's symbol, in list order.
std::vector<LibSection*> SymbolSections(SymbolEditorRecord* editor) {
    // The order matters to callers: a section's place in this vector is what ties its pin numbers
    // to the clip's. A negative symbol index gives an empty vector.
    std::vector<LibSection*> sections;
    for (auto* s = static_cast<LibSection*>(LLFirst(editor->item->sections)); s; s = s->next)
        if (editor->symbol >= 0 && s->symbolIndex == editor->symbol) sections.push_back(s);
    return sections;
}

// Frees the contents but keeps the SymbolClip itself, its style list, id, source and reference. It
// copes with a clip of which only some lists were created, so the failure paths of copying and
// converting can call it.
void EmptyClip(SymbolClip* clip) {
    if (clip->elements) {
        for (ElementRecord* e : EditorListItems<ElementRecord*>(clip->elements)) {
            (void)LLRemoveOrFree(clip->elements, e, nullptr, false);  // unlinked only: put back in order below
            // The numbers are freed and the pointer cleared before the element is destroyed, so
            // nothing is left pointing at the freed block.
            if (e->kind == kElementNode && AsNode(e)->pinNumbers) {
                MemFree(AsNode(e)->pinNumbers);
                AsNode(e)->pinNumbers = nullptr;
            }
            // Destroying an element needs the image list it was made with, so clip->images has to
            // outlive this loop and is destroyed further down.
            DestroyElement(e, clip->images);
        }
        DestroyElementList(clip->elements);
    }
    if (clip->wires) {
        for (ElementRecord* e : EditorListItems<ElementRecord*>(clip->wires)) {
            (void)LLRemoveOrFree(clip->wires, e, nullptr, false);  // unlinked only: freed below
            DestroyElement(e, nullptr);
        }
        DestroyElementList(clip->wires);
    }
    if (clip->texts) DestroyTextList(clip->texts);
    if (clip->frames) DestroyTextFrameList(clip->frames);
    if (clip->images) DestroyImageList(clip->images);
    if (clip->strings) MemFree(clip->strings);
    // Clearing the pointers makes a second call harmless and lets the next copy start from a known
    // state.
    clip->elements = clip->texts = clip->frames = clip->wires = nullptr;
    clip->images = nullptr;
    clip->strings = nullptr;
    clip->holdsItems = false;
    clip->flags = 0;
    // The style list lives with the clip: frames and texts of older copies may share it.
}

// Creates the clip on first use, so code that fills it need not test for null; code that merely
// reads it tests gSymbolClip and creates nothing.
SymbolClip* TheClip() {
    if (!gSymbolClip) gSymbolClip = new SymbolClip;
    return gSymbolClip;
}

void MoveElement(ElementRecord* e, Point by) { OffsetElement(e, by); }

}  // namespace

// ---- The clip ----

uint16_t SymbolClipFlags() { return gSymbolClip ? gSymbolClip->flags : 0; }
uint32_t SymbolClipId() { return gSymbolClip ? gSymbolClip->clipId : 0; }
Point SymbolClipReference() { return gSymbolClip ? gSymbolClip->reference : Point{}; }
bool SymbolClipHoldsItems() { return gSymbolClip && gSymbolClip->holdsItems; }

// Extends the caller's rectangle and does not reset it, so the caller sets its starting value. The
// result is in the clip's own coordinates, relative to the reference point; hidden texts don't
// count.
void MeasureSymbolClip(Rect* bounds) {
    const SymbolClip* clip = gSymbolClip;
    if (!clip) return;
    for (ElementRecord* e : EditorListItems<ElementRecord*>(clip->elements)) AddEditorArea(bounds, e->bounds);
    for (TextFrameHandle f : EditorListItems<TextFrameHandle>(clip->frames))
        AddEditorArea(bounds, GrownEditorRect((*f)->bounds, 2));
    for (TextRecord* t : EditorListItems<TextRecord*>(clip->texts))
        if (!(t->flags & kTextFlagHidden)) AddEditorArea(bounds, t->bounds);
}

void DrawSymbolClip() {
    const SymbolClip* clip = gSymbolClip;
    if (!clip) return;
    // Two passes over the same list: back-layer elements are drawn first so that the front-layer
    // ones cover them, whatever their order in the list.
    DrawGrafElements(clip->elements, nullptr, kGrafBackLayer);
    DrawGrafElements(clip->elements, nullptr, kGrafFrontLayer);
    for (TextFrameHandle f : EditorListItems<TextFrameHandle>(clip->frames)) DrawTextFrame(f, false);
    for (TextRecord* t : EditorListItems<TextRecord*>(clip->texts))
        if (!(t->flags & kTextFlagHidden)) DrawTextElement(t, clip->strings);
}

// Creates the clip if there is none. The point replaces the stepped reference, so pastes after the
// next one step on from here.
void SetSymbolClipPastePoint(Point point) {
    SymbolClip* clip = TheClip();
    clip->reference = point;
    clip->pasteAtPosition = true;
}

// Without release the clip object and its styles stay for the next copy. With release the contents
// go first, because their texts and frames use styles from the list destroyed after them.
void KillSymbolEditorClip(bool release) {
    if (!gSymbolClip) return;
    EmptyClip(gSymbolClip);
    if (release) {
        if (gSymbolClip->styles) DestroyTextStyleList(gSymbolClip->styles);
        delete gSymbolClip;
        gSymbolClip = nullptr;
    }
}

void ToggleCutClipFlag(uint32_t clipId) {
    // This flips the flag, so a second call with the same id puts it back. The id check keeps a
    // call meant for an earlier clip from changing the present one.
    if (gSymbolClip && gSymbolClip->clipId == clipId) gSymbolClip->flags ^= kSymClipCut;
}

// Gives the smallest multiple of the grid that reaches kPasteOffsetMinimum, so stepped pastes stay
// on the grid yet are visibly apart. Were the minimum 10, a grid of 4 would give 4, 8, 12 and
// return 12. A grid of zero or less counts as 1, without which the loop would not end.
int32_t CalcPasteOffsetStep(int32_t grid) {
    grid = std::max(grid, 1);
    int32_t step = grid;
    while (step < kPasteOffsetMinimum) step += grid;
    return step;
}

// ---- Delete ----

void DeleteSymbolEditorSelection(SymbolEditorRecord* editor, bool withPins, uint16_t undoKind) {
    SymUndoCommit commit(editor, undoKind);
    // Pins are deleted when the caller asks for it or when a component is shown in its primary
    // view. In a component's other views a selected pin stays and just loses its selection.
    const bool pinsGo = withPins || (editor->viewContext == kSymbolViewPrimary && editor->kind == kLibItemComponent);
    Rect area{};
    bool removed = false;
    // Texts come before elements because the test for a pin's texts reads the selected flag of the
    // pin, and the element loop below clears that flag.
    for (TextRecord* t : EditorListItems<TextRecord*>(editor->texts)) {
        const bool selected = t->flags & kTextFlagSelected;
        // The texts of a selected pin go with it even if they are not selected themselves;
        // otherwise they would keep an owner that is no longer in the drawing.
        const bool ofPin = pinsGo && IsPinText(t) && t->owner && IsSelected(OwnerPin(t));
        if (!selected && !ofPin) continue;
        (void)LLRemoveOrFree(editor->texts, t, nullptr, false);
        if (!(t->flags & kTextFlagHidden)) AddEditorArea(&area, t->bounds);
        t->flags &= uint16_t(~kTextFlagSelected);
        // The text is unlinked but not freed here: the undo record receives the pointer, with
        // false marking a removal. Elements and frames below are treated the same way.
        CollectUndoSymbolEditorItemExistance(editor, kSymUndoItemText, t, false);
        removed = true;
    }
    for (ElementRecord* e : EditorListItems<ElementRecord*>(editor->elements)) {
        if (!IsSelected(e) || (e->kind == kElementNode && !pinsGo)) continue;
        (void)LLRemoveOrFree(editor->elements, e, nullptr, false);
        AddEditorArea(&area, e->bounds);
        e->flags &= uint16_t(~3u);
        // The editor's pointers to a single selected item must not outlive that item's place in
        // the list.
        if (e == editor->selectedElement) editor->selectedElement = nullptr;
        CollectUndoSymbolEditorItemExistance(editor, kSymUndoItemElement, e, false);
        removed = true;
    }
    for (TextFrameHandle f : EditorListItems<TextFrameHandle>(editor->frames)) {
        if (!((*f)->flags & kFrameFlagSelected)) continue;
        (void)LLRemoveOrFree(editor->frames, f, nullptr, false);
        AddEditorArea(&area, (*f)->bounds);
        (*f)->flags &= uint16_t(~kFrameFlagSelected);
        if (f == editor->selectedFrame) editor->selectedFrame = nullptr;
        CollectUndoSymbolEditorItemExistance(editor, kSymUndoItemFrame, f, false);
        removed = true;
    }
    // Also deselects what was selected but stayed, such as pins that were not to be deleted. This
    // happens even if nothing was removed.
    ClearSymbolEditorSelection(editor);
    if (!removed) {
        commit.Abort();
        return;
    }
    SetEditModified(editor, true);
    // A negative inset grows the rectangle by 9 on each side, so that what is drawn just outside
    // the item bounds is redrawn too.
    VXInsetRect(&area, -9, -9);
    if (editor->currentTab == kSymEditTabDrawing) InvalEditorView(editor, area);
    CollectUndoInvalSymbolEditorRect(editor, area);
    CollectUndoSymbolEditorCutSourceId(editor);
    commit.Accept();
}

// ---- Copy ----

void CalcEditorSelectionReferencePoint(SymbolEditorRecord* editor, Point* offset) {
    // Returns the offset that brings the selection's reference point to the origin, which is the
    // negated point. A reference at h 40, v 30 gives -40, -30, and the copy negates that again to
    // store 40, 30 in the clip. With nothing selected the offset is zero.
    bool anyElement = false;
    for (ElementRecord* e : EditorListItems<ElementRecord*>(editor->elements)) anyElement |= IsSelected(e);
    Point reference{};
    if (anyElement) {
        // Any selected element settles the reference point; selected texts and frames are then
        // ignored.
        LinkListHeader* const lists[2] = {editor->elements, editor->elements};
        GetSymbolViewOrigin(lists, 0, true, &reference);
    } else {
        // Without elements, the text position or frame anchor nearest the origin wins. Distances
        // are rounded to whole units and compared with less-than, so on a tie the earlier item
        // stays, and texts are looked at before frames.
        const auto distance = [](Point p) { return std::lround(std::sqrt(double(p.v) * p.v + double(p.h) * p.h)); };
        bool found = false;
        long best = 0;
        for (TextRecord* t : EditorListItems<TextRecord*>(editor->texts)) {
            if (!(t->flags & kTextFlagSelected)) continue;
            const Point p = GetTextElementPosition(t);
            if (!found || distance(p) < best) {
                found = true;
                best = distance(p);
                reference = p;
            }
        }
        for (TextFrameHandle f : EditorListItems<TextFrameHandle>(editor->frames)) {
            if (!((*f)->flags & kFrameFlagSelected)) continue;
            Point anchor{};
            GetTextFrameAnchorPoint(f, false, &anchor);
            if (!found || distance(anchor) < best) {
                found = true;
                best = distance(anchor);
                reference = anchor;
            }
        }
    }
    *offset = Point{int16_t(-reference.v), int16_t(-reference.h)};
}

// Replaces the clip with copies of the selection. An empty selection still succeeds but leaves
// holdsItems false, so a later paste does nothing. On failure the clip is left empty and the
// editor's items are untouched.
OSStatus CopySymbolEditorSelection(SymbolEditorRecord* editor) {
    SymbolClip* clip = TheClip();
    EmptyClip(clip);
    if (!clip->styles) clip->styles = CreateTextStyleList(nullptr);
    clip->clipId = ++gLastClipId;
    // Marks this clip as the editor's own, which UpdateAltNodeLinks checks before it lets pasted
    // pins keep their link indexes.
    editor->lastClipId = clip->clipId;
    clip->source = kSymClipSource;
    clip->resolution = editor->resolution;
    clip->flags = kSymClipFromEditor;
    clip->pasteAtPosition = false;
    // The whole block is cloned, so the string specs inside the duplicated texts and pin data stay
    // valid against clip->strings without being rewritten.
    clip->strings = CloneHandle(nullptr, editor->stringBlock);
    clip->elements = CreateElementList(nullptr);
    clip->images = CreateLocalImageList();
    if (clip->elements) SetElementListImageList(clip->elements, clip->images);
    clip->texts = CreateTextList();
    clip->frames = CreateTextFrameList();
    if (!clip->strings || !clip->elements || !clip->texts || !clip->frames) {
        EmptyClip(clip);
        return status::kOutOfMemory;
    }
    // An item that cannot be copied fails the whole copy: a clip that lacks it must not stand in
    // for the selection (a Cut would lose it).
    bool complete = true;
    Point offset{};
    CalcEditorSelectionReferencePoint(editor, &offset);
    clip->reference = Point{int16_t(-offset.v), int16_t(-offset.h)};
    Rect bounds{};
    GetEditorHiliteBounds(editor, &bounds);
    // Brings the bounds into the same relative coordinates as the copies, so that a paste can find
    // the target rectangle by adding the reference.
    VXOffsetRect(&bounds, offset.h, offset.v);
    clip->bounds = bounds;

    // Texts: pin texts of copied pins stay pin texts; a lone pin text becomes a frame.
    for (TextRecord* t : EditorListItems<TextRecord*>(editor->texts)) {
        // A pin text is taken when its pin is selected, whether or not the text is. If just the
        // text is selected it has no pin to belong to in the clip, and the branch below turns it
        // into a frame.
        const bool pinSelected = IsPinText(t) && t->owner && IsSelected(OwnerPin(t));
        if (!pinSelected && !(t->flags & kTextFlagSelected)) continue;
        if (IsPinText(t) && !pinSelected) {
            if (TextFrameHandle f = CreateTextFrameFromTextElement(t, editor->stringBlock, clip->styles, true, editor->window)) {
                OffsetTextFrame(f, offset.h, offset.v);
                (*f)->flags |= kFrameFlagSelected;
                LLAppend(clip->frames, f);
            } else {
                complete = false;
            }
            continue;
        }
        // The copy's owner still points at the pin in the editor. The element loop below redirects
        // it once that pin has been duplicated, so texts have to be copied before elements.
        TextRecord* copy = DuplicateText2(t);
        if (!copy) {
            complete = false;
            continue;
        }
        // Styles belong to a list, so the copy needs the matching entry of the clip's list and not
        // the editor's.
        copy->style = InstallStyleInList(t->style, clip->styles);
        OffsetTextElement(copy, offset.h, offset.v);
        LLAppend(clip->texts, copy);
    }
    // Elements, with their pins' data and numbers.
    ImageList* images = GetElementListImageList(editor->elements);
    const std::vector<LibSection*> sections = SymbolSections(editor);
    for (ElementRecord* e : EditorListItems<ElementRecord*>(editor->elements)) {
        if (!IsSelected(e)) continue;
        ElementRecord* copy = DuplicateElement(e, true, images ? images : editor->images, clip->images);
        if (!copy) {
            complete = false;
            continue;
        }
        MoveElement(copy, offset);
        if (copy->kind == kElementNode) {
            NodeElement* node = AsNode(copy);
            // The duplicate came with numbers filed under the editor's section addresses. They are
            // dropped and filed anew under the section's place: if sections A and C use the
            // symbol, A's four sets go under 1 and C's under 2.
            if (node->pinNumbers) MemFree(node->pinNumbers);
            node->pinNumbers = nullptr;
            // The numbers go by the section's place among the symbol's sections.
            for (size_t i = 0; i < sections.size() && editor->kind == kLibItemComponent; ++i) {
                StringSpec specs[4]{};
                (void)GetNodesPinNumberSet(AsNode(e)->pinNumbers, KeyOf(sections[i]), specs);
                (void)SetNodesPinNumberSet(&node->pinNumbers, uint64_t(i + 1), specs, clip->strings, clip->strings);
            }
            // Once redirected, a text no longer matches any pin of the editor, so later rounds
            // leave it alone.
            for (TextRecord* t : EditorListItems<TextRecord*>(clip->texts))
                if (IsPinText(t) && OwnerPin(t) == e) t->owner = reinterpret_cast<intptr_t>(copy);
        }
        LLPush(clip->elements, copy);
    }
    // LLPush puts each copy at the head, so the list is turned round once to get back the editor's
    // order.
    LLReverse(clip->elements);
    // Pins in the order of their numbers.
    if (editor->section) {
        std::vector<std::pair<std::string, ElementRecord*>> pins;
        const NodePinEditor context = SymbolEditorPinContext(editor);
        // The clip's numbers are filed under place + 1, so the current section is looked up the
        // same way. If it is the second of the symbol's sections, index is 1 and the key is 2.
        const int32_t index = int32_t(std::find(sections.begin(), sections.end(), editor->section) - sections.begin());
        for (ElementRecord* e : EditorListItems<ElementRecord*>(clip->elements)) {
            if (e->kind != kElementNode) continue;
            StringSpec specs[4]{};
            (void)GetNodesPinNumberSet(AsNode(e)->pinNumbers, uint64_t(index + 1), specs);
            char number[kPinTextSize];
            // A pin has four sets of numbers, so the current set is held to 0 to 3 before it
            // indexes the array.
            ExtractStringSpec(specs[std::clamp(editor->pinSet, int16_t(0), int16_t(3))], clip->strings, number, sizeof number);
            (void)context;
            pins.emplace_back(number, e);
            (void)LLRemoveOrFree(clip->elements, e, nullptr, false);  // unlinked only: put back in order below
        }
        // A stable sort keeps pins with equal or empty numbers in the order they had.
        std::stable_sort(pins.begin(), pins.end(), [](const auto& a, const auto& b) {
            return StrCmpAlphaNumeric(a.first.c_str(), b.first.c_str(), false) < 0;
        });
        for (auto& [number, e] : pins) LLPush(clip->elements, e);
    }
    for (TextFrameHandle f : EditorListItems<TextFrameHandle>(editor->frames)) {
        if (!((*f)->flags & kFrameFlagSelected)) continue;
        TextFrameHandle copy = DuplicateTextFrame(f);
        if (!copy) {
            complete = false;
            continue;
        }
        const auto style = InstallStyleInList((*f)->style, clip->styles);  // may move the copy's block
        (*copy)->style = style;
        OffsetTextFrame(copy, offset.h, offset.v);
        LLPush(clip->frames, copy);
    }
    // Reached after every list has been tried. EmptyClip also clears the flags, so the failed copy
    // cannot be pasted.
    if (!complete) {
        EmptyClip(clip);
        return status::kOutOfMemory;
    }
    clip->holdsItems = clip->elements->count || clip->texts->count || clip->frames->count;
    return status::kNoErr;
}

// Copies first and deletes only if the copy is complete, so a failure leaves the selection where
// it was.
OSStatus CutSymbolEditorSelection(SymbolEditorRecord* editor) {
    if (const OSStatus st = CopySymbolEditorSelection(editor); st != status::kNoErr) return st;
    DeleteSymbolEditorSelection(editor, false, kSymUndoCut);
    // Set after the copy because copying resets the flags. While it is set and nothing has been
    // pasted, the first paste goes back to the original place without a step.
    if (gSymbolClip) gSymbolClip->flags |= kSymClipCut;
#if PLEXA_ASSERTS_ON
    // What stays (the pins of an alternate drawing) is no longer selected.
    int32_t elements = 0, texts = 0, frames = 0;
    CountSymbolEditorSelection(editor, &elements, nullptr, &texts, nullptr, &frames, nullptr);
    PLEXA_ASSERT(elements + texts + frames == 0 && !editor->selectedElement && !editor->selectedFrame);
#endif
    return status::kNoErr;
}

// ---- Paste ----

namespace {

// The clip pin's numbers given, in order, to the sections that use the current symbol; its pin
// data moved into the editor's block.
void ConvertNodeDataFromClip(SymbolEditorRecord* editor, const SymbolClip* clip, ElementRecord* clipPin,
                             ElementRecord* pin) {
    NodeElement* node = AsNode(pin);
    // The caller has already freed the duplicate's numbers, so the pointer can be reset and built
    // up from nothing.
    node->pinNumbers = nullptr;
    const std::vector<LibSection*> sections = SymbolSections(editor);
    // Key i + 1 of the clip goes to the i-th section using this symbol. Clip numbers beyond the
    // last section are dropped, and a section for which the clip has no numbers gets empty ones,
    // which SetUniquePinNumbers fills later.
    for (size_t i = 0; i < sections.size(); ++i) {
        StringSpec specs[4]{};
        (void)GetNodesPinNumberSet(AsNode(clipPin)->pinNumbers, uint64_t(i + 1), specs);
        (void)SetNodesPinNumberSet(&node->pinNumbers, KeyOf(sections[i]), specs, clip->strings, editor->stringBlock);
    }
    // A pin can arrive without data, for instance from a sheet symbol whose pin data could not be
    // created. Data that did arrive refers to strings in the clip's block and has to be carried
    // over to the editor's.
    if (!node->pinData) node->pinData = CreateNewPinData();
    else (void)ChangePinDataStringBlock(node->pinData, clip->strings, editor->stringBlock);
}

void PasteTextElements(SymbolEditorRecord* editor, const SymbolClip* clip, ElementRecord* clipPin,
                       ElementRecord* pin, Point reference, Rect* area) {
    // Works in two ways. With a clip pin it copies that pin's texts and attaches them to the new
    // pin; without one it turns the visible plain texts into selected frames and passes over pin
    // texts.
    for (TextRecord* t : EditorListItems<TextRecord*>(clip->texts)) {
        if (clipPin) {
            if (!IsPinText(t) || OwnerPin(t) != clipPin) continue;
            TextRecord* text = CreateTextElement();
            if (!text) return;
            text->kind = t->kind;
            text->flags = t->flags;
            text->owner = reinterpret_cast<intptr_t>(pin);
            char string[kPinTextSize];
            ExtractStringSpec(t->text, clip->strings, string, sizeof string);
            // A themed text takes the editor's default style if there is one; otherwise it keeps
            // its own, installed in the editor's list.
            text->style = (t->flags & kTextFlagThemed) && editor->defaultStyle
                              ? InstallStyleInList(editor->defaultStyle, editor->styleList)
                              : InstallStyleInList(t->style, editor->styleList);
            SetupTheText(text, editor->stringBlock, GetTextElementPosition(t), editor->window, string);
            if (t->flags & kTextFlagMacro) {
                ExtractStringSpec(t->macroText, clip->strings, string, sizeof string);
                SetTextRecordMacroString(text, editor->stringBlock, string);
            }
            // Set again after the text and macro strings have been installed, so that the flags
            // end up as they were in the clip.
            text->flags = t->flags;
            OffsetTextElement(text, reference.h, reference.v);
            CalcTextBounds(editor->window, text, editor->stringBlock);
            LLAppend(editor->texts, text);
            // Number texts are left out because SetUniquePinNumbers may still change them and adds
            // their bounds itself afterwards.
            if (!(text->flags & kTextFlagHidden) && (text->kind & 0xC000) != kTextKindPinNumber) AddEditorArea(area, text->bounds);
            CollectUndoSymbolEditorItemExistance(editor, kSymUndoItemText, text, true);
            continue;
        }
        if (IsPinText(t) || (t->flags & kTextFlagHidden)) continue;
        TextFrameHandle f = CreateTextFrameFromTextElement(t, clip->strings, editor->styleList, true, editor->window);
        if (!f) continue;
        (*f)->flags |= kFrameFlagSelected;
        OffsetTextFrame(f, reference.h, reference.v);
        LLAppend(editor->frames, f);
        AddEditorArea(area, (*f)->bounds);
        CollectUndoSymbolEditorItemExistance(editor, kSymUndoItemFrame, f, true);
    }
}

// Pasted pins of this editor's own clip keep their link index while it is free.
void UpdateAltNodeLinks(SymbolEditorRecord* editor, const SymbolClip* clip, const std::vector<ElementRecord*>& pasted,
                        const std::vector<ElementRecord*>& before) {
    // Link indexes mean something only within the component they were copied from, so a foreign or
    // sheet clip gets new ones throughout.
    const bool own = clip->source == kSymClipSource && clip->clipId == editor->lastClipId &&
                     editor->kind == kLibItemComponent;
    std::vector<uint16_t> taken;
    // Built from the list as it was before the paste. Counting the pasted pins here would make
    // each of them look taken by itself.
    for (ElementRecord* e : before)
        if (e->kind == kElementNode) taken.push_back(AsNode(e)->serial);
    for (ElementRecord* pin : pasted) {
        NodeElement* node = AsNode(pin);
        const bool free = std::find(taken.begin(), taken.end(), node->serial) == taken.end();
        // With five links and pins 0, 1, 2 and 4 left after cutting pin 3, the first paste gets 3
        // back because it is below 5 and free. A second paste finds 3 taken and gets 5, which
        // raises the count to 6.
        if (own && node->serial < editor->linkedPinCount && free) {
            taken.push_back(node->serial);
            continue;
        }
        node->serial = uint16_t(editor->linkedPinCount++);
        taken.push_back(node->serial);
    }
}

}  // namespace

// Gives each listed pin a number that is unique in every set in use of every section with this
// symbol. Numbers that are already unique stay; empty or clashing ones are replaced. With
// skipCurrent the current section is left alone.
void SetUniquePinNumbers(SymbolEditorRecord* editor, const std::vector<ElementRecord*>& pins, VXRgn* region,
                         bool skipCurrent, Rect* bounds) {
    (void)region;  // the selection is drawn from the selected items themselves
    if (pins.empty()) return;
    LibSection* const current = editor->section;
    const int16_t currentSet = editor->pinSet;
    for (LibSection* section : SymbolSections(editor)) {
        if (skipCurrent && section == current) continue;
        for (int16_t set = 0; set < 4; ++set) {
            // Sets the item doesn't use get no numbers.
            if (!editor->pinSets[set]) continue;
            // The walk of the numbers takes the section and set as the editor's current ones.
            editor->section = section;
            editor->pinSet = set;
            // Made after section and pinSet have been switched, because the context is taken from
            // the editor's current values.
            const NodePinEditor context = SymbolEditorPinContext(editor);
            // Shared by the pins of one section and set, and freed before the next set, since the
            // numbers in use differ from set to set.
            BitArray cache = nullptr;
            for (ElementRecord* pin : pins) {
                if (pin->kind != kElementNode) continue;
                char number[kPinTextSize];
                GetNodesPinNumber(&context, AsNode(pin)->pinNumbers, KeyOf(section), set, number);
                // The pin itself is passed along so that its own number is not counted as a clash.
                if (number[0] && IsPinNumberUnique(editor, set, number, pin)) continue;
                const int32_t free = GetUniquePinNumber(editor, &cache, set, pin, true);
                // No free number was found, so the pin keeps what it has.
                if (free <= 0) continue;
                std::snprintf(number, sizeof number, "%d", int(free));
                SetNodesPinNumber(&context, &AsNode(pin)->pinNumbers, KeyOf(section), set, number);
            }
            if (cache) MemFree(cache);
        }
    }
    // Nothing above leaves the loops early, so the editor gets its own section and set back. An
    // early return added there would leave it showing the wrong section.
    editor->section = current;
    editor->pinSet = currentSet;
    if (skipCurrent) return;  // the numbers shown are those of the current section
    // The number texts still show the old strings and must be refreshed before their bounds are
    // collected for redrawing.
    SetCtxPinText(editor, kTextKindPinNumber);
    for (TextRecord* t : EditorListItems<TextRecord*>(editor->texts)) {
        if ((t->kind & 0xC000) != kTextKindPinNumber || (t->flags & kTextFlagHidden)) continue;
        if (std::find(pins.begin(), pins.end(), OwnerPin(t)) != pins.end() && bounds) AddEditorArea(bounds, t->bounds);
    }
}

// Pastes the clip as the new selection in one undo step. The order is fixed by dependencies: pins
// are placed first, then get link indexes, then unique numbers, and plain texts follow.
void PasteIntoSymbolEditor(SymbolEditorRecord* editor, uint16_t undoKind) {
    SymbolClip* clip = gSymbolClip;
    if (!clip || !(clip->flags & kSymClipFromEditor) || !clip->holdsItems) return;
    SetSymbolEditorTool(editor, kSymEditToolSelect);
    editor->tool = kSymEditToolSelect;
    SymUndoCommit commit(editor, undoKind);
    const int32_t step = CalcPasteOffsetStep(editor->grid);
    // A copy is stepped on each paste, while a cut goes back in place the first time. With a step
    // of 12 and a reference at h 100, a copy lands at 112, then 124; a cut lands at 100, then 112.
    if (!clip->pasteAtPosition && !((clip->flags & kSymClipCut) && !(clip->flags & kSymClipPasted))) {
        clip->reference.v = int16_t(clip->reference.v + step);
        clip->reference.h = int16_t(clip->reference.h + step);
    }
    clip->pasteAtPosition = false;
    Rect placed = clip->bounds;
    VXOffsetRect(&placed, clip->reference.h, clip->reference.v);
    Rect inside{};
    // If stepping or a far-off reference puts the items wholly outside the surface, they are
    // centred on it instead. Partly visible items stay where they are. With a height of 100 and a
    // surface bottom of 1000, the top comes to 450, and the reference is that less the top of the
    // clip's bounds.
    if (!VXSectRect(&placed, &kSymbolEditorSurface, &inside)) {
        const int32_t height = placed.bottom - placed.top, width = placed.right - placed.left;
        const int32_t top = (kSymbolEditorSurface.bottom - height) / 2, left = (kSymbolEditorSurface.right - width) / 2;
        clip->reference = Point{int16_t(top - clip->bounds.top), int16_t(left - clip->bounds.left)};
    }
    // Only this local copy is snapped. Snapping the clip's reference itself would let rounding
    // build up from one paste to the next.
    Point reference = clip->reference;
    SnapPointToGrid(&reference, std::max<int16_t>(editor->grid, 1));
    SetEditModified(editor, false);
    clip->flags |= kSymClipPasted;

    // Wire symbols and ports have exactly one pin.
    const bool onePin = editor->kind == kLibItemWireSymbol || editor->kind == kLibItemPort;
    bool clipHasPin = false;
    for (ElementRecord* e : EditorListItems<ElementRecord*>(clip->elements)) clipHasPin |= e->kind == kElementNode;
    Rect area{};
    ClearSymbolEditorSelection(editor);
    // The existing pin makes room for the pasted one. If the clip brings no pin the old one stays,
    // so the count of one is kept.
    if (onePin && clipHasPin) {
        for (ElementRecord* e : EditorListItems<ElementRecord*>(editor->elements)) {
            if (e->kind != kElementNode) continue;
            (void)LLRemoveOrFree(editor->elements, e, nullptr, false);
            AddEditorArea(&area, e->bounds);
            CollectUndoSymbolEditorItemExistance(editor, kSymUndoItemElement, e, false);
            break;
        }
    }
    // Frames first, in the clip's order.
    for (TextFrameHandle f : EditorListItems<TextFrameHandle>(clip->frames)) {
        TextFrameHandle copy = DuplicateTextFrame(f);
        if (!copy) continue;
        (*copy)->style = ((*copy)->flags & kFrameFlagThemed) && editor->defaultStyle
                             ? InstallStyleInList(editor->defaultStyle, editor->styleList)
                             : InstallStyleInList((*f)->style, editor->styleList);
        OffsetTextFrame(copy, reference.h, reference.v);
        LLAppend(editor->frames, copy);
        AddEditorArea(&area, (*copy)->bounds);
        CollectUndoSymbolEditorItemExistance(editor, kSymUndoItemFrame, copy, true);
    }
    // Elements before the existing ones, back-layer ones after the others.
    const std::vector<ElementRecord*> before = EditorListItems<ElementRecord*>(editor->elements);
    ElementRecord* const firstExisting = before.empty() ? nullptr : before.front();
    ImageList* images = GetElementListImageList(editor->elements);
    std::vector<ElementRecord*> pastedPins;
    std::vector<ElementRecord*> order;
    for (ElementRecord* e : EditorListItems<ElementRecord*>(clip->elements))
        if (!(e->flags & kElementBackLayer)) order.push_back(e);
    for (ElementRecord* e : EditorListItems<ElementRecord*>(clip->elements))
        if (e->flags & kElementBackLayer) order.push_back(e);
    // The last element placed. The first paste goes to the head of the list and each further one
    // behind its predecessor, so the group keeps its order in front of the existing elements.
    ElementRecord* after = nullptr;
    bool pinKept = false;
    for (ElementRecord* source : order) {
        const bool pin = source->kind == kElementNode;
        // Of several pins in the clip, only the first that can be duplicated goes into a one-pin
        // symbol.
        if (pin && onePin && (pinKept || !clipHasPin)) continue;
        ElementRecord* e = DuplicateElement(source, pin && !onePin, clip->images, images ? images : editor->images);
        if (!e) continue;
        // These are filed under the clip's places 1, 2, 3, which mean nothing in an editor.
        if (pin && AsNode(e)->pinNumbers) {  // the clip's numbers are given out below
            MemFree(AsNode(e)->pinNumbers);
            AsNode(e)->pinNumbers = nullptr;
        }
        e->flags &= uint16_t(~(0x1u | 0x2u | 0x800u | 0x2000u));
        e->flags |= kElementSelected;
        OffsetElement(e, reference);
        if (after) LLInsert(editor->elements, after, e);
        else LLPush(editor->elements, e);
        after = e;
        AddEditorArea(&area, e->bounds);
        CollectUndoSymbolEditorItemExistance(editor, kSymUndoItemElement, e, true);
        if (pin) {
            pinKept = true;
            if (!onePin && editor->kind == kLibItemComponent) {
                // Numbers and data come before the texts, and both while source is at hand, since
                // it is the clip pin that the clip's texts name as their owner.
                ConvertNodeDataFromClip(editor, clip, source, e);
                PasteTextElements(editor, clip, source, e, reference, &area);
            }
            pastedPins.push_back(e);
        }
    }
    (void)firstExisting;
    // Needs the complete list of pasted pins, because an index given to one is then taken for the
    // others.
    UpdateAltNodeLinks(editor, clip, pastedPins, before);
    if (editor->kind == kLibItemComponent) {
        // Runs after all pins have received the clip's numbers, so that it compares final values
        // and clashes between the pasted pins themselves are found too.
        SetUniquePinNumbers(editor, pastedPins, nullptr, false, &area);
        PasteTextElements(editor, clip, nullptr, nullptr, reference, &area);
    }
    // A sheet clip's wires and bus lines go at the end of the drawing.
    if (clip->wires)
        for (ElementRecord* source : EditorListItems<ElementRecord*>(clip->wires)) {
            ElementRecord* e = DuplicateElement(source, false, nullptr, nullptr);
            if (!e) continue;
            e->flags |= kElementSelected;
            OffsetElement(e, reference);
            LLAppend(editor->elements, e);
            AddEditorArea(&area, e->bounds);
            CollectUndoSymbolEditorItemExistance(editor, kSymUndoItemElement, e, true);
        }
    if (!VXEmptyRect(&area)) {
        VXInsetRect(&area, -9, -9);
        InvalEditorView(editor, area);
        CollectUndoInvalSymbolEditorRect(editor, area);
    }
    commit.Accept();
    PrepSymbolEditorSelection(editor);
}

// A copy and a paste through a temporary clip. The originals stay in the drawing, so their link
// indexes are taken and the duplicated pins get new ones.
void DuplicateSymbolEditorSelection(SymbolEditorRecord* editor) {
    // The user's clip is set aside: the duplicate goes through a clip of its own.
    SymbolClip* saved = gSymbolClip;
    const uint32_t savedLastClip = editor->lastClipId;
    gSymbolClip = nullptr;
    // A failed copy duplicates nothing.
    if (CopySymbolEditorSelection(editor) == status::kNoErr) PasteIntoSymbolEditor(editor, kSymUndoDuplicate);
    // Releases the temporary clip with its styles, which the pasted items don't need because their
    // styles were installed in the editor's list. It has to come before the user's clip is put
    // back, or that one would be destroyed.
    KillSymbolEditorClip(true);
    gSymbolClip = saved;
    // The editor's last copy stays the user's, so that pasting it later counts as its own.
    editor->lastClipId = savedLastClip;
}

// ---- A sheet's clip ----

namespace {

// The new elements of a symbol of the sheet clip: its drawing played at its place and turned
// with it, its pins first (pin i links to pin i of the symbol).
std::vector<ElementRecord*> PlaySymbol(SheetRecord* content, SymbolRecord* symbol, SymbolClip* clip) {
    std::vector<ElementRecord*> made;
    // A symbol without an entry or a definition in the sheet's map gives an empty result and so
    // adds nothing to the clip.
    SymbolMapEntry* entry = content->symbolMap ? GetSymbolMapEntryPtr(content->symbolMap, GetSymbolMapId(symbol)) : nullptr;
    if (!entry || !entry->definition) return made;
    // A temporary list that shares the clip's images, so the elements can move to the clip without
    // their images being converted. They are unlinked before the list is destroyed.
    LinkListHeader* played = CreateElementList(clip->images);
    if (!played) return made;
    if (SymbolDataToElements(entry->definition, entry->size, GetSymbolMapImageList(content->symbolMap),
                             symbol->position, played, nullptr, nullptr, clip->styles, clip->strings, content) ==
        status::kNoErr)
        for (ElementRecord* e : EditorListItems<ElementRecord*>(played)) {
            (void)LLRemoveOrFree(played, e, nullptr, false);  // unlinked only: it goes to the clip
            TransformElement(e, symbol->position, int32_t(symbol->flags & kSymbolFlagTransform));
            made.push_back(e);
        }
    DestroyElementList(played);
    return made;
}

// A sheet symbol: its box, and an outline and a pin for every port (named and typed as the port).
std::vector<ElementRecord*> SheetSymbolElements(SheetRecord* content, SymbolRecord* symbol, SymbolClip* clip) {
    std::vector<ElementRecord*> made;
    Rect box{};
    GetSheetSymbolBounds(symbol, &box, 0);
    // The bounds come relative to the symbol, so its position is added to get sheet coordinates.
    VXOffsetRect(&box, symbol->position.h, symbol->position.v);
    // The rectangle's bottom and right lie one past the last point, but the element wants its
    // corners. A box from 10 to 50 down and 20 to 100 across gives corners at 10, 20 and 49, 99.
    if (ElementRecord* e = BuildCommonElement(kElementRect, Point{box.top, box.left},
                                              Point{int16_t(box.bottom - 1), int16_t(box.right - 1)}, 1, 0, 0, false,
                                              false, 0, false, 0, false))
        made.push_back(e);
    const int32_t ports = CountSheetSymbolPorts(symbol);
    for (int32_t port = 0; port < ports; ++port) {
        Point outline[7];
        const int32_t count = BuildSheetSymbolPortPoly(symbol, port, outline);
        if (count > 0)
            if (ElementRecord* e = BuildPolyElement(int16_t(count), nullptr, 1, false, false, 0, false, 0, false)) {
                // The polygon is created with room for the points but without them, so its bounds
                // must be calculated after they are filled in.
                std::memcpy(PolyPoints(e), outline, sizeof(Point) * size_t(count));
                CalcElementBounds(e);
                made.push_back(e);
            }
        Point tail[2];
        BuildSheetSymbolPortPinTail(symbol, port, tail);
        ElementRecord* pin = BuildNodeElement(tail[1], tail[0], 1, 0, false, uint16_t(port), false, 0, false, 0);
        if (!pin) continue;
        Handle data = CreateNewPinData();
        // If no pin data can be created the pin is still made, with a null pointer; a paste into a
        // component then supplies new data.
        if (data) {
            char name[kPinTextSize] = {};
            GetSheetSymbolPortName(symbol, port, content->stringBlock, name, sizeof name);
            SetPinDataName(data, clip->strings, name);
            SetPinDataType(data, uint8_t(GetSheetSymbolPortType(symbol, port)), false);
        }
        AsNode(pin)->pinData = data;
        made.push_back(pin);
    }
    return made;
}

// The pins of a component's symbol take the numbers and pin data the component gives them.
void NumberComponentPins(SheetRecord* content, SymbolRecord* symbol, const std::vector<ElementRecord*>& made,
                         SymbolClip* clip) {
    char designator[kAnnotationTextSize] = {};
    // A negative result, when no slot is known, is treated as the first slot.
    const int32_t slot = std::max(GetSymbolAnnotation(content, symbol->serial, designator), 0);
    const int32_t pinSet = GetSymbolsPinSet(symbol);
    int32_t index = 0;
    for (ElementRecord* e : made) {
        // The position in this vector is the pin's index in the component, so the walk stops at
        // the first graphic element. The third pin gets index 2.
        if (e->kind != kElementNode) break;  // the pins lead
        NodeElement* node = AsNode(e);
        node->serial = uint16_t(index);
        char number[kPinTextSize] = {};
        uint32_t dataId = 0xFFFFFFFF;
        const StringSpec spec = GetCompPinInfo(symbol->component, content->stringBlock, pinSet, uint16_t(slot), index,
                                               number, &dataId);
        // The sheet knows one number for each pin, so it stands in all four sets. It is filed
        // under key 1 and reaches the first section that uses the target symbol; the other
        // sections get free numbers on pasting. The spec comes from the sheet's block but also
        // fits clip->strings, which is a clone of it.
        const StringSpec specs[4] = {spec, spec, spec, spec};
        if (!SetNodesPinNumberSet(&node->pinNumbers, 1, specs, clip->strings, clip->strings)) break;  // out of memory
        // dataId keeps its starting value of all ones when the component names no data, and the
        // pin then keeps the data from its symbol.
        if (dataId != 0xFFFFFFFF && content->pinDataTable) {
            if (node->pinData) DestroyPinData(node->pinData);
            node->pinData = GetPinDataCopy(content->pinDataTable, int32_t(dataId));
        }
        ++index;
    }
}

// Sorts by the number in set 0 under key 1, the one place where a converted clip is sure to have
// it.
void SortClipPinsByNumber(SymbolClip* clip) {
    std::vector<std::pair<std::string, ElementRecord*>> pins;
    for (ElementRecord* e : EditorListItems<ElementRecord*>(clip->elements)) {
        if (e->kind != kElementNode) continue;
        StringSpec specs[4]{};
        (void)GetNodesPinNumberSet(AsNode(e)->pinNumbers, 1, specs);  // empty specs without numbers
        char number[kPinTextSize];
        ExtractStringSpec(specs[0], clip->strings, number, sizeof number);
        pins.emplace_back(number, e);
        (void)LLRemoveOrFree(clip->elements, e, nullptr, false);  // unlinked only: put back in order below
    }
    std::stable_sort(pins.begin(), pins.end(), [](const auto& a, const auto& b) {
        return StrCmpAlphaNumeric(a.first.c_str(), b.first.c_str(), false) < 0;
    });
    for (auto& [number, e] : pins) LLPush(clip->elements, e);
}

// A wire list as lines (two corners) and polygons (more).
void WiresAsElements(WireList wires, int16_t width, SymbolClip* clip) {
    for (auto wire = static_cast<WireHandle>(LLFirst(wires)); wire; wire = static_cast<WireHandle>(LLGetNext(wires, wire))) {
        const int32_t corners = (*wire)->cornerCount;
        const Point* points = WireCorners(wire);
        ElementRecord* e = nullptr;
        if (corners == 2) {
            // Both ends at the same point would make a line without length, so it is left out.
            // Wires with fewer than two corners give no element either.
            if (points[0].h == points[1].h && points[0].v == points[1].v) continue;
            e = BuildCommonElement(kElementLine, points[0], points[1], width, 0, 0, false, false, 0, false, 0, false);
        } else if (corners > 2) {
            e = BuildPolyElement(int16_t(corners), nullptr, width, false, false, 0, false, 0, false);
            if (e) {
                // The corners are fetched again because creating the polygon allocates memory,
                // which may move the wire's block and leave the earlier pointer stale.
                std::memcpy(PolyPoints(e), WireCorners(wire), sizeof(Point) * size_t(corners));
                CalcElementBounds(e);
            }
        }
        if (e) LLAppend(clip->wires, e);
    }
}

}  // namespace

// Tells whether the clip still holds the conversion of that sheet clip. The source is checked
// because editor copies have ids of their own that may coincide, and holdsItems because emptying
// the clip leaves id and source in place.
bool SymbolClipIsFromSheetClip(uint32_t clipId) {
    return gSymbolClip && gSymbolClip->source == kSheetClipSource && gSymbolClip->clipId == clipId &&
           gSymbolClip->holdsItems;
}

// Rebuilds the clip from a sheet's content. Unlike the editor's copy, an item that can't be
// duplicated is skipped and the rest is kept. Null content leaves the clip empty.
void ConvertSheetClipToSymbolClip(SheetRecord* content, const SheetClipInfo& info) {
    SymbolClip* clip = TheClip();
    EmptyClip(clip);
    if (!content) return;
    if (!clip->styles) clip->styles = CreateTextStyleList(nullptr);
    clip->clipId = info.clipId;
    clip->source = kSheetClipSource;
    clip->resolution = info.resolution;
    clip->flags = uint16_t(kSymClipFromEditor | (info.cut ? kSymClipCut : 0) | (info.pasted ? kSymClipPasted : 0));
    clip->pasteAtPosition = false;
    // The items are not moved during the conversion, so the content has to lie relative to this
    // reference already, as an editor's copies do.
    clip->reference = info.reference;
    clip->bounds = info.bounds;
    clip->strings = CloneHandle(nullptr, content->stringBlock);
    clip->images = CreateLocalImageList();
    clip->elements = CreateElementList(clip->images);
    clip->wires = CreateElementList(nullptr);
    clip->texts = CreateTextList();
    clip->frames = CreateTextFrameList();
    if (!clip->strings || !clip->images || !clip->elements || !clip->wires || !clip->texts || !clip->frames) {
        EmptyClip(clip);
        return;
    }
    // Graphic elements of the sheet, in its order.
    ImageList* sheetImages = GetElementListImageList(content->elementList);
    for (ElementRecord* e : EditorListItems<ElementRecord*>(content->elementList))
        if (ElementRecord* copy = DuplicateElement(e, false, sheetImages, clip->images)) LLAppend(clip->elements, copy);
    // Symbols as elements and pins; the pins of each, by serial number, for its pin texts.
    std::map<uint32_t, std::vector<ElementRecord*>> pinsOf;
    int32_t symbols = 0;
    for (SymbolRecord* symbol : EditorListItems<SymbolRecord*>(content->symbolList)) {
        ++symbols;
        const bool sheetSymbol = (symbol->flags & kSymbolFlagSheet) != 0;
        std::vector<ElementRecord*> made =
            sheetSymbol ? SheetSymbolElements(content, symbol, clip) : PlaySymbol(content, symbol, clip);
        // Needs the vector before it is merged into the clip, since pins are numbered by their
        // position in it.
        if (!sheetSymbol && symbol->component) NumberComponentPins(content, symbol, made, clip);
        for (ElementRecord* e : made) {
            if (e->kind == kElementNode && (sheetSymbol || symbol->component)) pinsOf[symbol->serial].push_back(e);
            LLAppend(clip->elements, e);
        }
    }
    // Texts: a pin text goes with its pin; the others stay plain texts.
    for (TextRecord* t : EditorListItems<TextRecord*>(content->textList)) {
        ElementRecord* owner = nullptr;
        // The owner gives the symbol and the low bits of the kind give the pin. A text owned by
        // symbol 12 with node 2 belongs to the pin with serial 2 among that symbol's pins; without
        // such a pin the text is left out.
        if (IsPinText(t)) {
            auto found = pinsOf.find(uint32_t(t->owner));
            if (found == pinsOf.end()) continue;
            for (ElementRecord* pin : found->second)
                if (AsNode(pin)->serial == (t->kind & kTextKindNodeMask)) owner = pin;
            if (!owner) continue;
        }
        TextRecord* copy = DuplicateText2(t);
        if (!copy) continue;
        // From here on the owner is a pin's address, as the paste expects, or zero for a plain
        // text.
        copy->owner = reinterpret_cast<intptr_t>(owner);
        // With this flag the paste would swap a pin text's style for the editor's default; without
        // it the style from the sheet is kept.
        copy->flags &= uint16_t(~kTextFlagThemed);
        copy->style = InstallStyleInList(t->style, clip->styles);
        LLAppend(clip->texts, copy);
    }
    for (TextFrameHandle f : EditorListItems<TextFrameHandle>(content->textFrameList)) {
        TextFrameHandle copy = DuplicateTextFrame(f);
        if (!copy) continue;
        const auto style = InstallStyleInList((*f)->style, clip->styles);  // may move the copy's block
        (*copy)->style = style;
        (*copy)->owner = 0;
        LLAppend(clip->frames, copy);
    }
    // With several symbols the numbers repeat from one to the next, and sorting would mix their
    // pins; they then stay grouped by symbol.
    if (symbols == 1) SortClipPinsByNumber(clip);
    for (auto signal = static_cast<SignalHandle>(LLFirst(content->signalList)); signal;
         signal = static_cast<SignalHandle>(LLGetNext(content->signalList, signal)))
        WiresAsElements((*signal)->wires, 1, clip);
    for (auto buss = static_cast<BussHandle>(LLFirst(content->bussList)); buss;
         buss = static_cast<BussHandle>(LLGetNext(content->bussList, buss)))
        WiresAsElements((*buss)->wires, 2, clip);
    // Wires count here as well, so a sheet clip made up of nothing but wires can still be pasted.
    clip->holdsItems = clip->elements->count || clip->texts->count || clip->frames->count || clip->wires->count;
}

}  // namespace plexa
