#!/usr/bin/env bash
# Runs the libFuzzer targets of fuzz/targets/ in a clang build of their own (build/fuzz).
#   tools/fuzz.sh [-t SECONDS] [-j JOBS] [TARGET...]     default: every target, 600 s each
#   tools/fuzz.sh -c [-j JOBS]                            the check `make test` runs
# Each target's corpus grows in build/fuzz/corpus/TARGET, seeded from the folders its source
# names on a "// fuzz-seeds:" line and from fuzz/regressions/TARGET. A "// fuzz-options:"
# line adds libFuzzer flags of its own (they win over the defaults here). Crashes, hangs and
# out-of-memory inputs land in build/fuzz/findings/TARGET; copy the ones worth keeping into
# fuzz/regressions/TARGET so CTest replays them.
# -c builds the targets with the same sanitizers and coverage but unoptimised and without
# debug info (build/fuzz-check), then runs each once over its seeds and regressions: cheap
# enough for every test run, and the same flags, so what breaks the fuzz build breaks it.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=600
jobs=1
check=false
while getopts "t:j:c" opt; do
  case $opt in
    t) seconds=$OPTARG ;;
    j) jobs=$OPTARG ;;
    c) check=true ;;
    *) echo "usage: tools/fuzz.sh [-t SECONDS] [-j JOBS] [TARGET...] | tools/fuzz.sh -c [-j JOBS]" >&2
       exit 2 ;;
  esac
done
shift $((OPTIND - 1))

# The target's own "// NAME:" line, empty when it has none.
line_of() { sed -n "s|^// $2:||p" "fuzz/targets/$1.cpp" | head -n 1; }

bash tools/setup.sh
targets=("$@")
if [ ${#targets[@]} -eq 0 ]; then
  for src in fuzz/targets/*.cpp; do targets+=("$(basename "$src" .cpp)"); done
fi

if $check; then
  # No build type: neither -O nor -g, which is most of what the sanitizers make cost.
  cmake -S . -B build/fuzz-check -G Ninja -DCMAKE_BUILD_TYPE= \
    -DCMAKE_CXX_COMPILER=clang++-14 \
    -DGEARLOFT_FUZZ=ON -DGEARLOFT_TESTS=OFF -DGEARLOFT_BENCH=OFF >/dev/null
  cmake --build build/fuzz-check -j "$jobs" --target "${targets[@]/#/fuzz_}"
  status=0
  for t in "${targets[@]}"; do
    read -r -a seeds <<<"$(line_of "$t" fuzz-seeds)"
    read -r -a options <<<"$(line_of "$t" fuzz-options)"
    [ -d "fuzz/regressions/$t" ] && seeds+=("fuzz/regressions/$t")
    inputs=()
    for d in "${seeds[@]}"; do
      while IFS= read -r -d '' f; do inputs+=("$PWD/$f"); done < <(find "$d" -type f -print0 | sort -z)
    done
    echo "== $t: ${#inputs[@]} inputs"
    [ ${#inputs[@]} -eq 0 ] && continue
    # Files, not folders: each runs once and nothing is written back. A saved input takes a
    # fifth of a second at most here; five is a hang even on a loaded machine. -max_len=0:
    # each file whole, whatever length the target caps its fuzzing at.
    log=build/fuzz-check/$t.log
    if ! (cd build/fuzz-check && SDL_AUDIODRIVER=dummy "fuzz/fuzz_$t" -timeout=5 -rss_limit_mb=2048 \
          "${options[@]}" -max_len=0 -artifact_prefix=findings- "${inputs[@]}") >"$log" 2>&1; then
      tail -n 40 "$log" >&2
      echo "fuzz check: $t failed on an input above (whole log: $log)" >&2
      status=1
    fi
  done
  exit $status
fi

cmake -S . -B build/fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_CXX_COMPILER=clang++-14 \
  -DGEARLOFT_FUZZ=ON -DGEARLOFT_TESTS=OFF -DGEARLOFT_BENCH=OFF >/dev/null
cmake --build build/fuzz --target "${targets[@]/#/fuzz_}"

run_one() {
  local t=$1 corpus=build/fuzz/corpus/$1 findings=build/fuzz/findings/$1
  local seeds=() options=()
  mkdir -p "$corpus" "$findings"
  read -r -a seeds <<<"$(line_of "$t" fuzz-seeds)"
  read -r -a options <<<"$(line_of "$t" fuzz-options)"
  [ -d "fuzz/regressions/$t" ] && seeds+=("fuzz/regressions/$t")
  echo "== $t: ${seconds} s, seeds: ${seeds[*]:-none}, options: ${options[*]:-none}"
  # -timeout: an input that takes a second is a hang worth keeping, unless the target says
  # otherwise. Each target logs to build/fuzz/TARGET.log.
  local rc=0
  (cd build/fuzz && SDL_AUDIODRIVER=dummy "fuzz/fuzz_$t" "../../$corpus" "${seeds[@]/#/../../}" \
    -max_total_time="$seconds" -timeout=1 -rss_limit_mb=2048 "${options[@]}" \
    -artifact_prefix="../../$findings/" -print_final_stats=1) >"build/fuzz/$t.log" 2>&1 || rc=$?
  echo "$rc" >"build/fuzz/$t.rc"
}
# -j: that many targets at once, one process each.
for t in "${targets[@]}"; do
  while [ "$(jobs -rp | wc -l)" -ge "$jobs" ]; do sleep 1; done
  run_one "$t" &
done
wait
status=0
for t in "${targets[@]}"; do
  echo "== $t: exit $(cat "build/fuzz/$t.rc")"
  grep -E '^stat::|^SUMMARY|^==[0-9]+==ERROR|Test unit written|^fuzz target:' "build/fuzz/$t.log" || true
  [ "$(cat "build/fuzz/$t.rc")" = 0 ] || status=1
done
exit $status
