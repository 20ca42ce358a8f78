# What `cmake --install` (and `make install PREFIX=...`) puts in place: the shared library with its
# versioned soname, every header under one include root (consumers write `#include <kelp.h>`), the
# CMake package with the target kelp::kelp, and kelp.pc. Tests, tools and benchmarks stay behind.
include(CMakePackageConfigHelpers)

set(KELP_INSTALL_INCLUDEDIR ${CMAKE_INSTALL_INCLUDEDIR}/kelp)
set(KELP_INSTALL_CMAKEDIR ${CMAKE_INSTALL_LIBDIR}/cmake/kelp)

install(TARGETS kelp EXPORT kelpTargets LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR})
install(DIRECTORY ${CMAKE_SOURCE_DIR}/library/ DESTINATION ${KELP_INSTALL_INCLUDEDIR}
  FILES_MATCHING PATTERN "*.h")
install(EXPORT kelpTargets NAMESPACE kelp:: DESTINATION ${KELP_INSTALL_CMAKEDIR})

configure_package_config_file(${CMAKE_SOURCE_DIR}/cmake/kelpConfig.cmake.in
  ${CMAKE_BINARY_DIR}/kelpConfig.cmake INSTALL_DESTINATION ${KELP_INSTALL_CMAKEDIR})
# Within one major version the soname stays, so any 0.x install serves a 0.y request for y <= x.
write_basic_package_version_file(${CMAKE_BINARY_DIR}/kelpConfigVersion.cmake
  COMPATIBILITY SameMajorVersion)
install(FILES ${CMAKE_BINARY_DIR}/kelpConfig.cmake ${CMAKE_BINARY_DIR}/kelpConfigVersion.cmake
  DESTINATION ${KELP_INSTALL_CMAKEDIR})

# The .pc file finds the prefix from its own place, so an install under any --prefix works.
string(REGEX REPLACE "[^/]+" ".." KELP_PC_UP "${CMAKE_INSTALL_LIBDIR}/pkgconfig")
configure_file(${CMAKE_SOURCE_DIR}/cmake/kelp.pc.in ${CMAKE_BINARY_DIR}/kelp.pc @ONLY)
install(FILES ${CMAKE_BINARY_DIR}/kelp.pc DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig)
