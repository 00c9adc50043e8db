#!/usr/bin/env bash
# Runs the libFuzzer targets of fuzz/targets/ in a clang build of their own (build/fuzz).
#   tools/fuzz.sh [-t SECONDS] [-j JOBS] [TARGET...]     default: every target, 600 s each
# Each target's corpus grows in build/fuzz/corpus/TARGET, seeded from the folders its source
# names on a "// fuzz-seeds:" line and from fuzz/regressions/TARGET. Crashes, hangs and
# out-of-memory inputs land in build/fuzz/findings/TARGET; copy the ones worth keeping into
# fuzz/regressions/TARGET so CTest replays them.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=600
jobs=1
while getopts "t:j:" opt; do
  case $opt in
    t) seconds=$OPTARG ;;
    j) jobs=$OPTARG ;;
    *) echo "usage: tools/fuzz.sh [-t SECONDS] [-j JOBS] [TARGET...]" >&2; exit 2 ;;
  esac
done
shift $((OPTIND - 1))

bash tools/setup.sh clang-14 libclang-rt-14-dev
cmake -S . -B build/fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_C_COMPILER=clang-14 -DCMAKE_CXX_COMPILER=clang++-14 \
  -DGEARLOFT_FUZZ=ON -DGEARLOFT_TESTS=OFF -DGEARLOFT_BENCH=OFF >/dev/null

targets=("$@")
if [ ${#targets[@]} -eq 0 ]; then
  for src in fuzz/targets/*.cpp; do targets+=("$(basename "$src" .cpp)"); done
fi
cmake --build build/fuzz --target "${targets[@]/#/fuzz_}"

status=0
for t in "${targets[@]}"; do
  corpus=build/fuzz/corpus/$t
  findings=build/fuzz/findings/$t
  mkdir -p "$corpus" "$findings"
  seeds=()
  read -r -a seeds <<<"$(sed -n 's|^// fuzz-seeds:||p' "fuzz/targets/$t.cpp" | head -n 1)"
  [ -d "fuzz/regressions/$t" ] && seeds+=("fuzz/regressions/$t")
  echo "== $t: ${seconds} s, seeds: ${seeds[*]:-none}"
  # Parallel jobs log to files of their own (fuzz-N.log), kept in the build folder.
  parallel=()
  [ "$jobs" -gt 1 ] && parallel=(-jobs="$jobs" -workers="$jobs")
  # -timeout: an input that takes a second is a hang worth keeping.
  (cd build/fuzz && "fuzz/fuzz_$t" "../../$corpus" "${seeds[@]/#/../../}" \
    -max_total_time="$seconds" -timeout=1 -rss_limit_mb=2048 "${parallel[@]}" \
    -artifact_prefix="../../$findings/" -print_final_stats=1) || status=1
done
exit $status
