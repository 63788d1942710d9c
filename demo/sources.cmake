# The demo's sources, for the Linux build (demo/CMakeLists.txt) and the DOS build
# (dos/CMakeLists.txt) alike; each adds the help file's opening for its own system
# (help_file_posix.cpp, help_file_dos.cpp) and main.cpp.
set(wendril_demo_sources
  ${CMAKE_CURRENT_LIST_DIR}/demo.cpp
  ${CMAKE_CURRENT_LIST_DIR}/bounce.cpp
  ${CMAKE_CURRENT_LIST_DIR}/help_page.cpp
  ${CMAKE_CURRENT_LIST_DIR}/help_file.cpp)
