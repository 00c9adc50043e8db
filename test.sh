#!/usr/bin/env bash
# Installs what is missing, builds with -Werror and the sanitizers, runs every test.
# JOBS=N in the environment caps the parallel jobs (default: every core).
set -euo pipefail
root=$(cd "$(dirname "$0")" && pwd)
if [ $# -ne 0 ]; then echo "usage: ./test.sh   (JOBS=N ./test.sh to cap parallel jobs)" >&2; exit 2; fi
bash "$root/tools/setup.sh"
exec make -C "$root" --no-print-directory test
