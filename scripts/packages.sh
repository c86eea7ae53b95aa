# Sourced by run.sh and test.sh: which Debian packages a build lacks, and their install, as root
# or through sudo. Everything here writes to standard error and reads nothing from standard
# input, which both belong to the engine when run.sh is a tournament manager's engine command.

# What building engine64 needs and this machine lacks, one package a line.
missing_build_packages() {
  command -v cmake >/dev/null || echo cmake
  command -v make >/dev/null || echo make
  command -v g++ >/dev/null || echo g++
}

is_root() { [ "$(id -u)" -eq 0 ]; }

# Runs a command as root: directly when we are root, through sudo otherwise.
as_root() {
  if is_root; then "$@"; else sudo "$@"; fi
}

# Whether as_root can work here; without it, a script stops with the command a root user runs.
can_act_as_root() { is_root || command -v sudo >/dev/null; }

apt_updated=
# Installs the named packages. A package of the i386 architecture (name:i386) first adds that
# architecture to dpkg's list.
install_packages() {
  [ $# -gt 0 ] || return 0
  local add_i386= package
  for package in "$@"; do
    case $package in
      *:i386) dpkg --print-foreign-architectures | grep -qx i386 || add_i386=1 ;;
    esac
  done
  local install=(apt-get install -y --no-install-recommends "$@")
  if ! can_act_as_root; then
    local steps="apt-get update && ${install[*]}"
    [ -z "$add_i386" ] || steps="dpkg --add-architecture i386 && $steps"
    echo "${0##*/}: missing packages: $*; as root, install them with: $steps" >&2
    exit 1
  fi
  echo "${0##*/}: installing $*" >&2
  if [ -n "$add_i386" ]; then
    as_root dpkg --add-architecture i386 </dev/null
    apt_updated=
  fi
  [ -n "$apt_updated" ] || { as_root apt-get update -qq </dev/null >&2; apt_updated=1; }
  as_root env DEBIAN_FRONTEND=noninteractive "${install[@]}" -qq </dev/null >/dev/null
}
