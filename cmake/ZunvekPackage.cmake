# Install rules and the packages a host finds the installed libraries with:
#   CMake:      find_package(ZUNVekElemShared CONFIG) gives the imported
#               targets ZUNVekElemShared::ZUNVekElemShared and
#               ZUNVekElemShared::ZUNVEKMathKernel;
#   pkg-config: ZUNVekElemShared.pc and ZUNVEKMathKernel.pc.
# Both are relocatable: the installed tree may be moved as a whole.
# Install components, one per Debian package (cmake/ZunvekDebian.cmake):
# kernel and runtime (each library with its SONAME), dev (headers, Fortran
# module, link names, CMake and pkg-config files), python, hosts.
include(CMakePackageConfigHelpers)

set(ZUNVEK_CMAKE_PACKAGE_DIR "${CMAKE_INSTALL_LIBDIR}/cmake/ZUNVekElemShared")

foreach(library ZUNVEKMathKernel ZUNVekElemShared)
  if(library STREQUAL ZUNVEKMathKernel)
    set(component kernel)
  else()
    set(component runtime)
  endif()
  install(TARGETS ${library}
    EXPORT ZUNVekElemSharedTargets
    LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR}
      COMPONENT ${component} NAMELINK_COMPONENT dev
    ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT dev
    RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT ${component})
endforeach()
install(FILES
    include/zunvek_elem.h
    include/zunvek_kernel.h
    include/zunvek_elem.f90
    "${PROJECT_BINARY_DIR}/include/zunvek_elem_version.h"
    "${PROJECT_BINARY_DIR}/include/zunvek_elem_version.inc"
  DESTINATION ${CMAKE_INSTALL_INCLUDEDIR} COMPONENT dev)
if(ZUNVEK_FORTRAN_MODULE_DIR)
  install(FILES "${ZUNVEK_FORTRAN_MODULE_DIR}/zunvek_elem.mod"
          DESTINATION ${CMAKE_INSTALL_INCLUDEDIR} COMPONENT dev)
  set(ZUNVEK_FORTRAN_MODULE_COMPILER
      "${CMAKE_Fortran_COMPILER_ID} ${CMAKE_Fortran_COMPILER_VERSION}")
else()
  set(ZUNVEK_FORTRAN_MODULE_COMPILER "")
endif()

# CMake package.
install(EXPORT ZUNVekElemSharedTargets
  NAMESPACE ZUNVekElemShared::
  FILE ZUNVekElemSharedTargets.cmake
  DESTINATION ${ZUNVEK_CMAKE_PACKAGE_DIR} COMPONENT dev)
configure_package_config_file(cmake/ZUNVekElemSharedConfig.cmake.in
  "${PROJECT_BINARY_DIR}/package/ZUNVekElemSharedConfig.cmake"
  INSTALL_DESTINATION ${ZUNVEK_CMAKE_PACKAGE_DIR}
  PATH_VARS CMAKE_INSTALL_INCLUDEDIR)
write_basic_package_version_file(
  "${PROJECT_BINARY_DIR}/package/ZUNVekElemSharedConfigVersion.cmake"
  COMPATIBILITY SameMajorVersion)
install(FILES
    "${PROJECT_BINARY_DIR}/package/ZUNVekElemSharedConfig.cmake"
    "${PROJECT_BINARY_DIR}/package/ZUNVekElemSharedConfigVersion.cmake"
  DESTINATION ${ZUNVEK_CMAKE_PACKAGE_DIR} COMPONENT dev)

# pkg-config files. With relative install directories the prefix is found
# from the .pc file's own place (pcfiledir), so the tree stays relocatable.
set(pkgconfig_dir "${CMAKE_INSTALL_LIBDIR}/pkgconfig")
if(IS_ABSOLUTE "${CMAKE_INSTALL_LIBDIR}")
  set(ZUNVEK_PC_PREFIX "${CMAKE_INSTALL_PREFIX}")
else()
  file(RELATIVE_PATH up "/prefix/${pkgconfig_dir}" "/prefix")
  string(REGEX REPLACE "/$" "" up "${up}")
  set(ZUNVEK_PC_PREFIX "\${pcfiledir}/${up}")
endif()
foreach(kind LIBDIR INCLUDEDIR)
  if(IS_ABSOLUTE "${CMAKE_INSTALL_${kind}}")
    set(ZUNVEK_PC_${kind} "${CMAKE_INSTALL_${kind}}")
  else()
    set(ZUNVEK_PC_${kind} "\${prefix}/${CMAKE_INSTALL_${kind}}")
  endif()
endforeach()
foreach(library ZUNVekElemShared ZUNVEKMathKernel)
  configure_file(cmake/${library}.pc.in
                 "${PROJECT_BINARY_DIR}/package/${library}.pc" @ONLY)
  install(FILES "${PROJECT_BINARY_DIR}/package/${library}.pc"
          DESTINATION ${pkgconfig_dir} COMPONENT dev)
endforeach()

# The licence and the changelog of an installed tree (the Debian packages
# carry them in their own form: copyright and changelog.gz).
install(FILES LICENSE CHANGELOG.md
  DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/ZUNVekElemShared COMPONENT doc)
