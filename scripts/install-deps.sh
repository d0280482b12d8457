#!/usr/bin/env bash
# Installs every Debian 12 package the build, the tests and the demo need. Idempotent; prints nothing unless
# something fails (then apt's own output).
set -euo pipefail
PKGS=(
  build-essential cmake ninja-build pkg-config python3 git ca-certificates openssl ccache
  qt6-base-dev qt6-base-dev-tools qt6-qpa-plugins libqt6sql6-sqlite libgl-dev qt6-translations-l10n
  libcurl4-openssl-dev libssl-dev libzint-dev libcups2-dev
  libgtest-dev libgmock-dev googletest libbenchmark-dev libcpp-httplib-dev
  xvfb xauth openbox fonts-dejavu-core fonts-dejavu-extra libxcb1-dev
  zbar-tools poppler-utils iproute2 cups
)
missing=()
for p in "${PKGS[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  export DEBIAN_FRONTEND=noninteractive
  log=$(mktemp)
  trap 'rm -f "$log"' EXIT
  if ! { apt-get update -q -o DPkg::Lock::Timeout=600 && apt-get install -y -q -o DPkg::Lock::Timeout=600 --no-install-recommends "${missing[@]}"; } >"$log" 2>&1; then
    cat "$log" >&2
    echo "a instalação dos pacotes falhou: ${missing[*]}" >&2
    exit 1
  fi
fi
