#include "customtext/CustomTextStore.h"

#include "platform/AppPaths.h"
#include "platform/Background.h"
#include "platform/Files.h"
#include "platform/Log.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonParseError>

TAVLO_LOGGING_CATEGORY(lcCustomTextStore, "com.tavlo.CustomTextStore")

namespace tavlo {
namespace {

// The index lists entries only, never texts; far below this.
constexpr qint64 kIndexReadCap = 16 * 1024 * 1024;

QHash<QString, QString> readIndexNames(const QString& path)
{
    QHash<QString, QString> names;
    if (!QFileInfo::exists(path))
        return names;
    const auto bytes = Files::readCapped(path, kIndexReadCap);
    if (!bytes) {
        qCWarning(lcCustomTextStore).noquote() << "index.json could not be read:" << privatePayload(path);
        return names;
    }
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(*bytes, &error);
    if (error.error != QJsonParseError::NoError || !document.isArray()) {
        qCWarning(lcCustomTextStore).noquote() << "index.json decode failed:" << error.errorString();
        return names;
    }
    for (const QJsonValue& entry : document.array()) {
        const QJsonValue id = entry.toObject().value(QLatin1String("id"));
        const QJsonValue name = entry.toObject().value(QLatin1String("name"));
        if (id.isString() && name.isString())
            names.insert(id.toString(), name.toString());
    }
    return names;
}

}  // namespace

CustomTextStore::CustomTextStore()
{
    // First use may come from any thread; the store belongs to the GUI thread.
    if (auto* app = QCoreApplication::instance())
        moveToThread(app->thread());
}

CustomTextStore& CustomTextStore::shared()
{
    // Never destroyed: a load still running at exit hands back to it.
    static CustomTextStore* store = new CustomTextStore;
    return *store;
}

void CustomTextStore::loadInBackground()
{
    if (loadStarted_)
        return;
    loadStarted_ = true;
    const QString path = AppPaths::applicationSupportDir() + QStringLiteral("/CustomTexts/index.json");
    runInBackgroundThen(
        this, [path] { return readIndexNames(path); },
        [this](QHash<QString, QString> names) { names_ = std::move(names); });
}

std::optional<QString> CustomTextStore::textName(const QString& id) const
{
    const auto it = names_.constFind(id);
    if (it == names_.cend())
        return std::nullopt;
    return it.value();
}

}  // namespace tavlo
