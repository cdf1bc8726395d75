# shellcheck shell=bash
# Sourced by the scripts for what several of them do the same way: configuring the
# wasm32 build, taking a median, and running sets of sessions through programs that must
# agree byte for byte.

# configure_wasm SOURCE BUILD [CMAKE-ARGUMENT...]: configures BUILD for wasm32-wasi
# (cmake/wasm32-wasi.cmake) the first time and again, keeping its cache, after that; the
# toolchain file is only given to a new build folder, as CMake reads it once.
configure_wasm() {
  local source=$1 build=$2
  shift 2
  if [ -f "$build/CMakeCache.txt" ]; then
    cmake -S "$source" -B "$build" "$@" >/dev/null
  else
    cmake -S "$source" -B "$build" -DCMAKE_TOOLCHAIN_FILE="$source/cmake/wasm32-wasi.cmake" "$@" >/dev/null
  fi
}

# median: the median of the numbers on standard input, one a line (of an even count, the
# lower of the two middle ones).
median() { sort -g | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }

# each_session DIRECTORY COUNT COMMAND...: runs COMMAND with the DIRECTORY/*.in as its
# last arguments, COUNT at a time, as many at once as there are processors.
each_session() {
  local directory=$1 count=$2
  shift 2
  find "$directory" -name '*.in' -print0 | sort -z | xargs -0 -n "$count" -P "$(nproc)" "$@"
}

# The record's fixed clock for the runs of sessions, so that every program writes the
# same record bytes.
export TESTG_SESSIONS_CLOCK=1766661011

# run_sessions DIRECTORY NAME COMMAND: runs every DIRECTORY/*.in as the standard input
# of COMMAND (a string of words, split at spaces) with `--record BASE.NAME.record` and
# the record's clock fixed, and leaves DIRECTORY/BASE.NAME.out, .err, .status and
# .record, in place of those of an earlier run; a run that does not end within a minute
# counts with the status of timeout(1).
run_sessions() {
  local directory=$1 name=$2 command=$3
  find "$directory" -name "*.$name.*" -delete
  # shellcheck disable=SC2016 # the script is expanded by the worker's shell
  each_session "$directory" 25 bash -c '
    name=$0 command=$1
    shift
    for input; do
      base=${input%.in}
      # The command unquoted: split into its words.
      SOURCE_DATE_EPOCH=$TESTG_SESSIONS_CLOCK timeout 60 $command --record "$base.$name.record" \
        <"$input" >"$base.$name.out" 2>"$base.$name.err"
      echo $? >"$base.$name.status"
    done' "$name" "$command"
}

# run_session_batches DIRECTORY NAME COMMAND: as run_sessions, through a COMMAND that
# runs many sessions in one process (web/run-sessions.mjs): it is given NAME and a
# hundred of the DIRECTORY/*.in at a time and leaves the same files itself. A batch that
# does not end within ten minutes is stopped, and its sessions left without a status
# count as not run.
run_session_batches() {
  local directory=$1 name=$2 command=$3
  find "$directory" -name "*.$name.*" -delete
  # shellcheck disable=SC2086 # the command is split into its words
  each_session "$directory" 100 timeout 600 $command "$name" || true
}

# in_shards COMMAND...: runs the GoogleTest program COMMAND split into as many shards as
# there are processors, all at once (GTEST_TOTAL_SHARDS, GTEST_SHARD_INDEX); prints each
# shard's output in turn and returns 1 when any shard fails.
in_shards() {
  local shards i status=0 logs pids=()
  shards=$(nproc)
  logs=$(mktemp -d)
  for ((i = 0; i < shards; i++)); do
    GTEST_TOTAL_SHARDS=$shards GTEST_SHARD_INDEX=$i "$@" >"$logs/$i" 2>&1 &
    pids+=($!)
  done
  for ((i = 0; i < shards; i++)); do
    wait "${pids[i]}" || status=1
    cat "$logs/$i"
  done
  rm -rf "$logs"
  return $status
}

