# The start of the road that scripts/demo and scripts/pictures share: the
# programs to run, a host of their own, the COM modules registered, and a
# tracker database with an administrator. Sourced by them; $root is the
# repository.

step() { printf '\n==> %s\n' "$*"; }
show() { printf '    $ %s\n' "$*"; "$@" 2>&1 | sed 's/^/    /'; }

# Sets bin and lib and puts bin first in PATH: the installed tree that
# TVMX_PREFIX names, or the build TVMX_BUILD names (build/plain by default).
# The build is made first (installing what the machine lacks) unless
# TVMX_NO_BUILD=1 says to use it as it is.
road_programs() {
  local build="${TVMX_BUILD:-$root/build/plain}"
  if [ -n "${TVMX_PREFIX:-}" ]; then
    # An installed tree (cmake --build <build> --target install) instead of a build.
    step "Using the installed tree in $TVMX_PREFIX"
    bin="$TVMX_PREFIX/bin"
    lib="$TVMX_PREFIX/lib/tvmx"
  elif [ "${TVMX_NO_BUILD:-}" = 1 ]; then
    step "Using the build in $build"
    [ -x "$build/bin/mx" ] || { echo "no programs in $build/bin (TVMX_NO_BUILD=1 builds nothing)" >&2; exit 1; }
    bin="$build/bin"
    lib="$build/lib"
  else
    step "Installing what is missing and building"
    "$root/scripts/setup"
    if [ ! -f "$build/CMakeCache.txt" ]; then
      mkdir -p "$build"
      cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo >"$build.configure.log" 2>&1 ||
        { cat "$build.configure.log"; exit 1; }
    fi
    cmake --build "$build" -j"$(nproc)" >"$build.build.log" 2>&1 || { tail -40 "$build.build.log"; exit 1; }
    echo "    built in $build"
    bin="$build/bin"
    lib="$build/lib"
  fi
  export PATH="$bin:$PATH"
}

# A host of our own unless TVMX_HOST names one, and a scratch folder
# ($work), both removed at exit (TVMX_KEEP_HOST=1 keeps a host of our own).
# $1 names them.
road_host() {
  own_host=""
  if [ -z "${TVMX_HOST:-}" ]; then
    own_host=$(mktemp -d "${TMPDIR:-/tmp}/tvmx-$1-XXXXXX")
    export TVMX_HOST="$own_host/host"
  fi
  work=$(mktemp -d "${TMPDIR:-/tmp}/tvmx-$1-answers-XXXXXX")
  trap road_cleanup EXIT
}

road_cleanup() {
  rm -rf "$work"
  if [ -n "$own_host" ]; then
    if [ "${TVMX_KEEP_HOST:-}" = 1 ]; then echo "host kept in $TVMX_HOST"; else rm -rf "$own_host"; fi
  fi
}

# The COM modules of the integration.
road_register() {
  for module in tvmx_morvex_automation.so libtvmx_tavrel_automation.so TVMXInt.so; do
    show regsvr "$lib/$module"
  done
}

# Tracker database $1 with its administrator (password $2, full name $3),
# logged in.
road_database() {
  show tv mkdb "$1"
  echo "$2" | show tv useradd "$1" admin --admin --fullname "$3"
  echo "$2" | show tv login "$1" admin
}

# Makes one change request per headline; their ids in the array `requests`.
road_requests() {
  requests=()
  local headline id
  for headline in "$@"; do
    id=$(tv create defect "headline=$headline")
    requests+=("$id")
    echo "    created $id: $headline"
  done
}

# Runs a program with its windows and boxes answered by the script on
# standard input and prints what the person would have seen.
road_scripted() {
  local answers="$work/answers.$RANDOM" log="$work/ui.$RANDOM"
  cat >"$answers"
  printf '    $ %s\n' "$*"
  local rc=0
  TVMX_UI_SCRIPT="$answers" TVMX_UI_LOG="$log" "$@" 2>&1 | sed 's/^/    /' || rc=$?
  if [ -s "$log" ]; then
    echo "    what was shown:"
    grep -E '^(window|box|action|closed|    item)' "$log" | sed 's/^/      /'
  fi
  return $rc
}
