#!/usr/bin/env bash
# Installs the Debian packages the build needs, only when some are missing; extra package
# names on the command line are installed too.
# Needs nothing but bash and apt: a fresh Debian has neither make nor, often, sudo.
set -euo pipefail
packages=(
  build-essential make cmake ninja-build pkg-config
  libsqlite3-dev nlohmann-json3-dev libfmt-dev libcli11-dev
  libbullet-dev
  libsdl2-dev libx11-dev libepoxy-dev libopenal-dev libstb-dev fonts-dejavu-core libspng-dev libpng-dev
  xvfb xauth libgl1-mesa-dri
  libgtest-dev libgmock-dev libbenchmark-dev
  clang-14 libclang-rt-14-dev
  python3
  "$@"
)
missing=()
declare -A seen=()
for p in "${packages[@]}"; do
  # A name given again on the command line is asked for once.
  [ -n "${seen[$p]:-}" ] && continue
  seen[$p]=1
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -eq 0 ]; then exit 0; fi

as_root=()
if [ "$(id -u)" -ne 0 ]; then
  if ! command -v sudo >/dev/null; then
    self=$(cd "$(dirname "$0")" && pwd)/$(basename "$0")
    echo "missing packages (${missing[*]}) need root and there is no sudo; run as root: bash$(printf ' %q' "$self" "$@")" >&2
    exit 1
  fi
  # sudo resets the environment, so the variable goes through env.
  as_root=(sudo)
fi
echo "installing: ${missing[*]}"
"${as_root[@]}" env DEBIAN_FRONTEND=noninteractive apt-get update -qq
"${as_root[@]}" env DEBIAN_FRONTEND=noninteractive \
  apt-get install -y -qq --no-install-recommends "${missing[@]}"
echo "installed in ${SECONDS} s"
