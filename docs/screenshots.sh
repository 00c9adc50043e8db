#!/usr/bin/env bash
# Takes the README's pictures: the game in its window on a private X server (Xvfb), steered
# by a console script per picture, written to docs/screenshots/NAME.png.
#   docs/screenshots.sh            every picture below
#   docs/screenshots.sh menu       only those named
# A picture is one entry of SHOTS: its name, then the console lines that get there; the
# script ends each with `screenshot`.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
out="$root/docs/screenshots"

# Where pictures start from: the menu, past the splash (consent, then 10 s) and the menu's
# app-open ad; the open world, after choosing the first car and the 5 s loading cover.
MENU='wait 18
expect scene MainMenu'
WORLD="$MENU
call VL_MainMenuManager.Play
call VL_MainMenuManager.SelecteMode 0
wait 3.5
call VL_MainMenuManager.selectGun
wait 6
expect scene Gameplay"

declare -A SHOTS=(
  [splash]='wait 1.5'
  [menu]="$MENU"
  [modes]="$MENU
call VL_MainMenuManager.Play
frames 2"
  # The mode's interstitial comes 0.8 s after the choice and stays up 2 s; the display turns.
  [vehicles]="$MENU
call VL_MainMenuManager.Play
call VL_MainMenuManager.SelecteMode 0
call VL_MainMenuManager.Left_Right true
wait 4"
  # The settings button asks for an interstitial 0.8 s later; it stays up 2 s.
  [interstitial]="$MENU
call VL_MainMenuManager.Setting
wait 1.2"
  [settings]="$MENU
call VL_MainMenuManager.Setting
wait 4"
  # The open world's pictures start from "$WORLD" (the city, a stunt course, a drag race,
  # the helicopter) once the Gameplay scene holds them.
  # The garage menu: past the first visit's cut scene, into the first car and through the
  # gate; the menu comes 2 s after the inner trigger.
  [garage]="pref set int FirstEntry 1
$WORLD
place tag:Player at -137 0.05 -168
wait 0.3
press Gamemanager.GameManager_Get_In_Get_Out_Car
wait 1
place VehicleController at 0 0.7 -140 0
wait 1.2
hold Vertical 1
wait 3
release all
wait 2.5
expect active VL_Car_Customization.Car_Customization_UI true
wait 0.5"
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
