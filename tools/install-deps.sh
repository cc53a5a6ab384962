# Sourced by ./run and ./test: installs the Debian packages the build, the
# program and the tests need, whichever are missing.
tarnscope_packages=(
    cmake ninja-build g++ pkg-config
    qt6-base-dev qt6-qpa-plugins libgl-dev libjpeg-dev fonts-dejavu-core
    libgtest-dev libbenchmark-dev clang-14 libclang-rt-14-dev gpsd-clients gpsd libgps-dev
    xvfb xdotool x11-utils imagemagick
    libgif-dev desktop-file-utils python3 locales
    libtomlplusplus-dev libgeographiclib-dev libnetcdf-dev nlohmann-json3-dev
    libeigen3-dev
    gmt-gshhg-full gmt-gshhg-high gmt-gshhg-low
)

install_missing_packages() {
    local missing=() p
    for p in "${tarnscope_packages[@]}"; do
        dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
    done
    [ ${#missing[@]} -eq 0 ] && return 0
    echo "Installing: ${missing[*]}"
    local sudo=""
    [ "$(id -u)" -eq 0 ] || sudo="sudo"
    $sudo apt-get update -qq
    DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq "${missing[@]}"
}
