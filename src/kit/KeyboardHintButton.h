#pragma once

#include "kit/KitControl.h"
#include "kit/SymbolIcons.h"

#include <QWidget>
#include <functional>

namespace tavlo {

// A flat button that reads as a key hint: the key's symbol, its name, an em
// dash and the accented action word ("⏎ Return — continue"), with a faint
// highlight under the pointer. Texts come localized from the caller; the
// dash is looked up at paint time. GUI thread.
class KeyboardHintButton final : public KitControl {
    Q_OBJECT
public:
    KeyboardHintButton(QString symbolName, QString label, QString accentText, qreal symbolBaselineOffset,
                       std::function<void()> action, QWidget* parent = nullptr);

    void setTexts(const QString& label, const QString& accentText);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

    QAccessible::Role accessibleRole() const override { return QAccessible::Button; }
    QString accessibleText() const override;

protected:
    void activate() override;
    void paintEvent(QPaintEvent* event) override;

private:
    struct Run {
        QString text;
        QFont font;
        qreal width;
    };
    std::vector<Run> runs() const;

    QString symbol_;
    QString label_;
    QString accentText_;
    qreal symbolBaselineOffset_;
    std::function<void()> action_;
};

}  // namespace tavlo
