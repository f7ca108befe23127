// One content document through both of its readers and the entity decoder.
#include "customtext/XHTMLTextExtractor.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using tavlo::XHTMLTextExtractor;
    const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    XHTMLTextExtractor::strictParse(bytes);
    XHTMLTextExtractor::strictParse(bytes, 64);
    const QString text = QString::fromUtf8(bytes);
    // Neither path may grow the document.
    if (XHTMLTextExtractor::regexStrip(text).size() > text.size())
        __builtin_trap();
    if (XHTMLTextExtractor::decodeEntities(text, XHTMLTextExtractor::XmlSpecials::keep).size() > text.size())
        __builtin_trap();
    return 0;
}
