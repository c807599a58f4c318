#!/bin/sh
# Runs a test program inside a private session bus with a fresh, unlocked keyring in a throw-away
# HOME, so that no test ever touches the user's own keyring. Usage: with-test-keyring.sh PROGRAM [ARGS...]
set -eu
root=$(mktemp -d "${TMPDIR:-/tmp}/vtn-keyring-XXXXXX")
trap 'rm -rf "$root"' EXIT
trap 'exit 1' INT TERM
mkdir -m 0700 "$root/home" "$root/runtime"
export HOME="$root/home" XDG_RUNTIME_DIR="$root/runtime"
export XDG_DATA_HOME="$root/home/.local/share" XDG_CONFIG_HOME="$root/home/.config"
export VTN_TEST_KEYRING=1
# No display: nothing may be able to show a prompt.
unset DISPLAY WAYLAND_DISPLAY DBUS_SESSION_BUS_ADDRESS
# The keyring daemon ends with the bus when dbus-run-session returns.
dbus-run-session -- sh -c '
  printf "%s" test-password | gnome-keyring-daemon --unlock --components=secrets >/dev/null || exit 1
  exec "$@"' with-test-keyring "$@"
