// A sum of amounts that does not depend on the order they are added in: the
// reals are kept exactly in partial sums (Shewchuk's method) and rounded once
// when read, which is what the query engine's sum() gives. A window that
// groups rows in code with it shows the very figures a grouped read gave.
#pragma once

#include <cmath>
#include <utility>
#include <vector>

namespace text {

class ExactSum {
 public:
  void add(double x) {
    std::size_t used = 0;
    for (double y : partials_) {
      if (std::fabs(x) < std::fabs(y)) std::swap(x, y);
      const double high = x + y;
      const double low = y - (high - x);
      if (low != 0.0) partials_[used++] = low;
      x = high;
    }
    partials_.resize(used);
    partials_.push_back(x);
  }

  // The exact sum rounded once; 0 when nothing was added.
  double value() const {
    if (partials_.empty()) return 0.0;
    std::size_t n = partials_.size();
    double high = partials_[--n];
    double low = 0.0;
    while (n > 0) {
      const double x = high;
      const double y = partials_[--n];
      high = x + y;
      low = y - (high - x);
      if (low != 0.0) break;
    }
    if (n > 0 && ((low < 0 && partials_[n - 1] < 0) || (low > 0 && partials_[n - 1] > 0))) {
      const double y = low * 2;
      const double x = high + y;
      if (y == x - high) high = x;
    }
    return high;
  }

 private:
  std::vector<double> partials_;
};

}  // namespace text
