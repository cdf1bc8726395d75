# shellcheck shell=bash
# Sourced by the scripts that need Debian packages. Each need_* line names a package to
# install when what it provides is missing; install_missing then installs those with one
# apt-get, as root or through sudo, asking nothing (CI runs with no standard input), and
# waiting for another apt-get or dpkg that holds the package database (scripts that run
# at once each install what they miss).
# Commands are looked for on PATH rather than asked of dpkg, so that a node and npm that
# come from elsewhere count as present.

missing_packages=()

# need_command COMMAND PACKAGE: PACKAGE when COMMAND is not on PATH.
need_command() { command -v "$1" >/dev/null || missing_packages+=("$2"); }

# need_file PATH PACKAGE: PACKAGE when PATH does not exist.
need_file() { [ -e "$1" ] || missing_packages+=("$2"); }

# need_package PACKAGE...: each PACKAGE that dpkg does not have installed.
need_package() {
  local package
  for package; do
    dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "ok installed" ||
      missing_packages+=("$package")
  done
}

# need_wasm32_toolchain: what cmake/wasm32-wasi.cmake builds with, clang 19 and wasi-libc
# with libc++ for wasm32.
need_wasm32_toolchain() {
  need_file /usr/bin/clang++-19 clang-19
  need_file /usr/bin/wasm-ld-19 lld-19
  need_file /usr/lib/wasm32-wasi/libc.a wasi-libc
  need_file /usr/lib/wasm32-wasi/libc++.a libc++-19-dev-wasm32
  need_file /usr/lib/wasm32-wasi/libc++abi.a libc++abi-19-dev-wasm32
  need_file /usr/lib/llvm-19/lib/clang/19/lib/wasi/libclang_rt.builtins-wasm32.a libclang-rt-19-dev-wasm32
}

install_missing() {
  [ ${#missing_packages[@]} -gt 0 ] || return 0
  echo "== installing ${missing_packages[*]}"
  local as_root=()
  [ "$(id -u)" -eq 0 ] || as_root=(sudo)
  local wait=(-o DPkg::Lock::Timeout=600)
  "${as_root[@]}" env DEBIAN_FRONTEND=noninteractive apt-get "${wait[@]}" update -qq
  "${as_root[@]}" env DEBIAN_FRONTEND=noninteractive \
    apt-get "${wait[@]}" install -y -qq --no-install-recommends "${missing_packages[@]}"
  missing_packages=()
}
