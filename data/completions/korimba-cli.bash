# bash completion for korimba-cli                          -*- shell-script -*-

_korimba_cli()
{
    local cur prev words cword split
    _init_completion -s || return

    case $prev in
        --sort)
            COMPREPLY=($(compgen -W 'name size date natural mtime taken' -- "$cur"))
            return
            ;;
        --digits)
            COMPREPLY=($(compgen -W '1 2 3 4 5 6 7 8 9 10' -- "$cur"))
            return
            ;;
        --name | --only | --start)
            return
            ;;
    esac
    $split && return

    if [[ $cur == -* ]]; then
        COMPREPLY=($(compgen -W '--renumber --name --digits --start --sort
            --descending --only --no-companions --execute --json --undo --history
            --forget --help --version' -- "$cur"))
        return
    fi
    # FOLDER: folders only.
    _filedir -d
} &&
    complete -F _korimba_cli korimba-cli

# ex: filetype=sh
