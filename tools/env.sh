# Shared by the tools/ scripts: paths, the private Wine prefix and an Xvfb display.
# Source it; it defines functions and sets no options of its own.

ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
BUILD="$ROOT/build"
export WINEPREFIX="$BUILD/wineprefix"
export WINEDEBUG=-all
export WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d"
JOBS=${JOBS:-$(nproc 2>/dev/null || echo 2)}

# Runs a command as a step the user sees, on stderr: its name as it starts,
# a line every 30 s while it runs (with the last "[ NN%]" of the build log
# that PROGRESS_LOG names, if any), and how long it took. The command runs
# in this shell, so what it sets stays; the status is the command's.
timed() {  # what, command...
  local what=$1 started=$SECONDS ticker status=0; shift
  echo "-- $what ..." >&2
  (
    trap 'kill "$sleeper" 2>/dev/null; exit 0' TERM
    while :; do
      sleep 30 & sleeper=$!
      wait "$sleeper"
      percent=$(grep -o '\[ *[0-9]*%\]' "${PROGRESS_LOG:-/dev/null}" 2>/dev/null | tail -n 1)
      echo "   $what: $((SECONDS - started)) s so far${percent:+, at $percent}" >&2
    done
  ) &
  ticker=$!
  "$@" || status=$?
  kill "$ticker" 2>/dev/null
  wait "$ticker" 2>/dev/null
  local took=$((SECONDS - started))
  echo "-- $what: $((took / 60))m$((took % 60))s$([ "$status" -eq 0 ] || echo ", FAILED (exit $status)")" >&2
  return "$status"
}

# Runs a command with its output in a log file.
logged() {  # log, command...
  local log=$1; shift
  "$@" >"$log" 2>&1
}

# Runs a CMake configure step with its output in the log, shown whole when
# it fails.
configure_logged() {  # log, cmake arguments...
  local log=$1; shift
  logged "$log" cmake "$@" || { cat "$log" >&2; return 1; }
}

# Runs a CMake build step with its output in the log; when it fails, shows
# the lines around its errors.
build_logged() {  # log, cmake --build arguments...
  local log=$1; shift
  logged "$log" cmake --build "$@" || { grep -E -B2 -A8 'error|Error' "$log" | head -80 >&2; return 1; }
}

# Configures and builds one CMake preset; extra arguments go to the configure step.
build_preset() {
  local preset=$1; shift
  mkdir -p "$BUILD"  # the logs' folder, not there yet in a fresh clone
  timed "configuring $preset" configure_logged "$BUILD/configure-$preset.log" \
    --preset "$preset" -DLUMENFACE_WERROR=ON "$@" || return 1
  PROGRESS_LOG="$BUILD/build-$preset.log" timed "building $preset" build_logged "$BUILD/build-$preset.log" \
    --preset "$preset" -j "$JOBS"
}

# Configures a release build in the directory and builds the program there
# (lumenface, or lumenface.scr with the MinGW toolchain), logged in its
# configure.log and build.log; extra arguments go to the configure step. The
# benchmarks measure it, and the Debian package is made from it.
build_release() {  # dir, configure arguments...
  local dir=$1; shift
  mkdir -p "$dir"
  configure_logged "$dir/configure.log" -S "$ROOT" -B "$dir" -DCMAKE_BUILD_TYPE=Release -DLUMENFACE_WERROR=ON "$@" &&
    build_logged "$dir/build.log" "$dir" --target lumenface -j "$JOBS"
}

# Creates the Wine prefix once (kept under build/, never ~/.wine) and maps the
# Windows core fonts to their metric-compatible Liberation fonts, so pictures
# are the same on every machine.
ensure_wine_prefix() {
  if [ ! -f "$WINEPREFIX/.lumenface-ready" ]; then
    mkdir -p "$BUILD"
    wineboot -i >/dev/null 2>&1 || { echo "wineboot failed for $WINEPREFIX" >&2; return 1; }
    wineserver -w
    local key='HKCU\Software\Wine\Fonts\Replacements'
    wine reg add "$key" /v "Arial" /d "Liberation Sans" /f >/dev/null 2>&1
    wine reg add "$key" /v "Courier New" /d "Liberation Mono" /f >/dev/null 2>&1
    wine reg add "$key" /v "Times New Roman" /d "Liberation Serif" /f >/dev/null 2>&1
    wineserver -w
    touch "$WINEPREFIX/.lumenface-ready"
  fi
}

# Starts an X server, the command with %N standing for its display number, on the
# first free display number of the hundred from LUMENFACE_DISPLAY_FROM
# (default 90, so parallel runs can keep apart), its output appended to the
# log. The variable named first holds the server's process from its start
# (for a caller's cleanup); X_SERVER_DISPLAY is set once the server answers.
start_x_server() {  # pid variable, log, command...
  local pid_var=$1 log=$2 from=${LUMENFACE_DISPLAY_FROM:-90} n arg command pid
  shift 2
  for n in $(seq "$from" $((from + 100))); do
    [ -e "/tmp/.X$n-lock" ] || [ -e "/tmp/.X11-unix/X$n" ] && continue
    echo "== display :$n" >>"$log"
    command=()
    for arg in "$@"; do command+=("${arg//%N/$n}"); done
    "${command[@]}" >>"$log" 2>&1 &
    pid=$!
    printf -v "$pid_var" %s "$pid"
    # A busy machine can take seconds to bring a server up: wait while it lives.
    for _ in $(seq 300); do
      if xdpyinfo -display ":$n" >/dev/null 2>&1; then
        # Ours only if its lock names it: a server that took the number at
        # the same moment answers too, and ours then gives up.
        [ "$(tr -d ' \n' <"/tmp/.X$n-lock" 2>/dev/null)" = "$pid" ] && { X_SERVER_DISPLAY=":$n"; return 0; }
        break
      fi
      kill -0 "$pid" 2>/dev/null || break
      sleep 0.1
    done
    kill "$pid" 2>/dev/null; wait "$pid" 2>/dev/null; printf -v "$pid_var" %s ""
  done
  return 1
}

