// The embedded problem's cylinder sector as a model (radii 1 and 2, a quarter
// turn, height 1; symmetry on x = 0, y = 0 and z = 0, pressure 1 in the bore,
// E and nu in the volume's name): the groups' names say everything, and
// sector.problem nothing more. Its exact energy f.u is p (pi/2) a h u_r(a)
// with the open ends' Lame solution, u_r(a) = 1.9666...e-3: 3.0892327e-3.
//
//   zunvek-elasticity sector.geo --problem sector.problem --refine 3 [--order 2]
SetFactory("OpenCASCADE");
Cylinder(1) = {0, 0, 0, 0, 0, 1, 2, Pi / 2};
Cylinder(2) = {0, 0, 0, 0, 0, 1, 1, Pi / 2};
BooleanDifference(3) = { Volume{1}; Delete; }{ Volume{2}; Delete; };
Mesh.MeshSizeMax = 0.4;
e = 1e-6;
Physical Volume("E=1000 nu=0.3") = {3};
s() = Surface In BoundingBox{-e, -e, -e, e, 2 + e, 1 + e};
s() += Surface In BoundingBox{-e, -e, -e, 2 + e, e, 1 + e};
s() += Surface In BoundingBox{-e, -e, -e, 2 + e, 2 + e, e};
Physical Surface("symmetry") = {s()};
Physical Surface("pressure=1") = Surface In BoundingBox{-e, -e, -e, 1 + e, 1 + e, 1 + e};
