#!/usr/bin/env bash
# Runs a Windows program under Wine in a prefix of its own, made on first use:
#     tools/windows/wine-run.sh PREFIX PROGRAM.exe [ARGUMENTS...]
# The Windows build's tests run through it (it is their CMake emulator). The prefix is set up
# once: no Mono or Gecko prompts, and (for windows on a bare X server with no window manager)
# unmanaged X windows, which Wine otherwise waits two seconds on for every hide.
set -euo pipefail

prefix=$1
shift
wine=/usr/lib/wine/wine64 # Debian 12 keeps Wine's 64-bit loader off PATH

export WINEPREFIX=$prefix
export WINEDEBUG=${WINEDEBUG:--all}
export WINEDLLOVERRIDES=${WINEDLLOVERRIDES:-mscoree,mshtml=}

if [ ! -e "$prefix/.corvane-ready" ]; then
    mkdir -p "$prefix"
    (
        flock 9
        if [ ! -e "$prefix/.corvane-ready" ]; then
            "$wine" wineboot --init >/dev/null 2>&1
            "$wine" reg add 'HKCU\Software\Wine\X11 Driver' /v Managed /d N /f >/dev/null 2>&1
            /usr/lib/wine/wineserver -w
            touch "$prefix/.corvane-ready"
        fi
    ) 9>"$prefix.lock"
fi

# The first Wine program of a session starts the prefix's server and its services, which would
# inherit this program's output pipes and hold them open long after it exits (a caller reading its
# output until they close, as CTest does, would wait for them). So the server is started here,
# apart, to linger for a while between the programs that follow one another, and the services with
# it (wineboot), on no pipes of the caller's.
# A server lingering from a session on another X display (or none) would put this program's
# windows on that one's desktop: end it first.
display=${DISPLAY:-none}
if [ "$(cat "$prefix/.corvane-display" 2>/dev/null)" != "$display" ]; then
    /usr/lib/wine/wineserver -k 2>/dev/null || true
    /usr/lib/wine/wineserver -w 2>/dev/null || true
fi
if /usr/lib/wine/wineserver -p30 </dev/null >/dev/null 2>&1; then
    echo "$display" >"$prefix/.corvane-display"
    "$wine" wineboot </dev/null >/dev/null 2>&1 || true
fi

exec "$wine" "$@"