XVFB_PID=
# Starts Xvfb (start_x_server) and exports DISPLAY.
start_xvfb() {
  local size=${1:-1920x1080x24}
  : >"$BUILD/xvfb.log"
  if start_x_server XVFB_PID "$BUILD/xvfb.log" Xvfb ":%N" -screen 0 "$size" -nolisten tcp -noreset; then
    export DISPLAY=$X_SERVER_DISPLAY
    return 0
  fi
  echo "could not start Xvfb:" >&2
  tail -n 20 "$BUILD/xvfb.log" >&2
  return 1
}

stop_xvfb() {
  if [ -n "$XVFB_PID" ]; then
    wineserver -k >/dev/null 2>&1 || true
    kill "$XVFB_PID" 2>/dev/null || true
    wait "$XVFB_PID" 2>/dev/null || true
    XVFB_PID=
  fi
}

# Exports SOURCE_DATE_EPOCH, the time that release files carry, as the last
# commit's time unless the caller set it already.
export_source_date_epoch() {
  if [ -z "${SOURCE_DATE_EPOCH:-}" ]; then
    SOURCE_DATE_EPOCH=$(git -C "$ROOT" log -1 --format=%ct 2>/dev/null) ||
      { echo "no git history in $ROOT to take SOURCE_DATE_EPOCH from" >&2; return 1; }
  fi
  export SOURCE_DATE_EPOCH
}

MONITORS_PID=
# Starts Xorg with the dummy video driver, whose RandR outputs make monitors
# of their own (Xvfb offers one), on the first free display number of the
# hundred from LUMENFACE_DISPLAY_FROM, and exports MONITORS_DISPLAY. Its
# config and log live in build/monitors. Xorg needs root. The layout puts
# the primary monitor between the others, which differ in size, one of them
# lower than the top of the screen:
#   DUMMY0 1280x800 at (0, 0), DUMMY1 1024x768 at (1280, 0) (primary),
#   DUMMY2 800x600 at (2304, 100); the X screen is 3104 x 800.
# The primary is not the first output, so a host that took the first output
# for it would show it.
start_monitors_server() {
  local dir="$BUILD/monitors"
  [ "$(id -u)" -eq 0 ] || { echo "the monitors server (Xorg) needs root" >&2; return 1; }
  mkdir -p "$dir/conf.d"
  cat >"$dir/dummy.conf" <<'CONF'
Section "ServerFlags"
  Option "AutoAddDevices" "false"
  Option "AutoEnableDevices" "false"
EndSection
Section "Device"
  Identifier "dummy"
  Driver "dummy"
  VideoRam 65536
EndSection
Section "Screen"
  Identifier "screen"
  Device "dummy"
  DefaultDepth 24
  SubSection "Display"
    Depth 24
    Virtual 4096 2048
  EndSubSection
EndSection
CONF
  : >"$dir/server.log"
  if start_x_server MONITORS_PID "$dir/server.log" Xorg ":%N" -config "$dir/dummy.conf" -configdir "$dir/conf.d" \
    -logfile "$dir/xorg-%N.log" -noreset -novtswitch -sharevts -nolisten tcp -extension XFree86-VidModeExtension; then
    lay_out_monitors "$X_SERVER_DISPLAY" && { export MONITORS_DISPLAY=$X_SERVER_DISPLAY; return 0; }
    stop_monitors_server
  fi
  echo "could not start the monitors server:" >&2
  tail -n 20 "$dir/server.log" >&2
  return 1
}

# The three monitors of start_monitors_server on the display. The dummy
# driver knows no 1280x800 mode: it is made first (the modeline of
# `cvt 1280 800`). The outputs given a mode read as connected only once the
# server has polled them, which the last query makes it do: Wine and the
# Linux host take a disconnected output for no monitor.
lay_out_monitors() {
  local display=$1
  xrandr -display "$display" --newmode 1280x800 83.50 1280 1352 1480 1680 800 803 809 831 -hsync +vsync \
    >/dev/null 2>&1 || true  # already there after an earlier layout
  xrandr -display "$display" --addmode DUMMY0 1280x800 &&
    xrandr -display "$display" --addmode DUMMY1 1024x768 &&
    xrandr -display "$display" --addmode DUMMY2 800x600 &&
    xrandr -display "$display" --fb 3104x800 \
      --output DUMMY0 --mode 1280x800 --pos 0x0 \
      --output DUMMY1 --mode 1024x768 --pos 1280x0 --primary \
      --output DUMMY2 --mode 800x600 --pos 2304x100 &&
    xrandr -display "$display" >/dev/null ||
    { echo "xrandr could not lay out the monitors on $display" >&2; return 1; }
}

stop_monitors_server() {
  if [ -n "$MONITORS_PID" ]; then
    kill "$MONITORS_PID" 2>/dev/null || true
    wait "$MONITORS_PID" 2>/dev/null || true
    MONITORS_PID=
  fi
}
