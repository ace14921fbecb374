# Debian packages of an installed tree under /usr, one per install
# component (`cpack` in the build tree, or the target debian_packages):
#
#   libzunvekmathkernel1     the kernel, libZUNVEKMathKernel.so.1
#   libzunvekelemshared1     the element library, libZUNVekElemShared.so.1
#   libzunvekelemshared-dev  headers, Fortran module, link names, CMake and
#                            pkg-config files
#   python3-zunvek           the Python package
#   zunvek-hosts             the example hosts
#
# Each carries the licence as its copyright file and a changelog; the
# runtime packages a shlibs file. tests/install checks them with lintian and
# builds the tutorial against their unpacked contents.
set(ZUNVEK_DEBIAN_PACKAGES
  kernel libzunvekmathkernel1
  runtime libzunvekelemshared1
  dev libzunvekelemshared-dev
  python python3-zunvek
  hosts zunvek-hosts)
set(ZUNVEK_DEBIAN_MAINTAINER "ZUNVekElemShared maintainers <maintainers@zunvek.org>")

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME zunvek)
set(CPACK_PACKAGE_VENDOR "ZUNVekElemShared developers")
set(CPACK_PACKAGE_CONTACT "${ZUNVEK_DEBIAN_MAINTAINER}")
set(CPACK_RESOURCE_FILE_LICENSE "${PROJECT_SOURCE_DIR}/LICENSE")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_GENERATE_SHLIBS ON)
set(CPACK_DEBIAN_PACKAGE_GENERATE_SHLIBS_POLICY ">=")
set(CPACK_DEBIAN_ENABLE_COMPONENT_DEPENDS ON)
# dpkg-shlibdeps runs in a component's staging folder: the two libraries
# are found in their siblings' (the dependencies on their packages come
# from the components' dependencies below).
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS_PRIVATE_DIRS
  ../runtime/usr/${CMAKE_INSTALL_LIBDIR} ../kernel/usr/${CMAKE_INSTALL_LIBDIR})
set(CPACK_PACKAGE_DIRECTORY "${PROJECT_BINARY_DIR}/debian")

set(CPACK_COMPONENTS_ALL "")
set(names "")
while(ZUNVEK_DEBIAN_PACKAGES)
  list(POP_FRONT ZUNVEK_DEBIAN_PACKAGES component package)
  string(TOUPPER ${component} upper)
  list(APPEND CPACK_COMPONENTS_ALL ${component})
  list(APPEND names ${package})
  set(CPACK_DEBIAN_${upper}_PACKAGE_NAME ${package})
endwhile()

# The runtime packages activate the dynamic linker's cache trigger (CPack
# also writes postinst and postrm scripts that call ldconfig; lintian warns
# of those, harmlessly).
file(WRITE "${PROJECT_BINARY_DIR}/debian-files/triggers" "activate-noawait ldconfig\n")
set(CPACK_DEBIAN_KERNEL_PACKAGE_CONTROL_EXTRA "${PROJECT_BINARY_DIR}/debian-files/triggers")
set(CPACK_DEBIAN_RUNTIME_PACKAGE_CONTROL_EXTRA "${PROJECT_BINARY_DIR}/debian-files/triggers")
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)

