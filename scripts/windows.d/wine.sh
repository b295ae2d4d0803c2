# Sourced by scripts/windows: runs Windows programs in the private Wine prefix of the cache.
# One persistent wineserver serves every test program (each start then costs ~0.2 s, not ~3 s).
WINE=/usr/lib/wine/wine64
WINESERVER=/usr/lib/wine/wineserver
export WINEDEBUG=-all                      # no fixme/err chatter in test output
export WINEDLLOVERRIDES="mscoree,mshtml="  # never offer to install Mono or Gecko

wine_start() {
  mkdir -p "$WINEPREFIX"
  # The server's output goes nowhere: Wine's helper processes inherit it, and an inherited pipe
  # would keep a caller's pipe (a CI log) open until the server ends. Exit code 2: one already
  # runs for this prefix.
  "$WINESERVER" -p </dev/null >/dev/null 2>&1 || true
  if [ ! -f "$WINEPREFIX/system.reg" ]; then
    "$WINE" wineboot --init </dev/null >/dev/null 2>&1 || true
  fi
  "$WINE" cmd /c exit </dev/null >/dev/null 2>&1 || true
}

# Ends the wineserver of this prefix only, and with it the Wine processes it serves.
wine_stop() {
  "$WINESERVER" -k </dev/null >/dev/null 2>&1 || true
  "$WINESERVER" -w </dev/null >/dev/null 2>&1 || true
}
