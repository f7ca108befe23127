/*
 * Lays out short Markdown strings in a TightAttributedLabel and checks both the resulting text and
 * what the label does when clicked or given keys. The Label fixture shows the widget in a window
 * and takes over UrlOpener, so links that would open land in a list instead. Tests find text by
 * word: formatOf() reads the format from the label's document, and glyphOf() turns the word into a
 * point to click, using the same document at the label's width.
 */
#include "KitTestSupport.h"
#include "kit/TightAttributedLabel.h"
#include "platform/UrlOpener.h"

#include <QAbstractTextDocumentLayout>
#include <QAccessible>
#include <QTest>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextLayout>
#include <gtest/gtest.h>

using namespace tavlo;

namespace {

// Three distinct colours, so a run's foreground tells which rule coloured it.
const QColor kText(200, 200, 200);
const QColor kLink(88, 166, 255);
const QColor kBold(250, 120, 80);

struct Label {
    QWidget window;
    TightAttributedLabel* label;
    QList<QUrl> opened;

    // The handler captures `this` and is set through a static call, so the destructor has to take
    // it back before `opened` is gone. The label is given the height its text needs at 300 px,
    // which keeps the points from glyphOf() inside it.
    explicit Label(const QString& markdown, std::optional<QColor> bold = kBold)
    {
        test::pinKitLook();
        UrlOpener::setHandler([this](const QUrl& url) { opened.append(url); });
        label = new TightAttributedLabel(markdown, 1.35, 12, QFont::Normal, kText, kLink, bold, &window);
        label->setGeometry(0, 0, 300, label->heightForWidth(300));
        window.resize(320, 200);
        window.show();
        QApplication::processEvents();
    }
    ~Label() { UrlOpener::setHandler({}); }

    // The format of the first character of `word`.
    QTextCharFormat formatOf(const QString& word) const
    {
        // QTextCursor::charFormat() describes the character before the cursor, hence at + 1: for a
        // word at 9 the cursor stands at 10 and reads character 9. The const_cast is there because
        // QTextCursor takes a non-const document; nothing is edited.
        const QTextDocument& document = label->document(label->width());
        const int at = document.toPlainText().indexOf(word);
        EXPECT_GE(at, 0) << word.toStdString();
        QTextCursor cursor(const_cast<QTextDocument*>(&document));
        cursor.setPosition(at + 1);
        return cursor.charFormat();
    }

    // The middle of the glyph at a character of `word`, in the label.
    QPoint glyphOf(const QString& word, int offset = 1) const
    {
        // Goes from document position to block to line, then adds the offsets of both. In "Read
        // the notes or this." the word `notes` starts at 9, so offset 1 gives character 10, and x
        // is halfway between cursor positions 10 and 11. The word must occur in the text.
        const QTextDocument& document = label->document(label->width());
        const int at = document.toPlainText().indexOf(word) + offset;
        const QTextBlock block = document.findBlock(at);
        const int inBlock = at - block.position();
        const QTextLine line = block.layout()->lineForTextPosition(inBlock);
        const QRectF blockRect = document.documentLayout()->blockBoundingRect(block);
        const qreal x = (line.cursorToX(inBlock) + line.cursorToX(inBlock + 1)) / 2;
        return (blockRect.topLeft() + QPointF(x, line.y() + line.height() / 2)).toPoint();
    }
};

}  // namespace

TEST(MarkdownLabel, BoldRunsTakeTheBoldFontAndColourOthersStayRegular)
{
    Label l(QStringLiteral("**bold** and *it* and `code` and ~~gone~~ plain"));
    const QTextCharFormat bold = l.formatOf(QStringLiteral("bold"));
    EXPECT_EQ(bold.font().weight(), QFont::Bold);
    EXPECT_EQ(bold.font().pixelSize(), 12);
    EXPECT_EQ(bold.foreground().color(), kBold);
    EXPECT_EQ(l.label->document(300).toPlainText(), QStringLiteral("bold and it and code and gone plain"));
    // Italic, code and struck-out runs are compared with the font of a plain run, so their marks
    // must vanish without changing the look.
    const QFont regular = l.formatOf(QStringLiteral("plain")).font();
    for (const QString& word : {QStringLiteral("it"), QStringLiteral("code"), QStringLiteral("gone")}) {
        SCOPED_TRACE(word.toStdString());
        const QTextCharFormat format = l.formatOf(word);
        EXPECT_EQ(format.font(), regular);
        EXPECT_FALSE(format.font().italic());
        EXPECT_FALSE(format.font().strikeOut());
        EXPECT_EQ(format.foreground().color(), kText);
    }
    // Without a bold colour the bold run falls back to the text colour.
    Label noBoldColour(QStringLiteral("**bold**"), std::nullopt);
    EXPECT_EQ(noBoldColour.formatOf(QStringLiteral("bold")).foreground().color(), kText);
}

