#pragma once

#include <QHash>
#include <QList>
#include <QMap>
#include <QSet>
#include <QString>
#include <QStringList>
#include <optional>

namespace tavlo {

// One stage of a learn track. Stage indexes 0-10 are the letter groups,
// 11-15 the advanced phases, 16 the final test; anything else is `other`.
class CurriculumPhase {
public:
    enum class Variant { letterGroup, other, advanced };
    // Stage index minus 11, in this order.
    enum class AdvancedKind { capitals, symbolsBasics, symbolsQuotes, symbolsAdvanced, numbers, finalTest };

    static CurriculumPhase letterGroup(qint64 group);
    static CurriculumPhase other(const QString& id);
    static CurriculumPhase advanced(AdvancedKind kind);

    // The phase of a stage index.
    static CurriculumPhase init(qint64 index);
    // The phase a stored phase id names; ids it does not know stay `other`.
    static CurriculumPhase fromId(const QString& id);

    QString id() const;

    Variant variant() const { return variant_; }
    qint64 group() const { return group_; }              // letterGroup only
    AdvancedKind kind() const { return kind_; }          // advanced only
    const QString& otherId() const { return otherId_; }  // other only

    bool operator==(const CurriculumPhase& other) const;

private:
    CurriculumPhase() = default;
    Variant variant_ = Variant::other;
    qint64 group_ = 0;
    AdvancedKind kind_ = AdvancedKind::capitals;
    QString otherId_;
};

// The fixed plan of the learn course per language. A character is a QString
// holding one grapheme cluster in NFC. Lookups by a language missing from the
// tables use English.
namespace Curriculum {

constexpr qint64 letterGroupCount = 11;
constexpr qint64 capitalsStage = 11;
constexpr qint64 numbersStage = 15;
constexpr qint64 finalTestStage = 16;
// Version readers assume for a language missing from `versions()`.
constexpr qint64 missingVersion = 15;

const QHash<QString, QList<QStringList>>& letterGroupTable();
const QHash<QString, QSet<QString>>& vowelTable();
// Curriculum version per language; it changes whenever the groups change.
const QMap<QString, qint64>& versions();
// `versions()` for one language, with the missing-entry rule applied.
qint64 version(const QString& language);
const QSet<QString>& apostropheLanguages();

QString phaseId(qint64 index);
QList<QStringList> letterGroups(const QString& language);
QStringList groupLetters(qint64 groupIndex, const QString& language);
QSet<QString> unlockedLetters(qint64 index, const QString& language);
QSet<QString> stageCharacters(qint64 index, const QString& language);
std::optional<QStringList> phaseKeyLabels(qint64 index, const QString& language);
std::optional<QString> phaseName(qint64 index);
std::optional<QString> compactPhaseName(qint64 index);
int maxGroupSize(const QString& language);
QSet<QString> vowels(const QString& language);

// The logical layout a track uses when none is chosen.
QString defaultLayoutId(const QString& language);

}  // namespace Curriculum
}  // namespace tavlo
