#!/usr/bin/env bash
# Frames per second of the real viewer: runs the frame-counting build of the
# unchanged viewer code (evoball_fps, with every glutSwapBuffers counted)
# with the bundled genotypes in a private Xvfb server for a few seconds, ends
# it with a right click and prints its count. A benchmark, not a test: the
# figure depends on the machine (Mesa renders in software under Xvfb).
#   bench/viewer_fps.sh [seconds]      (default 5; build dir: $EVOBALL_BUILD or build)
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-5}
if ! [[ $seconds =~ ^[0-9]+$ ]] || [ "$seconds" -lt 1 ]; then
  echo "error: seconds must be a whole number from 1 up, not '$seconds'" >&2
  exit 2
fi
build=${EVOBALL_BUILD:-build}
binary=$PWD/$build/bin/evoball_fps
if [ ! -x "$binary" ]; then
  echo "error: $binary is missing; build it with: ninja -C $build evoball_fps" >&2
  exit 1
fi

work=$(mktemp -d)
xvfb=
viewer=
cleanup() {
  [ -n "$viewer" ] && kill "$viewer" 2>/dev/null || true
  [ -n "$xvfb" ] && kill "$xvfb" 2>/dev/null || true
  wait 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

mkdir -p "$work/C:/Morvalden"
cp genotypes/red.txt "$work/C:/Morvalden/RedGenotype.txt"
cp genotypes/blue.txt "$work/C:/Morvalden/BlueGenotype.txt"

# Xvfb picks a free display itself and writes its number once it is ready.
exec 3>"$work/display"
/usr/bin/Xvfb -displayfd 3 -screen 0 1280x1280x24 -nolisten tcp >/dev/null 2>&1 &
xvfb=$!
exec 3>&-
for _ in $(seq 300); do
  grep -q . "$work/display" 2>/dev/null && break
  sleep 0.1
done
grep -q . "$work/display" || { echo "error: Xvfb did not start" >&2; exit 1; }
export DISPLAY=":$(head -n 1 "$work/display")"

(cd "$work" && exec "$binary" >"$work/frames.txt" 2>"$work/stderr.txt") &
viewer=$!
if ! timeout 60 /usr/bin/xdotool search --sync --onlyvisible --name evoball_fps >/dev/null; then
  echo "error: the viewer's window did not appear" >&2
  exit 1
fi
sleep "$seconds"
/usr/bin/xdotool mousemove 600 600 click 3
wait "$viewer" || { echo "error: the viewer did not end cleanly" >&2; exit 1; }
viewer=
echo "viewer under Xvfb, $(nproc) cores, ${seconds} s: $(cat "$work/frames.txt")"
