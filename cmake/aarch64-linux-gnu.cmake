# Cross build for 64-bit ARM Linux with Debian's aarch64-linux-gnu toolchain
# (g++-aarch64-linux-gnu); test programs run under qemu-aarch64.
set(TESTG_CROSS_TRIPLET aarch64-linux-gnu)
set(TESTG_CROSS_PROCESSOR aarch64)
set(TESTG_CROSS_QEMU qemu-aarch64)
include(${CMAKE_CURRENT_LIST_DIR}/linux-gnu-cross.cmake)
