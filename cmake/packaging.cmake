# The Debian package of the program: `cpack -G DEB` in a Release build folder gives
# testg_<version>_<architecture>.deb with /usr/bin/testg (stripped), the compressed
# manual page and the package's documentation; its library dependencies come from
# dpkg-shlibdeps. A cross build (cmake/aarch64-linux-gnu.cmake, cmake/arm-linux-gnueabihf.cmake,
# ...) gives the package of its target architecture.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME testg)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_PACKAGE_CONTACT "testg maintainers <maintainers@users.noreply.c-seed-58455dc3.example>")
set(CPACK_DEBIAN_PACKAGE_MAINTAINER ${CPACK_PACKAGE_CONTACT})
set(CPACK_DEBIAN_PACKAGE_SECTION science)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "G test for gross errors in repeated survey observations")
# CPack puts the summary first and indents the lines below it; an empty line becomes " .".
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
    "testg is an interactive console program for surveying work. The operator
types a series of direct observations of one quantity (the same measurement
repeated 3 to 25 times); the program prints the mean, the variance, the
root-mean-square error and the error of the mean, tests the extremes for
gross errors with the G test at the 0.01 or 0.05 level, removes every
flagged observation and reports the corrected estimate of the true value.

The dialogue is in Italian. The 80-bit extended arithmetic is emulated
exactly, so every digit printed is the same on every machine.")

# A cross build packages for its target: dpkg --print-architecture would name the build
# machine's architecture. dpkg-shlibdeps then looks the libraries up as the target's, in
# the cross toolchain's tree, where Debian's cross packages (libc6-armhf-cross, ...)
# hold them; their dependency information names those packages, which on the target
# are the ordinary libc6, libgcc-s1, libstdc++6.
if(CMAKE_CROSSCOMPILING)
  # Debian's names of the processors of the cross toolchain files.
  set(TESTG_DEB_ARCHITECTURE_aarch64 arm64)
  set(TESTG_DEB_ARCHITECTURE_armv7l armhf)
  set(TESTG_DEB_ARCHITECTURE_i686 i386)
  set(TESTG_DEB_ARCHITECTURE_s390x s390x)
  set(TESTG_DEB_ARCHITECTURE_riscv64 riscv64)
  set(TESTG_DEB_ARCHITECTURE "${TESTG_DEB_ARCHITECTURE_${CMAKE_SYSTEM_PROCESSOR}}")
  if(TESTG_DEB_ARCHITECTURE)
    set(CPACK_DEBIAN_PACKAGE_ARCHITECTURE ${TESTG_DEB_ARCHITECTURE})
    list(GET CMAKE_FIND_ROOT_PATH 0 TESTG_DEB_TARGET_ROOT)
    set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS_PRIVATE_DIRS ${TESTG_DEB_TARGET_ROOT}/lib)
    set(CPACK_TESTG_CROSS_ARCHITECTURE ${TESTG_DEB_ARCHITECTURE})
    set(CPACK_PROJECT_CONFIG_FILE ${CMAKE_CURRENT_LIST_DIR}/cross-package.cmake)
  endif()
endif()

include(CPack)
