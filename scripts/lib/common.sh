# Shared steps of scripts/run and scripts/test. Source it; it sets ROOT.
set -euo pipefail
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
export NODE_PATH=/usr/share/nodejs

say() { printf '%s\n' "sarn: $*" >&2; }

# Parallel build jobs: one per core, but no more than the memory holds at
# about 1.5 GiB per compiler (the unity batches are large). SARN_JOBS overrides.
build_jobs() {
  if [[ -n "${SARN_JOBS:-}" ]]; then echo "$SARN_JOBS"; return; fi
  local cores mem_kib by_mem
  cores=$(nproc 2>/dev/null || echo 2)
  mem_kib=$(awk '/^MemAvailable:/ {print $2}' /proc/meminfo 2>/dev/null || echo 0)
  by_mem=$((mem_kib / 1572864))
  ((by_mem < 1)) && by_mem=1
  ((cores < by_mem)) && echo "$cores" || echo "$by_mem"
}
JOBS=$(build_jobs)

# Installs the Debian packages of scripts/packages.txt that are missing.
install_packages() {
  local wanted missing=()
  wanted=$(grep -v '^\s*#' "$ROOT/scripts/packages.txt" | grep -v '^\s*$')
  for pkg in $wanted; do
    if ! dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q 'install ok installed'; then
      missing+=("$pkg")
    fi
  done
  if ((${#missing[@]})); then
    say "installing ${missing[*]}"
    local sudo=""
    if [[ $(id -u) -ne 0 ]]; then sudo="sudo"; fi
    $sudo apt-get update -qq
    DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
  fi
  if ! command -v node >/dev/null || ! command -v npm >/dev/null; then
    say "Node.js 20 and npm are needed: install them first (apt-get install nodejs npm)"
    exit 1
  fi
}

# npm ci when node_modules is missing or older than the lock file.
install_npm() {
  cd "$ROOT"
  if [[ ! -f node_modules/.package-lock.json || package-lock.json -nt node_modules/.package-lock.json ]]; then
    say "installing npm packages"
    npm ci --no-audit --no-fund --loglevel=error
  fi
}

build_wasm() {
  say "building the WebAssembly core"
  if [[ ! -f "$ROOT/build/wasm/Makefile" ]]; then
    emcmake cmake -S "$ROOT" -B "$ROOT/build/wasm" -DCMAKE_BUILD_TYPE=Release >/dev/null
  fi
  cmake --build "$ROOT/build/wasm" -j"$JOBS" >/dev/null
}

build_web() {
  say "building the interface"
  (cd "$ROOT" && npm run --silent build >/dev/null)
}

# Release build of the core, its tests, the driver, the host and the benchmarks.
# build/ is always configured with the same options, so scripts/run after
# scripts/test (or the other way round) recompiles nothing; a caller that needs
# only some programs names their targets instead.
build_native() { # [TARGET…]
  say "building the core, the driver and the desktop host"
  cmake -S "$ROOT" -B "$ROOT/build" -DCMAKE_BUILD_TYPE=Release \
    -DSARN_BUILD_HOST=ON -DSARN_BUILD_TESTS=ON -DSARN_BENCH=ON -DSARN_FUZZ=OFF >/dev/null
  local targets=()
  for t in "$@"; do targets+=(--target "$t"); done
  cmake --build "$ROOT/build" -j"$JOBS" "${targets[@]}" >/dev/null
}

build_fuzz() {
  say "building the fuzz targets"
  cmake -S "$ROOT" -B "$ROOT/build/fuzz" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ -DSARN_FUZZ=ON >/dev/null
  cmake --build "$ROOT/build/fuzz" -j"$JOBS" >/dev/null
}

build_all() {
  install_packages
  install_npm
  build_wasm
  build_web
  build_native "$@"
}

# Starts Xvfb on a free display unless one is set; exports DISPLAY.
ensure_display() {
  if [[ -n "${DISPLAY:-}" ]]; then return 0; fi
  local n=99
  while [[ -e /tmp/.X11-unix/X$n || -e /tmp/.X$n-lock ]]; do n=$((n + 1)); done
  Xvfb ":$n" -screen 0 1600x1000x24 -nolisten tcp >/dev/null 2>&1 &
  XVFB_PID=$!
  export DISPLAY=":$n"
  for _ in $(seq 50); do
    [[ -e /tmp/.X11-unix/X$n ]] && return 0
    sleep 0.1
  done
  say "Xvfb did not start"
  return 1
}
