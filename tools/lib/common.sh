# Shared by tools/setup, tools/wine-run and ./run. Sourced, not run.

VAT_ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
VAT_CACHE=${VAT_CACHE:-${XDG_CACHE_HOME:-$HOME/.cache}/vat-libraries}
export VAT_DEPS_ROOT=${VAT_DEPS_ROOT:-$VAT_CACHE/deps}
VAT_WINE_HOME=$VAT_CACHE/wine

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
