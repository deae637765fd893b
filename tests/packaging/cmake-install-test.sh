#!/bin/sh
# cmake --install of a build, into a scratch folder (DESTDIR): the udev rule lands where udev
# reads it for the build's prefix, and the installed padprog command runs.
#   cmake-install-test.sh <build-dir> <prefix> <version>
set -eu
build_dir=$1
prefix=$2
version=$3

fail() {
    echo "cmake install test: $*" >&2
    exit 1
}

case "$prefix" in
    /usr) rules_dir=/usr/lib/udev/rules.d ;;
    /usr/local) rules_dir=/etc/udev/rules.d ;;
    *)
        echo "cmake install test: skipped, udev reads no rules for the prefix $prefix"
        exit 77
        ;;
esac

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
DESTDIR="$scratch" cmake --install "$build_dir" >/dev/null
[ -f "$scratch$rules_dir/70-padprog.rules" ] || fail "no rule in $rules_dir"
answer=$("$scratch$prefix/bin/padprog" --version)
[ "$answer" = "padprog (padprog) $version" ] || fail "padprog --version says: $answer"
echo "cmake install test: the rule is in $rules_dir, padprog runs"
