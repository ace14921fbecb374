/*
 * Turns measured meshes into rows, derives orders of convergence, and prints the whole report as a
 * table or as JSON. rows_of is the common source: both printers and convergence call it, so the
 * figures agree between the formats. Errors are optional values that stay empty where no exact
 * value applies; the table shows them as "-" and the JSON as null. The printers compute no checks
 * or constraint themselves but print what the Report carries.
 */
#include "report.hpp"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstdio>
#include <map>
#include <sstream>

#include "json_string.hpp"

namespace mesh_properties {
namespace {

double distance(const std::array<double, 3> &a, const std::array<double, 3> &b) {
  const double dx = a[0] - b[0], dy = a[1] - b[1], dz = a[2] - b[2];
  return std::sqrt(dx * dx + dy * dy + dz * dz);
}

// The exact value must not be zero, as it is the divisor.
double relative(double value, double exact) { return std::fabs(value - exact) / std::fabs(exact); }

// The integration points form one closed range: first 24 and count 27 give "ipt 24-50".
std::string rule_text(const ElementType &type) {
  const Rule &r = type.rule;
  return std::string(r.name) + ", ipt " + std::to_string(r.first) + "-" +
         std::to_string(r.first + r.count - 1);
}

std::array<double, 3> centroid_of(const TypeResult &t) {
  std::array<double, 3> c{};
  // The centroid is the integral of the position over the measure. A measure of zero gives the
  // origin instead of a division by zero.
  for (std::size_t i = 0; i < 3; ++i) c[i] = t.measure != 0.0 ? t.moment[i] / t.measure : 0.0;
  return c;
}

// Fills only the errors whose exact value is known and leaves the others empty. A mesh can carry
// exact values for its solid and for its surface at once, so the row's dimension decides which are
// compared: a solid row uses the area for its boundary, a surface row for its measure.
void add_errors(Row &row, const std::optional<Exact> &exact) {
  if (!exact) return;
  if (row.solid) {
    if (exact->volume) row.measure_error = relative(row.measure, *exact->volume);
    // The distance is scaled by the geometry's length and not by the centroid itself, which may
    // lie at the origin.
    if (exact->centroid) row.centroid_error = distance(row.centroid, *exact->centroid) / exact->length;
    if (exact->area && row.boundary_area)
      row.boundary_error = relative(*row.boundary_area, *exact->area);
  } else {
    if (exact->area) row.measure_error = relative(row.measure, *exact->area);
    if (exact->surface_centroid)
      row.centroid_error = distance(row.centroid, *exact->surface_centroid) / exact->length;
  }
}

// The format must consume exactly one double. Text beyond 63 characters is cut.
std::string format(const char *fmt, double v) {
  char buf[64];
  std::snprintf(buf, sizeof buf, fmt, v);
  return buf;
}

std::string error_text(const std::optional<double> &e) {
  return e ? format("%.2e", *e) : std::string("-");
}

std::string point_text(const std::array<double, 3> &p, int digits) {
  char buf[128];
  // Adding 0.0 turns a negative zero into a positive one, so no "-0.000000" appears for it.
  std::snprintf(buf, sizeof buf, "(%.*f, %.*f, %.*f)", digits, p[0] + 0.0, digits, p[1] + 0.0,
                digits, p[2] + 0.0);
  return buf;
}

// Text at or over the width is returned uncut: a long entry pushes its line to the right but loses
// no digits. Left-aligned by default.
std::string pad(const std::string &s, std::size_t width, bool right = false) {
  if (s.size() >= width) return s;
  return right ? std::string(width - s.size(), ' ') + s : s + std::string(width - s.size(), ' ');
}

std::string exact_text(const Exact &e) {
  std::string out;
  auto add = [&](const std::string &s) { out += (out.empty() ? "" : ", ") + s; };
  if (e.volume) add("volume " + format("%.12f", *e.volume));
  if (e.centroid) add("centroid " + point_text(*e.centroid, 6));
  // The word "surface" is needed only beside a volume, where the area is that of the solid's
  // boundary.
  if (e.area) add((e.volume ? "surface " : "area ") + format("%.12f", *e.area));
  if (e.surface_centroid) add((e.volume ? "surface centroid " : "centroid ") +
                              point_text(*e.surface_centroid, 6));
  return out;
}

// --- JSON -----------------------------------------------------------------

// Shortest text that reads back as the same double; null where JSON has
// no number.
std::string number(double v) {
  if (!std::isfinite(v)) return "null";
  char buf[32];
  // 0.1 already reads back at 15 digits, while 0.1 + 0.2 needs all 17 and gives
  // 0.30000000000000004. 17 significant digits are enough for every finite double, so the last
  // pass needs no fallback.
  for (int digits = 15; digits <= 17; ++digits) {
    std::snprintf(buf, sizeof buf, "%.*g", digits, v);
    if (std::strtod(buf, nullptr) == v) break;
  }
  return buf;
}

// An absent value becomes null, so the keys of a row do not depend on what is known exactly.
std::string number(const std::optional<double> &v) { return v ? number(*v) : "null"; }

std::string point_json(const std::array<double, 3> &p) {
  return "[" + number(p[0]) + ", " + number(p[1]) + ", " + number(p[2]) + "]";
}

// Returns one object without a trailing comma or line break; the caller joins the rows. The keys
// "surface" and "surface_error" exist for solids only, and the measure is called "volume" or
// "area" by dimension.
std::string row_json(const Row &r, const std::string &indent) {
  std::ostringstream o;
  o << indent << "{\"type\": " << json_string(r.type) << ", \"label\": " << json_string(r.label)
    << ", \"rule\": " << json_string(r.rule) << ", \"dimension\": " << (r.solid ? 3 : 2)
    << ", \"elements\": " << r.elements << ",\n"
    << indent << " \"" << (r.solid ? "volume" : "area") << "\": " << number(r.measure)
    << ", \"centroid\": " << point_json(r.centroid)
    << ", \"relative_error\": " << number(r.measure_error)
    << ", \"centroid_error\": " << number(r.centroid_error) << ",\n";
  if (r.solid)
    o << indent << " \"surface\": " << number(r.boundary_area)
      << ", \"surface_error\": " << number(r.boundary_error) << ",\n";
  o << indent << " \"det_min\": " << number(r.det_min) << ", \"det_max\": " << number(r.det_max)
    << ", \"nonpositive\": " << r.nonpositive << ", \"flagged\": " << r.flagged << "}";
  return o.str();
}

}  // namespace

// Gives the rows per type in block order, followed by a total row for each dimension that has at
// least two blocks. Solids and surfaces are counted beforehand because each row's errors depend on
// how many others share its dimension.
std::vector<Row> rows_of(const Measured &m) {
  std::size_t solids = 0, surfaces = 0;
  for (const TypeResult &t : m.result.rows) (t.type->dim == 3 ? solids : surfaces)++;
  std::vector<Row> rows;
  for (const TypeResult &t : m.result.rows) {
    Row row;
    row.type = t.type->name;
    row.label = t.type->label;
    row.rule = rule_text(*t.type);
    row.solid = t.type->dim == 3;
    row.elements = t.elements;
    row.measure = t.measure;
    row.centroid = centroid_of(t);
    if (row.solid) row.boundary_area = t.boundary_area;
    row.det_min = t.det_min;
    row.det_max = t.det_max;
    row.nonpositive = t.nonpositive;
    row.flagged = t.flagged;
    // The exact values describe the whole mesh. With two solid blocks, each covers only part of
    // the volume and would show a false error, so then only the total row is compared.
    if ((row.solid ? solids : surfaces) == 1) add_errors(row, m.mesh.exact);
    rows.push_back(row);
  }
  for (int dim = 3; dim >= 2; --dim) {
    // With a single block the total would repeat its row.
    if ((dim == 3 ? solids : surfaces) < 2) continue;
    const Totals &t = dim == 3 ? m.result.solids : m.result.surfaces;
    Row row;
    row.type = "all";
    row.label = dim == 3 ? "all solid elements" : "all surface elements";
    row.rule = "-";
    row.solid = dim == 3;
    row.elements = t.elements;
    row.measure = t.measure;
    row.centroid = t.centroid;
    if (row.solid) row.boundary_area = t.boundary_area;
    bool first = true;
    // Totals carry no determinant range, so it is gathered from the rows of the same dimension.
    // The total row itself is added after the loop; a total for solids already in the list is
    // passed over by the surface round.
    for (const Row &r : rows) {
      if (r.solid != row.solid) continue;
      // The first row sets both bounds. Starting from the default 0.0 would report a minimum of 0
      // for a mesh whose determinants are all positive.
      row.det_min = first ? r.det_min : std::min(row.det_min, r.det_min);
      row.det_max = first ? r.det_max : std::max(row.det_max, r.det_max);
      first = false;
    }
    row.nonpositive = t.nonpositive;
    row.flagged = t.flagged;
    add_errors(row, m.mesh.exact);
    rows.push_back(row);
  }
  return rows;
}

// Groups the errors by geometry and element type, in the order in which each pair first appears.
// The levels of a pair are expected in rising order, as the order is taken from the last two
// entries.
std::vector<Convergence> convergence(const std::vector<Measured> &runs) {
  std::vector<Convergence> out;
  std::map<std::pair<std::string, const ElementType *>, std::size_t> index;
  for (const Measured &m : runs) {
    // Level 0 marks a mesh outside the refinement series. A single block means that rows_of
    // returns exactly one row, whose error covers the whole mesh.
    if (m.level < 1 || m.mesh.blocks.size() != 1) continue;
    const std::vector<Row> rows = rows_of(m);
    if (!rows.front().measure_error) continue;
    const auto key = std::make_pair(m.mesh.geometry, m.mesh.blocks.front().type);
    // The map stores positions and not pointers, because out may move its entries as it grows. A
    // new key receives the position that the next line then fills. Types are told apart by
    // address, so runs of one type must share its ElementType object.
    auto [it, fresh] = index.try_emplace(key, out.size());
    if (fresh) out.push_back({m.mesh.geometry, key.second, {}, {}, std::nullopt});
    Convergence &c = out[it->second];
    c.levels.push_back(m.level);
    c.errors.push_back(*rows.front().measure_error);
  }
  for (Convergence &c : out) {
    const std::size_t n = c.errors.size();
    // Errors of 0.04 at level 1 and 0.01 at level 2 give log2(4) / 1 = 2. Dividing by the
    // difference in level keeps the order per halving when a level was left out. An error of
    // exactly zero has no usable logarithm and leaves the order empty.
    if (n >= 2 && c.errors[n - 1] > 0.0 && c.errors[n - 2] > 0.0)
      c.order = std::log2(c.errors[n - 2] / c.errors[n - 1]) /
                static_cast<double>(c.levels[n - 1] - c.levels[n - 2]);
  }
  return out;
}

void print_table(std::ostream &out, const Report &report) {
  out << "ZUNVekElemShared " << ZUNVEK_ELEM_VERSION_MAJOR << "." << ZUNVEK_ELEM_VERSION_MINOR
      << "." << ZUNVEK_ELEM_VERSION_PATCH << ": mesh properties through the library's routines"
      << " (blocks of " << report.block_size << " elements)\n";
  std::string group;
  for (const Measured &m : report.runs) {
    const std::string this_group = m.mesh.geometry + "#" + std::to_string(m.level);
    // Consecutive runs of one geometry and level share a heading, so runs that belong together
    // must be adjacent. Level 0 meshes each get their own heading, even when the geometry text
    // repeats.
    if (this_group != group || m.level == 0) {
      group = this_group;
      out << "\n" << m.mesh.geometry;
      if (m.level > 0) out << ", level " << m.level << " (" << m.mesh.description << ")";
      else if (!m.mesh.description.empty()) out << " (" << m.mesh.description << ")";
      out << "\n";
      if (m.mesh.exact) out << "  exact: " << exact_text(*m.mesh.exact) << "\n";
      out << "  " << pad("type", 8) << pad("elements", 9, true) << "  " << pad("rule", 30)
          << pad("volume|area", 16, true) << pad("rel.err", 10, true) << "  "
          << pad("centroid", 32) << pad("rel.err", 9, true) << pad("surface", 16, true)
          << pad("rel.err", 10, true) << pad("det min", 12, true) << pad("det max", 12, true)
          << pad("det<=0", 8, true) << pad("flagged", 8, true) << "\n";
    }
    for (const Skipped &s : m.mesh.skipped)
      out << "  not measured: " << s.count << " x " << s.kind << " (" << s.reason << ")\n";
    for (const Row &r : rows_of(m)) {
      out << "  " << pad(r.type, 8) << pad(std::to_string(r.elements), 9, true) << "  "
          << pad(r.rule, 30) << pad(format("%.10f", r.measure), 16, true)
          << pad(error_text(r.measure_error), 10, true) << "  "
          << pad(point_text(r.centroid, 6), 32) << pad(error_text(r.centroid_error), 9, true)
          << pad(r.boundary_area ? format("%.10f", *r.boundary_area) : "-", 16, true)
          << pad(error_text(r.boundary_error), 10, true)
          << pad(format("%.4e", r.det_min), 12, true) << pad(format("%.4e", r.det_max), 12, true)
          << pad(std::to_string(r.nonpositive), 8, true) << pad(std::to_string(r.flagged), 8, true)
          << "\n";
    }
  }
  bool header = false;
  for (const Convergence &c : report.convergence) {
    // An order needs two levels; single-level entries are left out here and in the JSON.
    if (c.levels.size() < 2) continue;
    if (!header) {
      out << "\nConvergence: relative error of the volume (solids) or area (surfaces) per level;"
             "\norder = log2 of the ratio of the last two errors (cells halved per level)\n";
      out << "  " << pad("type", 8);
      // The level columns come from the first entry printed, and later entries are set beneath
      // them in their own order.
      for (int level : c.levels) out << pad("level " + std::to_string(level), 11, true);
      out << pad("order", 8, true) << "\n";
      header = true;
    }
    out << "  " << pad(c.type->name, 8);
    for (double e : c.errors) out << pad(format("%.3e", e), 11, true);
    out << pad(c.order ? format("%.2f", *c.order) : "-", 8, true) << "\n";
  }
  if (report.constraint) {
    const ConstraintReport &c = *report.constraint;
    // The reference point comes first and must exist. It is printed as point 1, so the averaged
    // points start at 2.
    const std::size_t npt = c.points.size();
    out << "\nAveraging constraint (ebcstd): reference point " << point_text(c.points[0], 4)
        << " tied to the fitted rigid motion of\n ";
    for (std::size_t k = 1; k < npt; ++k) out << " " << k + 1 << ": " << point_text(c.points[k], 4);
    out << "\n  equation r: motion r of point 1 + sum of coefficient x translation = 0\n";
    if (c.status != ZUNVEK_DONE) {
      out << "  ebcstd returned " << c.status << "\n";
    } else {
      out << "      ";
      for (std::size_t k = 1; k < npt; ++k)
        for (const char *axis : {"x", "y", "z"}) out << pad(std::string("u") + axis + std::to_string(k + 1), 8, true);
      out << "\n";
      static const char *motions[6] = {"ux1", "uy1", "uz1", "rx1", "ry1", "rz1"};
      for (std::size_t r = 0; r < 6; ++r) {
        out << "  " << pad(motions[r], 4);
        // Coefficients are stored by columns with six rows each. Row uz1 (r = 2) and unknown uy3
        // (second averaged point, col = 3 + 1 = 4) meet at index 2 + 6 * 4 = 26.
        for (std::size_t col = 0; col < 3 * (npt - 1); ++col)
          out << pad(format("%.4f", c.coefficients[r + 6 * col] + 0.0), 8, true);
        out << "\n";
      }
      out << "  under a rigid motion of all points the six equations leave at most "
          << format("%.1e", c.residual) << "\n";
    }
  }
  std::size_t failed = 0;
  for (const Check &check : report.checks) failed += check.ok ? 0 : 1;
  // An empty list gets its own sentence, since "0 of 0 hold" would read like a result.
  if (report.checks.empty())
    out << "\nChecks: none apply (no exact geometry is known for these meshes)\n";
  else
    out << "\nChecks: " << report.checks.size() - failed << " of " << report.checks.size()
        << " hold\n";
  for (const Check &check : report.checks)
    if (!check.ok) out << "  FAILED: " << check.what << "\n";
}

// Writes the document by hand in one pass, so each list places its comma before every element but
// the first. Strings pass through json_string and measured doubles through number, which keeps
// quotes and non-finite values from breaking the syntax.
void print_json(std::ostream &out, const Report &report) {
  out << "{\n  \"library\": \"" << ZUNVEK_ELEM_VERSION_MAJOR << "." << ZUNVEK_ELEM_VERSION_MINOR
      << "." << ZUNVEK_ELEM_VERSION_PATCH << "\",\n  \"block_size\": " << report.block_size
      << ",\n  \"meshes\": [";
  for (std::size_t i = 0; i < report.runs.size(); ++i) {
    const Measured &m = report.runs[i];
    out << (i ? "," : "") << "\n    {\"name\": " << json_string(m.mesh.name)
        << ", \"geometry\": " << json_string(m.mesh.geometry)
        << ", \"description\": " << json_string(m.mesh.description) << ", \"level\": " << m.level
        << ", \"nodes\": " << m.mesh.node_count() << ",\n     \"exact\": ";
    if (!m.mesh.exact) {
      out << "null";
    } else {
      const Exact &e = *m.mesh.exact;
      out << "{\"volume\": " << number(e.volume) << ", \"centroid\": "
          << (e.centroid ? point_json(*e.centroid) : "null") << ", \"area\": " << number(e.area)
          << ", \"surface_centroid\": "
          << (e.surface_centroid ? point_json(*e.surface_centroid) : "null")
          << ", \"length\": " << number(e.length) << "}";
    }
    out << ",\n     \"not_measured\": [";
    for (std::size_t s = 0; s < m.mesh.skipped.size(); ++s)
      out << (s ? ", " : "") << "{\"kind\": " << json_string(m.mesh.skipped[s].kind)
          << ", \"reason\": " << json_string(m.mesh.skipped[s].reason)
          << ", \"count\": " << m.mesh.skipped[s].count << "}";
    out << "],\n     \"rows\": [";
    const std::vector<Row> rows = rows_of(m);
    for (std::size_t r = 0; r < rows.size(); ++r)
      out << (r ? "," : "") << "\n" << row_json(rows[r], "      ");
    out << "]}";
  }
  out << "\n  ],\n  \"convergence\": [";
  // The index cannot decide the comma here because entries may be skipped.
  bool first = true;
  for (const Convergence &c : report.convergence) {
    if (c.levels.size() < 2) continue;
    out << (first ? "" : ",") << "\n    {\"type\": " << json_string(c.type->name) << ", \"levels\": [";
    for (std::size_t k = 0; k < c.levels.size(); ++k) out << (k ? ", " : "") << c.levels[k];
    out << "], \"errors\": [";
    for (std::size_t k = 0; k < c.errors.size(); ++k) out << (k ? ", " : "") << number(c.errors[k]);
    out << "], \"order\": " << number(c.order) << "}";
    first = false;
  }
  out << "\n  ],\n  \"constraint\": ";
  if (!report.constraint) {
    out << "null";
  } else {
    const ConstraintReport &c = *report.constraint;
    out << "{\"points\": [";
    for (std::size_t k = 0; k < c.points.size(); ++k) out << (k ? ", " : "") << point_json(c.points[k]);
    out << "], \"status\": " << c.status << ", \"coefficients\": [";
    // With any other status the coefficients are not read and the list stays empty. The residual
    // below is written in either case.
    for (std::size_t r = 0; r < 6 && c.status == ZUNVEK_DONE; ++r) {
      out << (r ? ", " : "") << "[";
      for (std::size_t col = 0; col < 3 * (c.points.size() - 1); ++col)
        out << (col ? ", " : "") << number(c.coefficients[r + 6 * col] + 0.0);
      out << "]";
    }
    out << "], \"rigid_motion_residual\": " << number(c.residual) << "}";
  }
  out << ",\n  \"checks\": [";
  for (std::size_t i = 0; i < report.checks.size(); ++i)
    out << (i ? "," : "") << "\n    {\"what\": " << json_string(report.checks[i].what)
        << ", \"ok\": " << (report.checks[i].ok ? "true" : "false") << "}";
  out << "\n  ]\n}\n";
}

}  // namespace mesh_properties
