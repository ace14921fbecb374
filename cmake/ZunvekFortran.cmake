# The Fortran module zunvek_elem. Built (and its .mod installed) when a
# Fortran compiler is at hand; its source is installed in any case.
set(ZUNVEK_FORTRAN_MODULE_DIR "")
if(ZUNVEK_BUILD_FORTRAN)
  include(CheckLanguage)
  check_language(Fortran)
  if(CMAKE_Fortran_COMPILER)
    enable_language(Fortran)
  else()
    message(STATUS "No Fortran compiler: the Fortran module is installed as source only")
  endif()
endif()

if(CMAKE_Fortran_COMPILER)
  set(ZUNVEK_FORTRAN_MODULE_DIR "${PROJECT_BINARY_DIR}/fortran")
  # Interfaces and constants only: the object holds no code, so users of the
  # module link the two shared libraries and nothing else.
  add_library(zunvek_elem_fortran OBJECT include/zunvek_elem.f90)
  zunvek_target_flags(zunvek_elem_fortran)
  set_target_properties(zunvek_elem_fortran PROPERTIES
    Fortran_MODULE_DIRECTORY "${ZUNVEK_FORTRAN_MODULE_DIR}")
  target_include_directories(zunvek_elem_fortran
    PRIVATE "${PROJECT_BINARY_DIR}/include"
    PUBLIC "${ZUNVEK_FORTRAN_MODULE_DIR}")
endif()
