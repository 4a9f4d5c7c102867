#!/usr/bin/env bash
# Installs everything the build, the program and the test suite need on Debian 12.
# The one list of packages; the README's two commands and CI call this script.
#   install-deps.sh [fuzz]   (fuzz: also clang and libFuzzer, for ./scripts/fuzz)
set -euo pipefail

packages=(
  build-essential cmake ninja-build ccache pkg-config
  qt6-base-dev qt6-base-dev-tools libgl-dev
  # the object's sound or video file
  qt6-multimedia-dev
  # TIFF and WebP pictures
  qt6-image-formats-plugins
  # metric-compatible faces for the report fonts (Arial, Times New Roman, Courier New)
  fonts-liberation2
  libzip-dev libsqlite3-dev libsodium-dev
  # update checks and report-layout downloads (http, https, ftp, ftps)
  libcurl4-openssl-dev
  # the field companion: its web server, the QR code of its address, its HTTPS certificate
  qt6-httpserver-dev libqrencode-dev libssl-dev
  # the phone page tried in a real browser in the tests
  chromium chromium-driver python3-selenium
  # CSV files; spreadsheets written for Excel
  libcsv-dev libxlsxwriter-dev
  # bookmarks, links and metadata added to the PDFs Qt writes; qpdf --check in the tests
  libqpdf-dev qpdf
  libgtest-dev libgmock-dev
  # the check that every C++ file keeps the repository's .clang-format
  clang-format
  # independent DBF readers and writers the interoperability tests compare against
  python3 python3-dbf python3-dbfread libdbd-xbase-perl
  # an independent reader of the spreadsheets the program writes
  python3-openpyxl
  # a real FTP server for the download tests
  python3-pyftpdlib
  # headless runs and screenshots of the desktop program
  xvfb xauth imagemagick
  # reports read back as text in the tests
  poppler-utils
  # the report's OpenDocument copy opened by a word processor in the tests
  libreoffice-writer-nogui
  # the installed desktop files and the Debian package checked in the tests
  desktop-file-utils appstream dpkg-dev
  # the command line's completion, tried as bash runs it
  bash-completion
  # the spell checker's word list
  wamerican
  # the benchmarks' peers
  zip hunspell hunspell-en-us sqlite3 python3-xlsxwriter
)
if [[ ${1:-} == fuzz ]]; then
  packages+=(clang libclang-rt-dev)
fi

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
if ((${#missing[@]})); then
  SUDO=""
  if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
  export DEBIAN_FRONTEND=noninteractive
  $SUDO apt-get update -qq
  $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
