/*
 * Builds, once, the Linux set of Performance texts: fourteen rows of six explanatory strings, then
 * one title, detail and chat prompt per finding kind, then a rating choice, a disk fraction,
 * labels, fallback values and the two chat framing texts. makeTexts fills a default-constructed
 * PerformanceTexts field by field and returns it. linuxPerformanceTexts keeps that result in a
 * function-local static and hands out a const reference, so the texts are built on the first call
 * and shared read-only afterwards. Braced tokens such as {load}, {count} or {freeSize} are stored
 * verbatim; nothing in this function substitutes them.
 */
#include "performance/linux/LinuxPerformanceTexts.h"

namespace velmora {

namespace {

// Builds a complete text set from scratch each time it runs. In this function's file only the
// static in linuxPerformanceTexts calls it, so the cost of constructing every string is paid once.
PerformanceTexts makeTexts()
{
    // Starts from PerformanceTexts' own defaults: any field this function does not assign keeps
    // that default. This includes any finding slot that no set() call below writes.
    PerformanceTexts t;
    // Fourteen rows, each with six strings taken positionally in the element's member order.
    // Judging by their content, the six are a topic heading, how the value is measured, why it
    // matters, a severity line, common causes and a suggested tool. Every entry is built with
    // QStringLiteral, so swapping two strings within a row, or two whole rows, still compiles and
    // only shows up as text under the wrong heading. The measurement texts quote paths and
    // thresholds (15% free, 192 pixels per inch, 20 devices per bus) as prose. Editing them
    // changes what the user reads, not any threshold.
    t.kinds = {{
        {QStringLiteral("Real-time CPU use across cores"),
         QStringLiteral("We sample the kernel's busy and idle time in /proc/stat over a short window to get the share of CPU time spent working across all cores. The 1- and 5-minute load averages from /proc/loadavg and the process count from /proc are shown alongside."),
         QStringLiteral("High CPU use delays every task on the system — the desktop stutters, app launches slow, and background jobs compete for time slices. Near 100%, interactive work waits behind runnable tasks and the load average climbs above the core count."),
         QStringLiteral("Critical - high CPU usage slows down system"),
         QStringLiteral("Background apps, runaway processes, busy services"),
         QStringLiteral("Use our Process Manager to identify and terminate high-CPU processes")},
        {QStringLiteral("RAM usage and memory pressure"),
         QStringLiteral("We read MemTotal and MemAvailable from /proc/meminfo (used = total − available, as free shows it). Memory pressure comes from the kernel's pressure stall information in /proc/pressure/memory and from memory the kernel cannot reclaim."),
         QStringLiteral("When RAM runs short, Linux drops page cache and then swaps to disk or zram. Swapped pages are far slower than DRAM, and under sustained pressure the OOM killer ends processes to recover memory."),
         QStringLiteral("Critical - low memory causes slowdowns and crashes"),
         QStringLiteral("Memory leaks, too many apps, browser tabs"),
         QStringLiteral("Our Memory Optimizer can free up RAM and identify memory-hungry apps")},
        {QStringLiteral("Login autostart and user services"),
         QStringLiteral("We count .desktop files in ~/.config/autostart and the user units enabled under ~/.config/systemd/user — each starts a program when you log in. System-wide entries in /etc/xdg/autostart and locally added units in /etc/systemd/system are shown alongside."),
         QStringLiteral("Each autostart entry or user service runs a process from the moment you log in. 15+ of them can add seconds to login and keep consuming CPU and RAM even when you're not using the associated app."),
         QStringLiteral("Medium - affects login time and system responsiveness"),
         QStringLiteral("Too many autostart entries, heavy user services"),
         QStringLiteral("Use our Startup Optimizer to review what starts at login")},
        {QStringLiteral("Battery capacity and cycle count"),
         QStringLiteral("We read capacity, status and cycle_count from /sys/class/power_supply/BAT*, and its full-charge and design capacity (energy_full and energy_full_design, or the charge_ pair). Health is full-charge ÷ design capacity."),
         QStringLiteral("A battery below 80% capacity delivers fewer hours per charge. Below 50%, sudden shutdowns can occur under load. A swollen battery can physically damage the touchpad, keyboard, and mainboard."),
         QStringLiteral("High - affects portability and device longevity"),
         QStringLiteral("High cycle count, degraded capacity, background drain"),
         QStringLiteral("Our Battery Monitor tracks health and suggests power optimizations")},
        {QStringLiteral("Active network interfaces"),
         QStringLiteral("We enumerate active network interfaces via getifaddrs(), keeping IPv4 addresses except loopback. Tunnels (tun, tap, wg, ppp) are flagged as VPN; DNS servers come from /etc/resolv.conf and the default gateway from /proc/net/route."),
         QStringLiteral("No active interfaces means no network. VPN tunnels add encryption overhead — typically 5–20% throughput reduction. A wrong resolver or duplicate default routes can cause intermittent dropouts."),
         QStringLiteral("High - affects connectivity and download speeds"),
         QStringLiteral("Slow Wi-Fi, VPN issues, bandwidth congestion"),
         QStringLiteral("Our Network Analyzer identifies connection issues")},
        {QStringLiteral("Free space on your home filesystem"),
         QStringLiteral("We call statvfs() on your home folder for its filesystem's size and the space available to you, as df reports it; the filesystem's label, type and device come from /proc/self/mountinfo. Less than 15% free triggers warnings."),
         QStringLiteral("A nearly full filesystem slows writes, breaks package updates and stops apps from saving files. On ext4, 5% is reserved for root, so programs hit \"No space left on device\" before you do; Btrfs needs free space for its metadata."),
         QStringLiteral("Critical - affects overall system speed"),
         QStringLiteral("Full disk, old caches and logs, slow SSD/HDD"),
         QStringLiteral("Use our Disk Optimizer and Smart Cleaner to free space")},
        {QStringLiteral("System thermal state"),
         QStringLiteral("We read every thermal zone in /sys/class/thermal and compare its temperature with the zone's trip points: past a passive trip point reads Warm, past a hot or critical one reads Critical. Machines without thermal zones, such as most virtual machines, have no sensor to read."),
         QStringLiteral("Past a passive trip point the kernel lowers CPU clocks to shed heat; at a critical trip point it powers the machine off to prevent damage. Sustained high temperatures accelerate solder fatigue and reduce long-term CPU/GPU lifespan."),
         QStringLiteral("High - overheating causes throttling and damage"),
         QStringLiteral("Blocked vents, high CPU load, thermal paste degradation"),
         QStringLiteral("Our Thermal Monitor alerts when temperatures are too high")},
        {QStringLiteral("GPU model, VRAM and hardware rendering"),
         QStringLiteral("We list display adapters under /sys/class/drm, name them through the PCI ID database (pci.ids), read VRAM where the driver publishes it, and check for a render node with a kernel driver — what OpenGL and Vulkan need for hardware acceleration."),
         QStringLiteral("Without a hardware driver, Mesa falls back to software rendering (llvmpipe) for the desktop, video playback, and GPU compute — typically 5–20× slower. Wayland compositors and most games need a working DRM driver."),
         QStringLiteral("High - GPU drives graphics, video, and compute workloads"),
         QStringLiteral("Driver issues, high VRAM usage, thermal throttling"),
         QStringLiteral("Our GPU Monitor tracks utilization and VRAM pressure in real time")},
        {QStringLiteral("Processor model, cores and speed"),
         QStringLiteral("We read the model name from /proc/cpuinfo, count physical cores from /sys/devices/system/cpu/cpu*/topology, and take the base clock from cpufreq and the cache sizes from cpu0/cache — the sources lscpu reads."),
         QStringLiteral("Fewer physical cores means less parallelism for compilation, video export, and multi-app use. Hyper-threads (logical cores) help mixed workloads but add far less than a real core."),
         QStringLiteral("Informational - identifies the processor powering your computer"),
         QStringLiteral("Older CPUs may bottleneck modern workloads"),
         QStringLiteral("Use our Performance Advisor to see if an upgrade is recommended")},
        {QStringLiteral("Connected displays and resolution"),
         QStringLiteral("We read the connected outputs under /sys/class/drm/card*-*: their status, their modes and the monitor's EDID for its name and physical size, from which pixel density is derived (HiDPI from 192 pixels per inch)."),
         QStringLiteral("Each additional display requires the GPU to composite and push an extra framebuffer. At 4K@60Hz, each display adds ~1 GB/s of GPU memory bandwidth demand. Low-density screens show coarser text unless scaling and font hinting are tuned."),
         QStringLiteral("Medium - display health affects productivity and eye strain"),
         QStringLiteral("Incorrect resolution, wrong scaling, colour profile issues"),
         QStringLiteral("Our Display Optimizer recommends ideal settings for your screen")},
        {QStringLiteral("Storage technology and health"),
         QStringLiteral("We find the disk under your root filesystem in /sys/block and read whether the kernel marks it rotational, its model and its transport (NVMe, SATA, USB, virtio) as lsblk does, and ask smartctl -H for SMART health where it is permitted."),
         QStringLiteral("SMART failures precede physical drive failure. A rotational HDD has ~100–200 MB/s peak throughput vs 3–7 GB/s for NVMe — the difference is felt on every app launch, file open, and system boot."),
         QStringLiteral("High - storage type directly impacts read/write speed"),
         QStringLiteral("HDD seek times, SSD wear, low NVMe headroom"),
         QStringLiteral("Our Disk Health tool monitors SSD wear and drive health")},
        {QStringLiteral("RAM type, speed and capacity"),
         QStringLiteral("We count installed memory from the memory blocks in /sys/devices/system/memory, as lsmem does, and read module type, speed and slots from the firmware's DMI tables (dmidecode -t memory), which need administrator rights."),
         QStringLiteral("DDR3 at 1600 MHz has roughly half the bandwidth of DDR4 at 3200 MHz. Too little RAM makes Linux drop page cache and swap, degrading the entire system's responsiveness."),
         QStringLiteral("High - RAM speed and type affect system throughput"),
         QStringLiteral("Low-frequency RAM, insufficient slots, mixed modules"),
         QStringLiteral("Our Memory Advisor identifies upgrade opportunities")},
        {QStringLiteral("Bluetooth state and connected devices"),
         QStringLiteral("We look for adapters in /sys/class/bluetooth, check rfkill for a blocked radio, and ask BlueZ (bluetoothctl show, devices Connected) for the power state, adapter address and connected devices."),
         QStringLiteral("Bluetooth and Wi-Fi share the 2.4 GHz band. Many connected devices increase background polling traffic. Interference from nearby devices or microwave ovens can cause audio dropouts and input lag."),
         QStringLiteral("Medium - affects wireless peripherals and audio quality"),
         QStringLiteral("Interference, outdated firmware, too many paired devices"),
         QStringLiteral("Our Bluetooth Manager lists all paired devices and signal quality")},
        {QStringLiteral("USB bus devices and bandwidth"),
         QStringLiteral("We walk /sys/bus/usb/devices as lsusb -t does, counting root hubs as controllers and every other device, hubs included, and read each device's negotiated speed. Device counts above 20 per bus can cause bandwidth contention and drop-outs."),
         QStringLiteral("USB 2.0 hubs share 480 Mb/s across all ports. Connecting multiple storage devices, cameras, and audio interfaces to one bus causes bandwidth starvation and possible data corruption."),
         QStringLiteral("Medium - port health affects peripherals and charging"),
         QStringLiteral("Overloaded bus, slow USB-A devices, hub conflicts"),
         QStringLiteral("Our Port Analyzer enumerates all USB devices and bandwidth usage")},
    }};

    // f aliases the findings table, which is indexed by the numeric value of FindingKind. Each
    // set() call below fills exactly one slot, and a repeated kind overwrites the earlier text.
    // The order of the calls therefore has no effect on where a text lands.
    auto& f = t.findings;
    // Takes plain char pointers, so the long texts below are ordinary narrow literals converted at
    // run time rather than QStringLiteral values. The lambda captures f by reference, so every
    // call writes straight into t's findings rather than into a copy.
    auto set = [&f](FindingKind k, const char* title, const char* detail, const char* prompt) {
        // fromUtf8 decodes the literal's bytes as UTF-8, which the em and en dashes in texts such
        // as "500–1000 cycles" need to come out intact. The braced triple fills the slot in the
        // order the parameters name: title, detail, prompt.
        f[std::size_t(k)] = {QString::fromUtf8(title), QString::fromUtf8(detail), QString::fromUtf8(prompt)};
    };
    using K = FindingKind;
    set(K::cpuCritical, "CPU Critically Busy",
        "The CPU is {load}% busy — the desktop may become unresponsive. A runaway process or a busy service is the usual cause.",
        "My CPU is {load}% busy with {processes} processes. This is critically high. How do I find the process responsible with top or htop, and how should I fix it using your tools?");
    set(K::cpuHigh, "High CPU Use Detected",
        "The CPU is {load}% busy. Background jobs or heavy apps are consuming significant CPU time.",
        "My CPU is {load}% busy with {processes} processes running. Which background jobs or services should I look for, and how can your Process Manager help me reduce this?");
    set(K::manyProcesses, "Unusually High Process Count",
        "{processes} processes running. A large number of processes can contribute to CPU and memory pressure.",
        "I have {processes} processes running on my Linux system. Is this too many, and how can I safely reduce it?");
    set(K::memoryCritical, "Critical Memory Pressure",
        "Tasks are stalling on memory most of the time. The system is likely swapping heavily, and the OOM killer may end programs.",
        "My Linux system is under critical memory pressure with {used}% RAM in use. It is probably swapping heavily. What should I do immediately and how can your Memory Cleaner help?");
    set(K::memoryHigh, "High Memory Usage",
        "{used}% of {total} GB RAM is in use. Close unused apps or add RAM.",
        "My system is using {used}% of its {total} GB RAM and memory pressure is high. Which apps are likely the culprits and how can your Memory Optimizer free up RAM?");
    set(K::lowTotalMemory, "Low Total RAM Installed",
        "Only {total} GB of RAM detected. A modern Linux desktop and its apps benefit from 16 GB or more.",
        "My computer only has {total} GB of RAM. How much does this limit everyday work on Linux and what upgrade options does your app recommend?");
    set(K::startupCritical, "Too Many Startup Programs",
        "{count} autostart entries and user services found. This will noticeably slow your login and increase idle CPU/RAM usage.",
        "I have {count} autostart entries and user services. This seems like a lot. Can you help me understand which ones are safe to disable with systemctl --user or in ~/.config/autostart?");
    set(K::startupMany, "Many Startup Programs Present",
        "{count} autostart entries and user services detected. Reducing them can improve login time and responsiveness.",
        "I have {count} programs starting at login. How do I decide which ones to keep, and how does your Startup Optimizer help with this?");
    set(K::batteryCritical, "Battery Health Critical",
        "Battery capacity is below 50% ({health}%). Replacement is strongly recommended.",
        "My laptop battery is at only {health}% health with {cycles} charge cycles. It's critical. What are my options and how can your Battery Monitor help me manage this?");
    set(K::batteryDegraded, "Degraded Battery Capacity",
        "Capacity is {health}%. You may notice reduced battery life. Consider servicing the battery.",
        "My battery is at {health}% health with {cycles} cycles. How does your Battery Health Monitor help me track degradation and when should I consider replacement?");
    set(K::batteryCycles, "High Battery Cycle Count",
        "{cycles} charge cycles detected. Most laptop batteries are rated for 500–1000 cycles before significant degradation.",
        "My battery has {cycles} charge cycles. Laptop batteries are typically rated for 500–1000. What can I expect, and how can TLP or power-profiles-daemon help me manage it?");
    set(K::noNetwork, "No Network Connection",
        "No active network interfaces detected. Internet access is unavailable.",
        "My Linux machine has no active network interfaces. What are the common causes, and how can I troubleshoot with ip addr, nmcli or networkctl?");
    set(K::vpnActive, "VPN Interface Active",
        "A VPN tunnel (tun, tap, WireGuard or PPP) interface is detected. VPNs can reduce network throughput.",
        "I have a VPN tunnel interface active. How can this affect my overall network speed and what should I know about performance while on VPN?");
    set(K::diskFull, "Disk Almost Full",
        "Only {freeSize} free ({used}% used). Linux needs free space for package updates, logs and temporary files. Programs will start failing to write.",
        "My home filesystem is {used}% full with only {freeSize} remaining. This is critical. How can your Disk Optimizer and Smart Cleaner help me recover space quickly?");
    set(K::diskLow, "Low Disk Space",
        "{freeSize} free. Consider freeing space before updates and apps start failing to write.",
        "My home filesystem is {used}% full with {freeSize} free. What kinds of files take up the most space on Linux and how does your cleaner prioritize what to remove?");
    set(K::thermalCritical, "System Thermally Critical",
        "A thermal zone has passed its critical trip point. The kernel will throttle hard or power off to avoid damage. Ensure vents are unobstructed and stop heavy tasks immediately.",
        "My Linux machine has passed a critical thermal trip point. What immediate steps should I take and how does your Thermal Monitor help prevent this from happening again?");
    set(K::thermalWarm, "System Running Warm",
        "A thermal zone has passed its passive trip point and the CPU is being slowed down. Sustained high temperatures can degrade long-term hardware reliability.",
        "A thermal zone on my computer passed its passive trip point. What are the common causes and how can your app help me identify which process is responsible for the heat?");
    set(K::gpuNoHardwareApi, "No Hardware Rendering Driver",
        "GPU '{model}' has no kernel render driver. OpenGL and Vulkan fall back to software rendering, which is much slower.",
        "My GPU '{model}' has no hardware rendering driver on Linux. Which driver or firmware package do I need, and what can I do until it is installed?");
    set(K::gpuUnknown, "GPU Model Undetected",
        "The GPU model could not be identified. Installing the PCI ID database (pciutils) usually names it.",
        "My GPU model shows as Unknown. How can I find out what GPU my computer has with lspci, and what does this mean for performance?");
    // No finding by processor vendor: a brand is a fact the user cannot act on.
    set(K::fewCores, "Low Core Count",
        "Only {count} physical CPU core(s) detected. Multi-threaded workloads like video editing or compilation will be noticeably slower.",
        "My computer only has {count} physical CPU cores. What kinds of tasks will suffer most and how can your Performance Optimizer help me get the most out of limited cores?");
    set(K::lowDensityDisplay, "Low-Density Display Connected",
        "{names} is below HiDPI density. Text and graphics will appear less sharp than on a HiDPI screen.",
        "I have a low-density display connected: {names}. How do scaling and font hinting in GNOME or KDE affect clarity on it?");
    set(K::manyDisplays, "Multiple Displays Connected",
        "{count} displays detected. Each additional display increases GPU and memory bandwidth demands.",
        "I have {count} displays connected. How does this affect my GPU and overall system performance, and are there settings I should adjust?");
    set(K::smartFailure, "SMART Failure Detected",
        "Drive '{drive}' reports a SMART failure ({smart}). Back up your data immediately — drive failure may be imminent.",
        "My drive '{drive}' has a SMART status of '{smart}'. This sounds serious. What should I do right now and how does your Disk Health tool help me monitor this?");
    set(K::smartUnverified, "SMART Status Unverified",
        "SMART status is '{smart}' — not confirmed healthy. Monitor this drive closely with smartctl.",
        "My drive's SMART status is '{smart}' which is not verified. What does this mean and how should I monitor my drive health with smartctl?");
    set(K::rotationalDrive, "Rotational HDD Detected",
        "A spinning hard drive is significantly slower than SSD/NVMe. Upgrading to SSD can dramatically improve system responsiveness.",
        "My computer uses a rotational hard drive ({drive}). How much of a performance impact does this have compared to SSD and what does upgrading involve?");
    set(K::insufficientRam, "Insufficient RAM for Modern Workloads",
        "{total} GB installed. A Linux desktop and common apps (browser, office suite, etc.) comfortably use 8–16 GB. Expect swapping.",
        "My computer only has {total} GB of {type} RAM running at {speed}. Is this enough for day-to-day use on Linux and what workloads will suffer the most?");
    set(K::ddr3Ram, "Older DDR3 RAM Detected",
        "DDR3 memory is slower than DDR4/DDR5. This may bottleneck memory-intensive workloads.",
        "My computer has DDR3 RAM at {speed}. How does this compare to modern DDR4/5 and what tasks will feel the most limited?");
    set(K::bluetoothOff, "Bluetooth Is Off",
        "Bluetooth is currently off. Wireless peripherals (keyboard, mouse, headphones) will not work.",
        "Bluetooth is turned off on my Linux machine. Are there any performance or security benefits to keeping it off, and how do I manage it with bluetoothctl or rfkill?");
    set(K::manyBluetooth, "Many Connected Bluetooth Devices",
        "{count} devices connected. A large number of Bluetooth devices can cause connection delays and occasional interference.",
        "I have {count} Bluetooth devices connected. Can this cause any performance or connectivity issues and how can your Bluetooth Manager help me clean this up?");
    set(K::manyUsb, "High USB Device Count",
        "{devices} USB devices enumerated across {controllers} controller(s). Overloaded USB buses can cause devices to disconnect or perform slowly.",
        "I have {devices} USB devices connected across {controllers} controllers. Can this overload my USB bus and how does your Port Analyzer help me manage this?");
    set(K::noUsbControllers, "No USB Controllers Found",
        "Could not detect USB controllers. Check that the xhci/ehci drivers are loaded.",
        "My Linux machine shows no USB controllers. What could cause this and should I be concerned?");

    // No sensor, no display adapter, no SMART or a virtual disk are facts, not problems; a nearly
    // full filesystem rates as poorly as its finding says.
    t.unreadFacts = UnreadFactRating::neutral;
    // Held as a fraction of one, not as a percentage like the {used} values in the disk findings,
    // so 95% is written 0.95.
    t.diskPoorFraction = 0.95;

    // Label text only; this function assigns no value to go beside it.
    t.osKey = QStringLiteral("OS");
    // {percent} stays a literal token. With 37 substituted, the value reads "37% busy", and
    // cpuDetails uses the same token name.
    t.cpuValue = QStringLiteral("{percent}% busy");
    // Carries two tokens: substituting 37 and 8 gives "CPU busy: 37% across 8 cores".
    t.cpuDetails = QStringLiteral("CPU busy: {percent}% across {cores} cores");
    // Label for the live CPU use row, kept separate from the kind heading "Real-time CPU use
    // across cores".
    t.cpuLoadKey = QStringLiteral("Current CPU Use");
    // The three startup labels follow the three sources the autostart row describes: per-user
    // entries under ~/.config, system-wide /etc/xdg/autostart, and locally added units in
    // /etc/systemd/system.
    t.startupUserKey = QStringLiteral("User Autostart & Units");
    // The field name is shared with every platform's PerformanceTexts, since the Darwin set
    // returns the same type. On Linux it holds the label for the system-wide XDG autostart
    // directory.
    t.startupSystemAgentsKey = QStringLiteral("System Autostart (/etc/xdg)");
    // The label for units added under /etc/systemd/system, the last of the three startup sources.
    t.startupSystemDaemonsKey = QStringLiteral("Local System Units");
    // {count} is the same token the startup findings use; substituting 12 gives "12 at login".
    t.startupValue = QStringLiteral("{count} at login");
    // Describes only the per-user sources under ~/.config, matching startupUserKey rather than the
    // two system-wide labels.
    t.startupDetails = QStringLiteral("{count} autostart entries and user units in ~/.config");
    // Offers three alternatives in one string. The first is written as a menu path, with >
    // separating its steps.
    t.startupManageAt = QStringLiteral("GNOME Tweaks > Startup Applications, KDE Autostart, or systemctl --user disable");
    // Explains an absent battery with the two usual Linux cases. noBatteryStatus below is the
    // shorter wording of the same message.
    t.noBatteryDetails = QStringLiteral("No battery detected (desktop or virtual machine)");
    t.noBatteryStatus = QStringLiteral("Desktop, virtual machine or not detected");
    // The range given as the value below repeats the 500–1000 figure quoted in the batteryCycles
    // finding's detail and prompt. All three must be edited together to stay consistent.
    t.cycleLimitKey = QStringLiteral("Typical Cycle Limit");
    t.cycleLimitValue = QStringLiteral("~500–1000 cycles");
    // This volume fallback and the file-system fallback below both read "Unknown", as do the three
    // processor fallbacks further down.
    t.defaultVolumeName = QStringLiteral("Unknown");
    t.defaultFileSystem = QStringLiteral("Unknown");
    // Names where the thermal state is read from, matching the thermal zones that the thermal
    // row's measurement text describes.
    t.thermalSource = QStringLiteral("thermal zones (kernel)");
    // Label for whether a render driver is present. It pairs with the gpuNoHardwareApi finding,
    // whose text explains the software fallback.
    t.graphicsApiKey = QStringLiteral("Hardware Rendering");
    // Value text for the adapter row when no adapter exists; noDisplayValue below is its
    // counterpart for connected outputs.
    t.noAdapterValue = QStringLiteral("No display adapter");
    t.noDisplayValue = QStringLiteral("No display connected");
    // "N/A" differs from the "Unknown" used by the other fallbacks, so a missing clock speed reads
    // differently from an unidentified name.
    t.unknownFrequency = QStringLiteral("N/A");
    // The empty-brand case and both architecture cases below all give the same "Unknown" text in
    // this set.
    t.emptyBrand = QStringLiteral("Unknown");
    t.vendorArchitecture = QStringLiteral("Unknown");
    t.otherArchitecture = QStringLiteral("Unknown");
    // This label matches the density threshold the displays row states, where 192 pixels per inch
    // and above counts as HiDPI.
    t.densityKey = QStringLiteral("HiDPI");
    // Fixed wording stored as text, not a measured figure.
    t.unifiedBandwidth = QStringLiteral("~50–100 GB/s (LPDDR5/unified)");
    // Begins with an emoji, which QStringLiteral stores as UTF-16 like the dashes elsewhere. Being
    // outside the Basic Multilingual Plane, it occupies two QChar units.
    t.optimizeTip = QStringLiteral("💡 Consider quitting unused apps or trimming what starts at login (systemctl --user, ~/.config/autostart).");

    // Opens the chat framing. chatClosing starts with two newlines, so any text placed directly
    // before it is followed by a blank line.
    t.chatOpening = QStringLiteral("You are a helpful Linux performance expert. You're discussing real data from the user's Linux computer.");
    // Adjacent string literals concatenate into one, so the whole closing is a single QString. The
    // \n\n pairs separate its paragraphs and numbered points. The name analyze_performance_metric
    // appears here only as words inside the prompt text.
    t.chatClosing = QStringLiteral(
        "\n\nYour role is to be genuinely helpful:\n\n"
        "1. **Explain what this metric means** in plain English. Most users aren't tech experts.\n\n"
        "2. **Be honest about performance issues**. If something is bad, say so clearly. Don't sugarcoat.\n\n"
        "3. **Give practical advice** they can act on:\n"
        "   - Close specific apps\n"
        "   - Adjust GNOME or KDE settings, or disable services with systemctl\n"
        "   - Check for common problems\n"
        "   - When to be concerned vs. when it's normal\n\n"
        "4. **You can mention any tool that helps** - including standard Linux tools like top, htop, free, df, "
        "journalctl, GNOME System Monitor, terminal commands, or features of this app. Be neutral and helpful. "
        "Give commands for the user's distribution and never suggest a tool or setting from another operating system.\n\n"
        "5. **If the user asks about a specific diagnostic finding**, explain:\n"
        "   - What caused it\n"
        "   - How serious it is\n"
        "   - What they should do about it\n\n"
        "6. **If you don't know something**, say so. Don't make things up.\n\n"
        "7. **Be conversational and concise**. Answer the question directly, then offer to explain more if needed.\n\n"
        "The user came to this chat from a specific performance metric they're concerned about. Help them "
        "understand it and feel confident about what to do next.\n\n"
        "You can use the analyze_performance_metric tool for deeper analysis if needed.");
    // Returned by value into the static's initialiser, where the local object is eligible for copy
    // elision.
    return t;
}

} // namespace

// Returns a reference to one object shared by every caller, valid until program exit. Callers only
// read it through the const reference.
const PerformanceTexts& linuxPerformanceTexts()
{
    // A function-local static: makeTexts runs on the first call only, and C++ makes concurrent
    // first calls wait for that single initialisation. Later calls skip it entirely. If makeTexts
    // threw, the static would stay uninitialised and the next call would try again.
    static const PerformanceTexts texts = makeTexts();
    return texts;
}

} // namespace velmora
