#pragma once

#include <QByteArray>
#include <QList>
#include <QMap>
#include <QSet>
#include <QString>
#include <optional>

// The tokens the folder gives its readers, their one format: versioned CBOR
// (version 1) of at most kMaxBytes; bytes of another version, too many or
// not of the form read as none, and the reader starts over.
//
// A zone's token says, per device, which of its files' first seqs (origSeq)
// it has been given, the zone's generation, and what it is owed: versions it
// was due that were not whole yet (an asset on its way or damaged).
// A database token says what each zone held when it was given, so a zone is
// listed as changed when anything came or went.
namespace tavlo::cloud::FolderToken {

inline constexpr qint64 kVersion = 1;
inline constexpr qsizetype kMaxBytes = 1024 * 1024;

// Sorted, disjoint ranges of seqs.
class SeqSet {
public:
    bool contains(qint64 seq) const;
    void add(qint64 seq);
    void remove(qint64 seq);
    // The highest n with 1..n all in it (what a version before this read).
    qint64 prefix() const;
    QList<qint64> flat() const;  // lo, hi, lo, hi, ...
    static std::optional<SeqSet> fromFlat(const QList<qint64>& flat);
    static SeqSet upTo(qint64 seq);

    friend bool operator==(const SeqSet&, const SeqSet&) = default;

private:
    QList<std::pair<qint64, qint64>> ranges_;
};

// A version owed (its asset not whole yet), or, with no name, a file whose
// lines did not all arrive whole: what it holds is given once it has.
struct Owed {
    QString device;
    qint64 origSeq = 0;
    QString name;

    friend bool operator==(const Owed&, const Owed&) = default;
};

struct Token {
    QMap<QString, SeqSet> given;
    std::optional<QString> generation;
    QList<Owed> owed;
};

// Versioned CBOR; a token of a version before this (seqs read per device)
// reads as given up to those seqs.
QByteArray encode(const Token& token);
std::optional<Token> decode(const QByteArray& bytes);

// Per zone present when it was given: the highest seq per device (what a
// version before this read), what the zone held (FolderCloudDatabase's
// fingerprint), where this computer's files ended below what it wrote there,
// and its generation; the zones whose last page left something owed; and
// how often this computer's data had been sent again.
struct DatabaseToken {
    QMap<QString, QMap<QString, qint64>> zones;
    QMap<QString, qint64> prints;
    QMap<QString, QMap<QString, qint64>> lost;
    QMap<QString, QString> generations;
    QSet<QString> owing;
    qint64 sentAgain = 0;
};

QByteArray encodeDatabase(const DatabaseToken& token);
std::optional<DatabaseToken> decodeDatabase(const QByteArray& bytes);

}  // namespace tavlo::cloud::FolderToken
