# fish completion for korimba-cli

complete -c korimba-cli -f
complete -c korimba-cli -l renumber -d 'Renumber a folder that may already be numbered'
complete -c korimba-cli -l name -x -d 'The added name in front of the number'
complete -c korimba-cli -l digits -x -a '1 2 3 4 5 6 7 8 9 10' -d 'Digits of the number'
complete -c korimba-cli -l start -x -d 'The first number'
complete -c korimba-cli -l sort -x -a 'name size date natural mtime taken' -d 'List order'
complete -c korimba-cli -l descending -d 'Order from the last to the first'
complete -c korimba-cli -l only -x -d 'Rename only files whose names match a glob'
complete -c korimba-cli -l no-companions -d 'Give every file a number of its own'
complete -c korimba-cli -l execute -d 'Rename (or undo) for real'
complete -c korimba-cli -l json -d 'Print one JSON document'
complete -c korimba-cli -l undo -d 'Move the files of the last run back'
complete -c korimba-cli -l history -d 'List the runs recorded for undo'
complete -c korimba-cli -l forget -d 'Drop the newest record of the folder'
complete -c korimba-cli -s h -l help -d 'Show the usage'
complete -c korimba-cli -l version -d 'Show the version'
# FOLDER: folders only.
complete -c korimba-cli -n 'not string match -q -- "-*" (commandline -ct)' -a '(__fish_complete_directories (commandline -ct))'
