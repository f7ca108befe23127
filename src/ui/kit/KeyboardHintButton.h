#pragma once

#include "ui/kit/KitAccessibility.h"
#include "ui/kit/SymbolIcons.h"

#include <QWidget>
#include <functional>

namespace tavlo {

// A flat button that reads as a key hint: the key's symbol, its name, an em
// dash and the accented action word ("⏎ Return — continue"), with a faint
// highlight under the pointer. Texts come localized from the caller; the
// dash is looked up at paint time. GUI thread.
class KeyboardHintButton final : public QWidget, public AccessibleControl {
    Q_OBJECT
public:
    KeyboardHintButton(QString symbolName, QString label, QString accentText, qreal symbolBaselineOffset,
                       std::function<void()> action, QWidget* parent = nullptr);

    void setTexts(const QString& label, const QString& accentText);
    bool isHovered() const { return hovered_; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

    QAccessible::Role accessibleRole() const override { return QAccessible::Button; }
    QString accessibleText() const override;
    bool accessiblePress() override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    struct Run {
        QString text;
        QFont font;
        qreal width;
    };
    std::vector<Run> runs() const;
    void act();

    QString symbol_;
    QString label_;
    QString accentText_;
    qreal symbolBaselineOffset_;
    std::function<void()> action_;
    bool hovered_ = false;
    bool pressed_ = false;
};

}  // namespace tavlo
