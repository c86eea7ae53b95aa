#!/bin/sh
# Starts the 64-bit engine in protocol mode, building it first where anything it is built from
# changed since its last build; arguments are passed on (BENCH). Standard output is the
# protocol's alone: an install or a build writes to standard error and build/run/build.log.
# POSIX sh (dash), not bash, which takes longer to start: where the engine is up to date, a
# start costs the shell's own start and a few stat calls, so that a tournament manager's limit
# for a start is spent on the engine's.
set -eu
case $0 in
  */*) cd "${0%/*}/.." ;;
  *) cd .. ;;
esac

engine=build/run/engine64
# Written by each successful build, with the time that build started: a file edited while it
# ran is newer, so the next start builds again.
stamp=build/run/built

# Judged by modification times, as make judges. The sources lie one folder deep, as
# CMakeLists.txt globs them; a folder's own time changes when a file in it is added, removed or
# renamed. This script is an input too: it holds the build's settings.
up_to_date() {
  [ -x $engine ] && [ -e $stamp ] || return 1
  for input in CMakeLists.txt scripts/run.sh platform board search frontend \
               platform/* board/* search/* frontend/*; do
    [ "$input" -nt $stamp ] && return 1
  done
  return 0
}

# The lock's descriptor stays behind: the engine must not hold other starts' builds back.
start_engine() { exec $engine "$@" 9>&-; }

up_to_date && start_engine "$@"

# A manager that reads standard error as replies would take a progress line for one: progress
# goes to a terminal only.
note() {
  [ -t 2 ] || return 0
  echo "${0##*/}: $*" >&2
}

# One build at a time. A manager's SIGTERM reaches this script alone, so a start killed while it
# builds leaves its build running: the build's processes inherit the lock and hold it until they
# end, and the next start waits for them instead of building beside them. The waiting flock gets
# no descriptor of ours but the lock, as it outlives a start that is killed while it waits.
mkdir -p build/run
exec 9>build/run/lock
if ! flock -n 9; then
  note "waiting for another start's build of engine64"
  flock 9 </dev/null >/dev/null 2>&1 || { echo "${0##*/}: cannot lock build/run/lock" >&2; exit 1; }
fi
# Another start may have built it while this one waited.
up_to_date && start_engine "$@"

# The install step is the one test.sh uses, written for bash.
bash -c '. scripts/packages.sh
  mapfile -t missing < <(missing_build_packages)
  install_packages "${missing[@]}"' "$0" </dev/null >&2

log=build/run/build.log
note "building engine64 (its output goes to $log)"
# A subshell, so that the stamp is written also by a build whose start was killed.
# Not `if ! ( ... ) >"$log"`: the shell negates no status when the redirection itself fails.
( touch $stamp.next &&
  cmake -S . -B build/run -DCMAKE_BUILD_TYPE=Release -DENGINE_TESTS=OFF -DENGINE_OUTPUT_NAME=engine64 &&
  cmake --build build/run -j "$(nproc)" &&
  mv $stamp.next $stamp ) </dev/null >"$log" 2>&1 || {
  cat "$log" >&2 || true
  echo "${0##*/}: the build failed; its output is above and in $log" >&2
  exit 1
}
start_engine "$@"
