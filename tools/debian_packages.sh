# Sourced by the tool scripts: installs the Debian packages they need where they are missing
# (as root, else through sudo), without the packages those recommend.
#
#   source tools/debian_packages.sh; need_debian_packages gnuplot-nox
need_debian_packages() {
    local missing=() package sudo=()
    for package in "$@"; do
        dpkg -s "$package" >/dev/null 2>&1 || missing+=("$package")
    done
    ((${#missing[@]})) || return 0
    [[ $(id -u) == 0 ]] || sudo=(sudo)
    echo "installing ${missing[*]}" >&2
    "${sudo[@]}" apt-get update -qq
    "${sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "${missing[@]}"
}
