#!/usr/bin/env bash
# Installs what Talvo Browser needs to build and test on Debian 12; a no-op when all is there.
set -euo pipefail

packages=(
  build-essential cmake ninja-build pkg-config git
  libgtest-dev libgmock-dev libbenchmark-dev
  nlohmann-json3-dev libfmt-dev libsqlite3-dev libssl-dev libcurl4-openssl-dev
  libpsl-dev publicsuffix libicu-dev libzip-dev zlib1g-dev libsecret-1-dev libre2-dev libpcre2-dev ccache
  libexpat1-dev
  qt6-base-dev qt6-declarative-dev qt6-webengine-dev qt6-webchannel-dev qt6-websockets-dev libqt6webenginecore6-bin
  qt6-qpa-plugins libgl-dev fonts-dejavu-core xdg-utils libx11-dev libxss-dev
  xvfb libxtst-dev openbox
  clang-16 libclang-rt-16-dev
)

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done
# Page scripts are tested in a JavaScript engine; any node on PATH will do.
if ! command -v node >/dev/null 2>&1; then missing+=(nodejs); fi

if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi

echo "install-deps: installing ${missing[*]}"
if [ "$(id -u)" -eq 0 ]; then
  sudo=()
elif command -v sudo >/dev/null 2>&1; then
  sudo=(sudo)
else
  echo "install-deps: these packages are missing and there is no sudo: ${missing[*]}" >&2
  exit 1
fi
export DEBIAN_FRONTEND=noninteractive
"${sudo[@]}" apt-get update -qq
"${sudo[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
