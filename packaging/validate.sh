#!/bin/sh
# Check the desktop entry and the AppStream metainfo.
#
#   packaging/validate.sh
#
# Exits 1 when a validator reports a problem, and 77 (skipped) when one is not
# installed (Debian: desktop-file-utils, appstream). Works from any directory.
set -u

here=$(cd "$(dirname "$0")" && pwd)
desktop="$here/tessarin.desktop"
metainfo="$here/io.github.tessarin.Tessarin.metainfo.xml"
status=0

for tool in desktop-file-validate appstreamcli; do
    if ! command -v "$tool" >/dev/null 2>&1; then
        echo "validate.sh: $tool not found (Debian: desktop-file-utils, appstream); skipped" >&2
        status=77
    fi
done
[ "$status" -eq 0 ] || exit "$status"

echo "desktop-file-validate $desktop"
if ! desktop-file-validate "$desktop"; then
    echo "validate.sh: $desktop failed" >&2
    status=1
fi

echo "appstreamcli validate --no-net $metainfo"
if ! appstreamcli validate --no-net "$metainfo"; then
    echo "validate.sh: $metainfo failed" >&2
    status=1
fi

exit "$status"
