#!/usr/bin/env bash
# Every reading of `velmora-cli metric all --json` side by side with the same fact from a source of
# its own (/proc, lscpu, free -b, df -B1, lsblk, ip -j, systemd-detect-virt, lspci, lsusb), and the
# findings a healthy machine must not get. Exits 1 on a mismatch beyond rounding (and beyond what
# changes between two reads on a busy machine), 77 when a required tool is missing.
# Usage: compare-facts.sh [path/to/velmora-cli]   (from anywhere; default build/cli/velmora-cli)
set -uo pipefail
cd "$(dirname "$0")/../.."
cli="${1:-${VELMORA_BUILD_DIR:-build}/cli/velmora-cli}"
for tool in jq awk; do
    command -v "$tool" >/dev/null || { echo "compare-facts: $tool is not installed" >&2; exit 77; }
done
[ -x "$cli" ] || { echo "compare-facts: no $cli (build velmora-cli first)" >&2; exit 77; }

has() { command -v "$1" >/dev/null 2>&1; }
loads_before=$(cut -d' ' -f1,2 /proc/loadavg)
procs_before=$(ls -d /proc/[0-9]* 2>/dev/null | wc -l)
json=$("$cli" metric all --json) || { echo "compare-facts: velmora-cli metric all failed" >&2; exit 1; }
loads_after=$(cut -d' ' -f1,2 /proc/loadavg)
procs_after=$(ls -d /proc/[0-9]* 2>/dev/null | wc -l)

failures=0
row() { printf '%-5s %-34s %-34s %s\n' "$1" "$2" "$3" "$4"; }
# check NAME OURS THEIRS VERDICT(0 = agrees)
check() {
    if [ "$4" -eq 0 ]; then row ok "$1" "$2" "$3"; else row FAIL "$1" "$2" "$3"; failures=$((failures + 1)); fi
}
skip() { row skip "$1" "$2" "($3)"; }
# One jq run flattens the readings to "type<TAB>key<TAB>value" lines (fields as "=currentValue",
# "=status", "=findings"); on a busy machine a jq start costs more than the whole CLI run.
flat=$(jq -r '.[] | .type as $t | ((.additionalDetails | to_entries[] | [$t, .key, .value]),
    [$t, "=currentValue", .currentValue], [$t, "=status", .status],
    [$t, "=findings", ([.diagnostics[].title] | join("; "))]) | @tsv' <<<"$json")
pair() { awk -F'\t' -v t="$1" -v k="$2" '$1 == t && $2 == k { print $3; exit }' <<<"$flat"; }
field() { pair "$1" "=$2"; }
findings() { pair "$1" "=findings"; }
# "23.54 GB" → bytes
bytes() { awk -v s="$1" 'BEGIN { split(s, p, " "); m = 1; if (p[2] == "KB") m = 1024; else if (p[2] == "MB") m = 1048576; else if (p[2] == "GB") m = 1073741824; printf "%.0f", p[1] * m }'; }
near() { awk -v a="$1" -v b="$2" -v t="$3" 'BEGIN { d = a - b; if (d < 0) d = -d; exit !(a != "" && d <= t) }'; }
within() { awk -v v="$1" -v lo="$2" -v hi="$3" 'BEGIN { exit !(v != "" && v >= lo && v <= hi) }'; }
same() { [ "$1" = "$2" ]; }
lacks() { ! grep -qF "$2" <<<"$1"; }
verdict() { if "$@"; then echo 0; else echo 1; fi; }
gib=1073741824

echo "Reading                                  velmora-cli                        independent source"

