# Toolchain for the DOS build, Wendril's own and a program's (installed as
# share/wendril/dos-i386.cmake): clang makes i386 code for real mode (-m16: 16-bit segments, 32-bit
# registers, so a 386 or later), and ld.lld links it into a flat .COM image at offset 0x100. The
# C and C++ headers are Debian's 32-bit ones (libc6-dev-i386, g++-multilib); the library code of
# neither is linked: the program's own runtime (dos/) stands in for what it needs.
set(CMAKE_SYSTEM_NAME Generic)
# For find_package(wendril): the DOS kit rather than the Linux libraries.
set(WENDRIL_DOS_TOOLCHAIN ON)
set(CMAKE_SYSTEM_PROCESSOR i386)

find_program(WENDRIL_DOS_CLANG NAMES clang++-14 clang++ REQUIRED)
find_program(WENDRIL_DOS_LLD NAMES ld.lld-14 ld.lld REQUIRED)
set(CMAKE_CXX_COMPILER ${WENDRIL_DOS_CLANG})
set(CMAKE_CXX_COMPILER_TARGET i386-unknown-none)
set(CMAKE_LINKER ${WENDRIL_DOS_LLD})
set(CMAKE_TRY_COMPILE_TARGET_TYPE STATIC_LIBRARY)

# The GCC whose C++ headers are used.
set(WENDRIL_DOS_GCC_VERSION 12 CACHE STRING "Version of the g++ headers the DOS build uses")
set(gcc_include /usr/include/c++/${WENDRIL_DOS_GCC_VERSION})
set(gcc_include_32 /usr/include/x86_64-linux-gnu/c++/${WENDRIL_DOS_GCC_VERSION}/32)

# -march=i386: no instruction past the 386 (no SSE, no cmov). _GNU_SOURCE, as g++ has on Linux,
# so the C headers declare everything the C++ headers expect of them.
# -Os unless a build type asks otherwise: a .COM has 64 KiB for code, data, heap and stack
# together. -fast-isel=false: clang 14's quick instruction selection, used for unoptimised code,
# gets the return of small structures in registers wrong for this target (the caller takes 4 bytes
# off the stack that the callee never pushed), which a std::vector growing at -O0 ran into.
string(JOIN " " CMAKE_CXX_FLAGS_INIT
  -Os -mllvm -fast-isel=false -m16 -march=i386 -fno-exceptions -fno-rtti -fno-threadsafe-statics
  -fno-asynchronous-unwind-tables -fno-unwind-tables -fno-stack-protector -fno-pic
  -ffunction-sections -fdata-sections -falign-functions=1 -D_GNU_SOURCE
  -nostdinc++ -isystem ${gcc_include} -isystem ${gcc_include_32}
  -isystem /usr/include/x86_64-linux-gnu -isystem /usr/include)
set(CMAKE_CXX_LINK_EXECUTABLE
  "<CMAKE_LINKER> <LINK_FLAGS> --oformat binary --gc-sections -static -nostdlib <OBJECTS> -o <TARGET> <LINK_LIBRARIES>")
set(CMAKE_EXECUTABLE_SUFFIX_CXX .COM)
