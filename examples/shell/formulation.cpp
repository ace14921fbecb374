/*
 * Supplies the assumed strain fields of each surface element and, for a natural point, the weights
 * that give those strains from values sampled at tying points. formulation() builds the fields
 * from the basis functions and condition helpers; tying_weights() then inverts each field's tying
 * matrix and evaluates its basis at the point asked for. That matrix is square, so a field needs
 * as many conditions as basis functions. all_conditions() and tying_weights() walk the fields in
 * the same order, and sampled values must keep that order to match the columns of mix.
 */
#include "formulation.hpp"

#include <cmath>
#include <stdexcept>

namespace shell {
namespace {

using Basis = std::vector<std::vector<double>>;

// A basis lists its functions in the outer vector and one value per component of the field's group
// in the inner one, so a single-component field has inner vectors of length one.
Basis constant_and_s(double, double s) { return {{1.0}, {s}}; }
Basis constant_and_r(double r, double) { return {{1.0}, {r}}; }
// e_rr, e_rt of MITC9: linear in r, quadratic in s.
Basis linear_r_quadratic_s(double r, double s) {
  return {{1.0}, {r}, {s}, {r * s}, {s * s}, {r * s * s}};
}
Basis quadratic_r_linear_s(double r, double s) {
  return {{1.0}, {s}, {r}, {r * s}, {r * r}, {s * r * r}};
}
Basis bilinear(double r, double s) { return {{1.0}, {r}, {s}, {r * s}}; }
// (e_rt, e_st) of MITC3: constants plus the rotational term (s, -r).
Basis mitc3_shear(double r, double s) { return {{1.0, 0.0}, {0.0, 1.0}, {s, -r}}; }
// (e_rt, e_st) of MITC6: complete linear fields plus two rotational terms.
Basis mitc6_shear(double r, double s) {
  // The last two functions are (s, -r) times r and times s. Along an edge their tangential shear
  // stays linear: on r + s = 1, e_st - e_rt is -r(r + s) = -r for the first and -s for the second.
  return {{1.0, 0.0}, {r, 0.0}, {s, 0.0}, {0.0, 1.0}, {0.0, r},
          {0.0, s},   {s * r, -r * r}, {s * s, -r * s}};
}

// (e_rr, e_ss, e_rs) of MITC6: a complete linear field each.
Basis mitc6_inplane(double r, double s) {
  return {{1, 0, 0}, {r, 0, 0}, {s, 0, 0}, {0, 1, 0}, {0, r, 0},
          {0, s, 0}, {0, 0, 1}, {0, 0, r}, {0, 0, s}};
}

TyingCondition at(double r, double s, Component c, double w = 1.0) {
  TyingCondition t{r, s, {0, 0, 0, 0, 0}};
  t.weight[c] = w;
  return t;
}
TyingCondition difference(double r, double s, Component plus, Component minus) {
  TyingCondition t{r, s, {0, 0, 0, 0, 0}};
  t.weight[plus] = 1.0;
  t.weight[minus] = -1.0;
  return t;
}

// MITC9's fields on the 2 x 3, 3 x 2 and 2 x 2 points.
std::vector<AssumedField> mitc9_fields() {
  // Gauss abscissae of the two-point and three-point rules, about 0.577 and 0.775.
  const double a = 1.0 / std::sqrt(3.0), b = std::sqrt(0.6);
  std::vector<AssumedField> f;
  for (Component c : {e_rr, e_rt}) {
    AssumedField field{{c}, linear_r_quadratic_s, {}};
    for (double s : {-b, 0.0, b})
      for (double r : {-a, a}) field.conditions.push_back(at(r, s, c));
    f.push_back(field);
  }
  for (Component c : {e_ss, e_st}) {
    AssumedField field{{c}, quadratic_r_linear_s, {}};
    for (double r : {-b, 0.0, b})
      for (double s : {-a, a}) field.conditions.push_back(at(r, s, c));
    f.push_back(field);
  }
  AssumedField rs{{e_rs}, bilinear, {}};
  for (double s : {-a, a})
    for (double r : {-a, a}) rs.conditions.push_back(at(r, s, e_rs));
  f.push_back(rs);
  return f;
}

// Solves a x = b for the dense n x n matrix a (row-major), by Gaussian
// elimination with partial pivoting; throws for a singular tying matrix.
std::vector<double> inverse(std::vector<double> a, std::size_t n) {
  // a is reduced to the identity while the same row operations turn the identity in inv into the
  // inverse.
  std::vector<double> inv(n * n, 0.0);
  for (std::size_t i = 0; i < n; ++i) inv[i * n + i] = 1.0;
  for (std::size_t col = 0; col < n; ++col) {
    std::size_t pivot = col;
    for (std::size_t r = col + 1; r < n; ++r)
      if (std::fabs(a[r * n + col]) > std::fabs(a[pivot * n + col])) pivot = r;
    // The threshold is absolute, which suits matrices built from natural coordinates of order one.
    if (std::fabs(a[pivot * n + col]) < 1e-12) throw std::logic_error("singular tying matrix");
    for (std::size_t k = 0; k < n; ++k) {
      std::swap(a[col * n + k], a[pivot * n + k]);
      std::swap(inv[col * n + k], inv[pivot * n + k]);
    }
    const double p = a[col * n + col];
    for (std::size_t k = 0; k < n; ++k) {
      a[col * n + k] /= p;
      inv[col * n + k] /= p;
    }
    for (std::size_t r = 0; r < n; ++r) {
      if (r == col) continue;
      // Copied first, because the loop below overwrites this entry when k reaches col.
      const double m = a[r * n + col];
      if (m == 0.0) continue;
      for (std::size_t k = 0; k < n; ++k) {
        a[r * n + k] -= m * a[col * n + k];
        inv[r * n + k] -= m * inv[col * n + k];
      }
    }
  }
  return inv;
}

}  // namespace

Formulation formulation(const host_common::ElementType &type, bool full_shear) {
  const std::string name = type.name;
  Formulation f;
  if (name == "ebqu4") {
    f = {"MITC4", "Dvorkin and Bathe (1984)", {}, false};
    // With values A at s = -1 and B at s = 1 the field is A(1 - s)/2 + B(1 + s)/2: at s = 0.5 it
    // gives 0.25 A + 0.75 B.
    f.fields.push_back({{e_rt}, constant_and_s, {at(0, -1, e_rt), at(0, 1, e_rt)}});
    f.fields.push_back({{e_st}, constant_and_r, {at(-1, 0, e_st), at(1, 0, e_st)}});
  } else if (name == "ebtr3") {
    f = {"MITC3", "Lee and Bathe (2004)", {}, false};
    // With e_rt = a + c s and e_st = b - c r, the first two conditions give a and b directly, and
    // the third gives b - a - c, which fixes the rotational coefficient c.
    f.fields.push_back({{e_rt, e_st},
                        mitc3_shear,
                        {at(0.5, 0, e_rt), at(0, 0.5, e_st), difference(0.5, 0.5, e_st, e_rt)}});
  } else if (name == "ebqu9") {
    f = {"MITC9i", "Wisniewski and Panasz (2013)", mitc9_fields(), true};
  } else if (name == "ebqu8") {
    f = {"MITC9i strains on 8 nodes", "Wisniewski and Panasz (2013)", mitc9_fields(), true};
  } else if (name == "ebtr6") {
    f = {"MITC6", "Lee and Bathe (2004)", {}, false};
    // About 0.211 and 0.789. They add up to one, so (g2, g1) and (g1, g2) lie on the third edge r
    // + s = 1.
    const double g1 = 0.5 - 0.5 / std::sqrt(3.0), g2 = 0.5 + 0.5 / std::sqrt(3.0);
    const double third = 1.0 / 3.0;
    f.fields.push_back({{e_rt, e_st},
                        mitc6_shear,
                        {at(g1, 0, e_rt), at(g2, 0, e_rt), at(0, g1, e_st), at(0, g2, e_st),
                         difference(g2, g1, e_st, e_rt), difference(g1, g2, e_st, e_rt),
                         at(third, third, e_rt), at(third, third, e_st)}});
    // e_qq along the third edge, direction (-1, 1)/sqrt(2):
    // (e_rr + e_ss)/2 - e_rs.
    auto qq = [](double r, double s) {
      TyingCondition t{r, s, {0.5, 0.5, -1.0, 0, 0}};
      return t;
    };
    f.fields.push_back({{e_rr, e_ss, e_rs},
                        mitc6_inplane,
                        {at(g1, 0, e_rr), at(g2, 0, e_rr), at(third, third, e_rr), at(0, g1, e_ss),
                         at(0, g2, e_ss), at(third, third, e_ss), qq(g2, g1), qq(g1, g2),
                         qq(third, third)}});
  } else {
    throw std::logic_error("no shell formulation for " + name);
  }
  if (full_shear) {
    f.name += " with full transverse shear";
    std::vector<AssumedField> kept;
    // Testing the first component is enough because no field above groups a shear with an in-plane
    // strain. MITC4 and MITC3 are left with no field at all.
    for (const AssumedField &field : f.fields)
      if (field.group.front() != e_rt && field.group.front() != e_st) kept.push_back(field);
    f.fields = kept;
  }
  return f;
}

std::vector<TyingCondition> all_conditions(const Formulation &f) {
  std::vector<TyingCondition> out;
  for (const AssumedField &field : f.fields)
    out.insert(out.end(), field.conditions.begin(), field.conditions.end());
  return out;
}

TyingWeights tying_weights(const Formulation &f, double r, double s) {
  const std::size_t total = all_conditions(f).size();
  TyingWeights w;
  w.mix.assign(kComponents, std::vector<double>(total, 0.0));
  // A component counts as displacement-based until a field claims it; a claimed one gets weights
  // only in its own field's columns.
  for (bool &d : w.direct) d = true;
  std::size_t offset = 0;
  for (const AssumedField &field : f.fields) {
    const std::size_t n = field.conditions.size();
    // a(k, j): condition k applied to basis function j.
    std::vector<double> a(n * n, 0.0);
    for (std::size_t k = 0; k < n; ++k) {
      const TyingCondition &t = field.conditions[k];
      const Basis phi = field.basis(t.r, t.s);
      for (std::size_t j = 0; j < n; ++j)
        for (std::size_t g = 0; g < field.group.size(); ++g)
          a[k * n + j] += t.weight[field.group[g]] * phi[j][g];
    }
    // Tied values v give basis coefficients inv * v, so the row phi * inv at (r, s) holds the
    // weight of each tied value.
    const std::vector<double> inv = inverse(a, n);
    const Basis phi = field.basis(r, s);
    for (std::size_t g = 0; g < field.group.size(); ++g) {
      const Component c = field.group[g];
      w.direct[c] = false;
      for (std::size_t k = 0; k < n; ++k) {
        double sum = 0.0;
        for (std::size_t j = 0; j < n; ++j) sum += phi[j][g] * inv[j * n + k];
        w.mix[c][offset + k] = sum;
      }
    }
    offset += n;
  }
  return w;
}

}  // namespace shell