set(CPACK_DEBIAN_KERNEL_PACKAGE_SECTION libs)
set(CPACK_COMPONENT_KERNEL_DESCRIPTION
"math kernel of ZUNVekElemShared
The stand-in math kernel that the element library ZUNVekElemShared calls
through the dynamic linker: its error routine, vector and small dense
matrix routines. A host may provide its own kernel of the same SONAME.")

set(CPACK_DEBIAN_RUNTIME_PACKAGE_SECTION libs)
set(CPACK_COMPONENT_RUNTIME_DEPENDS kernel)
set(CPACK_COMPONENT_RUNTIME_DESCRIPTION
"element routines for finite-element solvers
Shape functions, natural derivatives, node coordinates and integration
rules of fifteen reference elements; batched Jacobians, global derivatives
and positions of blocks of elements; surface normals, local frames and
their transport; an averaging constraint. A C-ABI library that Fortran, C
and C++ solvers call with arrays they own, reproducible bit for bit.")

set(CPACK_DEBIAN_DEV_PACKAGE_SECTION libdevel)
set(CPACK_COMPONENT_DEV_DEPENDS runtime kernel)
set(CPACK_COMPONENT_DEV_DESCRIPTION
"element routines for finite-element solvers (development files)
The C headers, the Fortran module zunvek_elem (its source, and the module
file of the compiler that built the package), the link names, the CMake
package (find_package(ZUNVekElemShared CONFIG)) and the pkg-config files of
ZUNVekElemShared and its math kernel.")

set(CPACK_DEBIAN_PYTHON_PACKAGE_SECTION python)
set(CPACK_COMPONENT_PYTHON_DEPENDS runtime)
set(CPACK_DEBIAN_PYTHON_PACKAGE_DEPENDS "python3, python3-numpy")
set(CPACK_DEBIAN_PYTHON_PACKAGE_ARCHITECTURE all)
set(CPACK_COMPONENT_PYTHON_DESCRIPTION
"element routines for finite-element solvers (Python 3)
The package zunvek: the element routines of ZUNVekElemShared from Python
through ctypes, with NumPy arrays in their natural shapes and errors
raised with the library's message.")

set(CPACK_DEBIAN_HOSTS_PACKAGE_SECTION science)
set(CPACK_COMPONENT_HOSTS_DEPENDS runtime kernel)
set(CPACK_COMPONENT_HOSTS_DESCRIPTION
"example solvers over ZUNVekElemShared
The example host programs of ZUNVekElemShared: zunvek-demo and
zunvek-fortran-demo (tables and checks of every element),
zunvek-mesh-properties (volumes, areas and Jacobian quality of meshes) and
zunvek-elasticity (linear elasticity of a thick-walled cylinder, checked
against the exact solution).")

# The copyright file (the licence in Debian's machine-readable form) and a
# changelog in Debian's form, for every package. Installed only with their
# component, so that a plain `cmake --install` leaves them out.
file(READ "${PROJECT_SOURCE_DIR}/LICENSE" licence_text)
string(REGEX REPLACE "^BSD 3-Clause License\n\n" "" licence_text "${licence_text}")
string(REGEX MATCH "Copyright \\(c\\) ([^\n]*)" copyright_line "${licence_text}")
set(copyright_holder "${CMAKE_MATCH_1}")
string(REGEX REPLACE "\n\n" "\n.\n" licence_body "${licence_text}")
string(REGEX REPLACE "\n" "\n " licence_body "${licence_body}")
string(REGEX REPLACE "\n $" "\n" licence_body "${licence_body}")
file(WRITE "${PROJECT_BINARY_DIR}/debian-files/copyright"
"Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/
Upstream-Name: ZUNVekElemShared

Files: *
Copyright: ${copyright_holder}
License: ${ZUNVEK_LICENSE}

License: ${ZUNVEK_LICENSE}
 ${licence_body}")
string(TIMESTAMP changelog_date "%a, %d %b %Y %H:%M:%S +0000" UTC)
file(WRITE "${PROJECT_BINARY_DIR}/debian-files/changelog"
"zunvek (${PROJECT_VERSION}) unstable; urgency=medium

  * Version ${PROJECT_VERSION}; the changes are listed in CHANGELOG.md of the
    source.

 -- ${ZUNVEK_DEBIAN_MAINTAINER}  ${changelog_date}
")
execute_process(COMMAND gzip -9nf "${PROJECT_BINARY_DIR}/debian-files/changelog"
                RESULT_VARIABLE gzip_failed)
if(gzip_failed)
  message(FATAL_ERROR "gzip could not compress the Debian changelog")
endif()
foreach(component package IN ZIP_LISTS CPACK_COMPONENTS_ALL names)
  install(FILES "${PROJECT_BINARY_DIR}/debian-files/copyright"
                "${PROJECT_BINARY_DIR}/debian-files/changelog.gz"
          DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/${package}
          COMPONENT ${component} EXCLUDE_FROM_ALL)
endforeach()

include(CPack)
