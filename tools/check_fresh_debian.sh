#!/usr/bin/env bash
# Checks that the README's set-up commands work on a fresh Debian 12 with nothing but bash
# and apt: a minimal bookworm made with debootstrap in a temporary folder, a clone of this
# checkout's HEAD inside it, and the commands run in a chroot, first as a user without sudo
# (who must get one line naming the command to run as root), then as root (which must pass).
#   tools/check_fresh_debian.sh [-m MIRROR]      as root
# MIRROR defaults to the bookworm mirror this machine's apt uses. JOBS=N is passed on to
# the build. Needs root for debootstrap, chroot and mount; uncommitted changes are not
# part of the check. Takes a few minutes and a few GB under $TMPDIR (default /tmp).
set -euo pipefail
suite=bookworm
mirror=""
while getopts "m:" opt; do
  case $opt in
    m) mirror=$OPTARG ;;
    *) echo "usage: tools/check_fresh_debian.sh [-m MIRROR]" >&2; exit 2 ;;
  esac
done
if [ "$(id -u)" -ne 0 ]; then
  echo "debootstrap, chroot and mount need root; run as root: bash $(printf '%q' "$(realpath "$0")")" >&2
  exit 1
fi
repo=$(git -C "$(dirname "$0")" rev-parse --show-toplevel)
head=$(git -C "$repo" rev-parse HEAD)
if [ -n "$(git -C "$repo" status --porcelain)" ]; then
  echo "note: uncommitted changes are not checked, only HEAD ($head)"
fi

