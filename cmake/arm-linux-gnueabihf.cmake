# Cross build for 32-bit ARM Linux (hard-float ABI) with Debian's arm-linux-gnueabihf toolchain
# (g++-arm-linux-gnueabihf); test programs run under qemu-arm.
set(TESTG_CROSS_TRIPLET arm-linux-gnueabihf)
set(TESTG_CROSS_PROCESSOR armv7l)
set(TESTG_CROSS_QEMU qemu-arm)
# GCC notes on every std::initializer_list argument that its passing changed in GCC 7.1;
# nothing here is linked with code built by an older compiler.
set(CMAKE_CXX_FLAGS_INIT -Wno-psabi)
include(${CMAKE_CURRENT_LIST_DIR}/linux-gnu-cross.cmake)
