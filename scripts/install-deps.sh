#!/usr/bin/env bash
# Installs every Debian 12 package needed to build, test and run the client;
# with --fuzz also clang and its sanitizer and fuzzer runtime
# (scripts/fuzz.sh). Safe to run more than once; works as root or through
# sudo.
set -euo pipefail

PACKAGES=(
  build-essential cmake pkg-config ninja-build
  # The compiler cache: a rebuild compiles only what changed.
  ccache
  # LLD: links the many test programs far faster than the default linker.
  lld
  qtbase5-dev qtbase5-dev-tools libqt5sql5-sqlite libqt5svg5-dev
  # The bar databases' reads are bounded in time by SQLite's own handler.
  libsqlite3-dev
  libqt5webkit5-dev qttools5-dev qttools5-dev-tools
  # Qt's own dialogs (colour, file) in the program's language.
  qttranslations5-l10n
  liblua5.2-dev libjsoncpp-dev
  # The X server asked where the program's windows stand (platform/).
  libxcb1-dev
  # The pinyin initials table is generated from the Unihan readings.
  unicode-data libbz2-dev
  # A PNG's compressed texts and colour profile are inflated, only counted,
  # to bound what its decoder will hold.
  zlib1g-dev
  libbenchmark-dev
  # The layering check of the includes (scripts/check-layering.py).
  python3
  # The suite checks that what CTest writes beside the sources stays
  # untracked.
  git
  fonts-wqy-microhei
  xvfb xauth
  # The whole-program checks: a real window under Xvfb, typed into with an
  # X input tool and photographed from outside.
  xdotool x11-apps imagemagick
  # A system tray on the virtual display, for the program's tray icon.
  trayer
  # A window manager on the virtual display, for the frameless window's
  # caption and restore under one; the test asks the display server
  # whether it runs.
  openbox x11-utils
  # Remembered passwords in the desktop keyring (Secret Service); the tests
  # and a headless run.sh start a private session bus with gnome-keyring.
  libsecret-1-dev dbus gnome-keyring
  # Waits for the keyring to own its name on the private bus.
  libglib2.0-bin
  # The tests' GUI probe tells the event loop's waits by GLib's poll.
  libglib2.0-dev
  # The ThreadSanitizer build's shim reads Qt's queued calls.
  qtbase5-private-dev
)
if [ "${1:-}" = "--fuzz" ]; then
  PACKAGES+=(clang libclang-rt-14-dev)
fi

missing=()
for p in "${PACKAGES[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

SUDO=""
[ "$(id -u)" -ne 0 ] && SUDO="sudo"
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -qq
$SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
