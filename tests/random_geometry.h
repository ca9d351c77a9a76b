// Random geometry for tests that compare a rearranged computation with its
// rule bit for bit.
#ifndef KAGEO_TESTS_RANDOM_GEOMETRY_H_
#define KAGEO_TESTS_RANDOM_GEOMETRY_H_

#include <cmath>
#include <cstdint>
#include <iterator>
#include <limits>
#include <random>
#include <vector>

#include "region/erase_region.h"
#include "test_regions.h"

namespace kageo::testing {

// Coordinates that make the kernel's cases meet: shared values (vertical and
// coinciding lines, points on corners), signed zeros, values near each other
// and near the tolerance, huge, tiny and non-finite values.
class Coordinates {
 public:
  explicit Coordinates(std::uint32_t seed) : random_(seed) {}

  double Next() {
    const double inf = std::numeric_limits<double>::infinity();
    static const double kSpecial[] = {0.0,     -0.0,     10.0,    5.0,       -5.0, 1e308,
                                      -1e308,  4.9e-324, 1e-300,  inf,       -inf, std::nan(""),
                                      0.00032, -0.0002,  9.99999, 10.0000001};
    std::uniform_int_distribution<int> kind(0, 9);
    switch (kind(random_)) {
      case 0:
      case 1:
        return Pick(used_);
      case 2: {
        double v = Pick(used_);
        std::uniform_int_distribution<int> steps(-3, 3);
        for (int i = steps(random_); i != 0; i += i > 0 ? -1 : 1)
          v = std::nextafter(v, i > 0 ? inf : -inf);
        return Keep(v);
      }
      case 3:
        return Keep(kSpecial[std::uniform_int_distribution<std::size_t>(
            0, std::size(kSpecial) - 1)(random_)]);
      case 4:
        return Keep(std::uniform_int_distribution<int>(-2, 12)(random_) * 0.5);
      case 5: {
        double v = Pick(used_);
        double e = 0.00032 * std::uniform_real_distribution<double>(0.0, 2.0)(random_);
        return Keep(std::uniform_int_distribution<int>(0, 1)(random_) ? v + e : v - e);
      }
      default:
        return Keep(std::uniform_real_distribution<double>(-20.0, 20.0)(random_));
    }
  }

  Point NextPoint() {
    double x = Next();
    return {x, Next()};
  }

  void Reset() { used_.clear(); }
  std::mt19937& random() { return random_; }

 private:
  double Pick(const std::vector<double>& pool) {
    if (pool.empty())
      return Keep(std::uniform_real_distribution<double>(-20.0, 20.0)(random_));
    return pool[std::uniform_int_distribution<std::size_t>(0, pool.size() - 1)(random_)];
  }
  double Keep(double v) {
    used_.push_back(v);
    return v;
  }

