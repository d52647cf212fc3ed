# Shared by tools/setup, tools/wine-run and ./run. Sourced, not run.

VAT_ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
VAT_CACHE=${VAT_CACHE:-${XDG_CACHE_HOME:-$HOME/.cache}/vat-libraries}
export VAT_DEPS_ROOT=${VAT_DEPS_ROOT:-$VAT_CACHE/deps}
VAT_WINE_HOME=$VAT_CACHE/wine
# Each checkout has prefixes of its own, so that test runs of two checkouts
# on one machine never share a Wine server (nor stop each other's).
VAT_WINE_PREFIXES=${VAT_WINE_PREFIXES:-$VAT_WINE_HOME/$(printf '%s' "$VAT_ROOT" | sha256sum | cut -c1-12)}

say() { printf '\033[1m==> %s\033[0m\n' "$*" >&2; }
fail() {
  printf '\033[31merror:\033[0m %s\n' "$*" >&2
  exit 1
}

# Runs as root, or through sudo for a user who has it.
as_root() {
  if [ "$(id -u)" = 0 ]; then
    "$@"
  elif command -v sudo >/dev/null 2>&1; then
    sudo "$@"
  else
    fail "'$*' needs root: run as root or install sudo"
  fi
}

# The Linux tree in which 32-bit Wine runs: the system's where the kernel runs
# 32-bit code, else a private one that starts Wine's loader under qemu-i386.
wine32_tree() {
  if [ -x "$VAT_WINE_HOME/qemu-tree/usr/lib/wine/wine-preloader" ]; then
    echo "$VAT_WINE_HOME/qemu-tree"
  else
    echo ""
  fi
}

# Sets WINE_CMD (an array), WINE_SERVER and WINE_BITS for 32- or 64-bit programs.
wine_commands() {
  WINE_BITS=$1
  local tree=""
  [ "$1" = 32 ] && tree=$(wine32_tree)
  if [ -n "$tree" ]; then
    WINE_CMD=("$tree/usr/lib/wine/wine-preloader" "$tree/usr/lib/wine/wine")
    WINE_SERVER=$tree/usr/lib/wine/wineserver
  elif [ "$1" = 32 ]; then
    WINE_CMD=(/usr/lib/wine/wine)
    WINE_SERVER=/usr/lib/wine/wineserver
  else
    WINE_CMD=(/usr/lib/wine/wine64)
    WINE_SERVER=/usr/lib/wine/wineserver
  fi
}

# The environment of every Wine command for one bitness.
wine_environment() {
  export WINEPREFIX=${VAT_WINE_PREFIX:-$VAT_WINE_PREFIXES/prefix-win$1}
  export WINEARCH=win$1
  export WINEDEBUG=${WINEDEBUG:--all}
  export WINESERVER=$WINE_SERVER
}

# Starts the server and Wine's own services detached from the caller's
# output, so that whoever reads a program's output sees its end when the
# program ends, not when the services leave. persist is -p (until stopped)
# or -pN (N seconds after the last program); a running server means the
# services are up already.
wine_warm_up() {  # persist
  if "$WINE_SERVER" "$1" </dev/null >/dev/null 2>&1; then
    WINEDLLOVERRIDES="mscoree,mshtml=" "${WINE_CMD[@]}" wineboot </dev/null >/dev/null 2>&1 || true
    local starter=$VAT_WINE_HOME/start_desktop$WINE_BITS.exe
    if [ ! -f "$starter" ]; then
      local compiler=i686-w64-mingw32-gcc
      [ "$WINE_BITS" = 64 ] && compiler=x86_64-w64-mingw32-gcc
      mkdir -p "$VAT_WINE_HOME"
      "$compiler" -O2 -o "$starter.tmp" "$VAT_ROOT/tools/wine/start_desktop.c" 2>/dev/null && mv "$starter.tmp" "$starter"
    fi
    [ ! -f "$starter" ] || "${WINE_CMD[@]}" "$starter" </dev/null >/dev/null 2>&1 || true
  fi
}
