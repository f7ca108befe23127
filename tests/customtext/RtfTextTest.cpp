/*
 * Checks RtfTextExtractor::extract, which turns RTF bytes into plain text or returns nothing. The
 * first test pairs small documents with the exact text expected, and the second lists input that
 * must be refused. Damage alone is no reason to refuse: an unclosed group or data after the last
 * brace still gives its text.
 */
#include "customtext/RtfTextExtractor.h"

#include <gtest/gtest.h>

using namespace tavlo;

namespace {

QString extracted(const QByteArray& rtf)
{
    return RtfTextExtractor::extract(rtf).value_or(QStringLiteral("<unreadable>"));
}

}  // namespace

TEST(RtfTextExtractor, ReadsTheBodyText)
{
    struct Case {
        const char* rtf;
        const char* text;
    };
    const Case cases[] = {
        {"{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0\\fswiss "
         "Helvetica;}}{\\colortbl;\\red255\\green0\\blue0;}"
         "\\pard\\f0\\fs24 First line\\par Second\\line line\\par}",
         "First line\n\nSecond\nline\n\n"},
        {"{\\rtf1\\ansi\\ansicpg1252 Caf\\'e9 cr\\'E8me}", "Caf\u00E9 cr\u00E8me"},
        {"{\\rtf1\\ansi\\ansicpg1251 \\'cf\\'f0\\'e8\\'e2\\'e5\\'f2}", "\u041F\u0440\u0438\u0432\u0435\u0442"},
        {"{\\rtf1\\ansicpg99999 \\'e9}", "\u00E9"},  // an unknown code page reads as 1252
        {"{\\rtf1 caf\xE9}", "caf\u00E9"},           // 8-bit text is in the code page too
        {"{\\rtf1\\uc1 It\\u8217?s \\u8220\\'93quoted\\u8221\\'94}", "It\u2019s \u201Cquoted\u201D"},
        {"{\\rtf1\\uc2 a\\u233xxb{\\uc0\\u233 c}\\u233yyd}", "a\u00E9b\u00E9c\u00E9d"},
        {"{\\rtf1 \\u-10179?\\u-8704? lone\\u-10179? \\u-8704?x}", "\U0001F600 lone x"},
        {"{\\rtf1 a\\tab b\\cell c\\row d\\sect e\\page f}", "a\tb\tc\nd\n\ne\n\nf"},
        {"{\\rtf1 \\{x\\}\\\\ a\\~b\\_c\\-d}", "{x}\\ a\u00A0b\u2011c\u00ADd"},
        {"{\\rtf1 \\emdash\\endash\\lquote\\rquote\\ldblquote\\rdblquote\\bullet}",
         "\u2014\u2013\u2018\u2019\u201C\u201D\u2022"},
        {"{\\rtf1 {\\*\\generator Writer;}{\\info{\\title T}}{\\stylesheet{\\s1 Heading;}}"
         "{\\header H}{\\footer F}{\\pict\\pngblip 89504e47}{\\object\\objdata 0102}Body}",
         "Body"},
        {"{\\rtf1 a\\bin4 {}\\x b}", "a b"},
        {"{\\rtf1 one\\\ntwo\r\n three}", "one\n\ntwo three"},
        {"{\\rtf1 end} trailing", "end"},
        {"{\\rtf1 unclosed", "unclosed"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.rtf);
        EXPECT_EQ(extracted(c.rtf), QString::fromUtf8(c.text));
    }
}

TEST(RtfTextExtractor, RefusesWhatIsNotReadableRtf)
{
    struct Case {
        const char* what;
        QByteArray rtf;
    };
    // The lengths keep the zero bytes in the data. The outer group plus 256 more makes 257, and
    // the braces balance, so depth is the only reason to refuse it. The million groups must be
    // refused without exhausting the stack.
    const Case cases[] = {
        {"plain text named .rtf", "Just some words"},
        {"binary", QByteArray("\x89PNG\r\n\x1a\n\0\0", 10)},
        {"NUL byte", QByteArray("{\\rtf1 a\0b}", 11)},
        {"negative \\bin", "{\\rtf1 a\\bin-5 b}"},
        {"\\bin past the data", "{\\rtf1 a\\bin999 b}"},
        {"257 nested groups", "{\\rtf1" + QByteArray("{").repeated(256) + "x" + QByteArray("}").repeated(257)},
        {"a million nested groups", "{\\rtf1" + QByteArray("{").repeated(1'000'000)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(RtfTextExtractor::extract(c.rtf), std::nullopt);
    }
    // The other side of the limit: the outer group plus 255 more is 256 deep, and is still read.
    EXPECT_EQ(extracted("{\\rtf1" + QByteArray("{").repeated(255) + "deep" + QByteArray("}").repeated(256)),
              QStringLiteral("deep"));
}
