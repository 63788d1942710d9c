# The DOS kit: where the DOS toolchain is here (clang, ld.lld and Debian's 32-bit C and C++
# headers), the DOS build (dos/) is configured and built into <build>/dos with every build of
# this one, and `cmake --install` installs its libraries, headers, linker script, toolchain file
# and wendril_add_dos_program beside the Linux libraries. Where it is not, the configuration says
# so and the package has no DOS kit.
set(WENDRIL_DOS_BUILD ${CMAKE_BINARY_DIR}/dos)
find_program(WENDRIL_DOS_KIT_CLANG NAMES clang++-14 clang++)
find_program(WENDRIL_DOS_KIT_LLD NAMES ld.lld-14 ld.lld)
set(missing)
if(NOT WENDRIL_DOS_KIT_CLANG)
  list(APPEND missing "clang++ (clang)")
endif()
if(NOT WENDRIL_DOS_KIT_LLD)
  list(APPEND missing "ld.lld (lld)")
endif()
if(NOT EXISTS /usr/include/x86_64-linux-gnu/gnu/stubs-32.h)
  list(APPEND missing "the 32-bit C headers (libc6-dev-i386)")
endif()
if(NOT EXISTS /usr/include/x86_64-linux-gnu/c++/12/32/bits/c++config.h)
  list(APPEND missing "the 32-bit C++ headers (g++-multilib)")
endif()

if(missing)
  list(JOIN missing ", " missing_text)
  message(STATUS "Wendril: no DOS kit: the DOS toolchain is not all here (missing ${missing_text}); "
                 "the package is installed without it")
  return()
endif()
message(STATUS "Wendril: the DOS kit is built into ${WENDRIL_DOS_BUILD} and installed with the package")

# Configured again at every build (quick when nothing changed), so that a new source is seen.
add_custom_target(wendril_dos_kit ALL
  COMMAND ${CMAKE_COMMAND} -S ${PROJECT_SOURCE_DIR}/dos -B ${WENDRIL_DOS_BUILD}
          --toolchain ${PROJECT_SOURCE_DIR}/cmake/dos-i386.cmake > /dev/null
  COMMAND ${CMAKE_COMMAND} --build ${WENDRIL_DOS_BUILD}
  COMMENT "Building the DOS kit and programs"
  VERBATIM)
install(CODE "execute_process(COMMAND \"${CMAKE_COMMAND}\" --install \"${WENDRIL_DOS_BUILD}\"
                                      --prefix \"\${CMAKE_INSTALL_PREFIX}\"
                              OUTPUT_QUIET COMMAND_ERROR_IS_FATAL ANY)")
