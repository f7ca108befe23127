#pragma once

#include <QWidget>

class QLabel;

namespace tavlo {

// A symbol beside a text that wraps onto as many lines as it needs: the
// backup tab's warning labels and the cloud section's idle status. The
// symbol is drawn in a colour of the desktop's accent set, chosen light or
// dark by the palette. GUI thread.
class BackupSymbolLabel final : public QWidget {
    Q_OBJECT
public:
    enum class Tint { warning, success, secondary };

    explicit BackupSymbolLabel(QWidget* parent = nullptr);

    void setSymbol(const QString& name, Tint tint);
    void setText(const QString& text);
    QString text() const;
    QString symbolName() const { return symbol_; }
    Tint tint() const { return tint_; }
    // The text drawn in the secondary style (else the primary one).
    void setSecondary(bool secondary);
    // A second line under the text in the caption style; empty hides it.
    void setCaption(const QString& caption);
    QString caption() const;
    QLabel* textLabel() const { return text_; }
    QLabel* captionLabel() const { return caption_; }

protected:
    void changeEvent(QEvent* event) override;

private:
    void paintSymbol();

    QLabel* icon_;
    QLabel* text_;
    QLabel* caption_;
    QString symbol_;
    Tint tint_ = Tint::warning;
};

}  // namespace tavlo
