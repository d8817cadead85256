#!/usr/bin/env bash
# Installs the Debian packages that building, running and testing need,
# when any of them is missing. Safe to run again; quiet when all are there.
set -euo pipefail

packages=(
  wine64-tools libwine-dev wine64 wine xvfb xauth catch2 cmake make g++
  libgs-dev liblcms2-dev libjpeg62-turbo-dev
  ghostscript libgs-common imagemagick netpbm libtiff-tools x11-utils
  # linkicc makes the device link of the ICC sheet tests
  liblcms2-utils
  qpdf libimage-exiftool-perl libjpeg-turbo-progs clang libclang-rt-14-dev fonts-wine
  # groff sets the real-job sweep's pages; bash-doc ships PostScript and PDF for it
  groff bash-doc
)

missing=()
for package in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q 'install ok installed' || missing+=("$package")
done
[ ${#missing[@]} -eq 0 ] && exit 0

echo "Installing: ${missing[*]}"
sudo=""
[ "$(id -u)" -ne 0 ] && sudo="sudo"
export DEBIAN_FRONTEND=noninteractive
$sudo apt-get update -q
$sudo apt-get install -y -q --no-install-recommends "${missing[@]}" </dev/null
