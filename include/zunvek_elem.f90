! zunvek_elem.f90 - Fortran interface of ZUNVekElemShared and of its math
! kernel ZUNVEKMathKernel.
!
!   use zunvek_elem
!
! gives explicit bind(C) interfaces of the library's 34 exports and the
! kernel's nine routines, the option codes EBOPT_*, the status values, the
! library version, and the error-handler type that the stand-in kernel's
! ehrprog accepts as errctx. The module holds interfaces and constants only,
! so a host links the two shared libraries (-lZUNVekElemShared
! -lZUNVEKMathKernel) and nothing of the module (the compiler's object file
! for it holds only helpers of the handler type, for polymorphic use).
!
! The installed zunvek_elem.mod fits only the compiler that built it; with
! any other Fortran compiler, compile this file (and the
! zunvek_elem_version.inc beside it) as part of the host.
!
! How the C arguments appear here:
!  - every argument is passed by reference, so a scalar argument is a plain
!    integer(c_int) or real(c_double) variable and an array argument an
!    assumed-size array of any rank (column-major layout and leading
!    dimensions as in zunvek_elem.h);
!  - arguments the routines only read are intent(in); every other one is
!    intent(inout), also where a routine only writes, because routines may
!    leave parts of an output untouched. An element routine's iopt, iface
!    and ipt are intent(inout): the error handler may correct them in place,
!    and option 5 writes ipt. Pass variables, not literal constants;
!  - the element routines' res is assumed-type: a real(c_double) array for
!    options 1 to 4 and 7, an integer(c_int) array for options 5 and 6;
!  - errctx is type(c_ptr), passed by value: c_null_ptr, or
!    c_loc(handler) for a type(zunvek_error_handler), target :: handler;
!  - ebimcl may overwrite vglob with vloc in C; Fortran does not allow one
!    variable as both arguments, so pass two arrays.
module zunvek_elem
  use, intrinsic :: iso_c_binding, only: c_int, c_int64_t, c_double, c_char, &
                                         c_ptr, c_funptr, c_null_ptr, &
                                         c_null_funptr
  implicit none
  private :: c_int, c_int64_t, c_double, c_char, c_ptr, c_funptr, &
             c_null_ptr, c_null_funptr

  include 'zunvek_elem_version.inc'

  ! Status of the routines that can fail.
  integer(c_int), parameter :: ZUNVEK_DONE = 0
  integer(c_int), parameter :: ZUNVEK_ABORT = 1

  ! Option codes of the element routines.
  integer(c_int), parameter :: EBOPT_SHAPE = 1
  integer(c_int), parameter :: EBOPT_DERIV = 2
  integer(c_int), parameter :: EBOPT_NODES = 3
  integer(c_int), parameter :: EBOPT_EXTRAP = 4
  integer(c_int), parameter :: EBOPT_FACES = 5
  integer(c_int), parameter :: EBOPT_FLAGS = 6
  integer(c_int), parameter :: EBOPT_LOWER = 7

  ! The stand-in kernel's error handler: pass c_loc of one as errctx and
  ! ehrprog calls handle (a procedure with the interface
  ! zunvek_error_handle, set with c_funloc) and returns its answer:
  ! 1 = abort, anything else = go on. A null handle answers 1; a null
  ! errctx prints the message on stderr and answers 1. user is free for the
  ! host (c_loc of its own data).
  type, bind(C) :: zunvek_error_handler
    type(c_funptr) :: handle = c_null_funptr
    type(c_ptr) :: user = c_null_ptr
  end type zunvek_error_handler

  abstract interface
    ! value: the offending argument of the caller (correct it in place to
    ! let the routine go on with the corrected value); text(1:length): the
    ! message, not terminated.
    function zunvek_error_handle(self, value, text, length) result(answer) &
        bind(C)
      import :: c_int, c_char, zunvek_error_handler
      type(zunvek_error_handler), intent(inout) :: self
      integer(c_int), intent(inout) :: value
      character(kind=c_char), dimension(*), intent(in) :: text
      integer(c_int), value, intent(in) :: length
      integer(c_int) :: answer
    end function zunvek_error_handle
  end interface

  ! ------------------------------------------------------------------------
  ! Element routines, all with the same nine arguments.
  ! ------------------------------------------------------------------------
  interface
    function ebba2(iopt, iface, ncol, ldres, ipt, xi, wgt, res, errctx) &
        result(status) bind(C, name='ebba2')
      import :: c_int, c_double, c_ptr
      integer(c_int), intent(inout) :: iopt, iface, ipt
      integer(c_int), intent(in) :: ncol, ldres
      real(c_double), dimension(*), intent(inout) :: xi
      real(c_double), intent(inout) :: wgt
      type(*), dimension(*), intent(inout) :: res
      type(c_ptr), value, intent(in) :: errctx
      integer(c_int) :: status
    end function ebba2

    function ebba3(iopt, iface, ncol, ldres, ipt, xi, wgt, res, errctx) &
        result(status) bind(C, name='ebba3')
      import :: c_int, c_double, c_ptr
      integer(c_int), intent(inout) :: iopt, iface, ipt
      integer(c_int), intent(in) :: ncol, ldres
      real(c_double), dimension(*), intent(inout) :: xi
      real(c_double), intent(inout) :: wgt
      type(*), dimension(*), intent(inout) :: res
      type(c_ptr), value, intent(in) :: errctx
      integer(c_int) :: status
    end function ebba3

    function ebtr3(iopt, iface, ncol, ldres, ipt, xi, wgt, res, errctx) &
        result(status) bind(C, name='ebtr3')
      import :: c_int, c_double, c_ptr
      integer(c_int), intent(inout) :: iopt, iface, ipt
      integer(c_int), intent(in) :: ncol, ldres
      real(c_double), dimension(*), intent(inout) :: xi
      real(c_double), intent(inout) :: wgt
      type(*), dimension(*), intent(inout) :: res
      type(c_ptr), value, intent(in) :: errctx
      integer(c_int) :: status
    end function ebtr3

    function ebtr6(iopt, iface, ncol, ldres, ipt, xi, wgt, res, errctx) &
        result(status) bind(C, name='ebtr6')
      import :: c_int, c_double, c_ptr
      integer(c_int), intent(inout) :: iopt, iface, ipt
      integer(c_int), intent(in) :: ncol, ldres
      real(c_double), dimension(*), intent(inout) :: xi
      real(c_double), intent(inout) :: wgt
      type(*), dimension(*), intent(inout) :: res
      type(c_ptr), value, intent(in) :: errctx
      integer(c_int) :: status
    end function ebtr6

    function ebqu4(iopt, iface, ncol, ldres, ipt, xi, wgt, res, errctx) &
        result(status) bind(C, name='ebqu4')
      import :: c_int, c_double, c_ptr
      integer(c_int), intent(inout) :: iopt, iface, ipt
      integer(c_int), intent(in) :: ncol, ldres
      real(c_double), dimension(*), intent(inout) :: xi
      real(c_double), intent(inout) :: wgt
      type(*), dimension(*), intent(inout) :: res
      type(c_ptr), value, intent(in) :: errctx
      integer(c_int) :: status
    end function ebqu4

    function ebqu8(iopt, iface, ncol, ldres, ipt, xi, wgt, res, errctx) &
        result(status) bind(C, name='ebqu8')
      import :: c_int, c_double, c_ptr
      integer(c_int), intent(inout) :: iopt, iface, ipt
      integer(c_int), intent(in) :: ncol, ldres
      real(c_double), dimension(*), intent(inout) :: xi
      real(c_double), intent(inout) :: wgt
      type(*), dimension(*), intent(inout) :: res
      type(c_ptr), value, intent(in) :: errctx
      integer(c_int) :: status
    end function ebqu8

    function ebqu9(iopt, iface, ncol, ldres, ipt, xi, wgt, res, errctx) &
        result(status) bind(C, name='ebqu9')
      import :: c_int, c_double, c_ptr
      integer(c_int), intent(inout) :: iopt, iface, ipt
      integer(c_int), intent(in) :: ncol, ldres
      real(c_double), dimension(*), intent(inout) :: xi
      real(c_double), intent(inout) :: wgt
      type(*), dimension(*), intent(inout) :: res
      type(c_ptr), value, intent(in) :: errctx
      integer(c_int) :: status
    end function ebqu9

    function ebte4(iopt, iface, ncol, ldres, ipt, xi, wgt, res, errctx) &
        result(status) bind(C, name='ebte4')
      import :: c_int, c_double, c_ptr
      integer(c_int), intent(inout) :: iopt, iface, ipt
      integer(c_int), intent(in) :: ncol, ldres
      real(c_double), dimension(*), intent(inout) :: xi
      real(c_double), intent(inout) :: wgt
      type(*), dimension(*), intent(inout) :: res
      type(c_ptr), value, intent(in) :: errctx
      integer(c_int) :: status
    end function ebte4

    function ebte10(iopt, iface, ncol, ldres, ipt, xi, wgt, res, errctx) &
        result(status) bind(C, name='ebte10')
      import :: c_int, c_double, c_ptr
      integer(c_int), intent(inout) :: iopt, iface, ipt
      integer(c_int), intent(in) :: ncol, ldres
      real(c_double), dimension(*), intent(inout) :: xi
      real(c_double), intent(inout) :: wgt
      type(*), dimension(*), intent(inout) :: res
      type(c_ptr), value, intent(in) :: errctx
      integer(c_int) :: status
    end function ebte10

    function ebwe6(iopt, iface, ncol, ldres, ipt, xi, wgt, res, errctx) &
        result(status) bind(C, name='ebwe6')
      import :: c_int, c_double, c_ptr
      integer(c_int), intent(inout) :: iopt, iface, ipt
      integer(c_int), intent(in) :: ncol, ldres
      real(c_double), dimension(*), intent(inout) :: xi
      real(c_double), intent(inout) :: wgt
      type(*), dimension(*), intent(inout) :: res
      type(c_ptr), value, intent(in) :: errctx
      integer(c_int) :: status
    end function ebwe6

    function ebwe15(iopt, iface, ncol, ldres, ipt, xi, wgt, res, errctx) &
        result(status) bind(C, name='ebwe15')
      import :: c_int, c_double, c_ptr
      integer(c_int), intent(inout) :: iopt, iface, ipt
      integer(c_int), intent(in) :: ncol, ldres
      real(c_double), dimension(*), intent(inout) :: xi
      real(c_double), intent(inout) :: wgt
      type(*), dimension(*), intent(inout) :: res
      type(c_ptr), value, intent(in) :: errctx
      integer(c_int) :: status
    end function ebwe15

    function ebpy5(iopt, iface, ncol, ldres, ipt, xi, wgt, res, errctx) &
        result(status) bind(C, name='ebpy5')
      import :: c_int, c_double, c_ptr
      integer(c_int), intent(inout) :: iopt, iface, ipt
      integer(c_int), intent(in) :: ncol, ldres
      real(c_double), dimension(*), intent(inout) :: xi
      real(c_double), intent(inout) :: wgt
      type(*), dimension(*), intent(inout) :: res
      type(c_ptr), value, intent(in) :: errctx
      integer(c_int) :: status
    end function ebpy5

    function ebpy13(iopt, iface, ncol, ldres, ipt, xi, wgt, res, errctx) &
        result(status) bind(C, name='ebpy13')
      import :: c_int, c_double, c_ptr
      integer(c_int), intent(inout) :: iopt, iface, ipt
      integer(c_int), intent(in) :: ncol, ldres
      real(c_double), dimension(*), intent(inout) :: xi
      real(c_double), intent(inout) :: wgt
      type(*), dimension(*), intent(inout) :: res
      type(c_ptr), value, intent(in) :: errctx
      integer(c_int) :: status
    end function ebpy13

    function ebhe8(iopt, iface, ncol, ldres, ipt, xi, wgt, res, errctx) &
        result(status) bind(C, name='ebhe8')
      import :: c_int, c_double, c_ptr
      integer(c_int), intent(inout) :: iopt, iface, ipt
      integer(c_int), intent(in) :: ncol, ldres
      real(c_double), dimension(*), intent(inout) :: xi
      real(c_double), intent(inout) :: wgt
      type(*), dimension(*), intent(inout) :: res
      type(c_ptr), value, intent(in) :: errctx
      integer(c_int) :: status
    end function ebhe8

    function ebhe20(iopt, iface, ncol, ldres, ipt, xi, wgt, res, errctx) &
        result(status) bind(C, name='ebhe20')
      import :: c_int, c_double, c_ptr
      integer(c_int), intent(inout) :: iopt, iface, ipt
      integer(c_int), intent(in) :: ncol, ldres
      real(c_double), dimension(*), intent(inout) :: xi
      real(c_double), intent(inout) :: wgt
      type(*), dimension(*), intent(inout) :: res
      type(c_ptr), value, intent(in) :: errctx
      integer(c_int) :: status
    end function ebhe20
  end interface

  ! ------------------------------------------------------------------------
  ! Geometric mapping of a block of nel elements at one natural point:
  ! coor(nel, 3, nnode), jac(nel, ndim, ndim), det(nel),
  ! dglob(nel, ndim, nfun), pos(nel, 3); dnat(ndim, *) and shp(nnode) are
  ! shared by the block.
  ! ------------------------------------------------------------------------
  interface
    subroutine ebuja0(nel, ndim, nnode, coor, dnat, jac) bind(C, name='ebuja0')
      import :: c_int, c_double
      integer(c_int), intent(in) :: nel, ndim, nnode
      real(c_double), dimension(*), intent(in) :: coor, dnat
      real(c_double), dimension(*), intent(inout) :: jac
    end subroutine ebuja0

    subroutine ebuinj(nel, ndim, jac, det) bind(C, name='ebuinj')
      import :: c_int, c_double
      integer(c_int), intent(in) :: nel, ndim
      real(c_double), dimension(*), intent(inout) :: jac, det
    end subroutine ebuinj

    subroutine ebujac(nel, ndim, nnode, coor, dnat, jac, det) &
        bind(C, name='ebujac')
      import :: c_int, c_double
      integer(c_int), intent(in) :: nel, ndim, nnode
      real(c_double), dimension(*), intent(in) :: coor, dnat
      real(c_double), dimension(*), intent(inout) :: jac, det
    end subroutine ebujac

    subroutine ebudnx(nel, ndim, nnode, nfun, coor, dnat, dglob, jac, det) &
        bind(C, name='ebudnx')
      import :: c_int, c_double
      integer(c_int), intent(in) :: nel, ndim, nnode, nfun
      real(c_double), dimension(*), intent(in) :: coor, dnat
      real(c_double), dimension(*), intent(inout) :: dglob, jac, det
    end subroutine ebudnx

    subroutine ebux(nel, nnode, coor, shp, pos) bind(C, name='ebux')
      import :: c_int, c_double
      integer(c_int), intent(in) :: nel, nnode
      real(c_double), dimension(*), intent(in) :: coor, shp
      real(c_double), dimension(*), intent(inout) :: pos
    end subroutine ebux
  end interface

  ! ------------------------------------------------------------------------
  ! Surface tangents, normals and local frames of a block of surface
  ! elements: frame(nel, 3, 3), vnor(nel, 3), dnat(ldder, nnode).
  ! ------------------------------------------------------------------------
  interface
    subroutine ebicno(nel, ldder, nnode, coor, dnat, vnor) &
        bind(C, name='ebicno')
      import :: c_int, c_double
      integer(c_int), intent(in) :: nel, ldder, nnode
      real(c_double), dimension(*), intent(in) :: coor, dnat
      real(c_double), dimension(*), intent(inout) :: vnor
    end subroutine ebicno

    subroutine ebimno(nel, ldder, nnode, coor, dnat, frame) &
        bind(C, name='ebimno')
      import :: c_int, c_double
      integer(c_int), intent(in) :: nel, ldder, nnode
      real(c_double), dimension(*), intent(in) :: coor, dnat
      real(c_double), dimension(*), intent(inout) :: frame
    end subroutine ebimno

    subroutine ebimrf(nel, ldder, nnode, coor, dnat, frame) &
        bind(C, name='ebimrf')
      import :: c_int, c_double
      integer(c_int), intent(in) :: nel, ldder, nnode
      real(c_double), dimension(*), intent(in) :: coor, dnat
      real(c_double), dimension(*), intent(inout) :: frame
    end subroutine ebimrf

    subroutine ebimcl(nel, nnode, vglob, frame, vloc) bind(C, name='ebimcl')
      import :: c_int, c_double
      integer(c_int), intent(in) :: nel, nnode
      real(c_double), dimension(*), intent(in) :: vglob, frame
      real(c_double), dimension(*), intent(inout) :: vloc
    end subroutine ebimcl

    subroutine ebitno(nel, ldder, nnode, coor, dnat, iflag, frame) &
        bind(C, name='ebitno')
      import :: c_int, c_double
      integer(c_int), intent(in) :: nel, ldder, nnode
      real(c_double), dimension(*), intent(in) :: coor, dnat
      integer(c_int), dimension(*), intent(inout) :: iflag
      real(c_double), dimension(*), intent(inout) :: frame
    end subroutine ebitno

    subroutine ebitrf(nel, ldder, nnode, coor, dnat, iflag, frame) &
        bind(C, name='ebitrf')
      import :: c_int, c_double
      integer(c_int), intent(in) :: nel, ldder, nnode
      real(c_double), dimension(*), intent(in) :: coor, dnat
      integer(c_int), dimension(*), intent(inout) :: iflag
      real(c_double), dimension(*), intent(inout) :: frame
    end subroutine ebitrf

    subroutine ebitri(nel, ldder, nnode, coor, dnat, iflag, fref, frame) &
        bind(C, name='ebitri')
      import :: c_int, c_double
      integer(c_int), intent(in) :: nel, ldder, nnode
      real(c_double), dimension(*), intent(in) :: coor, dnat, fref
      integer(c_int), dimension(*), intent(inout) :: iflag
      real(c_double), dimension(*), intent(inout) :: frame
    end subroutine ebitri

    subroutine ebib3r(nel, nnode, vglob, shp, vunit, vlen) &
        bind(C, name='ebib3r')
      import :: c_int, c_double
      integer(c_int), intent(in) :: nel, nnode
      real(c_double), dimension(*), intent(in) :: vglob, shp
      real(c_double), dimension(*), intent(inout) :: vunit, vlen
    end subroutine ebib3r
  end interface

  ! ------------------------------------------------------------------------
  ! Averaging constraint.
  ! ------------------------------------------------------------------------
  interface
    function ebcstd(npt, xpt, cout) result(status) bind(C, name='ebcstd')
      import :: c_int, c_double
      integer(c_int), intent(in) :: npt
      real(c_double), dimension(*), intent(in) :: xpt
      real(c_double), dimension(*), intent(inout) :: cout
      integer(c_int) :: status
    end function ebcstd

    function ebkiwi(nset, npt, irel, xpt, wpt, wnorm, tmat, wtmat, gmat, &
                    emat, ipat, neqt, neqs, ceq, ierr) result(status) &
        bind(C, name='ebkiwi')
      import :: c_int, c_int64_t, c_double
      integer(c_int), intent(in) :: nset, npt
      integer(c_int), dimension(*), intent(in) :: irel
      real(c_double), dimension(*), intent(in) :: xpt, wpt
      real(c_double), dimension(*), intent(inout) :: wnorm, tmat, wtmat, &
                                                     gmat, emat
      integer(c_int64_t), dimension(*), intent(in) :: ipat
      integer(c_int), intent(inout) :: neqt
      integer(c_int), dimension(*), intent(inout) :: neqs
      real(c_double), dimension(*), intent(inout) :: ceq
      integer(c_int), intent(inout) :: ierr
      integer(c_int) :: status
    end function ebkiwi

    function ebkiki(nrow, tmat, wtmat, gmat, ierr) result(status) &
        bind(C, name='ebkiki')
      import :: c_int, c_double
      integer(c_int), intent(in) :: nrow
      real(c_double), dimension(*), intent(in) :: tmat, wtmat
      real(c_double), dimension(*), intent(inout) :: gmat
      integer(c_int), intent(inout) :: ierr
      integer(c_int) :: status
    end function ebkiki

    subroutine ebkfact(npt, ceq, csol) bind(C, name='ebkfact')
      import :: c_int, c_double
      integer(c_int), intent(in) :: npt
      real(c_double), dimension(*), intent(in) :: ceq
      real(c_double), dimension(*), intent(inout) :: csol
    end subroutine ebkfact

    subroutine ebkcop(npt, csol, cout) bind(C, name='ebkcop')
      import :: c_int, c_double
      integer(c_int), intent(in) :: npt
      real(c_double), dimension(*), intent(in) :: csol
      real(c_double), dimension(*), intent(inout) :: cout
    end subroutine ebkcop
  end interface

  ! The marker export: returns 1.
  interface
    function QUORVEX_VORN2_INTERNAL_ZUNVekElemShared() result(one) &
        bind(C, name='QUORVEX_VORN2_INTERNAL_ZUNVekElemShared')
      import :: c_int
      integer(c_int) :: one
    end function QUORVEX_VORN2_INTERNAL_ZUNVekElemShared
  end interface

  ! ------------------------------------------------------------------------
  ! The math kernel ZUNVEKMathKernel (zunvek_kernel.h). Vectors with
  ! increment inc have their k-th entry at (k-1)*inc + 1.
  ! ------------------------------------------------------------------------
  interface
    ! The error routine: text(1:length) is the message, not terminated,
    ! length is passed by value. Result 1 = abort, anything else = go on.
    function ehrprog(value, text, errctx, length) result(answer) &
        bind(C, name='ehrprog')
      import :: c_int, c_char, c_ptr
      integer(c_int), intent(inout) :: value
      character(kind=c_char), dimension(*), intent(in) :: text
      type(c_ptr), value, intent(in) :: errctx
      integer(c_int), value, intent(in) :: length
      integer(c_int) :: answer
    end function ehrprog

    subroutine e_dzero(n, x, incx) bind(C, name='e_dzero')
      import :: c_int, c_double
      integer(c_int), intent(in) :: n, incx
      real(c_double), dimension(*), intent(inout) :: x
    end subroutine e_dzero

    subroutine e_izero(n, ix, incx) bind(C, name='e_izero')
      import :: c_int
      integer(c_int), intent(in) :: n, incx
      integer(c_int), dimension(*), intent(inout) :: ix
    end subroutine e_izero

    ! An exact copy of each 8-byte word, whatever the words hold.
    subroutine e_dcopy(n, x, incx, y, incy) bind(C, name='e_dcopy')
      import :: c_int
      integer(c_int), intent(in) :: n, incx, incy
      type(*), dimension(*), intent(in) :: x
      type(*), dimension(*), intent(inout) :: y
    end subroutine e_dcopy

    subroutine e_icopy(n, ix, incx, iy, incy) bind(C, name='e_icopy')
      import :: c_int
      integer(c_int), intent(in) :: n, incx, incy
      integer(c_int), dimension(*), intent(in) :: ix
      integer(c_int), dimension(*), intent(inout) :: iy
    end subroutine e_icopy

    subroutine e_daxpy(n, a, x, incx, y, incy) bind(C, name='e_daxpy')
      import :: c_int, c_double
      integer(c_int), intent(in) :: n, incx, incy
      real(c_double), intent(in) :: a
      real(c_double), dimension(*), intent(in) :: x
      real(c_double), dimension(*), intent(inout) :: y
    end subroutine e_daxpy

    subroutine eaxinv(mode, n, lda, d, m, a) bind(C, name='eaxinv')
      import :: c_int, c_double
      integer(c_int), intent(in) :: mode, n, lda
      real(c_double), intent(inout) :: d
      integer(c_int), intent(inout) :: m
      real(c_double), dimension(*), intent(inout) :: a
    end subroutine eaxinv

    subroutine eaxmmp(l, m, n, a, b, c) bind(C, name='eaxmmp')
      import :: c_int, c_double
      integer(c_int), intent(in) :: l, m, n
      real(c_double), dimension(*), intent(in) :: a, b
      real(c_double), dimension(*), intent(inout) :: c
    end subroutine eaxmmp

    function eaxeig(n, mode, p, lam, v, work, ierr) result(status) &
        bind(C, name='eaxeig')
      import :: c_int, c_double
      integer(c_int), intent(in) :: n, mode
      real(c_double), dimension(*), intent(inout) :: p, lam, v, work
      integer(c_int), intent(inout) :: ierr
      integer(c_int) :: status
    end function eaxeig
  end interface

end module zunvek_elem
