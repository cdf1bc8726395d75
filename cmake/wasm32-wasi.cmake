# Build for WebAssembly (wasm32, a 32-bit target) with the WASI system interface, using
# Debian's clang-19, lld-19, wasi-libc, libc++-19-dev-wasm32, libc++abi-19-dev-wasm32 and
# libclang-rt-19-dev-wasm32. The program comes out as testg.wasm; a WASI host runs it
# (web/testg-node.mjs runs it under Node). The test suite needs processes and exceptions,
# which WASI and its C++ library lack, so it is not built here; the real-conversion oracle
# is, as a program of its own (-DTESTG_BUILD_ORACLE=ON: real_conversion_oracle.wasm CASES).
set(CMAKE_SYSTEM_NAME Generic)
set(CMAKE_SYSTEM_PROCESSOR wasm32)

set(TESTG_WASI_TARGET wasm32-wasi)
set(CMAKE_C_COMPILER clang-19)
set(CMAKE_CXX_COMPILER clang++-19)
set(CMAKE_C_COMPILER_TARGET ${TESTG_WASI_TARGET})
set(CMAKE_CXX_COMPILER_TARGET ${TESTG_WASI_TARGET})

foreach(needed /usr/lib/wasm32-wasi/libc.a /usr/lib/wasm32-wasi/libc++.a /usr/lib/wasm32-wasi/libc++abi.a
               /usr/lib/llvm-19/lib/clang/19/lib/wasi/libclang_rt.builtins-wasm32.a)
  if(NOT EXISTS ${needed})
    message(FATAL_ERROR "${needed} is missing: install clang-19 lld-19 wasi-libc libc++-19-dev-wasm32 "
                        "libc++abi-19-dev-wasm32 libclang-rt-19-dev-wasm32")
  endif()
endforeach()

# The target's C++ library is built without exceptions.
set(CMAKE_CXX_FLAGS_INIT "-fno-exceptions")
set(CMAKE_EXE_LINKER_FLAGS_INIT "-fuse-ld=lld")
# The libraries' objects carry debug information; an optimised module leaves it out.
set(CMAKE_EXE_LINKER_FLAGS_RELEASE_INIT "-Wl,--strip-debug")
set(CMAKE_EXE_LINKER_FLAGS_MINSIZEREL_INIT "-Wl,--strip-debug")
set(CMAKE_EXECUTABLE_SUFFIX_CXX .wasm)
set(CMAKE_EXECUTABLE_SUFFIX .wasm)

set(CMAKE_FIND_ROOT_PATH /usr/lib/wasm32-wasi /usr/include/wasm32-wasi)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

set(TESTG_BUILD_TESTS OFF CACHE BOOL "Build the test suite" FORCE)