# output_files DIRECTORY NAME: the outputs that run_sessions left for NAME, one a line as
# KEY<TAB>PATH<TAB>SIZE (KEY: the path less NAME), in the order of their keys.
output_files() {
  local directory=$1 name=$2
  find "$directory" \( -name "*.$name.out" -o -name "*.$name.err" -o -name "*.$name.status" \
    -o -name "*.$name.record" \) -printf '%p\t%p\t%s\n' | sed "s/\.$name\.\([a-z]*\)\t/.\1\t/" | LC_ALL=C sort -t "$(printf '\t')" -k1,1
}

# same_outputs DIRECTORY REFERENCE NAME: whether NAME's outputs are REFERENCE's byte for
# byte in every session, with a few processes for all of them: the same files with the
# same sizes, and all their bytes, in the same order, the same.
same_outputs() {
  local reference_files name_files
  reference_files=$(output_files "$1" "$2")
  name_files=$(output_files "$1" "$3")
  [ "$(cut -f1,3 <<<"$reference_files")" = "$(cut -f1,3 <<<"$name_files")" ] || return 1
  # cmp stops at the first difference: the cat it no longer reads from is told so by SIGPIPE.
  cmp -s <(cut -f2 <<<"$reference_files" | xargs -d '\n' cat 2>/dev/null) \
    <(cut -f2 <<<"$name_files" | xargs -d '\n' cat 2>/dev/null)
}

# compare_sessions DIRECTORY REFERENCE NAME...: the outputs that run_sessions left in
# DIRECTORY for each NAME must equal REFERENCE's byte for byte (standard output, standard
# error, exit status, cycle record) in every session. Writes DIRECTORY/NAME.differences, the sessions
# in which NAME differs, one a line; prints for each NAME the number of its differences
# and, for the first differing session, which parts differ and how. Returns 1 when a
# session has no outputs of NAME or of REFERENCE, or NAME differs anywhere.
compare_sessions() {
  local directory=$1 reference=$2
  shift 2
  local total status=0 name ran differences first part
  total=$(find "$directory" -name '*.in' | wc -l)
  for name in "$reference" "$@"; do
    ran=$(find "$directory" -name "*.$name.status" | wc -l)
    [ "$ran" -eq "$total" ] || { echo "$name: only $ran of $total sessions ran" >&2; status=1; }
  done
  for name; do
    if same_outputs "$directory" "$reference" "$name"; then
      : >"$directory/$name.differences"
    else
      # Which sessions differ, file by file.
      # shellcheck disable=SC2016 # the script is expanded by the worker's shell
      each_session "$directory" 200 bash -c '
        reference=$0 name=$1
        shift
        for input; do
          base=${input%.in}
          for part in out err status record; do
            cmp -s "$base.$reference.$part" "$base.$name.$part" || { echo "$base"; break; }
          done
        done' "$reference" "$name" | sort >"$directory/$name.differences"
    fi
    differences=$(wc -l <"$directory/$name.differences")
    echo "differences between $reference and $name in $total sessions: $differences"
    [ "$differences" -eq 0 ] && continue
    status=1
    first=$(head -n 1 "$directory/$name.differences")
    echo "== first differing session: $first.in" >&2
    od -c "$first.in" | head -n 40 >&2
    for part in status err out record; do
      if ! cmp -s "$first.$reference.$part" "$first.$name.$part"; then
        echo "-- $part differs ($reference <, $name >)" >&2
        diff <(od -c "$first.$reference.$part") <(od -c "$first.$name.$part") | head -n 30 >&2 || true
      fi
    done
  done
  return $status
}

# The generated sessions that the other machines and toolchains are compared on, with
# build/testg's outputs (scripts/reference-sessions makes them): their folder.
reference_sessions_folder() { realpath -m "${TESTG_SESSIONS:-$1/build-sessions}"; }

# cache_folder: where builds of tools that do not change with the sources are kept
# across checkouts (GoogleTest for each toolchain).
cache_folder() { echo "${TESTG_CACHE:-${XDG_CACHE_HOME:-$HOME/.cache}/testg}"; }

