/*
 * Lays out an icon label beside a text line with an optional caption line under it, and keeps the
 * three in step. The setters hand their value to the labels or store it, then refresh what depends
 * on it. The drawing is done in paintSymbol alone, from the stored symbol and tint, so a palette
 * or style change can repeat it without the caller.
 */
#include "backup/views/BackupSymbolLabel.h"

#include "kit/SymbolIcons.h"
#include "kit/SystemColors.h"
#include "kit/UiFont.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace tavlo {
namespace {

constexpr int kBackupSymbolSize = 14;

}  // namespace

BackupSymbolLabel::BackupSymbolLabel(QWidget* parent) : QWidget(parent)
{
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(6);
    icon_ = new QLabel(this);
    icon_->setAccessibleName(QString());
    text_ = new QLabel(this);
    text_->setWordWrap(true);
    text_->setFont(UiFont::style(UiFont::Style::body));
    text_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    caption_ = new QLabel(this);
    caption_->setWordWrap(true);
    caption_->setFont(UiFont::style(UiFont::Style::caption));
    caption_->setForegroundRole(QPalette::PlaceholderText);
    caption_->hide();
    auto* lines = new QVBoxLayout;
    lines->setContentsMargins(0, 0, 0, 0);
    lines->setSpacing(2);
    lines->addWidget(text_);
    lines->addWidget(caption_);
    // Top alignment keeps the symbol beside the first line when the text wraps.
    layout->addWidget(icon_, 0, Qt::AlignTop);
    layout->addLayout(lines, 1);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
}

void BackupSymbolLabel::setSymbol(const QString& name, Tint tint)
{
    symbol_ = name;
    tint_ = tint;
    paintSymbol();
}

void BackupSymbolLabel::setText(const QString& text)
{
    text_->setText(text);
    // Text "Paused" with caption "Since noon" is read as "Paused, Since noon"; without a caption
    // the text stands alone.
    setAccessibleName(caption_->text().isEmpty() ? text : text + QStringLiteral(", ") + caption_->text());
}

void BackupSymbolLabel::setCaption(const QString& caption)
{
    caption_->setText(caption);
    caption_->setVisible(!caption.isEmpty());
    // Setting the same text again rebuilds the accessible name, which includes the caption.
    setText(text_->text());
}

QString BackupSymbolLabel::caption() const
{
    return caption_->text();
}

QString BackupSymbolLabel::text() const
{
    return text_->text();
}

void BackupSymbolLabel::setSecondary(bool secondary)
{
    text_->setForegroundRole(secondary ? QPalette::PlaceholderText : QPalette::WindowText);
}

void BackupSymbolLabel::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    // The pixmap has its colour baked in, so a new palette needs a new pixmap.
    if (event->type() == QEvent::PaletteChange || event->type() == QEvent::StyleChange)
        paintSymbol();
}

void BackupSymbolLabel::paintSymbol()
{
    if (symbol_.isEmpty()) {
        icon_->clear();
        return;
    }
    // Lightness runs from 0 to 255: a window colour at 127 takes the dark variant, one at 128 the
    // light.
    const bool dark = palette().color(QPalette::Window).lightness() < 128;
    QColor color;
    switch (tint_) {
    case Tint::warning:
        color = SystemColors::color(SystemColors::Name::orange, dark);
        break;
    case Tint::success:
        color = SystemColors::color(SystemColors::Name::green, dark);
        break;
    case Tint::secondary:
        color = palette().color(QPalette::PlaceholderText);
        break;
    }
    const qreal dpr = devicePixelRatioF();
    icon_->setPixmap(SymbolIcons::pixmap(symbol_, kBackupSymbolSize, SymbolWeight::regular, color, dpr));
}

}  // namespace tavlo
