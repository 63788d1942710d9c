# One place that gives every target the same language standard, warnings and sanitizers,
# so that no target drifts.
# NO_LTO: left out of link time optimisation (the tests: they exercise the code, not its speed).
function(wendril_target_settings target)
  cmake_parse_arguments(ARG "NO_LTO" "" "" ${ARGN})
  target_compile_features(${target} PUBLIC cxx_std_20)
  set_target_properties(${target} PROPERTIES CXX_EXTENSIONS OFF)
  target_compile_options(${target} PRIVATE
    -Wall -Wextra -Wpedantic -Wshadow -Wconversion -Wsign-conversion -Wold-style-cast
    -Wnon-virtual-dtor -Woverloaded-virtual -Wimplicit-fallthrough)
  if(WENDRIL_WERROR)
    target_compile_options(${target} PRIVATE -Werror)
  endif()
  if(WENDRIL_BUILD_FUZZ)
    # Coverage instrumentation for the fuzzers, in every target they link.
    target_compile_options(${target} PRIVATE -fsanitize=fuzzer-no-link)
  endif()
  if(WENDRIL_LTO AND NOT ARG_NO_LTO)
    # Whole-program optimisation across the layers for the programs built here. The objects keep
    # their ordinary code too (fat), so the installed libraries link into any program, with link
    # time optimisation or without, and with another compiler.
    target_compile_options(${target} PRIVATE -flto=auto -ffat-lto-objects)
    target_link_options(${target} PRIVATE -flto=auto)
  endif()
  if(WENDRIL_SANITIZE)
    target_compile_options(${target} PRIVATE -fsanitize=${WENDRIL_SANITIZE} -fno-omit-frame-pointer
      -fno-sanitize-recover=all)
    target_link_options(${target} PRIVATE -fsanitize=${WENDRIL_SANITIZE})
  endif()
endfunction()

# A layer's library: every .cpp of its folder, its public headers under include/.
# The sources are globbed so that a file added to a layer needs no second edit here. Where a
# folder holds more than one library for a while, SOURCES names one library's files and EXCLUDE
# keeps them out of the other's.
function(wendril_add_layer name)
  cmake_parse_arguments(ARG "" "" "LINKS;SOURCES;EXCLUDE" ${ARGN})
  if(ARG_SOURCES)
    set(sources ${ARG_SOURCES})
  else()
    file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
    foreach(excluded ${ARG_EXCLUDE})
      list(REMOVE_ITEM sources ${CMAKE_CURRENT_SOURCE_DIR}/${excluded})
    endforeach()
  endif()
  add_library(wendril_${name} STATIC ${sources})
  add_library(wendril::${name} ALIAS wendril_${name})
  set_target_properties(wendril_${name} PROPERTIES EXPORT_NAME ${name} POSITION_INDEPENDENT_CODE ON)
  target_include_directories(wendril_${name}
    PUBLIC $<BUILD_INTERFACE:${CMAKE_CURRENT_SOURCE_DIR}/include> $<INSTALL_INTERFACE:include>
    PRIVATE ${CMAKE_CURRENT_SOURCE_DIR})
  if(ARG_LINKS)
    target_link_libraries(wendril_${name} PUBLIC ${ARG_LINKS})
  endif()
  wendril_target_settings(wendril_${name})
  install(TARGETS wendril_${name} EXPORT wendrilTargets
    ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR})
  # Once a folder: the headers under include/ keep their paths (wendril/...) when installed.
  get_directory_property(headers_installed WENDRIL_HEADERS_INSTALLED)
  if(NOT headers_installed)
    install(DIRECTORY ${CMAKE_CURRENT_SOURCE_DIR}/include/ DESTINATION ${CMAKE_INSTALL_INCLUDEDIR})
    set_directory_properties(PROPERTIES WENDRIL_HEADERS_INSTALLED ON)
  endif()
endfunction()

# The headers a layer keeps to itself, for the in-tree tests, fuzzers and benchmarks that look at
# its workings (tables, prices, plans): an interface library `wendril_<name>_internal` that links
# the layer and adds its folder to the include path. Never installed, never linked by a library.
function(wendril_add_internal name)
  add_library(wendril_${name}_internal INTERFACE)
  target_include_directories(wendril_${name}_internal INTERFACE ${CMAKE_CURRENT_SOURCE_DIR})
  target_link_libraries(wendril_${name}_internal INTERFACE wendril::${name})
endfunction()

# A GoogleTest executable registered with CTest.
function(wendril_add_test name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LINKS" ${ARGN})
  find_package(GTest REQUIRED)
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE ${ARG_LINKS} GTest::gtest GTest::gtest_main GTest::gmock)
  wendril_target_settings(${name} NO_LTO)
  include(GoogleTest)
  gtest_discover_tests(${name} NO_PRETTY_VALUES DISCOVERY_TIMEOUT 60 PROPERTIES TIMEOUT 120)
endfunction()
