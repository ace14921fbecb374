// Bars: the 2-node and the 3-node bar on xi in [-1, 1]. They are also the
// edge evaluators of every 2D and 3D routine.
#include "elements/protocol.hpp"

namespace zunvek::elements {
namespace {

// 1-point rule, then the 2-point Gauss rule.
constexpr Point<1> kBar2Points[] = {
    {{0.0}, 2.0},
    {{-0.5773502691896258}, 1.0},
    {{0.5773502691896258}, 1.0},
};

// As kBar2Points, then the 3-point Gauss rule held to 15 digits (not sqrt(0.6),
// 5/9 and 8/9 to full precision).
constexpr Point<1> kBar3Points[] = {
    {{0.0}, 2.0},
    {{-0.5773502691896258}, 1.0},
    {{0.5773502691896258}, 1.0},
    {{-0.774596669241483}, 0.555555555555556},
    {{0.0}, 0.888888888888889},
    {{0.774596669241483}, 0.555555555555556},
};

}  // namespace
}  // namespace zunvek::elements

using namespace zunvek;
using namespace zunvek::elements;

extern "C" int ebba2(ZUNVEK_ELEMENT_ARGS) noexcept {
  const Call c = ZUNVEK_CALL;
  if (!look_up_point(kBar2Points, PointRange::kReported, c)) return kAbort;
  switch (*iopt) {
    case EBOPT_SHAPE: {
      const double x = xi[0];
      c.at(1, 1) = (1.0 - x) * 0.5;
      c.at(1, 2) = (x + 1.0) * 0.5;
      return kDone;
    }
    case EBOPT_DERIV:
      c.at(1, 1) = -0.5;
      c.at(1, 2) = 0.5;
      return kDone;
    case EBOPT_NODES:
      c.at(1, 1) = -1.0;
      c.at(1, 2) = 1.0;
      return kDone;
    default:
      return reject_option(iopt, kInvalidNumberOfOption, errctx);
  }
}

extern "C" int ebba3(ZUNVEK_ELEMENT_ARGS) noexcept {
  const Call c = ZUNVEK_CALL;
  if (!look_up_point(kBar3Points, PointRange::kReported, c)) return kAbort;
  switch (*iopt) {
    case EBOPT_SHAPE: {
      const double x = xi[0];
      c.at(1, 1) = (x - 1.0) * (0.5 * x);
      c.at(1, 2) = 0.5 * x * (x + 1.0);
      c.at(1, 3) = 1.0 - x * x;
      return kDone;
    }
    case EBOPT_DERIV: {
      const double x = xi[0];
      c.at(1, 1) = x - 0.5;
      c.at(1, 2) = 0.5 + x;
      c.at(1, 3) = -2.0 * x;
      return kDone;
    }
    case EBOPT_NODES:
      c.at(1, 1) = -1.0;
      c.at(1, 2) = 1.0;
      c.at(1, 3) = 0.0;
      return kDone;
    case EBOPT_LOWER: {
      // The linear values land consecutively, whatever ldres is.
      int element = 0;
      int at_xi = 0;
      return sibling_shape(ebba2, &element, &at_xi, c);
    }
    default:
      return reject_option(iopt, kInvalidNumberOfOption, errctx);
  }
}
