#!/usr/bin/env bash
# Installs what is missing, builds the game and runs it.
#   ./run.sh            the game in its window until it is closed (the Makefile's default run)
#   ./run.sh OPTION...  the game with these options instead, from the current folder
set -euo pipefail
root=$(cd "$(dirname "$0")" && pwd)
bash "$root/tools/setup.sh"
if [ $# -eq 0 ]; then exec make -C "$root" --no-print-directory run; fi
make -C "$root" --no-print-directory build/release/gearloft
exec "$root/build/release/gearloft" "$@"
