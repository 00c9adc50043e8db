#!/usr/bin/env bash
# Takes the README's pictures: the game in its window on a private X server (Xvfb), steered
# by a console script per picture, written to docs/screenshots/NAME.png.
#   docs/screenshots.sh            every picture below
#   docs/screenshots.sh menu       only those named
# A picture is one entry of SHOTS: its name, then the console lines that get there; the
# script ends each with `screenshot`. Add the open world's pictures here as it grows.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
out="$root/docs/screenshots"

declare -A SHOTS=(
  [splash]='wait 1.5'
  # Past the splash (consent, then 10 s) and the menu's app-open ad.
  [menu]='wait 18
expect scene MainMenu'
  [modes]='wait 18
call VL_MainMenuManager.Play
frames 2'
  # The settings button asks for an interstitial 0.8 s later; it stays up 2 s.
  [interstitial]='wait 18
call VL_MainMenuManager.Setting
wait 1.2'
  [settings]='wait 18
call VL_MainMenuManager.Setting
wait 4'
)

bash "$root/tools/setup.sh"
make -C "$root" --no-print-directory build/release/gearloft
mkdir -p "$out"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
names=("$@")
[ ${#names[@]} -eq 0 ] && names=("${!SHOTS[@]}")
for name in "${names[@]}"; do
  [ -n "${SHOTS[$name]+x}" ] || { echo "no picture named $name (${!SHOTS[*]})" >&2; exit 2; }
  printf '%s\nscreenshot %s\n' "${SHOTS[$name]}" "$out/$name.png" > "$work/$name.gl"
  ALSOFT_DRIVERS=null SDL_AUDIODRIVER=dummy xvfb-run -a -s "-screen 0 1280x720x24" \
    "$root/build/release/gearloft" --fresh --data-dir "$work/data-$name" --exec "$work/$name.gl" >"$work/$name.log" 2>&1 ||
    { echo "$name: the script failed:" >&2; tail -5 "$work/$name.log" >&2; exit 1; }
  echo "docs/screenshots/$name.png"
done
