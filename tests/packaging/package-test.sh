#!/bin/sh
# The Debian package as Debian's tools and a user see it: builds it from the release preset in
# a build tree of the test's own, unpacks it into a scratch root (dpkg -x) and checks its
# contents, its dependencies, its programs (stripped, no RUNPATH, they run), its desktop entry
# and AppStream metadata, and lintian's verdict (no error).
#   package-test.sh <source-dir> <release-build-dir> <version> <app-id>
set -eu
source_dir=$1
release_dir=$2
version=$3
app_id=$4

fail() {
    echo "package test: $*" >&2
    exit 1
}

cd "$source_dir"
cmake --preset release -B "$release_dir" >/dev/null
cmake --build "$release_dir"
(cd "$release_dir" && cpack >/dev/null)
deb="$release_dir/padprog_${version}_$(dpkg --print-architecture).deb"
[ -f "$deb" ] || fail "no $deb"

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
root="$scratch/root"
dpkg-deb --extract "$deb" "$root"

programs="usr/bin/padprog usr/bin/padprog-cli usr/bin/padprog-keypad-sim usr/libexec/padprog/padprog
          usr/libexec/padprog/padprog-prepare"
for file in $programs \
    usr/share/padprog/BMP/1.bmp usr/share/padprog/BMP/2.bmp \
    usr/lib/udev/rules.d/70-padprog.rules \
    "usr/share/applications/$app_id.desktop" \
    "usr/share/metainfo/$app_id.metainfo.xml" \
    "usr/share/icons/hicolor/scalable/apps/$app_id.svg" \
    "usr/share/icons/hicolor/48x48/apps/$app_id.png" \
    usr/share/man/man1/padprog.1.gz usr/share/man/man1/padprog-cli.1.gz \
    usr/share/man/man1/padprog-keypad-sim.1.gz \
    usr/share/doc/padprog/copyright usr/share/doc/padprog/changelog.gz; do
    [ -e "$root/$file" ] || fail "the package lacks /$file"
done

depends=$(dpkg-deb --field "$deb" Depends)
for dependency in libqt6widgets6 libc6 qt6-qpa-plugins; do
    echo "$depends" | grep -q "$dependency" || fail "Depends lacks $dependency: $depends"
done

for program in $programs; do
    if readelf --dynamic "$root/$program" | grep -q -E 'RUNPATH|RPATH'; then
        fail "/$program has a RUNPATH"
    fi
    if readelf --section-headers "$root/$program" | grep -q '\.symtab'; then
        fail "/$program is not stripped"
    fi
done

answer=$("$root/usr/bin/padprog" --version)
[ "$answer" = "padprog (padprog) $version" ] || fail "padprog --version says: $answer"

# Started without a display, padprog still prepares the working directory from the
# package's pictures before the window program says it has no display.
if env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM XDG_DATA_HOME="$scratch/data" \
    "$root/usr/bin/padprog" 2>"$scratch/err"; then
    fail "padprog started without a display"
fi
grep -q "no display" "$scratch/err" || fail "padprog without a display said: $(cat "$scratch/err")"
for file in log/KeyCode0.txt log/KeyNum43.txt BMP/1.bmp BMP/Q.gif; do
    [ -e "$scratch/data/padprog/$file" ] || fail "padprog did not prepare $file"
done

desktop-file-validate "$root/usr/share/applications/$app_id.desktop"
appstreamcli validate --no-net "$root/usr/share/metainfo/$app_id.metainfo.xml"
lintian --fail-on error "$deb"
echo "package test: $deb passed"
