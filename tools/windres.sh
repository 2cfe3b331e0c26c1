#!/usr/bin/env bash
# The build's rule for a resource script (.rc): windres's work without a path in a shell.
#   windres.sh CC WINDRES [-D DEFINE | -U NAME | -I FOLDER | WINDRES OPTION]... SOURCE OBJECT
# windres runs its preprocessor through a shell (popen), with the script's path and each -I folder
# in that command line, escaping only blanks and parentheses in the folders: a $, a quote or a
# backquote in them is expanded or lost. (Its --use-temp-file mode splits that line without a
# shell, and then breaks on blanks in a folder and on double quotes.) So the compiler CC
# preprocesses the script here, run without a shell, and windres reads the result on its
# standard input: its own preprocessor's command line is then "... -E -xc -DRC_INVOKED -". It
# runs in the script's folder, where it finds the files that the script names (icons,
# manifests), as it does by the script's own path. -D, -U and -I go to the preprocessor.
set -euo pipefail
cc=$1 windres=$2
shift 2
cpp=() options=()
while [ $# -gt 2 ]; do
    case $1 in
        -D|-U|-I) cpp+=("$1" "$2"); shift 2 ;;
        -D*|-U*|-I*) cpp+=("$1"); shift ;;
        *) options+=("$1"); shift ;;
    esac
done
source=$1 object=$2
[ "${source#/}" = "$source" ] && source=$PWD/$source
[ "${object#/}" = "$object" ] && object=$PWD/$object
cd -- "${source%/*}"
"$cc" -E -xc -DRC_INVOKED "${cpp[@]}" "$source" \
    | "$windres" "${options[@]}" -O coff -o "$object"