TEST(MarkdownLabel, LinksAreColouredAndOpenOnClickAndReturn)
{
    Label l(QStringLiteral("Read [the notes](https://example.org/notes) or [**this**](https://example.org/bold)."));
    EXPECT_EQ(l.formatOf(QStringLiteral("notes")).foreground().color(), kLink);
    // Colours first, then bold: a bold link takes the bold colour.
    const QTextCharFormat boldLink = l.formatOf(QStringLiteral("this"));
    EXPECT_EQ(boldLink.foreground().color(), kBold);
    EXPECT_EQ(boldLink.font().weight(), QFont::Bold);

    QTest::mouseClick(l.label, Qt::LeftButton, {}, l.glyphOf(QStringLiteral("notes")));
    QTest::mouseClick(l.label, Qt::LeftButton, {}, l.glyphOf(QStringLiteral("this")));
    QTest::mouseClick(l.label, Qt::LeftButton, {}, l.glyphOf(QStringLiteral("Read")));
    // Comparing the whole list also proves that the third click, on the plain word `Read`, opened
    // nothing.
    EXPECT_EQ(l.opened, (QList<QUrl>{QUrl(QStringLiteral("https://example.org/notes")),
                                     QUrl(QStringLiteral("https://example.org/bold"))}));

    // Keyboard: Tab focus lands on the first link, Tab moves on, Return opens.
    l.opened.clear();
    EXPECT_EQ(l.label->focusPolicy(), Qt::TabFocus);
    l.window.activateWindow();
    l.label->setFocus(Qt::TabFocusReason);
    EXPECT_EQ(l.label->focusedLink(), 0);
    QTest::keyClick(l.label, Qt::Key_Tab);
    EXPECT_EQ(l.label->focusedLink(), 1);
    QTest::keyClick(l.label, Qt::Key_Return);
    EXPECT_EQ(l.opened, QList<QUrl>{QUrl(QStringLiteral("https://example.org/bold"))});

    QAccessibleInterface* a11y = QAccessible::queryAccessibleInterface(l.label);
    EXPECT_EQ(a11y->text(QAccessible::Name), QStringLiteral("Read the notes or this."));
}

TEST(MarkdownLabel, AClickBesideTheEndOfALineIsNoLinkClick)
{
    Label l(QStringLiteral("See [docs](https://example.org/docs)"));
    const QPoint onLink = l.glyphOf(QStringLiteral("docs"), 3);
    EXPECT_TRUE(l.label->linkAt(onLink));
    // x = 280 is still inside the 300 px label but well right of the short text. A fuzzy hit test
    // would answer with the line's nearest character, here the end of the link, and open it.
    QTest::mouseClick(l.label, Qt::LeftButton, {}, QPoint(280, onLink.y()));
    EXPECT_TRUE(l.opened.isEmpty());
    EXPECT_FALSE(l.label->linkAt(QPoint(280, onLink.y())));
}

TEST(MarkdownLabel, LinksWithOtherSchemesAreInert)
{
    for (const QString& href : {QStringLiteral("javascript:alert(1)"), QStringLiteral("file:///etc/passwd"),
                                QStringLiteral("not a url at all"), QStringLiteral("ftp://example.org/x")}) {
        SCOPED_TRACE(href.toStdString());
        EXPECT_FALSE(TightAttributedLabel::openableUrl(href));
        // The angle brackets let Markdown accept a target with spaces, as `not a url at all` has.
        Label l(QStringLiteral("Go [here](<%1>) now").arg(href));
        // The run is still coloured as a link; what it loses is the click and the Tab focus.
        EXPECT_EQ(l.formatOf(QStringLiteral("here")).foreground().color(), kLink);
        QTest::mouseClick(l.label, Qt::LeftButton, {}, l.glyphOf(QStringLiteral("here")));
        EXPECT_TRUE(l.opened.isEmpty());
        EXPECT_EQ(l.label->focusPolicy(), Qt::NoFocus);
    }
    EXPECT_TRUE(TightAttributedLabel::openableUrl(QStringLiteral("mailto:help@example.org")));
    EXPECT_TRUE(TightAttributedLabel::openableUrl(QStringLiteral("http://example.org")));
}

TEST(MarkdownLabel, SizeForAWidthAndTheTextSizeFactors)
{
    Label l(QStringLiteral("A paragraph long enough to wrap onto a second line at three hundred pixels wide.\n\n"
                           "And a second one."));
    const std::optional<QSizeF> size = l.label->sizeThatFits(300.0);
    ASSERT_TRUE(size);
    EXPECT_EQ(size->width(), 300);
    // The height is already a whole number, so the cast to int below loses nothing.
    EXPECT_EQ(size->height(), std::ceil(size->height()));
    EXPECT_EQ(l.label->heightForWidth(300), static_cast<int>(size->height()));
    EXPECT_GT(l.label->heightForWidth(150), l.label->heightForWidth(300));
    // No width, zero, a negative and an infinite one give no size at all.
    for (const std::optional<qreal> width :
         {std::optional<qreal>(), std::optional<qreal>(0.0), std::optional<qreal>(-10.0),
          std::optional<qreal>(std::numeric_limits<qreal>::infinity())})
        EXPECT_FALSE(l.label->sizeThatFits(width));

    // Paragraphs carry no margins of their own, and lines are 1.35 apart.
    const QTextDocument& document = l.label->document(300);
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
        EXPECT_EQ(block.blockFormat().topMargin(), 0);
        EXPECT_EQ(block.blockFormat().bottomMargin(), 0);
        EXPECT_EQ(block.blockFormat().lineHeight(), 135);
    }

    using TS = TightAttributedLabel::TextSize;
    for (const auto& [textSize, factor] : {std::pair{TS::xSmall, 0.85}, std::pair{TS::large, 1.0},
                                           std::pair{TS::accessibility3, 2.0}, std::pair{TS::accessibility5, 2.6}})
        EXPECT_DOUBLE_EQ(TightAttributedLabel::textSizeFactor(textSize), factor);
    l.label->setTextSize(TS::accessibility3);
    // 12 px × 2.0 = 24. The document is checked too, since it must not keep a layout made for the
    // former size.
    EXPECT_EQ(l.label->scaledFont().pixelSize(), 24);
    EXPECT_EQ(l.formatOf(QStringLiteral("paragraph")).font().pixelSize(), 24);
}
