#!/usr/bin/env bash
# Installs the Debian packages the build and tests need; does nothing for those already present.
set -euo pipefail
packages=(
  cmake ninja-build g++ clang libclang-rt-14-dev clang-format ccache mold pkg-config python3
  libgtest-dev libgmock-dev libbenchmark-dev
  libgc-dev libmimalloc-dev libxxhash-dev libicu-dev rapidjson-dev
  liblz4-dev lzma-dev liblzma-dev lz4 libpng-dev libjpeg62-turbo-dev libdw-dev libstb-dev libsndfile1-dev libbullet-dev libbox2d-dev
  libvorbis-dev libmpg123-dev libopenmpt-dev libmp3lame-dev libopenal-dev
  nettle-dev libgmp-dev zlib1g-dev uuid-dev
  libfontconfig-dev libfreetype-dev fonts-dejavu-core libpolyclipping-dev
  libegl-dev libgles-dev libegl-mesa0 libgl1-mesa-dri
  libcurl4-openssl-dev libssl-dev liblzf-dev libsparsehash-dev
)
# One query for every package: a run with nothing to install costs a fraction of a second.
# dpkg-query fails for packages it has never heard of, which on a fresh machine is most of them.
installed=$({ dpkg-query -W -f='${Package} ${Status}\n' "${packages[@]}" 2>/dev/null || true; } |
  awk '/install ok installed/ {print $1}')
missing=()
for p in "${packages[@]}"; do
  grep -qx "$p" <<<"$installed" || missing+=("$p")
done
if ((${#missing[@]})); then
  echo "Installing: ${missing[*]}"
  SUDO=""; [ "$(id -u)" -eq 0 ] || SUDO=sudo
  $SUDO apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
