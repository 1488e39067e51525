#include "performance/DiagnosticRules.h"

#include <QStringList>

namespace velmora::rules {

namespace {

using S = DiagnosticSeverity;

// A percentage written as a whole number, truncated towards zero.
QString pct(double percent) { return QString::number(static_cast<long long>(percent)); }
QString num(long long n) { return QString::number(n); }
QString oneDecimal(double v) { return QString::asprintf("%.1f", v); }

void add(Findings& out, S severity, const QString& title, const QString& detail, const QString& prompt)
{
    out.append(makeFinding(severity, title, detail, prompt));
}

bool containsAny(const QString& lower, std::initializer_list<const char*> needles)
{
    for (const char* n : needles)
        if (lower.contains(QLatin1String(n)))
            return true;
    return false;
}

} // namespace

Findings cpu(int processCount, double loadPercent)
{
    Findings out;
    const QString load = pct(loadPercent);
    if (loadPercent >= 85) {
        add(out, S::critical, "CPU Critically Overloaded",
            "Load is " + load + "% — the system may become unresponsive. Runaway processes or malware are common causes.",
            "My CPU load is at " + load + "% with " + num(processCount)
                + " active processes. This is critically high. What are the most likely causes and how should I fix it using your tools?");
    } else if (loadPercent >= 60) {
        add(out, S::warning, "High CPU Load Detected",
            "Load is " + load + "%. Background tasks or heavy apps are consuming significant CPU time.",
            "My CPU load is " + load + "% with " + num(processCount)
                + " processes running. What background tasks should I look for and how can your Process Manager help me reduce this?");
    }
    if (processCount > 400) {
        add(out, S::warning, "Unusually High Process Count",
            num(processCount) + " processes running. A large number of processes can contribute to CPU and memory pressure.",
            "I have " + num(processCount) + " processes running on my Mac. Is this too many and how can I safely reduce it?");
    }
    return out;
}

Findings memory(const QString& pressure, quint64 totalGiB, double usage)
{
    Findings out;
    const QString used = pct(usage * 100);
    const QString total = QString::number(totalGiB);
    if (pressure == QLatin1String("Critical")) {
        add(out, S::critical, "Critical Memory Pressure",
            "Wired memory is extremely high. The system is likely swapping to disk, causing severe slowdowns.",
            "My Mac is experiencing critical memory pressure with " + used
                + "% RAM in use. The system is probably swapping heavily. What should I do immediately and how can your Memory Cleaner help?");
    } else if (pressure == QLatin1String("High") || usage >= 0.9) {
        add(out, S::warning, "High Memory Usage",
            used + "% of " + total + " GB RAM is in use. Close unused apps or upgrade RAM.",
            "My Mac is using " + used + "% of its " + total
                + " GB RAM and memory pressure is High. What apps are likely the culprits and how can your Memory Optimizer free up RAM?");
    }
    if (totalGiB <= 7) {
        add(out, S::info, "Low Total RAM Installed",
            "Only " + total + " GB of RAM detected. Modern macOS and apps benefit from 16 GB or more.",
            "My Mac only has " + total
                + " GB of RAM. How much does this limit performance for everyday tasks and what upgrade options does your app recommend?");
    }
    return out;
}

Findings startup(int count)
{
    Findings out;
    const QString n = num(count);
    if (count >= 15) {
        add(out, S::critical, "Too Many Launch Agents",
            n + " launch agents found. This will significantly slow your boot time and increase idle CPU/RAM usage.",
            "I have " + n
                + " launch agents installed on my Mac. This seems like a lot. Can you help me understand which ones are safe to disable using your Startup Optimizer?");
    } else if (count >= 10) {
        add(out, S::warning, "Many Launch Agents Present",
            n + " launch agents detected. Reducing this can improve boot time and responsiveness.",
            "I have " + n
                + " launch agents. How do I decide which ones to keep and which to remove, and how does your Startup Optimizer help with this?");
    }
    return out;
}

Findings battery(int cycles, std::optional<double> health)
{
    Findings out;
    // A reported health of zero or less means the capacity figures are not usable at all.
    if (health && *health <= 0)
        return out;
    const QString n = num(cycles);
    if (health) {
        const QString h = pct(*health * 100);
        if (*health < 0.5) {
            add(out, S::critical, "Battery Health Critical",
                "Battery capacity is below 50% (" + h + "%). Replacement is strongly recommended.",
                "My Mac battery is at only " + h + "% health with " + n
                    + " charge cycles. It's critical. What are my options and how can your Battery Monitor help me manage this?");
        } else if (*health < 0.8) {
            add(out, S::warning, "Degraded Battery Capacity",
                "Capacity is " + h + "%. You may notice reduced battery life. Consider servicing the battery.",
                "My battery is at " + h + "% health with " + n
                    + " cycles. How does your Battery Health Monitor help me track degradation and when should I consider replacement?");
        }
    }
    if (cycles > 900) {
        add(out, S::warning, "High Battery Cycle Count",
            n + " charge cycles detected. Apple rates most Mac batteries to ~1000 cycles before significant degradation.",
            "My battery has " + n
                + " charge cycles. The Apple-rated limit is about 1000. What can I expect and how should I manage battery usage going forward?");
    }
    return out;
}

Findings network(bool hasInterfaces, bool vpnActive)
{
    Findings out;
    if (!hasInterfaces) {
        add(out, S::critical, "No Network Connection",
            "No active network interfaces detected. Internet access is unavailable.",
            "My Mac has no active network interfaces. What are the common causes of this and how can I troubleshoot network connectivity on macOS?");
    }
    if (vpnActive) {
        add(out, S::info, "VPN Interface Active",
            "A VPN tunnel (utun) interface is detected. VPNs can reduce network throughput.",
            "I have a VPN interface active (utun). How can this affect my overall network speed and what should I know about performance while on VPN?");
    }
    return out;
}

Findings disk(double usedFraction, double freeGiB)
{
    Findings out;
    const QString used = pct(usedFraction * 100);
    const QString free = oneDecimal(freeGiB);
    if (usedFraction >= 0.95) {
        add(out, S::critical, "Disk Almost Full",
            "Only " + free + " GB free (" + used
                + "% used). macOS needs free space for virtual memory and system tasks. Performance will degrade severely.",
            "My Mac disk is " + used + "% full with only " + free
                + " GB remaining. This is critical. How can your Disk Optimizer and Smart Cleaner help me recover space quickly?");
    } else if (usedFraction >= 0.85) {
        add(out, S::warning, "Low Disk Space",
            free + " GB free. Consider freeing space before the system starts throttling.",
            "My disk is " + used + "% full with " + free
                + " GB free. What kinds of files take up the most space on a Mac and how does your cleaner prioritize what to remove?");
    }
    return out;
}

Findings thermal(const QString& state)
{
    Findings out;
    if (state == QLatin1String("Critical")) {
        add(out, S::critical, "System Thermally Critical",
            "macOS has declared a critical thermal state. The CPU will throttle aggressively to avoid damage. Ensure vents are unobstructed and stop heavy tasks immediately.",
            "My Mac is in a CRITICAL thermal state. Performance is being throttled. What immediate steps should I take and how does your Thermal Monitor help prevent this from happening again?");
    } else if (state == QLatin1String("Warm")) {
        add(out, S::warning, "System Running Warm",
            "Thermal state is Serious/Warm. Sustained high temperatures can degrade long-term hardware reliability.",
            "My Mac's thermal state is Warm/Serious. What are the common causes and how can your app help me identify which process is responsible for the heat?");
    }
    return out;
}

Findings gpu(bool metalSupported, const QString& model)
{
    Findings out;
    if (!metalSupported) {
        add(out, S::warning, "Metal Not Supported",
            "GPU '" + model + "' does not report Metal support. Many modern macOS features and apps require Metal for hardware acceleration.",
            "My GPU '" + model
                + "' does not support Metal. What macOS features am I missing out on and is there anything I can do to improve GPU performance without Metal?");
    }
    if (model.toLower().contains(QLatin1String("unknown"))) {
        add(out, S::info, "GPU Model Undetected",
            "The GPU model could not be identified. This can happen with some external GPUs or older hardware.",
            "My GPU model shows as Unknown. How can I find out what GPU my Mac actually has and what does this mean for performance?");
    }
    return out;
}

Findings cpuModel(const QString& brand, int physicalCores)
{
    Findings out;
    if (brand.toLower().contains(QLatin1String("intel"))) {
        add(out, S::info, "Intel CPU Detected",
            "Your Mac uses an Intel processor. Apple Silicon Macs offer significantly better performance-per-watt and are recommended for future-proofing.",
            "My Mac has an Intel CPU (" + brand
                + "). How does this compare to Apple Silicon in terms of performance and efficiency, and what should I know about running modern macOS workloads?");
    }
    if (physicalCores <= 2) {
        const QString n = num(physicalCores);
        add(out, S::info, "Low Core Count",
            "Only " + n + " physical CPU core(s) detected. Multi-threaded workloads like video editing or compilation will be noticeably slower.",
            "My Mac only has " + n
                + " physical CPU cores. What kinds of tasks will suffer most and how can your Performance Optimizer help me get the most out of limited cores?");
    }
    return out;
}

Findings display(const QList<std::pair<QString, bool>>& displays)
{
    Findings out;
    QStringList nonRetina;
    for (const auto& [name, retina] : displays)
        if (!retina)
            nonRetina.append(name);
    if (!nonRetina.isEmpty()) {
        const QString names = nonRetina.join(QStringLiteral(", "));
        add(out, S::info, "Non-Retina Display Connected",
            names + " is not a Retina display. Text and graphics will appear less sharp compared to Retina screens.",
            "I have a non-Retina display connected: " + names + ". How does this affect macOS rendering and what display settings can improve clarity?");
    }
    if (displays.size() > 2) {
        const QString n = num(displays.size());
        add(out, S::info, "Multiple Displays Connected",
            n + " displays detected. Each additional display increases GPU and memory bandwidth demands.",
            "I have " + n + " displays connected. How does this affect my GPU and overall system performance, and are there settings I should adjust?");
    }
    return out;
}

Findings storage(const QString& mediumType, const QString& smartStatus, const QString& driveName, bool mediumKnown)
{
    Findings out;
    const QString smart = smartStatus.toLower();
    if (containsAny(smart, {"fail", "error"})) {
        add(out, S::critical, "SMART Failure Detected",
            "Drive '" + driveName + "' reports a SMART failure (" + smartStatus
                + "). Back up your data immediately — drive failure may be imminent.",
            "My drive '" + driveName + "' has a SMART status of '" + smartStatus
                + "'. This sounds serious. What should I do right now and how does your Disk Health tool help me monitor this?");
    } else if (containsAny(smart, {"verified", "ok"}) || smartStatus == QLatin1String("Not Available")) {
        // Confirmed healthy, or the drive does not report SMART at all.
    } else {
        add(out, S::warning, "SMART Status Unverified",
            "SMART status is '" + smartStatus + "' — not confirmed healthy. Monitor this drive closely.",
            "My drive's SMART status is '" + smartStatus + "' which is not verified. What does this mean and how should I monitor my drive health?");
    }
    if (mediumKnown && !containsAny(mediumType.toLower(), {"solid", "ssd", "flash", "nvme"})) {
        add(out, S::info, "Rotational HDD Detected",
            "A spinning hard drive is significantly slower than SSD/NVMe. Upgrading to SSD can dramatically improve system responsiveness.",
            "My Mac uses a rotational hard drive (" + driveName
                + "). How much of a performance impact does this have compared to SSD and what does upgrading involve?");
    }
    return out;
}

Findings ram(quint64 totalGiB, const QString& memoryType, const QString& speed)
{
    Findings out;
    const QString total = QString::number(totalGiB);
    if (totalGiB <= 7) {
        add(out, S::warning, "Insufficient RAM for Modern Workloads",
            total + " GB installed. macOS and common apps (browser, Office, etc.) comfortably consume 8–16 GB. Expect memory pressure.",
            "My Mac only has " + total + " GB of " + memoryType + " RAM running at " + speed
                + ". Is this enough for day-to-day use and what workloads will suffer the most?");
    }
    if (memoryType.toLower().contains(QLatin1String("ddr3"))) {
        add(out, S::info, "Older DDR3 RAM Detected",
            "DDR3 memory is slower than DDR4/DDR5 and LPDDR5 used in Apple Silicon. This may bottleneck memory-intensive workloads.",
            "My Mac has DDR3 RAM at " + speed
                + ". How does this compare to modern DDR4/5 or Apple unified memory and what tasks will feel the most limited?");
    }
    return out;
}

Findings bluetooth(bool poweredOn, int connectedCount)
{
    Findings out;
    if (!poweredOn) {
        add(out, S::info, "Bluetooth Is Off",
            "Bluetooth is currently disabled. Wireless peripherals (keyboard, mouse, AirPods) will not function.",
            "Bluetooth is turned off on my Mac. Are there any performance or security benefits to keeping it off when not in use, and how do I manage it efficiently?");
    }
    if (connectedCount > 8) {
        const QString n = num(connectedCount);
        add(out, S::info, "Many Paired Bluetooth Devices",
            n + " devices paired. A large number of paired devices can cause connection delays and occasional interference.",
            "I have " + n
                + " Bluetooth devices paired to my Mac. Can this cause any performance or connectivity issues and how can your Bluetooth Manager help me clean this up?");
    }
    return out;
}

Findings usb(int deviceCount, int controllerCount, bool reportNoControllers)
{
    Findings out;
    if (deviceCount >= 21) {
        add(out, S::warning, "High USB Device Count",
            num(deviceCount) + " USB devices enumerated across " + num(controllerCount)
                + " controller(s). Overloaded USB buses can cause devices to disconnect or perform slowly.",
            "I have " + num(deviceCount) + " USB devices connected across " + num(controllerCount)
                + " controllers. Can this overload my USB bus and how does your Port Analyzer help me manage this?");
    }
    if (controllerCount == 0 && reportNoControllers) {
        add(out, S::info, "No USB Controllers Found",
            "Could not detect USB controllers. This may be normal on some Mac configurations or indicates a driver issue.",
            "My Mac shows no USB controllers in the diagnostic. What could cause this and should I be concerned?");
    }
    return out;
}

} // namespace velmora::rules
