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
# app-open ad; the open world, after choosing the first car, the 5 s loading cover and the
# interstitial of the arrival, as a returning player (no first-visit cut scene) with coins.
MENU='wait 18
expect scene MainMenu'
WORLD="$MENU
pref set int FirstEntry 1
pref set int TotalCoins 5000
call VL_MainMenuManager.Play
call VL_MainMenuManager.SelecteMode 0
wait 3.5
call VL_MainMenuManager.selectGun
wait 6
expect scene Gameplay
wait 3"
# In the first car: the player walks up to its door and gets in.
CAR="$WORLD
place tag:Player at -137 0 -168
wait 0.3
press Gamemanager.GameManager_Get_In_Get_Out_Car
expect field Gamemanager.isPlayerInCar true"
# In the garage's bay: through the gate; the menu comes 2 s after the inner trigger.
BAY="$CAR
wait 1
place VehicleController at 0 0.7 -140 0
wait 1.2
hold Vertical 1
wait 3
release all
wait 2.5
expect active VL_Car_Customization.Car_Customization_UI true"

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
  # The showroom, its camera dragged a third of the way round the car (the mode's
  # interstitial gone first), with the automatic orbit held still for the picture.
  [showroom]="$MENU
call VL_MainMenuManager.Play
call VL_MainMenuManager.SelecteMode 2
wait 4
set SmoothOrbitCam_Kivex.enableAutomaticOrbiting false
set SmoothOrbitCam_Kivex.velocityX 0
set SmoothOrbitCam_Kivex.rotationYAxis 0
drag mouse 300 480 540 480 20
wait 2"
  # The settings button asks for an interstitial 0.8 s later; it stays up 2 s.
  [interstitial]="$MENU
call VL_MainMenuManager.Setting
wait 1.2"
  [settings]="$MENU
call VL_MainMenuManager.Setting
wait 4"
  # North up the west avenue, past the park, with the traffic on its loops.
  [city]="$CAR
place VehicleController at -53 0.6 -140 0
wait 0.5
hold Vertical 0.5
wait 4"
  # On foot beside the first car: the nearest car the player could get into is outlined.
  [outline]="$WORLD
place tag:Player at -137 0 -168
wait 1"
  # Backing down the west avenue: the car camera turns to look the way the car goes.
  [reverse]="$CAR
place VehicleController at -53 0.6 -140 0
wait 0.5
hold Vertical -0.6
wait 3"
  # The same drive with the options screen's bloom off and on: bright parts glow.
  [bloom-off]="$CAR
pref set int Bloom 0
place VehicleController at -53 0.6 -140 0
wait 0.5
hold Vertical 0.5
wait 4"
  [bloom-on]="$CAR
pref set int Bloom 1
place VehicleController at -53 0.6 -140 0
wait 0.5
hold Vertical 0.5
wait 4"
  # A stunt point's offer taken: the course 30 m up, driven at full throttle to its jump.
  [stunt]="$CAR
place VehicleController at tag:StuntPoint
wait 0.3
press UiManager_Game.OnStuntYes
wait 6
hold Vertical 1
wait 2.5"
  # A drag race: the cover, the 5 s countdown, then both cars off the line.
  [drag]="$CAR
place VehicleController at tag:DragRace
wait 0.3
press Gamemanager.OnDragRaceYes
wait 10.1
hold Vertical 1
wait 1.5"
  # Paid for at the counter, climbing clear of the towers (its camera rides 14 m behind),
  # then nose down and away over the city.
  [helicopter]="$WORLD
place tag:Player at tag:Heli
wait 0.3
press Gamemanager.OnHelicpoterEnterCoins
wait 1
hold Lift 1
wait 10
hold Vertical 0.4
wait 2"
  # The garage menu beside the first car in the bay.
  [garage]="$BAY
wait 0.5"
  # The paint shop: in the bay, the shop opened on the body and the car sprayed blue.
  [paint]="$BAY
press Gearloft_Manager.OpenPaintShop
press Gearloft_Manager.BodyPaintSelect
press ChangeColor.SetColor Blue
wait 1"
  # The catalogue: in the bay, opened from the menu and turned to the fourth car, locked,
  # on the turntable beside the player's own, once the camera has come round to it.
  [catalogue]="$BAY
press CarSelector.UpdateAllValues
press CarSelector.Next
press CarSelector.Next
press CarSelector.Next
wait 4"
  # The repair screen for the car in the bay, damaged to 40: its second price, its dents.
  [repair]="$BAY
pref set float Coupe_Life 40
press CarRepairSystem.Load
wait 1"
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
