! A Fortran host of the installed library: the 4-node quadrilateral's
! derivatives at a built-in point, through the module zunvek_elem.
program consumer
  use, intrinsic :: iso_c_binding, only: c_int, c_double, c_null_ptr
  use zunvek_elem
  implicit none
  integer(c_int) :: iopt, iface, ncol, ldres, ipt, status, failures
  real(c_double) :: xi(2), wgt, dnat(2, 4)
  real(c_double), parameter :: g = 0.5773502691896258_c_double

  failures = 0
  iopt = EBOPT_DERIV
  iface = 0
  ncol = 4
  ldres = 2
  ipt = 2
  status = ebqu4(iopt, iface, ncol, ldres, ipt, xi, wgt, dnat, c_null_ptr)
  if (status /= ZUNVEK_DONE) failures = failures + 1
  if (xi(1) /= -g .or. xi(2) /= -g .or. wgt /= 1.0_c_double) &
    failures = failures + 1
  if (abs(sum(dnat(1, :))) > 1.0e-15_c_double .or. &
      abs(sum(dnat(2, :))) > 1.0e-15_c_double) failures = failures + 1
  if (QUORVEX_VORN2_INTERNAL_ZUNVekElemShared() /= 1) failures = failures + 1
  if (ZUNVEK_ELEM_VERSION_MAJOR < 1) failures = failures + 1

  if (failures == 0) then
    print '(a, i0, ".", i0, ".", i0, a)', 'Fortran consumer of ZUNVekElemShared ', &
      ZUNVEK_ELEM_VERSION_MAJOR, ZUNVEK_ELEM_VERSION_MINOR, &
      ZUNVEK_ELEM_VERSION_PATCH, ': ok'
  else
    print '(a)', 'Fortran consumer of ZUNVekElemShared: FAILED'
    error stop 1
  end if
end program consumer
