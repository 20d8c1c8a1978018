# Cross-builds for 64-bit ARM Linux (Raspberry Pi and the like) with Debian's
# aarch64 compilers (packages gcc-aarch64-linux-gnu, g++-aarch64-linux-gnu).
# Programs built for the target, the tests included, run under qemu-user
# (package qemu-user), which finds the target's C library under -L.
#
#   cmake -S . -B build-arm -DCMAKE_TOOLCHAIN_FILE=cmake/aarch64-linux-gnu.cmake

set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR aarch64)

set(VORTALIX_TARGET_ROOT /usr/aarch64-linux-gnu)
set(CMAKE_C_COMPILER aarch64-linux-gnu-gcc)
set(CMAKE_CXX_COMPILER aarch64-linux-gnu-g++)
set(CMAKE_CROSSCOMPILING_EMULATOR "qemu-aarch64;-L;${VORTALIX_TARGET_ROOT}")

# Libraries and headers for the target only; programs of the build machine.
# A GoogleTest built for the target is named with -DGTest_DIR=... (.ci/arm
# builds one from Debian's sources in /usr/src/googletest).
set(CMAKE_FIND_ROOT_PATH ${VORTALIX_TARGET_ROOT})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

