# Sourced by scripts/windows: runs Windows programs in the private Wine prefix of the cache.
# One persistent wineserver serves every test program (each start then costs ~0.2 s, not ~3 s),
# and one virtual display every window: Wine's desktop process keeps the display of the first
# program that showed a window, so all programs of a session must share it.
WINE=/usr/lib/wine/wine64
WINESERVER=/usr/lib/wine/wineserver
export WINEDEBUG=-all                      # no fixme/err chatter in test output
export WINEDLLOVERRIDES="mscoree,mshtml="  # never offer to install Mono or Gecko
# The build's programs use the DLLs of Qt, Poppler and the MinGW runtime where they were
# installed; a test is only found by running its program, before the tests' own environment.
export WINEPATH="Z:$WIN_PREFIX/bin"

wine_start() {
  mkdir -p "$WINEPREFIX"
  if [ -z "${WINE_XVFB_PID:-}" ]; then
    # Xvfb picks a free display number and writes it to the given descriptor once it listens.
    local number_file
    number_file=$(mktemp)
    Xvfb -displayfd 3 -screen 0 1600x1000x24 -nolisten tcp 3>"$number_file" </dev/null >/dev/null 2>&1 &
    WINE_XVFB_PID=$!
    local waited=0
    until [ -s "$number_file" ]; do
      kill -0 "$WINE_XVFB_PID" 2>/dev/null || { echo "windows: Xvfb did not start" >&2; return 1; }
      [ "$waited" -lt 300 ] || { echo "windows: Xvfb gave no display in 30 s" >&2; return 1; }
      sleep 0.1
      waited=$((waited + 1))
    done
    export DISPLAY=":$(head -n 1 "$number_file")"
    rm -f "$number_file"
  fi
  # The server's output goes nowhere: Wine's helper processes inherit it, and an inherited pipe
  # would keep a caller's pipe (a CI log) open until the server ends. Exit code 2: one already
  # runs for this prefix.
  "$WINESERVER" -p </dev/null >/dev/null 2>&1 || true
  if [ ! -f "$WINEPREFIX/system.reg" ]; then
    "$WINE" wineboot --init </dev/null >/dev/null 2>&1 || true
    # What the first start of a prefix leaves running in its session makes every later program
    # that opens a window wait about 20 s (a window test then takes 22 s, not 2): the tests get
    # a session of their own, as they do in a prefix made before.
    "$WINESERVER" -k </dev/null >/dev/null 2>&1 || true
    "$WINESERVER" -w </dev/null >/dev/null 2>&1 || true
    "$WINESERVER" -p </dev/null >/dev/null 2>&1 || true
  fi
  "$WINE" cmd /c exit </dev/null >/dev/null 2>&1 || true
}

# Ends the wineserver of this prefix only, and with it the Wine processes it serves, then the
# virtual display this shell started.
wine_stop() {
  "$WINESERVER" -k </dev/null >/dev/null 2>&1 || true
  "$WINESERVER" -w </dev/null >/dev/null 2>&1 || true
  if [ -n "${WINE_XVFB_PID:-}" ]; then
    kill "$WINE_XVFB_PID" 2>/dev/null || true
    wait "$WINE_XVFB_PID" 2>/dev/null || true
    WINE_XVFB_PID=
  fi
}
