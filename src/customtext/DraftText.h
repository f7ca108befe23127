#pragma once

#include <QList>
#include <QString>
#include <QStringView>

namespace tavlo {

// The library editor's copy of its text, held in pieces of some thousand
// characters: an edit rewrites only the piece it falls in, and a copy (the
// snapshot a save takes) shares every piece until that piece is edited, so
// neither costs as much as the text is long. A value; copies may be read on
// any thread.
class DraftText {
public:
    static constexpr qsizetype kPieceSize = 16384;

    DraftText() = default;
    // Splits `text` into pieces of `pieceSize` characters (at least 1).
    explicit DraftText(QStringView text, qsizetype pieceSize = kPieceSize);

    qsizetype size() const { return size_; }
    bool isEmpty() const { return size_ == 0; }
    const QList<QString>& pieces() const { return pieces_; }

    // Replaces `removed` characters at `position` by `added`. False,
    // changing nothing, when that span is not inside the text.
    bool replace(qsizetype position, qsizetype removed, QStringView added);
    // The whole text: as long as the text, so not for the GUI thread on a
    // big one.
    QString toString() const;

private:
    void split(qsizetype index);

    QList<QString> pieces_;
    qsizetype size_ = 0;
    qsizetype pieceSize_ = kPieceSize;
};

}  // namespace tavlo