  std::mt19937 random_;
  std::vector<double> used_;
};

// A region of 3 to 9 corners drawn from the coordinates, with one of a few
// tolerances and set-up's reference points or made-up ones.
inline EraseRegion RandomRegion(Coordinates& coordinates) {
  std::mt19937& random = coordinates.random();
  coordinates.Reset();
  int n = std::uniform_int_distribution<int>(3, kMaxVertices)(random);
  std::vector<Point> corners;
  for (int i = 0; i < n; ++i) corners.push_back(coordinates.NextPoint());
  const double tolerances[] = {0.00032, 0.0032, 0.000032, 0.75, 1e-300, 0.0};
  double tolerance =
      tolerances[std::uniform_int_distribution<std::size_t>(0, std::size(tolerances) - 1)(random)];
  Point references[3];
  for (Point& r : references) r = coordinates.NextPoint();
  return HandMadeRegion(corners, tolerance, references);
}

// A region of 11 to 99 corners as set-up makes them, at a scale from 1e-300
// to 1e300: corners anywhere in a box of 20 by 20 scale right of and above
// the reference points, and corners that meet the inside test's rays at
// their worst for a bound on them: on the line from a reference point
// through an earlier corner (edges all but parallel to the rays from it),
// a step or two from an earlier corner (degenerate edges), sharing its x or
// y (vertical and horizontal edges), or, now and then, huge or not finite.
// The reference points are set-up's (at the scale) or, one region in six,
// anywhere.
struct ManyCornerRegion {
  std::vector<Point> corners;
  Point references[3];
  double scale;
  EraseRegion region;
};

inline ManyCornerRegion RandomManyCornerRegion(Coordinates& coordinates) {
  std::mt19937& random = coordinates.random();
  coordinates.Reset();
  auto pick = [&](std::size_t n) {
    return std::uniform_int_distribution<std::size_t>(0, n - 1)(random);
  };
  auto real = [&](double lo, double hi) {
    return std::uniform_real_distribution<double>(lo, hi)(random);
  };
  const double kScales[] = {1e-300, 1e-150, 1e-6, 1.0, 1.0, 3.0, 1e6, 1e150, 1e300};
  ManyCornerRegion made;
  made.scale = kScales[pick(std::size(kScales))];
  const double s = made.scale;
  for (int r = 0; r < 3; ++r) made.references[r] = {-kReferenceLeft[r] * s, -kReferenceBelow * s};
  int n = std::uniform_int_distribution<int>(11, kMaxManyVertices)(random);
  std::vector<Point>& corners = made.corners;
  const double inf = std::numeric_limits<double>::infinity();
  while (static_cast<int>(corners.size()) < n) {
    const Point last = corners.empty() ? Point{10.0 * s, 10.0 * s} : corners[pick(corners.size())];
    const Point& r = made.references[pick(3)];
    switch (corners.empty() ? 0 : pick(8)) {
      case 0:
      case 1:
        corners.push_back({real(0.0, 20.0) * s, real(0.0, 20.0) * s});
        break;
      case 2:
      case 3: {
        double k = real(0.5, 1.5);
        corners.push_back({r.x + (last.x - r.x) * k, r.y + (last.y - r.y) * k});
        break;
      }
      case 4: {
        Point p = last;
        for (int i = std::uniform_int_distribution<int>(-2, 2)(random); i != 0; i += i > 0 ? -1 : 1)
          p.x = std::nextafter(p.x, i > 0 ? inf : -inf);
        corners.push_back(p);
        break;
      }
      case 5:
        corners.push_back({last.x, real(0.0, 20.0) * s});
        break;
      case 6:
        corners.push_back({real(0.0, 20.0) * s, last.y});
        break;
      default:
        corners.push_back(pick(20) == 0 ? coordinates.NextPoint()
                                        : Point{real(0.0, 20.0) * s, real(0.0, 20.0) * s});
    }
  }
  if (pick(6) == 0) {
    for (Point& reference : made.references) reference = coordinates.NextPoint();
  }
  const double tolerances[] = {0.00032 * s, 0.0032 * s, 0.75 * s, 1e-300, 0.0};
  made.region = HandMadeRegion(corners, tolerances[pick(std::size(tolerances))], made.references);
  return made;
}

// A query point for a region of RandomManyCornerRegion: mostly on or a step
// or two off the line from a reference point through a corner or through
// the corner of an edge's count box that bounds the directions in which the
// reference point sees the box (where the ray runs along an edge or grazes
// the box), else anywhere about the region, far beyond it, or not finite.
inline Point RandomRayQuery(Coordinates& coordinates, const ManyCornerRegion& made) {
  std::mt19937& random = coordinates.random();
  auto pick = [&](std::size_t n) {
    return std::uniform_int_distribution<std::size_t>(0, n - 1)(random);
  };
  const double inf = std::numeric_limits<double>::infinity();
  const double s = made.scale;
  const Point& r = made.references[pick(3)];
  const Point& corner = made.corners[pick(made.corners.size())];
  Point p;
  const WidenedBox& box = made.region.edges[pick(made.region.edges.size())].countBox;
  const Point boxCorner = pick(2) == 0 ? Point{box.x.hi, box.y.lo} : Point{box.x.lo, box.y.hi};
  switch (pick(7)) {
    case 0:
    case 1: {
      double k = std::uniform_real_distribution<double>(0.2, 3.0)(random);
      p = {r.x + (corner.x - r.x) * k, r.y + (corner.y - r.y) * k};
      break;
    }
    case 2: {
      double k = std::uniform_real_distribution<double>(0.2, 3.0)(random);
      p = {r.x + (boxCorner.x - r.x) * k, r.y + (boxCorner.y - r.y) * k};
      break;
    }
    case 3:
      p = {std::uniform_real_distribution<double>(-2.0, 22.0)(random) * s,
           std::uniform_real_distribution<double>(-2.0, 22.0)(random) * s};
      break;
    case 4:
      p = {corner.x * std::uniform_real_distribution<double>(1.0, 1e12)(random),
           corner.y * std::uniform_real_distribution<double>(1.0, 1e12)(random)};
      break;
    default:
      p = pick(2) == 0 ? corner : coordinates.NextPoint();
  }
  for (int i = std::uniform_int_distribution<int>(-2, 2)(random); i != 0; i += i > 0 ? -1 : 1)
    p.y = std::nextafter(p.y, i > 0 ? inf : -inf);
  return p;
}

}  // namespace kageo::testing

#endif  // KAGEO_TESTS_RANDOM_GEOMETRY_H_
