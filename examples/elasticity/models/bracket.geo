// An angle bracket (millimetres, newtons): a base plate bolted down through
// two holes, an upright plate loaded through a bolt in its hole, a fillet in
// the inner corner and a pressure on the base's top. Built with the
// OpenCASCADE kernel and meshed hybrid: the plates next to the corner
// structured (hexahedra in the upright, wedges through the width in the
// base), the corner with its fillet and the holed ends unstructured
// (tetrahedra, and pyramids where they meet the quadrilaterals).
//
//   zunvek-elasticity bracket.geo --problem bracket.problem --refine 3
//   zunvek-elasticity bracket.geo --problem bracket.problem --refine 3 --order 2 --set h=8
//
// Mesh.ElementOrder = 2 (or -setnumber order 2 with Gmsh) gives 20-node
// hexahedra, 15-node wedges, 13-node pyramids and 10-node tetrahedra, their
// mid-edge nodes on the geometry.
SetFactory("OpenCASCADE");

// --set h=8 (zunvek-elasticity) or -setnumber h 8 (gmsh) for another size
// (at most 8: coarser, some curved second-order elements fold); hybrid=0
// meshes tetrahedra only, which Gmsh's high-order optimiser can untangle
// (it takes no pyramids).
DefineConstant[ h = {6, Name "h"}, order = {1, Name "order"}, hybrid = {1, Name "hybrid"} ];
t = 8;       // plate thickness
w = 40;      // width (y)
L = 80;      // base length (x)
H = 60;      // upright height (z)
r = 6;       // fillet radius
xs = 35;     // where the base's structured part ends
zs = 30;     // where the upright's structured part ends

// The corner with its fillet (the square in the corner less a cylinder
// along y), in one piece: split off, the fillet's section would be a curved
// triangle whose corners have no angle.
Box(1) = {0, 0, 0, t, w, t + r};
Box(2) = {t, 0, 0, r, w, t};
Box(6) = {t, 0, t, r, w, r};
Cylinder(7) = {t + r, 0, t + r, 0, w, 0, r};
BooleanDifference(8) = { Volume{6}; Delete; }{ Volume{7}; Delete; };
BooleanUnion(20) = { Volume{1}; Delete; }{ Volume{2, 8}; Delete; };
// The plates next to it.
Box(3) = {0, 0, t + r, t, w, zs - t - r}; // upright
Box(5) = {t + r, 0, 0, xs - t - r, w, t}; // base
// The holed ends.
Box(9) = {0, 0, zs, t, w, H - zs};
Cylinder(10) = {0, w / 2, 45, t, 0, 0, 5};
BooleanDifference(11) = { Volume{9}; Delete; }{ Volume{10}; Delete; };
Box(12) = {xs, 0, 0, L - xs, w, t};
Cylinder(13) = {60, 10, 0, 0, 0, t, 4};
Cylinder(14) = {60, 30, 0, 0, 0, t, 4};
BooleanDifference(15) = { Volume{12}; Delete; }{ Volume{13, 14}; Delete; };
BooleanFragments{ Volume{20, 3, 5, 11, 15}; Delete; }{}

// The reference point of the bolt in the upright's hole.
Point(1000) = {t / 2, w / 2, 45};

e = 1e-3;
structured() = Volume In BoundingBox{-e, -e, -e, xs + e, w + e, zs + e};
curves() = Curve In BoundingBox{-e, -e, -e, xs + e, w + e, zs + e};
For i In {0 : #curves() - 1}
  bb() = BoundingBox Curve{curves(i)};
  len = Sqrt((bb(3) - bb(0))^2 + (bb(4) - bb(1))^2 + (bb(5) - bb(2))^2);
  count = Ceil(len / h) + 1;
  // The fillet's arcs (the only curves here off the axes) in at least four
  // pieces: with fewer, the first level's chords lie so far inside the arc
  // that refining, which moves the new nodes onto it, leaves tetrahedra
  // there too flat for curved second-order edges (they fold).
  If (bb(3) - bb(0) > e && bb(5) - bb(2) > e)
    count = Max(count, 5);
  EndIf
  Transfinite Curve{curves(i)} = count;
EndFor
surfaces() = Surface In BoundingBox{-e, -e, -e, xs + e, w + e, zs + e};
// The corner is meshed unstructured, but for its faces towards the plates.
corner() = Volume In BoundingBox{-e, -e, -e, t + r + e, w + e, t + r + e};
own() = Surface In BoundingBox{-e, -e, -e, t + r + e, w + e, t + r + e};
own() -= Surface In BoundingBox{-e, -e, t + r - e, t + e, w + e, t + r + e};
own() -= Surface In BoundingBox{t + r - e, -e, -e, t + r + e, w + e, t + e};
structured() -= corner();
surfaces() -= own();
If (hybrid)
  Transfinite Surface{surfaces()};
EndIf
// The base beyond the fillet keeps triangles on its ends: its cells are
// wedges through the width.
ends() = Surface In BoundingBox{t + r - e, -e, -e, xs + e, e, t + e};
ends() += Surface In BoundingBox{t + r - e, w - e, -e, xs + e, w + e, t + e};
surfaces() -= ends();
If (hybrid)
  Recombine Surface{surfaces()};
  Transfinite Volume{structured()};
Else
  Mesh.HighOrderOptimize = 2;
EndIf
Mesh.MeshSizeMax = h;
Mesh.ElementOrder = order;
Mesh.SecondOrderIncomplete = 1;

Physical Volume("steel") = Volume{:};
Physical Surface("bolted") = Surface In BoundingBox{60 - 4 - e, -e, -e, 60 + 4 + e, w + e, t + e};
Physical Surface("pressure=0.5") = Surface In BoundingBox{xs - e, -e, t - e, L + e, w + e, t + e};
Physical Surface("coupling=bolt") = Surface In BoundingBox{-e, w / 2 - 5 - e, 40 - e, t + e, w / 2 + 5 + e, 50 + e};
Physical Point("bolt") = {1000};
// For supports that slide: the base's underside, the side y = 0 and the
// base's far end.
Physical Surface("underside") = Surface In BoundingBox{-e, -e, -e, L + e, w + e, e};
Physical Surface("side") = Surface In BoundingBox{-e, -e, -e, L + e, e, H + e};
Physical Surface("far end") = Surface In BoundingBox{L - e, -e, -e, L + e, w + e, t + e};
