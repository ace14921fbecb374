/*
 * Evaluates an element type at a single natural point by calling its routine once for the shape
 * functions and once for their natural derivatives, each call writing straight into the array
 * sized for it.
 */
#include "point_functions.hpp"

#include <string>

namespace shell {

PointFunctions point_functions(const host_common::ElementType &type, double r, double s) {
  PointFunctions p;
  p.r = r;
  p.s = s;
  p.shp.assign(static_cast<std::size_t>(type.nodes), 0.0);
  p.dnat.assign(2 * static_cast<std::size_t>(type.nodes), 0.0);
  for (int option : {EBOPT_SHAPE, EBOPT_DERIV}) {
    double xi[3] = {r, s, 0.0}, wgt = 0.0;
    // The leading dimension follows dnat's (2, nodes) layout for derivatives.
    int iopt = option, iface = 0, ncol = type.nodes, ldres = option == EBOPT_SHAPE ? 1 : 2,
        ipt = 0;
    double *res = option == EBOPT_SHAPE ? p.shp.data() : p.dnat.data();
    if (type.routine(&iopt, &iface, &ncol, &ldres, &ipt, xi, &wgt, res, nullptr) != ZUNVEK_DONE)
      throw host_common::LibraryError{std::string(type.name) + " option " +
                                          std::to_string(option) + " aborted"};
  }
  return p;
}

}  // namespace shell
