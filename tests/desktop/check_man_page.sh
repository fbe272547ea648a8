#!/bin/bash
# check_man_page.sh PROGRAM PAGE
# The manual page renders without a warning, and the options it describes
# are exactly those that `PROGRAM --help` lists (long options, read from both,
# so that an option added to one and not the other is caught).
set -u
program=$1 page=$2
skip=77

if ! command -v groff >/dev/null; then
    echo "SKIP: groff is not installed (Debian package groff)"
    exit $skip
fi

status=0
warnings=$(LC_ALL=C.UTF-8 groff -ww -man -Tutf8 -z "$page" 2>&1)
if [[ -n $warnings ]]; then
    echo "FAIL: groff warns on $page:"
    echo "$warnings"
    status=1
fi
if command -v man >/dev/null; then
    # What lintian runs.
    warnings=$(LC_ALL=C.UTF-8 MANROFFSEQ='' MANWIDTH=80 \
        man --warnings -E UTF-8 -l -Tutf8 -Z "$page" 2>&1 >/dev/null)
    if [[ -n $warnings ]]; then
        echo "FAIL: man warns on $page:"
        echo "$warnings"
        status=1
    fi
fi

# The page's options: the --words on the tag line of each entry (.TP) of
# its OPTIONS section.
page_options=$(awk '
    /^\.SH / { in_options = ($0 ~ /^\.SH "?OPTIONS"?$/); next }
    in_options && /^\.TP/ { tag = 1; next }
    in_options && tag { print; tag = 0 }
' "$page" | sed 's/\\-/-/g' | grep -oE -- '--[a-z][a-z0-9-]*' | sort -u)
# The help's options: the first --word of each line that starts with one.
help_options=$("$program" --help | grep -oE -- '^ +--[a-z][a-z0-9-]*' | tr -d ' ' | sort -u)

if [[ -z $help_options ]]; then
    echo "FAIL: $program --help lists no options"
    status=1
fi
if [[ $page_options != "$help_options" ]]; then
    echo "FAIL: $page and $program --help list different options"
    diff <(echo "$page_options") <(echo "$help_options") | sed -n 's/^</  only in the page:/p; s/^>/  only in --help:/p'
    status=1
fi
[[ $status == 0 ]] && echo "$page: renders cleanly; options agree with --help:" $help_options
exit $status
