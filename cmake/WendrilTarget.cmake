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
# The sources are globbed so that a file added to a layer needs no second edit here.
function(wendril_add_layer name)
  cmake_parse_arguments(ARG "" "" "LINKS" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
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
  install(DIRECTORY ${CMAKE_CURRENT_SOURCE_DIR}/include/ DESTINATION ${CMAKE_INSTALL_INCLUDEDIR})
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
