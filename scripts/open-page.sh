# Sourced by ./play: open_page FILE LOG opens the page FILE in a browser and
# says where it is. Without a display it only says where. With one it asks
# xdg-open for the default browser, and when that cannot open it (as root,
# Chromium refuses to start), the browsers of $BROWSER (a list separated by
# ':'), then x-www-browser, firefox-esr, firefox and chromium, the first that
# opens it. What the browsers print goes to LOG. Returns 1 when none could.

# Tenths of a second a browser is given to fail: one still running then has
# opened the page and is left to run, so that closing it later, however it
# ends, opens no other.
open_page_trial=30

open_page() {
  local url="file://$1" log=$2
  echo "the page: $url" >&2
  if [ -z "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ]; then
    echo "no display: open it in a browser yourself" >&2
    return 0
  fi
  local listed=() browser pid waited
  [ -n "${BROWSER:-}" ] && IFS=: read -ra listed <<<"$BROWSER"
  for browser in xdg-open "${listed[@]}" x-www-browser firefox-esr firefox chromium; do
    [ -n "$browser" ] && command -v "$browser" >/dev/null 2>&1 || continue
    "$browser" "$url" >>"$log" 2>&1 </dev/null &
    pid=$!
    waited=0
    while kill -0 "$pid" 2>/dev/null && [ "$waited" -lt "$open_page_trial" ]; do
      sleep 0.1
      waited=$((waited + 1))
    done
    if kill -0 "$pid" 2>/dev/null || wait "$pid"; then
      return 0
    fi
    echo "$browser could not open it; trying the next browser" >&2
  done
  echo "error: no browser could open the page (what they said is in $log); open $url yourself" >&2
  return 1
}
