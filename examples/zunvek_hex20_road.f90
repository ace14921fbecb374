! zunvek-fortran-demo: a Fortran host walks one integration point through
! the library for a block of 20-node hexahedra, as a solver's element loop
! does, and checks what it gets:
!
!  1. ebhe20, EBOPT_DERIV at a built-in point (leading dimension 3): the
!     point's coordinates and weight, and the derivative table dnat;
!  2. ebhe20, EBOPT_SHAPE at that point (ipt 0, leading dimension 1): shp;
!  3. ebudnx on the block: inverse Jacobians, determinants and global
!     derivatives; ebux: the point's global position in every element;
!  4. an edge load: ebhe20 on an edge, with a point number the edge's rule
!     does not have. The error handler below, written in Fortran, corrects
!     it in place in the host's own variable and lets the call go on.
!
! The block holds two affine images of the reference cube, x = A xi + b,
! for which every result is known, and one element collapsed to a point,
! which must come back with determinant 0 and zero derivatives.
module road_error_handler
  use, intrinsic :: iso_c_binding, only: c_int, c_char, c_f_pointer
  use zunvek_elem, only: zunvek_error_handler
  implicit none
  private
  public :: handler_state, correct_point_number

  ! What the handler is told to do, and what it saw (reached through the
  ! handler's user pointer).
  type :: handler_state
    integer(c_int) :: replacement = 1
    integer(c_int) :: reports = 0
  end type handler_state

contains

  ! A point number out of range is replaced by state%replacement and the
  ! call goes on; any other report aborts the call.
  function correct_point_number(self, value, text, length) result(answer) &
      bind(C)
    type(zunvek_error_handler), intent(inout) :: self
    integer(c_int), intent(inout) :: value
    character(kind=c_char), dimension(*), intent(in) :: text
    integer(c_int), value, intent(in) :: length
    integer(c_int) :: answer
    type(handler_state), pointer :: state
    character(len=length) :: message
    integer :: i

    do i = 1, length
      message(i:i) = text(i)
    end do
    call c_f_pointer(self%user, state)
    state%reports = state%reports + 1
    if (message == 'INVALID NUMBER OF POINT') then
      print '(3a, i0, a, i0)', '  handler: "', message, '" for ', value, &
        ', corrected to ', state%replacement
      value = state%replacement
      answer = 0
    else
      print '(3a, i0, a)', '  handler: "', message, '" for ', value, ', abort'
      answer = 1
    end if
  end function correct_point_number

end module road_error_handler

program zunvek_hex20_road
  use, intrinsic :: iso_c_binding, only: c_int, c_double, c_loc, c_funloc
  use zunvek_elem
  use road_error_handler
  implicit none

  integer(c_int), parameter :: nel = 3, ndim = 3, nnode = 20
  real(c_double), parameter :: a = 0.7745966692414834_c_double
  real(c_double), parameter :: tol = 1.0e-13_c_double

  type(handler_state), target :: state
  type(zunvek_error_handler), target :: handler
  integer(c_int) :: iopt, iface, ncol, ldres, ipt, status
  real(c_double) :: xi(3), wgt, nodes(3, nnode), dnat(ndim, nnode), shp(nnode)
  real(c_double) :: coor(nel, 3, nnode), dglob(nel, ndim, nnode)
  real(c_double) :: jac(nel, ndim, ndim), det(nel), pos(nel, 3)
  real(c_double) :: amap(3, 3, 2), bmap(3, 2), expected, total, edge(nnode), x
  integer :: e, i, j, k, q, failures
  character(len=16) :: argument

  ! --help and --version, as every host answers them; no other argument.
  if (command_argument_count() > 0) then
    call get_command_argument(1, argument)
    if (command_argument_count() == 1 .and. argument == '--version') then
      print '(2a)', 'zunvek-fortran-demo (ZUNVekElemShared) ', zunvek_version
      stop
    else if (command_argument_count() == 1 .and. &
             (argument == '--help' .or. argument == '-h')) then
      print '(a)', 'usage: zunvek-fortran-demo [--help | --version]'
      print '(a)', 'One integration point through a block of 20-node hexahedra, an edge'
      print '(a)', 'load with a Fortran error handler that corrects a point number, and'
      print '(a)', 'checks of every result. Exit status: 0 checks hold, 1 a check fails,'
      print '(a)', '2 bad input.'
      stop
    end if
    write (0, '(3a)') 'zunvek-fortran-demo: unexpected argument "', trim(argument), &
      '" (see --help)'
    stop 2
  end if

  failures = 0
  handler%handle = c_funloc(correct_point_number)
  handler%user = c_loc(state)
  print '(a, i0, ".", i0, ".", i0)', 'ZUNVekElemShared ', &
    ZUNVEK_ELEM_VERSION_MAJOR, ZUNVEK_ELEM_VERSION_MINOR, ZUNVEK_ELEM_VERSION_PATCH
  print '(a)', 'One integration point through a block of 20-node hexahedra'

  ! The natural coordinates of the nodes, from the element routine itself.
  call set_call(EBOPT_NODES, 0, 3, 0)
  status = ebhe20(iopt, iface, ncol, ldres, ipt, xi, wgt, nodes, c_loc(handler))
  call expect(status == ZUNVEK_DONE, 'node coordinates')

  ! Element 1: x = xi. Element 2: a sheared, stretched and moved cube (the
  ! entries are exact binary fractions). Element 3: every node at (1, 1, 1).
  amap = 0.0_c_double
  bmap = 0.0_c_double
  do i = 1, 3
    amap(i, i, 1) = 1.0_c_double
  end do
  amap(:, :, 2) = reshape([2.0_c_double, 0.25_c_double, 0.0_c_double, &
                           -0.5_c_double, 1.5_c_double, 0.125_c_double, &
                           0.0_c_double, 0.375_c_double, 0.75_c_double], [3, 3])
  bmap(:, 2) = [10.0_c_double, -2.0_c_double, 0.5_c_double]
  do k = 1, nnode
    do e = 1, 2
      coor(e, :, k) = matmul(amap(:, :, e), nodes(:, k)) + bmap(:, e)
    end do
    coor(3, :, k) = 1.0_c_double
  end do

  ! 1. Derivatives at built-in point 24, the first point of the 3 x 3 x 3
  !    Gauss rule: (-a, -a, -a) with weight (5/9)^3 as stored.
  call set_call(EBOPT_DERIV, 0, ndim, 24)
  status = ebhe20(iopt, iface, ncol, ldres, ipt, xi, wgt, dnat, c_loc(handler))
  call expect(status == ZUNVEK_DONE, 'EBOPT_DERIV status')
  call expect(all(xi == -a), 'point 24 lies at (-a, -a, -a)')
  call expect(wgt == 0.1714677640603566_c_double, 'point 24 weighs 0.1714677640603566')
  call expect(maxval(abs(sum(dnat, dim=2))) < tol, 'derivatives sum to 0')

  ! 2. Shape functions at the same point, consecutive.
  call set_call(EBOPT_SHAPE, 0, 1, 0)
  status = ebhe20(iopt, iface, ncol, ldres, ipt, xi, wgt, shp, c_loc(handler))
  call expect(status == ZUNVEK_DONE, 'EBOPT_SHAPE status')
  call expect(abs(sum(shp) - 1.0_c_double) < tol, 'shape functions sum to 1')
  call expect(maxval(abs(matmul(nodes, shp) - xi)) < tol, &
              'shape functions reproduce the point')

  ! 3. The block: Jacobians, determinants, global derivatives, positions.
  call ebudnx(nel, ndim, nnode, nnode, coor, dnat, dglob, jac, det)
  call ebux(nel, nnode, coor, shp, pos)
  print '(a)', '  element  det          weight*det   position'
  do e = 1, nel
    print '(i9, 2es13.5, 3f11.6)', e, det(e), wgt * det(e), pos(e, :)
  end do
  do e = 1, 2
    expected = determinant(amap(:, :, e))
    call expect(abs(det(e) - expected) < tol, 'determinant of the affine map')
    ! jac holds the inverse Jacobian, jac(e, i, j) = d xi_j / d x_i, so
    ! sum_j jac(e, i, j) * A(q, j) is the identity.
    do i = 1, ndim
      do q = 1, ndim
        total = 0.0_c_double
        do j = 1, ndim
          total = total + jac(e, i, j) * amap(q, j, e)
        end do
        call expect(abs(total - merge(1.0_c_double, 0.0_c_double, i == q)) < tol, &
                    'inverse Jacobian')
        ! The global derivatives reproduce the coordinate functions.
        total = 0.0_c_double
        do k = 1, nnode
          total = total + dglob(e, i, k) * coor(e, q, k)
        end do
        call expect(abs(total - merge(1.0_c_double, 0.0_c_double, i == q)) < tol, &
                    'global derivatives reproduce the coordinates')
      end do
    end do
    call expect(maxval(abs(pos(e, :) - (matmul(amap(:, :, e), xi) + bmap(:, e)))) < tol, &
                'position is A xi + b')
  end do
  call expect(det(3) == 0.0_c_double, 'collapsed element: determinant 0')
  call expect(all(dglob(3, :, :) == 0.0_c_double), 'collapsed element: zero derivatives')
  call expect(all(jac(3, :, :) == 0.0_c_double), 'collapsed element: zero inverse')
  call expect(maxval(abs(pos(3, :) - 1.0_c_double)) < tol, 'collapsed element: position')

  ! 4. An edge load along edge 1 (nodes 1, 2 and 9). The host asks for
  !    point 7 of the edge's rule, which has six: the bar routine reports it,
  !    the handler corrects the host's ipt to 6, the last point of the
  !    3-point rule, and the call goes on with it.
  state%replacement = 6
  call set_call(EBOPT_SHAPE, -1, 1, 7)
  ncol = nnode
  edge = -1.0_c_double
  status = ebhe20(iopt, iface, ncol, ldres, ipt, xi, wgt, edge, c_loc(handler))
  x = 0.774596669241483_c_double
  call expect(status == ZUNVEK_DONE, 'edge status')
  call expect(state%reports == 1 .and. ipt == 6, 'point number corrected in place')
  call expect(xi(1) == x .and. wgt == 0.555555555555556_c_double, &
              'edge point 6 of the bar rule')
  call expect(edge(1) == (x - 1.0_c_double) * (0.5_c_double * x) .and. &
              edge(2) == 0.5_c_double * x * (x + 1.0_c_double) .and. &
              edge(9) == 1.0_c_double - x * x, 'edge values at nodes 1, 2, 9')
  call expect(count(edge /= 0.0_c_double) == 3, 'edge: other nodes zero')

  ! The same edge at xi = 0.2 as given (ipt 0): -0.08, 0.12, 0.96.
  call set_call(EBOPT_SHAPE, -1, 1, 0)
  ncol = nnode
  xi(1) = 0.2_c_double
  status = ebhe20(iopt, iface, ncol, ldres, ipt, xi, wgt, edge, c_loc(handler))
  call expect(status == ZUNVEK_DONE .and. state%reports == 1, 'edge at 0.2')
  call expect(abs(edge(1) + 0.08_c_double) < 1.0e-16_c_double .and. &
              abs(edge(2) - 0.12_c_double) < 1.0e-16_c_double .and. &
              abs(edge(9) - 0.96_c_double) < 1.0e-16_c_double, 'edge values at 0.2')

  ! An option the routine does not know: the handler aborts, status 1.
  call set_call(99, 0, 1, 0)
  status = ebhe20(iopt, iface, ncol, ldres, ipt, xi, wgt, shp, c_loc(handler))
  call expect(status == ZUNVEK_ABORT .and. state%reports == 2, 'invalid option aborts')

  if (failures /= 0) then
    print '(i0, a)', failures, ' check(s) failed'
    error stop 1
  end if
  print '(a)', 'all checks passed'

contains

  subroutine set_call(option, selector, leading, point)
    integer, intent(in) :: option, selector, leading, point
    iopt = option
    iface = selector
    ncol = nnode
    ldres = leading
    ipt = point
  end subroutine set_call

  subroutine expect(condition, what)
    logical, intent(in) :: condition
    character(len=*), intent(in) :: what
    if (.not. condition) then
      failures = failures + 1
      print '(2a)', '  FAILED: ', what
    end if
  end subroutine expect

  pure function determinant(m) result(d)
    real(c_double), intent(in) :: m(3, 3)
    real(c_double) :: d
    d = m(1, 1) * (m(2, 2) * m(3, 3) - m(2, 3) * m(3, 2)) &
      - m(1, 2) * (m(2, 1) * m(3, 3) - m(2, 3) * m(3, 1)) &
      + m(1, 3) * (m(2, 1) * m(3, 2) - m(2, 2) * m(3, 1))
  end function determinant

end program zunvek_hex20_road
