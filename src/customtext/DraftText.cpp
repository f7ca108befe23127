#include "customtext/DraftText.h"

#include <algorithm>

namespace tavlo {

DraftText::DraftText(QStringView text, qsizetype pieceSize) : pieceSize_(std::max<qsizetype>(1, pieceSize))
{
    pieces_.reserve(text.size() / pieceSize_ + 1);
    for (qsizetype at = 0; at < text.size(); at += pieceSize_)
        pieces_.append(text.mid(at, std::min(pieceSize_, text.size() - at)).toString());
    size_ = text.size();
}

bool DraftText::replace(qsizetype position, qsizetype removed, QStringView added)
{
    if (position < 0 || removed < 0 || position > size_ || removed > size_ - position)
        return false;
    if (removed == 0 && added.isEmpty())
        return true;
    if (pieces_.isEmpty())
        pieces_.append(QString());
    // The piece holding `position`; the end of the text is in the last one.
    qsizetype first = 0;
    qsizetype start = 0;
    while (first + 1 < pieces_.size() && position >= start + pieces_[first].size()) {
        start += pieces_[first].size();
        ++first;
    }
    const qsizetype offset = position - start;
    // What goes is cut from this piece and, past its end, from the next ones.
    qsizetype left = removed;
    QString& head = pieces_[first];
    const qsizetype cut = std::min(left, head.size() - offset);
    head.remove(offset, cut);
    left -= cut;
    head.insert(offset, added);
    qsizetype next = first + 1;
    while (left > 0) {
        QString& piece = pieces_[next];
        const qsizetype take = std::min(left, piece.size());
        if (take == piece.size()) {
            pieces_.removeAt(next);
        } else {
            piece.remove(0, take);
            ++next;
        }
        left -= take;
    }
    size_ += added.size() - removed;
    if (pieces_[first].isEmpty() && pieces_.size() > 1)
        pieces_.removeAt(first);
    else if (pieces_[first].size() > 2 * pieceSize_)
        split(first);
    return true;
}

void DraftText::split(qsizetype index)
{
    // Whole pieces are cut from a long insertion (a paste); the piece keeps
    // the rest, so its neighbours are left alone.
    const QString whole = pieces_[index];
    QList<QString> parts;
    for (qsizetype at = 0; at < whole.size(); at += pieceSize_)
        parts.append(whole.mid(at, std::min(pieceSize_, whole.size() - at)));
    pieces_.replace(index, parts.takeFirst());
    for (qsizetype i = 0; i < parts.size(); ++i)
        pieces_.insert(index + 1 + i, parts[i]);
}

QString DraftText::toString() const
{
    QString text;
    text.reserve(size_);
    for (const QString& piece : pieces_)
        text.append(piece);
    return text;
}

}  // namespace tavlo
