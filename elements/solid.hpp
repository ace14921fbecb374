// Faces and edges of the 3D element routines, written once for all of them:
// the face/edge selector check, the preparation (zeroing for a face or an
// edge, point lookup for the element itself), the delegation of a face to
// its triangle or quadrilateral routine and of an edge to the bar routine,
// the face routine's own node coordinates, and the face table handed out by
// option 5. A 3D routine describes its topology as a Solid and keeps only
// its own tables and formulas.
#pragma once

#include "elements/protocol.hpp"

namespace zunvek::elements {

// The routine that evaluates one face, with its number of nodes.
struct FaceRoutine {
  Routine routine;
  int nodes;
};

// Topology of a 3D element type. The face table has a fixed row length per
// type; rows of faces with fewer nodes are filled up with zeros. Integer
// tables handed out through e_dcopy must be stored alignas(8).
struct Solid {
  int faces;
  const FaceRoutine *face_routines;  // one per face
  int face_row;                      // entries per face-table row
  const int *face_table;             // faces x face_row, face after face
  int edges;
  Routine bar;                       // ebba2 or ebba3
  int edge_row;                      // 2 or 3 nodes per edge
  const int *edge_table;             // edges x edge_row
};

// Step 1: iface must lie in -edges .. faces. Out of range it is reported
// ("INVALID NUMBER OF FACE OR EDGE") and re-read. False: return 1 at once
// (abort, or still out of range: no table is indexed with it).
inline bool check_selector(const Solid &solid, const Call &c) noexcept {
  return check_range(c.iface, -solid.edges, solid.faces, kInvalidFaceOrEdge,
                     c.errctx);
}

// Step 2: with a face or edge selected, zero ldres*ncol entries of res (for
// every option, an invalid one included) and leave ipt, xi and wgt to the
// face or edge routine; for the element itself, look the point up. False:
// return 1 at once.
template <std::size_t N>
bool prepare_solid(const Point<3> (&points)[N], PointRange range,
                   const Call &c) noexcept {
  if (*c.iface != 0) {
    c.zero_result();
    return true;
  }
  return look_up_point(points, range, c);
}

// Options 1 and 2 (and 7 where a linear routine hands it on) for a face or
// an edge: the lower routine computes with leading dimension 2, and row 1
// (values; derivatives along an edge) or rows 1 and 2 (derivatives on a
// face) are scattered into the columns of the face's or edge's nodes.
// The selector has passed check_selector and is not 0.
inline int evaluate_face_or_edge(const Solid &solid, const Call &c) noexcept {
  const int selector = *c.iface;
  if (selector > 0) {
    const FaceRoutine &face = solid.face_routines[selector - 1];
    const int rows = *c.iopt == EBOPT_DERIV ? 2 : 1;
    return delegate(LowerCall{face.routine, 1, face.nodes, 2, rows},
                    solid.face_table + (selector - 1) * solid.face_row,
                    face.nodes, c);
  }
  const int edge = -selector;
  return delegate(LowerCall{solid.bar, 0, solid.edge_row, 2, 1},
                  solid.edge_table + (edge - 1) * solid.edge_row,
                  solid.edge_row, c);
}

// Option 3 for a face: the face routine writes its own node coordinates,
// 2 x nodes with leading dimension 2, straight into res (not scattered).
// An edge gets nothing beyond the zeroing.
inline int face_node_coordinates(const Solid &solid, const Call &c) noexcept {
  const int selector = *c.iface;
  if (selector <= 0) return kDone;
  const FaceRoutine &face = solid.face_routines[selector - 1];
  int nodes_option = EBOPT_NODES;
  int element = 0;
  const int ncol = face.nodes;
  const int ldres = 2;
  int at_xi = 0;
  return face.routine(&nodes_option, &element, &ncol, &ldres, &at_xi, c.xi,
                      c.wgt, c.res, c.errctx) == kAbort
             ? kAbort
             : kDone;
}

// How a routine moves its integer tables: 8-byte words through e_dcopy, or
// 32-bit integers through e_icopy.
enum class CopyBy { kWords, kInts };

inline void copy_int_table(const int *table, int count, CopyBy by,
                           const Call &c) noexcept {
  if (by == CopyBy::kWords) {
    kernel::copy_words(table, c.res, count / 2);
  } else {
    kernel::copy_ints(table, c.ints(), count);
  }
}

// Option 5: the face-table row length goes into ipt; the whole face table,
// zero fillers included, into res as 32-bit integers only when ldres is 2.
inline void face_table(const Solid &solid, CopyBy by, const Call &c) noexcept {
  *c.ipt = solid.face_row;
  if (*c.ldres != 2) return;
  copy_int_table(solid.face_table, solid.faces * solid.face_row, by, c);
}

}  // namespace zunvek::elements
