#!/bin/bash
# check_completions.sh BUILD_DIR
# Installs the build into a temporary prefix (never into the system) and
# drives the installed completions for korimba-cli in bash, fish and zsh:
# options complete to exactly those that `korimba-cli --help` lists, --sort
# to the columns its usage names, and FOLDER to folders only. A shell that
# is not installed is skipped with the reason.
set -u
build=$1
skip=77
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
prefix=$work/prefix
cmake --install "$build" --prefix "$prefix" >/dev/null || { echo "FAIL: cmake --install"; exit 1; }
cli=$prefix/bin/korimba-cli
export PATH=$prefix/bin:$PATH

help_options=$("$cli" --help | grep -oE -- '^ +--[a-z][a-z0-9-]*' | tr -d ' ' | sort -u)
sort_values=$("$cli" --help | grep -oE -- '--sort [a-z|]+' | head -n1 | cut -d' ' -f2 | tr '|' '\n' | sort -u)
# A place to complete FOLDER in: folders and files that start alike.
mkdir -p "$work/here/album" "$work/here/archive"
touch "$work/here/apple.jpg" "$work/here/about.txt"
folders=$(printf '%s\n' album/ archive/)

status=0 ran=0
expect() { # what shell got expected
    if [[ $3 != "$4" ]]; then
        echo "FAIL: $1: $2"
        diff <(echo "$4") <(echo "$3") | sed -n 's/^</  missing:/p; s/^>/  extra:/p'
        status=1
    fi
}

# bash, through bash-completion's own loader.
bash_completion=/usr/share/bash-completion/bash_completion
if [[ -r $bash_completion ]]; then
    ran=1
    file=$prefix/share/bash-completion/completions/korimba-cli
    bash_complete() { # line
        bash --norc --noprofile -c '
            source "$1" && source "$2" || exit 1
            [[ $(complete -p korimba-cli) == *"-F _korimba_cli"* ]] || exit 1
            line=$3
            COMP_LINE=$line COMP_POINT=${#line}
            read -ra COMP_WORDS <<<"$line"
            [[ $line == *" " ]] && COMP_WORDS+=("")
            COMP_CWORD=$((${#COMP_WORDS[@]} - 1))
            _korimba_cli korimba-cli "${COMP_WORDS[COMP_CWORD]}" "${COMP_WORDS[COMP_CWORD - 1]}"
            printf "%s\n" "${COMPREPLY[@]}"' _ "$bash_completion" "$file" "$1" | sed 's,/$,,' | sort -u
    }
    expect bash "options" "$(bash_complete 'korimba-cli --')" "$help_options"
    expect bash "--sort values" "$(bash_complete 'korimba-cli --sort ')" "$sort_values"
    expect bash "FOLDER" "$(cd "$work/here" && bash_complete 'korimba-cli --json a')" "$(echo "$folders" | sed 's,/$,,')"
else
    echo "SKIP bash: $bash_completion missing (Debian package bash-completion)"
fi

# fish, from the vendor folder it reads under the prefix.
if command -v fish >/dev/null; then
    ran=1
    fish_complete() { # line
        fish --no-config -c "source '$prefix/share/fish/vendor_completions.d/korimba-cli.fish'
            complete -C '$1'" | cut -f1 | sort -u
    }
    expect fish "options" "$(fish_complete 'korimba-cli --' | grep -E -- '^--')" "$help_options"
    expect fish "--sort values" "$(fish_complete 'korimba-cli --sort ')" "$sort_values"
    expect fish "FOLDER" "$(cd "$work/here" && fish_complete 'korimba-cli a')" "$folders"
else
    echo "SKIP fish: not installed (Debian package fish)"
fi

# zsh: the function loads, and names the same options and columns.
if command -v zsh >/dev/null; then
    ran=1
    file=$prefix/share/zsh/vendor-completions/_korimba-cli
    if ! zsh -n "$file"; then
        echo "FAIL: zsh cannot read $file"
        status=1
    fi
    if ! zsh -fc "fpath=('${file%/*}' \$fpath); autoload -Uz _korimba-cli && whence -w _korimba-cli" >/dev/null; then
        echo "FAIL: zsh cannot autoload _korimba-cli"
        status=1
    fi
    # Each option of the _arguments lines: followed by its description ([) or, in a brace list, by }.
    zsh_options=$(grep -oE -- '--[a-z][a-z0-9-]*(=?\[|\})' "$file" | grep -oE -- '--[a-z][a-z0-9-]*' | sort -u)
    expect zsh "options" "$zsh_options" "$help_options"
    expect zsh "--sort values" "$(grep -oE -- '--sort=\[[^]]*\]:[^:]*:\([^)]*\)' "$file" | sed 's/.*(//; s/)//' | tr ' ' '\n' | sort -u)" "$sort_values"
    grep -q "_files -/" "$file" || { echo "FAIL: zsh: FOLDER does not complete folders"; status=1; }
else
    echo "SKIP zsh: not installed (Debian package zsh)"
fi

if [[ $ran == 0 ]]; then
    echo "SKIP: no shell to try the completions in"
    exit $skip
fi
[[ $status == 0 ]] && echo "completions agree with korimba-cli --help:" $help_options
exit $status
