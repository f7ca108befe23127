#pragma once

#include <QColor>
#include <QFont>
#include <QString>
#include <QWidget>
#include <functional>

namespace tavlo {

// A symbol of the course list's rows in a box `width` wide, its colour
// asked at each paint (so a theme change shows at once). GUI thread.
class CourseRowSymbol final : public QWidget {
    Q_OBJECT
public:
    CourseRowSymbol(QString name, qreal pixels, bool bold, std::function<QColor()> color, int width,
                    QWidget* parent = nullptr);

    QString name() const { return name_; }
    QColor color() const { return color_(); }

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString name_;
    qreal pixels_;
    bool bold_;
    std::function<QColor()> color_;
    int width_;
};

// One line of a course row's text, font and colour asked at each paint;
// cut with "…" when the row is narrow. GUI thread.
class CourseRowText final : public QWidget {
    Q_OBJECT
public:
    CourseRowText(std::function<QString()> text, std::function<QFont()> font, std::function<QColor()> color,
                  QWidget* parent = nullptr);

    QString text() const { return text_(); }
    QColor color() const { return color_(); }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    std::function<QString()> text_;
    std::function<QFont()> font_;
    std::function<QColor()> color_;
};

}  // namespace tavlo
