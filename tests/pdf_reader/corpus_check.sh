#!/usr/bin/env bash
# Loads every PDF file of a folder with the reader and compares its page
# count with pdfinfo's (poppler-utils). A crash, a hang or a differing count
# is reported; the exit status is the number of such files.
#   corpus_check.sh INSPECT_PROGRAM FOLDER
# INSPECT_PROGRAM is the built pdf_reader_inspect (a .exe runs through
# tools/wine-run).
set -uo pipefail
program=$1
folder=$2
runner=()
case $program in *.exe) runner=("$(dirname "$0")/../../tools/wine-run") ;; esac
failures=0
for file in "$folder"/*.pdf; do
  expected=$(timeout 60 pdfinfo "$file" 2>/dev/null | awk '/^Pages:/ {print $2}')
  output=$(timeout 60 "${runner[@]}" "$program" "$file" 2>&1 | tr -d '\r')
  status=$?
  got=$(awk '/^pages/ {print $2}' <<<"$output")
  if [ $status -ne 0 ] || [ "$expected" != "$got" ]; then
    echo "$(basename "$file"): pdfinfo ${expected:-none}, reader ${got:-none} (status $status)"
    failures=$((failures + 1))
  fi
done
echo "$failures files differ"
exit $failures
