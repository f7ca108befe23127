/*
 * Answers questions about the running Linux machine from Qt, sysconf, /proc/cpuinfo and the
 * environment. Callers share one stateless instance through current(), and nothing is cached here,
 * so each call asks again.
 */
#include "platform/SystemInfo.h"

#include "platform/Files.h"

#include <QDir>
#include <QStorageInfo>
#include <QSysInfo>
#include <unistd.h>

namespace tavlo {
namespace {

class LinuxSystemInfo final : public SystemInfo {
public:
    QString osName() const override { return QSysInfo::prettyProductName(); }

    std::optional<QString> cpuBrand() const override
    {
        // A pseudo-file: its size reads as 0, so the capped read goes by
        // what it gives.
        const Files::CappedRead read = Files::readCapped(QStringLiteral("/proc/cpuinfo"), 4 * 1024 * 1024);
        return read ? cpuModelName(*read) : std::nullopt;
    }

    qint64 physicalMemoryBytes() const override
    {
        const long pages = ::sysconf(_SC_PHYS_PAGES);
        const long pageSize = ::sysconf(_SC_PAGE_SIZE);
        // sysconf gives -1 on failure, which turns into 0 here. The cast comes before the product
        // so that a 32-bit long cannot overflow: 4194304 pages of 4096 bytes are 17179869184
        // bytes.
        return pages > 0 && pageSize > 0 ? static_cast<qint64>(pages) * pageSize : 0;
    }

    std::optional<qint64> homeFreeBytes() const override
    {
        const QStorageInfo storage(QDir::homePath());
        if (!storage.isValid() || !storage.isReady())
            return std::nullopt;
        return storage.bytesAvailable();
    }

    bool isSandboxed() const override
    {
        return qEnvironmentVariableIsSet("FLATPAK_ID") || qEnvironmentVariableIsSet("SNAP");
    }
};

}  // namespace

const SystemInfo& SystemInfo::current()
{
    static const LinuxSystemInfo info;
    return info;
}

std::optional<QString> cpuModelName(const QByteArray& cpuinfo)
{
    for (const QByteArray& line : cpuinfo.split('\n')) {
        // Splits at the first colon, so a value may hold colons itself; the trim drops the padding
        // around the name.
        const qsizetype colon = line.indexOf(':');
        if (colon < 0 || line.left(colon).trimmed() != "model name")
            continue;
        const QString value = QString::fromUtf8(line.mid(colon + 1)).trimmed();
        // An empty value does not end the search; a later processor's line may have one.
        if (!value.isEmpty())
            return value;
    }
    return std::nullopt;
}

}  // namespace tavlo
