#!/usr/bin/env bash
# Puts Velmora's twelve checks next to lynis on this machine.
#
# 1. Per check: what lynis warns about and suggests (its report's warning[] / suggestion[] lines,
#    grouped by the test groups that look at the same thing) and what `velmora-cli check all`
#    reports (Medium/High findings against lynis warnings, Low findings against its suggestions).
# 2. Both programs timed as whole processes (best of N; lynis only when asked, it takes minutes).
#
# Usage: compare-lynis.sh [build folder] [runs] [lynis report]
#   A lynis report (lynis audit system --quick --report-file FILE) is reused when given or when
#   /tmp/lynis-report.dat exists; otherwise lynis runs once to make it.
#   TIME_LYNIS=1 also times lynis (runs it [runs] more times).
set -euo pipefail
build="${1:-build}"
runs="${2:-5}"
report="${3:-/tmp/lynis-report.dat}"
cli="$build/cli/velmora-cli"

if [ ! -s "$report" ]; then
    if command -v lynis >/dev/null; then
        echo "running lynis once for its report (several minutes)…" >&2
        lynis audit system --quick --no-colors --report-file "$report" --logfile /tmp/lynis-compare.log >/dev/null 2>&1 || true
    else
        echo "lynis not installed (scripts/setup installs it)"
        exit 1
    fi
fi

# Each check on its own, one after the other, so a loaded machine's time limits (apt, the file
# verification) do not decide the comparison; `check all` is timed below.
velmora_json=$(mktemp)
trap 'rm -f "$velmora_json"' EXIT
{
    echo "["
    first=1
    for kind in malwareCheck suspiciousFiles networkThreats privacyLeaks browserSecurity quarantineFiles adwareCheck \
                usbDevices bluetoothDevices systemIntegrity firmwareSecurity hardwareSensors; do
        [ "$first" = 1 ] || echo ","
        first=0
        "$cli" check "$kind" --json
    done
    echo "]"
} >"$velmora_json"

python3 - "$report" "$velmora_json" <<'EOF'
import json, sys
report, velmora = sys.argv[1], sys.argv[2]

# lynis test groups (by test id) that look at what each Velmora check looks at.
groups = {
    "Malware Check": ["MALW-", "HRDN-7230", "PKGS-7392", "PKGS-7390"],
    "Suspicious Files": ["FILE-", "HOME-"],
    "Network Threats": ["NETW-", "FIRE-"],
    "Privacy Leaks": ["CRYP-", "SSH-"],
    "Browser Security": [],
    "Quarantine Files": [],
    "Adware Check": [],
    "USB Devices": ["USB-", "STRG-"],
    "Bluetooth Devices": [],
    "System Integrity": ["PKGS-7370", "PKGS-7388", "PKGS-7398", "FINT-", "MACF-", "KRNL-", "BOOT-5264", "BOOT-5260"],
    "Firmware Security": ["BOOT-5116", "BOOT-5122", "BOOT-5104", "BOOT-5121", "BOOT-5180"],
    "Hardware Sensors": ["PROC-", "HRDN-7222"],
}

def group_of(test):
    for check, prefixes in groups.items():
        if any(test.startswith(p) for p in prefixes):
            return check
    return None

lynis = {c: {"warning": [], "suggestion": []} for c in groups}
unmapped = {"warning": 0, "suggestion": 0}
for line in open(report, errors="replace"):
    line = line.rstrip("\n")
    for kind in ("warning", "suggestion"):
        if line.startswith(kind + "[]="):
            fields = line.split("=", 1)[1].split("|")
            test, text = fields[0], fields[1] if len(fields) > 1 else ""
            check = group_of(test)
            if check:
                lynis[check][kind].append(f"{test} {text}")
            else:
                unmapped[kind] += 1

results = {r["type"]: r for r in json.load(open(velmora))}
agree_warn = agree_all = 0
for check in groups:
    r = results.get(check, {"threats": [], "statusLabel": "?"})
    high = [f"[{t['severity']}] {t['name']}" for t in r["threats"] if t["severity"] in ("High", "Medium")]
    low = [f"[Low] {t['name']}" for t in r["threats"] if t["severity"] == "Low"]
    w, s = lynis[check]["warning"], lynis[check]["suggestion"]
    same_warn = bool(w) == bool(high)
    same_all = same_warn and bool(s) == bool(low)
    agree_warn += same_warn
    agree_all += same_all
    print(f"== {check}: Velmora {r['statusLabel']}")
    print(f"   lynis warnings ({len(w)}): " + ("; ".join(w) if w else "none"))
    print(f"   lynis suggestions ({len(s)}): " + ("; ".join(s[:6]) + (" …" if len(s) > 6 else "") if s else "none"))
    print(f"   Velmora Medium/High ({len(high)}): " + ("; ".join(high[:6]) if high else "none"))
    print(f"   Velmora Low ({len(low)}): " + ("; ".join(low[:6]) if low else "none"))
    print(f"   warning level agrees: {'yes' if same_warn else 'NO'}; suggestion level agrees: {'yes' if bool(s) == bool(low) else 'no'}")
print(f"agreement: warnings {agree_warn}/12 checks, warnings and suggestions {agree_all}/12 checks")
print(f"lynis findings outside these checks: {unmapped['warning']} warnings, {unmapped['suggestion']} suggestions")
EOF

best() {
    local best_ms=""
    for _ in $(seq "$runs"); do
        local start end ms
        start=$(date +%s%N)
        "$@" >/dev/null 2>&1 || true
        end=$(date +%s%N)
        ms=$(( (end - start) / 1000000 ))
        if [ -z "$best_ms" ] || [ "$ms" -lt "$best_ms" ]; then best_ms=$ms; fi
    done
    echo "$best_ms"
}
velmora_ms=$(best "$cli" check all --json)
echo "velmora-cli check all: ${velmora_ms} ms (best of $runs)"
if [ "${TIME_LYNIS:-0}" = 1 ]; then
    lynis_ms=$(best lynis audit system --quick --no-colors --no-log)
    echo "lynis audit system --quick: ${lynis_ms} ms (best of $runs)"
    awk -v a="$velmora_ms" -v b="$lynis_ms" 'BEGIN { printf "ratio lynis / velmora: %.1f\n", b / (a > 0 ? a : 1) }'
fi
