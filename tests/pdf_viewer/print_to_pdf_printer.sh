#!/usr/bin/env bash
# Prints through Wine to a real PDF printer and checks the printed pages:
#   print_to_pdf_printer.sh SOURCE_PDF COMMAND [ARGS...]
# COMMAND runs the test program that prints SOURCE_PDF.
# A print server of its own, on a private socket, holds one CUPS-PDF queue;
# Wine takes it as its default printer. The printed PDF and the source
# file are both rasterised with pdftoppm and compared page by page.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
source_pdf=$1
shift

work=$(mktemp -d)
cupsd_pid=""
cleanup() {
  if [ -n "$cupsd_pid" ]; then
    kill "$cupsd_pid" 2>/dev/null || true
    wait "$cupsd_pid" 2>/dev/null || true
  fi
  rm -rf "$work" || true
}
trap cleanup EXIT

ppd=/usr/share/ppd/cups-pdf/CUPS-PDF_opt.ppd
[ -f "$ppd" ] || { echo "no CUPS-PDF driver (package printer-driver-cups-pdf)"; exit 1; }
# The PDF backend runs only for a server started by root, and writes into
# the job owner's ~/PDF (its own configuration, /etc/cups/cups-pdf.conf).
[ "$(id -u)" = 0 ] || { echo "the CUPS-PDF backend needs a print server run by root"; exit 1; }

# The server's filters run as an unprivileged user and read the spool.
chmod 755 "$work"
mkdir -p "$work"/{etc/ppd,spool/tmp,state,cache,log}
cat >"$work/etc/cupsd.conf" <<CONF
Listen $work/cups.sock
LogLevel warn
<Location />
  Order allow,deny
  Allow all
</Location>
CONF
cat >"$work/etc/cups-files.conf" <<CONF
ServerRoot $work/etc
RequestRoot $work/spool
TempDir $work/spool/tmp
StateDir $work/state
CacheDir $work/cache
ErrorLog $work/log/error_log
AccessLog $work/log/access_log
PageLog $work/log/page_log
SystemGroup root
CONF
cupsd -f -c "$work/etc/cupsd.conf" -s "$work/etc/cups-files.conf" &
cupsd_pid=$!
export CUPS_SERVER=$work/cups.sock
for _ in $(seq 100); do
  [ -S "$CUPS_SERVER" ] && break
  sleep 0.1
done
queue=PagewickTest
# The only printer there is, so Wine makes it its default.
lpadmin -p "$queue" -v cups-pdf:/ -E -P "$ppd" 2>/dev/null

out_dir=$HOME/PDF
mkdir -p "$out_dir"
before=$(ls "$out_dir")
export VAT_PRINTER_REPORT=$work/printer.json
"$@"

# The server is new, so the first completed job is ours.
for _ in $(seq 600); do
  [ -n "$(lpstat -W completed -o "$queue" 2>/dev/null)" ] && break
  sleep 0.1
done
printed=""
for f in "$out_dir"/*.pdf; do
  [ -e "$f" ] || continue
  grep -qxF "$(basename "$f")" <<<"$before" || printed=$f
done
[ -n "$printed" ] || { echo "nothing was printed"; cat "$work/log/error_log" 2>/dev/null; exit 1; }
mv "$printed" "$work/printed.pdf"

# Debian's Python modules need Debian's Python.
/usr/bin/python3 "$here/compare_printed.py" "$work/printer.json" "$source_pdf" "$work/printed.pdf" "$work"