# ---- CPU Usage -----------------------------------------------------------------------------
online=$(lscpu -p=CPU --online 2>/dev/null | grep -vc '^#')
check "CPU Cores" "$(pair 'CPU Usage' 'CPU Cores')" "lscpu online: $online" "$(verdict same "$(pair 'CPU Usage' 'CPU Cores')" "$online")"
for i in 1 2; do
    key=$([ $i = 1 ] && echo "Load Average (1m)" || echo "Load (5m avg)")
    a=$(cut -d' ' -f$i <<<"$loads_before"); b=$(cut -d' ' -f$i <<<"$loads_after")
    lo=$(awk -v a="$a" -v b="$b" 'BEGIN { print (a < b ? a : b) - 0.01 }'); hi=$(awk -v a="$a" -v b="$b" 'BEGIN { print (a > b ? a : b) + 0.01 }')
    ours=$(pair 'CPU Usage' "$key")
    check "$key" "$ours" "/proc/loadavg: $a … $b" "$(verdict within "$ours" "$lo" "$hi")"
done
ours=$(pair 'CPU Usage' 'Active Processes')
tol=$(( procs_after / 10 > 10 ? procs_after / 10 : 10 ))
check "Active Processes" "$ours" "/proc: $procs_before … $procs_after" "$(verdict within "$ours" $(( (procs_before < procs_after ? procs_before : procs_after) - tol )) $(( (procs_before > procs_after ? procs_before : procs_after) + tol )))"
up=$(awk '{ printf "%d", $1 / 60 }' /proc/uptime)
ours=$(pair 'CPU Usage' 'Uptime')
minutes=$(awk -v s="$ours" 'BEGIN { if (s ~ /h /) { split(s, p, "h "); print p[1] * 60 + p[2] + 0 } else print s + 0 }')
check "Uptime" "$ours" "/proc/uptime: $up min" "$(verdict near "$minutes" "$up" 2)"
pretty=$( (. /etc/os-release 2>/dev/null && echo "${PRETTY_NAME:-}") )
ours=$(pair 'CPU Usage' 'OS')
check "OS" "$ours" "$pretty, $(uname -r)" "$(verdict eval 'grep -qF -- "$pretty" <<<"$ours" && grep -qF -- "$(uname -r)" <<<"$ours"')"

# ---- Memory Usage --------------------------------------------------------------------------
read -r _ mem_total mem_used _ <<<"$(free -b | awk '/^Mem:/')"
read -r _ swap_total swap_used _ <<<"$(free -b | awk '/^Swap:/')"
ours=$(pair 'Memory Usage' 'Total RAM')
check "Total RAM" "$ours" "free -b: $mem_total" "$(verdict near "$(bytes "$ours")" "$mem_total" $((gib / 100)))"
ours=$(pair 'Memory Usage' 'Used')
# Other processes (a parallel build, other tests) allocate meanwhile: 10 % of the total. Counting
# the page cache as used, as before, was off by several times that.
check "Memory Used" "$ours" "free -b: $mem_used" "$(verdict near "$(bytes "$ours")" "$mem_used" $((mem_total / 10)))"
ours=$(pair 'Memory Usage' 'Usage %')
theirs=$(awk -v u="$mem_used" -v t="$mem_total" 'BEGIN { printf "%.1f", 100 * u / t }')
check "Memory Usage %" "$ours" "free -b: $theirs%" "$(verdict near "${ours%\%}" "$theirs" 10)"
ours=$(pair 'Memory Usage' 'Swap Used (MB)')
theirs=$(awk -v u="$swap_used" 'BEGIN { printf "%.2f", u / 1048576 }')
check "Swap Used (MB)" "$ours" "free -b: $theirs MB" "$(verdict near "${ours% MB}" "$theirs" "$(awk -v t="$swap_total" 'BEGIN { print t / 1048576 / 100 + 1 }')")"

