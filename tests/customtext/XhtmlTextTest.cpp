#include "customtext/XHTMLTextExtractor.h"

#include <gtest/gtest.h>

using namespace tavlo;

namespace {

QString strict(const char* xhtml)
{
    return XHTMLTextExtractor::strictParse(QByteArray(xhtml)).value_or(QStringLiteral("<failed>"));
}

}  // namespace

TEST(XhtmlTextExtractor, StrictParseKeepsBodyTextWithBlankLinesAroundBlocks)
{
    EXPECT_EQ(strict("<html><head><title>T</title><style>p{}</style></head><body>"
                     "<p>One</p><DIV>Two <b>bold</b></DIV><script>x()</script>"
                     "<nav>N</nav><aside>A</aside><![CDATA[hidden]]>"
                     "<svg><p>s</p></svg><hr/>  </body></html>"),
              QStringLiteral("\n\nOne\n\n\n\nTwo bold\n\nNA\n\n\n\n\n\n\n\n  "));
    // Not well-formed, or an entity the parser cannot resolve.
    EXPECT_EQ(strict("<p>one<p>two</p>"), QStringLiteral("<failed>"));
    EXPECT_EQ(strict("<html><p>a &trade; b</p></html>"), QStringLiteral("<failed>"));
    EXPECT_EQ(strict("<!DOCTYPE html PUBLIC \"-//W3C//DTD XHTML 1.1//EN\" "
                     "\"http://www.w3.org/TR/xhtml11/DTD/xhtml11.dtd\"><html><p>a&trade;b</p></html>"),
              QStringLiteral("<failed>"));
    // The five XML entities are the parser's.
    EXPECT_EQ(strict("<p>&amp;&#60;br/&#62;</p>"), QStringLiteral("\n\n&<br/>\n\n"));
}

TEST(XhtmlTextExtractor, StrictParseExpandsNoDeclaredEntity)
{
    // Nested ones would stop at the reader's limit; one flat entity used
    // many times would not.
    QByteArray flat =
        "<!DOCTYPE p [<!ENTITY a \"" + QByteArray(1000, 'a') + "\">]><p>" + QByteArray("&a;").repeated(10'000) + "</p>";
    EXPECT_EQ(XHTMLTextExtractor::strictParse(flat), std::nullopt);
    EXPECT_EQ(XHTMLTextExtractor::strictParse("<!DOCTYPE p [<!ENTITY a \"x\">]><p>plain</p>"), std::nullopt);
    EXPECT_EQ(XHTMLTextExtractor::strictParse("<!DOCTYPE p><p>plain</p>"), QStringLiteral("\n\nplain\n\n"));
}

TEST(XhtmlTextExtractor, StrictParseStopsCollectingPastItsBudget)
{
    const QByteArray page = "<body><p>" + QByteArray("word ").repeated(1000) + "</p><p>more</p></body>";
    const QString text = *XHTMLTextExtractor::strictParse(page, 100);
    // Leading whitespace is free; the text ends just past the budget, on a
    // character that trimming keeps.
    EXPECT_EQ(text, QStringLiteral("\n\n") + QStringLiteral("word ").repeated(20) + QStringLiteral("w"));
    EXPECT_EQ(XHTMLTextExtractor::strictParse("<p>ab</p>", 2), QStringLiteral("\n\nab\n\n"));
}

TEST(XhtmlTextExtractor, RegexStripRemovesTagsWithoutParsing)
{
    struct Case {
        const char* html;
        const char* text;
    };
    const Case cases[] = {
        {"<HEAD><title>T</title></head><p>a</p>", " \n\na\n\n"},
        {"<script type=x>if (a<b) {}</SCRIPT>b<style>p{}</style>", " b "},
        // "<head" begins "<header" too, and runs to the next "</head>".
        {"<header>h</header>x</head>y", " y"},
        {"<figcaption>f</figcaption><hr/><br/>", " f  \n\n"},
        {"<span class=\"a\">&amp; &trade; &lt; &nbsp;&#8217;</span>", " &amp; &trade; &lt; \u00A0\u2019 "},
        {"<li>item<LI>item", "\n\nitem\n\nitem"},
        // An opening without its closing: that tag stops being looked for.
        {"<script>x<style>y</style>", " x "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.html);
        EXPECT_EQ(XHTMLTextExtractor::regexStrip(QString::fromUtf8(c.html)), QString::fromUtf8(c.text));
    }
    // Thousands of openings that are never closed take one pass, not one
    // pass per opening.
    const QString unclosed = QStringLiteral("<script>x").repeated(200'000);
    EXPECT_EQ(XHTMLTextExtractor::regexStrip(unclosed), QStringLiteral(" x").repeated(200'000));
}

TEST(XhtmlTextExtractor, DecodesNamedAndNumericEntities)
{
    using S = XHTMLTextExtractor::XmlSpecials;
    struct Case {
        const char* in;
        const char* decoded;
        const char* keepingSpecials;
    };
    const Case cases[] = {
        {"&nbsp;&mdash;&hellip;&eacute;&egrave;", "\u00A0\u2014\u2026\u00E9\u00E8", "\u00A0\u2014\u2026\u00E9\u00E8"},
        {"&#65;&#x42;&#8217;&#x1F600;", "AB\u2019\U0001F600", "AB\u2019\U0001F600"},
        {"&#xD800;|&#x110000;|&#1a;", " | | ", " | | "},
        {"&#1114112; &#X41; &#x; &amp; &trade;", "&#1114112; &#X41; &#x; &amp; &trade;",
         "&#1114112; &#X41; &#x; &amp; &trade;"},
        {"&#38;&#60;&#62;&#34;&#39;&#x26;", "&<>\"'&", "&#38;&#60;&#62;&#34;&#39;&#x26;"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.in);
        EXPECT_EQ(XHTMLTextExtractor::decodeEntities(QString::fromUtf8(c.in)), QString::fromUtf8(c.decoded));
        EXPECT_EQ(XHTMLTextExtractor::decodeEntities(QString::fromUtf8(c.in), S::keep),
                  QString::fromUtf8(c.keepingSpecials));
    }
}
