// A circle or an ellipse cut in its own frame, in which it is the circle of
// radius r about the origin: the edges' vertices go into the frame, the
// circle's formulas run there with the centre (0, 0), and each crossing comes
// back into the drawing for the edge's box. Two edges at a time (see
// EdgePair), shared by the circle and the ellipse clippers.
#ifndef KAGEO_CLIP_FRAME_CROSSINGS_H_
#define KAGEO_CLIP_FRAME_CROSSINGS_H_

#include <cmath>

#include "clip/circle_clip.h"
#include "common/angles.h"
#include "region/inside_test_terms.h"
#include "region/lanes.h"

namespace kageo {

// Appends the angle of the crossing q, in the frame, when it lies on the arc:
// atan2(q.y, q.x) in degrees from 0 to 360. The centre has no angle.
inline void RecordFrameAngle(const ArcBounds& arc, Point q, ArcCuts& cuts) {
  if (q.x == 0.0 && q.y == 0.0)
    return;
  double a = (std::atan2(q.y, q.x) * 180.0) / Pi();
  if (a < 0.0)
    a = a + 360.0;
  if (!IsOnArc(a, arc.startAngle, arc.endAngle))
    return;
  cuts.Append(a);
}

// Which of the lanes that are not vertical hold steep lines.
enum class SteepLanes { None, All, Some };

// a and b exchanged in the lanes of the mask, bit for bit.
inline void SwapWhere(M2 mask, F2& a, F2& b) {
  F2 t = And(Xor(a, b), mask);
  a = Xor(a, t);
  b = Xor(b, t);
}

// The crossings with the lines through both edges, in the frame, as
// CrossCircleWithLine finds them for the centre (0, 0): the same operations
// on the same values in the same order, zero terms included (they decide the
// signs of zeros), with the solved coordinate v being x for a flat line and
// y for a steep one (the coordinates of a steep lane exchanged on the way in
// and out), written out for each kind of pair so that a pair of one form
// pays for no choosing. The lanes of a vertical line take its own formula.
struct FrameCrossingLanes {
  F2 x1;
  F2 y1;
  F2 x2;
  F2 y2;
  M2 crosses;  // the lanes where the line meets the circle
};

template <bool withVertical, SteepLanes steepLanes>
inline FrameCrossingLanes CrossCircleInFrame(
    F2 fromU, F2 fromW, F2 toU, F2 toW, F2 rSquared, M2 vertical, M2 steep) {
  const F2 zero = Splat(0.0);
  // The solved coordinate v and the other one, o, of each vertex.
  F2 fromV = fromU;
  F2 toV = toU;
  F2 fromO = fromW;
  F2 toO = toW;
  if constexpr (steepLanes == SteepLanes::All) {
    fromV = fromW;
    toV = toW;
    fromO = fromU;
    toO = toU;
  } else if constexpr (steepLanes == SteepLanes::Some) {
    SwapWhere(steep, fromV, fromO);
    SwapWhere(steep, toV, toO);
  }
  F2 m = Div(Sub(fromO, toO), Sub(fromV, toV));
  F2 b = Sub(fromO, Mul(m, fromV));
  F2 a = Add(Splat(1.0), Mul(m, m));
  F2 p = Div(Sub(Sub(Mul(m, b), zero), Mul(m, zero)), a);
  F2 q = Div(Sub(Sub(Add(Add(Mul(zero, zero), Mul(b, b)), Mul(zero, zero)), rSquared),
                 Mul(Mul(Splat(2.0), b), zero)),
             a);
  F2 pp = Mul(p, p);
  FrameCrossingLanes c;
  c.crosses = LessOrEqual(q, pp);
  F2 d;
  if constexpr (withVertical) {
    // -x·x - cx·cx + r·r + 2·x·cx at x = fromU.
    F2 minusU = Xor(fromU, Splat(-0.0));
    d = Add(Add(Sub(Mul(minusU, fromU), Mul(zero, zero)), rSquared),
            Mul(Mul(Splat(2.0), fromU), zero));
    c.crosses = Select(vertical, LessOrEqual(zero, d), c.crosses);
  }
  if (LaneBits(c.crosses) == 0)
    return c;
  F2 s = Sqrt(Sub(pp, q));
  F2 minusP = Xor(p, Splat(-0.0));  // -p: the sign alone changes, as negation does
  F2 v1 = Add(minusP, s);
  F2 v2 = Sub(minusP, s);
  F2 o1 = Add(Mul(m, v1), b);
  F2 o2 = Add(Mul(m, v2), b);
  if constexpr (steepLanes == SteepLanes::All) {
    c.x1 = o1;
    c.y1 = v1;
    c.x2 = o2;
    c.y2 = v2;
  } else {
    c.x1 = v1;
    c.y1 = o1;
    c.x2 = v2;
    c.y2 = o2;
    if constexpr (steepLanes == SteepLanes::Some) {
      SwapWhere(steep, c.x1, c.y1);
      SwapWhere(steep, c.x2, c.y2);
    }
  }
  if constexpr (withVertical) {
    F2 root = Sqrt(d);
    c.y1 = Select(vertical, Add(zero, root), c.y1);
    c.y2 = Select(vertical, Sub(zero, root), c.y2);
    c.x1 = Select(vertical, fromU, c.x1);
    c.x2 = Select(vertical, fromU, c.x2);
  }
  return c;
}

// CrossCircleInFrame for the kind of pair the masks give.
template <bool withVertical>
inline FrameCrossingLanes CrossCircleInFrameOf(F2 fromU,
                                               F2 fromW,
                                               F2 toU,
                                               F2 toW,
                                               F2 rSquared,
                                               M2 vertical,
                                               M2 steep,
                                               int steepBits,
                                               int nonVerticalBits) {
  if (steepBits == 0)
    return CrossCircleInFrame<withVertical, SteepLanes::None>(fromU, fromW, toU, toW, rSquared,
                                                              vertical, steep);
  if (steepBits == nonVerticalBits)
    return CrossCircleInFrame<withVertical, SteepLanes::All>(fromU, fromW, toU, toW, rSquared,
                                                             vertical, steep);
  return CrossCircleInFrame<withVertical, SteepLanes::Some>(fromU, fromW, toU, toW, rSquared,
                                                            vertical, steep);
}

// Appends the angles of the crossings of the circle of this radius about
// the origin of the frame with the lines through the edges of the pair in
// `lanes` (bit k for lane k): each crossing found in the frame whose point in
// the drawing lies strictly within its edge's box widened by the tolerance,
// and on the arc. The frame gives, lane by lane, ToFrame(x, y, u, w) and
// ToDrawing(u, w, x, y), the same operations as its scalar ones.
template <typename Frame>
inline void CollectPairCutsInFrame(const EdgePair& pair,
                                   int lanes,
                                   const Frame& frame,
                                   F2 rSquared,
                                   const ArcBounds& arc,
                                   ArcCuts& cuts) {
  F2 fromU;
  F2 fromW;
  F2 toU;
  F2 toW;
  frame.ToFrame(Load(pair.fromX), Load(pair.fromY), fromU, fromW);
  frame.ToFrame(Load(pair.toX), Load(pair.toY), toU, toW);
  // Vertical in the frame when the u of both ends are equal; else steep when
  // |Δu| < |Δw|.
  M2 vertical = Equal(fromU, toU);
  M2 steep = AndNot(Less(Abs(Sub(fromU, toU)), Abs(Sub(fromW, toW))), vertical);
  const int verticalLanes = LaneBits(vertical);
  const int steepLanes = LaneBits(steep);
  const int nonVerticalLanes = 3 & ~verticalLanes;
  FrameCrossingLanes c =
      verticalLanes == 0 ? CrossCircleInFrameOf<false>(fromU, fromW, toU, toW, rSquared, vertical,
                                                       steep, steepLanes, nonVerticalLanes)
                         : CrossCircleInFrameOf<true>(fromU, fromW, toU, toW, rSquared, vertical,
                                                      steep, steepLanes, nonVerticalLanes);
  int crosses = LaneBits(c.crosses) & lanes;
  if (crosses == 0)
    return;
  // Within the edge's box widened by the tolerance, strictly, in the drawing.
  const BoxLanes& box = pair.cutBox;
  F2 xLo = Load(box.xLo);
  F2 xHi = Load(box.xHi);
  F2 yLo = Load(box.yLo);
  F2 yHi = Load(box.yHi);
  auto within = [&](F2 u, F2 w) {
    F2 x;
    F2 y;
    frame.ToDrawing(u, w, x, y);
    return LaneBits(And(And(Less(xLo, x), Less(x, xHi)), And(Less(yLo, y), Less(y, yHi)))) &
           crosses;
  };
  int first = within(c.x1, c.y1);
  int second = within(c.x2, c.y2);
  if ((first | second) == 0)
    return;
  for (int lane = 0; lane < 2; ++lane) {
    if (first & (1 << lane))
      RecordFrameAngle(arc, {Lane(c.x1, lane), Lane(c.y1, lane)}, cuts);
    if (second & (1 << lane))
      RecordFrameAngle(arc, {Lane(c.x2, lane), Lane(c.y2, lane)}, cuts);
  }
}

}  // namespace kageo

#endif  // KAGEO_CLIP_FRAME_CROSSINGS_H_