# ---- Disk I/O (the home folder's file system) ------------------------------------------------
read -r d_size d_used d_avail d_pcent <<<"$(df -B1 --output=size,used,avail,pcent "$HOME" | tail -1)"
slack=$((d_size / 50)) # files written meanwhile by other processes
ours=$(pair 'Disk I/O' 'Total')
check "Disk Total" "$ours" "df -B1: $d_size" "$(verdict near "$(bytes "$ours")" "$d_size" $((gib / 100)))"
ours=$(pair 'Disk I/O' 'Used')
check "Disk Used" "$ours" "df -B1: $d_used" "$(verdict near "$(bytes "$ours")" "$d_used" "$slack")"
ours=$(pair 'Disk I/O' 'Free')
check "Disk Free" "$ours" "df -B1: $d_avail" "$(verdict near "$(bytes "$ours")" "$d_avail" "$slack")"
ours=$(pair 'Disk I/O' 'Used %')
theirs=$(awk -v u="$d_used" -v a="$d_avail" 'BEGIN { printf "%.1f", 100 * u / (u + a) }')
check "Disk Used %" "$ours" "df: $d_pcent ($theirs%)" "$(verdict near "${ours%\%}" "$theirs" 1)"
# The file system that holds the home folder, as findmnt names it (-T: the mount of a path).
ours=$(pair 'Disk I/O' 'File System')
theirs=$(findmnt -n -o FSTYPE -T "$HOME" | tail -1 || true)
if [ -n "$theirs" ]; then check "Disk File System" "$ours" "findmnt -T ~: $theirs" "$(verdict same "$ours" "$theirs")"
else skip "Disk File System" "$ours" "no mount holds the home folder here"; fi
ours=$(pair 'Disk I/O' 'Device')
theirs=$(findmnt -n -o SOURCE -T "$HOME" | tail -1 || true)
if [ -n "$theirs" ]; then check "Disk Device" "$ours" "findmnt -T ~: $theirs" "$(verdict same "$ours" "$theirs")"
else skip "Disk Device" "$ours" "no mount holds the home folder here"; fi

# ---- CPU Model -----------------------------------------------------------------------------
lscpu_out=$(lscpu 2>/dev/null)
lscpu_field() { awk -F: -v k="$1" '$1 == k { sub(/^[ \t]+/, "", $2); print $2; exit }' <<<"$lscpu_out"; }
ours=$(pair 'CPU Model' 'Brand'); theirs=$(lscpu_field "Model name")
# Arm kernels have no "model name"; lscpu then names the core type and the adapter the board.
if [ -n "$theirs" ] && grep -q '^model name' /proc/cpuinfo; then check "CPU Brand" "$ours" "lscpu: $theirs" "$(verdict same "$ours" "$theirs")"; else skip "CPU Brand" "$ours" "lscpu has no model name"; fi
ours=$(pair 'CPU Model' 'Physical Cores')
theirs=$(lscpu -p=CORE,SOCKET --online 2>/dev/null | grep -v '^#' | sort -u | wc -l)
check "Physical Cores" "$ours" "lscpu: $theirs" "$(verdict same "$ours" "$theirs")"
ours=$(pair 'CPU Model' 'Logical Cores (incl. HT)')
check "Logical Cores" "$ours" "lscpu: $online" "$(verdict same "$ours" "$online")"
ours=$(pair 'CPU Model' 'Architecture'); vendor=$(lscpu_field "Vendor ID")
case "$vendor" in AuthenticAMD) want=AMD ;; GenuineIntel) want=Intel ;; HygonGenuine) want=Hygon ;; *) want="$vendor" ;; esac
check "Architecture" "$ours" "uname -m: $(uname -m), lscpu: $vendor" \
    "$(verdict eval '[[ "$ours" == "$(uname -m)"* ]] && { [ -z "$want" ] || grep -qiF -- "($want)" <<<"$ours"; }')"
