# Read by cpack for a cross build (see packaging.cmake): dpkg-shlibdeps runs for the
# target's architecture, and the cross packages' names in its answer become the names of
# the target's own packages (libgcc-s1-arm64-cross -> libgcc-s1, libc6:arm64 -> libc6).
set(SHLIBDEPS_EXECUTABLE
    bash -c "set -o pipefail && DEB_HOST_ARCH=${CPACK_TESTG_CROSS_ARCHITECTURE} dpkg-shlibdeps \"$@\" | \
sed -e s/:${CPACK_TESTG_CROSS_ARCHITECTURE}//g -e s/-${CPACK_TESTG_CROSS_ARCHITECTURE}-cross//g"
    dpkg-shlibdeps)