# googletest_for COMPILER CMAKE-ARGUMENT...: GoogleTest from the sources Debian ships,
# built and installed with the CMAKE-ARGUMENTs (the toolchain's), once for each
# toolchain: kept in the cache folder under a key of the arguments, the version of the
# sources, and the bytes of COMPILER (the C++ compiler the arguments select) and of a
# toolchain file among them (its contents, not its path: every checkout has the same
# key). Prints the folder of its GTestConfig.cmake.
googletest_for() {
  local compiler=$1
  shift
  local key argument
  key=$({
    for argument; do
      if [[ $argument == -DCMAKE_TOOLCHAIN_FILE=* ]]; then
        # The file and the files of its folder that it includes.
        local file=${argument#*=} included
        cat "$file"
        # shellcheck disable=SC2016 # the text of a CMake variable, not a shell one
        sed -n 's|^include(${CMAKE_CURRENT_LIST_DIR}/\(.*\))$|\1|p' "$file" |
          while IFS= read -r included; do cat "$(dirname "$file")/$included"; done
      else
        printf '%s\n' "$argument"
      fi
    done
    dpkg-query -W -f='${Version}\n' googletest 2>/dev/null || true
    sha256sum <"$(realpath "$(command -v "$compiler")")"
  } | sha256sum | cut -c1-16)
  local folder
  folder=$(cache_folder)/googletest/$key
  mkdir -p "$(dirname "$folder")"
  (
    flock 9
    if [ ! -d "$folder" ]; then
      echo "== GoogleTest for $compiler (into $folder)" >&2
      local work=$folder.work
      rm -rf "$work"
      cmake -S /usr/src/googletest -B "$work/build" "$@" -DCMAKE_BUILD_TYPE=Release -DBUILD_GMOCK=OFF \
        -DINSTALL_GTEST=ON -DCMAKE_INSTALL_PREFIX="$work/install" >/dev/null &&
        cmake --build "$work/build" -j"$(nproc)" >/dev/null &&
        cmake --install "$work/build" >/dev/null || exit 1
      mv "$work/install" "$folder"
      rm -rf "$work"
    fi
  ) 9>"$folder.lock" || return 1
  dirname "$(find "$folder" -name GTestConfig.cmake | head -n 1)"
}

# use_compiler_cache CHECKOUT: sets compiler_cache to the CMake arguments that compile
# through ccache, whose cache is in the cache folder (or TESTG_CCACHE_DIR): the builds
# that compile a file with the same flags (a cross build's static programs and its
# package's dynamic one, the program with and without the tests, the same sources in
# another checkout) compile it once. Paths below CHECKOUT count as relative, so that
# checkouts in other folders share the objects; in depend mode ccache reads the
# compiler's list of headers instead of running the preprocessor a second time. The
# folder a compiler ran in is left out of the key of an object with debug information
# (the sanitizer build, the fuzzer), which another checkout shares all the same: its
# debug information then names the first checkout's folder. The caller needs ccache
# (need_command ccache ccache).
use_compiler_cache() {
  CCACHE_DIR=${TESTG_CCACHE_DIR:-$(cache_folder)/ccache}
  export CCACHE_DIR CCACHE_BASEDIR=$1 CCACHE_DEPEND=1 CCACHE_NOHASHDIR=1
  # shellcheck disable=SC2034 # read by the caller
  compiler_cache=(-DCMAKE_C_COMPILER_LAUNCHER=ccache -DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
}

# Node as the tests run it, with V8 on one thread. With its helper threads, Node 20 can
# hang for good: a background compile job waits for a collection that only the main
# thread makes, while the main thread, its event loop idle, waits for that job to end
# (nodejs/node#54918). Runs that instantiate the module thousands of times in one
# process met it about one time in three on a loaded machine.
# shellcheck disable=SC2034 # read by the scripts that source this file
node_tests=(node --single-threaded)