ours=$(pair 'CPU Model' 'Base Frequency')
cpufreq=/sys/devices/system/cpu/cpu0/cpufreq
if [ -r $cpufreq/base_frequency ]; then theirs=$(awk '{ printf "%.2f", $1 / 1e6 }' $cpufreq/base_frequency); src="cpufreq base_frequency"
elif [ -n "$(lscpu_field 'CPU max MHz')" ]; then theirs=$(awk -v m="$(lscpu_field 'CPU max MHz')" 'BEGIN { printf "%.2f", m / 1000 }'); src="lscpu max MHz"
else theirs=$(awk -F: '/^cpu MHz/ { printf "%.2f", $2 / 1000; exit }' /proc/cpuinfo); src="/proc/cpuinfo cpu MHz"; fi
if [ -n "$theirs" ]; then check "Base Frequency" "$ours" "$src: $theirs GHz" "$(verdict near "${ours% GHz}" "$theirs" 0.011)"
else check "Base Frequency" "$ours" "no source: N/A" "$(verdict same "$ours" "N/A")"; fi
for level in 2 3; do
    ours=$(pair 'CPU Model' "L$level Cache")
    size=$(lscpu -B -C=LEVEL,ONE-SIZE,TYPE 2>/dev/null | awk -v l="$level" '$1 == l && $3 != "Instruction" { print $2; exit }')
    src="lscpu -C"
    if [ -z "$size" ] && [ "$level" = 2 ] && grep -qE '^vendor_id\s*: (AuthenticAMD|HygonGenuine)' /proc/cpuinfo; then
        size=$(awk -F: '/^cache size/ { print $2 * 1024; exit }' /proc/cpuinfo); src="/proc/cpuinfo cache size (AMD: L2)"
    fi
    if [ -n "$size" ]; then
        theirs=$(awk -v b="$size" 'BEGIN { printf "%.1f", b / 1048576 }')
        check "L$level Cache" "$ours" "$src: $theirs MB" "$(verdict near "${ours% MB}" "$theirs" 0.051)"
    else
        check "L$level Cache" "$ours" "no source: N/A" "$(verdict same "$ours" "N/A")"
    fi
done

# ---- Network -------------------------------------------------------------------------------
if has ip; then
    theirs=$(ip -j -4 addr | jq '[.[].addr_info[]? | select(.family == "inet" and (.local | startswith("127.") | not))] | length')
    ours=$(pair 'Network' 'Interface Count'); [ "$(field 'Network' currentValue)" = "No connection" ] && ours=0
    check "Interface Count" "$ours" "ip -j -4 addr: $theirs" "$(verdict same "$ours" "$theirs")"
    theirs=$(ip -j -4 route show default | jq -r '[.[] | .gateway // empty][0] // "N/A"')
    ours=$(pair 'Network' 'Default Gateway')
    [ "$(field 'Network' currentValue)" = "No connection" ] || check "Default Gateway" "$ours" "ip route: $theirs" "$(verdict same "$ours" "$theirs")"
fi

# ---- Temperature ---------------------------------------------------------------------------
zones=$(cat /sys/class/thermal/thermal_zone*/temp 2>/dev/null | grep -c '^-\?[0-9]')
ours=$(field 'Temperature' currentValue)
if [ "$zones" -eq 0 ]; then
    check "Thermal State" "$ours ($(field 'Temperature' status))" "no thermal zone: unknown, neutral" \
        "$(verdict eval '[ "$ours" = Unknown ] && [ "$(field Temperature status)" != poor ] && [ -z "$(findings Temperature)" ]')"
else
    skip "Thermal State" "$ours" "$zones zone(s); trip points not compared"
fi

# ---- GPU Info and Display ------------------------------------------------------------------
cards=$(ls -d /sys/class/drm/card[0-9]* 2>/dev/null | grep -c 'card[0-9]*$')
pci_display=$(has lspci && lspci -n 2>/dev/null | awk '$2 ~ /^03/' | wc -l || echo 0)
ours=$(field 'GPU Info' currentValue)
if [ "$cards" -eq 0 ] && [ "$pci_display" -eq 0 ]; then
    check "GPU" "$ours" "no DRM card, lspci: 0 display" \
        "$(verdict eval '[ "$ours" = "No display adapter" ] && [ -z "$(findings "GPU Info")" ]')"
