#!/bin/sh
# The Windows installer under Wine, in a Wine prefix of the test's own: installed silently with
# /S to Program Files, with its Start-menu shortcut and its entry among the apps; the installed
# padprog.exe started on Xvfb, which prepares the user's working directory and runs; then
# uninstalled silently, leaving none of it but the user's slot files.
#   installer-test.sh SETUP_EXE
set -eu
setup=$1
work=$(mktemp -d)
export WINEPREFIX="$work/prefix" WINEDEBUG=-all
export WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d;winedbg.exe=d"
finish() {
    wineserver -k >/dev/null 2>&1 || true
    [ -z "${xvfb:-}" ] || kill "$xvfb" 2>/dev/null || true
    rm -rf "$work"
}
trap finish EXIT
fail() {
    echo "installer test: $*" >&2
    exit 1
}
# Waits up to 60 s for the shell condition $1.
wait_for() {
    tries=0
    until eval "$1"; do
        tries=$((tries + 1))
        [ "$tries" -lt 120 ] || return 1
        sleep 0.5
    done
}

# The server and Wine's services start here, holding none of the caller's output open.
wineboot --init </dev/null >"$work/boot.log" 2>&1
wineserver --wait </dev/null >/dev/null 2>&1 || true

started=$(date +%s)
wine "$setup" /S </dev/null >"$work/install.log" 2>&1 || fail "the installer failed"
echo "installed in $(($(date +%s) - started)) s"
installed="$WINEPREFIX/drive_c/Program Files/padprog"
for file in bin/padprog.exe bin/padprog-cli.exe bin/Qt6Widgets.dll bin/platforms/qwindows.dll \
            share/padprog/BMP/1.bmp Uninstall.exe; do
    [ -f "$installed/$file" ] || fail "$file was not installed"
done
shortcut="$WINEPREFIX/drive_c/ProgramData/Microsoft/Windows/Start Menu/Programs/padprog.lnk"
[ -f "$shortcut" ] || fail "no Start-menu shortcut"
key='HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall\padprog'
wine reg query "$key" /v UninstallString </dev/null 2>/dev/null | grep -q 'Uninstall.exe' ||
    fail "the uninstaller is not listed among the apps"

# The installed program, as the shortcut starts it, on an X server of the test's own (the
# package holds only Qt's Windows platform): it prepares its working directory and runs.
Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$work/display" </dev/null \
    >"$work/xvfb.log" 2>&1 &
xvfb=$!
wait_for '[ -s "$work/display" ]' || fail "Xvfb did not start"
DISPLAY=:$(cat "$work/display") \
    wine "C:\\Program Files\\padprog\\bin\\padprog.exe" </dev/null >"$work/run.log" 2>&1 &
program=$!
slot_file() { ls "$WINEPREFIX"/drive_c/users/*/AppData/Local/padprog/log/KeyCode43.txt 2>/dev/null; }
wait_for '[ -n "$(slot_file)" ]' || fail "padprog.exe did not prepare its working directory"
sleep 2
kill -0 "$program" 2>/dev/null || fail "padprog.exe ended: $(cat "$work/run.log")"
kill "$program"

wine "C:\\Program Files\\padprog\\Uninstall.exe" /S </dev/null >"$work/uninstall.log" 2>&1 ||
    fail "the uninstaller failed"
# The uninstaller runs on from a copy of itself and ends by removing the folder.
wait_for '[ ! -e "$installed" ]' || fail "the installed folder is still there"
[ ! -e "$shortcut" ] || fail "the Start-menu shortcut is still there"
if wine reg query "$key" </dev/null >/dev/null 2>&1; then
    fail "the uninstaller is still listed among the apps"
fi
[ -n "$(slot_file)" ] || fail "uninstalling removed the user's slot files"
echo "installed, started, uninstalled"
