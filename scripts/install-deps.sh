#!/usr/bin/env bash
# Installs the Debian packages Korvel and Resivo need, only those still missing.
set -euo pipefail
packages=(qt6-base-dev libqt6opengl6-dev qt6-charts-dev libsqlite3-dev sqlite3 libminizip-dev zlib1g-dev
  libjpeg-dev libgsf-1-dev libsodium-dev libgtest-dev libbenchmark-dev cmake ninja-build
  pkg-config g++ xvfb xauth fonts-noto-cjk ccache unicode-data poppler-utils qt6-translations-l10n)
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0
sudo=""
[ "$(id -u)" -eq 0 ] || sudo="sudo"
$sudo apt-get update -qq
DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
