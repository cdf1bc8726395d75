# Shared by the cross toolchain files (cmake/<triplet>.cmake): a build for Linux with
# Debian's <triplet>-gcc and <triplet>-g++ (package g++-<triplet with _ for ->), whose
# libraries and headers live in /usr/<triplet>. The including file sets
# TESTG_CROSS_TRIPLET, TESTG_CROSS_PROCESSOR (CMake's name of the processor) and
# TESTG_CROSS_QEMU (the user-mode QEMU that runs the target's programs: test programs run
# under it with the target's libraries).
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR ${TESTG_CROSS_PROCESSOR})

set(CMAKE_C_COMPILER ${TESTG_CROSS_TRIPLET}-gcc)
set(CMAKE_CXX_COMPILER ${TESTG_CROSS_TRIPLET}-g++)

set(CMAKE_FIND_ROOT_PATH /usr/${TESTG_CROSS_TRIPLET})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

set(CMAKE_CROSSCOMPILING_EMULATOR ${TESTG_CROSS_QEMU} -L /usr/${TESTG_CROSS_TRIPLET})
