/*
 * Looks up interface texts by key in string tables parsed from JSON resources, one table per
 * language. Installing a language fetches its table through a shared cache and then swaps the
 * process-wide state under a mutex. A lookup copies that state under the same mutex and searches
 * the table after letting go of it, which works because a table is not altered once parsed. Unless
 * an override answers, a text that cannot be found comes back as the caller's default.
 */
#include "settings/LocalizedText.h"

#include "platform/Files.h"
#include "platform/Localized.h"
#include "platform/ResourceLocator.h"
#include "platform/SystemLocale.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <map>
#include <mutex>

namespace tavlo {
namespace {

// Guards the state in force and the table cache. Held only to copy or
// replace a value, never while a table is read or parsed.
std::mutex& langStateMutex()
{
    static std::mutex mutex;
    return mutex;
}

LangState& stateInForce()
{
    static LangState state;
    return state;
}

// Successful loads only; shrinks only through releaseIdleLanguageTables.
std::map<QString, std::shared_ptr<const StringTable>>& tableCache()
{
    static std::map<QString, std::shared_ptr<const StringTable>> cache;
    return cache;
}

std::shared_ptr<const StringTable> parseTable(const QByteArray& bytes)
{
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(bytes, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return nullptr;
    auto table = std::make_shared<StringTable>();
    const QJsonObject object = document.object();
    for (auto it = object.begin(); it != object.end(); ++it) {
        // Numbers, nested objects and other non-string values are skipped, so their keys count as
        // missing and a lookup gives the default text.
        if (it.value().isString())
            table->insert(it.key(), it.value().toString());
    }
    return table;
}

}  // namespace

LangState LangState::current()
{
    std::lock_guard lock(langStateMutex());
    return stateInForce();
}

void LangState::install(const std::optional<QString>& code, const QLocale& locale)
{
    std::shared_ptr<const StringTable> table;
    // The table is fetched before the lock below is taken: languageTable locks the same mutex,
    // which is not recursive, so calling it inside that block would deadlock.
    if (code && !code->isEmpty())
        table = languageTable(*code);
    LangState state;
    state.code = code;
    state.table = std::move(table);
    state.locale = locale;
    {
        std::lock_guard lock(langStateMutex());
        stateInForce() = std::move(state);
    }
    // The platform's localized() reaches the tables only from here on.
    installLocalizedLookup(&localizedText);
}

std::shared_ptr<const StringTable> languageTable(const QString& code)
{
    {
        std::lock_guard lock(langStateMutex());
        auto& cache = tableCache();
        if (auto it = cache.find(code); it != cache.end())
            return it->second;
    }
    // The code may come from the system's preferences: only a plain name
    // reaches the resource folder.
    if (!Files::isSafeComponent(code))
        return nullptr;
    const std::optional<QByteArray> bytes =
        ResourceLocator::shared().load(QStringLiteral("strings"), code, QStringLiteral("json"));
    // A failure leaves nothing in the cache, so the next call for the same code tries the resource
    // again.
    if (!bytes)
        return nullptr;
    std::shared_ptr<const StringTable> table = parseTable(*bytes);
    if (!table)
        return nullptr;
    std::lock_guard lock(langStateMutex());
    // Another thread may have loaded it meanwhile; keep the first.
    auto [it, inserted] = tableCache().emplace(code, std::move(table));
    return it->second;
}

void releaseIdleLanguageTables()
{
    std::lock_guard lock(langStateMutex());
    auto& cache = tableCache();
    for (auto it = cache.begin(); it != cache.end();) {
        // A count of 1 means the cache holds the last reference. References are copied out of the
        // cache only under this mutex, so no other thread can pick the table up between the check
        // and the erase.
        if (it->second.use_count() == 1)
            it = cache.erase(it);
        else
            ++it;
    }
}

QString localizedText(const QString& key, const QString& defaultValue)
{
    // An override, when there is one, has the final say: its result is returned even if the table
    // in force holds the key.
    if (LocalizedLookup lookup = localizedLookupOverride())
        return lookup(key, defaultValue);
    // The copy shares ownership of the table, so it stays alive through the search even if another
    // thread installs a new language and releases idle tables.
    const LangState state = LangState::current();
    if (state.table) {
        const auto it = state.table->constFind(key);
        if (it != state.table->constEnd())
            return *it;
    }
    return defaultValue;
}

QString languageCodeOfTag(const QString& tag)
{
    // "zh-Hans-CN" gives "zh", and a tag without a hyphen comes back whole. Splitting yields at
    // least one part even for an empty tag, so first() always has an element.
    return tag.split(QLatin1Char('-')).first();
}

QString localizedInSystemLanguage(const QString& key, const QString& defaultValue)
{
    const QStringList tags = SystemLocale::preferredLanguages();
    if (tags.isEmpty())
        return defaultValue;
    // This may load and cache another language's table, but the state in force is left as it is.
    const std::shared_ptr<const StringTable> table = languageTable(languageCodeOfTag(tags.first()));
    if (!table)
        return defaultValue;
    return table->value(key, defaultValue);
}

}  // namespace tavlo
