/*
 * Builds a settings form out of nested vertical layouts: the form stacks headers and section
 * panels, and each panel stacks its rows. Both layouts have a spacing of 0; the form inserts its
 * gaps as explicit spacer items, because the gap under a header differs from the one between
 * sections. The panel's box and dividers are painted by the section itself from the current row
 * positions, so rows need no frames of their own.
 */
#include "kit/GroupedForm.h"

#include "kit/CrispLine.h"
#include "kit/KitStyle.h"
#include "kit/UiFont.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

namespace tavlo {
namespace {

constexpr qreal kPanelRadius = 8;

QColor textTint(const QWidget& widget, qreal alpha)
{
    // Tints derive from the palette's text colour, so the panel and its dividers stay visible on
    // both light and dark palettes.
    return kit::withAlpha(widget.palette().color(QPalette::WindowText), alpha);
}

}  // namespace

GroupedFormSection::GroupedFormSection(QWidget* parent) : QWidget(parent)
{
    rows_ = new QVBoxLayout(this);
    rows_->setContentsMargins(0, 0, 0, 0);
    rows_->setSpacing(0);
}

QLabel* GroupedFormSection::addRow(const QString& label, QWidget* control)
{
    auto* row = new QWidget(this);
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(GroupedForm::kRowHorizontalPadding, GroupedForm::kRowVerticalPadding,
                               GroupedForm::kRowHorizontalPadding, GroupedForm::kRowVerticalPadding);
    auto* text = new QLabel(label, row);
    text->setFont(UiFont::style(UiFont::Style::body));
    layout->addWidget(text);
    // The stretch takes up the spare width, which pushes the control to the trailing edge.
    layout->addStretch(1);
    layout->addWidget(control, 0, Qt::AlignVCenter);
    // As the label's buddy, the control receives focus from a mnemonic in the label text.
    text->setBuddy(control);
    rows_->addWidget(row);
    return text;
}

void GroupedFormSection::addRow(QWidget* row)
{
    row->setParent(this);
    // The padding is set on the caller's widget itself and replaces any contents margins it had,
    // so its content lines up with that of the labelled rows.
    row->setContentsMargins(GroupedForm::kRowHorizontalPadding, GroupedForm::kRowVerticalPadding,
                            GroupedForm::kRowHorizontalPadding, GroupedForm::kRowVerticalPadding);
    rows_->addWidget(row);
}

void GroupedFormSection::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    const QRectF panel = QRectF(rect());
    kit::fillRounded(painter, panel, kPanelRadius, textTint(*this, 0.045));
    CrispLine::insideBorder(painter, panel, kPanelRadius, 1, textTint(*this, 0.08));
    // Dividers between rows, inset like the rows' text.
    for (int i = 1; i < rows_->count(); ++i) {
        // Starts at row 1 because each divider is drawn at the top of the row below it. With no
        // spacing between rows, that row's y is exactly the boundary.
        const QWidget* row = rows_->itemAt(i)->widget();
        if (!row || !row->isVisible())
            continue;
        CrispLine::horizontal(painter, GroupedForm::kRowHorizontalPadding, width() - GroupedForm::kRowHorizontalPadding,
                              row->y(), 1, textTint(*this, 0.1));
    }
}

GroupedForm::GroupedForm(QWidget* parent) : QWidget(parent)
{
    sections_ = new QVBoxLayout(this);
    sections_->setContentsMargins(kMargin, kMargin, kMargin, kMargin);
    sections_->setSpacing(0);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
}

GroupedFormSection* GroupedForm::addSection(const QString& header)
{
    // The conditional has the type QLabel*, so this calls the QWidget* overload, where null means
    // no header.
    return addSection(header.isEmpty() ? nullptr : makeHeaderLabel(header));
}

GroupedFormSection* GroupedForm::addSection(QWidget* headerRow)
{
    // The gap goes in front of every section but the first, so none is left over at the bottom of
    // the form.
    if (sections_->count() > 0)
        sections_->addSpacing(kSectionSpacing);
    if (headerRow) {
        headerRow->setParent(this);
        // The leading inset matches the rows' padding, so the header text starts above the row
        // labels. This too replaces the margins of the caller's widget.
        headerRow->setContentsMargins(kRowHorizontalPadding, 0, 2, 0);
        sections_->addWidget(headerRow);
        sections_->addSpacing(kHeaderSpacing);
    }
    auto* section = new GroupedFormSection(this);
    sections_->addWidget(section);
    return section;
}

void GroupedForm::addSectionWidget(QWidget* section)
{
    if (sections_->count() > 0)
        sections_->addSpacing(kSectionSpacing);
    section->setParent(this);
    sections_->addWidget(section);
}

QLabel* GroupedForm::makeHeaderLabel(const QString& text, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    label->setFont(UiFont::style(UiFont::Style::headline));
    return label;
}

QLabel* GroupedForm::makeSecondaryLabel(const QString& text, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    label->setFont(UiFont::style(UiFont::Style::callout));
    // A role, unlike a fixed colour, keeps the label in step with later palette changes.
    label->setForegroundRole(QPalette::PlaceholderText);
    return label;
}

}  // namespace tavlo
