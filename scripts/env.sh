# Sourced by the scripts: the build folder, the wine prefix inside it, and a
# display (Xvfb when none is set). Functions: qm_configure, qm_build,
# qm_start_wine, qm_stop_wine.
QM_ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
QM_BUILD="${QM_BUILD:-$QM_ROOT/build}"
export WINEPREFIX="$QM_BUILD/wineprefix"
export WINEDEBUG="${WINEDEBUG:--all}"
export WINEDLLOVERRIDES="mscoree,mshtml="
export WINEDLLPATH="$QM_BUILD/platform"
QM_XVFB_PID=""

qm_configure() {
  if [ ! -f "$QM_BUILD/CMakeCache.txt" ]; then
    CC="winegcc -mcygwin" CXX="wineg++ -mcygwin" cmake -S "$QM_ROOT" -B "$QM_BUILD" -G "Unix Makefiles" >/dev/null
  fi
}

qm_build() {
  qm_configure
  cmake --build "$QM_BUILD" -j "${QM_JOBS:-$(nproc)}" -- --no-print-directory "$@"
}

qm_start_display() {
  [ -n "${DISPLAY:-}" ] && return 0
  local fifo
  fifo="$(mktemp -u)"
  mkfifo "$fifo"
  Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$fifo" >/dev/null 2>&1 &
  QM_XVFB_PID=$!
  local number
  read -r -t 20 number <"$fifo" || true
  rm -f "$fifo"
  if [ -z "$number" ]; then
    echo "Xvfb did not start" >&2
    return 1
  fi
  export DISPLAY=":$number"
}

# One persistent wineserver for the whole run, and a prefix that never
# starts the debugger (a crash then exits at once instead of hanging).
qm_start_wine() {
  qm_start_display
  if [ ! -f "$WINEPREFIX/.qm-ready" ]; then
    mkdir -p "$WINEPREFIX"
    wineboot -i >/dev/null 2>&1 || true
    wineserver -w
    wine reg add 'HKLM\Software\Microsoft\Windows NT\CurrentVersion\AeDebug' /v Debugger /d '' /f >/dev/null 2>&1
    wine reg add 'HKLM\Software\Microsoft\Windows NT\CurrentVersion\AeDebug' /v Auto /d 0 /f >/dev/null 2>&1
    wineserver -w
    touch "$WINEPREFIX/.qm-ready"
  fi
  # A server left over from an earlier run would keep services bound to a
  # display that is gone: end it, then keep our own alive for the run.
  wineserver -k 2>/dev/null || true
  wineserver -w 2>/dev/null || true
  wineserver -p
  # Start wine's own services now, with no standard streams: a service
  # started by the first test would inherit ctest's pipe and hold it open.
  wine cmd /c exit </dev/null >/dev/null 2>&1 || true
  # Windows outside a window manager's care: without one (plain Xvfb) wine
  # waits a second for every hidden or destroyed top-level window.
  wine reg add 'HKCU\Software\Wine\X11 Driver' /v Managed /d N /f </dev/null >/dev/null 2>&1 || true
}

qm_stop_wine() {
  wineserver -k 2>/dev/null || true
  [ -n "$QM_XVFB_PID" ] && kill "$QM_XVFB_PID" 2>/dev/null || true
}
