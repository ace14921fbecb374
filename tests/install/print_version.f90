! Prints the Fortran module's version string (the version agreement test).
program print_version
  use zunvek_elem, only: zunvek_version
  implicit none
  print '(a)', zunvek_version
end program print_version
