#!/bin/sh
# The installed files agree with the programs: each manual page names every option
# that its program's --help lists, and the desktop entry is valid.
#   install_files_test.sh LUMARIX_MATCH MATCH_PAGE.gz [LUMARIX PAGE.gz DESKTOP_FILE]
set -eu
fail=0
check_page() {
    program=$1 page=$2
    text=$(gzip -dc "$page" | sed 's/\\-/-/g; s/\\f[BRIP]//g')
    for option in $(QT_QPA_PLATFORM=offscreen "$program" --help | grep -oE -- '--[a-z0-9-]+' | sort -u); do
        if ! printf '%s\n' "$text" | grep -q -- "$option"; then
            echo "$(basename "$page") lacks $option" >&2
            fail=1
        fi
    done
}
check_page "$1" "$2"
if [ $# -ge 5 ]; then
    check_page "$3" "$4"
    desktop-file-validate "$5" || fail=1
    grep -qx 'Exec=lumarix %F' "$5" || { echo "the desktop entry does not start lumarix %F" >&2; fail=1; }
fi
exit $fail
