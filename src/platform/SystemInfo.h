#pragma once

#include <QString>
#include <optional>

namespace tavlo {

// What the diagnostics report says about the machine. Each read may fail;
// the report shows its own placeholder then. Tests pass a fake.
class SystemInfo {
public:
    virtual ~SystemInfo() = default;
    // The operating system's name and version ("Debian GNU/Linux 12 (bookworm)").
    virtual QString osName() const = 0;
    // The processor's model name; none when it cannot be read.
    virtual std::optional<QString> cpuBrand() const = 0;
    // Installed physical memory in bytes; 0 when unknown.
    virtual qint64 physicalMemoryBytes() const = 0;
    // Free bytes on the volume of the user's home; none when unknown.
    virtual std::optional<qint64> homeFreeBytes() const = 0;
    // Whether the app runs confined (Flatpak or Snap).
    virtual bool isSandboxed() const = 0;

    // The running system.
    static const SystemInfo& current();
};

// The first "model name" value of a /proc/cpuinfo text; none when it has
// none.
std::optional<QString> cpuModelName(const QByteArray& cpuinfo);

}  // namespace tavlo
