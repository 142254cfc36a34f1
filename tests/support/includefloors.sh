#!/bin/bash
# Fails when a folder of src/ includes a folder above it: each folder may
# include only the folders listed for it here (its floor and those below), the
# window's files reach the reader through reader/readersession.h alone, and of
# app/ only the entry makes the main window.
# includefloors.sh SRC_DIR
set -u
src=${1:?usage: includefloors.sh SRC_DIR}
declare -A may=(
    [platform]="platform"
    [cards]="cards platform"
    [files]="files cards platform"
    [settings]="settings cards platform"
    [reader]="reader settings files cards platform"
    [state]="state files cards platform"
    [report]="report reader settings files cards platform"
    [app]="app state report reader settings files cards platform"
    [window]="window app state report reader settings files cards platform"
    [cli]="cli report reader settings files cards platform"
)
faults=0
fault() {
    echo "$1" >&2
    faults=$((faults + 1))
}
for folder in "$src"/*/; do
    name=$(basename "$folder")
    [[ -v may[$name] ]] || { fault "$name/: a folder of no floor; give it one here"; continue; }
    for file in "$folder"*.h "$folder"*.cpp; do
        [ -e "$file" ] || continue
        while IFS= read -r included; do
            target=${included%%/*}
            [ -d "$src/$target" ] || continue
            if [[ " ${may[$name]} " != *" $target "* ]]; then
                case "$name/$(basename "$file") $included" in
                    "app/main.cpp window/mainwindow.h" | "app/windowprogram.cpp window/mainwindow.h") continue ;;
                esac
                fault "$name/$(basename "$file") includes $included, a floor above it"
            elif [[ ( $name == window || $name == app ) && $target == reader && $included != reader/readersession.h ]]; then
                fault "$name/$(basename "$file") includes $included: the window reaches the reader through reader/readersession.h alone"
            fi
        done < <(sed -n 's/^#include "\([a-z]*\/[^"]*\)".*/\1/p' "$file")
    done
done
[ "$faults" -eq 0 ] && echo "every include stands on its floor"
exit $((faults > 0))
