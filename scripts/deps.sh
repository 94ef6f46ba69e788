# Installs the Debian packages luxbench needs, only those missing. Sourced by scripts/test and scripts/run.
LUXBENCH_PACKAGES=(cmake ninja-build g++ pkg-config qt6-base-dev libusb-1.0-0-dev libgtest-dev googletest
  libbenchmark-dev xvfb xauth imagemagick umockdev libumockdev-dev clang libclang-rt-14-dev)

luxbench_install_deps() {
  local missing=() p
  for p in "${LUXBENCH_PACKAGES[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
  done
  [ ${#missing[@]} -eq 0 ] && return 0
  echo "installing: ${missing[*]}"
  local sudo=""
  [ "$(id -u)" -ne 0 ] && sudo="sudo -n"
  $sudo env DEBIAN_FRONTEND=noninteractive apt-get update -q
  $sudo env DEBIAN_FRONTEND=noninteractive apt-get install -y -q --no-install-recommends "${missing[@]}"
}
