#pragma once

#include "customtext/CustomTextStore.h"
#include "customtext/CustomTextSyncHooks.h"
#include "platform/Clock.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QTemporaryDir>
#include <QThreadPool>
#include <gtest/gtest.h>
#include <linux/capability.h>
#include <memory>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace tavlo::test {

// Remembers every request in order, with the index file as it was on disk
// when the request arrived.
class RecordingSyncHooks : public CustomTextSyncHooks {
public:
    struct Call {
        QString request;  // "content", "position", "deferredContent", "deferredPosition"
        QString id;
        QByteArray indexOnDisk;
    };

    explicit RecordingSyncHooks(QString indexPath) : indexPath_(std::move(indexPath)) {}

    void queueContentUpload(const QString& id) override { record(QStringLiteral("content"), id); }
    void queuePositionUpload(const QString& id) override { record(QStringLiteral("position"), id); }
    void applyDeferredContent(const QString& id) override { record(QStringLiteral("deferredContent"), id); }
    void applyDeferredPosition(const QString& id) override { record(QStringLiteral("deferredPosition"), id); }

    // "content <id>" per call.
    QStringList requests() const
    {
        QStringList out;
        for (const Call& call : calls)
            out.append(call.request + QLatin1Char(' ') + call.id);
        return out;
    }

    QList<Call> calls;

private:
    void record(const QString& request, const QString& id)
    {
        QFile file(indexPath_);
        calls.append({request, id, file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray()});
    }
    QString indexPath_;
};

// Makes a folder read-only for this thread while alive. Root ignores file
// modes, so the thread also gives up the capabilities that override them
// (capabilities are per thread; the test process is this case's alone).
class ReadOnlyFolder {
public:
    explicit ReadOnlyFolder(QString path) : path_(std::move(path))
    {
        ::chmod(QFile::encodeName(path_).constData(), 0555);
        setOverrides(false);
        QFile probe(path_ + QStringLiteral("/.probe"));
        effective_ = !probe.open(QIODevice::WriteOnly);
        if (!effective_)
            probe.remove();
    }
    ~ReadOnlyFolder()
    {
        setOverrides(true);
        ::chmod(QFile::encodeName(path_).constData(), 0755);
    }
    // False when this environment lets the thread write anyway.
    bool effective() const { return effective_; }

private:
    static void setOverrides(bool on)
    {
        __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
        __user_cap_data_struct data[2]{};
        if (::syscall(SYS_capget, &header, data) != 0)
            return;
        for (unsigned cap : {CAP_DAC_OVERRIDE, CAP_DAC_READ_SEARCH, CAP_FOWNER}) {
            const unsigned bit = 1u << (cap % 32);
            if (on)
                data[cap / 32].effective |= data[cap / 32].permitted & bit;
            else
                data[cap / 32].effective &= ~bit;
        }
        ::syscall(SYS_capset, &header, data);
    }
    QString path_;
    bool effective_ = false;
};

// A store over a fresh folder, a manual clock on whole seconds and recording
// hooks.
class StoreFixture : public ::testing::Test {
protected:
    static constexpr double kStart = 1'700'000'000;

    StoreFixture() : folder_(dir_.path() + QStringLiteral("/CustomTexts")), hooks(folder_ + "/index.json")
    {
        QDir().mkpath(folder_);
    }

    ~StoreFixture() override
    {
        // Nothing started here may outlive the clock and the hooks, and no
        // view let go of here may outlive the store.
        QThreadPool::globalInstance()->waitForDone();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        store_.reset();
        QCoreApplication::sendPostedEvents();
    }

    CustomTextStore& store()
    {
        if (!store_)
            store_ = std::make_unique<CustomTextStore>(folder_, clock, hooks);
        return *store_;
    }
    void destroyStore() { store_.reset(); }
    // No store and an empty library folder.
    void startOver()
    {
        destroyStore();
        for (const QString& name : QDir(folder_).entryList(QDir::Files | QDir::NoDotAndDotDot))
            QFile::remove(folder_ + QLatin1Char('/') + name);
    }

    QString folder() const { return folder_; }
    QString indexPath() const { return folder_ + QStringLiteral("/index.json"); }
    QString filePath(const QString& name) const { return folder_ + QLatin1Char('/') + name; }

    // Finishes background reads and runs the queued work they and the store
    // posted to the GUI thread.
    static void deliverQueued()
    {
        QThreadPool::globalInstance()->waitForDone();
        QCoreApplication::sendPostedEvents();
    }

    static QString idFor(int n)
    {
        return QStringLiteral("custom_00000000-0000-0000-0000-%1").arg(n, 12, 10, QLatin1Char('0'));
    }

    // A plain visible text of the default profile made now.
    CustomText makeText(int n, qint64 order = 0, qint64 wordCount = 100) const
    {
        CustomText text;
        text.id = idFor(n);
        text.name = QStringLiteral("Text %1").arg(n);
        text.createdAt = clock.nowDate();
        text.updatedAt = clock.nowDate();
        text.nameStamp = text.wordsStamp = {text.updatedAt.toMSecsSinceEpoch(), {}};
        text.order = order;
        text.wordCount = wordCount;
        text.needsContentUpload = false;
        text.needsPositionUpload = false;
        return text;
    }

    void writeIndex(const QList<CustomText>& texts, QJsonDocument::JsonFormat format = QJsonDocument::Indented) const
    {
        QJsonArray array;
        for (const CustomText& text : texts)
            array.append(text.toJson());
        writeBytes(indexPath(), QJsonDocument(array).toJson(format));
    }

    static void writeBytes(const QString& path, const QByteArray& bytes)
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(bytes);
    }

    static QByteArray readBytes(const QString& path)
    {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    QByteArray indexBytes() const { return readBytes(indexPath()); }
    QJsonArray indexArray() const { return QJsonDocument::fromJson(indexBytes()).array(); }
    QStringList indexIds() const
    {
        QStringList ids;
        for (const QJsonValue& v : indexArray())
            ids.append(v.toObject().value(QStringLiteral("id")).toString());
        return ids;
    }
    QStringList entryIds() const
    {
        QStringList ids;
        for (const CustomText& text : store_->entries())
            ids.append(text.id);
        return ids;
    }
    // Files in the library folder whose names start with the prefix.
    QStringList filesStartingWith(const QString& prefix) const
    {
        return QDir(folder_).entryList({prefix + QLatin1Char('*')}, QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot);
    }

private:
    QTemporaryDir dir_;
    QString folder_;

protected:
    ManualClock clock{kStart};
    RecordingSyncHooks hooks;

private:
    std::unique_ptr<CustomTextStore> store_;
};

}  // namespace tavlo::test
