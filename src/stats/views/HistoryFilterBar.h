#pragma once

#include <QAbstractButton>
#include <QPointer>
#include <QWidget>

class QMenu;
class QStackedLayout;

namespace tavlo {

class AllHistoryTabViewModel;
class FilterMenuButton;
class SessionFilterStore;

// The clear button of the date chip: "xmark.circle.fill" at 12 px in
// dashboardLabelDim, no chrome. GUI thread.
class HistoryClearButton final : public QAbstractButton {
    Q_OBJECT
public:
    explicit HistoryClearButton(QWidget* parent = nullptr);
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
};

// The day of the history's date filter, "· N session(s)" (the rows loaded
// so far) and the clear button, which removes the day and reloads. GUI
// thread.
class HistoryDateChip final : public QWidget {
    Q_OBJECT
public:
    explicit HistoryDateChip(AllHistoryTabViewModel& history, QWidget* parent = nullptr);

    // Empty without a day.
    QString dayText() const;
    QString countText() const;
    HistoryClearButton* clearButton() const { return clear_; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    qreal textWidth() const;

    AllHistoryTabViewModel& history_;
    HistoryClearButton* clear_;
};

// The filter bar of the All history table: the date chip while a day is
// set, else the Mode and Lang menus 12 apart, whose check items are rebuilt
// each time a menu opens. GUI thread.
class HistoryFilterBar final : public QWidget {
    Q_OBJECT
public:
    explicit HistoryFilterBar(AllHistoryTabViewModel& history, QWidget* parent = nullptr);

    bool showsDateChip() const;
    FilterMenuButton* modeButton() const { return modeButton_; }
    FilterMenuButton* languageButton() const { return languageButton_; }
    HistoryDateChip* dateChip() const { return dateChip_; }
    QMenu* modeMenu() const { return modeMenu_; }
    QMenu* languageMenu() const { return languageMenu_; }

    // Mode: All / Mode: Learn; Lang: All / Lang: German.
    QString modeLabel() const;
    QString languageLabel() const;

private:
    void connectStore();
    void refresh();
    void rebuildModeMenu();
    void rebuildLanguageMenu();

    AllHistoryTabViewModel& history_;
    QPointer<SessionFilterStore> store_;
    QList<QMetaObject::Connection> storeConnections_;
    QStackedLayout* stack_;
    QWidget* menus_;
    QMenu* modeMenu_;
    QMenu* languageMenu_;
    FilterMenuButton* modeButton_;
    FilterMenuButton* languageButton_;
    HistoryDateChip* dateChip_;
};

}  // namespace tavlo
