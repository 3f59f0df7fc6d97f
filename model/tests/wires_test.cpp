// Wire records: direction codes, corner editing with checked indices, splitting and joining,
// the clean-up, connectivity, hit tests, bounds and drawing.
#include <map>

#include "model/drawglobals.h"
#include "model/sheetnets.h"
#include "model/sheetselected.h"
#include "model/tests/net_fixture.h"

namespace plexa::test {
namespace {

using WiresTest = NetTest;

// Codes count eighths of a turn from negative dv: even codes are the axes, odd ones the exact
// diagonals, and 8 means equal points. A slant that is not 45 degrees gets its quadrant's diagonal
// code plus 8, so (5,-3) gives 1 + 8 = 9 where (5,-5) gives 1.
TEST(WireOrientTest, DirectionCodes) {
    struct Case {
        int16_t dh, dv;
        int32_t code;
    };
    const Case cases[] = {
        {0, -5, 0}, {5, -5, 1}, {5, 0, 2},  {5, 5, 3},   {0, 5, 4},   {-5, 5, 5},  {-5, 0, 6},
        {-5, -5, 7}, {0, 0, 8}, {5, -3, 9}, {5, 3, 11}, {-5, 3, 13}, {-5, -3, 15},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(CalcLineOrient(P(10, 10), P(int16_t(10 + c.dh), int16_t(10 + c.dv))), c.code)
            << c.dh << "," << c.dv;
    }
}

// Here a slant is rounded to a direction instead of being reported as one. Without the orthogonal
// switch (10,3) rounds to the axis code 2 and (10,6) to the diagonal 3. With it the longer delta
// decides, so (10,6) gives 2, but a tie such as (5,5) still gives the diagonal code 3.
TEST(WireOrientTest, ClosestDirection) {
    struct Case {
        int16_t dh, dv;
        bool orthogonalOnly;
        int32_t code;
    };
    const Case cases[] = {
        {10, 3, false, 2},  {10, 6, false, 3},  {3, 10, false, 4},  {6, 10, false, 3},
        {-10, 6, false, 5}, {6, -10, false, 1}, {10, 6, true, 2},   {6, 10, true, 4},
        {-6, -10, true, 0}, {-10, -6, true, 6}, {5, 5, true, 3},    {0, 0, true, 8},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(CalcClosestLineOrient(P(0, 0), P(c.dh, c.dv), c.orthogonalOnly), c.code)
            << c.dh << "," << c.dv << " " << c.orthogonalOnly;
    }
}

// A middle corner goes when both its neighbours lie on one axis or 45 degree line through it. That
// includes a fold back: (0,0) (10,0) (5,0) becomes (0,0) (5,0), ending where the wire ended and
// not at its farthest reach. Two equal corners stay, so the result keeps at least one segment.
TEST_F(WiresTest, ExtraCornersGo) {
    struct Case {
        std::vector<Point> corners;
        const char* after;
        bool changed;
    };
    const Case cases[] = {
        {{P(0, 0), P(10, 0), P(20, 0)}, "(0,0) (20,0)", true},
        {{P(0, 0), P(10, 0), P(5, 0)}, "(0,0) (5,0)", true},
        {{P(0, 0), P(0, 0), P(10, 0), P(10, 10)}, "(0,0) (10,0) (10,10)", true},
        {{P(0, 0), P(10, 10), P(20, 20), P(20, 30)}, "(0,0) (20,20) (20,30)", true},
        {{P(0, 0), P(10, 0), P(10, 10)}, "(0,0) (10,0) (10,10)", false},
        {{P(0, 0), P(10, 0), P(20, 0), P(20, 0)}, "(0,0) (20,0)", true},
        // Slants that are not 45 degrees stay, even on one line.
        {{P(0, 0), P(10, 5), P(20, 10)}, "(0,0) (10,5) (20,10)", false},
        {{P(0, 0), P(0, 0)}, "(0,0) (0,0)", false},
    };
    for (const Case& c : cases) {
        // The call edits the corners in place, so each case needs a wire of its own.
        WireHandle wire = MakeWire(c.corners);
        Rect area;
        VXSetEmptyRect(&area);
        EXPECT_EQ(RemoveExtraWireCorners(wire, &area), c.changed) << c.after;
        EXPECT_EQ(PointsText(Corners(wire)), c.after);
        DestroyWire(wire);
    }
}

// Three corners make two segments, so corner indices run from 0 to 2 and segment indices from 0 to
// 1. Calls that read take -1 as the last one, while the calls here that change the wire refuse it
// or do nothing.
TEST_F(WiresTest, CornerAndSegmentIndicesOutsideTheWireChangeNothing) {
    WireHandle wire = MakeWire({P(0, 0), P(10, 0), P(10, 10)});
    Point pt = P(-7, -7);
    EXPECT_EQ(GetWireCorner(wire, 3, &pt), nullptr);
    // The point keeps its earlier value after a failed read, so a caller has to look at the result
    // before using it.
    EXPECT_EQ(pt.h, -7);
    ASSERT_NE(GetWireCorner(wire, -1, &pt), nullptr);
    EXPECT_EQ(PointsText({pt}), "(10,10)");
    EXPECT_FALSE(SetWireCorner(wire, 3, P(1, 1)));
    // 40000 is beyond a signed 16-bit index and would turn negative if it were narrowed before the
    // range check.
    EXPECT_FALSE(SetWireCorner(wire, 40000, P(1, 1)));
    Point segment[2];
    EXPECT_FALSE(GetWireSegment(wire, 2, segment));
    ASSERT_TRUE(GetWireSegment(wire, -1, segment));
    EXPECT_EQ(PointsText({segment[0], segment[1]}), "(10,0) (10,10)");
    EXPECT_EQ(GetWireSegOrient(wire, 2, false), kOrientNull);
    // Segment 1 runs from (10,0) to (10,10), which is code 4 when read forwards. With the last
    // argument set the opposite direction, 0, comes back.
    EXPECT_EQ(GetWireSegOrient(wire, 1, true), 0);
    EXPECT_EQ(SplitWire(wire, 2, P(10, 5), false), nullptr);
    // Unlike the reads above, a split does not take -1 as the last segment.
    EXPECT_EQ(SplitWire(wire, -1, P(10, 5), false), nullptr);
    EXPECT_EQ(GetClosestSegSide(wire, 2, P(0, 0), nullptr, nullptr), -1);
    // A range that starts behind the last segment is ignored as a whole.
    DeleteWireSegments(wire, 5, 9);
    // A negative start is not moved up to 0; otherwise corner 0 would be lost here.
    RemoveWireCorners(wire, -1, 2);
    RemoveWireCorners(wire, 3, 1);
    EXPECT_EQ(PointsText(Corners(wire)), "(0,0) (10,0) (10,10)");
    // Insertion is the lenient call: an index past the end appends, and index 0 puts the corner in
    // front of the old first one.
    EXPECT_TRUE(InsertWireCorner(wire, P(20, 10), 99));
    EXPECT_TRUE(InsertWireCorner(wire, P(-10, 0), 0));
    EXPECT_EQ(PointsText(Corners(wire)), "(-10,0) (0,0) (10,0) (10,10) (20,10)");
    // With a valid start the removal is cut off at the end of the wire, so corners 3 and 4 of the
    // five go.
    RemoveWireCorners(wire, 3, 99);
    EXPECT_EQ(PointsText(Corners(wire)), "(-10,0) (0,0) (10,0)");
    DestroyWire(wire);
}

// Both ends of the range are inclusive and are clamped to the wire's segments 0 to 3. A range from
// the start drops the leading corners and one up to the end drops the trailing ones. A range in
// the middle closes the gap with a new segment: 1..2 removes (10,10) and (20,10) and leaves (10,0)
// joined straight to (20,20).
TEST_F(WiresTest, DeletingSegments) {
    struct Case {
        int32_t first, last;
        const char* after;
    };
    const Case cases[] = {
        {0, 0, "(10,0) (10,10) (20,10) (20,20)"},
        {-3, 1, "(10,10) (20,10) (20,20)"},
        {1, 2, "(0,0) (10,0) (20,20)"},
        {2, 32000, "(0,0) (10,0) (10,10)"},
        {3, 3, "(0,0) (10,0) (10,10) (20,10)"},
        {4, 9, "(0,0) (10,0) (10,10) (20,10) (20,20)"},
    };
    for (const Case& c : cases) {
        WireHandle wire = MakeWire({P(0, 0), P(10, 0), P(10, 10), P(20, 10), P(20, 20)});
        DeleteWireSegments(wire, c.first, c.last);
        EXPECT_EQ(PointsText(Corners(wire)), c.after) << c.first << ".." << c.last;
        DestroyWire(wire);
    }
}

// The result is the index of the nearer corner in the wire, not 0 or 1 within the segment, which
// is why segment 1 can answer 2.
TEST_F(WiresTest, ClosestSegmentSide) {
    WireHandle wire = MakeWire({P(0, 0), P(30, 0), P(30, 40)});
    Point corner;
    uint16_t distance = 0;
    EXPECT_EQ(GetClosestSegSide(wire, 0, P(10, 0), &corner, &distance), 0);
    EXPECT_EQ(distance, 10);
    EXPECT_EQ(GetClosestSegSide(wire, 0, P(15, 0), &corner, &distance), 0);  // ties to the first
    // From (33,36) to (30,40) is 3 across and 4 down, so the distance is the straight line length
    // 5.
    EXPECT_EQ(GetClosestSegSide(wire, 1, P(33, 36), &corner, &distance), 2);
    EXPECT_EQ(PointsText({corner}), "(30,40)");
    EXPECT_EQ(distance, 5);
    DestroyWire(wire);
}

// Bounds exclude their right and bottom edges, so a line from h 0 to 10 at v 0 gives (0,0)-(11,1).
// A buss wire adds one unit on each side.
TEST_F(WiresTest, BoundsGrowForBussWiresAndBreakOutEnds) {
    WireHandle wire = MakeWire({P(0, 0), P(10, 0)});
    EXPECT_EQ(DumpRect((*wire)->bounds), "(0,0)-(11,1)");
    (*wire)->flags = kWireFlagBuss;
    CalcWireBounds(wire);
    EXPECT_EQ(DumpRect((*wire)->bounds), "(-1,-1)-(12,2)");
    (*wire)->flags = 0;
    (*wire)->end1 = kWireEndBreakOut | 3;
    CalcWireBounds(wire);
    // The break-out adds a box that reaches 9 units from its end at (10,0), that is (1,-9)-(19,9).
    // Joined with the line's own box, the left edge stays at 0.
    EXPECT_EQ(DumpRect((*wire)->bounds), "(0,-9)-(19,9)");
    RemoveWireCorners(wire, 1, 1);
    CalcWireBounds(wire);
    // One corner is left and no segment, so there is nothing to bound.
    EXPECT_TRUE(VXEmptyRect(&(*wire)->bounds));
    DestroyWire(wire);
}

// With the last argument set, a cut exactly on an end that is already a junction is refused, as it
// would only add a null wire there.
TEST_F(WiresTest, SplittingAtAJunctionEndGivesNoNewWire) {
    WireHandle wire = MakeWire({P(0, 0), P(20, 0)}, kWireEndJunction, kWireEndJunction);
    EXPECT_EQ(SplitWire(wire, 0, P(0, 0), true), nullptr);
    EXPECT_EQ(SplitWire(wire, 0, P(20, 0), true), nullptr);
    // The old handle keeps the part before the cut and the new one gets the rest. The two ends
    // that meet at the cut are junctions, which keeps the halves connected.
    WireHandle half = SplitWire(wire, 0, P(5, 0), true);
    ASSERT_NE(half, nullptr);
    EXPECT_EQ(PointsText(Corners(wire)), "(0,0) (5,0)");
    EXPECT_EQ(PointsText(Corners(half)), "(5,0) (20,0)");
    EXPECT_EQ((*wire)->end1, kWireEndJunction);
    EXPECT_EQ((*half)->end0, kWireEndJunction);
    DestroyWire(half);
    // Without the junction check a free end is split off as a null piece.
    (*wire)->end0 = kWireEndFree;
    WireHandle dot = SplitWire(wire, 0, P(0, 0), false);
    ASSERT_NE(dot, nullptr);
    EXPECT_EQ(PointsText(Corners(wire)), "(0,0) (0,0)");
    DestroyWire(dot);
    DestroyWire(wire);
}

TEST_F(WiresTest, AfterSplittingASelectedWireExactlyOneHalfIsSelected) {
    for (Point at : {P(5, 0), P(0, 0)}) {
        WireHandle wire = MakeWire({P(0, 0), P(20, 0)}, kWireEndFree, kWireEndFree,
                                   kWireFlagSelected);
        // The cut at (0,0) goes through although the junction check is on, because that end is
        // free and not a junction. It leaves the first half with no length.
        WireHandle half = SplitWire(wire, 0, at, true);
        ASSERT_NE(half, nullptr);
        const int selected = ((*wire)->flags & kWireFlagSelected ? 1 : 0) +
                             ((*half)->flags & kWireFlagSelected ? 1 : 0);
        EXPECT_EQ(selected, 1);
        // A wire shrunk to a point loses the selection to its other half.
        EXPECT_EQ(((*half)->flags & kWireFlagSelected) != 0, IsNullLengthWire(wire));
        DestroyWire(half);
        DestroyWire(wire);
    }
}

// Wire b is stored from its far end towards the shared point, so its corners have to be turned
// round before they are appended. The shared corner (10,0) appears once, and the new end1 is the
// end that b had at (10,10).
TEST_F(WiresTest, JoiningReturnsTheSurvivingWire) {
    WireList list = CreateWireList(nullptr, 0);
    WireHandle a = MakeWire({P(0, 0), P(10, 0)}, kWireEndFree, kWireEndJunction);
    WireHandle b = MakeWire({P(10, 10), P(10, 0)}, kWireEndFree, kWireEndJunction, 0x40);
    // Pushing puts an item at the front, so a comes before b in the list.
    LLPush(list, b);
    LLPush(list, a);
    WireHandle survivor = JoinWires(list, a, b, P(10, 0));
    ASSERT_EQ(survivor, a);
    EXPECT_EQ(list->count, 1u);
    EXPECT_EQ(FirstWire(list), survivor);
    EXPECT_EQ(PointsText(Corners(survivor)), "(0,0) (10,0) (10,10)");
    EXPECT_EQ((*survivor)->end1, kWireEndFree);
    // The flag 0x40 came from b, so flags of the absorbed wire are carried over to the survivor.
    EXPECT_EQ((*survivor)->flags, 0x40);
    DestroyWireList(list);
}

// Both ends of the loop meet at (10,0), in the middle of the straight run from (0,0) to (20,0).
// That corner is dropped and the loop then starts and ends at the real corner (20,0). The result
// is null although the wire is still in the list, so null does not mean that the loop was
// destroyed.
TEST_F(WiresTest, AClosedLoopJoinedWithItselfIsReopenedAtACorner) {
    WireList list = CreateWireList(nullptr, 0);
    WireHandle loop = MakeWire({P(10, 0), P(20, 0), P(20, 20), P(0, 20), P(0, 0), P(10, 0)},
                               kWireEndJunction, kWireEndJunction);
    LLPush(list, loop);
    EXPECT_EQ(JoinWires(list, loop, loop, P(10, 0)), nullptr);
    EXPECT_EQ(list->count, 1u);
    EXPECT_EQ((*loop)->end0, kWireEndFree);
    EXPECT_EQ((*loop)->end1, kWireEndFree);
    EXPECT_EQ(PointsText(Corners(loop)), "(20,0) (20,20) (0,20) (0,0) (20,0)");
    DestroyWireList(list);
}

// Two junction ends meet at (10,0), so those wires become one. Three meet at (20,0), so they stay
// apart and the point gets a dot. The junction at (20,10) has no partner and becomes free.
TEST_F(WiresTest, CleanUpJoinsPairsKeepsThreeEndsAndFreesLoneJunctions) {
    SignalHandle signal = CreateSignal(drawing->signalList);
    WireList list = (*signal)->wires;
    LLPush(list, MakeWire({P(0, 0), P(10, 0)}, kWireEndFree, kWireEndJunction));
    WireHandle second = MakeWire({P(10, 0), P(20, 0)}, kWireEndJunction, kWireEndJunction);
    LLPush(list, second);
    LLPush(list, MakeWire({P(20, 0), P(20, 10)}, kWireEndJunction, kWireEndJunction));
    LLPush(list, MakeWire({P(20, 0), P(30, 0)}, kWireEndJunction, kWireEndFree));
    // A null wire between junction and free ends goes.
    LLPush(list, MakeWire({P(5, 5), P(5, 5)}, kWireEndJunction, kWireEndFree));
    // A caller that holds a wire across the clean-up must go on with the returned handle, since
    // the one passed in may have been merged away.
    WireHandle reference = CleanupSignalWires(signal, second);
    EXPECT_EQ(Nets(),
              "signals 1\n"
              "  S1 \"\" bounds (0,0)-(31,11) dots (20,0)\n"
              "    W1 junction - free: (20,0) (30,0)\n"
              "    W2 junction - free: (20,0) (20,10)\n"
              "    W3 free - junction: (0,0) (20,0)\n");
    // The reference wire was absorbed by the wire that took it over.
    EXPECT_EQ(reference, WireAt(list, 2));
}

// The reference wire has no length and is dropped, so the result is null and the old handle must
// not be used again.
TEST_F(WiresTest, AReferenceWireThatCleanUpRemovesBecomesNone) {
    WireList list = CreateWireList(nullptr, 0);
    WireHandle dot = MakeWire({P(5, 5), P(5, 5)}, kWireEndJunction, kWireEndJunction);
    LLPush(list, dot);
    EXPECT_EQ(CleanupWireList(list, dot, nullptr), nullptr);
    EXPECT_EQ(list->count, 0u);
    DestroyWireList(list);
}

TEST_F(WiresTest, ConnectivityRunsOnlyThroughJunctionEndsAtEqualPoints) {
    WireList list = CreateWireList(nullptr, 0);
    WireHandle a = MakeWire({P(0, 0), P(10, 0)}, kWireEndFree, kWireEndJunction);
    WireHandle b = MakeWire({P(10, 0), P(10, 10)}, kWireEndJunction, kWireEndJunction);
    WireHandle c = MakeWire({P(10, 0), P(20, 0)}, kWireEndJunction, kWireEndFree);
    // Touching b's far end only through a pin entry: a separate piece.
    WireHandle d = MakeWire({P(10, 10), P(10, 20)}, 0, kWireEndFree);
    // Pushed in this order, a ends up first in the list.
    for (WireHandle w : {d, c, b, a}) LLPush(list, w);
    // With no start wire given, the search reaches a, b and c through their junction ends at
    // (10,0), and d is left over. The marks stay set afterwards, so a caller can read from them
    // which wires form the piece.
    EXPECT_TRUE(IsWireListFragmented(list, nullptr));
    for (WireHandle w : {a, b, c}) EXPECT_TRUE((*w)->flags & kWireFlagMarked);
    EXPECT_FALSE((*d)->flags & kWireFlagMarked);
    EXPECT_TRUE(IsWireListFragmented(list, d));
    EXPECT_TRUE((*d)->flags & kWireFlagMarked);
    // The second call started from d and cleared the marks of the first, so marks from two
    // searches do not mix.
    EXPECT_FALSE((*a)->flags & kWireFlagMarked);
    (*d)->end0 = kWireEndJunction;
    // Now both ends at (10,10) are junctions, which links d to b and makes one piece.
    EXPECT_FALSE(IsWireListFragmented(list, nullptr));
    EXPECT_FALSE(IsWireListFragmented(nullptr, nullptr));
    DestroyWireList(list);
}

// Both wires pass through (10,0), so the answer shows which one wins. Slop -1 asks for the exact
// test, where the later wire in the list wins; slop 0 stops at the first.
TEST_F(WiresTest, ExactHitsOfAListGiveTheLastWireOtherSlopsTheFirst) {
    WireList list = CreateWireList(nullptr, 0);
    WireHandle first = MakeWire({P(0, 0), P(20, 0)});
    WireHandle last = MakeWire({P(10, 0), P(10, 20)});
    LLPush(list, last);
    LLPush(list, first);
    // The start value -2 is neither a segment index nor the -1 of a miss, so it shows that the
    // call writes the result.
    int32_t segment = -2;
    EXPECT_EQ(HitTestWireList(list, P(10, 0), -1, false, &segment, nullptr), last);
    EXPECT_EQ(segment, 0);
    EXPECT_EQ(HitTestWireList(list, P(10, 0), 0, false, &segment, nullptr), first);
    EXPECT_EQ(HitTestWireList(list, P(15, 3), 0, false, &segment, nullptr), nullptr);
    EXPECT_EQ(segment, -1);
    Point hit;
    // The point is 3 units off the line, just within the slop. The reported hit is the place on
    // the wire, not the point asked for.
    EXPECT_EQ(HitTestWireList(list, P(15, 3), 3, false, &segment, &hit), first);
    EXPECT_EQ(PointsText({hit}), "(15,0)");
    DestroyWireList(list);
}

TEST_F(WiresTest, HitsOfSlantedSegments) {
    WireHandle wire = MakeWire({P(0, 0), P(20, 20), P(40, 30)});
    EXPECT_EQ(HitTestWire(wire, P(10, 10), 0, nullptr, false), 0);
    EXPECT_EQ(HitTestWire(wire, P(10, 11), 0, nullptr, false), -1);
    EXPECT_EQ(HitTestWire(wire, P(10, 11), 2, nullptr, false), 0);
    // With the last argument set, a slanted segment is not hit even by a point that lies right on
    // it.
    EXPECT_EQ(HitTestWire(wire, P(10, 10), 0, nullptr, true), -1);
    Point hit;
    // Segment 1 falls 10 units over 20, so at h 30 it is at v 20 + 10 * 10 / 20 = 25. The point at
    // 26 is one unit away, and the hit keeps h and takes the line's v.
    EXPECT_EQ(HitTestWire(wire, P(30, 26), 1, &hit, false), 1);
    EXPECT_EQ(PointsText({hit}), "(30,25)");
    // A null segment is hit only by the exact test.
    WireHandle dot = MakeWire({P(5, 5), P(5, 5)});
    EXPECT_EQ(HitTestWire(dot, P(5, 5), 0, nullptr, false), -1);
    EXPECT_EQ(HitTestWire(dot, P(5, 5), -1, nullptr, false), 0);
    DestroyWire(dot);
    DestroyWire(wire);
}

// The corner at the pin entry stays and the free end moves to the right: by 9 units with no
// drawing and 0 as the last argument, by 12 with the drawing and 1.
TEST_F(WiresTest, NullWiresGetALength) {
    WireHandle wire = MakeWire({P(30, 30), P(30, 30)}, 0, kWireEndFree);
    FixNullWire(nullptr, wire, nullptr, 0);
    EXPECT_EQ(PointsText(Corners(wire)), "(30,30) (39,30)");
    // The wire is set back to no length, as the first call has already stretched it.
    SetWireCorner(wire, 1, P(30, 30));
    FixNullWire(drawing, wire, nullptr, 1);
    EXPECT_EQ(PointsText(Corners(wire)), "(30,30) (42,30)");
    DestroyWire(wire);
}

TEST_F(WiresTest, ASnippedStubAtAPinGetsALength) {
    SymbolRecord* part = driver->AddSymbol(5);
    SignalHandle signal = CreateSignal(drawing->signalList);
    // The entry number of the pin goes into the wire's end0, which is how a wire end refers to its
    // pin.
    const int32_t pin = AddPinToSignal(signal, part, 0);
    LLPush((*signal)->wires, MakeWire({P(30, 30), P(30, 30)}, uint16_t(pin), kWireEndJunction));
    Rect area;
    // The area starts empty, so what it holds afterwards is just the stretched wire, with the
    // right and bottom edges one past (42,30).
    VXSetEmptyRect(&area);
    EXPECT_TRUE(FixSnippedSignal(drawing, signal, &area));
    EXPECT_EQ(DumpRect(area), "(30,30)-(43,31)");
    EXPECT_EQ(PointsText(Corners(FirstWire((*signal)->wires))), "(30,30) (42,30)");
    EXPECT_EQ((*FirstWire((*signal)->wires))->end1, kWireEndFree);
    // The stub now has a length and a free end, so a second pass finds nothing to do.
    EXPECT_FALSE(FixSnippedSignal(drawing, signal, &area));
}

TEST_F(WiresTest, HighlightsAreRecordedRestoredAndCleared) {
    SignalHandle signal = Draw({P(0, 0), P(10, 0)});
    Draw({P(30, 0), P(40, 0)});
    WireHandle wire = FirstWire((*signal)->wires);
    (*wire)->flags |= kWireFlagSelected;
    SignalHandle owner = nullptr;
    EXPECT_EQ(GetSelectedSignalWire(drawing, &owner), wire);
    EXPECT_EQ(owner, signal);
    // The recording has to come before the clearing, which wipes the selected flags that the
    // restore brings back.
    RecordWireListHilites((*signal)->wires);
    Rect area;
    VXSetEmptyRect(&area);
    ClearSignalHilite(drawing, &area);
    EXPECT_EQ(DumpRect(area), "(0,0)-(11,1)");
    EXPECT_EQ(GetHiliteWire((*signal)->wires), nullptr);
    RestoreWireListHilites((*signal)->wires);
    // The restore gets just the wire list and not the drawing, so the drawing is told of the
    // selection separately.
    NoteSheetItemSelected(drawing, SheetItemKind::kSignal, signal);
    EXPECT_EQ(GetHiliteWire((*signal)->wires), wire);
    (*FirstWire((*SignalAt(0))->wires))->flags |= kWireFlagSelected;
    NoteSheetItemSelected(drawing, SheetItemKind::kSignal, SignalAt(0));
    // Wires of two signals are selected now, and the call gives a wire only when the choice is
    // clear.
    EXPECT_EQ(GetSelectedSignalWire(drawing, &owner), nullptr);
}

TEST_F(WiresTest, DrawingPicksPenAndColourByTheWire) {
    // Static storage lets the hook's lambda reach the vector without a capture, so it has to be
    // emptied by hand.
    static std::vector<int16_t> colours;
    colours.clear();
    SheetColorHooks hooks;
    hooks.setForeColor = [](int16_t index) { colours.push_back(index); };
    SetSheetColorHooks(hooks);
    // The result is -1 for buss wires and 0 for plain ones. With 0 as the second argument the
    // flags choose the colour: 4 for a buss, 7 for a selected wire, 3 for a plain one. The values
    // 1 and 2 force 7 and 5 whatever the flags say.
    EXPECT_EQ(PrepDrawSegs(kWireFlagBuss, 0), -1);
    EXPECT_EQ(PrepDrawSegs(kWireFlagBuss | kWireFlagSelected, 0), -1);
    EXPECT_EQ(PrepDrawSegs(0, 0), 0);
    EXPECT_EQ(PrepDrawSegs(0, 1), 0);
    EXPECT_EQ(PrepDrawSegs(0, 2), 0);
    EXPECT_EQ(colours, (std::vector<int16_t>{4, 7, 3, 7, 5}));
    colours.clear();
    Canvas canvas(64, 64);
    VXGrafStateScope scope(canvas.state());
    WireList list = CreateWireList(nullptr, 0);
    LLPush(list, MakeWire({P(10, 40), P(50, 40)}));
    LLPush(list, MakeWire({P(10, 10), P(50, 10)}, kWireEndFree, kWireEndFree, kWireFlagSelected));
    DrawWireList(list, nullptr, true);
    // The pen is set from the first wire (selected), then each wire takes its own colour.
    EXPECT_EQ(colours, (std::vector<int16_t>{7, 7, 3}));
    const auto ink = canvas.Ink();
    EXPECT_EQ(ink[0], 10);
    EXPECT_EQ(ink[1], 10);
    // The lower wire lies at v 40 and the edge is exclusive, so 41 shows that the second wire was
    // drawn too.
    EXPECT_EQ(ink[3], 41);
    DestroyWireList(list);
}

}  // namespace
}  // namespace plexa::test
