/*
 * Turns RTF bytes into plain text in a single pass. run() walks the bytes and keeps a stack of
 * groups, passing what follows a backslash to control() and controlWord(). Text reaches the output
 * by three ways, putByte() for 8-bit characters, put() for fixed strings and putUnicode() for
 * escapes, and these check whether the current group is skipped. 8-bit characters wait in a buffer
 * until something else is to be written or the code page changes, so the other two must flush it
 * first to keep the order.
 */
#include "customtext/RtfTextExtractor.h"

#include <QHash>
#include <QList>
#include <QSet>
#include <QStringDecoder>
#include <algorithm>

namespace tavlo::RtfTextExtractor {

namespace {

// The page in force until the document names one, and the replacement for a page that has no
// decoder.
constexpr int kDefaultCodePage = 1252;
// Parameters are at most a few digits in real documents; larger ones are
// held here instead of overflowing.
constexpr qint64 kParameterCeiling = qint64(1) << 40;

bool isLetter(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

bool isDigit(char c)
{
    return c >= '0' && c <= '9';
}

int hexValue(char c)
{
    if (isDigit(c))
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// Groups whose content is no body text.
const QSet<QByteArray>& skippedDestinations()
{
    static const QSet<QByteArray> names{"fonttbl", "colortbl", "stylesheet", "info",
                                        "pict",    "object",   "header",     "footer"};
    return names;
}

// Control words that stand for text.
const QHash<QByteArray, QString>& textWords()
{
    static const QHash<QByteArray, QString> words{
        {"par", QStringLiteral("\n\n")},         {"sect", QStringLiteral("\n\n")},
        {"page", QStringLiteral("\n\n")},        {"line", QStringLiteral("\n")},
        {"row", QStringLiteral("\n")},           {"tab", QStringLiteral("\t")},
        {"cell", QStringLiteral("\t")},          {"emdash", QStringLiteral("\u2014")},
        {"endash", QStringLiteral("\u2013")},    {"lquote", QStringLiteral("\u2018")},
        {"rquote", QStringLiteral("\u2019")},    {"ldblquote", QStringLiteral("\u201C")},
        {"rdblquote", QStringLiteral("\u201D")}, {"bullet", QStringLiteral("\u2022")},
    };
    return words;
}

// Page 1251 asks for "windows-1251"; a page the decoder does not know falls back to the default.
// Stateless means that a run is decoded by itself, with nothing carried over from the run before.
QStringDecoder decoderForCodePage(qint64 page)
{
    QStringDecoder decoder(QByteArray("windows-" + QByteArray::number(page)).constData(),
                           QStringDecoder::Flag::Stateless);
    if (decoder.isValid())
        return decoder;
    return QStringDecoder(QByteArray("windows-" + QByteArray::number(kDefaultCodePage)).constData(),
                          QStringDecoder::Flag::Stateless);
}

// The state that a group passes to the groups opened inside it and that ends with its closing
// brace.
struct Group {
    bool skipped = false;
    qint64 fallbackLength = 1;  // \ucN: characters after \uN that stand in for it
};

class Parser {
public:
    explicit Parser(const QByteArray& data) : data_(data), decoder_(decoderForCodePage(kDefaultCodePage)) {}

    std::optional<QString> run()
    {
        while (pos_ < data_.size()) {
            const char c = data_[pos_];
            if (c == '\0')
                return std::nullopt;
            if (c == '{') {
                ++pos_;
                if (groups_.size() >= kMaxGroupDepth)
                    return std::nullopt;
                // Copying the parent keeps groups nested in a skipped one skipped, and gives them
                // its fallback length. Changes made inside do not reach the parent.
                groups_.append(groups_.isEmpty() ? Group{} : groups_.last());
                fallbackPending_ = 0;
            } else if (c == '}') {
                ++pos_;
                fallbackPending_ = 0;
                if (!groups_.isEmpty())
                    groups_.removeLast();
                // The document ends with its outermost group; whatever follows is not looked at,
                // not even for NUL bytes.
                if (groups_.isEmpty())
                    break;
            } else if (c == '\\') {
                ++pos_;
                if (!control())
                    return std::nullopt;
            } else if (c == '\r' || c == '\n') {
                ++pos_;  // line ends in the file are not text
            } else {
                ++pos_;
                if (!swallowFallback())
                    putByte(c);
            }
        }
        // The last run of 8-bit text may still be waiting. Data that ends before its groups are
        // closed also gets here and yields the text read so far.
        flushBytes();
        return out_;
    }

private:
    bool skipped() const { return !groups_.isEmpty() && groups_.last().skipped; }

    // A character that stands in for the last \uN is dropped.
    bool swallowFallback()
    {
        if (fallbackPending_ <= 0)
            return false;
        --fallbackPending_;
        return true;
    }

    // After a backslash. False when the document cannot be read.
    bool control()
    {
        if (pos_ >= data_.size())
            return true;
        const char c = data_[pos_];
        if (isLetter(c))
            return controlWord();
        ++pos_;
        if (c == '\'') {
            if (pos_ + 1 >= data_.size())
                return true;
            const int high = hexValue(data_[pos_]);
            const int low = hexValue(data_[pos_ + 1]);
            // Without two hex digits only the backslash and the quote are dropped; what follows is
            // read as ordinary input.
            if (high < 0 || low < 0)
                return true;
            pos_ += 2;
            // The escape counts as one fallback character. Otherwise \'e9 becomes byte 14 * 16 + 9
            // = 233, to be decoded in the current code page, and a zero byte is left out of the
            // text.
            if (!swallowFallback() && high * 16 + low != 0)
                putByte(static_cast<char>(high * 16 + low));
            return true;
        }
        // Handled before the fallback check, so the mark takes effect and uses up no fallback
        // character.
        if (c == '*') {
            if (!groups_.isEmpty())
                groups_.last().skipped = true;
            return true;
        }
        if (swallowFallback())
            return true;
        switch (c) {
        case '\\':
        case '{':
        case '}':
            put(QString(QLatin1Char(c)));
            break;
        case '~':
            put(QStringLiteral("\u00A0"));
            break;
        case '_':
            put(QStringLiteral("\u2011"));
            break;
        case '-':
            put(QStringLiteral("\u00AD"));
            break;
        // A backslash before a line end is a paragraph mark.
        case '\n':
        // Of a "\r\n" pair only the first character is taken here; run() then drops the second as
        // a plain line end, so one paragraph mark results.
        case '\r':
            put(QStringLiteral("\n\n"));
            break;
        default:
            break;
        }
        return true;
    }

    // Reads letters, an optional signed number and one closing space, then acts on the word:
    // "\fs24 text" gives the word "fs", the parameter 24 and leaves "text". The words up to the
    // skipped destinations are handled before the fallback check, because they must take effect
    // even while a fallback is being dropped.
    bool controlWord()
    {
        const qsizetype start = pos_;
        while (pos_ < data_.size() && isLetter(data_[pos_]))
            ++pos_;
        const QByteArray word = data_.mid(start, pos_ - start);
        bool negative = false;
        // The minus belongs to the word only if a digit follows; in "\par-" it stays as text.
        if (pos_ + 1 < data_.size() && data_[pos_] == '-' && isDigit(data_[pos_ + 1])) {
            negative = true;
            ++pos_;
        }
        bool hasParameter = false;
        qint64 parameter = 0;
        while (pos_ < data_.size() && isDigit(data_[pos_])) {
            hasParameter = true;
            // Capped after each digit, so the next multiplication by ten still fits in 64 bits.
            parameter = std::min(parameter * 10 + (data_[pos_] - '0'), kParameterCeiling);
            ++pos_;
        }
        if (negative)
            parameter = -parameter;
        // Only one space is the delimiter; a second one is text.
        if (pos_ < data_.size() && data_[pos_] == ' ')
            ++pos_;

        // The delimiter is already consumed, so exactly N raw bytes are jumped over, and braces,
        // backslashes or NULs among them are not parsed. The whole block counts as one fallback
        // character.
        if (word == "bin") {
            // Raw bytes follow; they are never text.
            if (parameter < 0 || parameter > data_.size() - pos_)
                return false;
            pos_ += parameter;
            swallowFallback();
            return true;
        }
        if (word == "u") {
            // The number is written as a signed 16-bit value, so larger units appear negative:
            // -10179 becomes 55357, which is 0xD83D.
            if (hasParameter)
                putUnicode(parameter < 0 ? parameter + 65536 : parameter);
            // Set rather than added, so a new escape replaces what was left of the previous
            // fallback. It is set in skipped groups and for escapes that yield no text as well.
            fallbackPending_ = groups_.isEmpty() ? 1 : groups_.last().fallbackLength;
            return true;
        }
        if (word == "uc") {
            // A missing or negative number means that no fallback follows.
            if (!groups_.isEmpty())
                groups_.last().fallbackLength = std::max<qint64>(0, parameter);
            return true;
        }
        if (word == "ansicpg") {
            // Bytes already collected belong to the old code page and must be decoded before the
            // switch.
            flushBytes();
            decoder_ = decoderForCodePage(parameter);
            return true;
        }
        // Skips the rest of the group, up to its closing brace, wherever in the group the word
        // stands.
        if (skippedDestinations().contains(word)) {
            if (!groups_.isEmpty())
                groups_.last().skipped = true;
            return true;
        }
        if (swallowFallback())
            return true;
        // Words without an entry, such as formatting, add nothing to the text.
        if (const auto it = textWords().constFind(word); it != textWords().constEnd())
            put(*it);
        return true;
    }

    void putByte(char byte)
    {
        if (skipped())
            return;
        dropPendingHigh();
        bytes_ += byte;
    }

    void put(const QString& text)
    {
        if (skipped())
            return;
        flushBytes();
        dropPendingHigh();
        out_ += text;
    }

    // Surrogate halves are joined when a high one comes right before a low
    // one; any other half is dropped.
    void putUnicode(qint64 value)
    {
        // Only values that fit one UTF-16 unit are taken; zero and anything larger add nothing.
        if (skipped() || value <= 0 || value > 0xFFFF)
            return;
        flushBytes();
        const auto unit = static_cast<char16_t>(value);
        if (QChar::isHighSurrogate(unit)) {
            pendingHigh_ = unit;
            return;
        }
        if (QChar::isLowSurrogate(unit)) {
            // 0xD83D followed by 0xDE00 is written as one pair. A low half with no high one
            // waiting is dropped.
            if (pendingHigh_) {
                out_ += QChar(pendingHigh_);
                out_ += QChar(unit);
            }
            pendingHigh_ = 0;
            return;
        }
        dropPendingHigh();
        out_ += QChar(unit);
    }

    void dropPendingHigh() { pendingHigh_ = 0; }

    // 8-bit text is decoded in runs, so a multi-byte code page sees whole
    // characters.
    void flushBytes()
    {
        if (bytes_.isEmpty())
            return;
        out_ += decoder_.decode(bytes_);
        bytes_.clear();
    }

    // Only a reference: the bytes must outlive the parser, as they do in extract(), where the
    // parser lasts for one expression.
    const QByteArray& data_;
    qsizetype pos_ = 0;
    QList<Group> groups_;
    QStringDecoder decoder_;
    QByteArray bytes_;
    QString out_;
    char16_t pendingHigh_ = 0;
    qint64 fallbackPending_ = 0;
};

}  // namespace

std::optional<QString> extract(const QByteArray& rtf)
{
    if (!rtf.startsWith("{\\rtf"))
        return std::nullopt;
    return Parser(rtf).run();
}

}  // namespace tavlo::RtfTextExtractor
