! Integrate one element, then a block (docs/tutorial.md, the Fortran
! version): the same steps, numbers and printed lines as tutorial.c.
!
! A 20-node hexahedron, the box [0, 2] x [0, 1] x [0, 1] with the middle
! node of its first edge pushed out by d in -y, is integrated with the
! element's 3 x 3 x 3 Gauss rule: volume, centroid. Then a block of four
! such elements (d = 0, 0.25, 0.5, 0.75) goes through the same loop at
! once: volumes, mass matrices M(i, j) = rho * integral of N_i N_j, and the
! matrices K(i, j) = integral of grad N_i . grad N_j, whose rows sum to 0.
!
!   1. the rule: table rows 24..50 of ebhe20, with the shape functions and
!      their natural derivatives at each point (options 1 and 2);
!   2. the elements' node coordinates, coor(nel, 3, 20);
!   3. per point, ebudnx (global derivatives, determinants) and ebux (the
!      point's position) for the whole block, summed into each element.
!
! Exit status 0 when the volumes are exact and the rows of K sum to 0,
! 1 otherwise, 3 when a routine fails.
module tutorial_steps
  use, intrinsic :: iso_c_binding, only: c_int, c_double, c_null_ptr
  use zunvek_elem
  implicit none
  private
  public :: nnode, ndim, npoint, first_row, maxel, read_rule, &
            place_elements, integrate

  integer(c_int), parameter :: nnode = 20, ndim = 3, npoint = 27, &
                               first_row = 24, maxel = 4

contains

  ! Step 1: one call per option and table row. An element routine given a
  ! row number (ipt) overwrites xi and wgt with that row's point.
  integer function read_rule(weight, shp, dnat) result(status)
    real(c_double), intent(out) :: weight(npoint), shp(nnode, npoint)
    real(c_double), intent(out) :: dnat(ndim, nnode, npoint)
    integer(c_int) :: shape, deriv, face, ncol, one, three, row
    real(c_double) :: xi(3)
    integer :: p

    status = 0
    do p = 1, npoint
      shape = EBOPT_SHAPE
      deriv = EBOPT_DERIV
      face = 0
      ncol = nnode
      one = 1
      three = ndim
      row = first_row + p - 1
      xi = 0
      if (ebhe20(shape, face, ncol, one, row, xi, weight(p), shp(:, p), &
                 c_null_ptr) /= ZUNVEK_DONE) status = 1
      if (ebhe20(deriv, face, ncol, three, row, xi, weight(p), &
                 dnat(:, :, p), c_null_ptr) /= ZUNVEK_DONE) status = 1
      if (status /= 0) return
    end do
  end function read_rule

  ! Step 2: element e of nel, at x offset 2(e - 1), its node 9 pushed out by
  ! bulge(e).
  integer function place_elements(nel, bulge, coor) result(status)
    integer(c_int), intent(in) :: nel
    real(c_double), intent(in) :: bulge(nel)
    real(c_double), intent(out) :: coor(nel, 3, nnode)
    integer(c_int) :: nodes, face, ncol, three, row
    real(c_double) :: xi(3), wgt, ref(3, nnode)
    integer :: e, k

    nodes = EBOPT_NODES
    face = 0
    ncol = nnode
    three = 3
    row = 0
    xi = 0
    wgt = 0
    status = ebhe20(nodes, face, ncol, three, row, xi, wgt, ref, c_null_ptr)
    if (status /= ZUNVEK_DONE) return
    do e = 1, nel
      do k = 1, nnode
        coor(e, 1, k) = ref(1, k) + 1 + 2 * (e - 1)
        coor(e, 2, k) = (ref(2, k) + 1) / 2
        coor(e, 3, k) = (ref(3, k) + 1) / 2
        if (k == 9) coor(e, 2, k) = coor(e, 2, k) - bulge(e)
      end do
    end do
  end function place_elements

  ! Step 3: the whole block at each point, the element index innermost.
  subroutine integrate(nel, coor, weight, shp, dnat, density, volume, &
                       moment, mass, stiffness)
    integer(c_int), intent(in) :: nel
    real(c_double), intent(in) :: coor(nel, 3, nnode), weight(npoint)
    real(c_double), intent(in) :: shp(nnode, npoint), dnat(ndim, nnode, npoint)
    real(c_double), intent(in) :: density
    real(c_double), intent(out) :: volume(nel), moment(nel, 3)
    real(c_double), intent(out) :: mass(nnode, nnode, nel)
    real(c_double), intent(out) :: stiffness(nnode, nnode, nel)
    real(c_double) :: dglob(nel, ndim, nnode), jac(nel, ndim, ndim), det(nel)
    real(c_double) :: pos(nel, 3), dv, dot
    integer(c_int) :: block, dims, nodes
    integer :: p, e, i, j, c

    block = nel
    dims = ndim
    nodes = nnode
    volume = 0
    moment = 0
    mass = 0
    stiffness = 0
    do p = 1, npoint
      call ebudnx(block, dims, nodes, nodes, coor, dnat(:, :, p), dglob, jac, det)
      call ebux(block, nodes, coor, shp(:, p), pos)
      do e = 1, nel
        dv = weight(p) * det(e)
        volume(e) = volume(e) + dv
        do c = 1, 3
          moment(e, c) = moment(e, c) + dv * pos(e, c)
        end do
        do i = 1, nnode
          do j = 1, nnode
            dot = dglob(e, 1, i) * dglob(e, 1, j) + dglob(e, 2, i) * dglob(e, 2, j) &
                  + dglob(e, 3, i) * dglob(e, 3, j)
            mass(j, i, e) = mass(j, i, e) + density * dv * shp(i, p) * shp(j, p)
            stiffness(j, i, e) = stiffness(j, i, e) + dv * dot
          end do
        end do
      end do
    end do
  end subroutine integrate

end module tutorial_steps

program tutorial
  use, intrinsic :: iso_c_binding, only: c_int, c_double
  use tutorial_steps
  implicit none

  real(c_double), parameter :: density = 7.85_c_double, tol = 1.0e-13_c_double
  real(c_double), parameter :: bulge(maxel) = [0.0_c_double, 0.25_c_double, &
                                               0.5_c_double, 0.75_c_double]
  real(c_double) :: weight(npoint), shp(nnode, npoint), dnat(ndim, nnode, npoint)
  real(c_double) :: coor1(1, 3, nnode), coor4(maxel, 3, nnode)
  real(c_double) :: volume1(1), moment1(1, 3), mass1(nnode, nnode, 1)
  real(c_double) :: stiffness1(nnode, nnode, 1)
  real(c_double) :: volume(maxel), moment(maxel, 3), mass(nnode, nnode, maxel)
  real(c_double) :: stiffness(nnode, nnode, maxel)
  real(c_double) :: weights, total, worst, exact
  logical :: failed, rows_ok
  integer :: p, e, i
  character(len=*), parameter :: num = 'f16.12'

  if (read_rule(weight, shp, dnat) /= 0 .or. &
      place_elements(1_c_int, bulge(2:2), coor1) /= 0 .or. &
      place_elements(maxel, bulge, coor4) /= 0) then
    write (0, '(a)') 'tutorial: an element routine failed'
    stop 3
  end if
  weights = 0
  do p = 1, npoint
    weights = weights + weight(p)
  end do
  write (*, '(a, i0, a, i0, a, i0, a, ' // num // ')') 'rule: ebhe20 rows ', &
    first_row, '..', first_row + npoint - 1, ', ', npoint, &
    ' points, weights sum ', weights

  ! One element, d = 0.25: volume 2 + d * 2/3 = 13/6.
  call integrate(1_c_int, coor1, weight, shp, dnat, density, volume1, moment1, &
                 mass1, stiffness1)
  write (*, '(a, ' // num // ', a, ' // num // ', a)') 'one element: volume ', &
    volume1(1), ' (exact ', 13.0_c_double / 6.0_c_double, ')'
  write (*, '(a, 3(1x, ' // num // '))') '             centroid', &
    moment1(1, :) / volume1(1)
  failed = .not. (abs(volume1(1) - 13.0_c_double / 6.0_c_double) <= tol)

  ! The block: four elements in one pass.
  call integrate(maxel, coor4, weight, shp, dnat, density, volume, moment, &
                 mass, stiffness)
  write (*, '(a, i0, a, f4.2)') 'block of ', maxel, ' elements, density ', density
  rows_ok = .true.
  do e = 1, maxel
    total = 0
    worst = 0
    do i = 1, nnode
      total = total + row_sum(mass(:, :, e), i)
      worst = max(worst, abs(row_sum(stiffness(:, :, e), i)))
    end do
    exact = 2 + bulge(e) * 2 / 3
    write (*, '(a, i0, a, ' // num // ', a, ' // num // ')') '  element ', e, &
      ': volume ', volume(e), '  mass ', total
    failed = failed .or. .not. (abs(volume(e) - exact) <= tol)
    failed = failed .or. .not. (abs(total - density * exact) <= tol * density)
    rows_ok = rows_ok .and. worst <= tol
  end do
  write (*, '(2a)') '  rows of K sum to 0 in every element: ', &
    trim(merge('yes', 'no ', rows_ok))
  failed = failed .or. .not. rows_ok
  write (*, '(a, ' // num // ', a, ' // num // ')') &
    'mass matrix of element 1: M(1,1) ', mass(1, 1, 1), '  M(9,9) ', mass(9, 9, 1)
  write (*, '(a, ' // num // ', a, ' // num // ')') &
    '  row sums: corner node 1 ', row_sum(mass(:, :, 1), 1), &
    '  mid-edge node 9 ', row_sum(mass(:, :, 1), 9)
  if (failed) stop 1

contains

  ! Sum of row i of m, in column order.
  real(c_double) function row_sum(m, i) result(s)
    real(c_double), intent(in) :: m(nnode, nnode)
    integer, intent(in) :: i
    integer :: j
    s = 0
    do j = 1, nnode
      s = s + m(j, i)
    end do
  end function row_sum

end program tutorial
