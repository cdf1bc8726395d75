# Cross build for 64-bit RISC-V Linux with Debian's riscv64-linux-gnu toolchain
# (g++-riscv64-linux-gnu); test programs run under qemu-riscv64.
set(TESTG_CROSS_TRIPLET riscv64-linux-gnu)
set(TESTG_CROSS_PROCESSOR riscv64)
set(TESTG_CROSS_QEMU qemu-riscv64)
include(${CMAKE_CURRENT_LIST_DIR}/linux-gnu-cross.cmake)
