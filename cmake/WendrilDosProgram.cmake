# wendril_add_dos_program(NAME [RUNTIME_ONLY] sources...): NAME.COM, a DOS program, from the
# sources, over the DOS builds of the screen library, the adapter and the runtime (RUNTIME_ONLY:
# over the runtime alone). NAME is its DOS file name, so at most eight letters, digits, _ or -.
# For a project configured with the toolchain share/wendril/dos-i386.cmake after
# find_package(wendril), and for Wendril's own DOS build.
function(wendril_add_dos_program name)
  cmake_parse_arguments(ARG "RUNTIME_ONLY" "" "" ${ARGN})
  if(NOT name MATCHES "^[A-Za-z0-9_-]+$" OR name MATCHES "^.........")
    message(FATAL_ERROR "wendril_add_dos_program: ${name} is no DOS file name (at most eight "
                        "letters, digits, _ or -)")
  endif()
  if(NOT ARG_UNPARSED_ARGUMENTS)
    message(FATAL_ERROR "wendril_add_dos_program: ${name} has no sources")
  endif()
  add_executable(${name} ${ARG_UNPARSED_ARGUMENTS})
  if(ARG_RUNTIME_ONLY)
    target_link_libraries(${name} PRIVATE wendril::dos_runtime)
  else()
    target_link_libraries(${name} PRIVATE wendril::dos_screen)
  endif()
  # The memory map beside the program, for seeing what takes the room.
  target_link_options(${name} PRIVATE -T ${WENDRIL_DOS_LINKER_SCRIPT}
                      -Map=$<TARGET_FILE_DIR:${name}>/${name}.MAP)
  set_target_properties(${name} PROPERTIES OUTPUT_NAME ${name}
                                           LINK_DEPENDS ${WENDRIL_DOS_LINKER_SCRIPT})
endfunction()