else
    ours=$(pair 'GPU Info' 'GPU Count')
    check "GPU Count" "$ours" "lspci display: $pci_display, DRM cards: $cards" "$(verdict eval '[ "${ours:-0}" -ge "$pci_display" ]')"
fi
connected=$(cat /sys/class/drm/card*-*/status 2>/dev/null | grep -cx connected)
if [ "$connected" -eq 0 ]; then
    check "Displays" "$(field 'Display' currentValue)" "no connected connector" \
        "$(verdict eval '[ "$(field Display currentValue)" = "No display connected" ] && [ -z "$(findings Display)" ]')"
else
    check "Connected Displays" "$(pair 'Display' 'Connected Displays')" "DRM connectors: $connected" \
        "$(verdict same "$(pair 'Display' 'Connected Displays')" "$connected")"
fi

# ---- Storage Type --------------------------------------------------------------------------
source=$(findmnt -n -o SOURCE / | tail -1)
disk=""
if [ -b "$source" ]; then
    disk=$(lsblk -no PKNAME "$source" 2>/dev/null | head -1)
    [ -n "$disk" ] || disk=$(lsblk -dno NAME "$source" 2>/dev/null | head -1)
fi
medium=$(pair 'Storage Type' 'Drive Type'); storage_findings=$(findings 'Storage Type')
if [ -n "$disk" ]; then
    rota=$(lsblk -dno ROTA "/dev/$disk" | tr -d ' ')
    virt=$(systemd-detect-virt --vm 2>/dev/null || true)
    [ -n "$virt" ] && [ "$virt" != none ] || virt=$(lscpu_field "Hypervisor vendor")
    [ -n "$virt" ] || ! grep -qw hypervisor /proc/cpuinfo || virt="cpu flag hypervisor"
    if [ "$rota" = 0 ]; then want="SSD"
    elif [ -n "$virt" ] && [ "$virt" != none ] || [[ "$disk" == vd* || "$disk" == xvd* ]]; then want="Virtual disk"
    else want="Rotational"; fi
    check "Drive Type" "$medium" "lsblk ROTA=$rota, virt: ${virt:-?}" "$(verdict eval 'grep -qF -- "$want" <<<"$medium"')"
    if [ "$want" != Rotational ]; then
        check "No HDD finding" "${storage_findings:-none}" "not a spinning disk" "$(verdict lacks "$storage_findings" "Rotational HDD")"
    fi
    smart=$(has smartctl && smartctl -H -j "/dev/$disk" 2>/dev/null | jq -r '.smart_status.passed // empty' 2>/dev/null || true)
    ours=$(pair 'Storage Type' 'SMART Status')
    case "$smart" in true) want=Verified ;; false) want=Failing ;; *) want="Not Available" ;; esac
    check "SMART Status" "$ours" "smartctl: ${smart:-not available}" "$(verdict same "$ours" "$want")"
    if [ "$want" = "Not Available" ]; then
        check "SMART OK" "$(pair 'Storage Type' 'SMART OK')" "no SMART: no finding" \
            "$(verdict eval '[ "$(pair "Storage Type" "SMART OK")" = "Not Available" ] && lacks "$storage_findings" SMART')"
    fi
else
    skip "Drive Type" "$medium" "/ is not on a block device here"
fi

# ---- RAM Specs -----------------------------------------------------------------------------
# Installed memory as lsmem counts it; without lsmem, MemTotal rounded up to whole GiB.
ours=$(pair 'RAM Specs' 'Installed')
installed=$(has lsmem && lsmem -b --summary=only 2>/dev/null | awk '/Total online memory/ { print $NF; exit }')
if [ -n "$installed" ]; then check "RAM Installed" "$ours" "lsmem: $((installed / gib)) GB" "$(verdict same "$ours" "$((installed / gib)) GB")"
else check "RAM Installed" "$ours" "free -b, rounded up: $(((mem_total + gib - 1) / gib)) GB" "$(verdict same "$ours" "$(((mem_total + gib - 1) / gib)) GB")"; fi
modules=$(has dmidecode && dmidecode -t memory 2>/dev/null | awk '/^Memory Device/ { d = 1 } /^[ \t]*Size:/ && d { if ($2 ~ /^[0-9]/) n++; d = 0 } END { print n + 0 }' || echo 0)
ours=$(pair 'RAM Specs' 'Slots / Modules')
if [ "${modules:-0}" -gt 0 ]; then check "Memory Modules" "$ours" "dmidecode: $modules" "$(verdict same "$ours" "$modules module(s)")"
else check "Memory Modules" "$ours" "no DMI tables readable: Unknown" "$(verdict same "$ours" "Unknown")"; fi

