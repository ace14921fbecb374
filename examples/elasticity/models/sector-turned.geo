// sector.geo turned out of the coordinate planes (30 degrees about z, then
// 20 degrees about x): its three symmetry planes are normal to no axis.
// Its exact energy f.u is sector.geo's, 3.0892327e-3 (the meshes differ:
// Gmsh meshes the turned shape anew).
//
//   zunvek-elasticity sector-turned.geo --problem sector-turned.problem --refine 3
SetFactory("OpenCASCADE");
Cylinder(1) = {0, 0, 0, 0, 0, 1, 2, Pi / 2};
Cylinder(2) = {0, 0, 0, 0, 0, 1, 1, Pi / 2};
BooleanDifference(3) = { Volume{1}; Delete; }{ Volume{2}; Delete; };
Mesh.MeshSizeMax = 0.4;
e = 1e-6;
s() = Surface In BoundingBox{-e, -e, -e, e, 2 + e, 1 + e};
s() += Surface In BoundingBox{-e, -e, -e, 2 + e, e, 1 + e};
s() += Surface In BoundingBox{-e, -e, -e, 2 + e, 2 + e, e};
bore() = Surface In BoundingBox{-e, -e, -e, 1 + e, 1 + e, 1 + e};
Rotate {{0, 0, 1}, {0, 0, 0}, Pi / 6} { Volume{3}; }
Rotate {{1, 0, 0}, {0, 0, 0}, Pi / 9} { Volume{3}; }
Physical Volume("E=1000 nu=0.3") = {3};
Physical Surface("symmetry") = {s()};
Physical Surface("pressure=1") = {bore()};
