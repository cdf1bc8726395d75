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

# compare_sessions DIRECTORY NAME COMMAND [NAME COMMAND]...: runs every DIRECTORY/*.in
# as the standard input of each COMMAND (a string of words, split at spaces) and leaves
# DIRECTORY/BASE.NAME.out, .err and .status; a run that does not end within a minute
# counts with the status of timeout(1). The first NAME is the reference: every other
# program's three parts must equal its own byte for byte. Writes DIRECTORY/differences,
# one line "NAME BASE" for each session in which NAME differs; prints how many sessions
# ran, the reference's exit statuses, and for each other program the number of its
# differences and, for the first differing session, which parts differ and how.
# Returns 1 when a session did not run or any program differs.
compare_sessions() {
  local directory=$1
  shift
  local names=() commands=() i
  while [ $# -ge 2 ]; do
    names+=("$1")
    commands+=("$2")
    shift 2
  done
  local total
  total=$(find "$directory" -name '*.in' | wc -l)
  # The worker sees the programs through the environment, one name and command a line;
  # its script is expanded by the worker's shell.
  local programs
  programs=$(for i in "${!names[@]}"; do printf '%s %s\n' "${names[i]}" "${commands[i]}"; done)
  # shellcheck disable=SC2016
  find "$directory" -name '*.in' -print0 | sort -z |
    TESTG_PROGRAMS=$programs xargs -0 -n 25 -P "$(nproc)" bash -c '
      while read -r name command; do
        names+=("$name")
        commands+=("$command")
      done <<<"$TESTG_PROGRAMS"
      for input; do
        base=${input%.in}
        for i in "${!names[@]}"; do
          # The command unquoted: split into its words.
          timeout 60 ${commands[i]} <"$input" >"$base.${names[i]}.out" 2>"$base.${names[i]}.err"
          echo $? >"$base.${names[i]}.status"
        done
        for other in "${names[@]:1}"; do
          for part in out err status; do
            cmp -s "$base.${names[0]}.$part" "$base.$other.$part" || { echo "$other $base"; break; }
          done
        done
      done' _ | sort >"$directory/differences"

  local status=0 reference=${names[0]} ran
  ran=$(find "$directory" -name "*.$reference.status" | wc -l)
  echo "sessions run: $ran"
  echo "exit status (count):"
  cat "$directory"/*."$reference".status | sort -n | uniq -c | awk '{ printf "  %s: %s\n", $2, $1 }'
  [ "$ran" -eq "$total" ] || { echo "only $ran of $total sessions ran" >&2; status=1; }
  local other differences first part
  for other in "${names[@]:1}"; do
    differences=$(grep -c "^$other " "$directory/differences" || true)
    echo "differences between $reference and $other: $differences"
    [ "$differences" -eq 0 ] && continue
    status=1
    first=$(grep "^$other " "$directory/differences" | head -n 1 | cut -d' ' -f2-)
    echo "== first differing session: $first.in" >&2
    od -c "$first.in" | head -n 40 >&2
    for part in status err out; do
      if ! cmp -s "$first.$reference.$part" "$first.$other.$part"; then
        echo "-- $part differs ($reference <, $other >)" >&2
        diff <(od -c "$first.$reference.$part") <(od -c "$first.$other.$part") | head -n 30 >&2 || true
      fi
    done
  done
  return $status
}
