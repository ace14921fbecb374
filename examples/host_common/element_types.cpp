/*
 * Builds a fixed table of element types from the library's catalogue and answers questions about
 * them by calling their routines. The table is made on first use and then shared, so pointers into
 * it last as long as the program. Node positions, faces, integration points and function values
 * are fetched anew at each request, with the option argument selecting what a routine returns. A
 * call the library reports as failed surfaces as a LibraryError. Interior queries use face 0,
 * while faces count from 1.
 */
#include "element_types.hpp"

#include <string>

namespace host_common {
namespace {

// With a count of 0 the loop in rule_points runs no times, so a face kind the type lacks yields an
// empty list.
constexpr Rule kNoRule{0, 0, ""};

// The error handler of every call: keeps the message and aborts the call,
// so that the status tells the host and the message is at hand.
struct Recorded {
  std::string text;
  int value = 0;
};

int record_and_abort(zunvek_error_handler *self, int *value, const char *text,
                     int length) {
  auto *recorded = static_cast<Recorded *>(self->user);
  // The length comes separately, so the text is copied by count and needs no terminating zero.
  recorded->text.assign(text, static_cast<std::size_t>(length));
  recorded->value = *value;
  return 1;
}

// One call of an element routine; a reported error becomes a LibraryError.
void call(const char *name, ElementRoutine routine, int option, int iface,
          int ncol, int ldres, int point, double *xi, double *wgt, double *res) {
  Recorded recorded;
  zunvek_error_handler handler{record_and_abort, &recorded};
  // The routine takes its arguments by pointer and may write to them. What it leaves in this copy
  // is dropped, so topology, which needs the returned row length, calls the routine directly.
  int ipt = point;
  if (routine(&option, &iface, &ncol, &ldres, &ipt, xi, wgt, res, &handler) !=
      ZUNVEK_DONE)
    throw LibraryError{std::string(name) + " option " + std::to_string(option) +
                       " face " + std::to_string(iface) + " point " +
                       std::to_string(point) + ": " +
                       (recorded.text.empty() ? "aborted"
                                              : "\"" + recorded.text + "\" (value " +
                                                    std::to_string(recorded.value) + ")")};
}

// The catalogue's entry of a routine with what the host adds: its label,
// its shape and the rules on the faces of a solid.
ElementType with_catalogue(const char *name, const char *label, Shape shape,
                           Rule triangle_faces, Rule quadrilateral_faces) {
  const zunvek::catalogue::Element &e = zunvek::catalogue::entry(name);
  // The corner count is the node count of the type's linear element, and a type that is its own
  // linear element has order 1. The result of find is used unchecked, so the linear routine must
  // be in the catalogue too.
  const int corners = zunvek::catalogue::find(e.linear)->nodes;
  const int order = e.linear == e.routine ? 1 : 2;
  return {e.name, label,   e.routine, e.linear, shape,          e.dim,
          e.nodes, corners, order,     e.rule,   triangle_faces, quadrilateral_faces};
}

}  // namespace

const std::array<ElementType, 13> &element_types() {
  // A face is integrated with the rule of the surface element of its order.
  static const Rule triangle3 = zunvek::catalogue::entry("ebtr3").rule;
  static const Rule triangle6 = zunvek::catalogue::entry("ebtr6").rule;
  static const Rule quad4 = zunvek::catalogue::entry("ebqu4").rule;
  static const Rule quad8 = zunvek::catalogue::entry("ebqu8").rule;
  // The face rules above must be initialised before this table, which copies them into its
  // entries.
  static const std::array<ElementType, 13> types = {{
      with_catalogue("ebhe8", "8-node hexahedron", Shape::hexahedron, kNoRule, quad4),
      with_catalogue("ebhe20", "20-node hexahedron", Shape::hexahedron, kNoRule, quad8),
      with_catalogue("ebte4", "4-node tetrahedron", Shape::tetrahedron, triangle3, kNoRule),
      with_catalogue("ebte10", "10-node tetrahedron", Shape::tetrahedron, triangle6, kNoRule),
      with_catalogue("ebwe6", "6-node wedge", Shape::wedge, triangle3, quad4),
      with_catalogue("ebwe15", "15-node wedge", Shape::wedge, triangle6, quad8),
      with_catalogue("ebpy5", "5-node pyramid", Shape::pyramid, triangle3, quad4),
      with_catalogue("ebpy13", "13-node pyramid", Shape::pyramid, triangle6, quad8),
      with_catalogue("ebtr3", "3-node triangle", Shape::triangle, kNoRule, kNoRule),
      with_catalogue("ebtr6", "6-node triangle", Shape::triangle, kNoRule, kNoRule),
      with_catalogue("ebqu4", "4-node quadrilateral", Shape::quadrilateral, kNoRule, kNoRule),
      with_catalogue("ebqu8", "8-node quadrilateral", Shape::quadrilateral, kNoRule, kNoRule),
      with_catalogue("ebqu9", "9-node quadrilateral", Shape::quadrilateral, kNoRule, kNoRule),
  }};
  return types;
}

// Compares names exactly, one type after another; an unknown name gives a null pointer, which the
// caller must test for.
const ElementType *find_element_type(const std::string &name) {
  for (const ElementType &type : element_types())
    if (name == type.name) return &type;
  return nullptr;
}

Topology topology(const ElementType &type) {
  Topology out;
  std::vector<double> nodes(3 * static_cast<std::size_t>(type.nodes), 0.0);
  double xi[3] = {0, 0, 0}, wgt = 0.0;
  call(type.name, type.routine, EBOPT_NODES, 0, type.nodes, 3, 0, xi, &wgt,
       nodes.data());
  for (int j = 0; j < type.nodes; ++j)
    out.natural.push_back(
        {nodes[3 * j], nodes[3 * j + 1], type.dim == 3 ? nodes[3 * j + 2] : 0.0});
  // Surface types end here with an empty face list and a third coordinate of 0.
  if (type.dim != 3) return out;

  // The face table comes back as 32-bit integers, the row length in ipt.
  std::vector<int> table(8 * 6, 0);
  int option = EBOPT_FACES, iface = 0, ncol = type.nodes, ldres = 2, per_face = 0;
  Recorded recorded;
  zunvek_error_handler handler{record_and_abort, &recorded};
  // The table holds 48 integers, so the row length is checked before it is used as an index: six
  // faces of 8 entries end at 5 * 8 + 7 = 47.
  if (type.routine(&option, &iface, &ncol, &ldres, &per_face, xi, &wgt,
                   reinterpret_cast<double *>(table.data()), &handler) != ZUNVEK_DONE ||
      per_face < 3 || per_face > 8)
    throw LibraryError{std::string(type.name) + ": no face table"};
  const int faces = type.shape == Shape::tetrahedron ? 4
                    : type.shape == Shape::hexahedron ? 6 : 5;
  for (int f = 0; f < faces; ++f) {
    Face face;
    for (int k = 0; k < per_face; ++k) {
      // Entries count nodes from 1 and become indices from 0. Those not above zero are skipped, so
      // a row of 8 with six positive entries gives a face of 6 nodes and 3 corners.
      const int node = table[static_cast<std::size_t>(f * per_face + k)];
      if (node > 0) face.nodes.push_back(node - 1);
    }
    const bool triangle = face.nodes.size() == 3 || face.nodes.size() == 6;
    face.corners = triangle ? 3 : 4;
    out.faces.push_back(face);
  }
  return out;
}

// Length, area or volume of the shape in natural coordinates: the hexahedron spans -1 to 1 in each
// direction, 2 * 2 * 2 = 8, and the wedge is the triangle's 0.5 times a length of 2.
double reference_measure(Shape shape) {
  switch (shape) {
    case Shape::triangle: return 0.5;
    case Shape::quadrilateral: return 4.0;
    case Shape::tetrahedron: return 1.0 / 6.0;
    case Shape::wedge: return 1.0;
    case Shape::pyramid: return 2.0 / 3.0;
    case Shape::hexahedron: return 8.0;
  }
  return 0.0;
}

// Face 0 asks for the interior rule. A higher number picks the triangle or quadrilateral rule by
// that face's corners, and one beyond the type's faces makes at() throw std::out_of_range.
std::vector<PointData> rule_points(const ElementType &type, int iface) {
  Rule rule = type.rule;
  if (iface > 0) {
    const std::size_t corners = topology(type).faces.at(static_cast<std::size_t>(iface - 1)).corners;
    rule = corners == 3 ? type.triangle_face_rule : type.quadrilateral_face_rule;
  }
  // A face has two natural directions, so its derivatives take 2 values per node instead of the
  // type's dimension.
  const int ldres = iface > 0 ? 2 : type.dim;
  std::vector<PointData> points;
  // Point numbers start at the rule's first, not at 0: first 5 and count 4 would run through 5, 6,
  // 7 and 8.
  for (int k = rule.first; k < rule.first + rule.count; ++k) {
    PointData p{{0, 0, 0}, 0.0,
                std::vector<double>(static_cast<std::size_t>(ldres * type.nodes), 0.0),
                std::vector<double>(static_cast<std::size_t>(type.nodes), 0.0)};
    // The point's coordinates, weight and derivatives; then the functions
    // there with leading dimension 1. On a face the point numbers refer to
    // the face routine's table, which looks the point up again.
    call(type.name, type.routine, EBOPT_DERIV, iface, type.nodes, ldres, k,
         p.xi.data(), &p.weight, p.dnat.data());
    // In the interior, point 0 makes the routine evaluate at the coordinates in p.xi, so the
    // derivative call that fills them has to come first.
    call(type.name, type.routine, EBOPT_SHAPE, iface, type.nodes, 1,
         iface > 0 ? k : 0, p.xi.data(), &p.weight, p.shp.data());
    points.push_back(std::move(p));
  }
  return points;
}

std::vector<double> linear_functions(const ElementType &type,
                                     const std::array<double, 3> &xi) {
  // The routine wants a writable pointer, so it gets a copy and the caller's point stays
  // unchanged.
  std::array<double, 3> at = xi;
  double wgt = 0.0;
  std::vector<double> values(static_cast<std::size_t>(type.corners), 0.0);
  // Calls the linear routine under the type's own name, so a quadratic type also gets one value
  // per corner and an error still names the type asked for.
  call(type.name, type.linear, EBOPT_SHAPE, 0, type.corners, 1, 0, at.data(), &wgt,
       values.data());
  return values;
}

std::vector<double> derivatives_at(const ElementType &type, const std::array<double, 3> &xi) {
  std::array<double, 3> at = xi;
  double wgt = 0.0;
  // Each node takes dim consecutive values, so derivative i of node j is at i + dim * j; for dim
  // 3, node 2 starts at 6.
  std::vector<double> values(static_cast<std::size_t>(type.dim * type.nodes), 0.0);
  call(type.name, type.routine, EBOPT_DERIV, 0, type.nodes, type.dim, 0, at.data(), &wgt,
       values.data());
  return values;
}

}  // namespace host_common
