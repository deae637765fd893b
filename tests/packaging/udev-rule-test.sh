#!/bin/sh
# scripts/install-udev-rule where udev does not run (a container, CI): it says so, changes
# nothing and lets scripts/run go on. Where udev runs, it would change the machine: skipped.
#   udev-rule-test.sh <source-dir>
set -eu
source_dir=$1
skipped=77
if [ -S /run/udev/control ]; then
    echo "udev rule test: skipped, udev runs here"
    exit $skipped
fi
before=$(ls /etc/udev/rules.d 2>/dev/null || true)
said=$("$source_dir/scripts/install-udev-rule")
echo "$said"
echo "$said" | grep -q "udev does not run here" || {
    echo "udev rule test: it did not say that udev does not run" >&2
    exit 1
}
[ "$(ls /etc/udev/rules.d 2>/dev/null || true)" = "$before" ] || {
    echo "udev rule test: it changed /etc/udev/rules.d" >&2
    exit 1
}
