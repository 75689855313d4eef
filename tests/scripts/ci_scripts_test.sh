#!/usr/bin/env bash
# The machine set-up and the CI run, tried against stand-ins that install and build nothing:
# scripts/setup waits, saying so and for a bounded time, while another install holds the package
# manager's lock; .ci/run ends at once, the Linux tests stopped, when an install or the Windows
# build fails.
#
#   tests/scripts/ci_scripts_test.sh <source folder>
set -uo pipefail
source_dir=$(cd "${1:-$(dirname "$0")/../..}" && pwd)
work=$(mktemp -d)
holder=
cleanup() {
  [ -n "$holder" ] && kill "$holder" 2>/dev/null
  [ -s "$work/test.pid" ] && kill "$(cat "$work/test.pid")" 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT
failures=0
fail() {
  echo "FAILED: $*" >&2
  failures=$((failures + 1))
}
# Waits up to `seconds` for `condition` (a command) to hold.
wait_for() {
  local seconds=$1
  shift
  local deadline=$((SECONDS + seconds))
  until "$@"; do
    ((SECONDS < deadline)) || return 1
    sleep 0.1
  done
}

# Stand-ins for the package tools: every package is missing, an install is only written down.
fake_bin=$work/bin
mkdir -p "$fake_bin"
printf '#!/bin/sh\nexit 1\n' >"$fake_bin/dpkg-query"
printf '#!/bin/sh\nexec "$@"\n' >"$fake_bin/sudo"
printf '#!/bin/sh\necho "$*" >>"%s/apt.log"\n' "$work" >"$fake_bin/apt-get"
chmod +x "$fake_bin"/*

lock=$work/lock-frontend
: >"$lock"
# Holds the lock, as another install would, until $work/release appears.
hold_lock() {
  rm -f "$work/release"
  flock -x "$lock" -c "while [ ! -e '$work/release' ]; do sleep 0.1; done" &
  holder=$!
  wait_for 10 bash -c "! flock -n '$lock' true" || fail "the stand-in install did not take the lock"
}
release_lock() {
  touch "$work/release"
  wait "$holder" 2>/dev/null
  holder=
}
run_setup() {
  CORVANTA_PACKAGE_LOCKS=$lock CORVANTA_SETUP_LOCK_WAIT=$1 PATH="$fake_bin:$PATH" \
    bash "$source_dir/scripts/setup" some-package >"$work/setup.out" 2>&1
}

# While another install holds the lock, setup says that it waits and installs nothing; once the
# lock is free it installs, telling apt-get to wait for the lock too.
rm -f "$work/apt.log"
hold_lock
run_setup 60 &
setup=$!
wait_for 10 grep -q "waiting up to 60 s for another install" "$work/setup.out" ||
  fail "setup did not say that it waits for another install: $(cat "$work/setup.out")"
[ -e "$work/apt.log" ] && fail "setup ran apt-get while another install held the lock"
release_lock
wait "$setup" || fail "setup failed after the other install ended: $(cat "$work/setup.out")"
grep -q "DPkg::Lock::Timeout=60 install -y -q --no-install-recommends some-package" \
  "$work/apt.log" 2>/dev/null || fail "setup did not install with a lock wait: $(cat "$work/apt.log")"

# A lock held past the wait: setup gives up, says why, and installs nothing.
rm -f "$work/apt.log"
hold_lock
start=$SECONDS
if run_setup 1; then fail "setup succeeded while another install held the lock"; fi
((SECONDS - start < 10)) || fail "setup waited $((SECONDS - start)) s instead of 1 s"
grep -q "another install still holds $lock" "$work/setup.out" ||
  fail "setup did not say why it gave up: $(cat "$work/setup.out")"
[ -e "$work/apt.log" ] && fail "setup ran apt-get while another install held the lock"
release_lock

# .ci/run in a copy of the tree whose scripts stand in for the real ones: the Linux tests run
# until they are stopped and write down their process id; the Windows part fails or passes as
# each case has it.
ci=$work/tree
mkdir -p "$ci/.ci" "$ci/scripts"
cp "$source_dir/.ci/run" "$ci/.ci/run"
printf '#!/usr/bin/env bash\necho $$ >"%s/test.pid"\nexec sleep "${TEST_SECONDS:-300}"\n' \
  "$work" >"$ci/scripts/test"
cat >"$ci/scripts/test-windows" <<'WINDOWS'
#!/usr/bin/env bash
case ${1:-} in
  --setup-only) exit "${WINDOWS_SETUP_STATUS:-0}" ;;
  --build-only) sleep 0.5; echo "windows: the cross-compiler refused"; exit "${WINDOWS_BUILD_STATUS:-0}" ;;
  *) echo "windows: tests ran" ;;
esac
WINDOWS
chmod +x "$ci/scripts"/*

# case | setup's status | Windows setup's status | Windows build's status | Linux tests' seconds |
# .ci/run's status (0 or non-zero) | text its output has | whether the Linux tests ran
cases=(
  "windows build fails|0|0|1|300|1|windows: the cross-compiler refused|ran"
  "setup fails|1|0|0|300|1|setup refused|not run"
  "windows setup fails|0|1|0|300|1|windows setup refused|not run"
  "everything passes|0|0|0|1|0|windows: tests ran|ran"
)
for entry in "${cases[@]}"; do
  IFS='|' read -r name setup_status windows_setup build_status test_seconds want_status want_text want_tests <<<"$entry"
  printf '#!/usr/bin/env bash\n[ %s = 0 ] || { echo "setup refused" >&2; exit 1; }\n' \
    "$setup_status" >"$ci/scripts/setup"
  chmod +x "$ci/scripts/setup"
  if [ "$windows_setup" != 0 ]; then
    sed -i 's/--setup-only) exit/--setup-only) echo "windows setup refused" >\&2; exit/' \
      "$ci/scripts/test-windows"
  else
    sed -i 's/--setup-only) echo "windows setup refused" >&2; exit/--setup-only) exit/' \
      "$ci/scripts/test-windows"
  fi
  rm -f "$work/test.pid"
  start=$SECONDS
  WINDOWS_SETUP_STATUS=$windows_setup WINDOWS_BUILD_STATUS=$build_status \
    TEST_SECONDS=$test_seconds timeout 60 "$ci/.ci/run" >"$work/ci.out" 2>&1
  status=$?
  took=$((SECONDS - start))
  if [ "$want_status" = 0 ]; then
    ((status == 0)) || fail "$name: .ci/run answered $status: $(cat "$work/ci.out")"
  else
    ((status != 0 && status != 124)) ||
      fail "$name: .ci/run answered $status after $took s: $(cat "$work/ci.out")"
    ((took < 30)) || fail "$name: .ci/run took $took s to end"
  fi
  grep -q "$want_text" "$work/ci.out" || fail "$name: no \"$want_text\" in: $(cat "$work/ci.out")"
  if [ "$want_tests" = ran ]; then
    wait_for 10 test -s "$work/test.pid" || fail "$name: the Linux tests did not run"
    # Stopped with the run, or ended by themselves.
    pid=$(cat "$work/test.pid" 2>/dev/null)
    wait_for 10 bash -c "! kill -0 '$pid' 2>/dev/null" ||
      fail "$name: the Linux tests still run after .ci/run ended"
  elif [ -e "$work/test.pid" ]; then
    fail "$name: the Linux tests ran after a failed install"
  fi
done

((failures == 0)) && echo "all cases passed"
exit $((failures != 0))
