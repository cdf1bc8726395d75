# Cross build for IBM Z Linux (64-bit, big-endian) with Debian's s390x-linux-gnu toolchain
# (g++-s390x-linux-gnu); test programs run under qemu-s390x.
set(TESTG_CROSS_TRIPLET s390x-linux-gnu)
set(TESTG_CROSS_PROCESSOR s390x)
set(TESTG_CROSS_QEMU qemu-s390x)
include(${CMAKE_CURRENT_LIST_DIR}/linux-gnu-cross.cmake)
