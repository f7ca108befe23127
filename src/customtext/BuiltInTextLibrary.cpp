/*
 * Keeps the fixed table of built-in documents for four language codes and derives their
 * identifiers. documents() picks a language's list, and an entry's textId() and guardKey() combine
 * its slug with a profile id. No text is loaded here: an entry just names its resource.
 */
#include "customtext/BuiltInTextLibrary.h"

#include <QHash>

namespace tavlo::BuiltInTextLibrary {

// For the slug "gospel-of-john" and a profile "p1" the hashed seed is
// "tavlo.builtin.gospel-of-john.p1". Another slug or profile gives another identifier, so a
// changed slug would make the document look like a new one.
QString Document::textId(const QString& profileId) const
{
    return CustomText::deterministicId(QStringLiteral("tavlo.builtin.") + slug + QLatin1Char('.') + profileId);
}

// For example "verbs-de|p1". The language is not part of the key, nor of the seed above, so slugs
// have to differ across all languages, not just within one.
QString Document::guardKey(const QString& profileId) const
{
    return slug + QLatin1Char('|') + profileId;
}

// These codes are the keys of the table in documents(). A code added here without an entry there
// gets an empty list.
const QStringList& languages()
{
    static const QStringList codes{QStringLiteral("en"), QStringLiteral("de"), QStringLiteral("ru"),
                                   QStringLiteral("ua")};
    return codes;
}

// The reference stays valid until the program ends, since both the table and the empty list are
// static.
const QList<Document>& documents(const QString& languageCode)
{
    using M = CustomTextStartMode;
    // Built once, on the first call. In each language the verb list starts at a random place, and
    // the four other documents resume where the reader stopped.
    static const QHash<QString, QList<Document>> table{
        {QStringLiteral("en"),
         {
             {QStringLiteral("irregular-verbs"), QStringLiteral("english_irregular_verbs"),
              QStringLiteral("English Irregular Verbs"), M::random},
             {QStringLiteral("travel-phrasebook"), QStringLiteral("english_travel_phrasebook"),
              QStringLiteral("English Travel Phrasebook"), M::resume},
             {QStringLiteral("python-workbook"), QStringLiteral("python_syntax_workbook"),
              QStringLiteral("Python Syntax Workbook"), M::resume},
             {QStringLiteral("gospel-of-john"), QStringLiteral("gospel_of_john"), QStringLiteral("The Gospel of John"),
              M::resume},
             {QStringLiteral("founding-documents"), QStringLiteral("americas_founding_documents"),
              QStringLiteral("America's Founding Documents"), M::resume},
         }},
        {QStringLiteral("de"),
         {
             {QStringLiteral("verbs-de"), QStringLiteral("de_irregular_verbs"),
              QStringLiteral("Starke und unregelmäßige Verben"), M::random},
             {QStringLiteral("travel-phrasebook-de"), QStringLiteral("de_travel_phrasebook"),
              QStringLiteral("Deutscher Reisesprachführer"), M::resume},
             {QStringLiteral("python-workbook-de"), QStringLiteral("de_python_workbook"),
              QStringLiteral("Python-Syntax-Übungsbuch"), M::resume},
             {QStringLiteral("gospel-john-de"), QStringLiteral("de_gospel_of_john"),
              QStringLiteral("Das Evangelium nach Johannes"), M::resume},
             {QStringLiteral("grimm-maerchen"), QStringLiteral("de_grimms_maerchen"), QStringLiteral("Grimms Märchen"),
              M::resume},
         }},
        {QStringLiteral("ru"),
         {
             {QStringLiteral("verb-aspects-ru"), QStringLiteral("ru_verb_aspects"), QStringLiteral("Виды глагола"),
              M::random},
             {QStringLiteral("travel-phrasebook-ru"), QStringLiteral("ru_travel_phrasebook"),
              QStringLiteral("Разговорник путешественника"), M::resume},
             {QStringLiteral("python-workbook-ru"), QStringLiteral("ru_python_workbook"),
              QStringLiteral("Практикум Python"), M::resume},
             {QStringLiteral("gospel-john-ru"), QStringLiteral("ru_gospel_of_john"),
              QStringLiteral("Евангелие от Иоанна"), M::resume},
             {QStringLiteral("chekhov-stories"), QStringLiteral("ru_chekhov_stories"),
              QStringLiteral("Рассказы Чехова"), M::resume},
         }},
        {QStringLiteral("ua"),
         {
             {QStringLiteral("verb-aspects-ua"), QStringLiteral("ua_verb_aspects"), QStringLiteral("Дієслівні пари"),
              M::random},
             {QStringLiteral("travel-phrasebook-ua"), QStringLiteral("ua_travel_phrasebook"),
              QStringLiteral("Розмовник мандрівника"), M::resume},
             {QStringLiteral("python-workbook-ua"), QStringLiteral("ua_python_workbook"),
              QStringLiteral("Практикум із Python"), M::resume},
             {QStringLiteral("gospel-john-ua"), QStringLiteral("ua_gospel_of_john"),
              QStringLiteral("Євангеліє від Івана"), M::resume},
             {QStringLiteral("franko-tales"), QStringLiteral("ua_franko_tales"), QStringLiteral("Казки Івана Франка"),
              M::resume},
         }},
    };
    // Static because the function returns a reference; a local list would be gone by the time the
    // caller reads it.
    static const QList<Document> none;
    // A lookup through the iterator refers to the stored list itself, whereas value() would return
    // a copy that cannot be returned by reference.
    const auto it = table.constFind(languageCode);
    return it == table.constEnd() ? none : *it;
}

}  // namespace tavlo::BuiltInTextLibrary
