#!/usr/bin/env bash
# Installs every Debian 12 package the build, the tests and the demo need. Idempotent and quiet.
set -euo pipefail
PKGS=(
  build-essential cmake ninja-build pkg-config python3 git ca-certificates openssl
  qt6-base-dev qt6-base-dev-tools libqt6sql6-sqlite libgl-dev
  libcurl4-openssl-dev libssl-dev libzint-dev libcups2-dev
  libgtest-dev libgmock-dev googletest libbenchmark-dev libcpp-httplib-dev
  xvfb xauth fonts-dejavu-core
)
missing=()
for p in "${PKGS[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -qq >/dev/null
  apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
fi
