// The time of a frame at a check's start, which sizes its loops
// (CheckContext::Sized).
#pragma once
#include <algorithm>
#include <limits>

namespace ffglhost {

// The time of a frame at a check's start: the quicker of its first two, as
// the first often compiles programs and makes targets.
class StartFrameTime {
 public:
  // Adds a frame's time; true when it was the second.
  bool Add(double milliseconds) {
    fastest_ = std::min(fastest_, milliseconds);
    return ++frames_ == 2;
  }
  double Milliseconds() const { return fastest_; }

 private:
  double fastest_ = std::numeric_limits<double>::infinity();
  int frames_ = 0;
};

}  // namespace ffglhost
