# Cross build for 32-bit x86 Linux with Debian's i686-linux-gnu toolchain
# (g++-i686-linux-gnu); test programs run under qemu-i386.
set(TESTG_CROSS_TRIPLET i686-linux-gnu)
set(TESTG_CROSS_PROCESSOR i686)
set(TESTG_CROSS_QEMU qemu-i386)
include(${CMAKE_CURRENT_LIST_DIR}/linux-gnu-cross.cmake)
