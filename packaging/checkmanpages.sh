#!/bin/sh
# Test: every manual page formats with no warning from groff, all warnings
# on. A text line that begins with "." or "'" is read as a request (".csv"
# as the unknown macro "csv") and its words vanish from the page; man-db
# shows such warnings and lintian fails the package on them.
#   checkmanpages.sh GROFF PAGE...
groff=$1
shift
status=0
for page in "$@"; do
    if ! warnings=$(LC_ALL=C.UTF-8 "$groff" -k -t -man -Tutf8 -ww -z "$page" 2>&1); then
        echo "$page: $groff failed${warnings:+: $warnings}"
        status=1
    elif [ -n "$warnings" ]; then
        echo "$page:"
        echo "$warnings"
        status=1
    fi
done
[ "$status" -eq 0 ] && echo "$# manual pages format without a warning"
exit "$status"
