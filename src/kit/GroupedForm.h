#pragma once

#include <QWidget>

class QLabel;
class QVBoxLayout;

namespace tavlo {

// One section's panel: a rounded, faintly tinted box of rows with thin
// dividers between them.
class GroupedFormSection : public QWidget {
    Q_OBJECT
public:
    explicit GroupedFormSection(QWidget* parent = nullptr);

    // A row of `label` at the leading edge and `control` at the trailing
    // one. Returns the label.
    QLabel* addRow(const QString& label, QWidget* control);
    // A row that is one widget across the whole width.
    void addRow(QWidget* row);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QVBoxLayout* rows_;
};

// The settings tabs' form: sections stacked top to bottom, each a header
// above its panel, in the application's standard palette. Fixed to its
// ideal height (free horizontally), which the settings window fits itself
// to. GUI thread.
class GroupedForm : public QWidget {
    Q_OBJECT
public:
    static constexpr int kMargin = 20;
    static constexpr int kSectionSpacing = 18;
    static constexpr int kHeaderSpacing = 6;
    static constexpr int kRowHorizontalPadding = 10;
    static constexpr int kRowVerticalPadding = 7;

    explicit GroupedForm(QWidget* parent = nullptr);

    // A section under a plain header text (no header when empty).
    GroupedFormSection* addSection(const QString& header = {});
    // A section under a header row of the caller's (text, spacer, button).
    GroupedFormSection* addSection(QWidget* headerRow);

    // A whole section of the caller's, header and panel built together (one
    // that changes its header with its state).
    void addSectionWidget(QWidget* section);

    // The header text of a section, styled as the form's headers are.
    static QLabel* makeHeaderLabel(const QString& text, QWidget* parent = nullptr);
    // A secondary text (descriptions, captions).
    static QLabel* makeSecondaryLabel(const QString& text, QWidget* parent = nullptr);

private:
    QVBoxLayout* sections_;
};

}  // namespace tavlo
