#pragma once

#include <QWidget>

namespace tavlo {

// One line of a folder path in the secondary monospaced style, shortened in
// the middle to the width it gets. A QLabel would copy the shortened text;
// this copies the whole path (context menu "Copy", Ctrl+C when focused), and
// the whole path is its accessible name. GUI thread.
class BackupPathLabel final : public QWidget {
    Q_OBJECT
public:
    static constexpr int kFontSize = 12;

    explicit BackupPathLabel(QWidget* parent = nullptr);

    void setPath(const QString& path);
    QString path() const { return path_; }
    // The text as drawn at the current width.
    QString shownText() const;
    void copyPath() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    QString path_;
};

}  // namespace tavlo
