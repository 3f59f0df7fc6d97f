// The index of a signal list, so that the questions the sheet editor asks of a sheet's nets cost
// what the nets concerned cost, not what the whole sheet costs: which signals hold a pin of a
// symbol (by serial number), where a signal stands in its list (the predecessor, to unlink it),
// and which generated name numbers are in use. (Which signals lie near a point the sheet's item
// index answers.)
//
// An index hangs on the owner word of a list made by CreateSignalList; it is made on the first
// question and freed with the list. It never trusts itself: it is rebuilt from the list whenever
// the list's version shows a change that did not come through the SignalList functions below,
// predecessor hints are checked before use, and every candidate is tested against the signal as
// it is. Changes to a member's pin entries and name reach the index through
// NoteSignalChange (and NoteSignalPinAdded), which the signal module calls wherever it changes
// them; a change of pins is placed when the index is next asked.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "foundation/stringblock.h"

namespace plexa {

struct LinkListHeader;
struct SignalPinEntry;
struct SignalRecord;
using SignalHandle = SignalRecord**;

constexpr uint32_t kSignalChangedPins = 0x2;
constexpr uint32_t kSignalChangedName = 0x4;

// Tells the index of the list that holds the signal (if any) what changed.
void NoteSignalChange(SignalHandle signal, uint32_t what);
// Tells it that a pin entry of the symbol serial number was added to the signal.
void NoteSignalPinAdded(SignalHandle signal, uint32_t serial);
// The same for `count` entries added at once.
void NoteSignalPinsAdded(SignalHandle signal, const SignalPinEntry* entries, size_t count);
// The signal is being freed: no index may keep it.
void ForgetSignal(SignalHandle signal);
// The free procedure of the signal lists that CreateSignalList makes (the lists an index hangs
// on): the signal is forgotten by its index, its wires and attributes go.
void FreeSignalRecord(LinkListHeader* list, void* item, void* previous, uint32_t flag);
void DestroySignalIndex(LinkListHeader* list);

// Pushes the signal at the head of the list / appends it at its end / unlinks it (without
// freeing), keeping the list's index in step. Unlinking returns false when the signal is not in
// the list.
void SignalListPush(LinkListHeader* list, SignalHandle signal);
void SignalListAppend(LinkListHeader* list, SignalHandle signal);
bool SignalListRemove(LinkListHeader* list, SignalHandle signal);
// The same, the caller knowing the signal before it (null for the first), which is checked and
// spares a walk when the index cannot tell.
bool SignalListRemoveAfter(LinkListHeader* list, SignalHandle signal, SignalHandle previous);
// Puts the replacement in the list at the signal's place and unlinks the signal, keeping the
// list's index in step; false (and nothing done) when the signal is not in the list.
bool SignalListReplace(LinkListHeader* list, SignalHandle signal, SignalHandle replacement);

// The list was relinked directly, signals taken out of it or put into it with nothing else about
// them changed behind the index (their pins and names change only through the signal module): an
// index that was in step before (SignalIndexInStep) follows by one walk of the list when next
// asked, learning the signals that came and forgetting those gone, instead of being rebuilt
// whole. A later change of the list behind the index makes it rebuild as before.
void NoteSignalListRelinked(LinkListHeader* list);

// The signals that may hold a pin entry of the symbol serial number; false without an index.
bool SignalsWithSerial(LinkListHeader* list, uint32_t serial, std::vector<SignalHandle>* out);
// The lowest number from 1 up that no name of the list (prefix, then a number: IsPrefixedString
// ignoring case) and no entry of alsoUsed uses; -1 when the list has no index.
int32_t LowestUnusedNameNumber(LinkListHeader* list, StringBlock block, const char* prefix,
                               const std::vector<int32_t>& alsoUsed);

// ---- Generated names ----

// The decimal number that ends the string, its digits starting at `from` or later; -1 when the
// string does not end in a digit there. Values beyond 32 bits saturate.
int32_t GetTrailingNumber(const char* string, int32_t from, int32_t* digitsStart);
// The number that ends a name beginning with the prefix (of any length), or -1. zeros receives
// the '0' characters directly after the prefix (one less for an all-zero number).
int32_t IsPrefixedString(const char* name, const char* prefix, bool caseSensitive,
                         int32_t* zeros);

// Whether the list's index is in step with it (no rebuild due), once it has followed a relinking
// it was told of.
bool SignalIndexInStep(LinkListHeader* list);
// Test support: whether the list's index (when it has one and is in step with the list) holds
// exactly what a fresh one would.
bool CheckSignalIndex(LinkListHeader* list);

}  // namespace plexa
