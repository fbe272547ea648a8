#!/bin/bash
# check_service_menu.sh FILE
# The Dolphin service menu: shown on folders, and each of its actions starts
# korimba on the folder. (desktop-file-validate does not know service menus.)
set -u
file=$1
status=0
fail() { echo "FAIL: $*"; status=1; }

# key=value of one [group].
value() { # group key
    awk -v group="[$1]" -v key="$2" '
        /^\[/ { in_group = ($0 == group); next }
        in_group && index($0, key "=") == 1 { print substr($0, length(key) + 2); exit }
    ' "$file"
}

[[ $(value 'Desktop Entry' Type) == Service ]] || fail "Type is not Service"
[[ $(value 'Desktop Entry' MimeType) == "inode/directory;" ]] ||
    fail "MimeType must be exactly inode/directory; (shown on folders only)"
[[ $(value 'Desktop Entry' X-KDE-ServiceTypes) == *KonqPopupMenu/Plugin* ]] ||
    fail "X-KDE-ServiceTypes lacks KonqPopupMenu/Plugin (needed by KDE before 5.85)"
actions=$(value 'Desktop Entry' Actions)
[[ -n $actions ]] || fail "no Actions"
IFS=';' read -ra names <<<"$actions"
for name in "${names[@]}"; do
    [[ -n $name ]] || continue
    group="Desktop Action $name"
    grep -qxF "[$group]" "$file" || { fail "no [$group] for action $name"; continue; }
    [[ -n $(value "$group" Name) ]] || fail "$name has no Name"
    [[ $(value "$group" Exec) =~ ^korimba\ %[fFuU]$ ]] || fail "$name does not run korimba on the folder"
    [[ $(value "$group" Icon) == korimba ]] || fail "$name has not korimba's icon"
done
[[ $(value 'Desktop Action numberWithKorimba' Name) == "Number the files with Korimba" ]] ||
    fail "the action's name is not 'Number the files with Korimba'"
# Every line is a group, a key=value, a comment or empty.
if bad=$(grep -vnE '^(\[[^]]+\]|[A-Za-z0-9-]+(\[[A-Za-z_@]+\])?=.*|#.*|)$' "$file"); then
    fail "lines that are no key=value: $bad"
fi
[[ $status == 0 ]] && echo "$file: a service menu on folders with actions: $actions"
exit $status