# The first sh block of the set-up section: the commands a new player types.
mapfile -t commands < <(awk '
  /^## / { in_setup = ($0 ~ /^## Set up/) }
  in_setup && !done && /^```sh/ { in_block = 1; next }
  in_block && /^```/ { in_block = 0; done = 1 }
  in_block && NF { print }' "$repo/README.md")
if [ ${#commands[@]} -eq 0 ]; then
  echo "README.md: no sh block in the set-up section" >&2
  exit 1
fi

# The first enabled "deb" entry for the suite itself (not -updates or -security), in either
# format apt reads.
mirror_from_apt() {
  local f
  for f in /etc/apt/sources.list /etc/apt/sources.list.d/*.list; do
    [ -f "$f" ] || continue
    awk -v s="$suite" '$1 == "deb" {
        i = 2; if ($i ~ /^\[/) { while ($i !~ /\]$/) i++; i++ }
        if ($(i + 1) == s) { print $i; exit } }' "$f"
  done
  for f in /etc/apt/sources.list.d/*.sources; do
    [ -f "$f" ] || continue
    awk -v s="$suite" -v RS= -F '\n' '{
        types = uris = suites = ""; enabled = 1
        for (i = 1; i <= NF; i++) {
          if ($i ~ /^Types:/) types = " " substr($i, 7) " "
          else if ($i ~ /^URIs:/) uris = substr($i, 6)
          else if ($i ~ /^Suites:/) suites = " " substr($i, 8) " "
          else if ($i ~ /^Enabled:[ \t]*no/) enabled = 0
        }
        if (enabled && types ~ /[ \t]deb[ \t]/ && suites ~ "[ \t]" s "[ \t]") {
          split(uris, u, " "); print u[1]; exit } }' "$f"
  done
}
if [ -z "$mirror" ]; then mirror=$(mirror_from_apt | head -n 1); fi
if [ -z "$mirror" ]; then
  echo "no $suite mirror in /etc/apt/sources.list*; pass one with -m" >&2
  exit 1
fi

if ! command -v debootstrap >/dev/null; then
  echo "installing debootstrap"
  DEBIAN_FRONTEND=noninteractive apt-get update -qq
  DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends debootstrap
fi

tmp=$(mktemp -d -t gearloft-fresh-debian.XXXXXX)
target=$tmp/root
mounted=()
cleanup() {
  local i
  for ((i = ${#mounted[@]} - 1; i >= 0; i--)); do
    umount "${mounted[i]}" 2>/dev/null || umount -l "${mounted[i]}" || true
  done
  # Never delete through a mount that is still there: it could be the host's /dev.
  if awk -v t="$tmp" 'index($5, t "/") == 1 { found = 1 } END { exit !found }' /proc/self/mountinfo; then
    echo "still mounted under $tmp, left in place" >&2
    return
  fi
  rm -rf --one-file-system "$tmp"
}
trap cleanup EXIT
trap 'exit 130' INT
trap 'exit 143' TERM
mount_in() { # TYPE-OR-bind SOURCE DIR
  mkdir -p "$target/$3"
  if [ "$1" = bind ]; then mount --bind "$2" "$target/$3"; else mount -t "$1" "$2" "$target/$3"; fi
  mounted+=("$target/$3")
}
# Runs a command line in the chroot with a clean login-like environment.
in_chroot() { # USERSPEC HOME COMMAND-LINE
  local env=(HOME="$2" PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin
             LANG=C.UTF-8 TERM=dumb)
  [ -n "${JOBS:-}" ] && env+=(JOBS="$JOBS")
  chroot --userspec="$1" --groups="${1#*:}" "$target" /usr/bin/env -i "${env[@]}" \
    bash -c "cd \"\$HOME/gearloft\" && $3"
}
timings=()
step_start=0
begin() { echo "== $1"; step_start=$SECONDS; }
took() { timings+=("$(printf '%-34s %5d s' "$1" $((SECONDS - step_start)))"); }

begin "debootstrap --variant=minbase $suite from $mirror"
debootstrap --variant=minbase "$suite" "$target" "$mirror" >"$tmp/debootstrap.log" 2>&1 ||
  { tail -n 20 "$tmp/debootstrap.log" >&2; exit 1; }
took "debootstrap (minbase)"
if chroot "$target" /bin/sh -c 'command -v make || command -v sudo' >/dev/null; then
  echo "the new system already has make or sudo: nothing would be checked" >&2
  exit 1
fi
cp -L /etc/resolv.conf "$target/etc/resolv.conf"
mount_in proc proc proc
mount_in sysfs sysfs sys
mount_in bind /dev dev
mount_in bind /dev/pts dev/pts
mount_in tmpfs tmpfs dev/shm

git clone -q --no-checkout "$repo" "$target/root/gearloft"
git -C "$target/root/gearloft" checkout -q --detach "$head"

echo "== as a user without sudo: ${commands[0]}"
chroot "$target" useradd -m -s /bin/bash player
user=$(awk -F: '$1 == "player" { print $3 ":" $4 }' "$target/etc/passwd")
cp -a "$target/root/gearloft" "$target/home/player/gearloft"
chown -R "$user" "$target/home/player/gearloft"
status=0
out=$(in_chroot "$user" /home/player "${commands[0]}" 2>&1) || status=$?
printf '%s\n' "$out"
lines=$(printf '%s\n' "$out" | wc -l)
suggested=${out#*run as root: }
if [ "$status" -eq 0 ] || [ "$lines" -ne 1 ] || [ "$suggested" = "$out" ]; then
  echo "FAILED: expected one line naming the command to run as root (exit $status, $lines lines)" >&2
  exit 1
fi
read -r -a words <<<"$suggested"
if [ "${words[0]}" != bash ] || [ ! -f "$target${words[1]}" ]; then
  echo "FAILED: the suggested command does not name a script in the new system: $suggested" >&2
  exit 1
fi

for c in "${commands[@]}"; do
  begin "as root: $c"
  in_chroot 0:0 /root "$c" 2>&1 | tee "$tmp/step.log" ||
    { echo "FAILED as root: $c (exit ${PIPESTATUS[0]})" >&2; exit 1; }
  label=${c%%#*}
  took "as root: ${label%"${label##*[![:space:]]}"}"
  setup=$(sed -n 's/^installed in \([0-9]*\) s$/\1/p' "$tmp/step.log")
  if [ -n "$setup" ]; then timings+=("$(printf '%-34s %5d s' "  of which set-up" "$setup")"); fi
done

used=$(du -sh --one-file-system "$target" | cut -f1)
echo "== passed: the README's commands on a fresh Debian 12 ($suite, $mirror, HEAD $head)"
printf '%s\n' "${timings[@]}" "space used: $used"
