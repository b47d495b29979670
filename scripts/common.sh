# Shared by scripts/test and scripts/demo: Debian packages, configure, build.
# shellcheck shell=bash

ZX_TOP=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
ZX_BUILD=${ZX_BUILD:-$ZX_TOP/build}

ZX_PACKAGES=(
    g++ cmake ninja-build pkg-config
    qt6-base-dev qt6-charts-dev libqt6opengl6-dev libqt6sql6-sqlite qt6-qpa-plugins
    libsqlite3-dev libgtest-dev libgmock-dev libbenchmark-dev
    postgresql libpq-dev
    dbus-daemon dbus-bin fonts-dejavu-core
    dpkg-dev help2man lintian desktop-file-utils groff-base
    tshark poppler-utils
)

zx_ensure_packages() {
    local missing=()
    local package
    for package in "${ZX_PACKAGES[@]}"; do
        if ! dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q 'install ok installed'; then
            missing+=("$package")
        fi
    done
    [ ${#missing[@]} -eq 0 ] && return 0
    if [ "$(id -u)" -ne 0 ]; then
        echo "These Debian packages are missing. Install them, then run this script again:" >&2
        echo "  sudo apt-get install --no-install-recommends ${missing[*]}" >&2
        exit 1
    fi
    echo "Installing ${missing[*]}"
    export DEBIAN_FRONTEND=noninteractive
    apt-get update -qq
    apt-get install -y -qq --no-install-recommends "${missing[@]}"
}

zx_build() {
    cmake -S "$ZX_TOP" -B "$ZX_BUILD" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
    cmake --build "$ZX_BUILD" --parallel "$(nproc)"
}

# A private runtime folder, so Qt does not complain about a missing or shared one.
zx_runtime_dir() {
    if [ -z "${XDG_RUNTIME_DIR:-}" ] || [ ! -w "${XDG_RUNTIME_DIR:-/nonexistent}" ]; then
        XDG_RUNTIME_DIR=$(mktemp -d)
        chmod 700 "$XDG_RUNTIME_DIR"
        export XDG_RUNTIME_DIR
    fi
}
