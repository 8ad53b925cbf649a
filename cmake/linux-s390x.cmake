# Cross build of the toolchain's programs and tests for 64-bit big-endian Linux (s390x) with
# Debian's cross compiler.  Tests run under qemu-user through CMake's cross-compiling
# emulator.  Every executable is linked static, so that the emulator needs no target sysroot.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR s390x)

set(CMAKE_C_COMPILER s390x-linux-gnu-gcc)
set(CMAKE_CXX_COMPILER s390x-linux-gnu-g++)

set(CMAKE_FIND_ROOT_PATH /usr/s390x-linux-gnu)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

set(CMAKE_EXE_LINKER_FLAGS_INIT -static)

# The kernel starts no s390x program by itself (no binfmt handler is assumed), so every start
# of a target program goes through the emulator: CTest's starts through
# CMAKE_CROSSCOMPILING_EMULATOR, the tests' own starts through VEK_TARGET_EMULATOR (see
# tests/CMakeLists.txt).
find_program(QEMU_S390X_PROGRAM NAMES qemu-s390x qemu-s390x-static)
if(QEMU_S390X_PROGRAM)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${QEMU_S390X_PROGRAM})
endif()
