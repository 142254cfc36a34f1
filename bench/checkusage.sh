#!/bin/sh
# Test: a benchmark asked for --help prints its usage and ends with 0, and
# one given an option it does not know says so with its usage and ends
# with 2; neither starts measuring.
#   checkusage.sh BENCHMARK NAME
bench=$1
name=$2
out=$("$bench" --help 2>&1)
status=$?
if [ "$status" -ne 0 ] || ! printf '%s\n' "$out" | head -n 1 | grep -q "^Usage: $name"; then
    echo "$name --help: status $status, printed:"
    printf '%s\n' "$out" | head -n 20
    exit 1
fi
out=$("$bench" --no-such-option 2>&1 >/dev/null)
status=$?
if [ "$status" -ne 2 ] || ! printf '%s\n' "$out" | grep -q "^Usage: $name"; then
    echo "$name --no-such-option: status $status, printed on standard error:"
    printf '%s\n' "$out" | head -n 20
    exit 1
fi
echo "$name: usage on --help (0), refused an unknown option (2)"
