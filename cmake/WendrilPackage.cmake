# cmake --install: headers, libraries, a CMake package (find_package(wendril)) and a pkg-config file;
# the DOS kit (cmake/WendrilDosKit.cmake) installs into the same package where it is built.
include(CMakePackageConfigHelpers)

install(EXPORT wendrilTargets NAMESPACE wendril:: FILE wendrilTargets.cmake
  DESTINATION ${CMAKE_INSTALL_LIBDIR}/cmake/wendril)
configure_package_config_file(${CMAKE_CURRENT_SOURCE_DIR}/cmake/wendrilConfig.cmake.in
  ${CMAKE_CURRENT_BINARY_DIR}/wendrilConfig.cmake
  INSTALL_DESTINATION ${CMAKE_INSTALL_LIBDIR}/cmake/wendril)
write_basic_package_version_file(${CMAKE_CURRENT_BINARY_DIR}/wendrilConfigVersion.cmake
  COMPATIBILITY SameMinorVersion
  # One package for both: the Linux libraries (64-bit) and the DOS kit (32-bit code).
  ARCH_INDEPENDENT)
install(FILES ${CMAKE_CURRENT_BINARY_DIR}/wendrilConfig.cmake
  ${CMAKE_CURRENT_BINARY_DIR}/wendrilConfigVersion.cmake
  DESTINATION ${CMAKE_INSTALL_LIBDIR}/cmake/wendril)

configure_file(${CMAKE_CURRENT_SOURCE_DIR}/cmake/wendril.pc.in ${CMAKE_CURRENT_BINARY_DIR}/wendril.pc @ONLY)
install(FILES ${CMAKE_CURRENT_BINARY_DIR}/wendril.pc DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig)
