#!/usr/bin/env bash
# Installs what is missing, builds (Release) and starts the ZARV Logfile Viewer.
set -euo pipefail
# Logs named on the command line are found from where the script was started, and the
# viewer starts there too.
caller=$PWD
cd "$(dirname "$0")"
root=$PWD
. scripts/deps.sh
zarv_need_packages "${ZARV_BUILD_PACKAGES[@]}"

cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release
cmake --build build -j "$(nproc)" --target zarv-viewer zarv-report

if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ] && [ -z "${QT_QPA_PLATFORM:-}" ]; then
    cat <<'MSG'
No display found (neither DISPLAY nor WAYLAND_DISPLAY is set), so the viewer runs in a
virtual X display and is served over VNC on 127.0.0.1:5900 only (no password: it is
reachable from this machine alone). From another machine, tunnel it first:
ssh -L 5900:127.0.0.1:5900 this-host, then point a VNC viewer at localhost:5900.
To run it in a virtual display without VNC instead: xvfb-run -a ./run.sh
MSG
    # Qt's own vnc platform listens on every interface without a password; x11vnc
    # can be held to the loopback address.
    zarv_need_packages xvfb x11vnc xauth jwm
    display=:57
    Xvfb "$display" -screen 0 1280x800x24 -nolisten tcp &
    xvfb=$!
    trap 'kill ${wm:-} ${vnc:-} $xvfb 2>/dev/null' EXIT
    sleep 1
    # A bare X display draws no title bars or borders: without a window manager the frame
    # could not be moved, resized, maximized or minimized over VNC. JWM is small and gives
    # the usual buttons, and its task bar brings a minimized window back. Its default set-up
    # names programs that are not installed here; its complaints about them are noise.
    DISPLAY="$display" jwm >/dev/null 2>&1 &
    wm=$!
    x11vnc -display "$display" -localhost -rfbport 5900 -nopw -forever -shared -quiet &
    vnc=$!
    cd "$caller"
    DISPLAY="$display" "$root/build/app/zarv-viewer" "$@"
    exit $?
fi
cd "$caller"
exec "$root/build/app/zarv-viewer" "$@"
