# Shared by the scripts. Source it; it sets $root to the top of the repository.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)

say() { printf '%s\n' "$*" >&2; }

# install_packages GROUP...: installs what is missing of those groups of packages.txt.
install_packages() {
    local group package missing=() sudo=()
    for group; do
        while read -r package; do
            [[ $(dpkg-query -W -f '${db:Status-Status}' "$package" 2>/dev/null) == installed ]] || missing+=("$package")
        done < <(awk -v wanted="[$group]" '/^\[/ { inside = ($0 == wanted); next } inside && /^[a-z]/' \
            "$root/scripts/packages.txt")
    done
    ((${#missing[@]})) || return 0
    say "Installing: ${missing[*]}"
    ((EUID == 0)) || sudo=(sudo)
    "${sudo[@]}" apt-get update -qq >&2
    "${sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "${missing[@]}" >&2
}

# quietly COMMAND...: shows the command's output only if it fails.
quietly() {
    local output
    output=$("$@" 2>&1) || { say "$output"; return 1; }
}

# build PRESET [TARGET...]: on a terminal it shows its progress, elsewhere only what went wrong.
build() {
    local preset=$1 command
    shift
    [[ -f $root/build/$preset/build.ninja ]] || quietly cmake -S "$root" --preset "$preset"
    command=(cmake --build "$root/build/$preset" ${1:+--target "$@"})
    if [[ -t 2 ]]; then "${command[@]}" >&2; else quietly "${command[@]}"; fi
}
