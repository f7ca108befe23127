#pragma once

#include <QColor>
#include <QFont>
#include <QList>
#include <QString>
#include <QWidget>

namespace tavlo {

// A tile value drawn as one line of pieces (texts on a shared baseline, or
// a symbol), `spacing` apart and centred, shrinking down to `minScale` of
// its size to fit its width. Decoration: the tile speaks for it. GUI thread.
class TileValueLabel final : public QWidget {
    Q_OBJECT
public:
    struct Piece {
        QString text;
        QFont font;
        QColor color;
        bool isSymbol = false;
        int symbolSize = 0;
    };
    static Piece text(const QString& text, const QFont& font, const QColor& color);
    static Piece symbolPiece(const QString& name, int size, const QColor& color);

    TileValueLabel(QList<Piece> pieces, int spacing, qreal minScale, QWidget* parent = nullptr);

    const QList<Piece>& pieces() const { return pieces_; }
    // The pieces' texts joined ("🔥 3").
    QString shownText() const;
    qreal fitScale() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    qreal naturalWidth() const;
    qreal pieceWidth(const Piece& piece) const;

    QList<Piece> pieces_;
    int spacing_;
    qreal minScale_;
};

}  // namespace tavlo
