# Shared by scripts/run and scripts/test: install what is missing, then build.
# Sourced, not run.

MORVIKA_ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
MORVIKA_BUILD=${MORVIKA_BUILD:-$MORVIKA_ROOT/build}

# Everything the build, the program and the tests need on Debian 12.
MORVIKA_PACKAGES=(
  g++ cmake ninja-build pkg-config
  qt6-base-dev qt6-serialport-dev qt6-charts-dev libqt6opengl6-dev qt6-pdf-dev libgl-dev
  qt6-webengine-dev libjs-leaflet qt6-svg-dev qt6-translations-l10n
  libsqlite3-dev libgtest-dev libgmock-dev libbenchmark-dev
  xvfb xauth fonts-dejavu-core clang-format
  gpsbabel
  # The fuzz targets, replayed as tests in every build, read their inputs
  # through clang's FuzzedDataProvider header.
  libclang-common-14-dev
  # The package: CPack's DEB generator asks dpkg-shlibdeps (dpkg-dev) and
  # file for the dependencies; the icon's PNGs are rendered with
  # rsvg-convert; the tests validate the desktop entry and the AppStream
  # metadata and render the manual page with groff.
  dpkg-dev file librsvg2-bin desktop-file-utils appstream groff-base
)

morvika_install() {
  local missing=() p
  for p in "$@"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
  done
  [ ${#missing[@]} -eq 0 ] && return 0
  echo "Installing: ${missing[*]}" >&2
  local sudo=()
  [ "$(id -u)" -ne 0 ] && sudo=(sudo)
  "${sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get update -qq
  "${sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "${missing[@]}"
}

# ccache, where the machine has it, makes a second work tree or a rebuild
# after a branch switch cost seconds instead of the whole build.
MORVIKA_LAUNCHER=()
if command -v ccache >/dev/null; then
  MORVIKA_LAUNCHER=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache -DCMAKE_C_COMPILER_LAUNCHER=ccache)
fi

morvika_configure() {
  morvika_install "${MORVIKA_PACKAGES[@]}"
  cmake -S "$MORVIKA_ROOT" -B "$MORVIKA_BUILD" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    "${MORVIKA_LAUNCHER[@]}" >/dev/null
}

morvika_build() {
  morvika_configure
  cmake --build "$MORVIKA_BUILD" -j "$(nproc)"
  morvika_programs
}

# Sets MORVIKA_APP, MORVIKA_CLI and MORVIKA_DEVSIM to where the build put the
# programs: the build writes programs.sh itself, so no script keeps a path of
# its own that a change of the build could leave behind.
morvika_programs() {
  local list=$MORVIKA_BUILD/programs.sh
  if [ ! -f "$list" ]; then
    echo "$list is missing: configure the build first" >&2
    return 1
  fi
  # shellcheck source=/dev/null
  source "$list"
}
