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

}  // namespace kageo::testing

#endif  // KAGEO_TESTS_RANDOM_GEOMETRY_H_
