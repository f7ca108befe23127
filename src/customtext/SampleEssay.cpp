/*
 * Supplies the title, text and stable id of a language's sample essay from fixed tables and
 * compiled-in resources. The title table also decides which codes have a body, while the language
 * list gives the positions that go into the default profile's ids. The loaded bodies are the only
 * state that changes, and a mutex guards them.
 */
#include "customtext/SampleEssay.h"
#include "model/ProfileId.h"

#include "customtext/CustomText.h"
#include "model/Unicode.h"
#include "platform/Files.h"

#include <QHash>
#include <mutex>

namespace tavlo::SampleEssay {

namespace {

// Far above any essay; the files are ours, the cap only keeps a read bounded.
constexpr qint64 kMaxBodyBytes = 64 * 1024;

// Has no entry for "en", "de", "ua" and "ru", which languages() does list. A code added here also
// needs its text resource, because body() takes these keys as the codes that have one.
const QHash<QString, QString>& titles()
{
    static const QHash<QString, QString> table{
        {QStringLiteral("es"), QStringLiteral("Dedos en piloto automático")},
        {QStringLiteral("pt"), QStringLiteral("Dedos no piloto automático")},
        {QStringLiteral("fr"), QStringLiteral("Doigts en pilote automatique")},
        {QStringLiteral("nl"), QStringLiteral("Vingers op autopilot")},
        {QStringLiteral("sv"), QStringLiteral("Fingrar på autopilot")},
        {QStringLiteral("no"), QStringLiteral("Fingre på autopilot")},
        {QStringLiteral("da"), QStringLiteral("Fingre på autopilot")},
        {QStringLiteral("fi"), QStringLiteral("Sormet autopilotilla")},
        {QStringLiteral("it"), QStringLiteral("Dita col pilota automatico")},
        {QStringLiteral("gr"), QStringLiteral("Δάχτυλα στον αυτόματο πιλότο")},
        {QStringLiteral("tr"), QStringLiteral("Parmaklar otomatik pilotta")},
        {QStringLiteral("cs"), QStringLiteral("Prsty na autopilotu")},
        {QStringLiteral("sk"), QStringLiteral("Prsty na autopilote")},
        {QStringLiteral("hu"), QStringLiteral("Ujjak robotpilótán")},
        {QStringLiteral("ro"), QStringLiteral("Degete pe pilot automat")},
        {QStringLiteral("bg"), QStringLiteral("Пръсти на автопилот")},
        {QStringLiteral("pl"), QStringLiteral("Palce na autopilocie")},
    };
    return table;
}

}  // namespace

// The order is part of the stored ids: index() turns a position into the last digits of textId().
// Inserting or moving a code would change the ids of those after it, so a new one belongs at the
// end.
const QStringList& languages()
{
    static const QStringList codes{
        QStringLiteral("en"), QStringLiteral("es"), QStringLiteral("pt"), QStringLiteral("fr"), QStringLiteral("de"),
        QStringLiteral("nl"), QStringLiteral("sv"), QStringLiteral("no"), QStringLiteral("da"), QStringLiteral("fi"),
        QStringLiteral("it"), QStringLiteral("gr"), QStringLiteral("tr"), QStringLiteral("cs"), QStringLiteral("sk"),
        QStringLiteral("hu"), QStringLiteral("ro"), QStringLiteral("bg"), QStringLiteral("pl"), QStringLiteral("ua"),
        QStringLiteral("ru"),
    };
    return codes;
}

// A code that is not listed gets the same number as "en", so numbers are distinct only among
// listed codes.
int index(const QString& languageCode)
{
    const qsizetype at = languages().indexOf(languageCode);
    return at < 0 ? 1 : static_cast<int>(at) + 1;
}

QString title(const QString& languageCode)
{
    return titles().value(languageCode);
}

QString body(const QString& languageCode)
{
    static std::mutex mutex;
    static QHash<QString, QString> bodies;
    // Held during the file read as well, so two threads asking for the same new code load it once.
    std::lock_guard lock(mutex);
    if (const auto it = bodies.constFind(languageCode); it != bodies.constEnd())
        return *it;
    // Checked before the path is built, so only codes from the table become part of a file name,
    // and other codes leave no entry in the cache.
    if (!titles().contains(languageCode))
        return {};
    const auto bytes =
        Files::readCapped(QStringLiteral(":/SampleEssays/") + languageCode + QStringLiteral(".txt"), kMaxBodyBytes);
    // A failed read and text that is not valid UTF-8 both end as an empty string. That result is
    // kept too, so the file is not tried again while the program runs.
    const QString text = bytes ? text::decodeUtf8Strict(*bytes).value_or(QString()) : QString();
    bodies.insert(languageCode, text);
    return text;
}

// Covers the languages without an entry in titles() too, so a match here does not mean that
// title() has a replacement to offer.
const QSet<QString>& legacyTitles()
{
    static const QSet<QString> set{
        QStringLiteral("Ten Fingers, No Looking"),
        QStringLiteral("Diez dedos, sin mirar"),
        QStringLiteral("Dez dedos, sem olhar"),
        QStringLiteral("Dix doigts, sans regarder"),
        QStringLiteral("Zehn Finger, ohne hinzusehen"),
        QStringLiteral("Tien vingers, zonder kijken"),
        QStringLiteral("Tio fingrar, utan att titta"),
        QStringLiteral("Ti fingre, uten å se"),
        QStringLiteral("Ti fingre, uden at kigge"),
        QStringLiteral("Kymmenen sormea, katsomatta"),
        QStringLiteral("Dieci dita, senza guardare"),
        QStringLiteral("Δέκα δάχτυλα, χωρίς να κοιτάζω"),
        QStringLiteral("On parmak, bakmadan"),
        QStringLiteral("Deset prstů naslepo"),
        QStringLiteral("Desať prstov naslepo"),
        QStringLiteral("Tíz ujj, vakon"),
        QStringLiteral("Zece degete, fără să privesc"),
        QStringLiteral("Десет пръста, без да гледам"),
        QStringLiteral("Dziesięć palców, bez patrzenia"),
        QStringLiteral("Десять пальців наосліп"),
        QStringLiteral("Десять пальцев вслепую"),
    };
    return set;
}

QString textId(const QString& languageCode, const QString& profileId)
{
    // The prefix lacks the last two of its final twelve hex digits, and the index fills them: "es"
    // is 2 and gives "02", "sk" is 15 and gives "0F". The padding to two digits keeps the length
    // fixed, and the upper case applies to these digits only.
    if (profileId == kDefaultProfileId)
        return QStringLiteral("custom_5A3F2C88-7E1D-4B7A-9A44-2F6D0E8C90")
               + QStringLiteral("%1").arg(index(languageCode), 2, 16, QLatin1Char('0')).toUpper();
    return CustomText::deterministicId(QStringLiteral("tavlo.sample.") + languageCode + QLatin1Char('.') + profileId);
}

}  // namespace tavlo::SampleEssay
