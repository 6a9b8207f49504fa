#!/usr/bin/env bash
# Runs a program under an X server of its own: a fixed 1600x1200 screen, software GL and a fixed
# GTK theme, so that the editor's window tests draw the same pictures everywhere. The server goes
# away with the program, and only then: it does not reset when its last client leaves (-noreset),
# as it would by default. A test that starts programs of its own (the editor, xdotool) has clients
# coming and going; one that connects while the server resets is dropped, and the program either
# fails to start or goes on without the display.
set -u
command -v Xvfb >/dev/null || { echo "run-under-xvfb: Xvfb is not installed (tools/install-deps.sh)" >&2; exit 1; }
fdfile=$(mktemp)
exec 3>"$fdfile"
Xvfb -displayfd 3 -noreset -screen 0 1600x1200x24 -nolisten tcp +extension GLX +extension XTEST >/dev/null 2>&1 &
server=$!
for _ in $(seq 1 100); do
  [ -s "$fdfile" ] && break
  sleep 0.05
done
display=$(head -n1 "$fdfile")
exec 3>&-
rm -f "$fdfile"
if [ -z "$display" ]; then
  kill "$server" 2>/dev/null
  echo "run-under-xvfb: the X server did not start" >&2
  exit 1
fi
DISPLAY=":$display" GTK_THEME=Adwaita LIBGL_ALWAYS_SOFTWARE=1 NO_AT_BRIDGE=1 GDK_BACKEND=x11 "$@"
status=$?
# The server has five seconds to end, then it is killed: the run's end never waits on it.
kill "$server" 2>/dev/null
deadline=$((SECONDS + 5))
while [ "$SECONDS" -lt "$deadline" ]; do
  { [ ! -e "/proc/$server" ] || grep -qs '^State:[[:space:]]*[ZX]' "/proc/$server/status"; } && break
  sleep 0.05
done
kill -KILL "$server" 2>/dev/null
wait "$server" 2>/dev/null
exit $status
