#pragma once

#include <QWidget>

class QVBoxLayout;

namespace tavlo {

class GroupedFormSection;

// One section of the backup tab built whole, so a section can change its
// header with its state: `header` (a label, or a row of label, space and
// help button) above a grouped panel, spaced as the settings form spaces
// them. Returns the frame; `panel` receives the panel to add rows to.
QWidget* makeBackupSectionFrame(QWidget* header, GroupedFormSection** panel, QWidget* parent);

// Pages of which one is shown, as tall as that page. A QStackedWidget
// would not do: its layout answers the height for a width with its tallest
// page, wrapped texts included, hidden pages too.
class BackupPageStack final : public QWidget {
    Q_OBJECT
public:
    explicit BackupPageStack(QWidget* parent = nullptr);

    // Adds a page, hidden unless it is the first.
    void addWidget(QWidget* page);
    // Shows page `index`, hides the others.
    void showPage(int index);
    int currentIndex() const { return current_; }
    int count() const;
    QWidget* widget(int index) const;

private:
    QVBoxLayout* pages_;
    int current_ = 0;
};

}  // namespace tavlo
