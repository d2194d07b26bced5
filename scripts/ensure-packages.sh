# Sourced by ./play and ./check: makes sure the Debian packages that building,
# testing and viewing need are installed. As root it installs what is missing
# with apt-get; otherwise it prints the one apt-get line to run and fails.

evoball_packages=(
  cmake ninja-build g++ clang libclang-rt-14-dev libxbyak-dev libhwy-dev
  libgtest-dev libbenchmark-dev libcli11-dev
  freeglut3-dev libglu1-mesa-dev libgl-dev
  libx11-dev xvfb xauth xdotool zlib1g-dev
  gnuplot-nox graphviz
  libosmesa6-dev libfreetype-dev fonts-dejavu-core libavcodec-dev libavformat-dev libswscale-dev libavutil-dev pkg-config
  libopenmpi-dev openmpi-bin
  pybind11-dev python3-dev python3-numpy python3-pytest python3-deap
  emscripten chromium firefox-esr faketime
)
# The page's tests install their node packages with npm, which some builds of
# nodejs bring along and Debian's ships apart.
command -v npm >/dev/null 2>&1 || evoball_packages+=(npm)

ensure_packages() {
  local missing=()
  local package
  for package in "${evoball_packages[@]}"; do
    if ! dpkg-query -W -f='${db:Status-Status}' "$package" 2>/dev/null | grep -qx installed; then
      missing+=("$package")
    fi
  done
  [ ${#missing[@]} -eq 0 ] && return 0
  if [ "$(id -u)" -eq 0 ]; then
    echo "installing: ${missing[*]}" >&2
    export DEBIAN_FRONTEND=noninteractive
    apt-get update -qq && apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null ||
      { echo "error: apt-get could not install: ${missing[*]}" >&2; return 1; }
  else
    echo "missing packages; run: sudo apt-get install -y ${missing[*]}" >&2
    return 1
  fi
}