# ---- Bluetooth -----------------------------------------------------------------------------
ours=$(field 'Bluetooth' currentValue)
if ! ls -d /sys/class/bluetooth/hci* >/dev/null 2>&1; then
    check "Bluetooth" "$ours" "no hci controller" "$(verdict eval '[ "$ours" = "No adapter" ] && [ -z "$(findings Bluetooth)" ]')"
else
    powered=$(has bluetoothctl && timeout 5 bluetoothctl --timeout 2 show 2>/dev/null | awk '/Powered:/ { print $2; exit }')
    case "$powered" in yes) want="On ✓" ;; no) want="Off" ;; *) want="" ;; esac
    if [ -n "$want" ]; then check "Bluetooth State" "$(pair Bluetooth State)" "bluetoothctl: Powered $powered" "$(verdict same "$(pair Bluetooth State)" "$want")"
    else skip "Bluetooth State" "$(pair Bluetooth State)" "bluetoothctl gave no answer"; fi
fi

# ---- USB & Ports ---------------------------------------------------------------------------
if [ ! -d /sys/bus/usb/devices ] || [ -z "$(ls /sys/bus/usb/devices 2>/dev/null)" ]; then
    ours=$(field 'USB & Ports' currentValue)
    check "USB" "$ours" "no USB bus" "$(verdict eval '[ "$ours" = "No USB bus" ] && [ -z "$(findings "USB & Ports")" ]')"
elif has lsusb; then
    hubs=$(lsusb | grep -c 'root hub'); all=$(lsusb | wc -l)
    check "USB Controllers" "$(pair 'USB & Ports' 'USB Controllers')" "lsusb root hubs: $hubs" "$(verdict same "$(pair 'USB & Ports' 'USB Controllers')" "$hubs")"
    check "USB Devices" "$(pair 'USB & Ports' 'Total Devices')" "lsusb others: $((all - hubs))" "$(verdict same "$(pair 'USB & Ports' 'Total Devices')" "$((all - hubs))")"
fi

# ---- Battery Health ------------------------------------------------------------------------
battery=""
for supply in /sys/class/power_supply/*; do
    [ "$(cat "$supply/type" 2>/dev/null)" = Battery ] && [ "$(cat "$supply/scope" 2>/dev/null)" != Device ] \
        && [ "$(cat "$supply/present" 2>/dev/null || echo 1)" != 0 ] && { battery=$supply; break; }
done
ours=$(field 'Battery Health' currentValue)
if [ -z "$battery" ]; then
    check "Battery" "$ours" "no battery in power_supply" "$(verdict same "$ours" "N/A")"
elif [ -r "$battery/capacity" ]; then
    theirs="$(cat "$battery/capacity")%"
    check "Battery Charge" "$ours" "$battery/capacity: $theirs" "$(verdict same "$ours" "$theirs")"
else
    skip "Battery Charge" "$ours" "$battery has no capacity file"
fi

echo
echo "Findings on this machine:"
awk -F'\t' '$2 == "=findings" && $3 != "" { print "  " $1 ": " $3 }' <<<"$flat"
if [ "$failures" -gt 0 ]; then
    echo "compare-facts: $failures reading(s) disagree" >&2
    exit 1
fi
echo "compare-facts: every reading agrees"
