# Sourced by the Windows end-to-end run and bench (after `set -euo pipefail`), inside a
# script/wine-session: Xvfb for the window, the console from the zip in the prefix's C: drive,
# the Linux interface emulator on a pseudo-terminal mapped to COM5, and helpers. Expects
# rig_name, windows_build, linux_build and zip, and in rig_programs the further programs the
# run starts (the target wine_rig_programs builds the Linux ones); with rig_com5_link=1, COM5 is
# mapped to the emulator's link rather than its device, so that a plug pulled and put back
# (emulator_pid, kill -USR1) is the same COM5 again. Sets work, console_dir, index (COM5's place
# in the console's sorted port list), wine_run, driver, title and emulator_pid.
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
wine_run=$root/script/wine-run
driver=$windows_build/tests/windows/window_driver.exe
title=DMX-512Lumoset

# A program that is not there fails the run at once, in one line, before anything starts.
missing_program() {
  echo "$rig_name: FAILED: $1 is missing; build it first (script/windows builds everything the runs under Wine start)" >&2
  exit 1
}
for program in "$driver" "$linux_build/tools/dmx-interface-emulator" ${rig_programs[@]+"${rig_programs[@]}"}; do
  [[ -f "$program" && -x "$program" ]] || missing_program "$program"
done
work=$(mktemp -d "${TMPDIR:-/tmp}/lumoset-wine-rig.XXXXXX")
pids=()
cleanup() {
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  wait 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT
fail() {
  echo "$rig_name: FAILED: $*" >&2
  [[ -f "$work/line.log" ]] && sed 's/^/  line: /' "$work/line.log" >&2
  [[ -f "$work/console.out" ]] && sed 's/^/  console: /' "$work/console.out" >&2
  exit 1
}
# Waits (as a watchdog: 60 s at most) until the command succeeds.
wait_until() {
  local tries=0
  type -t "$1" >/dev/null || missing_program "$1"
  until "$@"; do
    ((++tries < 600)) || return 1
    sleep 0.1
  done
}
frames() { tail -n +2 "$work/line.log" | grep -c . || true; }

# Before any Wine program: the first one starts the prefix's desktop process, which keeps the
# display it found (none, without DISPLAY) while the wineserver lives; so first let a server
# of earlier programs end.
"$wine_run" wineserver -w
Xvfb -displayfd 3 -nolisten tcp -screen 0 1280x1024x24 3>"$work/display" 2>/dev/null &
pids+=($!)
wait_until test -s "$work/display" || fail "Xvfb did not start"
export DISPLAY=:$(cat "$work/display")

# A run before this one in the same session (run_wine_tests runs several) leaves its folder.
rm -rf "$WINEPREFIX/drive_c/DMX512Lumoset"
unzip -q "$zip" -d "$WINEPREFIX/drive_c"
console_dir=$WINEPREFIX/drive_c/DMX512Lumoset
[[ ! -e "$console_dir/Config.ini" ]] || fail "the zip holds a Config.ini"

"$linux_build/tools/dmx-interface-emulator" --log --link "$work/com5" >"$work/line.log" &
emulator_pid=$!
pids+=($emulator_pid)
wait_until test -s "$work/line.log" || fail "the emulator gave no device"
pts=$(head -n 1 "$work/line.log")
com5=$pts
[[ "${rig_com5_link:-0}" == 1 ]] && com5=$work/com5
"$wine_run" reg add 'HKLM\Software\Wine\Ports' /v COM5 /d "$com5" /f >/dev/null 2>&1
"$wine_run" wineserver -w
ports=$("$wine_run" reg query 'HKLM\HARDWARE\DEVICEMAP\SERIALCOMM' 2>/dev/null |
  awk '/REG_SZ/ { print $NF }' | tr -d '\r' | sort -f)
index=$(grep -nx COM5 <<<"$ports" | cut -d: -f1) || fail "COM5 is not listed: $ports"
index=$((index - 1))
echo "$rig_name: COM5 = $com5 ($pts), index $index of: $(echo $ports)"


# Config.ini beside the exe selecting COM5 at 9600 baud (电脑串口, 波特率, in GBK), with any
# further lines of the [DMXConnect] section given.
write_config() {
  {
    printf '[Connect]\r\n\xB5\xE7\xC4\xD4\xB4\xAE\xBF\xDA=%d\r\n\xB2\xA8\xCC\xD8\xC2\xCA=4\r\n' "$index"
    if (($# > 0)); then
      printf '[DMXConnect]\r\n'
      printf '%s\r\n' "$@"
    fi
  } >"$console_dir/Config.ini"
}

# The Linux console through the same steps; sets click_x, click_y, down_x, down_y.
run_reference() {
  mkdir -p "$work/linux"
  cp "$console_dir/Config.ini" "$work/linux/Config.ini"
  "$linux_build/tests/windows/windows_reference_run" "$work/linux" "$index" >"$work/reference" ||
    fail "the Linux reference run failed"
  read -r _ click_x click_y < <(grep '^click ' "$work/reference")
  read -r _ down_x down_y < <(grep '^down ' "$work/reference")
}

# Starts the console with only the zip's own DLLs (the folder must be complete), with the
# arguments given; sets console.
launch_console() {
  WINEQT_QPA_PLATFORM=windows LUMOSET_WINE_BARE=1 "$wine_run" "$console_dir/DMX512Lumoset.exe" \
    "$@" >"$work/console.out" 2>&1 &
  console=$!
  pids+=($console)
}
