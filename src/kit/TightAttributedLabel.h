#pragma once

#include "kit/KitAccessibility.h"

#include <QColor>
#include <QFont>
#include <QTextDocument>
#include <QUrl>
#include <QWidget>
#include <optional>

namespace tavlo {

// A short Markdown text (plain, bold and links) wrapped to its width with a
// chosen line height and no padding, reporting exactly the height the
// wrapped text needs. Every run takes the scaled font and `textColor`,
// links `linkColor`, bold runs the bold font of the same size and
// `boldColor` when given (after the link colour, so a bold link takes it);
// italic, code and strike-through stay in the regular font. Only https,
// http and mailto links open (through UrlOpener); any other link is
// coloured and inert. With links it is one Tab stop: Tab moves among them,
// Return opens the focused one. GUI thread.
class TightAttributedLabel final : public QWidget, public AccessibleControl {
    Q_OBJECT
public:
    // The text sizes of the original platform; Linux has none, so callers
    // use `large`.
    enum class TextSize {
        xSmall,
        small,
        medium,
        large,
        xLarge,
        xxLarge,
        xxxLarge,
        accessibility1,
        accessibility2,
        accessibility3,
        accessibility4,
        accessibility5,
    };

    TightAttributedLabel(QString markdown, qreal lineHeightMultiple, qreal baseFontSize, QFont::Weight fontWeight,
                         QColor textColor, QColor linkColor, std::optional<QColor> boldColor = std::nullopt,
                         QWidget* parent = nullptr);

    void setMarkdown(const QString& markdown);
    void setColors(QColor textColor, QColor linkColor, std::optional<QColor> boldColor);
    void setTextSize(TextSize size);

    static qreal textSizeFactor(TextSize size);
    QFont scaledFont() const;
    // The document as shown at `width` (rebuilt only when something changed).
    const QTextDocument& document(qreal width) const;
    // The link under a point, when it opens; a point beside the glyphs is none.
    std::optional<QUrl> linkAt(const QPointF& point) const;
    // A link destination that opens: https, http or mailto.
    static std::optional<QUrl> openableUrl(const QString& href);
    // The Markdown parsed into `document` (Qt's import never fails).
    static void parseMarkdown(QTextDocument& document, const QString& markdown);

    // No width of its own: none for a width that is missing or not above 0.
    std::optional<QSizeF> sizeThatFits(std::optional<qreal> width) const;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;

    int focusedLink() const { return focusedLink_; }

    QAccessible::Role accessibleRole() const override { return QAccessible::StaticText; }
    QString accessibleText() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    bool focusNextPrevChild(bool next) override;

private:
    struct LinkRange {
        int start;
        int end;
        QUrl url;
    };
    void rebuild(qreal width) const;
    void changed();
    QList<LinkRange> openableLinks() const;

    QString markdown_;
    qreal lineHeightMultiple_;
    qreal baseFontSize_;
    QFont::Weight fontWeight_;
    QColor textColor_;
    QColor linkColor_;
    std::optional<QColor> boldColor_;
    TextSize textSize_ = TextSize::large;
    mutable QTextDocument document_;
    mutable bool dirty_ = true;
    mutable qreal builtWidth_ = -1;
    int focusedLink_ = -1;
};

}  // namespace tavlo
